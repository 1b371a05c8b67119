// The constant tables of the edge phase's values and the names w gives them.
#include "conversion/edge_values.h"

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>

const edge_send edge_sends[EDGE_SEND_COUNT] = {
    {SQL_C_TINYINT, "SQL_C_TINYINT", "2"}, {SQL_C_TINYINT, "SQL_C_TINYINT", "-1"},
    {SQL_C_SHORT, "SQL_C_SHORT", "2"},     {SQL_C_SHORT, "SQL_C_SHORT", "-1"},
    {SQL_C_LONG, "SQL_C_LONG", "2"},       {SQL_C_LONG, "SQL_C_LONG", "-1"},
    {SQL_C_SBIGINT, "SQL_C_SBIGINT", "2"}, {SQL_C_SBIGINT, "SQL_C_SBIGINT", "-1"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "2"},     {SQL_C_FLOAT, "SQL_C_FLOAT", "-1"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "0.5"},   {SQL_C_FLOAT, "SQL_C_FLOAT", "1.5"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "2"},   {SQL_C_DOUBLE, "SQL_C_DOUBLE", "-1"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "0.5"}, {SQL_C_DOUBLE, "SQL_C_DOUBLE", "1.5"},
    {SQL_C_NUMERIC, "SQL_C_NUMERIC", "2"}, {SQL_C_CHAR, "SQL_C_CHAR", "2"},
    {SQL_C_CHAR, "SQL_C_CHAR", "-1"},      {SQL_C_CHAR, "SQL_C_CHAR", "0.5"},
    {SQL_C_CHAR, "SQL_C_CHAR", "true"},    {SQL_C_CHAR, "SQL_C_CHAR", " 1 "},
    {SQL_C_BIT, "SQL_C_BIT", "2"},         {SQL_C_BIT, "SQL_C_BIT", EDGE_NULL},
};

const edge_column edge_columns[EDGE_COLUMN_COUNT] = {
    {SQL_SMALLINT, "SQL_SMALLINT", {"2", "-1", "0.5", "1.5", EDGE_NULL}},
    {SQL_INTEGER, "SQL_INTEGER", {"2", "-1", "0.5", "1.5", nullptr}},
    {SQL_DOUBLE, "SQL_DOUBLE", {"2", "-1", "0.5", "1.5", nullptr}},
    {SQL_CHAR, "SQL_CHAR", {"'2'", "'0.5'", "'true'", "' 1 '", nullptr}},
};

bool edge_value_is_text(std::int32_t typeCode)
{
    static_assert(SQL_C_CHAR == SQL_CHAR);
    return typeCode == SQL_C_CHAR;
}

bool edge_value_is_null(const char *value)
{
    return std::strcmp(value, EDGE_NULL) == 0;
}

void format_edge_name(char *name, std::size_t size, const char *typeName, const char *value, bool isText)
{
    if (isText)
        std::snprintf(name, size, "%s \"%s\"", typeName, value);
    else
        std::snprintf(name, size, "%s %s", typeName, value);
}

void literal_value(char *value, std::size_t size, const char *literal)
{
    const std::size_t length = std::strlen(literal);
    if (length >= 2 && literal[0] == '\'' && literal[length - 1] == '\'')
        std::snprintf(value, size, "%.*s", static_cast<int>(length - 2), literal + 1);
    else
        std::snprintf(value, size, "%s", literal);
}
