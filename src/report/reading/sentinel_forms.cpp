// Reading the forms of a report that --sentinels and --bindcol add, and
// the lines after "connecting to" that name a mode.
#include "reading/sentinel_forms.h"

#include "reading/line_prefix.h"

#include <charconv>

namespace varnel_report {

// Tries each mode's line in turn and stores what it names in the run. False means that no mode
// took the line, or that its array sizes could not be read.
bool read_mode_line(std::string_view line, report *run)
{
    if (line.starts_with(SENTINELS_LINE)) {
        run->sentinels = true;
        return true;
    }
    // The prefix is consumed from a copy, so line is still whole for the tests below. Only the
    // first arrays line counts: once arrays.present is set, a later one falls through and cannot
    // overwrite the sizes.
    if (std::string_view sizes = line; consume(&sizes, LINE_ARRAYS) && !run->arrays.present) {
        const std::optional<array_sizes> read = read_arrays_mode(sizes);
        if (!read)
            return false;
        run->arrays.present = true;
        run->arrays.parameterRows = read->parameterRows;
        run->arrays.blockRows = read->blockRows;
        return true;
    }
    // "all types: 19 C types, 19 SQL types, read as 20": the counts are
    // those of the catalogues, which the judge takes from them.
    if (line.starts_with(LINE_ALL_TYPES) && line.find(LINE_ALL_TYPES_SQL) != std::string_view::npos) {
        run->allTypes = true;
        return true;
    }
    // This consumes from line itself, leaving just the path. An empty path is not accepted.
    if (consume(&line, LINE_EXECUTION_PATH) && !line.empty()) {
        run->executionPath = line;
        return true;
    }
    if (line.starts_with(READ_PATH_LINE)) {
        std::string_view path = line.substr(READ_PATH_LINE.size());
        // Keeps the first word only; with no blank, find gives npos and substr keeps the whole
        // remainder.
        run->readPath = std::string(path.substr(0, path.find(' ')));
        return true;
    }
    return false;
}

std::optional<std::string_view> guard_line_type(std::string_view line)
{
    // The strict size test demands at least one character between the two ends, and also stops a
    // short line from matching with its start and end overlapping, which would make the length
    // below wrap around.
    if (!line.starts_with(GUARD_LINE) || !line.ends_with(GUARD_LINE_END) ||
        line.size() <= GUARD_LINE.size() + GUARD_LINE_END.size())
        return std::nullopt;
    std::string_view type = line.substr(GUARD_LINE.size(), line.size() - GUARD_LINE.size() - GUARD_LINE_END.size());
    // With the name form, "guard after the name of SQL_C_SHORT overwritten" yields SQL_C_SHORT,
    // the same as the plain form, so a caller can't tell the two apart from the result.
    if (consume(&type, LINE_GUARD_NAME) && type.empty())
        return std::nullopt;
    return type;
}

// The views returned point into line, so its text must outlive them. "SQL_C_BIT: x is <1> with
// orind 1" gives the name SQL_C_BIT, the value "1>" and the indicator "1".
std::optional<parsed_row> split_row(std::string_view line)
{
    constexpr std::string_view OPEN = LINE_ROW_VALUE "<";
    constexpr std::string_view INDICATOR = LINE_ROW_INDICATOR;
    // Searching for the last opening lets a name contain the same words without being cut there.
    size_t at = line.rfind(OPEN);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(at + OPEN.size());
    size_t close = rest.find(INDICATOR);
    // A value needs its ">" somewhere before the indicator, not necessarily right before it,
    // because a sentinel run may write a remark in between.
    if (close == std::string_view::npos || close == 0 || rest.substr(0, close).find('>') == std::string_view::npos)
        return std::nullopt;
    return parsed_row{line.substr(0, at), rest.substr(0, close), rest.substr(close + INDICATOR.size())};
}

std::optional<row_fields> decode_row_fields(std::string_view name, std::string_view value, std::string_view indicator,
                                            bool sentinels)
{
    row_fields fields;
    fields.marks.nameNotWritten = sentinels && name == LINE_NAME_NOT_WRITTEN;
    // The longer forms are tried before the bare ">": "257> (2 bytes written)" does not end in ">"
    // and would otherwise be refused. Outside a sentinel run "not written>" merely loses its ">",
    // and the number parse in decode_fields then rejects it.
    if (sentinels && value == LINE_NOT_WRITTEN ">") {
        fields.marks.valueNotWritten = true;
        value = {};
    } else if (sentinels && take_suffix(&value, ">" LINE_TWO_BYTES)) {
        fields.marks.secondByte = true;
    } else if (!take_suffix(&value, ">")) {
        return std::nullopt;
    }
    if (sentinels && indicator == LINE_NOT_WRITTEN) {
        fields.marks.indicatorNotWritten = true;
        indicator = {};
    } else if (sentinels && take_suffix(&indicator, LINE_LOW_32_BITS)) {
        fields.marks.indicatorLow32 = true;
    }
    fields.value = value;
    fields.indicator = indicator;
    return fields;
}

std::optional<decoded_fields> decode_fields(std::string_view name, std::string_view value, std::string_view indicator,
                                            bool sentinels)
{
    std::optional<row_fields> fields = decode_row_fields(name, value, indicator, sentinels);
    if (!fields)
        return std::nullopt;
    decoded_fields decoded;
    decoded.marks = fields->marks;
    // A field marked as not written has an empty text that would fail to parse, so it is skipped
    // and keeps 0. Callers must look at the marks to tell that 0 from one that was read.
    if (!fields->marks.valueNotWritten) {
        std::optional<int> number = parsed_number<int>(fields->value);
        if (!number)
            return std::nullopt;
        decoded.value = *number;
    }
    if (!fields->marks.indicatorNotWritten) {
        std::optional<long long> number = parsed_number<long long>(fields->indicator);
        if (!number)
            return std::nullopt;
        decoded.indicator = *number;
    }
    return decoded;
}

std::optional<std::vector<std::string>> decode_sqlstates(std::string_view states)
{
    std::vector<std::string> list;
    if (states == LINE_EDGE_NO_STATE)
        return list;
    // Each round takes one state up to the next comma. "HY000,01004" gives two entries; an empty
    // text, a doubled comma or a trailing one leaves a state of length 0 and fails the whole list.
    while (true) {
        size_t comma = states.find(',');
        std::string_view state = states.substr(0, comma);
        if (state.size() != 5)
            return std::nullopt;
        list.emplace_back(state);
        if (comma == std::string_view::npos)
            return list;
        states.remove_prefix(comma + 1);
    }
}

std::optional<text_field> decode_text_field(std::string_view field)
{
    text_field decoded;
    // Only the bare word means null; a text that happens to spell it arrives in angle brackets and
    // is decoded as text below.
    if (field == LINE_TEXT_NULL) {
        decoded.kind = text_field::null;
        return decoded;
    }
    if (consume(&field, LINE_TEXT_NOT_READ)) {
        size_t states = field.find(LINE_EDGE_STATES);
        if (states == std::string_view::npos)
            return std::nullopt;
        std::optional<int> rc = parsed_number<int>(field.substr(0, states));
        std::optional<std::vector<std::string>> list =
            decode_sqlstates(field.substr(states + std::string_view(LINE_EDGE_STATES).size()));
        if (!rc || !list)
            return std::nullopt;
        decoded.kind = text_field::not_read;
        decoded.rc = *rc;
        decoded.sqlstates = *list;
        return decoded;
    }
    if (field.size() < 2 || !field.starts_with('<') || !field.ends_with('>'))
        return std::nullopt;
    field = field.substr(1, field.size() - 2);
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] != '\\') {
            decoded.value += field[i];
            continue;
        }
        unsigned byte = 0;
        // An escape takes four characters, so the last hex digit at i + 3 must still be inside the
        // field. A backslash that starts no such escape makes the whole field unreadable.
        if (i + 3 >= field.size() || field[i + 1] != 'x')
            return std::nullopt;
        auto [at, error] = std::from_chars(field.data() + i + 2, field.data() + i + 4, byte, 16);
        if (error != std::errc() || at != field.data() + i + 4)
            return std::nullopt;
        decoded.value += static_cast<char>(byte);
        // Together with the loop's own increment this steps over all four characters: "\x41b"
        // gives the byte 0x41, then "b".
        i += 3;
    }
    return decoded;
}

} // namespace varnel_report
