// The values of the edge phase: those sent as SQL_BIT parameters in each C
// type, and those stored as SQL literals in a column of each SQL type and
// read as SQL_C_BIT. varnel sends them in this order and names each row of
// w as edge_value_name does; varnel-report's cells are these rows. The
// value EDGE_NULL is a NULL in both halves: sent with the indicator
// SQL_NULL_DATA, stored as the SQL literal NULL.
#pragma once

#include <cstddef>
#include <cstdint>

// The value text of a NULL: w names its row "SQL_C_BIT NULL".
inline constexpr char EDGE_NULL[] = "NULL";

// One value sent: its C type and the value as text, converted into the C
// type's buffer; EDGE_NULL is sent as SQL_NULL_DATA. A number's text is
// read by strtod ("nan", "inf", "-0"); an SQL_C_NUMERIC's digits after
// the point are its scale, set in the parameter's descriptor; an
// SQL_C_BINARY's is "0x" and its bytes in hex. shown, when set, stands
// for the value in w's name: a value that w should not hold as it is.
struct edge_send {
    std::int32_t cType;
    const char *cName;
    const char *value;
    const char *shown = nullptr;
};

// One column type of the reading half and the literals stored in it, text
// literals with their single quotes; a column with fewer literals ends
// them with nullptr. A NULL stored is read twice as SQL_C_BIT: with an
// indicator, and without one (its row line's name followed by
// LINE_EDGE_NO_INDICATOR).
inline constexpr int EDGE_LITERALS = 5;
struct edge_column {
    std::int32_t sqlType;
    const char *sqlName;
    const char *literals[EDGE_LITERALS];
};

inline constexpr int EDGE_SEND_COUNT = 24;
inline constexpr int EDGE_COLUMN_COUNT = 4;

extern const edge_send edge_sends[EDGE_SEND_COUNT];
extern const edge_column edge_columns[EDGE_COLUMN_COUNT];

// The values that --all-types adds to the sending half, after those of
// edge_sends: the floating types' NaN, infinities and -0, character data
// that is no numeric literal or an unusual one, SQL_C_NUMERIC with a scale
// and a sign, two bytes of SQL_C_BINARY and wide text.
inline constexpr int MORE_EDGE_SEND_COUNT = 17;
extern const edge_send more_edge_sends[MORE_EDGE_SEND_COUNT];

// w holds a name and a value, text values in double quotes; the longest,
// 'SQL_C_CHAR "true"', fits w's 20 characters and the read-back's buffer.
inline constexpr int EDGE_NAME_SIZE = 24;

// Whether a value of this C type or SQL type is text, shown in double
// quotes: SQL_C_CHAR and SQL_CHAR, which share the code 1, and
// SQL_C_WCHAR and SQL_WCHAR, which share -8.
bool edge_value_is_text(std::int32_t typeCode);

// Whether a value text (or a literal) is EDGE_NULL, the NULL of either half.
bool edge_value_is_null(const char *value);

// w's text for a type and a value, into name (size bytes), cut to it:
// "SQL_C_SHORT 2", numbers bare, 'SQL_C_CHAR "true"', text quoted.
void format_edge_name(char *name, std::size_t size, const char *typeName, const char *value, bool isText);

// w's text for a value sent: as format_edge_name has it, or with its
// shown text, bare.
void format_send_name(char *name, std::size_t size, const edge_send &send);

// The bytes an SQL_C_BINARY value's text "0x0100" stands for, into bytes
// (size of them at most); how many. Text that is no such hex gives 0.
std::size_t binary_edge_bytes(const char *value, unsigned char *bytes, std::size_t size);

// The value a literal stores, without the single quotes of a text
// literal, into value (size bytes), cut to it.
void literal_value(char *value, std::size_t size, const char *literal);
