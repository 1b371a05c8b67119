// The read-back of the test table: every row of testbool with x read as SQL_C_BIT.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

// Prints the heading named after sqlType, one line per row and "EOD" at the
// end, then closes the cursor. A failed select or read is reported by the
// call check and the read-back goes on; a fetch that answers neither a row
// nor SQL_NO_DATA ends the loop without "EOD", unreported and uncounted
// (under --bindcol reported, and a fetch that failed on a row's data still
// prints the row). After MAX_ROW_LINES rows the loop ends with "stopped
// after 1000 rows" and nothing counted: a cursor that never moves on.
void fetch_testbool(SQLHSTMT hstmt, SQLSMALLINT sqlType);

// Whether this row line was the last one a read may print (MAX_ROW_LINES,
// a cursor that never moves on); says so with "stopped after 1000 rows".
bool row_lines_spent(int rowLines);

// Whether a read goes on after this fetch: only a fetch that found a row
// moves on. Any other answer (no cursor, a fetch still executing or waiting
// for data, a code ODBC does not know) would come again on every fetch.
bool fetch_found_a_row(SQLRETURN fetchRc);

// Whether the failed fetch's first record is of a row's data (class 22,
// or 07 for a type it would not convert): the cursor stands on that row
// and the next fetch moves on. No record, or any other class, is not.
bool fetch_failed_on_the_row(SQLHSTMT hstmt);
