// The Paths section and its place in each form of the result.
#include "writing/path_section.h"

#include "judging/summary.h"
#include "writing/text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace varnel_report {

namespace {

// A difference is keyed by the label of the run on the other path, not the direct run's, so a
// baseline entry has to carry that label to match.
bool path_known(const baseline_findings &baseline, const path_pair &pair, const path_difference &d)
{
    return in_baseline(baseline, {pair.other->run->label, d.where, d.finding});
}

size_t path_difference_count(const std::vector<path_pair> &pairs)
{
    size_t count = 0;
    for (const path_pair &pair : pairs)
        count += pair.differences.size();
    return count;
}

// "prepared and direct": the sides of a pair as its table's header names them.
std::vector<std::string> path_header(const path_pair &pair)
{
    // Three columns, in the order in which path_section fills each row: the place, the direct run,
    // the other run.
    return {"where", fmt::format("direct: {}", pair.direct->run->label),
            fmt::format("{}: {}", pair.kind->name, pair.other->run->label)};
}

} // namespace

std::vector<summary_count> path_summary_counts(const std::vector<path_pair> &pairs, const baseline_findings &baseline)
{
    if (pairs.empty())
        return {};
    const size_t differing = path_difference_count(pairs);
    std::vector<summary_count> counts = {
        {"path-pairs", pairs.size(), pairs.size() == 1 ? "pair of paths" : "pairs of paths", true},
        {"path-differences", differing, differing == 1 ? "place differs by path" : "places differ by path"},
    };
    // The known differences are counted apart and not taken off the number of places that differ.
    // Two pairs with three differences, one of them in the baseline, give 2 pairs, 3 places and 1
    // "of those", which therefore has to follow the places.
    size_t known = 0;
    for (const path_pair &pair : pairs) {
        for (const path_difference &d : pair.differences)
            known += path_known(baseline, pair, d) ? 1U : 0U;
    }
    if (known > 0)
        counts.push_back({"path-known", known, "of those known to the baseline"});
    return counts;
}

void path_section(writer &w, const std::vector<path_pair> &pairs, const baseline_findings &baseline)
{
    if (pairs.empty())
        return;
    w.heading(2, "Paths");
    // One sentence naming the pairs stands for all of them only when none differs. As soon as one
    // does, each pair gets its own heading, and those that agree say how many places were
    // compared.
    if (path_difference_count(pairs) == 0) {
        std::vector<std::string> titles;
        titles.reserve(pairs.size());
        for (const path_pair &pair : pairs)
            titles.push_back(pair.title);
        w.paragraph(fmt::format("The paths agree in every place both runs reached: {}.", fmt::join(titles, "; ")));
        return;
    }
    w.paragraph("A run that took another execution path (varnel --prepare: every insert and select prepared, then "
                "executed; varnel --arrays: parameter arrays and block cursors) beside the direct run of the same data "
                "source, build and other modes: each cell, edge "
                "value and description in which the two differ is a finding of the run on the other path. A place "
                "that either run did not reach is not compared.");
    for (const path_pair &pair : pairs) {
        w.heading(3, pair.title);
        if (pair.differences.empty()) {
            w.paragraph(fmt::format("No differences in the {} places both reached.", pair.compared));
            continue;
        }
        table_spec t{"", "paths", path_header(pair), {}};
        // The known flag goes on the other run's cell alone, because the finding belongs to that
        // run; the place and the direct cell stay unmarked.
        for (const path_difference &d : pair.differences) {
            const bool known = path_known(baseline, pair, d);
            t.rows.push_back(
                {{d.place, {}, false, {}}, {d.directText, d.direct, false, {}}, {d.otherText, d.other, known, {}}});
        }
        w.table(t);
    }
}

nlohmann::json paths_json(const std::vector<path_pair> &pairs)
{
    nlohmann::json out = nlohmann::json::array();
    for (const path_pair &pair : pairs) {
        nlohmann::json differences = nlohmann::json::array();
        // Two keys of each object are built from the kind's name: a kind named "prepared" gives
        // "prepared" and "prepared_verdict". A kind's name must therefore not equal one of the
        // fixed keys, such as "where" or "finding", or one value would overwrite the other.
        for (const path_difference &d : pair.differences) {
            nlohmann::json one = nlohmann::json::object();
            one["where"] = json_text(d.where);
            one["direct"] = json_text(d.directText);
            one["direct_verdict"] = verdict_name(d.direct);
            one[pair.kind->name] = json_text(d.otherText);
            one[fmt::format("{}_verdict", pair.kind->name)] = verdict_name(d.other);
            one["finding"] = json_text(d.finding);
            differences.push_back(std::move(one));
        }
        nlohmann::json one = nlohmann::json::object();
        // This is the kind's option, while the keys inside the differences use its name; a reader
        // of the JSON should not take one for the other.
        one["path"] = pair.kind->option;
        one["run"] = json_text(pair.other->run->label);
        one["direct_run"] = json_text(pair.direct->run->label);
        one["data_source"] = json_text(pair.other->run->dataSource);
        one["compared"] = pair.compared;
        one["differences"] = std::move(differences);
        out.push_back(std::move(one));
    }
    return out;
}

std::string path_testsuites(const std::vector<path_pair> &pairs, const baseline_findings &baseline,
                            junit_totals *totals)
{
    std::string suites;
    for (const path_pair &pair : pairs) {
        std::vector<junit_section_cell> cells;
        // A pair keeps only its differences, but the suite also needs a testcase for each place
        // that agrees, so the cells are compared again. The direct run is passed first, which
        // makes first and firstText its side in the code below.
        for (const compared_cell &c : compared_cells(*pair.direct, *pair.other)) {
            // A place that either run missed gets no testcase at all, not a skipped one, so it
            // does not enter the suite's test count.
            if (c.first == verdict::not_reached || c.second == verdict::not_reached)
                continue;
            const std::string where = path_where(c.where);
            // The difference is found by its text, so path_where must give the same form as the
            // where stored in the pair. If the two drifted apart, a differing place would be
            // reported as conforming.
            const auto differing = std::find_if(pair.differences.begin(), pair.differences.end(),
                                                [&](const path_difference &d) { return d.where == where; });
            if (differing == pair.differences.end()) {
                cells.push_back(
                    {where, verdict::conforming, {}, {}, fmt::format("both paths: {}", c.firstText), {}, {}});
                continue;
            }
            // The fields are filled by position: where, verdict, finding, then the text with both
            // sides on a line each. The last three stay empty because a deviation does not use
            // them.
            cells.push_back(
                {where,
                 verdict::deviation,
                 differing->finding,
                 fmt::format("direct ({}): {}{}\n{} ({}): {}{}", pair.direct->run->label, mark(c.first), c.firstText,
                             pair.kind->name, pair.other->run->label, mark(c.second), c.secondText),
                 {},
                 {},
                 {}});
        }
        // The suite belongs to the other run, so junit_section_suite looks up the same label,
        // place and finding as path_known does. It also adds to totals itself; adding here would
        // count the tests twice.
        suites += junit_section_suite(*pair.other->run, fmt::format("paths against {}", pair.direct->run->label), cells,
                                      baseline, totals);
    }
    return suites;
}

} // namespace varnel_report
