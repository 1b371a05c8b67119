// The reference's rules as one constant table, the tests that sort a value
// into its row, and the families of the C and SQL types varnel converts.
#include "conversion/reference_rules.h"

#include "conversion/catalogues.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const reference_rule rules[] = {
    // Appendix D, "C to SQL: Numeric", row SQL_BIT.
    {c_to_sql, family_numeric, value_zero_or_one, true, false, "", "C to SQL: Numeric"},
    {c_to_sql, family_numeric, value_between_0_and_2, true, false, "22001", "C to SQL: Numeric"},
    {c_to_sql, family_numeric, value_out_of_range, true, false, "22003", "C to SQL: Numeric"},
    // "C to SQL: Character", row SQL_BIT: the text as a numeric literal.
    {c_to_sql, family_character, value_zero_or_one, true, false, "", "C to SQL: Character"},
    {c_to_sql, family_character, value_between_0_and_2, true, false, "22001", "C to SQL: Character"},
    {c_to_sql, family_character, value_out_of_range, true, false, "22003", "C to SQL: Character"},
    {c_to_sql, family_character, value_not_numeric, true, false, "22018", "C to SQL: Character"},
    // "C to SQL: Bit": no test and no SQLSTATE; a bit holds 0 or 1, and the
    // page says nothing of a byte holding anything else.
    {c_to_sql, family_bit, value_zero_or_one, true, false, "", "C to SQL: Bit"},
    // "C to SQL: Binary", row SQL_BIT: the data's byte length must be the
    // bit's, 1 (a length that differs is out of range).
    {c_to_sql, family_binary, value_zero_or_one, true, false, "", "C to SQL: Binary"},
    {c_to_sql, family_binary, value_out_of_range, true, false, "22003", "C to SQL: Binary"},
    // "SQL to C: Numeric", row SQL_C_BIT.
    {sql_to_c, family_numeric, value_zero_or_one, true, false, "", "SQL to C: Numeric"},
    {sql_to_c, family_numeric, value_between_0_and_2, true, true, "01S07", "SQL to C: Numeric"},
    {sql_to_c, family_numeric, value_out_of_range, true, false, "22003", "SQL to C: Numeric"},
    // "SQL to C: Character", row SQL_C_BIT.
    {sql_to_c, family_character, value_zero_or_one, true, false, "", "SQL to C: Character"},
    {sql_to_c, family_character, value_between_0_and_2, true, true, "01S07", "SQL to C: Character"},
    {sql_to_c, family_character, value_out_of_range, true, false, "22003", "SQL to C: Character"},
    {sql_to_c, family_character, value_not_numeric, true, false, "22018", "SQL to C: Character"},
    // "SQL to C: Bit", row SQL_C_BIT: the data, no test.
    {sql_to_c, family_bit, value_any, true, false, "", "SQL to C: Bit"},
    // "SQL to C: Binary" lists SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY
    // alone; SQLGetData gives 07006 for a conversion it can't make.
    {sql_to_c, family_binary, value_any, false, false, "07006", "SQLGetData"},
};

// What the reference says a bit is described as. Appendix D's tables of
// the column size ("SQL_BIT: 1"), the decimal digits ("All exact numeric
// types other than SQL_DECIMAL and SQL_NUMERIC: 0"), the transfer octet
// length ("SQL_BIT: 1", the bytes transferred to the default C type) and
// the display size ("SQL_BIT: 1 (1 digit)"); the C Data Types page's
// default C type of SQL_BIT, SQL_C_BIT, and "SQL to C: Bit": the data, 0 or
// 1, with the size of SQL_C_BIT as its length. SQLColAttribute's
// SQL_DESC_CONCISE_TYPE is the type SQLDescribeCol's DataTypePtr names, and
// SQLGetTypeInfo names the data source's types of an SQL type, so a column
// of such a type is of that SQL type.
const description_rule description_rules[] = {
    {describe_column_size, SQL_BIT, 1, "Column Size"},
    {describe_decimal_digits, SQL_BIT, 0, "Decimal Digits"},
    {describe_octet_length, SQL_BIT, 1, "Transfer Octet Length"},
    {describe_display_size, SQL_BIT, 1, "Display Size"},
    {describe_type_info_size, SQL_BIT, 1, "Column Size"},
    {describe_concise_type, 0, 0, "SQLColAttribute"},
    {describe_listed_type, SQL_BIT, SQL_BIT, "SQLGetTypeInfo"},
    {describe_default_c_type, SQL_BIT, SQL_C_BIT, "C Data Types"},
    {describe_default_length, SQL_BIT, 1, "Transfer Octet Length"},
    {describe_default_values, SQL_BIT, 2, "SQL to C: Bit"},
    {describe_default_indicator, SQL_BIT, 1, "SQL to C: Bit"},
    {describe_parameter_type, SQL_BIT, SQL_BIT, "SQLDescribeParam"},
    {describe_parameter_size, SQL_BIT, 1, "Column Size"},
};

