// The execution path of the phases' inserts and selects: SQLExecDirect, or
// SQLPrepare and SQLExecute under --prepare, with the same bindings.
#include "conversion/execution.h"

#include "conversion/report_lines.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstdio>

namespace {

bool prepareOn = false;

} // namespace

void use_prepare(bool prepare)
{
    prepareOn = prepare;
}

bool prepare_on()
{
    return prepareOn;
}

void print_execution_path()
{
    if (prepareOn)
        std::printf(LINE_EXECUTION_PATH "SQLPrepare, SQLExecute\n");
}

SQLRETURN run_statement(SQLHSTMT hstmt, const char *text, int line, const char *file)
{
    if (!prepareOn) {
        SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(text), SQL_NTS);
        check_rc_at(SQL_HANDLE_STMT, hstmt, rc, line, file);
        return rc;
    }
    SQLRETURN rc = SQLPrepare(hstmt, odbc_text(text), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (!SQL_SUCCEEDED(rc)) {
        std::printf(LINE_PREPARE_FAILED "\n");
        return rc;
    }
    rc = SQLExecute(hstmt);
    check_rc_at(SQL_HANDLE_STMT, hstmt, rc, line, file);
    return rc;
}
