// The three forms of varnel-report's result: a Markdown table for the
// terminal, a self-contained HTML page and JSON; and the findings that
// --check and a baseline weigh.
#pragma once

#include "report_model.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <tuple>

namespace varnel_report {

// A finding as a baseline names it.
struct finding_key {
    std::string run;
    std::string where; // "phase / pass / type", "phase / pass" or "run"
    std::string finding;
    bool operator<(const finding_key &other) const
    {
        return std::tie(run, where, finding) < std::tie(other.run, other.where, other.finding);
    }
};

// A finding as a baseline file holds it: its texts as valid UTF-8, the way
// the JSON writes them.
finding_key baseline_form(const finding_key &f);

// Whether a reviewed baseline names this finding.
bool in_baseline(const std::set<finding_key> &baseline, const finding_key &f);

// Every finding of the runs: each run's own, then its cells', in matrix order.
std::vector<finding_key> all_findings(const std::vector<report> &runs);

std::string markdown(const std::vector<report> &runs, const std::set<finding_key> &baseline);
std::string html(const std::vector<report> &runs, const std::set<finding_key> &baseline);
nlohmann::json to_json(const std::vector<report> &runs);

} // namespace varnel_report