// "Using Length/Indicator Values": SQL_NULL_DATA says the data is NULL,
// whatever the data buffer holds, so the row stores NULL. SQLGetData: it
// sets *StrLen_or_IndPtr to SQL_NULL_DATA for NULL data and converts
// nothing into the value; with StrLen_or_IndPtr a null pointer, NULL data
// is 22002, "Indicator variable required but not supplied" (SQLFetch's
// "Returns" say the same of a bound column).
const null_rule null_rules[] = {
    {"", 0, "Using Length/Indicator Values", null_sent, true, false},
    {"", SQL_NULL_DATA, "SQLGetData", null_read, false, false},
    {"22002", 0, "SQLGetData", null_read_without_indicator, false, false},
};

// What the reference says of the array paths. "Using Arrays of
// Parameters": the driver returns in SQL_ATTR_PARAMS_PROCESSED_PTR the
// sets of parameters processed, error sets included, and in the array of
// SQL_ATTR_PARAM_STATUS_PTR the status of each set; SQLSetStmtAttr's
// SQL_ATTR_PARAM_STATUS_PTR gives SQL_PARAM_SUCCESS to a set that executed.
// "Number of Rows Fetched and Status": SQL_ATTR_ROWS_FETCHED_PTR counts
// every row of the rowset whose status is not SQL_ROW_NOROW; "Row Status
// Array": SQL_ROW_SUCCESS for a row fetched (SQL_ROW_SUCCESS_WITH_INFO for
// one fetched with a warning, a conversion's 01S07 say), SQL_ROW_NOROW where the
// rowset overlaps the end of the result. SQLFetch sets the indicator of a
// NULL column to SQL_NULL_DATA, and "SQL to C: Bit" reads the FALSE row as
// it reads a single one: 0 with the size of SQL_C_BIT.
const array_rule array_rules[] = {
    {array_rows_processed, 0, true, "Using Arrays of Parameters"},
    {array_parameter_status, SQL_PARAM_SUCCESS, false, "SQL_ATTR_PARAM_STATUS_PTR"},
    {array_rows_fetched, 0, true, "Number of Rows Fetched and Status"},
    {array_row_status_fetched, SQL_ROW_SUCCESS, false, "Row Status Array"},
    {array_row_status_warned, SQL_ROW_SUCCESS_WITH_INFO, false, "Row Status Array"},
    {array_row_status_past_end, SQL_ROW_NOROW, false, "Row Status Array"},
    {array_null_indicator, SQL_NULL_DATA, false, "SQLFetch"},
    {array_false_value, 0, false, "SQL to C: Bit"},
    {array_false_indicator, 1, false, "SQL to C: Bit"},
};

