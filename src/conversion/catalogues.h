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

// The rows that --all-types adds after each table's: the other C types
// that "C to SQL" converts to a bit, and the other SQL types that "C to
// SQL: Bit" lists (SQL_VARBINARY, already a row of sql_types, gets a
// column type of its own then). A run walks c_type_count() rows through
// c_type_at(), the defaults first; likewise for the SQL types.
inline constexpr int MORE_C_TYPE_COUNT = 9;
inline constexpr int MORE_SQL_TYPE_COUNT = 5;
inline constexpr int ALL_C_TYPE_COUNT = C_TYPE_COUNT + MORE_C_TYPE_COUNT;
inline constexpr int ALL_SQL_TYPE_COUNT = SQL_TYPE_COUNT + MORE_SQL_TYPE_COUNT;

extern const type_entry more_c_types[MORE_C_TYPE_COUNT];
extern const type_entry more_sql_types[MORE_SQL_TYPE_COUNT];

// Switches --all-types on for the rest of the process; off until then.
void use_all_types(bool on);
bool all_types_on();

// The rows of this run: the tables' own, and the added ones under
// --all-types. A row outside the count gives the first row.
int c_type_count();
const type_entry &c_type_at(int row);
int sql_type_count();
const type_entry &sql_type_at(int row);

// The index among the run's SQL type rows (sql_type_at) of the one with
// this code; empty when there is none.
std::optional<int> find_sql_type(SQLSMALLINT sqlType);

// The C types that "SQL to C: Bit" reads a bit column as, each with the
// BufferLength a read passes: the whole buffer, and for SQL_C_CHAR and
// SQL_C_WCHAR once more a single byte, where the reference wants 22003.
// --all-types reads the C-type phase's table once as each, in this order,
// into a buffer of READ_AS_BUFFER_SIZE bytes.
inline constexpr int READ_AS_COUNT = 20;
inline constexpr int READ_AS_BUFFER_SIZE = 24;
struct read_as_entry {
    const char *name;
    std::int32_t code;
    int bufferLength;
};
extern const read_as_entry read_as_types[READ_AS_COUNT];

// How a C type's buffer holds a number ("C Data Types" of the reference):
// characters, a two's-complement or an unsigned integer of the type's
// size, an IEEE float of its size, an SQL_NUMERIC_STRUCT, or bytes as
// they come. Both the judge of a read and the programs that repeat one
// take a value's bytes from it.
enum c_value_form : std::uint8_t {
    c_form_text,
    c_form_signed,
    c_form_unsigned,
    c_form_float,
    c_form_numeric,
    c_form_bytes,
};
c_value_form c_value_form_of(std::int32_t cType);

// The ODBC header's name of an SQL type code as a driver may describe a
// column, a parameter or a type: every type of ODBC 3.8, concise and
// verbose (SQL_DATETIME, SQL_INTERVAL), and ODBC 2's SQL_TIMESTAMP;
// nullptr for a code the headers do not name. sql_type_header_code is the
// way back, by the exact name.
const char *sql_type_header_name(std::int32_t code);
std::optional<std::int32_t> sql_type_header_code(const char *name);

// The column type that stands for x in the create statement of the
// SQL-type phase; nullptr for a type that has none and is skipped. The
// types --all-types adds have one only in such a run (ddl_type_in: in a
// run with allTypes, whatever this process runs).
const char *ddl_type_for(std::int32_t sqlType);
const char *ddl_type_in(std::int32_t sqlType, bool withAllTypes);

// Whether that column type is a binary one: the binary columns of
// SQL_BINARY and SQL_VARBINARY under --all-types. (SQL_LONGVARBINARY's
// fixed type is text.)
bool ddl_type_is_binary(std::int32_t sqlType, bool withAllTypes);

// The column size with which SQL_C_BIT is bound as this SQL type in this
// run, or (value_column_size_in) in a run with or without --all-types.
int value_column_size(std::int32_t sqlType);
int value_column_size_in(std::int32_t sqlType, bool withAllTypes);
