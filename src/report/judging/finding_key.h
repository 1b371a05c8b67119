// A finding as --check, a baseline and every output name it: the run, the
// place in it and what was found there.
#pragma once

#include <string>
#include <tuple>

namespace varnel_report {

struct finding_key {
    std::string run;
    std::string where; // "phase / pass / type", "phase / pass" or "run"
    std::string finding;
    bool operator<(const finding_key &other) const
    {
        return std::tie(run, where, finding) < std::tie(other.run, other.where, other.finding);
    }
};

} // namespace varnel_report
