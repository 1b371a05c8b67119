// The forms of varnel-report's result: a Markdown table for the terminal,
// a self-contained HTML page, JSON and JUnit XML; and the findings that
// --check and a baseline weigh.
#pragma once

#include "judging/finding_key.h"
#include "reading/model.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace varnel_report {

// The reviewed findings of a baseline file, each with the reason it is
// accepted, keyed in their baseline form.
using baseline_findings = std::map<finding_key, std::string>;

// A finding as a baseline file holds it: its texts as valid UTF-8, the way
// the JSON writes them.
finding_key baseline_form(const finding_key &f);

// Whether a reviewed baseline names this finding.
bool in_baseline(const baseline_findings &baseline, const finding_key &f);

// File names show relative to the current directory in the terminal and
// the JSON, and relative to the page's folder in the page.
// The absent runs, each a row of the runs table, follow the runs.
std::string markdown(const std::vector<report> &runs, const baseline_findings &baseline,
                     const std::vector<absent_run> &absent = {});
std::string html(const std::vector<report> &runs, const baseline_findings &baseline,
                 const std::filesystem::path &pageFolder, const std::vector<absent_run> &absent = {});
nlohmann::json to_json(const std::vector<report> &runs, const std::vector<absent_run> &absent = {});
std::string junit(const std::vector<report> &runs, const baseline_findings &baseline);

} // namespace varnel_report
