// The JUnit XML form of the result, the one CI systems read: a testsuite
// per run, a testcase per cell of the matrix. A deviation is a failure
// with its finding as the message; a deviation the baseline names, a
// conversion not defined, a cell not measured or not reached is skipped,
// saying which. The run's own findings go to its suite's system-out.
#include "judging/summary.h"
#include "reading/identity.h"
#include "writing/edge_section.h"
#include "writing/output.h"
#include "writing/text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

std::string x(std::string_view text)
{
    return xml_text(text);
}

struct suite_counts {
    size_t failures = 0;
    size_t skipped = 0;
};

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
                    body += fmt::format("\n  SQLSTATE {} native {}: {}", r.sqlstate, r.native, r.message);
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

std::string property(const char *name, const std::string &value)
{
    return fmt::format("<property name=\"{}\" value=\"{}\"/>\n", name, x(value));
}

} // namespace

std::string junit(const std::vector<report> &runs, const baseline_findings &baseline)
{
    std::string suites;
    size_t tests = 0;
    suite_counts all;
    for (const assessment &a : assess_all(runs)) {
        const report &run = *a.run;
        suite_counts counts;
        std::string cases;
        for (size_t i = 0; i < a.cells.size(); i++)
            cases += testcase(a, i, baseline, &counts);
        std::string properties = property("data source", run.dataSource) + property("end", run_end(run));
        if (run.identity.known) {
            properties += property("driver", driver_text(run.identity)) + property("dbms", dbms_text(run.identity)) +
                          property("driver manager", dm_text(run.identity)) +
                          property("build", build_text(run.identity)) + property("date", date_text(run.identity));
        }
        if (!run.sqlDialect.empty())
            properties += property("sql", dialect_text(run));
        std::string own;
        for (const run_finding &f : a.findings) {
            const bool known = in_baseline(baseline, {run.label, f.where, f.text});
            own += fmt::format("{}: {}{}\n", f.where, f.text, known ? " (known, in the baseline)" : "");
        }
        const std::string host =
            run.identity.host.present ? fmt::format(" hostname=\"{}\"", x(run.identity.host.text)) : std::string();
        suites += fmt::format("<testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"0\" skipped=\"{}\"{}>\n"
                              "<properties>\n{}</properties>\n{}",
                              x(run.label), a.cells.size(), counts.failures, counts.skipped, host, properties, cases);
        if (!own.empty())
            suites += fmt::format("<system-out>{}</system-out>\n", x(own));
        suites += "</testsuite>\n";
        tests += a.cells.size();
        all.failures += counts.failures;
        all.skipped += counts.skipped;
        if (run.edges.present) {
            junit_totals edges;
            suites += edge_testsuite(run, &edges);
            tests += edges.tests;
            all.failures += edges.failures;
            all.skipped += edges.skipped;
        }
    }
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<testsuites name=\"varnel-report\" tests=\"{}\" failures=\"{}\" errors=\"0\" skipped=\"{}\">\n"
                       "{}</testsuites>\n",
                       tests, all.failures, all.skipped, suites);
}

} // namespace varnel_report
