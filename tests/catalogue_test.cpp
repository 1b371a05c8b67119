// The type catalogues and the rules of the SQL-type phase that hang off them.
#include "conversion/catalogues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// One code handed to find_sql_type and the row of sql_types it must give. The name is nullptr
// where the index is -1; the test returns before it would compare that name.
struct lookup_case {
    SQLSMALLINT code;
    int expectedIndex; // -1: no row
    const char *expectedName;
};

// GoogleTest prints a case through this when it lists or reports one; without it the struct would
// show as raw bytes. It must stay in the struct's namespace, as it is found by argument-dependent
// lookup.
std::ostream &operator<<(std::ostream &out, const lookup_case &c)
{
    return out << "code " << c.code;
}

class FindSqlType : public testing::TestWithParam<lookup_case> {};

TEST_P(FindSqlType, FindsTheFirstRowWithTheCode)
{
    const lookup_case &c = GetParam();
    std::optional<int> index = find_sql_type(c.code);
    // A code without a row is settled here, since both the index and the expected name below need
    // a row. value_or lets the failure message show a wrongly found index without dereferencing an
    // empty optional.
    if (c.expectedIndex < 0) {
        EXPECT_FALSE(index.has_value()) << "code " << c.code << " found at " << index.value_or(-1);
        return;
    }
    // ASSERT, not EXPECT: the next two checks dereference the optional, so an empty one has to end
    // the test here.
    ASSERT_TRUE(index.has_value()) << "code " << c.code;
    EXPECT_EQ(*index, c.expectedIndex);
    EXPECT_STREQ(sql_types[*index].name, c.expectedName);
}

// The fourteen rows in table order, so each index is one above the last, then five codes that must
// find none. 99 and -25 are codes of c_types, which this lookup must not reach; 3 and -2 belong to
// more_sql_types and find a row once use_all_types(true) is set, so these cases hold only with
// that switch off.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, FindSqlType,
    testing::Values(lookup_case{-7, 0, "SQL_BIT"}, lookup_case{-6, 1, "SQL_TINYINT"}, lookup_case{5, 2, "SQL_SMALLINT"},
                    lookup_case{4, 3, "SQL_LONG"}, lookup_case{-5, 4, "SQL_BIGINT"}, lookup_case{6, 5, "SQL_FLOAT"},
                    lookup_case{8, 6, "SQL_DOUBLE"}, lookup_case{7, 7, "SQL_REAL"}, lookup_case{2, 8, "SQL_NUMERIC"},
                    lookup_case{1, 9, "SQL_CHAR"}, lookup_case{12, 10, "SQL_VARCHAR"},
                    lookup_case{-3, 11, "SQL_VARBINARY"}, lookup_case{-1, 12, "SQL_LONGVARCHAR"},
                    lookup_case{-4, 13, "SQL_LONGVARBINARY"}, lookup_case{3, -1, nullptr}, lookup_case{0, -1, nullptr},
                    lookup_case{99, -1, nullptr}, lookup_case{-25, -1, nullptr}, lookup_case{-2, -1, nullptr}));

TEST(Catalogue, CTypesInTheirOrderWithTheirOdbcCodes)
{
    // Order matters here, as rows are compared by position: SQL_C_DEFAULT stands before
    // SQL_C_CHAR, and swapping them in c_types fails the test though both codes are still there.
    const type_entry expected[] = {{-7, "SQL_C_BIT", "SQL_C_BIT"},          {-6, "SQL_C_TINYINT", "SQL_C_TINYINT"},
                                   {5, "SQL_C_SHORT", "SQL_C_SHORT"},       {4, "SQL_C_LONG", "SQL_C_LONG"},
                                   {-25, "SQL_C_SBIGINT", "SQL_C_SBIGINT"}, {7, "SQL_C_FLOAT", "SQL_C_FLOAT"},
                                   {8, "SQL_C_DOUBLE", "SQL_C_DOUBLE"},     {2, "SQL_C_NUMERIC", "SQL_C_NUMERIC"},
                                   {99, "SQL_C_DEFAULT", "SQL_C_DEFAULT"},  {1, "SQL_C_CHAR", "SQL_C_CHAR"}};
    // The loop indexes c_types up to the length of expected, so a shorter table has to stop the
    // test here or it would be read past its end.
    ASSERT_EQ(std::size(c_types), std::size(expected));
    for (size_t row = 0; row < std::size(expected); row++) {
        EXPECT_EQ(c_types[row].code, expected[row].code) << "row " << row;
        EXPECT_STREQ(c_types[row].name, expected[row].name) << "row " << row;
        EXPECT_STREQ(c_types[row].codeName, expected[row].codeName) << "row " << row;
    }
}

