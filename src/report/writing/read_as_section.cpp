// The "Read as" section and its place in each form of the result.
#include "writing/read_as_section.h"

#include "judging/catalogue.h"
#include "judging/read_as.h"
#include "judging/summary.h"
#include "writing/row_sections.h"
#include "writing/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

bool any_reads_as(const std::vector<report> &runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const report &run) { return run.readAs.present; });
}

namespace {

// Only a deviation can be known: for any other verdict the baseline is not consulted.
bool read_as_known(const baseline_findings &baseline, const report &run, const read_as_kind &kind,
                   const read_as_judgement &j)
{
    return j.result == verdict::deviation && in_baseline(baseline, {run.label, read_as_where(kind), j.finding});
}

} // namespace

std::vector<summary_count> read_as_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_reads_as(runs))
        return {};
    size_t known = 0;
    for (const report &run : runs) {
        if (!run.readAs.present)
            continue;
        // Judgements and kinds are matched by index alone, here and in the functions below, so
        // judge_reads_as must keep the order of read_as_kinds and return no more entries than it
        // has.
        const std::vector<read_as_judgement> judged = judge_reads_as(run);
        for (size_t i = 0; i < judged.size(); i++)
            known += read_as_known(baseline, run, read_as_kinds()[i], judged[i]) ? 1U : 0U;
    }
    return section_summary_counts("read-as", "reads-as", "read as", count_reads_as(runs), known);
}

void read_as_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_reads_as(runs))
        return;
    w.heading(2, "Read as");
    w.paragraph(fmt::format(
        "varnel --all-types reads the rows of the C-type phase's TRUE pass once more, x read as each C type of "
        "\"SQL to C: Bit\" into a buffer armed with a sentinel, and SQL_C_CHAR and SQL_C_WCHAR once more with a "
        "BufferLength of 1. Each row shows what came, value/indicator, over all rows; each read is held to the value "
        "the row's own read as SQL_C_BIT gave. {}",
        read_as_rules_text()));
    table_spec t{"reads-as", "", {"read as"}, {}};
    const section_runs<read_as_judgement> columns = shown_runs<read_as_judgement>(
        runs, t, [](const report &run) { return run.readAs.present; }, judge_reads_as);
    // shown and judged run in parallel: judged[r] holds the rows of *shown[r]. Both are references
    // into columns, which has to live until the table is written.
    const std::vector<const report *> &shown = columns.shown;
    const std::vector<std::vector<read_as_judgement>> &judged = columns.judged;
    std::vector<std::string> names;
    // The buffer length is part of the name because one C type can be read twice; SQL_C_CHAR with
    // a length of 1 becomes "SQL_C_CHAR buffer 1".
    for (const read_as_kind &kind : read_as_kinds())
        names.push_back(fmt::format("{} buffer {}", kind.cType, kind.bufferLength));
    // In the callback r picks the run and i the kind, so a deviation is looked up under the label
    // of its own run.
    rows_table(
        w, t, shown, judged, names,
        [&](size_t r, size_t i) { return read_as_known(baseline, *shown[r], read_as_kinds()[i], judged[r][i]); }, false,
        {"read as row", "read as rows"}, "read-as-deviations");
}

nlohmann::json reads_as_json(const report &run)
{
    nlohmann::json rows = nlohmann::json::array();
    // Whether the run has these reads is not tested here; that is left to the caller.
    const std::vector<read_as_judgement> judged = judge_reads_as(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const read_as_judgement &j = judged[i];
        nlohmann::json out = nlohmann::json::object();
        out["where"] = json_text(read_as_where(read_as_kinds()[i]));
        out["verdict"] = verdict_name(j.result);
        out["text"] = json_text(j.text);
        out["pages"] = json_text(j.pages);
        out["finding"] = json_text(j.finding);
        rows.push_back(std::move(out));
    }
    return rows;
}

nlohmann::json read_as_counts_json(const std::vector<report> &runs)
{
    nlohmann::json out = nlohmann::json::object();
    // With an empty baseline no row counts as known, so the object has no "read-as-known" key.
    // Runs without the reads give an empty object, not null.
    for (const summary_count &c : read_as_summary_counts(runs, {}))
        out[c.key] = c.count;
    return out;
}

std::string read_as_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals)
{
    std::vector<junit_section_cell> cells;
    const std::vector<read_as_judgement> judged = judge_reads_as(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const read_as_judgement &j = judged[i];
        // The texts for every verdict are filled in regardless of the result, and the suite picks
        // the one that fits: a conforming row shows its text with the pages in brackets, a
        // deviation its finding and text. The not measured text is never empty, so such a row is
        // not reported as "not reached".
        cells.push_back(
            {read_as_where(read_as_kinds()[i]), j.result, j.finding, j.text, fmt::format("{} ({})", j.text, j.pages),
             fmt::format("left undefined by the ODBC reference: {}", j.text), fmt::format("not measured: {}", j.text)});
    }
    return junit_section_suite(run, "read as", cells, baseline, totals);
}

} // namespace varnel_report
