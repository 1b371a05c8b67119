// The type catalogues: the C types and SQL types the two phases walk
// through, with the names printed for them and stored in column w.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>

struct type_entry {
    std::int32_t code;
    const char *name;
    const char *codeName; // the ODBC header's name of the code: "SQL_INTEGER" for "SQL_LONG"
};

inline constexpr int C_TYPE_COUNT = 10;
inline constexpr int SQL_TYPE_COUNT = 14;

extern const type_entry c_types[C_TYPE_COUNT];
extern const type_entry sql_types[SQL_TYPE_COUNT];

// The index of the sql_types row with this code; empty when there is none.
std::optional<int> find_sql_type(SQLSMALLINT sqlType);

// The ODBC header's name of an SQL type code as a driver may describe a
// column, a parameter or a type: every type of ODBC 3.8, concise and
// verbose (SQL_DATETIME, SQL_INTERVAL), and ODBC 2's SQL_TIMESTAMP;
// nullptr for a code the headers do not name. sql_type_header_code is the
// way back, by the exact name.
const char *sql_type_header_name(std::int32_t code);
std::optional<std::int32_t> sql_type_header_code(const char *name);

// The column type that stands for x in the create statement of the
// SQL-type phase; nullptr for a type that has none and is skipped.
const char *ddl_type_for(std::int32_t sqlType);

// The column size with which SQL_C_BIT is bound as this SQL type.
int value_column_size(std::int32_t sqlType);
