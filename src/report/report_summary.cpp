// What every output shows of a run beside its cells.
#include "report_summary.h"

#include "report_output.h"
#include "report_text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// The build a label names, for pairing a 64-bit run with a 32-bit one.
std::string build_of(const std::string &label)
{
    // x64 is looked for first, so a label that holds both names counts as x64.
    for (const char *build : {"x64", "x86"}) {
        if (label.find(build) != std::string::npos)
            return build;
    }
    // A label with neither name matches neither side in build_pairs, so its run joins no pair.
    return {};
}

} // namespace

std::string mark(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "";
    case verdict::deviation:
        return "✗ ";
    case verdict::not_defined:
        return "~ ";
    case verdict::not_measured:
        return "○ ";
    default:
        return "– ";
    }
}

std::string verdict_name(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "conforming";
    case verdict::deviation:
        return "deviation";
    case verdict::not_defined:
        return "not defined";
    case verdict::not_measured:
        return "not measured";
    default:
        return "not reached";
    }
}

std::string run_end(const report &run)
{
    // The first condition that holds names the end: a run that is both over its error budget and
    // cut reads "error budget", without the line number.
    if (run.unreadable)
        return "unreadable";
    if (never_connected(run))
        return "not connected";
    if (run.budgetEnded)
        return "error budget";
    if (run.cut)
        return fmt::format("cut after line {}", run.lines);
    return "complete";
}

size_t failure_count(const report &run)
{
    // Failures outside the passes and cells count too, so the total can exceed what the cells
    // show.
    size_t count = run.setup.size() + run.teardown.size() + run.unplaced.size();
    for (const pass &p : run.passes)
        count += p.failures.size();
    for (const cell &c : run.cells)
        count += c.failures.size();
    return count;
}

finding_key baseline_form(const finding_key &f)
{
    return {json_text(f.run), json_text(f.where), json_text(f.finding)};
}

bool in_baseline(const std::set<finding_key> &baseline, const finding_key &f)
{
    // Only the finding asked about is converted here. The set's keys must already be in
    // baseline_form, or a text that json_text changes would never match.
    return baseline.count(baseline_form(f)) > 0;
}

std::vector<assessment> assess_all(const std::vector<report> &runs)
{
    std::vector<assessment> judged;
    judged.reserve(runs.size());
    for (const report &run : runs)
        judged.push_back(assess(run));
    return judged;
}

std::vector<finding_key> findings_of(const std::vector<assessment> &judged)
{
    std::vector<finding_key> findings;
    for (const assessment &a : judged) {
        for (const run_finding &f : a.findings)
            findings.push_back({a.run->label, f.where, f.text});
        // Cells carry no place of their own: cell i belongs to matrix_rows()[i], so both must keep
        // the same order.
        for (size_t i = 0; i < a.cells.size(); i++) {
            if (!a.cells[i].finding.empty())
                findings.push_back({a.run->label, where_of(matrix_rows()[i]), a.cells[i].finding});
        }
    }
    return findings;
}

std::vector<finding_key> all_findings(const std::vector<report> &runs)
{
    return findings_of(assess_all(runs));
}

std::vector<build_pair> build_pairs(const std::vector<assessment> &judged)
{
    std::vector<build_pair> pairs;
    for (const assessment &a : judged) {
        if (build_of(a.run->label) != "x64")
            continue;
        // Each x64 run meets every x86 run of its data source, so two of each give four pairs.
        for (const assessment &b : judged) {
            if (build_of(b.run->label) != "x86" || b.run->dataSource != a.run->dataSource)
                continue;
            build_pair pair{fmt::format("{} against {} ({})", a.run->label, b.run->label, a.run->dataSource), {}};
            for (size_t i = 0; i < a.cells.size(); i++) {
                const judgement &ja = a.cells[i];
                const judgement &jb = b.cells[i];
                // The verdicts are compared as well as the texts, since equal texts can be judged
                // differently; the marks then show the difference. Cell i must be the same matrix
                // row in both runs.
                if (ja.text != jb.text || ja.result != jb.result)
                    pair.differences.push_back(
                        {where_of(matrix_rows()[i]), mark(ja.result) + ja.text, mark(jb.result) + jb.text});
            }
            // A pair without differences is kept with an empty list, which tells two builds that
            // agree from builds that were never paired.
            pairs.push_back(pair);
        }
    }
    return pairs;
}

} // namespace varnel_report
