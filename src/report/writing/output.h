// The forms of varnel-report's result: a Markdown table for the terminal,
// a self-contained HTML page, JSON and JUnit XML; and the findings that
// --check and a baseline weigh.
#pragma once

#include "reading/model.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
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

// The reviewed findings of a baseline file, each with the reason it is
// accepted, keyed in their baseline form.
using baseline_findings = std::map<finding_key, std::string>;

// A finding as a baseline file holds it: its texts as valid UTF-8, the way
// the JSON writes them.
finding_key baseline_form(const finding_key &f);

// Whether a reviewed baseline names this finding.
bool in_baseline(const baseline_findings &baseline, const finding_key &f);

// Every finding of the runs: each run's own, then its cells', in matrix order.
std::vector<finding_key> all_findings(const std::vector<report> &runs);

// File names show relative to the current directory in the terminal and
// the JSON, and relative to the page's folder in the page.
std::string markdown(const std::vector<report> &runs, const baseline_findings &baseline);
std::string html(const std::vector<report> &runs, const baseline_findings &baseline,
                 const std::filesystem::path &pageFolder);
nlohmann::json to_json(const std::vector<report> &runs);
std::string junit(const std::vector<report> &runs, const baseline_findings &baseline);

} // namespace varnel_report
