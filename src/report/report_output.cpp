// Renders the runs and their judgements: the Markdown matrix (which reads
// as plain text in a terminal), the HTML page with every failure's
// diagnostics, and the JSON of the parsed records.
#include "report_output.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// The mark carries its own trailing blank because callers put the cell text straight after it. A
// conforming cell gets neither, so "1/1" stays "1/1" while a deviation shows as "✗ 1/1".
std::string mark(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "";
    case verdict::deviation:
        return "✗ ";
    case verdict::not_defined:
        return "~ ";
    default:
        return "– ";
    }
}

std::string run_end(const report &run)
{
    if (!run.errors.empty() && run.cells.empty() && run.dataSource.empty())
        return "unreadable";
    if (run.setup.size() >= 2)
        return "connection failed";
    if (run.budgetEnded)
        return "error budget";
    if (run.cut)
        return fmt::format("cut after line {}", run.lines);
    return "complete";
}

// The parser puts each failure into just one of these lists, so the sum counts none twice. A row
// read back that no binding claims is kept as a pass failure and counts here too.
size_t failure_count(const report &run)
{
    size_t count = run.setup.size() + run.teardown.size() + run.passFailures.size();
    for (const cell &c : run.cells)
        count += c.failures.size();
    return count;
}

// The build a label names, for pairing a 64-bit run with a 32-bit one.
std::string build_of(const std::string &label)
{
    // x64 is tried first, so a label naming both builds counts as x64. A label naming neither
    // gives an empty string, and its run is never paired.
    for (const char *build : {"x64", "x86"}) {
        if (label.find(build) != std::string::npos)
            return build;
    }
    return {};
}

// A bare pipe would end the table cell and a line break would end the whole row, so the first gets
// a backslash and the second becomes a blank. Driver messages can run over several lines, so both
// matter here.
std::string markdown_escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Each input character is looked at once, so the ampersand of an entity written here is not
// escaped again. Text must pass through only once, or the entities themselves would show on the
// page.
std::string html_escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One failure with all its records, as the page shows it.
std::string failure_html(const std::string &prefix, const failure &f)
{
    std::string out = fmt::format("<pre>{}{}: rc {} at {}:{} (error counter {})", html_escape(prefix),
                                  html_escape(f.step), f.rc, html_escape(f.file), html_escape(f.line), f.counter);
    // The records stand on lines of their own inside the preformatted block, which also keeps the
    // line breaks of a message that spans several lines.
    for (const diag_record &r : f.records)
        out += fmt::format("\nSQLSTATE {} native {}: {}", html_escape(r.sqlstate), r.native, html_escape(r.message));
    return out + "</pre>";
}

struct build_difference {
    std::string where;
    std::string x64;
    std::string x86;
};

// Cell by cell, the differences between the two builds of one data source.
std::vector<std::pair<std::string, std::vector<build_difference>>> build_pairs(const std::vector<report> &runs)
{
    // Each x64 run is paired with each x86 run of the same data source, so two x64 runs and one
    // x86 run give two pairs. The x64 run comes first in the title and in the columns.
    std::vector<std::pair<std::string, std::vector<build_difference>>> pairs;
    for (const report &a : runs) {
        if (build_of(a.label) != "x64")
            continue;
        for (const report &b : runs) {
            if (build_of(b.label) != "x86" || b.dataSource != a.dataSource)
                continue;
            std::vector<build_difference> differences;
            for (const matrix_row &row : matrix_rows()) {
                judgement ja = judge(a, row);
                judgement jb = judge(b, row);
                // The verdict is compared as well as the text, since equal texts can be judged
                // differently. The marks are put in front of both sides so that such a difference
                // can be seen. The finding text is not compared.
                if (ja.text != jb.text || ja.result != jb.result)
                    differences.push_back({where_of(row), mark(ja.result) + ja.text, mark(jb.result) + jb.text});
            }
            // The pair is kept even when nothing differs; callers print "No differences." for it
            // and keep the other message for when no pair exists.
            pairs.emplace_back(fmt::format("{} against {} ({})", a.label, b.label, a.dataSource), differences);
        }
    }
    return pairs;
}

