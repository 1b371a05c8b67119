// The "Read as" section in every form of the result: the table of the
// terminal and the page, its counts in the summary line, its rows in the
// JSON and in JUnit XML. Runs without --all-types add nothing to any.
#pragma once

#include "reading/model.h"
#include "writing/junit_cases.h"
#include "writing/output.h"
#include "writing/writer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace varnel_report {

// Whether any run has the "Read as" reads.
bool any_reads_as(const std::vector<report> &runs);

// The summary line's counts of the rows, with the deviations the baseline
// names where there are any; none without them.
std::vector<summary_count> read_as_summary_counts(const std::vector<report> &runs, const baseline_findings &baseline);

// The heading, the table (a row per C type and BufferLength, a column per
// run with the reads) and the deviations by run, those the baseline names
// marked known.
void read_as_section(writer &w, const std::vector<report> &runs, const baseline_findings &baseline);

// The run's rows, each with what came, the page of the rule and its verdict.
nlohmann::json reads_as_json(const report &run);

// The counts of read_as_summary_counts as a JSON object.
nlohmann::json read_as_counts_json(const std::vector<report> &runs);

// A testsuite "LABEL read as" of the run's rows, weighed as --check weighs
// them; adds its counts to totals.
std::string read_as_testsuite(const report &run, const baseline_findings &baseline, junit_totals *totals);

} // namespace varnel_report
