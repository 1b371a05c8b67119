// The forms of a varnel report that its read modes add: the lines after
// "connecting to" that name the modes, the decoded row line of a sentinel
// run, the guard line after an insert and the end of a read-back that
// never ends.
#pragma once

#include "reading/model.h"

#include <optional>
#include <string_view>

namespace varnel_report {

// The line after "connecting to" of --sentinels or --bindcol.
inline constexpr std::string_view SENTINELS_LINE = "sentinels: ";
inline constexpr std::string_view READ_PATH_LINE = "read path: ";
// The line after an insert whose parameter's guard changed.
inline constexpr std::string_view GUARD_LINE = "guard after ";
inline constexpr std::string_view GUARD_LINE_END = " overwritten";
// The line that ends a read-back after its 1000th row.
inline constexpr std::string_view STOPPED_LINE = "stopped after 1000 rows";

// Takes a line naming a read mode into the run; false for any other line.
bool read_mode_line(std::string_view line, report *run);

// The C type a guard line names; empty for any other line.
std::optional<std::string_view> guard_line_type(std::string_view line);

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

} // namespace varnel_report
