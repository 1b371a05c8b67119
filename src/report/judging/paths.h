// The Paths pairing: a run that took another execution path than
// SQLExecDirect (varnel --prepare) laid beside the direct run of the same
// data source, build and other modes, and the cells in which the two paths
// differ, each a finding of the run on the other path.
#pragma once

#include "judging/finding_key.h"
#include "judging/summary.h"
#include "reading/model.h"

#include <string>
#include <vector>

namespace varnel_report {

// A path a run can take instead of the direct one: the option of varnel's
// that takes it, as run_modes names it, and the word its side is named by.
// A path that varnel gains is one more row of path_kinds().
struct path_kind {
    const char *option; // "--prepare"
    const char *name;   // "prepared": "direct 1/1, prepared insert 22001"
    // Whether --repro writes a cell's program on this path: a prepared
    // cell's is the cell's own program, prepared; the arrays' cells are
    // the array rows' programs, written for the Arrays section's findings.
    bool cellPrograms;
};

// The paths, in the order run_modes names their options.
const std::vector<path_kind> &path_kinds();

// One place at which the two paths differ. A place that either run did not
// reach is not compared: the run's end is its own finding.
struct path_difference {
    std::string place; // where the pair's cells are: "C type as SQL_BIT / TRUE / SQL_C_SHORT"
    std::string where; // as findings and baselines name it: "paths / C type as SQL_BIT / TRUE / SQL_C_SHORT"
    verdict direct = verdict::not_reached;
    std::string directText;
    verdict other = verdict::not_reached;
    std::string otherText;
    std::string finding; // "direct 1/1, prepared insert 22001"
};

// A run on another path and a direct run of the same data source, the
// same build (the labels' x64 or x86, or neither) and the same other modes.
struct path_pair {
    const path_kind *kind = nullptr;
    const assessment *direct = nullptr;
    const assessment *other = nullptr; // the run on kind's path
    std::string title;                 // "p-x64 (prepared) against d-x64 (direct), dsn"
    size_t compared = 0;               // the places both runs reached
    std::vector<path_difference> differences;
};

// "paths / PLACE": how findings name a place of a pair.
std::string path_where(const std::string &place);

// Every pair of the judged runs, the runs on each path in their order, each
// beside every direct run that matches it; they point into judged.
std::vector<path_pair> path_pairs(const std::vector<assessment> &judged);

// The findings of the pairs: one per difference, of the run on the other path.
std::vector<finding_key> path_findings(const std::vector<path_pair> &pairs);

} // namespace varnel_report
