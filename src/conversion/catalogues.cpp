// The constant type tables and the lookups over them. The order of the rows
// is the order of the steps of each phase, and so the order of the report.
#include "conversion/catalogues.h"

#include <cstring>

// A row with the header's name of its code beside the name printed for it.
#define TYPE_ROW(code, name)                                                                                           \
    {                                                                                                                  \
        code, name, #code                                                                                              \
    }

// A row's position here is also its number everywhere else: c_type_at indexes by it, and the
// C-type phase picks the indicator slot with it. Moving a row therefore reorders the inserts and
// the report. Row 0 also serves as the answer for a row number out of range, so SQL_C_BIT is that
// fallback as long as it stands first.
const type_entry c_types[C_TYPE_COUNT] = {
    TYPE_ROW(SQL_C_BIT, "SQL_C_BIT"),         TYPE_ROW(SQL_C_TINYINT, "SQL_C_TINYINT"),
    TYPE_ROW(SQL_C_SHORT, "SQL_C_SHORT"),     TYPE_ROW(SQL_C_LONG, "SQL_C_LONG"),
    TYPE_ROW(SQL_C_SBIGINT, "SQL_C_SBIGINT"), TYPE_ROW(SQL_C_FLOAT, "SQL_C_FLOAT"),
    TYPE_ROW(SQL_C_DOUBLE, "SQL_C_DOUBLE"),   TYPE_ROW(SQL_C_NUMERIC, "SQL_C_NUMERIC"),
    TYPE_ROW(SQL_C_DEFAULT, "SQL_C_DEFAULT"), TYPE_ROW(SQL_C_CHAR, "SQL_C_CHAR"),
};

// The printed name and the header's name can differ: SQL_INTEGER is printed as "SQL_LONG", while
// its third field reads "SQL_INTEGER". Code that looks a type up by name has to know which of the
// two it holds.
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

// These rows continue the numbering of c_types rather than starting anew: with ten rows there,
// SQL_C_STINYINT is row 10 and SQL_C_WCHAR row 18. They can be reached through c_type_at only
// while --all-types is on.
const type_entry more_c_types[MORE_C_TYPE_COUNT] = {
    TYPE_ROW(SQL_C_STINYINT, "SQL_C_STINYINT"), TYPE_ROW(SQL_C_UTINYINT, "SQL_C_UTINYINT"),
    TYPE_ROW(SQL_C_SSHORT, "SQL_C_SSHORT"),     TYPE_ROW(SQL_C_USHORT, "SQL_C_USHORT"),
    TYPE_ROW(SQL_C_SLONG, "SQL_C_SLONG"),       TYPE_ROW(SQL_C_ULONG, "SQL_C_ULONG"),
    TYPE_ROW(SQL_C_UBIGINT, "SQL_C_UBIGINT"),   TYPE_ROW(SQL_C_BINARY, "SQL_C_BINARY"),
    TYPE_ROW(SQL_C_WCHAR, "SQL_C_WCHAR"),
};

// Numbered on from the end of sql_types, so SQL_DECIMAL is row SQL_TYPE_COUNT. Appending here
// leaves the row numbers of a run without --all-types as they are.
const type_entry more_sql_types[MORE_SQL_TYPE_COUNT] = {
    TYPE_ROW(SQL_DECIMAL, "SQL_DECIMAL"),
    TYPE_ROW(SQL_BINARY, "SQL_BINARY"),
    TYPE_ROW(SQL_WCHAR, "SQL_WCHAR"),
    TYPE_ROW(SQL_WVARCHAR, "SQL_WVARCHAR"),
    TYPE_ROW(SQL_WLONGVARCHAR, "SQL_WLONGVARCHAR"),
};

#undef TYPE_ROW

