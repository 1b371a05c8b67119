// The rule book against the ODBC reference's pages, each row below copied
// by hand from the page it names (Appendix D of the ODBC Programmer's
// Reference, SQLGetData's own page, and the pages on arrays of parameters
// and block cursors), never from the rule book itself.
#include "conversion/reference_rules.h"

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// One value of one type converted to or from a bit, and what the page says.
struct page_row {
    const char *page;
    conversion_direction direction;
    std::int32_t typeCode; // the C type sent (C to SQL) or the column's SQL type (SQL to C)
    const char *value;
    bool defined;
    const char *sqlstate; // "" for none
    int bit;              // the bit given, where the data passes or is truncated; -1 for none
};

std::ostream &operator<<(std::ostream &out, const page_row &r)
{
    return out << r.page << ": " << r.typeCode << " '" << r.value << "'";
}

const page_row PAGE_ROWS[] = {
    // "C to SQL: Numeric", SQL_BIT: "Data is 0 or 1" converts; "greater than
    // 0, less than 2, and not equal to 1" is 22001; "less than 0 or greater
    // than or equal to 2" is 22003.
    {"C to SQL: Numeric", c_to_sql, SQL_C_SHORT, "0", true, "", 0},
    {"C to SQL: Numeric", c_to_sql, SQL_C_LONG, "1", true, "", 1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_FLOAT, "0.5", true, "22001", -1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_DOUBLE, "1.5", true, "22001", -1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_TINYINT, "2", true, "22003", -1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_SBIGINT, "-1", true, "22003", -1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_NUMERIC, "2", true, "22003", -1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_UTINYINT, "1", true, "", 1},
    {"C to SQL: Numeric", c_to_sql, SQL_C_DOUBLE, "-0.5", true, "22003", -1},
    // "C to SQL: Character", SQL_BIT: the same tests on the numeric literal
    // the text holds; 22018 for text that is not one.
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, " 1 ", true, "", 1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "1e0", true, "", 1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "+1", true, "", 1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "0.5", true, "22001", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "2", true, "22003", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "-1", true, "22003", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "true", true, "22018", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "", true, "22018", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "0x1", true, "22018", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_CHAR, "inf", true, "22018", -1},
    {"C to SQL: Character", c_to_sql, SQL_C_WCHAR, "1", true, "", 1},
    // "C to SQL: Bit": no test; a bit is 0 or 1, and nothing else is defined.
    {"C to SQL: Bit", c_to_sql, SQL_C_BIT, "1", true, "", 1},
    {"C to SQL: Bit", c_to_sql, SQL_C_BIT, "2", false, "", -1},
    // "SQL to C: Numeric", SQL_C_BIT: 0 or 1 is the data; between 0 and 2
    // the truncated data with 01S07; else 22003.
    {"SQL to C: Numeric", sql_to_c, SQL_SMALLINT, "1", true, "", 1},
    {"SQL to C: Numeric", sql_to_c, SQL_INTEGER, "0.5", true, "01S07", 0},
    {"SQL to C: Numeric", sql_to_c, SQL_DOUBLE, "1.5", true, "01S07", 1},
    {"SQL to C: Numeric", sql_to_c, SQL_DECIMAL, "2", true, "22003", -1},
    {"SQL to C: Numeric", sql_to_c, SQL_REAL, "-1", true, "22003", -1},
    // "SQL to C: Character", SQL_C_BIT: the same tests, and 22018.
    {"SQL to C: Character", sql_to_c, SQL_CHAR, " 1 ", true, "", 1},
    {"SQL to C: Character", sql_to_c, SQL_VARCHAR, "0.5", true, "01S07", 0},
    {"SQL to C: Character", sql_to_c, SQL_LONGVARCHAR, "2", true, "22003", -1},
    {"SQL to C: Character", sql_to_c, SQL_WVARCHAR, "true", true, "22018", -1},
    // "SQL to C: Bit", SQL_C_BIT: the data.
    {"SQL to C: Bit", sql_to_c, SQL_BIT, "1", true, "", 1},
    // "SQL to C: Binary" names SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY
    // only; SQLGetData: 07006 for a column it can't convert to the C type.
    {"SQLGetData", sql_to_c, SQL_LONGVARBINARY, "1", false, "07006", -1},
    {"SQLGetData", sql_to_c, SQL_VARBINARY, "0", false, "07006", -1},
};