// The line goes out as text, not as a number, because a masked report has "#" there. The
// report_line is the place in the report itself, while file and line name the place in the program
// that reported the failure.
nlohmann::json failure_json(const failure &f)
{
    nlohmann::json records = nlohmann::json::array();
    for (const diag_record &r : f.records)
        records.push_back({{"sqlstate", r.sqlstate}, {"native", r.native}, {"message", r.message}});
    return {{"counter", f.counter},
            {"rc", f.rc},
            {"file", f.file},
            {"line", f.line},
            {"step", f.step},
            {"records", records},
            {"report_line", f.reportLine}};
}

nlohmann::json failures_json(const std::vector<failure> &failures)
{
    // Starting from an explicit array makes an empty list come out as an empty array; a default
    // json value would be null.
    nlohmann::json out = nlohmann::json::array();
    for (const failure &f : failures)
        out.push_back(failure_json(f));
    return out;
}

// These names go into the JSON as they are and, with blanks turned into hyphens, become the class
// names of the HTML cells. A change here must be carried over to the style sheet in html.
std::string verdict_name(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "conforming";
    case verdict::deviation:
        return "deviation";
    case verdict::not_defined:
        return "not defined";
    default:
        return "not reached";
    }
}

} // namespace

// Findings carry this text as their place, and a baseline entry matches only when all its texts
// are equal. Another separator or word here would turn known findings of existing baselines into
// new ones.
std::string where_of(const matrix_row &row)
{
    return fmt::format("{} / {} / {}", phase_name(row.inPhase), row.truePass ? "TRUE" : "FALSE", row.type);
}

std::vector<finding_key> all_findings(const std::vector<report> &runs)
{
    std::vector<finding_key> findings;
    for (const report &run : runs) {
        for (const std::string &f : run_findings(run))
            findings.push_back({run.label, "run", f});
        for (const matrix_row &row : matrix_rows()) {
            judgement j = judge(run, row);
            // A conversion that was not reached is a finding too, so a run that ends early does
            // not pass for one without deviations. Only conforming and not defined cells are left
            // out.
            if (j.result == verdict::deviation || j.result == verdict::not_reached)
                findings.push_back({run.label, where_of(row), j.finding});
        }
    }
    return findings;
}

// The findings are gathered once, for both the count per run and the list. The count is taken
// before the baseline is applied, so it includes the known ones, which the list only sums up. The
// matrix judges each cell again.
std::string markdown(const std::vector<report> &runs, const std::set<finding_key> &baseline)
{
    std::string out =
        "# varnel-report\n\n| run | data source | file | end | failures | deviations |\n|---|---|---|---|---|---|\n";
    std::vector<finding_key> findings = all_findings(runs);
    for (const report &run : runs) {
        size_t deviations = 0;
        // Findings are assigned to runs by label alone, so the labels must be distinct.
        for (const finding_key &f : findings)
            deviations += f.run == run.label ? 1U : 0U;
        out += fmt::format("| {} | {} | {} | {} | {} | {} |\n", markdown_escape(run.label),
                           markdown_escape(run.dataSource), markdown_escape(run.file), run_end(run), failure_count(run),
                           deviations);
    }

    out += "\n## Conversions\n\nEach cell: the value and indicator read back as SQL_C_BIT, or the step that failed "
           "with its SQLSTATE. ✗ deviates from the ODBC reference, ~ is a conversion the reference does not define, "
           "– was not reached.\n\n| phase | pass | type |";
    for (const report &run : runs)
        out += fmt::format(" {} |", markdown_escape(run.label));
    out += "\n|---|---|---|";
    // One delimiter cell per run follows the three fixed ones, matching the header just written.
    for (size_t i = 0; i < runs.size(); i++)
        out += "---|";
    out += '\n';
    for (const matrix_row &row : matrix_rows()) {
        out += fmt::format("| {} | {} | {} |", phase_name(row.inPhase), row.truePass ? "TRUE" : "FALSE", row.type);
        for (const report &run : runs) {
            judgement j = judge(run, row);
            out += fmt::format(" {}{} |", mark(j.result), markdown_escape(j.text));
        }
        out += '\n';
    }

    out += "\n## Deviations\n\n";
    size_t known = 0;
    std::string list;
    for (const finding_key &f : findings) {
        // A known finding must match in run, place and text, since the set is ordered by all
        // three. A known deviation that now reads differently is listed as new.
        if (baseline.count(f)) {
            known++;
            continue;
        }
        list +=
            fmt::format("- {}: {}: {}\n", markdown_escape(f.run), markdown_escape(f.where), markdown_escape(f.finding));
    }
    // "None" is left without its full stop here because the next step completes it: to "None."
    // when nothing was found, or to "None new. 3 known deviations ..." when the baseline covers
    // all three.
    out += list.empty() ? "None" : list;
    if (known > 0)
        out +=
            fmt::format("{}{} known deviations of the baseline are left out.\n", list.empty() ? " new. " : "\n", known);
    else if (list.empty())
        out += ".\n";

    out += "\n## 64-bit against 32-bit\n\n";
    auto pairs = build_pairs(runs);
    // No pairs at all and a pair without differences are told apart, so a mistyped label is not
    // taken for two builds that agree.
    if (pairs.empty())
        out += "No data source has runs of both builds (labels naming x64 and x86).\n";
    for (const auto &[title, differences] : pairs) {
        out += fmt::format("### {}\n\n", markdown_escape(title));
        if (differences.empty()) {
            out += "No differences.\n\n";
            continue;
        }
        out += "| where | x64 | x86 |\n|---|---|---|\n";
        for (const build_difference &d : differences)
            out += fmt::format("| {} | {} | {} |\n", markdown_escape(d.where), markdown_escape(d.x64),
                               markdown_escape(d.x86));
        out += '\n';
    }
    for (const report &run : runs) {
        for (const std::string &e : run.errors)
            out += fmt::format("\n> {}", markdown_escape(e));
    }
    if (!out.ends_with('\n'))
        out += '\n';
    return out;
}

