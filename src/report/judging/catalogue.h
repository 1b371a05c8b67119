// varnel's type catalogues (conversion/catalogues.cpp) as the judge reads
// them, by the names a report prints: the types each phase walks through,
// the column type varnel gives an SQL type, and which types are binary.
// The ODBC headers stay behind this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel_report {

// The C types of the C-type phase, in its order; with allTypes, those
// of a run with --all-types.
const std::vector<std::string> &c_type_names(bool allTypes = false);

// The SQL types of the SQL-type phase, in its order: those of the
// catalogue that have a column type (the phase skips the others).
const std::vector<std::string> &sql_type_names(bool allTypes = false);

// Whether only a run with --all-types has this C type or SQL type.
bool all_types_only(const std::string &type);

// The C types that a run with --all-types reads the bit as, each with
// the BufferLength it passes, in its order.
struct read_as_kind {
    std::string cType;
    std::int32_t code = 0;
    int bufferLength = 0;
};
const std::vector<read_as_kind> &read_as_kinds();

// The bytes of the buffer each of those reads gets.
int read_as_buffer_size();

// varnel's own column type for the SQL type of this name ("long varchar"
// for SQL_LONGVARBINARY), or "" for a type that has none or no such type;
// in a run with or without --all-types.
std::string fixed_column_type(const std::string &sqlType, bool allTypes = false);

// The ODBC header's name of the code of the SQL type of this name
// ("SQL_INTEGER" for "SQL_LONG"), and the column size varnel binds
// SQL_C_BIT with as that type; "" and 0 for a name the catalogue lacks.
std::string sql_type_code_name(const std::string &sqlType);
int sql_type_column_size(const std::string &sqlType, bool allTypes = false);

// Whether varnel's own column type of the SQL type of this name is a
// binary column, in a run with or without --all-types.
bool fixed_column_is_binary(const std::string &sqlType, bool allTypes);

// Whether the SQL type of this name is SQL_BINARY, SQL_VARBINARY or
// SQL_LONGVARBINARY.
bool binary_sql_type(const std::string &sqlType);

// The code of an SQL type by the ODBC header's name ("SQL_INTEGER"), as a
// --describe report prints a type; empty for a name the headers lack. And
// back: the header's name of a code, or its number for a code without one.
std::optional<std::int32_t> header_sql_type_code(const std::string &name);
std::string header_sql_type_text(std::int32_t code);

// The name of the C type of this code ("SQL_C_BIT"), among those of the
// C-type phase; "" for another code.
std::string c_type_name_of(std::int32_t code);

} // namespace varnel_report
