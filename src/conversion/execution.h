// The execution path of the phases' inserts and selects: direct
// (SQLExecDirect), or prepared and then executed (SQLPrepare, SQLExecute)
// under --prepare. Every phase runs those statements through
// RUN_STATEMENT_CHECK_RC, so that the path is chosen in one place.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

// Switches --prepare on for the rest of the process; off until then.
void use_prepare(bool prepare);
bool prepare_on();

// The line after "connecting to" that names the execution path under
// --prepare; nothing in a run without it.
void print_execution_path();

// Runs text on hstmt and returns the result of the call that executed it.
// Direct: SQLExecDirect, checked as if the call check stood at line of
// file. Under --prepare: SQLPrepare, checked here, then SQLExecute,
// checked at line of file; a prepare that did not succeed is followed by
// "prepare failed, not executed" and no SQLExecute, and its result is
// returned. Inside the edge phase the checks are the edge phase's.
SQLRETURN run_statement(SQLHSTMT hstmt, const char *text, int line, const char *file);

// Runs text as run_statement does, with the call check of the execution
// standing where this is written.
#define RUN_STATEMENT_CHECK_RC(hstmt, text) run_statement((hstmt), (text), __LINE__, __FILE__)
