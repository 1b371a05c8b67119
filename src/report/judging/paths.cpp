// The pairs of runs that differ only in their execution path, and where
// their cells differ.
#include "judging/paths.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

// The table is a function-local static, so the kind pointers that path_pairs hands out stay valid
// until the program ends.
const std::vector<path_kind> &path_kinds()
{
    static const std::vector<path_kind> kinds = {
        {"--prepare", "prepared", true},
        {"--arrays", "on arrays", false},
    };
    return kinds;
}

std::string path_where(const std::string &place)
{
    return "paths / " + place;
}

namespace {

// The run's modes without the path's option, or nothing when the run did
// not take the path.
bool other_modes_of(const report &run, const path_kind &kind, std::vector<std::string> *others)
{
    std::vector<std::string> modes = run_modes(run);
    const auto at = std::find(modes.begin(), modes.end(), kind.option);
    if (at == modes.end())
        return false;
    // Only the path's option goes and the rest keep their order, because path_pairs compares the
    // two lists element by element.
    modes.erase(at);
    *others = std::move(modes);
    return true;
}

// A place's text in a finding: the cell's own, and its verdict where the
// two texts alone would read alike.
std::string side_text(verdict result, const std::string &text, bool sameText)
{
    return sameText ? fmt::format("{} ({})", text, verdict_name(result)) : text;
}

} // namespace

// The pairs hold pointers into judged, so the caller must keep that vector alive and unresized
// while it uses them.
std::vector<path_pair> path_pairs(const std::vector<assessment> &judged)
{
    std::vector<path_pair> pairs;
    for (const path_kind &kind : path_kinds()) {
        for (const assessment &other : judged) {
            std::vector<std::string> modes;
            if (other.run->unreadable || !other_modes_of(*other.run, kind, &modes))
                continue;
            // Direct here means without this kind's option: a run with both --prepare and --arrays
            // is laid, as a prepared run, beside one whose remaining mode is --arrays.
            for (const assessment &direct : judged) {
                if (&direct == &other || direct.run->unreadable || run_modes(*direct.run) != modes ||
                    direct.run->dataSource != other.run->dataSource ||
                    build_of(direct.run->label) != build_of(other.run->label))
                    continue;
                path_pair pair{&kind,
                               &direct,
                               &other,
                               fmt::format("{} ({}) against {} (direct), {}", other.run->label, kind.name,
                                           direct.run->label, other.run->dataSource),
                               0,
                               {}};
                // The argument order fixes the sides: first is the direct run's cell and second
                // the other path's, as the fields filled below expect.
                for (const compared_cell &c : compared_cells(direct, other)) {
                    if (c.first == verdict::not_reached || c.second == verdict::not_reached)
                        continue;
                    // Counted after the reach test and before the difference test, so compared
                    // covers agreeing places too and is never below the number of differences.
                    pair.compared++;
                    if (!c.differ())
                        continue;
                    const bool same = c.firstText == c.secondText;
                    pair.differences.push_back({c.where, path_where(c.where), c.first, c.firstText, c.second,
                                                c.secondText,
                                                fmt::format("direct {}, {} {}", side_text(c.first, c.firstText, same),
                                                            kind.name, side_text(c.second, c.secondText, same))});
                }
                // A pair without differences is kept as well, which lets a reader tell paths that
                // agree from paths that were not paired.
                pairs.push_back(std::move(pair));
            }
        }
    }
    return pairs;
}

// Findings follow the order of the pairs and are not merged: a run beside two direct runs can
// yield the same key twice.
std::vector<finding_key> path_findings(const std::vector<path_pair> &pairs)
{
    std::vector<finding_key> findings;
    for (const path_pair &pair : pairs) {
        for (const path_difference &d : pair.differences)
            findings.push_back({pair.other->run->label, d.where, d.finding});
    }
    return findings;
}

} // namespace varnel_report
