// The Descriptions section in every form of the result: the table of the
// terminal and the page, its counts in the summary line, its rows in the
// JSON and in JUnit XML. Runs without --describe add nothing to any.
#pragma once

#include "reading/model.h"
#include "writing/edge_section.h"
#include "writing/output.h"
#include "writing/writer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace varnel_report {

// Whether any run has descriptions.
bool any_descriptions(const std::vector<report> &runs);

// The summary line's counts of the description cells, with the deviations
// the baseline names where there are any; none without --describe.
std::vector<summary_count> description_summary_counts(const std::vector<report> &runs,
                                                      const baseline_findings &baseline);

// The heading, the table (a row per description_rows() row that some run
// reached, a column per run with --describe) and the deviations by run,
// those the baseline names marked known.
void description_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline);

// The run's description rows, each with what was described, the pages of
// the rules applied and its verdict, and the describe calls' failure count.
nlohmann::json descriptions_json(const report &run);

// The counts of description_summary_counts as a JSON object.
nlohmann::json description_counts_json(const std::vector<report> &runs);

// A testsuite "LABEL descriptions" of the run's rows: a deviation is a
// failure, as --check weighs it; a deviation the baseline names, a row
// without a rule, one not measured or not reached is skipped. Adds its
// counts to totals.
std::string description_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals);

} // namespace varnel_report
