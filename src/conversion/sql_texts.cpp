// The statements on testbool and the column types of x, built once at the
// start of a run. With the default quote and types the statements are the
// MySQL-style texts of the default run, byte for byte.
#include "conversion/sql_texts.h"

#include "conversion/catalogues.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Room for every statement: the longest, the set-up create, is one blank
// longer than a step's create with the type of SQL_BIT, which the caller
// keeps below CREATE_STATEMENT_SIZE; twice that holds it with any quote and
// w type that the buffers below can hold.
constexpr std::size_t STATEMENT_SIZE = 2 * static_cast<std::size_t>(CREATE_STATEMENT_SIZE);

char quoteText[QUOTE_SIZE] = "`";
char wColumnType[CREATE_STATEMENT_SIZE] = "varchar(20)";
char dropText[STATEMENT_SIZE] = "";
char setupCreateText[STATEMENT_SIZE] = "";
char insertText[STATEMENT_SIZE] = "";
char selectText[STATEMENT_SIZE] = "";
char deleteText[STATEMENT_SIZE] = "";
char edgeSelectText[STATEMENT_SIZE] = "";
char edgeReadSelectText[STATEMENT_SIZE] = "";

// The column types set for this run, by the run's SQL type row (sql_type_at);
// empty: the fixed one.
char columnTypes[ALL_SQL_TYPE_COUNT][CREATE_STATEMENT_SIZE] = {};
// The types a portable run leaves out, having no column type for them.
bool leftOut[ALL_SQL_TYPE_COUNT] = {};

// A text cut to fit its buffer, as strncpy would not terminate it.
void copy_text(char *target, std::size_t size, const char *text)
{
    std::snprintf(target, size, "%s", text);
}

// The step's create statement, cut to size; the result is its whole length.
int format_step(char *query, std::size_t size, const char *q, const char *wType, const char *columnType)
{
    return std::snprintf(query, size, "create table %stestbool%s(%sw%s %s, %sx%s %s)", q, q, q, q, wType, q, q,
                         columnType);
}

} // namespace

void build_statements(const char *quote, const char *wType, const char *bitType)
{
    copy_text(quoteText, sizeof quoteText, quote);
    copy_text(wColumnType, sizeof wColumnType, wType);
    const char *q = quoteText;
    std::snprintf(dropText, sizeof dropText, "drop table %stestbool%s", q, q);
    std::snprintf(setupCreateText, sizeof setupCreateText, "create table %stestbool%s( %sw%s %s, %sx%s %s)", q, q, q, q,
                  wColumnType, q, q, bitType);
    std::snprintf(insertText, sizeof insertText, "Insert into %stestbool%s values (?, ?)", q, q);
    std::snprintf(selectText, sizeof selectText, "select * from %stestbool%s", q, q);
    std::snprintf(deleteText, sizeof deleteText, "delete from  %stestbool%s", q, q);
    std::snprintf(edgeSelectText, sizeof edgeSelectText, "select %sw%s, %sx%s, %sx%s from %stestbool%s", q, q, q, q, q,
                  q, q, q);
    std::snprintf(edgeReadSelectText, sizeof edgeReadSelectText, "select %sw%s, %sx%s, %sx%s, %sx%s from %stestbool%s",
                  q, q, q, q, q, q, q, q, q, q);
}

const char *drop_statement()
{
    return dropText;
}

const char *setup_create_statement()
{
    return setupCreateText;
}

const char *insert_statement()
{
    return insertText;
}

const char *select_statement()
{
    return selectText;
}

const char *delete_statement()
{
    return deleteText;
}

void format_literal_insert(char *query, std::size_t size, const char *wLiteral, const char *xLiteral)
{
    std::snprintf(query, size, "Insert into %stestbool%s values (%s, %s)", quoteText, quoteText, wLiteral, xLiteral);
}

const char *edge_select_statement()
{
    return edgeSelectText;
}

const char *edge_read_select_statement()
{
    return edgeReadSelectText;
}

void format_step_create(char *query, std::size_t size, const char *columnType)
{
    format_step(query, size, quoteText, wColumnType, columnType);
}

std::size_t step_create_length(const char *quote, const char *wType, const char *columnType)
{
    // snprintf counts the whole statement, however much of it the buffer holds.
    char scratch[STATEMENT_SIZE] = "";
    int length = format_step(scratch, sizeof scratch, quote, wType, columnType);
    return length < 0 ? SIZE_MAX : static_cast<std::size_t>(length);
}

void set_column_type(std::int32_t sqlType, const char *columnType)
{
    std::optional<int> row = find_sql_type(static_cast<SQLSMALLINT>(sqlType));
    if (!row || ddl_type_for(sqlType) == nullptr || std::strlen(columnType) >= CREATE_STATEMENT_SIZE)
        return;
    copy_text(columnTypes[*row], sizeof columnTypes[*row], columnType);
}

void leave_out_column_type(std::int32_t sqlType)
{
    if (std::optional<int> row = find_sql_type(static_cast<SQLSMALLINT>(sqlType)))
        leftOut[*row] = true;
}

const char *column_type_for(std::int32_t sqlType)
{
    const char *fixed = ddl_type_for(sqlType);
    std::optional<int> row = find_sql_type(static_cast<SQLSMALLINT>(sqlType));
    if (row && leftOut[*row])
        return nullptr;
    if (fixed == nullptr || !row || columnTypes[*row][0] == '\0')
        return fixed;
    return columnTypes[*row];
}
