// The constant type tables and the lookups over them. The order of the rows
// is the order of the steps of each phase, and so the order of the report.
#include "conversion/catalogues.h"

#include <cstring>

// A row with the header's name of its code beside the name printed for it.
#define TYPE_ROW(code, name)                                                                                           \
    {                                                                                                                  \
        code, name, #code                                                                                              \
    }

const type_entry c_types[C_TYPE_COUNT] = {
    TYPE_ROW(SQL_C_BIT, "SQL_C_BIT"),         TYPE_ROW(SQL_C_TINYINT, "SQL_C_TINYINT"),
    TYPE_ROW(SQL_C_SHORT, "SQL_C_SHORT"),     TYPE_ROW(SQL_C_LONG, "SQL_C_LONG"),
    TYPE_ROW(SQL_C_SBIGINT, "SQL_C_SBIGINT"), TYPE_ROW(SQL_C_FLOAT, "SQL_C_FLOAT"),
    TYPE_ROW(SQL_C_DOUBLE, "SQL_C_DOUBLE"),   TYPE_ROW(SQL_C_NUMERIC, "SQL_C_NUMERIC"),
    TYPE_ROW(SQL_C_DEFAULT, "SQL_C_DEFAULT"), TYPE_ROW(SQL_C_CHAR, "SQL_C_CHAR"),
};

const type_entry sql_types[SQL_TYPE_COUNT] = {
    TYPE_ROW(SQL_BIT, "SQL_BIT"),
    TYPE_ROW(SQL_TINYINT, "SQL_TINYINT"),
    TYPE_ROW(SQL_SMALLINT, "SQL_SMALLINT"),
    TYPE_ROW(SQL_INTEGER, "SQL_LONG"),
    TYPE_ROW(SQL_BIGINT, "SQL_BIGINT"),
    TYPE_ROW(SQL_FLOAT, "SQL_FLOAT"),
    TYPE_ROW(SQL_DOUBLE, "SQL_DOUBLE"),
    TYPE_ROW(SQL_REAL, "SQL_REAL"),
    TYPE_ROW(SQL_NUMERIC, "SQL_NUMERIC"),
    TYPE_ROW(SQL_CHAR, "SQL_CHAR"),
    TYPE_ROW(SQL_VARCHAR, "SQL_VARCHAR"),
    TYPE_ROW(SQL_VARBINARY, "SQL_VARBINARY"),
    TYPE_ROW(SQL_LONGVARCHAR, "SQL_LONGVARCHAR"),
    TYPE_ROW(SQL_LONGVARBINARY, "SQL_LONGVARBINARY"),
};

#undef TYPE_ROW

