// The HTML form of the result: a self-contained page with the runs, the
// colour-coded matrix with every failure's diagnostics in its cell, the
// findings, the comparison of the builds and the failures outside cells.
#include "report_output.h"
#include "report_summary.h"
#include "report_text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// The page start is added as it stands and never passed through fmt::format, so the braces of the
// style rules need no doubling. The td class names must match what css_class and matrix_cell
// produce; td.deviation.known is more specific than td.deviation and so turns a known deviation
// from red to amber.
const char PAGE_HEAD[] = R"(<!DOCTYPE html>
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
td.not-measured { background: repeating-linear-gradient(135deg, #fff, #fff 6px, #d6e9f0 6px, #d6e9f0 12px); color: #245; font-style: italic; }
td.not-reached { background: #ddd; color: #666; }
span.byte { background: #ffe08a; font-family: monospace; }
details { font-weight: normal; font-size: 0.85em; }
pre { white-space: pre-wrap; margin: 0.2em 0; }
</style></head><body>
<h1>varnel-report</h1>
)";

// A blank in a class attribute would separate two classes, so blanks in the verdict's name become
// hyphens: "not reached" turns into "not-reached", which the style sheet can select as one class.
std::string css_class(verdict v)
{
    std::string name = verdict_name(v);
    for (char &c : name)
        c = c == ' ' ? '-' : c;
    return name;
}

// One failure with all its records, as the page shows it.
std::string failure_html(const std::string &prefix, const failure &f)
{
    // The prefix goes through html_text here, so callers pass it as plain text; one escaped
    // beforehand would be escaped twice. The records follow on lines of their own, which the
    // surrounding pre element preserves.
    std::string out = fmt::format("<pre>{}{}: rc {} at {}:{} (error counter {})", html_text(prefix), html_text(f.step),
                                  f.rc, html_text(f.file), html_text(f.line), f.counter);
    for (const diag_record &r : f.records)
        out += fmt::format("\nSQLSTATE {} native {}: {}", html_text(r.sqlstate), r.native, html_text(r.message));
    return out + "</pre>";
}

std::string row_html(const std::string &prefix, const readback_row &r)
{
    // The angle brackets around the value are written as entities because the format string itself
    // does not pass through html_text.
    return fmt::format("<pre>{}row {}: x is &lt;{}&gt; with orind {} (report line {})</pre>", html_text(prefix),
                       html_text(r.name), r.value, r.indicator, r.reportLine);
}

std::string runs_table(const std::vector<assessment> &judged)
{
    // One table row is built for each assessment, in the order of judged. The run's details are
    // read through a.run, so the runs must stay alive while the page is built.
    std::string out = "<table id=\"runs\"><tr><th>run</th><th>data source</th><th>file</th><th>end</th>"
                      "<th>failures</th><th>not measured</th></tr>\n";
    for (const assessment &a : judged)
        out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                           html_text(a.run->label), html_text(a.run->dataSource), html_text(a.run->file),
                           html_text(run_end(*a.run)), failure_count(*a.run), html_text(a.notMeasured));
    return out + "</table>\n";
}

std::string matrix_cell(const report &run, const matrix_row &row, const judgement &j,
                        const std::set<finding_key> &baseline)
{
    std::string cls = css_class(j.result);
    // Only a deviation can be known. The baseline key combines the run's label, the place and the
    // finding's text, so a deviation whose text changes no longer matches its old entry and shows
    // red again.
    if (j.result == verdict::deviation && in_baseline(baseline, {run.label, where_of(row), j.finding}))
        cls += " known";
    std::string out = fmt::format("<td class=\"{}\">{}", cls, html_text(j.text));
    // source is null for a conversion that was never reached, and such a cell has no diagnostics.
    // Otherwise the details appear whatever the verdict, so a conforming cell can still list
    // failures that did not decide it.
    if (j.source != nullptr && (!j.source->failures.empty() || !j.source->strayRows.empty())) {
        out += "<details><summary>diagnostics</summary>";
        for (const failure &f : j.source->failures)
            out += failure_html("", f);
        for (const readback_row &r : j.source->strayRows)
            out += row_html("", r);
        out += "</details>";
    }
    return out + "</td>";
}

std::string matrix(const std::vector<assessment> &judged, const std::set<finding_key> &baseline)
{
    std::string out = "<table id=\"matrix\"><thead><tr><th>phase</th><th>pass</th><th>type</th>";
    // The run columns are laid out in the order of judged, and the cells of every row must follow
    // the same order to stand under their headings.
    for (const assessment &a : judged)
        out += fmt::format("<th>{}</th>", html_text(a.run->label));
    out += "</tr></thead><tbody>\n";
    for (size_t i = 0; i < matrix_rows().size(); i++) {
        const matrix_row &row = matrix_rows()[i];
        out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td>", html_text(phase_name(row.inPhase)),
                           row.truePass ? "TRUE" : "FALSE", html_text(row.type));
        // The cells are matched by position alone: cells[i] has to be the judgement for row i of
        // matrix_rows(), so a change to that order must reach both sides.
        for (const assessment &a : judged)
            out += matrix_cell(*a.run, row, a.cells[i], baseline);
        out += "</tr>\n";
    }
    return out + "</tbody></table>\n";
}

std::string findings_list(const std::vector<assessment> &judged, const std::set<finding_key> &baseline)
{
    std::string out = "<ul id=\"findings\">\n";
    size_t shown = 0;
    // Known findings stay in the list and are only marked, so the count below covers them as well.
    // "None." therefore means that there are no findings at all, not that there are no new ones.
    for (const finding_key &f : findings_of(judged)) {
        const bool known = in_baseline(baseline, f);
        out += fmt::format("<li{}>{}: {}: {}{}</li>\n", known ? " class=\"known\"" : "", html_text(f.run),
                           html_text(f.where), html_text(f.finding), known ? " (known, in the baseline)" : "");
        shown++;
    }
    if (shown == 0)
        out += "<li>None.</li>\n";
    return out + "</ul>\n";
}

std::string builds(const std::vector<assessment> &judged)
{
    std::vector<build_pair> pairs = build_pairs(judged);
    // Two empty outcomes are kept apart: without pairs nothing could be compared, while a pair
    // without differences still gets its heading and says so.
    if (pairs.empty())
        return "<p>No data source has runs of both builds.</p>\n";
    std::string out;
    for (const build_pair &pair : pairs) {
        out += fmt::format("<h3>{}</h3>\n", html_text(pair.title));
        if (pair.differences.empty()) {
            out += "<p>No differences.</p>\n";
            continue;
        }
        out += "<table class=\"builds\"><tr><th>where</th><th>x64</th><th>x86</th></tr>\n";
        for (const build_difference &d : pair.differences)
            out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td></tr>\n", html_text(d.where), html_text(d.x64),
                               html_text(d.x86));
        out += "</table>\n";
    }
    return out;
}

