// The parts that the sections of rows judged per run share (Arrays, Read
// as, Descriptions): the summary line's counts, the table of a row per aspect and a
// column per run, and the deviations by run. Each section gives its rows'
// names and judgements; a judgement has `result`, `text` and `finding`.
#pragma once

#include "judging/summary.h"
#include "writing/writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace varnel_report {

// The counts of a section's rows for the summary line, keyed "PREFIX-...",
// with those the baseline names after the deviations when there are any.
std::vector<summary_count> section_summary_counts(const std::string &prefix, const std::string &rowsKey,
                                                  const std::string &rowWord, const verdict_counts &c, size_t known);

// The runs a section shows, each with its rows' judgements.
template <typename Judgement> struct section_runs {
    std::vector<const report *> shown;
    std::vector<std::vector<Judgement>> judged;
};

// The runs of `runs` that `present` holds for, each judged by `judge`, and
// a column of t for each: its label, headed on the page by the run's
// number in the runs table.
template <typename Judgement, typename Present, typename Judge>
section_runs<Judgement> shown_runs(const std::vector<report> &runs, table_spec &t, Present present, Judge judge)
{
    section_runs<Judgement> columns;
    t.headerKeys.assign(t.header.size(), "");
    for (size_t r = 0; r < runs.size(); r++) {
        if (!present(runs[r]))
            continue;
        columns.shown.push_back(&runs[r]);
        columns.judged.push_back(judge(runs[r]));
        t.header.push_back(runs[r].label);
        t.headerKeys.push_back(run_key(r));
    }
    return columns;
}

// What a section calls one of its rows and several: "array row", "array
// rows"; "description", "descriptions".
struct row_nouns {
    std::string one;
    std::string many;
};

// The table of a section, a row per name and a column per run, then what
// afterTable writes, then the deviations by run, those the baseline names
// (known) marked so. A row whose every run did not reach it is left out
// when leaveOutUnreached. On the page each deviating cell and its entry of
// the deviations link to each other.
template <typename Judgement>
void rows_table(writer &w, table_spec t, const std::vector<const report *> &shown,
                const std::vector<std::vector<Judgement>> &judged, const std::vector<std::string> &names,
                const std::function<bool(size_t run, size_t row)> &known, bool leaveOutUnreached,
                const row_nouns &nouns, const std::string &listId, const std::function<void()> &afterTable = {})
{
    std::vector<list_entry> deviations(shown.size());
    for (size_t r = 0; r < shown.size(); r++) {
        deviations[r].text = shown[r]->label;
        deviations[r].id = fmt::format("{}-{}", listId, r + 1);
    }
    for (size_t i = 0; i < names.size(); i++) {
        if (leaveOutUnreached && std::all_of(judged.begin(), judged.end(),
                                             [i](const auto &j) { return j[i].result == verdict::not_reached; }))
            continue;
        std::vector<table_cell> cells = {{names[i], {}, false, {}}};
        for (size_t r = 0; r < shown.size(); r++) {
            const Judgement &j = judged[r][i];
            table_cell c{j.text, j.result, j.result == verdict::deviation && known(r, i), {}};
            if (j.result == verdict::deviation) {
                c.details.push_back(j.finding);
                deviations[r].items.push_back(
                    fmt::format("{}: {}{}", names[i], j.finding, c.known ? " (known, in the baseline)" : ""));
                c.id = fmt::format("{}-{}", deviations[r].id, i);
                c.finding = deviations[r].id;
                c.findingText = shown[r]->label + ": " + deviations[r].items.back();
                deviations[r].links.push_back({names[i], c.id});
            }
            cells.push_back(std::move(c));
        }
        t.rows.push_back(std::move(cells));
    }
    w.table(t);
    if (afterTable)
        afterTable();
    std::vector<list_entry> deviating;
    for (list_entry &e : deviations) {
        if (e.items.empty())
            continue;
        e.text = fmt::format("{}: {} {} deviate", e.text, e.items.size(), e.items.size() == 1 ? nouns.one : nouns.many);
        deviating.push_back(std::move(e));
    }
    if (deviating.empty())
        w.paragraph(fmt::format("No {} deviates.", nouns.one));
    else
        w.list(listId, deviating);
}

} // namespace varnel_report