class ReferenceRules : public testing::TestWithParam<page_row> {};

TEST_P(ReferenceRules, GiveWhatThePageSays)
{
    const page_row &r = GetParam();
    const conversion_family family =
        r.direction == c_to_sql ? family_of_c_type(r.typeCode) : family_of_sql_type(r.typeCode);
    double number = 0.0;
    const value_class valueClass = class_of_text(r.value, &number);
    const reference_rule *rule = rule_for(r.direction, family, valueClass);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->defined, r.defined);
    EXPECT_EQ(std::string(rule->sqlstate), r.sqlstate);
    if (r.defined) {
        EXPECT_EQ(std::string(rule->page), r.page);
    }
    if (r.bit >= 0) {
        EXPECT_TRUE(rule->defined && (std::string(rule->sqlstate).empty() || rule->truncates));
        EXPECT_EQ(static_cast<int>(std::trunc(number)), r.bit);
    } else if (r.defined) {
        EXPECT_FALSE(rule->truncates);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ReferenceRules, testing::ValuesIn(PAGE_ROWS));

// "C to SQL: Bit" lists numeric, character and bit SQL types as targets
// of SQL_C_BIT; binary ones are not among them.
TEST(ReferenceRules, SqlCBitConvertsToTheTypesItsPageLists)
{
    for (std::int32_t listed :
         {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_DECIMAL, SQL_NUMERIC,
          SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT, SQL_REAL, SQL_FLOAT, SQL_DOUBLE, SQL_BIT})
        EXPECT_TRUE(bit_converts_to(listed)) << listed;
    for (std::int32_t unlisted : {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_TYPE_DATE})
        EXPECT_FALSE(bit_converts_to(unlisted)) << unlisted;
}

// A number none of the tests covers is not defined; the infinities are
// out of range, and -0.0 is 0.
TEST(ReferenceRules, NumbersOutsideTheTests)
{
    EXPECT_EQ(class_of_number(std::numeric_limits<double>::quiet_NaN()), value_untested);
    EXPECT_FALSE(rule_for(c_to_sql, family_numeric, value_untested)->defined);
    EXPECT_EQ(class_of_number(std::numeric_limits<double>::infinity()), value_out_of_range);
    EXPECT_EQ(class_of_number(-std::numeric_limits<double>::infinity()), value_out_of_range);
    EXPECT_EQ(class_of_number(-0.0), value_zero_or_one);
}

// What the reference's pages say a description of a bit gives, copied from
// each page: Appendix D's "Column Size" (SQL_BIT: 1), "Decimal Digits"
// (exact numeric types but SQL_DECIMAL and SQL_NUMERIC: 0), "Transfer Octet
// Length" (SQL_BIT: 1) and "Display Size" (SQL_BIT: 1, one digit); "C Data
// Types" (SQL_BIT's default C type is SQL_C_BIT) and "SQL to C: Bit"
// (SQL_C_BIT: the data, length 1).
struct description_page_row {
    const char *page;
    description_field field;
    std::int32_t sqlType;
    long long value;
};

std::ostream &operator<<(std::ostream &out, const description_page_row &r)
{
    return out << r.page << ": field " << r.field << " of " << r.sqlType;
}

