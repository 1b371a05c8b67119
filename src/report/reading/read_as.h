// varnel-report's model of the "Read as" reads of a varnel --all-types
// report: each row of the C-type phase's TRUE pass read as each C type of
// "SQL to C: Bit", with the read's answer, the bytes it wrote and its
// indicator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One read: "Read as SQL_C_CHAR buffer 16, SQL_C_BIT: rc 0 SQLSTATE none
// bytes 31 00 orind 1".
struct read_as_read {
    std::string cType;    // the C type read as: "SQL_C_CHAR"
    int bufferLength = 0; // the BufferLength passed
    std::string row;      // the row's w: the C type it was sent as
    bool rowNameWritten = true;
    int rc = 0;
    std::vector<std::string> sqlstates;
    std::vector<std::uint8_t> bytes; // up to the last byte that lost the sentinel
    bool indicatorWritten = true;
    bool indicatorLow32 = false;
    long long indicator = 0;
    size_t reportLine = 0;
};

struct read_as_run {
    bool present = false; // the heading "Reading the table as every C type"
    bool ended = false;   // "Read as end"
    std::vector<read_as_read> reads;
};

// Reads one line of the "Read as" reads, after their heading; false for a
// line that is none of them (which may still be a failure's or another
// line of varnel's).
bool read_read_as_line(std::string_view line, size_t lineNumber, bool sentinels, read_as_run *run);

} // namespace varnel_report
