// Taking a known opening off a report's line, and the openings that more
// than one stage of varnel-report looks for.
#pragma once

#include "conversion/report_lines.h"
#include <string_view>

namespace varnel_report {

// What opens each line of a portable run that names the SQL it sent.
inline constexpr std::string_view PORTABLE_SQL = LINE_PORTABLE;

// Takes `prefix` off the front of `text`; false, with text as it was, when
// text doesn't start with it.
inline bool consume(std::string_view *text, std::string_view prefix)
{
    if (!text->starts_with(prefix))
        return false;
    text->remove_prefix(prefix.size());
    return true;
}

// Takes `suffix` off the end of `text`, likewise.
inline bool take_suffix(std::string_view *text, std::string_view suffix)
{
    if (!text->ends_with(suffix))
        return false;
    text->remove_suffix(suffix.size());
    return true;
}

} // namespace varnel_report
