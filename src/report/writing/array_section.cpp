// The Arrays section and its place in each form of the result.
#include "writing/array_section.h"

#include "judging/arrays.h"
#include "judging/summary.h"
#include "writing/row_sections.h"
#include "writing/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

// Puts the judgements of the array rows into the summary counts, the text table, the JSON and the
// JUnit suite. Each form judges a run afresh with judge_arrays and keeps no state between calls; a
// judgement has no name of its own, so its index pairs it with array_section_rows(). The summary
// and the table pass over runs whose arrays aren't present, while arrays_json and array_testsuite
// don't test for that and leave it to their caller. The baseline marks deviations as known without
// changing their verdict.
bool any_arrays(const std::vector<report> &runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const report &run) { return run.arrays.present; });
}

namespace {

// The verdict is tested first, so a row that conforms is never looked up, even if the baseline
// holds its key. The key is the run's label, the row's place and the finding together: a run given
// another label no longer matches its old entries.
bool array_known(const baseline_findings &baseline, const report &run, const array_section_row &row,
                 const array_judgement &j)
{
    return j.result == verdict::deviation && in_baseline(baseline, {run.label, array_where(row), j.finding});
}

} // namespace

std::vector<summary_count> array_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_arrays(runs))
        return {};
    size_t known = 0;
    for (const report &run : runs) {
        if (!run.arrays.present)
            continue;
        const std::vector<array_judgement> judged = judge_arrays(run);
        // judged[i] belongs to array_section_rows()[i], so the two must keep the same order, and
        // judged must not be the longer one.
        for (size_t i = 0; i < judged.size(); i++)
            known += array_known(baseline, run, array_section_rows()[i], judged[i]) ? 1U : 0U;
    }
    return section_summary_counts("array", "arrays", "array", count_arrays(runs), known);
}

void array_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_arrays(runs))
        return;
    w.heading(2, "Arrays");
    w.paragraph(fmt::format(
        "varnel --arrays sends each C type of the TRUE pass as one parameter array of three rows, TRUE, FALSE and "
        "NULL (the TRUE row is the matrix's cell), and reads every read-back through a block cursor. Each C type "
        "has its FALSE and NULL rows as read back and its array line (rows processed, the parameter status array); "
        "each read-back its fetches (rows fetched, the row status array of each). {} The counts after a failed "
        "insert are left undefined by the reference, and shown without a verdict; the rows of an array that did "
        "not go in are not measured.",
        array_rules_text()));
    table_spec t{"arrays", "", {"array"}, {}};
    const section_runs<array_judgement> columns = shown_runs<array_judgement>(
        runs, t, [](const report &run) { return run.arrays.present; }, judge_arrays);
    // Both are references into columns, which has to outlive them. They run in parallel: judged[r]
    // holds the judgements of shown[r], and r counts the shown runs, not all of runs.
    const std::vector<const report *> &shown = columns.shown;
    const std::vector<std::vector<array_judgement>> &judged = columns.judged;
    std::vector<std::string> names;
    for (const array_section_row &row : array_section_rows())
        names.push_back(row.name);
    // A row no run reached (a step a run skipped, the edge phase of runs
    // without --edges) is left out.
    rows_table(
        w, t, shown, judged, names,
        [&](size_t r, size_t i) { return array_known(baseline, *shown[r], array_section_rows()[i], judged[r][i]); },
        true, {"array row", "array rows"}, "array-deviations");
}

nlohmann::json arrays_json(const report &run)
{
    // Made an array explicitly: a default json value is null, and a run without judgements would
    // then give null instead of [].
    nlohmann::json rows = nlohmann::json::array();
    const std::vector<array_judgement> judged = judge_arrays(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const array_judgement &j = judged[i];
        nlohmann::json out = nlohmann::json::object();
        out["where"] = json_text(array_where(array_section_rows()[i]));
        out["verdict"] = verdict_name(j.result);
        out["text"] = json_text(j.text);
        out["pages"] = json_text(j.pages);
        out["finding"] = json_text(j.finding);
        rows.push_back(std::move(out));
    }
    nlohmann::json out = nlohmann::json::object();
    out["parameter_rows"] = run.arrays.parameterRows;
    out["block_rows"] = run.arrays.blockRows;
    out["rows"] = std::move(rows);
    return out;
}

nlohmann::json array_counts_json(const std::vector<report> &runs)
{
    nlohmann::json out = nlohmann::json::object();
    // With an empty baseline no deviation is known, so these counts don't depend on a baseline
    // file.
    for (const summary_count &c : array_summary_counts(runs, {}))
        out[c.key] = c.count;
    return out;
}

std::string array_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals)
{
    std::vector<junit_section_cell> cells;
    const std::vector<array_judgement> judged = judge_arrays(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const array_judgement &j = judged[i];
        // The fields are filled by position. The texts differ by verdict, and the pages of the
        // rules go into just one of them: text "a" and pages "b" give "a (b)".
        cells.push_back(
            {array_where(array_section_rows()[i]), j.result, j.finding, j.text, fmt::format("{} ({})", j.text, j.pages),
             fmt::format("left undefined by the ODBC reference: {}", j.text), fmt::format("not measured: {}", j.text)});
    }
    return junit_section_suite(run, "arrays", cells, baseline, totals);
}

} // namespace varnel_report
