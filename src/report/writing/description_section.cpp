// The Descriptions section and its place in each form of the result.
#include "writing/description_section.h"

#include "judging/descriptions.h"
#include "judging/summary.h"
#include "writing/row_sections.h"
#include "writing/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

// Carries the judged descriptions of runs into the summary counts, the table with its notes on
// failed calls, the JSON and the JUnit suite. judge_descriptions is called anew for each form, and
// its results are matched by index with description_rows(), which supplies the names and places.
// Runs without descriptions are left out of the summary and the table; descriptions_json and
// description_testsuite take one run and don't check. The baseline is asked about deviations
// alone, and the JSON counts are taken from the summary counts with an empty baseline.
bool any_descriptions(const std::vector<report> &runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const report &run) { return run.describe.present; });
}

namespace {

// A baseline entry has to match in run label, place and finding, so a row that now deviates in
// another way counts as new. For any verdict but a deviation the lookup is skipped and the answer
// is false.
bool description_known(const baseline_findings &baseline, const report &run, const description_row &row,
                       const description_judgement &j)
{
    return j.result == verdict::deviation && in_baseline(baseline, {run.label, description_where(row), j.finding});
}

} // namespace

std::vector<summary_count> description_summary_counts(const std::vector<report> &runs,
                                                      const baseline_findings &baseline)
{
    // No entries at all, rather than entries of 0, so that a summary of runs without descriptions
    // stays as it was.
    if (!any_descriptions(runs))
        return {};
    const verdict_counts c = count_descriptions(runs);
    // The order is the order of the summary, and the insert below counts on it: the deviations
    // must stay the third entry.
    std::vector<summary_count> counts = {
        {"descriptions", c.cells, c.cells == 1 ? "description" : "descriptions", true},
        {"description-conforming", c.conforming, "conform"},
        {"description-deviation", c.deviation, "deviate"},
        {"description-not-defined", c.notDefined, "without a rule"},
        {"description-not-measured", c.notMeasured, "not measured"},
        {"description-not-reached", c.notReached, "not reached"},
    };
    size_t known = 0;
    for (const report &run : runs) {
        // Runs without descriptions are passed over before judging, so they can't add to the known
        // count.
        if (!run.describe.present)
            continue;
        const std::vector<description_judgement> judged = judge_descriptions(run);
        for (size_t i = 0; i < judged.size(); i++)
            known += description_known(baseline, run, description_rows()[i], judged[i]) ? 1U : 0U;
    }
    // Position 3 is right behind the deviations, which "of those" refers to. The known ones stay
    // in the deviation count: 5 deviations with 2 in the baseline give "5 deviate" and then a
    // count of 2, not 3 and 2. With none known the entry is absent, not 0.
    if (known > 0)
        counts.insert(counts.begin() + 3, {"description-known", known, "of those descriptions known to the baseline"});
    return counts;
}

void description_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_descriptions(runs))
        return;
    w.heading(2, "Descriptions");
    w.paragraph(fmt::format("varnel --describe asks the driver what a bit is: SQLGetTypeInfo of SQL_BIT and of the "
                            "bit column's type (each row's name, DATA_TYPE and COLUMN_SIZE), SQLDescribeCol and "
                            "SQLColAttribute of x after each select (type, column size, decimal digits, octet "
                            "length, display size), x read once more as SQL_C_DEFAULT on every row, and "
                            "SQLDescribeParam of the insert's parameter 2. {} A row whose column type has none of "
                            "these rules shows what was described, without a verdict. A describe call that failed "
                            "is counted apart and is no failure of a cell.",
                            description_rules_text()));
    table_spec t{"descriptions", "", {"description"}, {}};
    const section_runs<description_judgement> columns = shown_runs<description_judgement>(
        runs, t, [](const report &run) { return run.describe.present; }, judge_descriptions);
    // shown and judged refer into columns and share the index r: judged[r] is what
    // judge_descriptions gave for shown[r]. The lambdas below rely on this pairing.
    const std::vector<const report *> &shown = columns.shown;
    const std::vector<std::vector<description_judgement>> &judged = columns.judged;
    // One name per row in the order of description_rows(), because index i stands for the same row
    // in names, in judged[r] and in the lookup of known findings.
    std::vector<std::string> names;
    for (const description_row &row : description_rows())
        names.push_back(row.name);
    // A row no run reached (a step a run skipped, the edge phase of runs
    // without --edges) is left out.
    rows_table(
        w, t, shown, judged, names,
        [&](size_t r, size_t i) { return description_known(baseline, *shown[r], description_rows()[i], judged[r][i]); },
        true, {"description", "descriptions"}, "description-deviations",
        [&] {
            // At most one note per run. A spent budget is tested first, since its text already
            // gives the number of failures; otherwise the failures are told if there are any, as
            // "1 describe call failed" or "2 describe calls failed". A run without either gets no
            // note.
            for (const report *run : shown) {
                if (run->describe.budgetSpent)
                    w.paragraph(fmt::format("{}: the describe calls' own error budget ended them early ({} failed).",
                                            run->label, run->describe.failures));
                else if (run->describe.failures > 0)
                    w.paragraph(fmt::format("{}: {} describe {} failed.", run->label, run->describe.failures,
                                            run->describe.failures == 1 ? "call" : "calls"));
            }
        });
}

nlohmann::json descriptions_json(const report &run)
{
    // An explicit array, so that "rows" is [] and not null when nothing was judged.
    nlohmann::json rows = nlohmann::json::array();
    const std::vector<description_judgement> judged = judge_descriptions(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const description_judgement &j = judged[i];
        nlohmann::json out = nlohmann::json::object();
        out["where"] = json_text(description_where(description_rows()[i]));
        out["verdict"] = verdict_name(j.result);
        out["text"] = json_text(j.text);
        out["pages"] = json_text(j.pages);
        out["finding"] = json_text(j.finding);
        rows.push_back(std::move(out));
    }
    // The run's own facts stand beside the rows: the failure count and the spent budget can't be
    // read from the verdicts, as a failed describe call is no failure of a cell.
    nlohmann::json out = nlohmann::json::object();
    out["bit_column_type"] = json_text(run.describe.bitColumnType);
    out["type_info_ended"] = run.describe.typeInfoEnded;
    out["budget_spent"] = run.describe.budgetSpent;
    out["failures"] = run.describe.failures;
    out["rows"] = std::move(rows);
    return out;
}

nlohmann::json description_counts_json(const std::vector<report> &runs)
{
    // An explicit object: without descriptions the loop adds nothing, and the result is {} where a
    // default json value would be null.
    nlohmann::json out = nlohmann::json::object();
    // The empty baseline makes the known count 0, so the "description-known" key never appears
    // here.
    for (const summary_count &c : description_summary_counts(runs, {}))
        out[c.key] = c.count;
    return out;
}

std::string description_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals)
{
    std::vector<junit_section_cell> cells;
    const std::vector<description_judgement> judged = judge_descriptions(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const description_judgement &j = judged[i];
        // Filled by position, with a ready wording for each way the suite may report the row. The
        // plain text is passed as well, and the finding is what the baseline lookup needs.
        cells.push_back({description_where(description_rows()[i]), j.result, j.finding, j.text,
                         fmt::format("{} ({})", j.text, j.pages),
                         fmt::format("no rule of the ODBC reference: {}", j.text),
                         fmt::format("not measured: {}", j.text)});
    }
    return junit_section_suite(run, "descriptions", cells, baseline, totals);
}

} // namespace varnel_report
