// The constant tables of the edge phase's values and the names w gives them.
#include "conversion/edge_values.h"

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>

// Holds the edge phase's values as constant tables and turns their text into row names, bytes and
// bare values. Each value stays text beside its type code. format_send_name prints an entry's
// shown text if it has one; otherwise it asks edge_value_is_text about quotes and passes the
// answer to format_edge_name. The array sizes come from the header, so a count set higher than the
// rows given still compiles and leaves zeroed entries with null strings at the end.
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

// Only the U+0661 entry sets shown; the others keep the member's default of nullptr and are named
// by their value.
const edge_send more_edge_sends[MORE_EDGE_SEND_COUNT] = {
    {SQL_C_FLOAT, "SQL_C_FLOAT", "nan"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "inf"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "-inf"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "-0"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "nan"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "inf"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "-inf"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "-0"},
    {SQL_C_CHAR, "SQL_C_CHAR", ""},
    {SQL_C_CHAR, "SQL_C_CHAR", "1e0"},
    {SQL_C_CHAR, "SQL_C_CHAR", "+1"},
    {SQL_C_CHAR, "SQL_C_CHAR", "0x1"},
    // ARABIC-INDIC DIGIT ONE, in UTF-8: a digit, but no numeric literal's.
    {SQL_C_CHAR, "SQL_C_CHAR", "\xD9\xA1", "U+0661"},
    {SQL_C_NUMERIC, "SQL_C_NUMERIC", "0.5"},
    {SQL_C_NUMERIC, "SQL_C_NUMERIC", "-1"},
    {SQL_C_BINARY, "SQL_C_BINARY", "0x0100"},
    {SQL_C_WCHAR, "SQL_C_WCHAR", "2"},
};

// The SQL_SMALLINT row fills all EDGE_LITERALS places and has no closing nullptr, so a loop over
// literals must stop at that count as well.
const edge_column edge_columns[EDGE_COLUMN_COUNT] = {
    {SQL_SMALLINT, "SQL_SMALLINT", {"2", "-1", "0.5", "1.5", EDGE_NULL}},
    {SQL_INTEGER, "SQL_INTEGER", {"2", "-1", "0.5", "1.5", nullptr}},
    {SQL_DOUBLE, "SQL_DOUBLE", {"2", "-1", "0.5", "1.5", nullptr}},
    {SQL_CHAR, "SQL_CHAR", {"'2'", "'0.5'", "'true'", "' 1 '", nullptr}},
};

bool edge_value_is_text(std::int32_t typeCode)
{
    // The test below names only the C codes; if SQL_CHAR had another code, its literals would no
    // longer count as text.
    static_assert(SQL_C_CHAR == SQL_CHAR);
    return typeCode == SQL_C_CHAR || typeCode == SQL_C_WCHAR;
}

bool edge_value_is_null(const char *value)
{
    // Compares the characters, not the pointer, so the quoted literal 'NULL' is ordinary text.
    return std::strcmp(value, EDGE_NULL) == 0;
}

void format_edge_name(char *name, std::size_t size, const char *typeName, const char *value, bool isText)
{
    if (isText)
        std::snprintf(name, size, "%s \"%s\"", typeName, value);
    else
        std::snprintf(name, size, "%s %s", typeName, value);
}

void format_send_name(char *name, std::size_t size, const edge_send &send)
{
    // Shown text goes out without quotes even for a text type: "SQL_C_CHAR U+0661".
    if (send.shown != nullptr)
        std::snprintf(name, size, "%s %s", send.cName, send.shown);
    else
        format_edge_name(name, size, send.cName, send.value, edge_value_is_text(send.cType));
}

std::size_t binary_edge_bytes(const char *value, unsigned char *bytes, std::size_t size)
{
    if (std::strncmp(value, "0x", 2) != 0)
        return 0;
    std::size_t count = 0;
    // Takes two digits a turn: "0x0100" gives 0x01, then 0x00, and a count of 2. at[0] is tested
    // first so that at[1] is never read past the terminator.
    for (const char *at = value + 2; at[0] != '\0' && at[1] != '\0' && count < size; at += 2) {
        unsigned byte = 0;
        // Bytes stored by earlier turns stay in the buffer, so only the returned count tells what
        // is valid.
        if (std::sscanf(at, "%2x", &byte) != 1)
            return 0;
        bytes[count++] = static_cast<unsigned char>(byte);
    }
    return count;
}

void literal_value(char *value, std::size_t size, const char *literal)
{
    const std::size_t length = std::strlen(literal);
    // The length test keeps a lone quote from matching as both ends, where length - 2 would wrap.
    // "' 1 '" has length 5, so 3 characters are copied from the second on, blanks included.
    if (length >= 2 && literal[0] == '\'' && literal[length - 1] == '\'')
        std::snprintf(value, size, "%.*s", static_cast<int>(length - 2), literal + 1);
    else
        std::snprintf(value, size, "%s", literal);
}