// Each read but the single bytes passes 16 (the numeric struct's read its
// 19), less than the buffer: what a driver writes past BufferLength lands
// in armed bytes and shows.
const read_as_entry read_as_types[READ_AS_COUNT] = {
    {"SQL_C_CHAR", SQL_C_CHAR, 16},         {"SQL_C_CHAR", SQL_C_CHAR, 1},
    {"SQL_C_WCHAR", SQL_C_WCHAR, 16},       {"SQL_C_WCHAR", SQL_C_WCHAR, 1},
    {"SQL_C_STINYINT", SQL_C_STINYINT, 16}, {"SQL_C_UTINYINT", SQL_C_UTINYINT, 16},
    {"SQL_C_TINYINT", SQL_C_TINYINT, 16},   {"SQL_C_SSHORT", SQL_C_SSHORT, 16},
    {"SQL_C_USHORT", SQL_C_USHORT, 16},     {"SQL_C_SHORT", SQL_C_SHORT, 16},
    {"SQL_C_SLONG", SQL_C_SLONG, 16},       {"SQL_C_ULONG", SQL_C_ULONG, 16},
    {"SQL_C_LONG", SQL_C_LONG, 16},         {"SQL_C_SBIGINT", SQL_C_SBIGINT, 16},
    {"SQL_C_UBIGINT", SQL_C_UBIGINT, 16},   {"SQL_C_FLOAT", SQL_C_FLOAT, 16},
    {"SQL_C_DOUBLE", SQL_C_DOUBLE, 16},     {"SQL_C_NUMERIC", SQL_C_NUMERIC, 19},
    {"SQL_C_BIT", SQL_C_BIT, 16},           {"SQL_C_BINARY", SQL_C_BINARY, 16},
};

// Sorts a C type by how the bytes of its buffer are to be taken, not by their width: a one-byte
// SQL_C_STINYINT and an eight-byte SQL_C_SBIGINT both give c_form_signed, so the caller has to get
// the size elsewhere. The integer types without S or U in their name count as signed.
c_value_form c_value_form_of(std::int32_t cType)
{
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
        return c_form_text;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: // SCHAR
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_SBIGINT:
        return c_form_signed;
    case SQL_C_UTINYINT:
    case SQL_C_USHORT:
    case SQL_C_ULONG:
    case SQL_C_UBIGINT:
    case SQL_C_BIT:
        return c_form_unsigned;
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
        return c_form_float;
    case SQL_C_NUMERIC:
        return c_form_numeric;
    // Of the types in read_as_types only SQL_C_BINARY ends here. SQL_C_DEFAULT and codes unknown
    // to the switch do too, so a C type newly added to the tables is taken as raw bytes until it
    // gets a case of its own.
    default:
        return c_form_bytes;
    }
}

namespace {

// Read afresh on each call of the counts and lookups below, so it has to be set before a loop over
// the rows begins: a change halfway would move the loop's bound and what its row numbers mean.
bool allTypes = false;

} // namespace

void use_all_types(bool on)
{
    allTypes = on;
}

bool all_types_on()
{
    return allTypes;
}

int c_type_count()
{
    return allTypes ? ALL_C_TYPE_COUNT : C_TYPE_COUNT;
}

// The reference points into a constant table and stays valid for the whole run. No row number
// reads outside the tables, but a bad one is not reported either: it yields row 0, so loops must
// stop at c_type_count().
const type_entry &c_type_at(int row)
{
    // The upper bound follows the switch: row 12 is more_c_types[2], SQL_C_SSHORT, under
    // --all-types, and without it fails this test and falls through to c_types[0].
    if (row >= C_TYPE_COUNT && row < c_type_count())
        return more_c_types[row - C_TYPE_COUNT];
    return row >= 0 && row < C_TYPE_COUNT ? c_types[row] : c_types[0];
}

int sql_type_count()
{
    return allTypes ? ALL_SQL_TYPE_COUNT : SQL_TYPE_COUNT;
}

// Works as c_type_at does, with SQL_BIT as the answer for a negative row or one past
// sql_type_count().
const type_entry &sql_type_at(int row)
{
    if (row >= SQL_TYPE_COUNT && row < sql_type_count())
        return more_sql_types[row - SQL_TYPE_COUNT];
    return row >= 0 && row < SQL_TYPE_COUNT ? sql_types[row] : sql_types[0];
}

