// The read-back shared by both phases: it selects the whole test table and
// prints, for every row, the name in w and what the driver hands back for x
// as SQL_C_BIT in a two-byte buffer, with its length/indicator. The columns
// are read with SQLGetData, or bound once with SQLBindCol under --bindcol.
#include "conversion/readback.h"

#include "conversion/arrays.h"
#include "conversion/catalogues.h"
#include "conversion/describe.h"
#include "conversion/execution.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"

#include <cstdint>

namespace {

// The buffers of one read-back.
struct row_buffers {
    SQLCHAR strVal[20];
    SQLLEN strInd;
    std::uint16_t boolVal;
    SQLLEN orind;
};

// The row line, with x read once more as SQL_C_DEFAULT under --describe.
void print_row(SQLHSTMT hstmt, const row_buffers *row)
{
    default_read defaultRead = {};
    read_default_column(hstmt, &defaultRead);
    print_row_fields(row->strVal, sizeof row->strVal, row->boolVal, row->orind);
    print_default_field(&defaultRead);
    std::printf("\n");
}

void read_rows_with_get_data(SQLHSTMT hstmt, row_buffers *row)
{
    for (int rowLines = 0;;) {
        arm_row_buffers(row->strVal, sizeof row->strVal, &row->boolVal, &row->orind);
        SQLRETURN fetchRc = SQLFetch(hstmt);
        if (fetchRc == SQL_NO_DATA) {
            std::printf(LINE_EOD "\n");
            break;
        }
        if (!fetch_found_a_row(fetchRc))
            break;

        row->strInd = SQL_NTS;
        SQLRETURN rc = SQLGetData(hstmt, 1, SQL_C_CHAR, row->strVal, sizeof row->strVal, &row->strInd);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (edge_budget_spent())
            return;
        rc = SQLGetData(hstmt, 2, SQL_C_BIT, &row->boolVal, sizeof row->boolVal, &row->orind);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (edge_budget_spent())
            return;
        print_row(hstmt, row);
        if (row_lines_spent(++rowLines))
            break;
    }
}

} // namespace

bool fetch_found_a_row(SQLRETURN fetchRc)
{
    return fetchRc == SQL_SUCCESS || fetchRc == SQL_SUCCESS_WITH_INFO;
}

bool fetch_failed_on_the_row(SQLHSTMT hstmt)
{
    SQLCHAR sqlstate[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR message[8] = {};
    SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, hstmt, 1, sqlstate, &native, message, sizeof message, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return false;
    return (sqlstate[0] == '2' && sqlstate[1] == '2') || (sqlstate[0] == '0' && sqlstate[1] == '7');
}

namespace {

// The fetch itself converts the bound columns, so it goes through the call
// check, and a row whose conversion failed still gets its line. The
// bindings are undone before the caller closes the cursor.
void read_rows_with_bound_columns(SQLHSTMT hstmt, row_buffers *row)
{
    SQLRETURN rc = SQLBindCol(hstmt, 1, SQL_C_CHAR, row->strVal, sizeof row->strVal, &row->strInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (edge_budget_spent())
        return;
    rc = SQLBindCol(hstmt, 2, SQL_C_BIT, &row->boolVal, sizeof row->boolVal, &row->orind);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (edge_budget_spent())
        return;

    for (int rowLines = 0;;) {
        arm_row_buffers(row->strVal, sizeof row->strVal, &row->boolVal, &row->orind);
        row->strInd = SQL_NTS;
        SQLRETURN fetchRc = SQLFetch(hstmt);
        if (fetchRc == SQL_NO_DATA) {
            std::printf(LINE_EOD "\n");
            break;
        }
        CHECK_RC(SQL_HANDLE_STMT, hstmt, fetchRc);
        if (edge_budget_spent())
            return;
        if (!fetch_found_a_row(fetchRc) && !(fetchRc == SQL_ERROR && fetch_failed_on_the_row(hstmt)))
            break;
        print_row(hstmt, row);
        if (row_lines_spent(++rowLines))
            break;
    }

    if (edge_budget_spent())
        return;
    rc = SQLFreeStmt(hstmt, SQL_UNBIND);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

} // namespace

bool row_lines_spent(int rowLines)
{
    if (rowLines < MAX_ROW_LINES)
        return false;
    std::printf(LINE_STOPPED "%d" LINE_STOPPED_END "\n", MAX_ROW_LINES);
    return true;
}

void fetch_testbool(SQLHSTMT hstmt, SQLSMALLINT sqlType)
{
    row_buffers row = {"", SQL_NTS, 0, 0};

    if (std::optional<int> row_index = find_sql_type(sqlType))
        std::printf(LINE_FETCHING "%s\n", sql_type_at(*row_index).name);

    // Under --describe x is selected twice, the second for SQL_C_DEFAULT.
    const char *select = describe_on() ? edge_select_statement() : select_statement();
    SQLRETURN rc = RUN_STATEMENT_CHECK_RC(hstmt, select);
    // In the edge phase, a spent budget means no more calls at all.
    if (edge_budget_spent())
        return;
    if (SQL_SUCCEEDED(rc))
        describe_result_column(hstmt);

    if (arrays_on())
        read_rows_with_block_cursor(hstmt);
    else if (bindcol_on())
        read_rows_with_bound_columns(hstmt, &row);
    else
        read_rows_with_get_data(hstmt, &row);
    if (edge_budget_spent())
        return;

    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}