const description_page_row DESCRIPTION_PAGE_ROWS[] = {
    {"Column Size", describe_column_size, SQL_BIT, 1},
    {"Decimal Digits", describe_decimal_digits, SQL_BIT, 0},
    {"Transfer Octet Length", describe_octet_length, SQL_BIT, 1},
    {"Display Size", describe_display_size, SQL_BIT, 1},
    {"Column Size", describe_type_info_size, SQL_BIT, 1},
    {"C Data Types", describe_default_c_type, SQL_BIT, SQL_C_BIT},
    {"Transfer Octet Length", describe_default_length, SQL_BIT, 1},
    {"SQL to C: Bit", describe_default_values, SQL_BIT, 2},
    {"SQL to C: Bit", describe_default_indicator, SQL_BIT, 1},
    {"SQLGetTypeInfo", describe_listed_type, SQL_BIT, SQL_BIT},
    {"SQLDescribeParam", describe_parameter_type, SQL_BIT, SQL_BIT},
    {"Column Size", describe_parameter_size, SQL_BIT, 1},
};

class DescriptionRules : public testing::TestWithParam<description_page_row> {};

TEST_P(DescriptionRules, GiveWhatThePageSays)
{
    const description_page_row &r = GetParam();
    const description_rule *rule = description_rule_for(r.field, r.sqlType);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->value, r.value);
    EXPECT_EQ(std::string(rule->page), r.page);
}

INSTANTIATE_TEST_SUITE_P(Pages, DescriptionRules, testing::ValuesIn(DESCRIPTION_PAGE_ROWS));

// The sizes of the pages' other types are no rule of a bit's: the judge
// gives a column described as one of them no verdict. SQLColAttribute's
// concise type agrees with SQLDescribeCol for a column of any type.
TEST(DescriptionRules, OnlyTheBitHasSizeRules)
{
    for (std::int32_t other : {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_VARCHAR, SQL_DOUBLE}) {
        for (description_field field : {describe_column_size, describe_decimal_digits, describe_octet_length,
                                        describe_display_size, describe_default_length, describe_listed_type})
            EXPECT_EQ(description_rule_for(field, other), nullptr) << field << " of " << other;
        const description_rule *concise = description_rule_for(describe_concise_type, other);
        ASSERT_NE(concise, nullptr);
        EXPECT_EQ(std::string(concise->page), "SQLColAttribute");
    }
}

// What the pages say of a NULL, copied from each: "Using Length/Indicator
// Values" (SQL_NULL_DATA: the data is a NULL data value, for input too),
// SQLGetData ("Returns SQL_NULL_DATA" in *StrLen_or_IndPtr when the data
// is NULL, and no conversion into *TargetValuePtr; its Diagnostics: 22002
// "Indicator variable required but not supplied": StrLen_or_IndPtr was a
// null pointer and NULL data was retrieved).
struct null_page_row {
    const char *page;
    null_case which;
    const char *sqlstate;
    bool storesNull;
    long long indicator;
    bool writesValue;
};

std::ostream &operator<<(std::ostream &out, const null_page_row &r)
{
    return out << r.page << ": case " << r.which;
}

const null_page_row NULL_PAGE_ROWS[] = {
    {"Using Length/Indicator Values", null_sent, "", true, 0, false},
    {"SQLGetData", null_read, "", false, -1, false},
    {"SQLGetData", null_read_without_indicator, "22002", false, 0, false},
};

class NullRules : public testing::TestWithParam<null_page_row> {};

TEST_P(NullRules, GiveWhatThePageSays)
{
    const null_page_row &r = GetParam();
    const null_rule *rule = null_rule_for(r.which);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->which, r.which);
    EXPECT_EQ(std::string(rule->sqlstate), r.sqlstate);
    EXPECT_EQ(rule->storesNull, r.storesNull);
    EXPECT_EQ(rule->indicator, r.indicator);
    EXPECT_EQ(rule->writesValue, r.writesValue);
    EXPECT_EQ(std::string(rule->page), r.page);
}

