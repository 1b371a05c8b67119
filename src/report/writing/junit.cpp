// The JUnit XML form of the result, the one CI systems read: a testsuite
// per run, a testcase per cell of the matrix, for a run with an edge
// phase a testsuite of its edge cells, for a run with --describe one of
// its descriptions, for a run with --arrays one of its array rows, and for
// each pair of execution paths one of the places both runs reached. A
// deviation is a failure
// with its finding as the message; a deviation the baseline names, a
// conversion not defined, a cell not measured or not reached is skipped,
// saying which. A run that could not be judged (not connected, SQL not
// accepted, ended by the error budget, cut short, not read) is an error,
// a testcase named for the run; any other finding of the run's own is a
// failed testcase named for its place. So a suite fails where --check
// fails. The run's own findings also go to its suite's system-out.
#include "judging/sentinel_verdicts.h"
#include "judging/summary.h"
#include "reading/identity.h"
#include "writing/array_section.h"
#include "writing/description_section.h"
#include "writing/edge_section.h"
#include "writing/output.h"
#include "writing/path_section.h"
#include "writing/read_as_section.h"
#include "writing/text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

std::string x(std::string_view text)
{
    return xml_text(text);
}

struct suite_counts {
    size_t tests = 0;
    size_t failures = 0;
    size_t errors = 0;
    size_t skipped = 0;
};

// The testcases of the run's own findings: one error for those that kept
// the run from being judged, one failure for each other new finding, a
// skipped case for each the baseline names.
std::string run_testcases(const assessment &a, const baseline_findings &baseline, suite_counts *counts)
{
    const std::string &label = a.run->label;
    std::string out;
    std::vector<const run_finding *> unjudged;
    for (const run_finding &f : a.findings) {
        if (f.notJudged && !in_baseline(baseline, {label, f.where, f.text}))
            unjudged.push_back(&f);
    }
    if (!unjudged.empty()) {
        std::string body;
        for (const run_finding *f : unjudged)
            body += fmt::format("{}{}: {}", body.empty() ? "" : "\n", f->where, f->text);
        counts->tests++;
        counts->errors++;
        out += fmt::format("<testcase classname=\"{0}\" name=\"{0}\">\n<error message=\"{1}\" "
                           "type=\"not judged\">{2}</error>\n</testcase>\n",
                           x(label), x(unjudged.front()->text), x(body));
    }
    for (const run_finding &f : a.findings) {
        const auto known = baseline.find(baseline_form({label, f.where, f.text}));
        if (f.notJudged && known == baseline.end())
            continue;
        counts->tests++;
        out += fmt::format("<testcase classname=\"{}\" name=\"{}\">\n", x(label), x(f.where));
        if (known != baseline.end()) {
            counts->skipped++;
            out += fmt::format("<skipped message=\"{}\"/>\n",
                               x(fmt::format("known, in the baseline: {} ({})", known->second, f.text)));
        } else {
            counts->failures++;
            out += fmt::format("<failure message=\"{}\" type=\"finding\">{}</failure>\n", x(f.text),
                               x(f.message.empty() ? f.text : f.text + "\n" + f.message));
        }
        out += "</testcase>\n";
    }
    return out;
}

std::string testcase(const assessment &a, size_t i, const baseline_findings &baseline, suite_counts *counts)
{
    const matrix_row &row = matrix_rows()[i];
    const judgement &j = a.cells[i];
    std::string out = fmt::format("<testcase classname=\"{}\" name=\"{}\"", x(a.run->label), x(where_of(row)));
    auto skipped = [&](const std::string &why) {
        counts->skipped++;
        return fmt::format(">\n<skipped message=\"{}\"/>\n</testcase>\n", x(why));
    };
    switch (j.result) {
    case verdict::conforming:
        return out + fmt::format(">\n<system-out>{}</system-out>\n</testcase>\n", x(j.text));
    case verdict::deviation: {
        const auto known = baseline.find(baseline_form({a.run->label, where_of(row), j.finding}));
        if (known != baseline.end())
            return out + skipped(fmt::format("known deviation, in the baseline: {} ({})", known->second, j.finding));
        counts->failures++;
        std::string body = j.text;
        if (j.source != nullptr) {
            for (const failure &f : j.source->failures) {
                body += fmt::format("\n{}: rc {} at {}:{}", f.step, f.rc, f.file, f.line);
                for (const diag_record &r : f.records)
                    body += fmt::format("\n  SQLSTATE {} native {}: {}", r.sqlstate, native_text(r), r.message);
            }
        }
        return out + fmt::format(">\n<failure message=\"{}\" type=\"deviation\">{}</failure>\n</testcase>\n",
                                 x(j.finding), x(body));
    }
    case verdict::not_defined:
        return out + skipped(fmt::format("not defined by the ODBC reference: {}", j.text));
    case verdict::not_measured:
        return out +
               skipped(j.text.starts_with("not measured") ? j.text : fmt::format("not measured: {}", a.notMeasured));
    case verdict::not_reached:
        break;
    }
    return out + skipped(j.text == "not read" ? "not reached: the report was not read" : "not reached");
}

