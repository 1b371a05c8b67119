// The Edge values section in every form of the result: the table of the
// terminal and the page, its counts in the summary line, its cells in the
// JSON and in JUnit XML. Runs without an edge phase add nothing to any.
#pragma once

#include "reading/model.h"
#include "writing/junit_cases.h"
#include "writing/output.h"
#include "writing/writer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace varnel_report {

// Whether any run has an edge phase.
bool any_edges(const std::vector<report> &runs);

// The summary line's counts of the edge cells, with the deviations the
// baseline names where there are any; none without an edge phase.
std::vector<summary_count> edge_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline);

// The heading, the table (a column of the reference's expectation, then one
// per run with an edge phase) and the deviations by run, those the
// baseline names marked known. A row whose runs expect other outcomes
// says "by run" in that column and gives each run's in its cell. On the
// page each deviating cell links to its finding in `places`.
void edge_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline,
                  const finding_places &places);

// The run's edge cells, each with its expectation, what came and its
// verdict, and the phase's own failure count.
nlohmann::json edges_json(const report &run);

// The counts of edge_summary_counts as a JSON object.
nlohmann::json edge_counts_json(const std::vector<report> &runs);

// A testsuite "LABEL edges" of the run's edge cells: a deviation is a
// failure, as --check weighs it; a deviation the baseline names, a value
// the reference does not define or a cell not reached is skipped. Adds its
// counts to totals.
std::string edge_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals);

} // namespace varnel_report