namespace {

struct header_name {
    std::int32_t code;
    const char *name;
};

#define HEADER_ROW(code)                                                                                               \
    {                                                                                                                  \
        code, #code                                                                                                    \
    }

const header_name sql_type_header_names[] = {
    HEADER_ROW(SQL_UNKNOWN_TYPE),
    HEADER_ROW(SQL_CHAR),
    HEADER_ROW(SQL_NUMERIC),
    HEADER_ROW(SQL_DECIMAL),
    HEADER_ROW(SQL_INTEGER),
    HEADER_ROW(SQL_SMALLINT),
    HEADER_ROW(SQL_FLOAT),
    HEADER_ROW(SQL_REAL),
    HEADER_ROW(SQL_DOUBLE),
    HEADER_ROW(SQL_DATETIME),
    HEADER_ROW(SQL_INTERVAL),
    HEADER_ROW(SQL_TIMESTAMP),
    HEADER_ROW(SQL_VARCHAR),
    HEADER_ROW(SQL_TYPE_DATE),
    HEADER_ROW(SQL_TYPE_TIME),
    HEADER_ROW(SQL_TYPE_TIMESTAMP),
    HEADER_ROW(SQL_LONGVARCHAR),
    HEADER_ROW(SQL_BINARY),
    HEADER_ROW(SQL_VARBINARY),
    HEADER_ROW(SQL_LONGVARBINARY),
    HEADER_ROW(SQL_BIGINT),
    HEADER_ROW(SQL_TINYINT),
    HEADER_ROW(SQL_BIT),
    HEADER_ROW(SQL_WCHAR),
    HEADER_ROW(SQL_WVARCHAR),
    HEADER_ROW(SQL_WLONGVARCHAR),
    HEADER_ROW(SQL_GUID),
    HEADER_ROW(SQL_INTERVAL_YEAR),
    HEADER_ROW(SQL_INTERVAL_MONTH),
    HEADER_ROW(SQL_INTERVAL_DAY),
    HEADER_ROW(SQL_INTERVAL_HOUR),
    HEADER_ROW(SQL_INTERVAL_MINUTE),
    HEADER_ROW(SQL_INTERVAL_SECOND),
    HEADER_ROW(SQL_INTERVAL_YEAR_TO_MONTH),
    HEADER_ROW(SQL_INTERVAL_DAY_TO_HOUR),
    HEADER_ROW(SQL_INTERVAL_DAY_TO_MINUTE),
    HEADER_ROW(SQL_INTERVAL_DAY_TO_SECOND),
    HEADER_ROW(SQL_INTERVAL_HOUR_TO_MINUTE),
    HEADER_ROW(SQL_INTERVAL_HOUR_TO_SECOND),
    HEADER_ROW(SQL_INTERVAL_MINUTE_TO_SECOND),
};

#undef HEADER_ROW

} // namespace

const char *sql_type_header_name(std::int32_t code)
{
    for (const header_name &row : sql_type_header_names)
        if (row.code == code)
            return row.name;
    return nullptr;
}

std::optional<std::int32_t> sql_type_header_code(const char *name)
{
    for (const header_name &row : sql_type_header_names)
        if (std::strcmp(row.name, name) == 0)
            return row.code;
    return std::nullopt;
}

std::optional<int> find_sql_type(SQLSMALLINT sqlType)
{
    for (int index = 0; index < SQL_TYPE_COUNT; index++) {
        if (sql_types[index].code == static_cast<std::int32_t>(sqlType))
            return index;
    }
    return std::nullopt;
}

namespace {

struct ddl_entry {
    std::int32_t code;
    const char *columnType;
};

const ddl_entry ddl_types[] = {
    {SQL_BIT, "bit"},
    {SQL_TINYINT, "tinyint"},
    {SQL_BIGINT, "bigint"},
    {SQL_LONGVARBINARY, "long varchar"},
    {SQL_LONGVARCHAR, "long varchar"},
    {SQL_CHAR, "varchar(10)"},
    {SQL_NUMERIC, "decimal(31, 10)"},
    {SQL_INTEGER, "integer"},
    {SQL_SMALLINT, "smallint"},
    {SQL_FLOAT, "double"},
    {SQL_REAL, "real"},
    {SQL_DOUBLE, "double"},
    {SQL_VARCHAR, "varchar(10)"},
};

// Character, numeric and long types get a column size of 5, all others 0.
const std::int32_t sized_types[] = {
    SQL_CHAR,          SQL_NUMERIC, SQL_VARCHAR,  SQL_LONGVARCHAR,  SQL_BINARY,
    SQL_LONGVARBINARY, SQL_WCHAR,   SQL_WVARCHAR, SQL_WLONGVARCHAR,
};

} // namespace

const char *ddl_type_for(std::int32_t sqlType)
{
    for (const ddl_entry &entry : ddl_types) {
        if (entry.code == sqlType)
            return entry.columnType;
    }
    return nullptr;
}

int value_column_size(std::int32_t sqlType)
{
    for (std::int32_t code : sized_types) {
        if (code == sqlType)
            return 5;
    }
    return 0;
}
