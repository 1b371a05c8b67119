// What every output shows of a run beside its cells: the marks and names of
// the verdicts, how the run ended, how many calls failed, and the cells in
// which the two builds of one data source differ.
#pragma once

#include "report_model.h"
#include "report_output.h"

#include <string>
#include <utility>
#include <vector>

namespace varnel_report {

// The mark a verdict's cell carries in the terminal: "✗ ", "~ ", ...
std::string mark(verdict v);

// "conforming", "deviation", "not defined", "not measured", "not reached".
std::string verdict_name(verdict v);

// "complete", "error budget", "cut after line N", "not connected", "unreadable".
std::string run_end(const report &run);

size_t failure_count(const report &run);

std::vector<assessment> assess_all(const std::vector<report> &runs);

// Every finding of the judged runs: each run's own, then its cells'.
std::vector<finding_key> findings_of(const std::vector<assessment> &judged);

struct build_difference {
    std::string where;
    std::string x64;
    std::string x86;
};

struct build_pair {
    std::string title; // "LABEL against LABEL (data source)"
    std::vector<build_difference> differences;
};

// Cell by cell, the differences between the two builds of one data source
// (runs whose labels name x64 and x86).
std::vector<build_pair> build_pairs(const std::vector<assessment> &judged);

} // namespace varnel_report
