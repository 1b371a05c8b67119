// The Markdown form of the result, which reads as plain text in a terminal:
// the runs, the matrix, the findings and the comparison of the builds.
#include "report_output.h"
#include "report_summary.h"
#include "report_text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// Texts that go inside a table pass through here. The findings list and the quoted errors stand
// outside tables and call terminal_text without the second argument.
std::string cell_text(std::string_view text)
{
    return terminal_text(text, true);
}

// The findings column counts by label and does not look at the baseline, so it can be higher than
// the number of entries in the findings list below. Labels must differ between runs for the counts
// to be per run.
std::string runs_table(const std::vector<assessment> &judged, const std::vector<finding_key> &findings)
{
    std::string out = "| run | data source | file | end | failures | findings | not measured |\n"
                      "|---|---|---|---|---|---|---|\n";
    for (const assessment &a : judged) {
        // The assessment only points at its report, so the reports must outlive the assessments.
        const report &run = *a.run;
        size_t count = 0;
        for (const finding_key &f : findings)
            count += f.run == run.label ? 1U : 0U;
        out += fmt::format("| {} | {} | {} | {} | {} | {} | {} |\n", cell_text(run.label), cell_text(run.dataSource),
                           cell_text(run.file), run_end(run), failure_count(run), count, cell_text(a.notMeasured));
    }
    return out;
}

std::string matrix(const std::vector<assessment> &judged)
{
    std::string out = "| phase | pass | type |";
    for (const assessment &a : judged)
        out += fmt::format(" {} |", cell_text(a.run->label));
    out += "\n|---|---|---|";
    // Markdown needs as many cells in this delimiter row as in the header: three fixed ones and
    // one per run.
    for (size_t i = 0; i < judged.size(); i++)
        out += "---|";
    out += '\n';
    for (size_t i = 0; i < matrix_rows().size(); i++) {
        const matrix_row &row = matrix_rows()[i];
        out += fmt::format("| {} | {} | {} |", phase_name(row.inPhase), row.truePass ? "TRUE" : "FALSE", row.type);
        // Cell i of an assessment belongs to matrix row i. Both must keep the same order and
        // length, or verdicts land beside the wrong type.
        for (const assessment &a : judged)
            out += fmt::format(" {}{} |", mark(a.cells[i].result), cell_text(a.cells[i].text));
        out += '\n';
    }
    return out;
}

// The ending depends on both counts. With nothing to list it reads "None."; with two known
// findings and no new one, "None new. 2 known findings ..."; with new ones too, the list, an empty
// line and then the sentence about the known ones.
std::string findings_list(const std::vector<finding_key> &findings, const std::set<finding_key> &baseline)
{
    size_t known = 0;
    std::string list;
    for (const finding_key &f : findings) {
        if (in_baseline(baseline, f)) {
            known++;
            continue;
        }
        list += fmt::format("- {}: {}: {}\n", terminal_text(f.run), terminal_text(f.where), terminal_text(f.finding));
    }
    std::string out = list.empty() ? "None" : list;
    if (known > 0)
        out +=
            fmt::format("{}{} known findings of the baseline are left out.\n", list.empty() ? " new. " : "\n", known);
    else if (list.empty())
        out += ".\n";
    return out;
}

std::string builds(const std::vector<assessment> &judged)
{
    std::vector<build_pair> pairs = build_pairs(judged);
    if (pairs.empty())
        return "No data source has runs of both builds (labels naming x64 and x86).\n";
    std::string out;
    for (const build_pair &pair : pairs) {
        out += fmt::format("### {}\n\n", cell_text(pair.title));
        // A pair without differences still gets its heading, which sets it apart from builds that
        // had no partner to compare with.
        if (pair.differences.empty()) {
            out += "No differences.\n\n";
            continue;
        }
        out += "| where | x64 | x86 |\n|---|---|---|\n";
        for (const build_difference &d : pair.differences)
            out += fmt::format("| {} | {} | {} |\n", cell_text(d.where), cell_text(d.x64), cell_text(d.x86));
        out += '\n';
    }
    return out;
}

} // namespace

// The runs are judged once, and the three sections work from that one result, so their verdicts
// cannot disagree.
std::string markdown(const std::vector<report> &runs, const std::set<finding_key> &baseline)
{
    const std::vector<assessment> judged = assess_all(runs);
    const std::vector<finding_key> findings = findings_of(judged);
    std::string out = "# varnel-report\n\n" + runs_table(judged, findings);
    out += "\n## Conversions\n\nEach cell: the value and indicator read back as SQL_C_BIT, or the step that failed "
           "with its SQLSTATE. ✗ deviates from the ODBC reference, ~ is a conversion the reference does not define, "
           "○ was not measured (the run never connected, or the data source did not take varnel's SQL), "
           "– was not reached.\n\n" +
           matrix(judged);
    out += "\n## Findings\n\n" + findings_list(findings, baseline);
    out += "\n## 64-bit against 32-bit\n\n" + builds(judged);
    for (const report &run : runs) {
        // The leading line break sets the first quote off from the section before it and puts each
        // later one on the next line, so they form one block. No quote ends its own line, which is
        // why the last line break is added below.
        for (const std::string &e : run.errors)
            out += fmt::format("\n> {}", terminal_text(e));
    }
    if (!out.ends_with('\n'))
        out += '\n';
    return out;
}

} // namespace varnel_report
