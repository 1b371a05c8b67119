// The Edge values section and its place in each form of the result.
#include "writing/edge_section.h"

#include "judging/edges.h"
#include "judging/summary.h"
#include "writing/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

// Judges each edge cell of a run with judge_edge and renders the outcome as summary counts, a
// table, JSON and a JUnit suite. The cells come from edge_cells(), whose order gives the table its
// rows and the cell ids their numbers. The table is laid out here by hand, because it has an
// expected column that depends on all the shown runs and cells that can point to a finding
// elsewhere. Runs without edges are skipped in the summary and the table, but edges_json and
// edge_testsuite judge whatever run they are given.
bool any_edges(const std::vector<report> &runs)
{
    for (const report &run : runs) {
        if (run.edges.present)
            return true;
    }
    return false;
}

namespace {

// Whether the cell deviates and the baseline names its finding.
bool edge_known(const baseline_findings &baseline, const report &run, const edge_cell &cell, const edge_judgement &j)
{
    // The lookup is made for deviations alone; its key is the run's label, the cell's place and
    // the finding, so a changed finding no longer counts as known.
    return j.result == verdict::deviation && in_baseline(baseline, {run.label, edge_where(cell), j.finding});
}

} // namespace

std::vector<summary_count> edge_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline)
{
    if (!any_edges(runs))
        return {};
    const edge_counts c = count_edges(runs);
    // The known entry is inserted by position below, so the deviations must remain third. No entry
    // exists for cells not measured.
    std::vector<summary_count> counts = {
        {"edge-values", c.cells, c.cells == 1 ? "edge value" : "edge values", true},
        {"edge-conforming", c.conforming, "conform"},
        {"edge-deviation", c.deviation, "deviate"},
        {"edge-not-defined", c.notDefined, "not defined"},
        {"edge-not-reached", c.notReached, "not reached"},
    };
    size_t known = 0;
    for (const report &run : runs) {
        // The && binds tighter than the ?:, so a run without edges adds 0 and judge_edge isn't
        // called for it.
        for (const edge_cell &cell : edge_cells())
            known += run.edges.present && edge_known(baseline, run, cell, judge_edge(run, cell)) ? 1U : 0U;
    }
    // Goes in right after the deviations it is a part of, and isn't subtracted from them: 4
    // deviations with 1 known show as 4 and 1.
    if (known > 0)
        counts.insert(counts.begin() + 3, {"edge-known", known, "of those edge deviations known to the baseline"});
    return counts;
}

