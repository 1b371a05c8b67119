// The lookups of a portable run: the identifier quote and the type names
// that the driver gives, checked so that no statement is ever cut, and the
// report lines that say which ones the run uses.
#include "conversion/portable_sql.h"
#include "conversion/report_lines.h"

#include "conversion/catalogues.h"
#include "conversion/portable_names.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"

#include <cstring>

namespace {

// CREATE_PARAMS only has to be told apart from NULL and the empty text.
constexpr int CREATE_PARAMS_SIZE = 64;

// What the driver lists first for one SQL type.
struct listed_type {
    char name[TYPE_NAME_SIZE]; // empty: none to use, the fixed type stays
    bool wantsParams;
};

// Why a TYPE_NAME read with this indicator cannot stand in a statement;
// nullptr when it can. What the buffer holds whole goes by the rules of
// type_name_refusal.
const char *unusable_type_name(const char *name, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        return "TYPE_NAME is NULL";
    if (indicator == SQL_NO_TOTAL || indicator >= TYPE_NAME_SIZE || std::memchr(name, '\0', TYPE_NAME_SIZE) == nullptr)
        return TYPE_NAME_TOO_LONG;
    return type_name_refusal(name);
}

// Reads TYPE_NAME and CREATE_PARAMS of the first row that the driver lists
// for sqlType and closes the cursor. No row, a failed call of any of these
// (reported by the check) or a name that cannot be used (reported on a line
// of its own) leave type->name empty.
void look_up_type(SQLHSTMT hstmt, const type_entry &sqlType, listed_type *type)
{
    char name[TYPE_NAME_SIZE] = "";
    char params[CREATE_PARAMS_SIZE] = "";
    SQLLEN nameInd = 0;
    SQLLEN paramsInd = SQL_NULL_DATA;
    bool read = false;

    SQLRETURN rc = SQLGetTypeInfo(hstmt, static_cast<SQLSMALLINT>(sqlType.code));
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (SQL_SUCCEEDED(rc)) {
        // SQL_NO_DATA: the driver lists no such type, which is no failure.
        rc = SQLFetch(hstmt);
        if (rc != SQL_NO_DATA)
            CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    }
    if (SQL_SUCCEEDED(rc)) {
        rc = SQLGetData(hstmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (SQL_SUCCEEDED(rc)) {
            rc = SQLGetData(hstmt, 6, SQL_C_CHAR, params, sizeof params, &paramsInd);
            CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
            read = SQL_SUCCEEDED(rc);
        }
    }
    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    type->name[0] = '\0';
    type->wantsParams = false;
    if (!read || !SQL_SUCCEEDED(rc))
        return;
    if (const char *reason = unusable_type_name(name, nameInd)) {
        std::printf(LINE_PORTABLE "%s refused: %s\n", sqlType.name, reason);
        return;
    }
    std::memcpy(type->name, name, sizeof name);
    type->wantsParams = paramsInd != SQL_NULL_DATA && params[0] != '\0';
}

// The quote that the driver names, into quote (QUOTE_SIZE bytes): empty for
// a blank, which means none. A failed call (reported by the check) or an
// answer that cannot be used (reported on a line of its own) leaves the
// default's grave accent; the result says whether the driver's answer
// stands.
bool look_up_quote(SQLHDBC hdbc, char *quote)
{
    char answer[QUOTE_SIZE] = "";
    SQLSMALLINT length = 0;
    std::snprintf(quote, QUOTE_SIZE, "%s", DEFAULT_QUOTE);

    SQLRETURN rc = SQLGetInfo(hdbc, SQL_IDENTIFIER_QUOTE_CHAR, answer, sizeof answer, &length);
    CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
    if (!SQL_SUCCEEDED(rc))
        return false;
    if (length >= QUOTE_SIZE || std::memchr(answer, '\0', sizeof answer) == nullptr) {
        std::printf(LINE_PORTABLE "quote refused: %s\n", QUOTE_TOO_LONG);
        return false;
    }
    if (std::strspn(answer, " ") == std::strlen(answer)) {
        quote[0] = '\0';
        return true;
    }
    if (const char *reason = quote_refusal(answer)) {
        std::printf(LINE_PORTABLE "quote refused: %s\n", reason);
        return false;
    }
    std::snprintf(quote, QUOTE_SIZE, "%s", answer);
    return true;
}

// The type name with the parameters it asks for, into text; false when
// there is no name to use.
bool compose_type(const listed_type &type, const char *params, char *text, std::size_t size)
{
    if (type.name[0] == '\0')
        return false;
    std::snprintf(text, size, "%.*s%s", TYPE_NAME_SIZE - 1, type.name, type.wantsParams ? params : "");
    return true;
}

void print_choice(const char *what, bool fromDriver, const char *text)
{
    if (fromDriver)
        std::printf(LINE_PORTABLE "%s as %s\n", what, text);
    else
        std::printf(LINE_PORTABLE "%s keeps %s\n", what, text);
}

} // namespace

void use_portable_sql(SQLHDBC hdbc, SQLHSTMT hstmt)
{
    listed_type listed[ALL_SQL_TYPE_COUNT] = {};
    char quote[QUOTE_SIZE] = "";
    const bool quoteFromDriver = look_up_quote(hdbc, quote);
    for (int row = 0; row < sql_type_count(); row++) {
        if (ddl_type_for(sql_type_at(row).code) != nullptr)
            look_up_type(hstmt, sql_type_at(row), &listed[row]);
    }

    // Room for a whole TYPE_NAME and its parameters; only what fits a
    // create statement is taken.
    char candidate[TYPE_NAME_SIZE + 16] = "";
    char wType[sizeof candidate] = "";
    std::snprintf(wType, sizeof wType, "%s", DEFAULT_W_TYPE);
    bool wFromDriver = false;
    if (std::optional<int> varchar = find_sql_type(SQL_VARCHAR);
        varchar && compose_type(listed[*varchar], W_PARAMS, candidate, sizeof candidate)) {
        if (step_create_fits(quote, candidate, nullptr)) {
            std::memcpy(wType, candidate, sizeof wType);
            wFromDriver = true;
        } else {
            std::printf(LINE_PORTABLE "w refused: %s\n", ANY_CREATE_TOO_LONG);
        }
    }

    bool typeFromDriver[ALL_SQL_TYPE_COUNT] = {};
    for (int row = 0; row < sql_type_count(); row++) {
        const type_entry &sqlType = sql_type_at(row);
        if (!compose_type(listed[row], value_params_for(sqlType.code), candidate, sizeof candidate)) {
            // A type that only --all-types adds has no fixed name that a
            // data source of its own types would take: without one of
            // its own the step is left out.
            if (all_types_on() && (row >= SQL_TYPE_COUNT || sqlType.code == SQL_VARBINARY)) {
                leave_out_column_type(sqlType.code);
                std::printf(LINE_PORTABLE "%s" LINE_PORTABLE_LEFT_OUT "\n", sqlType.name);
            }
            continue;
        }
        if (step_create_fits(quote, wType, candidate)) {
            set_column_type(sqlType.code, candidate);
            typeFromDriver[row] = true;
        } else {
            std::printf(LINE_PORTABLE "%s refused: %s\n", sqlType.name, CREATE_TOO_LONG);
        }
    }

    build_statements(quote, wType, column_type_for(SQL_BIT));

    if (quote[0] == '\0')
        std::printf(LINE_PORTABLE "quote none\n");
    else
        print_choice("quote", quoteFromDriver, quote);
    for (int row = 0; row < sql_type_count(); row++) {
        const char *columnType = column_type_for(sql_type_at(row).code);
        if (columnType != nullptr)
            print_choice(sql_type_at(row).name, typeFromDriver[row], columnType);
    }
    print_choice("w", wFromDriver, wType);
}
