// The Arrays section in every form of the result: the table of the
// terminal and the page, its counts in the summary line, its rows in the
// JSON and in JUnit XML. Runs without --arrays add nothing to any.
#pragma once

#include "reading/model.h"
#include "writing/junit_cases.h"
#include "writing/output.h"
#include "writing/writer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace varnel_report {

// Whether any run has the array paths.
bool any_arrays(const std::vector<report> &runs);

// The summary line's counts of the array rows, with the deviations the
// baseline names where there are any; none without --arrays.
std::vector<summary_count> array_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline);

// The heading, the table (a row per array_section_rows() row that some run
// reached, a column per run with --arrays) and the deviations by run,
// those the baseline names marked known.
void array_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline);

// The run's array rows, each with what came, the pages of the rules
// applied and its verdict, and the sizes of its arrays.
nlohmann::json arrays_json(const report &run);

// The counts of array_summary_counts as a JSON object.
nlohmann::json array_counts_json(const std::vector<report> &runs);

// A testsuite "LABEL arrays" of the run's rows: a deviation is a failure,
// as --check weighs it; a deviation the baseline names, a row without a
// rule, one not measured or not reached is skipped. Adds its counts to
// totals.
std::string array_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals);

} // namespace varnel_report
