// varnel-report's model of the array paths of a varnel --arrays report: the
// parameter array of each C type in the C-type phase's TRUE pass (its rows
// FALSE and NULL beside the ordinary TRUE row, its "array:" line, its
// guards), every fetch of a block cursor ("block:") and the bit guards of
// its rows; and the reading of those lines, spelled in
// conversion/report_lines.h.
#pragma once

#include "reading/describe.h"
#include "reading/row_forms.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// "processed 3, status 0 0 0" or "fetched 4, status 0 0 0 0": the count
// (empty: not written) and the status entries (each empty where the entry
// kept its pattern; none at all where the whole array did).
struct status_line {
    std::optional<unsigned long long> count;
    bool statusWritten = false;
    std::vector<std::optional<unsigned>> status;
    size_t reportLine = 0;
};

// The body of an "array:" or "block:" line after its opening (LINE_ARRAY,
// LINE_BLOCK); empty for a text of another form.
std::optional<status_line> read_status_line(std::string_view rest);

// One row of a parameter array read back, beside the row of the matrix.
struct array_row {
    std::string name; // "SQL_C_SHORT FALSE"
    int value = 0;
    int indicator = 0;
    size_t reportLine = 0;
    row_marks marks;
};

// One C type's parameter array, sent in the TRUE pass of the C-type phase.
struct array_insert {
    std::string cType;
    size_t cell = 0;                 // its cell among the report's cells: the TRUE row's
    std::optional<status_line> line; // its "array:" line
    bool valuesGuard = false;        // "guard after SQL_C_SHORT overwritten"
    bool nameGuard = false;          // "guard after the name of SQL_C_SHORT overwritten"
    std::optional<int> crashed;      // the driver crashed on it: "crashed: signal N during the last call"
    std::vector<array_row> falseRows, nullRows;
    std::optional<std::string> childLost; // "arrays: the child's status is lost: WHY": WHY
};

// One fetch of a block cursor: its line, the rows it held, and the rows
// whose bit the driver wrote past ("guard after the bit of NAME overwritten").
struct block_fetch {
    status_line line;
    size_t rows = 0;
    std::vector<std::string> bitGuards;
};

// One read-back through a block cursor.
struct block_read {
    read_place place = read_place::c_type;
    bool truePass = true;
    std::string sqlType; // the heading's SQL type
    std::vector<block_fetch> fetches;
    bool ended = false; // EOD came
};

struct array_run {
    bool present = false;  // the "arrays: " line came after "connecting to"
    int parameterRows = 0; // the rows of each parameter array, as that line says
    int blockRows = 0;     // the rows of each block cursor
    std::vector<array_insert> inserts;
    std::vector<block_read> reads;
    bool childNotConnected = false; // "arrays: the child could not connect": the TRUE pass went row by row
};

// The mode line after "arrays: ": the sizes of the arrays; empty for a
// text of another form.
struct array_sizes {
    int parameterRows = 0;
    int blockRows = 0;
};
std::optional<array_sizes> read_arrays_mode(std::string_view rest);

// The C type of a row name of a parameter array and which row it is: 1
// for "NAME FALSE", 2 for "NAME NULL"; empty for any other name.
struct array_row_name {
    std::string_view cType;
    int row = 0;
};
std::optional<array_row_name> split_array_row_name(std::string_view name);

// The row name a bit guard line names ("guard after the bit of NAME
// overwritten"); empty for any other line.
std::optional<std::string_view> bit_guard_name(std::string_view line);

} // namespace varnel_report
