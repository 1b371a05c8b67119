// The values of the edge phase: those sent as SQL_BIT parameters in each C
// type, and those stored as SQL literals in a column of each SQL type and
// read as SQL_C_BIT. varnel sends them in this order and names each row of
// w as edge_value_name does; varnel-report's cells are these rows.
#pragma once

#include <cstddef>
#include <cstdint>

// One value sent: its C type and the value as text, converted into the C
// type's buffer.
struct edge_send {
    std::int32_t cType;
    const char *cName;
    const char *value;
};

// One column type of the reading half and the literals stored in it, text
// literals with their single quotes.
inline constexpr int EDGE_LITERALS = 4;
struct edge_column {
    std::int32_t sqlType;
    const char *sqlName;
    const char *literals[EDGE_LITERALS];
};

inline constexpr int EDGE_SEND_COUNT = 23;
inline constexpr int EDGE_COLUMN_COUNT = 4;

extern const edge_send edge_sends[EDGE_SEND_COUNT];
extern const edge_column edge_columns[EDGE_COLUMN_COUNT];

// w holds a name and a value, text values in double quotes; the longest,
// 'SQL_C_CHAR "true"', fits w's 20 characters and the read-back's buffer.
inline constexpr int EDGE_NAME_SIZE = 24;

// Whether a value of this C type or SQL type is text, shown in double
// quotes: SQL_C_CHAR and SQL_CHAR, which share the code 1.
bool edge_value_is_text(std::int32_t typeCode);

// w's text for a type and a value, into name (size bytes), cut to it:
// "SQL_C_SHORT 2", numbers bare, 'SQL_C_CHAR "true"', text quoted.
void format_edge_name(char *name, std::size_t size, const char *typeName, const char *value, bool isText);

// The value a literal stores, without the single quotes of a text
// literal, into value (size bytes), cut to it.
void literal_value(char *value, std::size_t size, const char *literal);
