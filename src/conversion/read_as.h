// The read of the C-type phase's table as every C type that "SQL to C:
// Bit" converts a bit into (--all-types).
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

// Selects testbool once for each row of read_as_types and reads each row's
// x as that C type, into a buffer and an indicator armed with the
// sentinels, with that BufferLength. Prints LINE_READ_AS_HEADING, one line
// per read ("Read as SQL_C_CHAR buffer 16, SQL_C_BIT: rc 0 SQLSTATE none
// bytes 31 00 orind 1") and LINE_READ_AS_END. The read of x gives its
// answer on its line and is not counted: a 22003 is the reference's
// answer to a 1-byte buffer. The select, the fetches, the read of w and
// the close go through the call check; a read stops after MAX_ROW_LINES
// rows, and a fetch that neither finds a row nor ends ends that read.
void read_table_as_every_c_type(SQLHSTMT hstmt);

// Under --all-types, the line after "connecting to" that names the mode
// and its counts ("all types: 19 C types, 19 SQL types, read as 20");
// nothing otherwise.
void print_all_types_mode();