namespace {

struct header_name {
    std::int32_t code;
    const char *name;
};

// The # operator takes its argument unexpanded, so the name is the macro's spelling while the code
// beside it becomes its number. Passing the code through another macro first would turn the name
// into that number's text.
#define HEADER_ROW(code)                                                                                               \
    {                                                                                                                  \
        code, #code                                                                                                    \
    }

// Wider than the tables of the phases: it also names date, interval and GUID types, which they do
// not hold. Each code stands here under one name only. SQL_DATE, for example, shares the value 9
// with SQL_DATETIME, so 9 is named SQL_DATETIME and the name SQL_DATE is not found.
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

// Null means that the code is not in the table, as with a type of a driver's own; callers must
// test for it before printing.
const char *sql_type_header_name(std::int32_t code)
{
    for (const header_name &row : sql_type_header_names)
        if (row.code == code)
            return row.name;
    return nullptr;
}

// Matches the header's spelling exactly, case included: "SQL_INTEGER" is found, the printed name
// "SQL_LONG" is not. The name must not be null, since strcmp reads it. An optional is needed
// because no number is free to mean failure: SQL_UNKNOWN_TYPE is 0 and many types are negative.
std::optional<std::int32_t> sql_type_header_code(const char *name)
{
    for (const header_name &row : sql_type_header_names)
        if (std::strcmp(row.name, name) == 0)
            return row.code;
    return std::nullopt;
}

// The index found is one that sql_type_at accepts under the same switch setting. SQL_DECIMAL has
// one only under --all-types; index 0 is a real hit, SQL_BIT, so test the optional and not the
// number.
std::optional<int> find_sql_type(SQLSMALLINT sqlType)
{
    for (int index = 0; index < sql_type_count(); index++) {
        if (sql_type_at(index).code == static_cast<std::int32_t>(sqlType))
            return index;
    }
    return std::nullopt;
}

namespace {

struct ddl_entry {
    std::int32_t code;
    const char *columnType;
};

// Several types share a column type, such as SQL_FLOAT and SQL_DOUBLE with "double", so the SQL
// type cannot be told back from the text.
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

// The column types of the SQL types that --all-types adds, MySQL's
// national forms for the wide ones; a long one has none of its own.
const ddl_entry more_ddl_types[] = {
    {SQL_VARBINARY, "varbinary(5)"}, {SQL_DECIMAL, "decimal"},       {SQL_BINARY, "binary(5)"},
    {SQL_WCHAR, "nchar(10)"},        {SQL_WVARCHAR, "nvarchar(10)"}, {SQL_WLONGVARCHAR, "long varchar"},
};

// Character, numeric and long types get a column size of 5, all others 0.
const std::int32_t sized_types[] = {
    SQL_CHAR,          SQL_NUMERIC, SQL_VARCHAR,  SQL_LONGVARCHAR,  SQL_BINARY,
    SQL_LONGVARBINARY, SQL_WCHAR,   SQL_WVARCHAR, SQL_WLONGVARCHAR,
};

// Under --all-types the types it adds that the list above leaves out get
// the size of their siblings, SQL_NUMERIC and SQL_BINARY.
const std::int32_t more_sized_types[] = {SQL_DECIMAL, SQL_VARBINARY};

} // namespace

// Null is a normal answer even for a row of sql_types: SQL_VARBINARY is listed there, but has a
// column type only under --all-types.
const char *ddl_type_for(std::int32_t sqlType)
{
    return ddl_type_in(sqlType, allTypes);
}

// Takes the switch as an argument, so that a caller can ask for either setting without touching
// the one of the run. No code is in both tables, so the added types never change the answer for a
// type of the first.
const char *ddl_type_in(std::int32_t sqlType, bool withAllTypes)
{
    for (const ddl_entry &entry : ddl_types) {
        if (entry.code == sqlType)
            return entry.columnType;
    }
    for (const ddl_entry &entry : more_ddl_types) {
        if (withAllTypes && entry.code == sqlType)
            return entry.columnType;
    }
    return nullptr;
}

// Has to agree with more_ddl_types: a further type given a binary column there needs adding here.
// SQL_LONGVARBINARY stays out because its column is "long varchar".
bool ddl_type_is_binary(std::int32_t sqlType, bool withAllTypes)
{
    // varbinary(5) and binary(5): binary columns, which the reference
    // never reads as a bit.
    return withAllTypes && (sqlType == SQL_VARBINARY || sqlType == SQL_BINARY);
}

int value_column_size(std::int32_t sqlType)
{
    return value_column_size_in(sqlType, allTypes);
}

// The 5 is independent of the width in the column's definition: SQL_CHAR gets 5 though its column
// is varchar(10). SQL_INTEGER gives 0 under either setting, SQL_DECIMAL 0 without the flag and 5
// with it. An unknown code also gives 0, so the result does not show whether a type is known.
int value_column_size_in(std::int32_t sqlType, bool withAllTypes)
{
    for (std::int32_t code : sized_types) {
        if (code == sqlType)
            return 5;
    }
    for (std::int32_t code : more_sized_types) {
        if (withAllTypes && code == sqlType)
            return 5;
    }
    return 0;
}
