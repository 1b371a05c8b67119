// The SQL texts that a run sends: the statements on the test table and the
// column type of x for each SQL type. They are built once, at the start of
// a run, into static storage: MySQL-style by default, with grave accents
// and fixed type names, or with the data source's own quote and type names.
#pragma once

#include <cstddef>
#include <cstdint>

// The create statement of one step of the SQL-type phase is built into
// this many bytes, its NUL included.
inline constexpr int CREATE_STATEMENT_SIZE = 100;

// The longest identifier quote taken, its NUL included.
inline constexpr int QUOTE_SIZE = 4;

// The default run's identifier quote, and column type of w.
inline constexpr const char DEFAULT_QUOTE[] = "`";
inline constexpr const char DEFAULT_W_TYPE[] = "varchar(20)";

// Builds every statement with this identifier quote (empty: identifiers go
// unquoted), w's column type, and bitType as x's column type of the table
// that main sets up. The caller keeps the quote below QUOTE_SIZE bytes and
// takes only types with which step_create_length stays below
// CREATE_STATEMENT_SIZE, so that no statement is ever cut.
void build_statements(const char *quote, const char *wType, const char *bitType);

const char *drop_statement();
const char *setup_create_statement();
const char *insert_statement();
const char *select_statement();
const char *delete_statement();

// Formats an insert of one row given as SQL literals, w's then x's (each
// quoted by the caller where it is text), into query (size bytes), cut to
// it like snprintf. The edge phase stores values this way, so that no
// parameter conversion stands between the value and the column.
void format_literal_insert(char *query, std::size_t size, const char *wLiteral, const char *xLiteral);

// Selects w, x and x again from the test table: the edge phase reads x once
// as SQL_C_BIT and once as text, the value the column holds.
const char *edge_select_statement();

// Selects w and x three times, for the edge phase's reading half: x as
// SQL_C_BIT, as text, and for a NULL as SQL_C_BIT again without an
// indicator pointer (the other rows leave the fourth column unread).
const char *edge_read_select_statement();

// Formats the create statement of one step of the SQL-type phase, with x of
// columnType, into query (size bytes), cut to it like snprintf.
void format_step_create(char *query, std::size_t size, const char *columnType);

// The length, without its NUL, of the step's create statement that this
// quote, w's type and x's type would make.
std::size_t step_create_length(const char *quote, const char *wType, const char *columnType);

// Makes columnType (copied) the column type of x for sqlType, which must be
// a type that ddl_type_for names and the text shorter than
// CREATE_STATEMENT_SIZE; anything else is left as it was.
void set_column_type(std::int32_t sqlType, const char *columnType);

// Leaves the step of sqlType out of this run: a portable run found no
// column type for a type that only --all-types adds.
void leave_out_column_type(std::int32_t sqlType);

// The column type of x for sqlType in this run: the one set, else the
// fixed one of ddl_type_for; nullptr for a type that has none or that is
// left out.
const char *column_type_for(std::int32_t sqlType);