// The header's name of each SQL type's code, which the programs of --repro
// write: the printed name but for SQL_INTEGER, printed "SQL_LONG".
TEST(Catalogue, SqlTypesNameTheirCodesAsTheHeaders)
{
    for (const type_entry &entry : sql_types) {
        if (entry.code == 4)
            EXPECT_STREQ(entry.codeName, "SQL_INTEGER");
        else
            EXPECT_STREQ(entry.codeName, entry.name);
    }
}

// Lengths are counted without the closing NUL. SQL_C_TINYINT has exactly 13 characters, so the C
// names have no room left, while the longest SQL name, SQL_LONGVARBINARY, has 17 of 19. Only the
// base tables are walked; the C types of more_c_types have a limit of 14 in their own test below.
TEST(Catalogue, EveryNameFitsColumnW)
{
    for (const type_entry &entry : sql_types)
        EXPECT_LE(std::strlen(entry.name), 19U) << entry.name;
    for (const type_entry &entry : c_types)
        EXPECT_LE(std::strlen(entry.name), 13U) << entry.name;
}

// What the phase does with one SQL type: the column type ddl_type_for gives and the size
// value_column_size gives. The size is checked for skipped types too, as the two functions answer
// independently.
struct sql_type_rule {
    std::int32_t code;
    const char *columnType; // nullptr: skipped
    int columnSize;
};

std::ostream &operator<<(std::ostream &out, const sql_type_rule &rule)
{
    return out << "code " << rule.code;
}

class SqlTypeRules : public testing::TestWithParam<sql_type_rule> {};

TEST_P(SqlTypeRules, ColumnTypeAndValueColumnSize)
{
    const sql_type_rule &rule = GetParam();
    const char *columnType = ddl_type_for(rule.code);
    // The message streams columnType, which is fine only because GoogleTest builds it on failure,
    // when the pointer is not null.
    if (rule.columnType == nullptr)
        EXPECT_EQ(columnType, nullptr) << "code " << rule.code << " maps to " << columnType;
    else
        EXPECT_STREQ(columnType, rule.columnType) << "code " << rule.code;
    EXPECT_EQ(value_column_size(rule.code), rule.columnSize) << "code " << rule.code;
}

// Expected values with use_all_types off. SQL_VARBINARY is the one row of sql_types without a
// column type. SQL_BINARY and the wide character types have no column type either, yet their size
// is already 5, while SQL_DECIMAL and SQL_VARBINARY get 5 only once the switch is on.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, SqlTypeRules,
    testing::Values(sql_type_rule{SQL_BIT, "bit", 0}, sql_type_rule{SQL_TINYINT, "tinyint", 0},
                    sql_type_rule{SQL_SMALLINT, "smallint", 0}, sql_type_rule{SQL_INTEGER, "integer", 0},
                    sql_type_rule{SQL_BIGINT, "bigint", 0}, sql_type_rule{SQL_FLOAT, "double", 0},
                    sql_type_rule{SQL_DOUBLE, "double", 0}, sql_type_rule{SQL_REAL, "real", 0},
                    sql_type_rule{SQL_NUMERIC, "decimal(31, 10)", 5}, sql_type_rule{SQL_CHAR, "varchar(10)", 5},
                    sql_type_rule{SQL_VARCHAR, "varchar(10)", 5}, sql_type_rule{SQL_VARBINARY, nullptr, 0},
                    sql_type_rule{SQL_LONGVARCHAR, "long varchar", 5},
                    sql_type_rule{SQL_LONGVARBINARY, "long varchar", 5}, sql_type_rule{SQL_DECIMAL, nullptr, 0},
                    sql_type_rule{SQL_BINARY, nullptr, 5}, sql_type_rule{SQL_WCHAR, nullptr, 5},
                    sql_type_rule{SQL_WVARCHAR, nullptr, 5}, sql_type_rule{SQL_WLONGVARCHAR, nullptr, 5},
                    sql_type_rule{0, nullptr, 0}));

TEST(Catalogue, EachPassOfTheSqlTypePhaseHasThirteenSteps)
{
    // Fourteen rows less SQL_VARBINARY make 13. Rows are counted, not distinct column types:
    // SQL_FLOAT and SQL_DOUBLE both map to "double" and count as two steps.
    int steps = 0;
    for (const type_entry &entry : sql_types)
        steps += ddl_type_for(entry.code) != nullptr ? 1 : 0;
    EXPECT_EQ(steps, 13);
}

