// varnel-report's model of the descriptions of a varnel --describe report:
// the type info of SQL_BIT and of the bit column's type, the description of
// x after each select of the read-back, x read once more as SQL_C_DEFAULT
// on each row, and the description of the insert's parameter 2; and the
// reading of those lines, spelled in conversion/report_lines.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One field of a description as varnel prints it: a number (an SQL type
// by its header name or, without one, its number), NULL, "failed" (its
// call failed), "not written" (the driver left the armed number alone), or
// "N (low 32 bits only)" (the high half kept its sentinel).
struct described_field {
    enum class form { number, null, failed, not_written } kind = form::failed;
    long long value = 0;
    bool low32 = false;
    bool named = false; // an SQL type by its header name: text holds it, value nothing
    std::string text;   // as printed
};

// "Type info <NAME> DATA_TYPE T COLUMN_SIZE N UNSIGNED_ATTRIBUTE N SQL_DATA_TYPE T".
struct type_info_row {
    std::string typeName; // the name without its <>; "" when its read failed
    bool nameFailed = false;
    described_field dataType, columnSize, unsignedAttribute, sqlDataType;
    size_t reportLine = 0;
};

// What the read of x as SQL_C_DEFAULT left on one row line: " default
// <01> with orind 1 as SQL_C_BIT", or " default not read, rc R SQLSTATE S".
struct default_read {
    std::string rowName; // the row line's name
    bool read = true;
    int rc = 0;
    std::vector<std::string> sqlstates;
    bool bytesWritten = false; // false: "not written"
    std::vector<unsigned char> bytes;
    described_field indicator;
    std::string cType; // "SQL_C_BIT", "NULL", "nothing"
    size_t reportLine = 0;
};

// Where a read-back stood: a pass of the C-type phase, a step of the
// SQL-type phase (its SQL type), or the edge phase's read-back.
enum class read_place { c_type, sql_type, edges };

// One read-back of a --describe run: its heading, the description of x
// after its select ("Described x: ..."), and the SQL_C_DEFAULT reads of
// its rows.
struct described_read {
    read_place place = read_place::c_type;
    bool truePass = true;
    std::string sqlType; // the heading's SQL type: "SQL_BIT", "SQL_LONG"
    bool described = false;
    described_field columns, type, size, digits, nullable, conciseType, octetLength, displaySize, length, precision,
        scale, isUnsigned;
    std::string typeName;
    bool typeNameFailed = false;
    size_t reportLine = 0; // of the description
    std::vector<default_read> defaults;
};

// "Described parameter 2: params N type T size N digits N nullable N", or
// that SQLDescribeParam is not supported, or that the prepare failed.
struct described_parameter {
    enum class outcome { described, not_supported, not_prepared } result = outcome::described;
    described_field params, type, size, digits, nullable;
    size_t reportLine = 0;
};

struct describe_run {
    bool present = false;                      // "Type info of SQL_BIT" came after "connecting to"
    bool typeInfoEnded = false;                // "Type info end"
    bool budgetSpent = false;                  // "describe: max errors, no more describe calls"
    int failures = 0;                          // the last "describe error counter" line's count
    std::vector<type_info_row> bitTypeInfo;    // SQLGetTypeInfo(SQL_BIT)
    bool allTypesListed = false;               // "Type info of T in SQL_ALL_TYPES" came
    std::string bitColumnType;                 // its T: the bit column's type
    std::vector<type_info_row> columnTypeInfo; // SQLGetTypeInfo(SQL_ALL_TYPES)'s rows of it
    bool bitTypeInfoFailed = false;            // a describe call failed among the rows of SQL_BIT
    bool columnTypeInfoFailed = false;         // and among those of the bit column's type
    std::vector<described_read> reads;
    std::optional<described_parameter> cTypeParameter;   // after the C-type phase's TRUE banner
    std::optional<described_parameter> sqlTypeParameter; // in the SQL-type phase's SQL_BIT step
};

// A field's text decoded; isType takes an SQL type's header name too
// ("SQL_" and capitals, digits and underscores), which the judge looks up.
// Empty for a text varnel never prints there.
std::optional<described_field> decode_described_field(std::string_view text, bool isType);

// The lines' bodies, each after its opening (LINE_DESCRIBE_TYPE_ROW,
// LINE_DESCRIBE_COLUMN, LINE_DESCRIBE_PARAMETER); empty for a line of
// another form.
std::optional<type_info_row> read_type_info_row(std::string_view rest);
std::optional<described_read> read_column_description(std::string_view rest);
std::optional<described_parameter> read_parameter_description(std::string_view rest);

// A row line's " default ..." field: the line without it, and the read.
// Empty when the line has no such field or it does not read.
struct split_default {
    std::string_view row;
    default_read read;
};
std::optional<split_default> take_default_field(std::string_view line);

} // namespace varnel_report
