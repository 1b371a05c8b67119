// The three forms of varnel-report's result: a Markdown table for the
// terminal, a self-contained HTML page and JSON.
#pragma once

#include "report_model.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <tuple>

namespace varnel_report {

// A deviation as a baseline names it.
struct finding_key {
    std::string run;
    std::string where; // "phase / pass / type", or "run"
    std::string finding;
    bool operator<(const finding_key &other) const
    {
        return std::tie(run, where, finding) < std::tie(other.run, other.where, other.finding);
    }
};

std::vector<finding_key> all_findings(const std::vector<report> &runs);

std::string markdown(const std::vector<report> &runs, const std::set<finding_key> &baseline);
std::string html(const std::vector<report> &runs, const std::set<finding_key> &baseline);
nlohmann::json to_json(const std::vector<report> &runs);

} // namespace varnel_report
