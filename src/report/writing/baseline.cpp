// A finding as a baseline file holds it, and the match of a finding
// against the reviewed ones.
#include "writing/output.h"
#include "writing/text.h"

namespace varnel_report {

finding_key baseline_form(const finding_key &f)
{
    return {json_text(f.run), json_text(f.where), json_text(f.finding)};
}

bool in_baseline(const baseline_findings &baseline, const finding_key &f)
{
    return baseline.count(baseline_form(f)) > 0;
}

} // namespace varnel_report