// Collects what the matrix cells cannot show, run by run: setup failures, then those of each pass
// with its stray rows, then unplaced and teardown failures, and last the errors of the input. A
// run with none of these adds nothing.
std::string other_failures(const std::vector<report> &runs)
{
    std::string out;
    for (const report &run : runs) {
        for (const failure &f : run.setup)
            out += failure_html(run.label + ": ", f) + "\n";
        for (const pass &p : run.passes) {
            // This prefix stays plain text, since failure_html and row_html escape it. Passes
            // carry no phase of their own here; they are all labelled with the C-type phase.
            const std::string prefix =
                fmt::format("{}: {} / {}: ", run.label, phase_name(phase::c_type), p.truePass ? "TRUE" : "FALSE");
            for (const failure &f : p.failures)
                out += failure_html(prefix, f) + "\n";
            for (const readback_row &r : p.strayRows)
                out += row_html(prefix, r) + "\n";
        }
        // The braces hold pointers so that the two lists are walked in place rather than copied.
        for (const auto *list : {&run.unplaced, &run.teardown}) {
            for (const failure &f : *list)
                out += failure_html(run.label + ": ", f) + "\n";
        }
        for (const std::string &e : run.errors)
            out += fmt::format("<p class=\"input-error\">{}</p>\n", html_text(e));
    }
    return out;
}

} // namespace

std::string html(const std::vector<report> &runs, const std::set<finding_key> &baseline)
{
    // The runs are judged once and the result is shared by the sections that need verdicts, so the
    // matrix, the findings and the build comparison agree. Only the last section goes back to the
    // runs themselves.
    const std::vector<assessment> judged = assess_all(runs);
    std::string out = PAGE_HEAD + runs_table(judged);
    out += "<h2>Conversions</h2>\n<p>Green conforms to the ODBC reference, red deviates (amber: a known "
           "deviation of the baseline), blue is not defined by the reference, striped was not measured (the run "
           "never connected, or the data source did not take varnel's SQL), grey was not reached.</p>\n";
    out += matrix(judged, baseline);
    out += "<h2>Findings</h2>\n" + findings_list(judged, baseline);
    out += "<h2>64-bit against 32-bit</h2>\n" + builds(judged);
    out += "<h2>Other failures</h2>\n" + other_failures(runs);
    out += "</body></html>\n";
    return out;
}

} // namespace varnel_report
