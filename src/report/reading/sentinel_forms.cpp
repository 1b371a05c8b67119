// Reading the forms of a report that --sentinels and --bindcol add.
#include "reading/sentinel_forms.h"

namespace varnel_report {

namespace {

bool take_suffix(std::string_view *text, std::string_view suffix)
{
    if (!text->ends_with(suffix))
        return false;
    text->remove_suffix(suffix.size());
    return true;
}

} // namespace

bool read_mode_line(std::string_view line, report *run)
{
    if (line.starts_with(SENTINELS_LINE)) {
        run->sentinels = true;
        return true;
    }
    if (line.starts_with(READ_PATH_LINE)) {
        std::string_view path = line.substr(READ_PATH_LINE.size());
        run->readPath = std::string(path.substr(0, path.find(' ')));
        return true;
    }
    return false;
}

std::optional<std::string_view> guard_line_type(std::string_view line)
{
    if (!line.starts_with(GUARD_LINE) || !line.ends_with(GUARD_LINE_END) ||
        line.size() <= GUARD_LINE.size() + GUARD_LINE_END.size())
        return std::nullopt;
    return line.substr(GUARD_LINE.size(), line.size() - GUARD_LINE.size() - GUARD_LINE_END.size());
}

std::optional<row_fields> decode_row_fields(std::string_view name, std::string_view value, std::string_view indicator,
                                            bool sentinels)
{
    row_fields fields;
    fields.marks.nameNotWritten = sentinels && name == "(name not written)";
    if (sentinels && value == "not written>") {
        fields.marks.valueNotWritten = true;
        value = {};
    } else if (sentinels && take_suffix(&value, "> (2 bytes written)")) {
        fields.marks.secondByte = true;
    } else if (!take_suffix(&value, ">")) {
        return std::nullopt;
    }
    if (sentinels && indicator == "not written") {
        fields.marks.indicatorNotWritten = true;
        indicator = {};
    } else if (sentinels && take_suffix(&indicator, " (low 32 bits only)")) {
        fields.marks.indicatorLow32 = true;
    }
    fields.value = value;
    fields.indicator = indicator;
    return fields;
}

} // namespace varnel_report