INSTANTIATE_TEST_SUITE_P(Pages, NullRules, testing::ValuesIn(NULL_PAGE_ROWS));
// The array paths, as the pages say them: "Using Arrays of Parameters"
// counts every set processed, error sets too, into
// SQL_ATTR_PARAMS_PROCESSED_PTR; SQLSetStmtAttr's SQL_ATTR_PARAM_STATUS_PTR
// gives a set that executed SQL_PARAM_SUCCESS; "Number of Rows Fetched and
// Status" counts every row not SQL_ROW_NOROW; "Row Status Array" gives a
// fetched row SQL_ROW_SUCCESS and a slot past the end SQL_ROW_NOROW;
// SQLFetch gives a NULL column SQL_NULL_DATA; "SQL to C: Bit" reads the
// FALSE row as 0 of length 1.
struct array_page_row {
    const char *page;
    array_field field;
    long long value;
    bool ofSize;
};

std::ostream &operator<<(std::ostream &out, const array_page_row &r)
{
    return out << r.page << ": field " << r.field;
}

const array_page_row ARRAY_PAGE_ROWS[] = {
    {"Using Arrays of Parameters", array_rows_processed, 0, true},
    {"SQL_ATTR_PARAM_STATUS_PTR", array_parameter_status, 0, false},
    {"Number of Rows Fetched and Status", array_rows_fetched, 0, true},
    {"Row Status Array", array_row_status_fetched, 0, false},
    {"Row Status Array", array_row_status_warned, 6, false},
    {"Row Status Array", array_row_status_past_end, 3, false},
    {"SQLFetch", array_null_indicator, -1, false},
    {"SQL to C: Bit", array_false_value, 0, false},
    {"SQL to C: Bit", array_false_indicator, 1, false},
};

class ArrayRules : public testing::TestWithParam<array_page_row> {};

TEST_P(ArrayRules, GiveWhatThePageSays)
{
    const array_page_row &r = GetParam();
    const array_rule *rule = array_rule_for(r.field);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->field, r.field);
    EXPECT_EQ(rule->value, r.value);
    EXPECT_EQ(rule->ofSize, r.ofSize);
    EXPECT_EQ(std::string(rule->page), r.page);
}

INSTANTIATE_TEST_SUITE_P(Pages, ArrayRules, testing::ValuesIn(ARRAY_PAGE_ROWS));

// The pages' numbers are the headers' constants.
TEST(ArrayRules, NumbersAreTheHeadersConstants)
{
    EXPECT_EQ(array_rule_for(array_parameter_status)->value, SQL_PARAM_SUCCESS);
    EXPECT_EQ(array_rule_for(array_row_status_fetched)->value, SQL_ROW_SUCCESS);
    EXPECT_EQ(array_rule_for(array_row_status_warned)->value, SQL_ROW_SUCCESS_WITH_INFO);
    EXPECT_EQ(array_rule_for(array_row_status_past_end)->value, SQL_ROW_NOROW);
    EXPECT_EQ(array_rule_for(array_null_indicator)->value, SQL_NULL_DATA);
}

// "SQL to C: Bit", its table of the C types a bit converts into, copied by
// hand: the text types get "0" or "1" with BufferLength > 1 (the length of
// the text in bytes, an SQLWCHAR of two) and 22003 with BufferLength <= 1;
// every numeric type, and SQL_C_BIT, the data in the C type's size whatever
// BufferLength; SQL_C_BINARY the byte with BufferLength >= 1, else 22003.
struct bit_read_page_row {
    SQLSMALLINT cType;
    int bufferLength;
    bit_read_result result;
    int indicator;
    const char *sqlstate;
};

std::ostream &operator<<(std::ostream &out, const bit_read_page_row &r)
{
    return out << "C type " << r.cType << " BufferLength " << r.bufferLength;
}

