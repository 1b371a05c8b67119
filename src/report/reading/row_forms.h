// The forms in which the buffer layer prints what a read wrote, read back:
// a row line's fields, the marks of a sentinel run, the text of a column,
// the SQLSTATEs of a call; and the lines of the read modes, spelled once in
// conversion/report_lines.h.
#pragma once

#include "conversion/report_lines.h"
#include "conversion/sentinel_bytes.h"

#include <charconv>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// The whole of text as a number of this type; empty for anything else.
template <typename Number> std::optional<Number> parsed_number(std::string_view text)
{
    Number value = 0;
    auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || at != text.data() + text.size())
        return std::nullopt;
    return value;
}

// What a row line of a sentinel run says the driver left alone.
struct row_marks {
    bool valueNotWritten = false;     // "<not written>": both bytes kept the sentinel
    bool secondByte = false;          // "(2 bytes written)"
    bool indicatorNotWritten = false; // "with orind not written"
    bool indicatorLow32 = false;      // "(low 32 bits only)": the high half kept the sentinel
    bool nameNotWritten = false;      // "(name not written)"
};

// The line after "connecting to" of --sentinels or --bindcol.
inline constexpr std::string_view SENTINELS_LINE = LINE_SENTINELS;
inline constexpr std::string_view READ_PATH_LINE = LINE_READ_PATH;
// The line after an insert whose parameter's guard changed.
inline constexpr std::string_view GUARD_LINE = LINE_GUARD;
inline constexpr std::string_view GUARD_LINE_END = LINE_GUARD_END;
// The line that ends a read-back after its 1000th row.
inline const std::string STOPPED_LINE = LINE_STOPPED + std::to_string(MAX_ROW_LINES) + LINE_STOPPED_END;

// The C type a guard line names, or the type whose name parameter it
// names ("guard after the name of SQL_C_SHORT overwritten"); empty for any
// other line.
std::optional<std::string_view> guard_line_type(std::string_view line);

// A row line's three fields: "NAME: x is <V...> with orind I...", taken
// apart from its end, so that a name holding any text is still read. The
// value keeps its ">" and what a sentinel run writes after it.
struct parsed_row {
    std::string_view name;
    std::string_view value;
    std::string_view indicator;
};
std::optional<parsed_row> split_row(std::string_view line);

// A row line's two fields with the forms of a sentinel run taken off: the
// numbers' texts, empty for a field that was not written, and the marks.
struct row_fields {
    std::string_view value;
    std::string_view indicator;
    row_marks marks;
};

// value is the text after "<" up to " with orind " ("1>", "257> (2 bytes
// written)", "not written>"), indicator the text after it. The forms of a
// sentinel run count only in one; empty when value lacks its ">".
std::optional<row_fields> decode_row_fields(std::string_view name, std::string_view value, std::string_view indicator,
                                            bool sentinels);

// A value and an indicator as the buffer layer prints them, decoded: the
// value's two bytes as one number (0 when not written), the indicator (0
// when not written), and the marks. Empty when a number doesn't read.
struct decoded_fields {
    int value = 0;
    long long indicator = 0;
    row_marks marks;
};
std::optional<decoded_fields> decode_fields(std::string_view name, std::string_view value, std::string_view indicator,
                                            bool sentinels);

// What a read of x as text gave, as the buffer layer prints it: "<TEXT>"
// with \xNN escapes, "NULL", or "not read, rc R SQLSTATE S".
struct text_field {
    enum { text, null, not_read } kind = text;
    std::string value; // the text, unescaped
    int rc = 0;
    std::vector<std::string> sqlstates;
};
std::optional<text_field> decode_text_field(std::string_view field);

// "S1,S2" or "none", as diag_sqlstates prints them; empty when a state is
// not five characters.
std::optional<std::vector<std::string>> decode_sqlstates(std::string_view states);

} // namespace varnel_report