void edge_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline,
                  const finding_places &places)
{
    if (!any_edges(runs))
        return;
    w.heading(2, "Edge values");
    w.paragraph("varnel --edges sends values that are not 0 or 1 as SQL_BIT and reads such stored values as "
                "SQL_C_BIT. Each cell shows what came: the SQLSTATE of a refusal, or what was accepted and stored "
                "(sending) or read (reading). Expected is the reference's outcome: an SQLSTATE, an SQLSTATE with "
                "the truncated value, or the bit with no SQLSTATE; a read converts the value the column holds. "
                "Where the runs' expectations differ (their columns hold other values), expected says \"by run\" "
                "and each cell names its own.");
    // Three columns stand before those of the runs, and each row below must begin with the same
    // three cells.
    table_spec t{"edges", "", {"half", "value", "expected"}, {}};
    std::vector<const report *> shown;
    std::vector<size_t> indices; // of the shown runs, in runs
    // headerKeys runs parallel to header: the three fixed columns get empty keys, then each run
    // adds to both.
    t.headerKeys.assign(t.header.size(), "");
    // Two numberings of the runs start here. If runs 0 and 2 of three have edges, shown holds them
    // at 0 and 1 while indices is {0, 2}. Keys and cell ids use the place in runs, everything else
    // in this function the place in shown.
    for (size_t r = 0; r < runs.size(); r++) {
        if (runs[r].edges.present) {
            shown.push_back(&runs[r]);
            indices.push_back(r);
            t.header.push_back(runs[r].label);
            t.headerKeys.push_back(run_key(r));
        }
    }
    // One entry per shown run at the same index, holding just the label until the rows are done.
    std::vector<list_entry> deviations(shown.size());
    for (size_t r = 0; r < shown.size(); r++)
        deviations[r].text = shown[r]->label;
    // Walked by index because e is a part of the cell's id and of the key in places.edges.
    for (size_t e = 0; e < edge_cells().size(); e++) {
        const edge_cell &cell = edge_cells()[e];
        std::vector<edge_judgement> judged;
        judged.reserve(shown.size());
        for (const report *run : shown)
            judged.push_back(judge_edge(*run, cell));
        // The row is judged for all shown runs before any cell is written, since one differing run
        // changes the wording of the whole row. With a single run this is always true. front()
        // needs a shown run, which the any_edges test at the top ensures.
        const bool oneExpectation = std::all_of(judged.begin(), judged.end(), [&](const edge_judgement &j) {
            return j.expected == judged.front().expected;
        });
        std::vector<table_cell> row = {{edge_half_name(cell.half), {}, false, {}}, {cell.name, {}, false, {}}};
        row.push_back({oneExpectation ? judged.front().expected : "by run", {}, false, {}});
        for (size_t r = 0; r < shown.size(); r++) {
            const edge_judgement &j = judged[r];
            // Where expectations differ the column says "by run" and the cell carries its own:
            // text "a" and expected "b" become "a; expected b".
            table_cell c{oneExpectation ? j.text : fmt::format("{}; expected {}", j.text, j.expected),
                         j.result,
                         edge_known(baseline, *shown[r], cell, j),
                         {}};
            // The id takes the run's place in runs, as the column's run_key does; the bare r would
            // name another run as soon as one without edges comes before it.
            c.id = edge_cell_id(indices[r], e);
            // Looked up by the run's label and the cell's index. A cell without an entry leaves
            // finding and findingText as they are.
            if (const auto place = places.edges.find({shown[r]->label, e}); place != places.edges.end()) {
                c.finding = place->second.target;
                c.findingText = place->second.text;
            }
            // The finding goes to two places: the details of this cell and the run's list below
            // the table, where a known one is kept and marked instead of dropped.
            if (j.result == verdict::deviation) {
                c.details.push_back(j.finding);
                deviations[r].items.push_back(fmt::format("{}: {}{}", edge_cell_text(cell), j.finding,
                                                          c.known ? " (known, in the baseline)" : ""));
            }
            row.push_back(std::move(c));
        }
        t.rows.push_back(std::move(row));
    }
    w.table(t);
    // A spent budget is the more exact reason, so it is tested first and such a run isn't also
    // said to have missed its end.
    for (const report *run : shown) {
        if (run->edges.budgetSpent)
            w.paragraph(fmt::format("{}: the edge phase's own error budget ended it early.", run->label));
        else if (!run->edges.ended)
            w.paragraph(fmt::format("{}: the edge phase did not come to its end.", run->label));
    }
    std::vector<list_entry> deviating;
    for (list_entry &e : deviations) {
        if (e.items.empty())
            continue;
        // Until now the text is the bare label; the count can be added once all rows are through.
        // It must be read before the entry is moved away.
        e.text =
            fmt::format("{}: {} edge {} deviate", e.text, e.items.size(), e.items.size() == 1 ? "value" : "values");
        deviating.push_back(std::move(e));
    }
    if (deviating.empty())
        w.paragraph("No edge value deviates.");
    else
        w.list("edge-deviations", deviating);
}

nlohmann::json edges_json(const report &run)
{
    // An explicit array, as a default json value would be null rather than [].
    nlohmann::json cells = nlohmann::json::array();
    for (const edge_cell &cell : edge_cells()) {
        const edge_judgement j = judge_edge(run, cell);
        nlohmann::json out = nlohmann::json::object();
        out["where"] = json_text(edge_where(cell));
        out["half"] = edge_half_name(cell.half);
        out["value"] = json_text(cell.name);
        out["expected"] = json_text(j.expected);
        out["verdict"] = verdict_name(j.result);
        out["text"] = json_text(j.text);
        out["finding"] = json_text(j.finding);
        cells.push_back(std::move(out));
    }
    nlohmann::json out = nlohmann::json::object();
    out["ended"] = run.edges.ended;
    out["budget_spent"] = run.edges.budgetSpent;
    out["failures"] = run.edges.failures;
    out["cells"] = std::move(cells);
    return out;
}

nlohmann::json edge_counts_json(const std::vector<report> &runs)
{
    nlohmann::json out = nlohmann::json::object();
    // Without a baseline nothing is known, so "edge-known" is never among the keys.
    for (const summary_count &c : edge_summary_counts(runs, {}))
        out[c.key] = c.count;
    return out;
}

std::string edge_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals)
{
    std::vector<junit_section_cell> cells;
    for (const edge_cell &cell : edge_cells()) {
        const edge_judgement j = judge_edge(run, cell);
        // The failure text names the expectation where the other sections name pages. The last
        // text, for a cell not measured, is empty, in line with the summary, which has no such
        // count for edges.
        cells.push_back({edge_where(cell), j.result, j.finding, j.text,
                         fmt::format("{} (expected {})", j.text, j.expected),
                         fmt::format("not defined by the ODBC reference: {}", j.text), ""});
    }
    return junit_section_suite(run, "edges", cells, baseline, totals);
}

} // namespace varnel_report