// The rows --all-types adds, as the reference's bit tables list their
// types, and the column types and sizes they get there.
TEST(Catalogue, AllTypesAddsTheRowsOfTheReferencesBitTables)
{
    const type_entry moreC[] = {{-26, "SQL_C_STINYINT", "SQL_C_STINYINT"}, {-28, "SQL_C_UTINYINT", "SQL_C_UTINYINT"},
                                {-15, "SQL_C_SSHORT", "SQL_C_SSHORT"},     {-17, "SQL_C_USHORT", "SQL_C_USHORT"},
                                {-16, "SQL_C_SLONG", "SQL_C_SLONG"},       {-18, "SQL_C_ULONG", "SQL_C_ULONG"},
                                {-27, "SQL_C_UBIGINT", "SQL_C_UBIGINT"},   {-2, "SQL_C_BINARY", "SQL_C_BINARY"},
                                {-8, "SQL_C_WCHAR", "SQL_C_WCHAR"}};
    const type_entry moreSql[] = {{3, "SQL_DECIMAL", "SQL_DECIMAL"},
                                  {-2, "SQL_BINARY", "SQL_BINARY"},
                                  {-8, "SQL_WCHAR", "SQL_WCHAR"},
                                  {-9, "SQL_WVARCHAR", "SQL_WVARCHAR"},
                                  {-10, "SQL_WLONGVARCHAR", "SQL_WLONGVARCHAR"}};
    // Both lengths are settled before the loops below index the tables by the length of the
    // expected lists.
    ASSERT_EQ(std::size(more_c_types), std::size(moreC));
    ASSERT_EQ(std::size(more_sql_types), std::size(moreSql));
    for (size_t row = 0; row < std::size(moreC); row++) {
        EXPECT_EQ(more_c_types[row].code, moreC[row].code) << moreC[row].name;
        EXPECT_STREQ(more_c_types[row].name, moreC[row].name);
        // SQL_C_STINYINT and SQL_C_UTINYINT reach the limit of 14; the six characters of " FALSE"
        // then make 20.
        EXPECT_LE(std::strlen(more_c_types[row].name), 14U) << "fits w with \" FALSE\" after it";
    }
    for (size_t row = 0; row < std::size(moreSql); row++) {
        EXPECT_EQ(more_sql_types[row].code, moreSql[row].code) << moreSql[row].name;
        EXPECT_STREQ(more_sql_types[row].name, moreSql[row].name);
    }

    // Off, the run's rows are the tables' own and SQL_DECIMAL has none.
    use_all_types(false);
    EXPECT_EQ(c_type_count(), 10);
    EXPECT_EQ(sql_type_count(), 14);
    EXPECT_FALSE(find_sql_type(SQL_DECIMAL).has_value());
    EXPECT_EQ(ddl_type_for(SQL_VARBINARY), nullptr);
    use_all_types(true);
    // The added rows follow the base rows and leave their indexes alone: 10 + 9 C types and 14 + 5
    // SQL types both make 19. Index 10 is thus the first added C type, 14 the first added SQL type
    // and 18 the last of either.
    EXPECT_EQ(c_type_count(), 19);
    EXPECT_EQ(sql_type_count(), 19);
    EXPECT_STREQ(c_type_at(10).name, "SQL_C_STINYINT");
    EXPECT_STREQ(c_type_at(18).name, "SQL_C_WCHAR");
    EXPECT_STREQ(sql_type_at(14).name, "SQL_DECIMAL");
    ASSERT_TRUE(find_sql_type(SQL_WLONGVARCHAR).has_value());
    EXPECT_EQ(*find_sql_type(SQL_WLONGVARCHAR), 18);
    // The switch also changes a type that had a row before: SQL_VARBINARY goes from no column and
    // size 0 to varbinary(5) and 5. SQL_NUMERIC and SQL_BIT are here to show that other base types
    // keep theirs.
    const sql_type_rule columns[] = {
        {SQL_VARBINARY, "varbinary(5)", 5},  {SQL_DECIMAL, "decimal", 5},
        {SQL_BINARY, "binary(5)", 5},        {SQL_WCHAR, "nchar(10)", 5},
        {SQL_WVARCHAR, "nvarchar(10)", 5},   {SQL_WLONGVARCHAR, "long varchar", 5},
        {SQL_NUMERIC, "decimal(31, 10)", 5}, {SQL_BIT, "bit", 0},
    };
    for (const sql_type_rule &rule : columns) {
        EXPECT_STREQ(ddl_type_for(rule.code), rule.columnType) << "code " << rule.code;
        EXPECT_EQ(value_column_size(rule.code), rule.columnSize) << "code " << rule.code;
    }
    EXPECT_TRUE(ddl_type_is_binary(SQL_BINARY, true));
    EXPECT_TRUE(ddl_type_is_binary(SQL_VARBINARY, true));
    EXPECT_FALSE(ddl_type_is_binary(SQL_LONGVARBINARY, true)) << "its column is long varchar, text";
    // The switch outlives the test, and other tests in this process expect it off, such as the
    // lookup of code 3 that must find no row.
    use_all_types(false);
}