// "SQL to C: Bit": SQL_C_CHAR and SQL_C_WCHAR get the data, "0" or "1",
// when BufferLength > 1, its length the text's in bytes (one SQLWCHAR of
// 2 bytes), and 22003 when BufferLength <= 1; every numeric C type, and
// SQL_C_BIT, the data whatever BufferLength, its length the size of the C
// type; SQL_C_BINARY the data (one byte) when BufferLength >= 1, and 22003
// when not.
const bit_read_rule bit_read_rules[] = {
    {SQL_C_CHAR, 2, 0, bit_read_text, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_CHAR, 0, 1, bit_read_refused, 0, 0, "22003", "SQL to C: Bit"},
    {SQL_C_WCHAR, 2, 0, bit_read_text, 2, 2, "", "SQL to C: Bit"},
    {SQL_C_WCHAR, 0, 1, bit_read_refused, 0, 0, "22003", "SQL to C: Bit"},
    {SQL_C_STINYINT, 0, 0, bit_read_number, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_UTINYINT, 0, 0, bit_read_number, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_TINYINT, 0, 0, bit_read_number, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_SSHORT, 0, 0, bit_read_number, 2, 2, "", "SQL to C: Bit"},
    {SQL_C_USHORT, 0, 0, bit_read_number, 2, 2, "", "SQL to C: Bit"},
    {SQL_C_SHORT, 0, 0, bit_read_number, 2, 2, "", "SQL to C: Bit"},
    {SQL_C_SLONG, 0, 0, bit_read_number, 4, 4, "", "SQL to C: Bit"},
    {SQL_C_ULONG, 0, 0, bit_read_number, 4, 4, "", "SQL to C: Bit"},
    {SQL_C_LONG, 0, 0, bit_read_number, 4, 4, "", "SQL to C: Bit"},
    {SQL_C_SBIGINT, 0, 0, bit_read_number, 8, 8, "", "SQL to C: Bit"},
    {SQL_C_UBIGINT, 0, 0, bit_read_number, 8, 8, "", "SQL to C: Bit"},
    {SQL_C_FLOAT, 0, 0, bit_read_number, 4, 4, "", "SQL to C: Bit"},
    {SQL_C_DOUBLE, 0, 0, bit_read_number, 8, 8, "", "SQL to C: Bit"},
    {SQL_C_NUMERIC, 0, 0, bit_read_number, 19, 19, "", "SQL to C: Bit"},
    {SQL_C_BIT, 0, 0, bit_read_number, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_BINARY, 1, 0, bit_read_byte, 1, 1, "", "SQL to C: Bit"},
    {SQL_C_BINARY, 0, 0, bit_read_refused, 0, 0, "22003", "SQL to C: Bit"},
};

// A rule that the table does not hold: not defined, on no page.
const reference_rule UNDEFINED = {c_to_sql, family_unknown, value_any, false, false, "", ""};

struct family_entry {
    std::int32_t code;
    conversion_family family;
};

// The C Data Types page's codes; SQL_C_DEFAULT is SQL_BIT's default C type,
// SQL_C_BIT, when sent as SQL_BIT.
const family_entry c_families[] = {
    {SQL_C_BIT, family_bit},          {SQL_C_DEFAULT, family_bit},      {SQL_C_TINYINT, family_numeric},
    {SQL_C_STINYINT, family_numeric}, {SQL_C_UTINYINT, family_numeric}, {SQL_C_SHORT, family_numeric},
    {SQL_C_SSHORT, family_numeric},   {SQL_C_USHORT, family_numeric},   {SQL_C_LONG, family_numeric},
    {SQL_C_SLONG, family_numeric},    {SQL_C_ULONG, family_numeric},    {SQL_C_SBIGINT, family_numeric},
    {SQL_C_UBIGINT, family_numeric},  {SQL_C_FLOAT, family_numeric},    {SQL_C_DOUBLE, family_numeric},
    {SQL_C_NUMERIC, family_numeric},  {SQL_C_CHAR, family_character},   {SQL_C_WCHAR, family_character},
    {SQL_C_BINARY, family_binary},
};

const family_entry sql_families[] = {
    {SQL_BIT, family_bit},
    {SQL_TINYINT, family_numeric},
    {SQL_SMALLINT, family_numeric},
    {SQL_INTEGER, family_numeric},
    {SQL_BIGINT, family_numeric},
    {SQL_REAL, family_numeric},
    {SQL_FLOAT, family_numeric},
    {SQL_DOUBLE, family_numeric},
    {SQL_DECIMAL, family_numeric},
    {SQL_NUMERIC, family_numeric},
    {SQL_CHAR, family_character},
    {SQL_VARCHAR, family_character},
    {SQL_LONGVARCHAR, family_character},
    {SQL_WCHAR, family_character},
    {SQL_WVARCHAR, family_character},
    {SQL_WLONGVARCHAR, family_character},
    {SQL_BINARY, family_binary},
    {SQL_VARBINARY, family_binary},
    {SQL_LONGVARBINARY, family_binary},
};

