// The Paths section in every form of the result: the tables of the
// terminal and the page, its counts in the summary line, its pairs in the
// JSON and in JUnit XML. Without a run on another execution path beside a
// direct one it adds nothing to any.
#pragma once

#include "judging/paths.h"
#include "writing/junit_cases.h"
#include "writing/output.h"
#include "writing/writer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace varnel_report {

// The summary line's counts of the pairs and of the places that differ,
// with those the baseline names where there are any; none without a pair.
std::vector<summary_count> path_summary_counts(const std::vector<path_pair> &pairs, const baseline_findings &baseline);

// The heading and, for each pair, its differences (the baseline's marked
// known); one line when no pair differs.
void path_section(writer &w, const std::vector<path_pair> &pairs, const baseline_findings &baseline);

// One object per pair: its runs, its path and its differences.
nlohmann::json paths_json(const std::vector<path_pair> &pairs);

// A testsuite "LABEL paths against DIRECT" for each pair, a testcase per
// place both runs reached: a difference is a failure, as --check weighs
// it, or skipped when the baseline names it. Adds their counts to totals.
std::string path_testsuites(const std::vector<path_pair> &pairs, const baseline_findings &baseline,
                            junit_totals *totals);

} // namespace varnel_report