// The reads as every C type: each C type of "SQL to C: Bit" once with room
// to spare, and the two text types once more with a single byte.
TEST(Catalogue, ReadsAsEveryCTypeOfSqlToCBit)
{
    const SQLSMALLINT page[] = {SQL_C_CHAR,    SQL_C_WCHAR,   SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_TINYINT,
                                SQL_C_SSHORT,  SQL_C_USHORT,  SQL_C_SHORT,    SQL_C_SLONG,    SQL_C_ULONG,
                                SQL_C_LONG,    SQL_C_SBIGINT, SQL_C_UBIGINT,  SQL_C_FLOAT,    SQL_C_DOUBLE,
                                SQL_C_NUMERIC, SQL_C_BIT,     SQL_C_BINARY};
    for (SQLSMALLINT code : page) {
        int reads = 0;
        for (const read_as_entry &entry : read_as_types) {
            if (entry.code != code)
                continue;
            reads++;
            // Strictly less, so that at least one byte of the buffer lies beyond the length the
            // driver is told and can show a write past it.
            EXPECT_LT(entry.bufferLength, READ_AS_BUFFER_SIZE) << entry.name << ": armed bytes after it";
        }
        EXPECT_EQ(reads, code == SQL_C_CHAR || code == SQL_C_WCHAR ? 2 : 1) << "C type " << code;
    }
    // The loop counts only reads of the listed types. The total, 18 types plus a second read for
    // each of the two text types, makes 20 and so rules out an entry of some other type, such as
    // SQL_C_DEFAULT.
    EXPECT_EQ(std::size(read_as_types), std::size(page) + 2);
}

// How each C type holds a value, from the C type identifiers' ODBC C
// typedefs ("C Data Types"): SCHAR, SSHORT, SLONG and SQLBIGINT are
// signed, UCHAR (also the bit's), USHORT, ULONG and SQLUBIGINT unsigned,
// SFLOAT and SDOUBLE floats, SQL_NUMERIC_STRUCT the numeric, SQLCHAR and
// SQLWCHAR characters, and a binary buffer its bytes.
TEST(Catalogue, EachCTypeHoldsItsValueAsTheReferenceTypedefsIt)
{
    // The types whose names give no sign, SQL_C_TINYINT, SQL_C_SHORT and SQL_C_LONG, are expected
    // to be signed like their S forms. SQL_C_DEFAULT is left out, as it names no form of its own.
    const std::pair<SQLSMALLINT, c_value_form> page[] = {
        {SQL_C_CHAR, c_form_text},         {SQL_C_WCHAR, c_form_text},      {SQL_C_STINYINT, c_form_signed},
        {SQL_C_TINYINT, c_form_signed},    {SQL_C_SSHORT, c_form_signed},   {SQL_C_SHORT, c_form_signed},
        {SQL_C_SLONG, c_form_signed},      {SQL_C_LONG, c_form_signed},     {SQL_C_SBIGINT, c_form_signed},
        {SQL_C_UTINYINT, c_form_unsigned}, {SQL_C_USHORT, c_form_unsigned}, {SQL_C_ULONG, c_form_unsigned},
        {SQL_C_UBIGINT, c_form_unsigned},  {SQL_C_BIT, c_form_unsigned},    {SQL_C_FLOAT, c_form_float},
        {SQL_C_DOUBLE, c_form_float},      {SQL_C_NUMERIC, c_form_numeric}, {SQL_C_BINARY, c_form_bytes},
    };
    for (const auto &[code, form] : page)
        EXPECT_EQ(c_value_form_of(code), form) << "C type " << code;
}

} // namespace
