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