std::string section_testcase(const report &run, const std::string &section, const junit_section_cell &cell,
                             const baseline_findings &baseline, junit_totals *counts)
{
    std::string out =
        fmt::format("<testcase classname=\"{} {}\" name=\"{}\">\n", x(run.label), x(section), x(cell.where));
    auto skipped = [&](const std::string &why) {
        counts->skipped++;
        return fmt::format("<skipped message=\"{}\"/>\n", x(why));
    };
    switch (cell.result) {
    case verdict::conforming:
        out += fmt::format("<system-out>{}</system-out>\n", x(cell.conforming));
        break;
    case verdict::deviation:
        if (const auto known = baseline.find(baseline_form({run.label, cell.where, cell.finding}));
            known != baseline.end()) {
            out += skipped(fmt::format("known deviation, in the baseline: {} ({})", known->second, cell.finding));
            break;
        }
        counts->failures++;
        out += fmt::format("<failure message=\"{}\" type=\"deviation\">{}</failure>\n", x(cell.finding), x(cell.text));
        break;
    case verdict::not_defined:
        out += skipped(cell.notDefined);
        break;
    case verdict::not_measured:
        out += skipped(cell.notMeasured.empty() ? "not reached" : cell.notMeasured);
        break;
    case verdict::not_reached:
        out += skipped("not reached");
        break;
    }
    return out + "</testcase>\n";
}

std::string property(const char *name, const std::string &value)
{
    return fmt::format("<property name=\"{}\" value=\"{}\"/>\n", name, x(value));
}

} // namespace

std::string junit_section_suite(const report &run, const std::string &section,
                                const std::vector<junit_section_cell> &cells, const baseline_findings &baseline,
                                junit_totals *totals)
{
    junit_totals counts;
    std::string cases;
    for (const junit_section_cell &cell : cells) {
        counts.tests++;
        cases += section_testcase(run, section, cell, baseline, &counts);
    }
    totals->tests += counts.tests;
    totals->failures += counts.failures;
    totals->skipped += counts.skipped;
    return fmt::format("<testsuite name=\"{} {}\" tests=\"{}\" failures=\"{}\" errors=\"0\" skipped=\"{}\">\n{}"
                       "</testsuite>\n",
                       x(run.label), x(section), counts.tests, counts.failures, counts.skipped, cases);
}

std::string junit(const std::vector<report> &runs, const baseline_findings &baseline)
{
    std::string suites;
    suite_counts all;
    const std::vector<assessment> judged = assess_all(runs);
    for (const assessment &a : judged) {
        const report &run = *a.run;
        suite_counts counts;
        std::string cases = run_testcases(a, baseline, &counts);
        for (size_t i = 0; i < a.cells.size(); i++) {
            counts.tests++;
            cases += testcase(a, i, baseline, &counts);
        }
        std::string properties = property("data source", run.dataSource) + property("end", run_end(run));
        if (run.identity.known) {
            properties += property("driver", driver_text(run.identity)) + property("dbms", dbms_text(run.identity)) +
                          property("driver manager", dm_text(run.identity)) +
                          property("build", build_text(run.identity)) + property("date", date_text(run.identity));
        }
        if (!run.sqlDialect.empty())
            properties += property("sql", dialect_text(run));
        properties += property("read", read_mode_text(run));
        std::string own;
        for (const run_finding &f : a.findings) {
            const bool known = in_baseline(baseline, {run.label, f.where, f.text});
            own += fmt::format("{}: {}{}\n", f.where, f.text, known ? " (known, in the baseline)" : "");
        }
        const std::string host =
            run.identity.host.present ? fmt::format(" hostname=\"{}\"", x(run.identity.host.text)) : std::string();
        suites += fmt::format("<testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\"{}>\n"
                              "<properties>\n{}</properties>\n{}",
                              x(run.label), counts.tests, counts.failures, counts.errors, counts.skipped, host,
                              properties, cases);
        if (!own.empty())
            suites += fmt::format("<system-out>{}</system-out>\n", x(own));
        suites += "</testsuite>\n";
        all.tests += counts.tests;
        all.failures += counts.failures;
        all.errors += counts.errors;
        all.skipped += counts.skipped;
        // The sections beside the matrix, each a suite of its own.
        junit_totals sections;
        if (run.edges.present)
            suites += edge_testsuite(run, baseline, &sections);
        if (run.describe.present)
            suites += description_testsuite(run, baseline, &sections);
        if (run.arrays.present)
            suites += array_testsuite(run, baseline, &sections);
        if (run.readAs.present)
            suites += read_as_testsuite(run, baseline, &sections);
        all.tests += sections.tests;
        all.failures += sections.failures;
        all.skipped += sections.skipped;
    }
    // The pairs of execution paths, a suite each.
    junit_totals paths;
    suites += path_testsuites(path_pairs(judged), baseline, &paths);
    all.tests += paths.tests;
    all.failures += paths.failures;
    all.skipped += paths.skipped;
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<testsuites name=\"varnel-report\" tests=\"{}\" failures=\"{}\" errors=\"{}\" skipped=\"{}\">\n"
                       "{}</testsuites>\n",
                       all.tests, all.failures, all.errors, all.skipped, suites);
}

} // namespace varnel_report