conversion_family find_family(const family_entry *entries, std::size_t count, std::int32_t code)
{
    for (std::size_t i = 0; i < count; i++) {
        if (entries[i].code == code)
            return entries[i].family;
    }
    return family_unknown;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether text[from, to) is an SQL numeric literal: a sign, digits with
// at most one point among or after them, at least one digit, and an
// exponent of E, a sign and digits. Neither hexadecimal nor "inf" is one.
bool numeric_literal(const char *text, std::size_t from, std::size_t to)
{
    std::size_t i = from;
    if (i < to && (text[i] == '+' || text[i] == '-'))
        i++;
    bool digits = false;
    bool point = false;
    for (; i < to && (is_digit(text[i]) || (text[i] == '.' && !point)); i++) {
        point = point || text[i] == '.';
        digits = digits || is_digit(text[i]);
    }
    if (!digits)
        return false;
    if (i < to && (text[i] == 'e' || text[i] == 'E')) {
        i++;
        if (i < to && (text[i] == '+' || text[i] == '-'))
            i++;
        const std::size_t exponent = i;
        while (i < to && is_digit(text[i]))
            i++;
        if (i == exponent)
            return false;
    }
    return i == to;
}

} // namespace

const reference_rule *rule_for(conversion_direction direction, conversion_family family, value_class valueClass)
{
    const reference_rule *anyValue = nullptr;
    for (const reference_rule &rule : rules) {
        if (rule.direction != direction || rule.family != family)
            continue;
        if (rule.valueClass == valueClass)
            return &rule;
        if (rule.valueClass == value_any)
            anyValue = &rule;
    }
    return anyValue != nullptr ? anyValue : &UNDEFINED;
}

value_class class_of_number(double number)
{
    if (std::isnan(number))
        return value_untested;
    if (number == 0.0 || number == 1.0)
        return value_zero_or_one;
    if (number > 0.0 && number < 2.0)
        return value_between_0_and_2;
    return value_out_of_range;
}

value_class class_of_binary(std::size_t length)
{
    return length == 1 ? value_zero_or_one : value_out_of_range;
}

value_class class_of_text(const char *text, double *number)
{
    std::size_t from = 0;
    std::size_t to = std::strlen(text);
    while (from < to && text[from] == ' ')
        from++;
    while (to > from && text[to - 1] == ' ')
        to--;
    if (!numeric_literal(text, from, to))
        return value_not_numeric;
    *number = std::strtod(text + from, nullptr);
    return class_of_number(*number);
}

conversion_family family_of_c_type(std::int32_t cType)
{
    return find_family(c_families, sizeof c_families / sizeof c_families[0], cType);
}

conversion_family family_of_sql_type(std::int32_t sqlType)
{
    return find_family(sql_families, sizeof sql_families / sizeof sql_families[0], sqlType);
}

bool bit_converts_to(std::int32_t sqlType)
{
    const conversion_family family = family_of_sql_type(sqlType);
    return family == family_numeric || family == family_character || family == family_bit;
}

bool integer_sql_type(std::int32_t sqlType)
{
    return sqlType == SQL_TINYINT || sqlType == SQL_SMALLINT || sqlType == SQL_INTEGER || sqlType == SQL_BIGINT;
}

const description_rule *description_rule_for(description_field field, std::int32_t sqlType)
{
    for (const description_rule &rule : description_rules) {
        if (rule.field == field && (rule.sqlType == sqlType || rule.sqlType == 0))
            return &rule;
    }
    return nullptr;
}

const null_rule *null_rule_for(null_case which)
{
    for (const null_rule &rule : null_rules) {
        if (rule.which == which)
            return &rule;
    }
    return &null_rules[0];
}

const bit_read_rule *bit_read_rule_for(std::int32_t cType, int bufferLength)
{
    for (const bit_read_rule &rule : bit_read_rules) {
        if (rule.cType != cType || bufferLength < rule.minBufferLength)
            continue;
        // The refusal of SQL_C_BINARY is a BufferLength below 1.
        if (rule.result == bit_read_refused && bufferLength > rule.maxBufferLength)
            continue;
        if (rule.result != bit_read_refused && rule.maxBufferLength != 0 && bufferLength > rule.maxBufferLength)
            continue;
        return &rule;
    }
    return nullptr;
}

const array_rule *array_rule_for(array_field field)
{
    for (const array_rule &rule : array_rules) {
        if (rule.field == field)
            return &rule;
    }
    // Every field has its row: the table lists each one.
    return &array_rules[0];
}