const bit_read_page_row BIT_READ_PAGE_ROWS[] = {
    {SQL_C_CHAR, 2, bit_read_text, 1, ""},         {SQL_C_CHAR, 16, bit_read_text, 1, ""},
    {SQL_C_CHAR, 1, bit_read_refused, 0, "22003"}, {SQL_C_CHAR, 0, bit_read_refused, 0, "22003"},
    {SQL_C_WCHAR, 16, bit_read_text, 2, ""},       {SQL_C_WCHAR, 1, bit_read_refused, 0, "22003"},
    {SQL_C_STINYINT, 0, bit_read_number, 1, ""},   {SQL_C_UTINYINT, 16, bit_read_number, 1, ""},
    {SQL_C_TINYINT, 1, bit_read_number, 1, ""},    {SQL_C_SSHORT, 16, bit_read_number, 2, ""},
    {SQL_C_USHORT, 16, bit_read_number, 2, ""},    {SQL_C_SHORT, 0, bit_read_number, 2, ""},
    {SQL_C_SLONG, 16, bit_read_number, 4, ""},     {SQL_C_ULONG, 16, bit_read_number, 4, ""},
    {SQL_C_LONG, 16, bit_read_number, 4, ""},      {SQL_C_SBIGINT, 16, bit_read_number, 8, ""},
    {SQL_C_UBIGINT, 16, bit_read_number, 8, ""},   {SQL_C_FLOAT, 16, bit_read_number, 4, ""},
    {SQL_C_DOUBLE, 16, bit_read_number, 8, ""},    {SQL_C_NUMERIC, 19, bit_read_number, 19, ""},
    {SQL_C_BIT, 16, bit_read_number, 1, ""},       {SQL_C_BINARY, 1, bit_read_byte, 1, ""},
    {SQL_C_BINARY, 16, bit_read_byte, 1, ""},      {SQL_C_BINARY, 0, bit_read_refused, 0, "22003"},
};

class BitReadRules : public testing::TestWithParam<bit_read_page_row> {};

TEST_P(BitReadRules, GiveWhatThePageSays)
{
    const bit_read_page_row &r = GetParam();
    const bit_read_rule *rule = bit_read_rule_for(r.cType, r.bufferLength);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->result, r.result);
    EXPECT_EQ(rule->indicator, r.indicator);
    EXPECT_EQ(std::string(rule->sqlstate), r.sqlstate);
    EXPECT_EQ(std::string(rule->page), "SQL to C: Bit");
}

INSTANTIATE_TEST_SUITE_P(Pages, BitReadRules, testing::ValuesIn(BIT_READ_PAGE_ROWS));

// The sizes are the C types' own, and the page lists no other C type.
TEST(BitReadRules, SizesAreTheCTypesAndOtherTypesHaveNone)
{
    EXPECT_EQ(bit_read_rule_for(SQL_C_NUMERIC, 19)->valueBytes, static_cast<int>(sizeof(SQL_NUMERIC_STRUCT)));
    EXPECT_EQ(bit_read_rule_for(SQL_C_UBIGINT, 16)->valueBytes, static_cast<int>(sizeof(SQLUBIGINT)));
    EXPECT_EQ(bit_read_rule_for(SQL_C_WCHAR, 16)->valueBytes, static_cast<int>(sizeof(SQLWCHAR)));
    EXPECT_EQ(bit_read_rule_for(SQL_C_TYPE_DATE, 16), nullptr);
    EXPECT_EQ(bit_read_rule_for(SQL_C_GUID, 16), nullptr);
}

// "C to SQL: Binary": the data's byte length against the bit's, 1.
TEST(ReferenceRules, BinaryDataIsJudgedByItsLength)
{
    EXPECT_EQ(class_of_binary(1), value_zero_or_one);
    EXPECT_EQ(class_of_binary(2), value_out_of_range);
    EXPECT_EQ(class_of_binary(0), value_out_of_range);
    EXPECT_EQ(std::string(rule_for(c_to_sql, family_binary, class_of_binary(2))->sqlstate), "22003");
}

} // namespace