// Styles are written into the page, so it needs no other file. Texts taken from a report go
// through html_escape, and what is inserted without it is made up of numbers, fixed words and
// class names. The page has the diagnostics of every failure: those of a cell inside its table
// cell, the others in a section at the end.
std::string html(const std::vector<report> &runs, const std::set<finding_key> &baseline)
{
    std::string out = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>varnel-report</title>
<style>
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin-bottom: 2em; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.conforming { background: #d9f2d9; }
td.deviation { background: #f8d0d0; font-weight: bold; }
td.deviation.known { background: #f6e7c1; font-weight: normal; }
td.not-defined { background: #e3e3f7; }
td.not-reached { background: #ddd; color: #666; }
details { font-weight: normal; font-size: 0.85em; }
pre { white-space: pre-wrap; margin: 0.2em 0; }
</style></head><body>
<h1>varnel-report</h1>
<table id="runs"><tr><th>run</th><th>data source</th><th>file</th><th>end</th><th>failures</th></tr>
)";
    for (const report &run : runs)
        out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n", html_escape(run.label),
                           html_escape(run.dataSource), html_escape(run.file), html_escape(run_end(run)),
                           failure_count(run));
    out += "</table>\n<h2>Conversions</h2>\n<p>Green conforms to the ODBC reference, red deviates (amber: a known "
           "deviation of the baseline), blue is not defined by the reference, grey was not reached.</p>\n"
           "<table id=\"matrix\"><thead><tr><th>phase</th><th>pass</th><th>type</th>";
    for (const report &run : runs)
        out += fmt::format("<th>{}</th>", html_escape(run.label));
    out += "</tr></thead><tbody>\n";
    for (const matrix_row &row : matrix_rows()) {
        out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td>", html_escape(phase_name(row.inPhase)),
                           row.truePass ? "TRUE" : "FALSE", html_escape(row.type));
        for (const report &run : runs) {
            judgement j = judge(run, row);
            std::string cls = verdict_name(j.result);
            // A blank would split the name into two classes, so "not defined" becomes
            // "not-defined", the name the style sheet uses.
            for (char &ch : cls)
                ch = ch == ' ' ? '-' : ch;
            // Here the blank is wanted: "deviation known" gives the cell two classes, and the
            // amber rule needs both. Only deviations are looked up, so a cell that was not reached
            // stays grey even if the baseline names it.
            if (j.result == verdict::deviation && baseline.count({run.label, where_of(row), j.finding}))
                cls += " known";
            out += fmt::format("<td class=\"{}\">{}", cls, html_escape(j.text));
            // A judgement may have no source cell, so the pointer is tested before use. A cell
            // without failures gets no empty fold-out.
            if (j.source != nullptr && !j.source->failures.empty()) {
                out += "<details><summary>diagnostics</summary>";
                // The prefix is empty because the row and the column already say which type and
                // which run it is.
                for (const failure &f : j.source->failures)
                    out += failure_html("", f);
                out += "</details>";
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody></table>\n<h2>64-bit against 32-bit</h2>\n";
    auto pairs = build_pairs(runs);
    if (pairs.empty())
        out += "<p>No data source has runs of both builds.</p>\n";
    for (const auto &[title, differences] : pairs) {
        out += fmt::format("<h3>{}</h3>\n", html_escape(title));
        if (differences.empty()) {
            out += "<p>No differences.</p>\n";
            continue;
        }
        out += "<table class=\"builds\"><tr><th>where</th><th>x64</th><th>x86</th></tr>\n";
        for (const build_difference &d : differences)
            out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td></tr>\n", html_escape(d.where), html_escape(d.x64),
                               html_escape(d.x86));
        out += "</table>\n";
    }
    out += "<h2>Other failures</h2>\n";
    for (const report &run : runs) {
        // These are the failures that belong to no matrix cell, in the order a run has them:
        // setup, passes, teardown. The loop goes over pointers so the lists are not copied, and
        // each block names its run because no column does so here.
        for (const auto *list : {&run.setup, &run.passFailures, &run.teardown}) {
            for (const failure &f : *list)
                out += failure_html(run.label + ": ", f) + "\n";
        }
        for (const std::string &e : run.errors)
            out += fmt::format("<p class=\"input-error\">{}</p>\n", html_escape(e));
    }
    out += "</body></html>\n";
    return out;
}

// Each run appears in two layers: the records as they were parsed and the judgements made from
// them. Texts go in unescaped because the JSON library escapes them when writing. Its dump throws
// on bytes that are not valid UTF-8 unless the caller picks another error handler.
nlohmann::json to_json(const std::vector<report> &runs)
{
    // The list exists from the start, so without runs the result still has an empty array under
    // "runs".
    nlohmann::json out = {{"runs", nlohmann::json::array()}};
    for (const report &run : runs) {
        nlohmann::json cells = nlohmann::json::array();
        // Only bindings found in the report appear here. A type the run never got to has no entry
        // in this list, but it does have one among the judgements.
        for (const cell &c : run.cells) {
            nlohmann::json rows = nlohmann::json::array();
            for (const readback_row &r : c.rows)
                rows.push_back({{"name", r.name}, {"value", r.value}, {"indicator", r.indicator}});
            cells.push_back({{"phase", phase_name(c.inPhase)},
                             {"pass", c.truePass ? "TRUE" : "FALSE"},
                             {"type", c.type},
                             {"step", c.step},
                             {"failures", failures_json(c.failures)},
                             {"rows", rows}});
        }
        nlohmann::json judgements = nlohmann::json::array();
        // Every run gets one entry per matrix row in the same order, so a reader can line up the
        // judgements of several runs by position.
        for (const matrix_row &row : matrix_rows()) {
            judgement j = judge(run, row);
            judgements.push_back({{"where", where_of(row)},
                                  {"verdict", verdict_name(j.result)},
                                  {"text", j.text},
                                  {"finding", j.finding}});
        }
        // The end is given as the readable summary and also as the flags behind it, because the
        // summary shows just one reason even when several hold.
        out["runs"].push_back({{"label", run.label},
                               {"file", run.file},
                               {"data_source", run.dataSource},
                               {"end", run_end(run)},
                               {"complete", run.complete},
                               {"budget_ended", run.budgetEnded},
                               {"cut", run.cut},
                               {"lines", run.lines},
                               {"setup_failures", failures_json(run.setup)},
                               {"pass_failures", failures_json(run.passFailures)},
                               {"teardown_failures", failures_json(run.teardown)},
                               {"cells", cells},
                               {"judgements", judgements},
                               {"run_findings", run_findings(run)},
                               {"errors", run.errors}});
    }
    return out;
}

} // namespace varnel_report
