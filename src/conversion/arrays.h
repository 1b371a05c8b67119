// The array paths (--arrays): the C-type phase's TRUE pass sends each C
// type as one parameter array of three rows, TRUE, FALSE and NULL, bound
// column-wise; every read-back fetches a block cursor of four rows bound
// row-wise, one struct per row. The attributes that make either path are
// set back to one row after each use, so every other statement runs
// single-row. Every call goes through the call check.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

// The rows of a parameter array and of a block cursor.
inline constexpr int PARAMETER_ARRAY_ROWS = 3;
inline constexpr int BLOCK_CURSOR_ROWS = 4;

// What w names the rows of a parameter array after the C type: the first
// row bare ("SQL_C_SHORT"), the others with their value appended
// ("SQL_C_SHORT FALSE", "SQL_C_SHORT NULL").
extern const char *const PARAMETER_ARRAY_ROW_SUFFIXES[PARAMETER_ARRAY_ROWS];

// Switches the array paths on for the rest of the process; off until then.
// The settings are those of the run's connection, kept (not copied) for
// the connection of run_parameter_arrays.
struct connection_settings {
    const char *dataSource;
    const char *user;
    const char *password;
};
void use_arrays(bool arrays, const connection_settings &settings);
bool arrays_on();

// The line after "connecting to" that names the array paths under
// --arrays; nothing in a run without it.
void print_arrays_mode();

// Inserts one C type as a parameter array into the test table, on the
// execution path of the run: w names the rows after cTypeName, row 0
// holds trueValue, row 1 falseValue, row 2 trueValue again with the
// indicator SQL_NULL_DATA, so that a driver that sends the value of a NULL
// row stores a 1; valueIndicator is the indicator of rows 0 and 1 (0, or
// SQL_NTS for text), each value size bytes. Prints the insert's line as a
// single row's, then "array: processed 3, status 0 0 0" (a count kept at
// its pattern "not written", a single status entry "-", all of them "not
// written") and, under --sentinels, the guard lines of the values and the
// names. Sets the statement back to single rows; the buffers stay bound
// and valid until the next call.
void insert_parameter_array(SQLHSTMT hstmt, const char *cTypeName, SQLSMALLINT cType, const void *trueValue,
                            const void *falseValue, std::size_t size, SQLLEN valueIndicator);

// Runs send for each of the rows 0 to rows - 1, the parameter arrays of a
// pass, on a statement of a connection of its own, in a child process: a
// driver that crashes on an array (MariaDB's on text sent as SQL_BIT) ends
// that child, which prints "crashed: signal N during the last call" (or
// the parent does, for a child killed outright), and a new child sends the
// rows after it, so that a crash costs one array. Each child's failed
// calls are counted on in the run's counter, handed back after each row; a
// child whose budget is spent ends the run as the budget does. A child
// that can't connect sends nothing and says so in one line ("arrays: the
// child could not connect"); then, and where a child crashed before its
// first row, the answer is false, and the caller sends the pass row by
// row. Without fork() (Windows) send runs in this process on hstmt.
bool run_parameter_arrays(SQLHSTMT hstmt, int rows, void (*send)(SQLHSTMT, int, void *), void *context);

// Reads the open result of the read-back through a block cursor and
// prints, after each fetch, "block: fetched N, status S S S S" and the row
// line of each row it holds, "EOD" after the last; then sets the
// statement back to single rows and undoes the bindings. A failed fetch
// is reported and, unless it failed on a row's data, ends the read. After
// MAX_ROW_LINES rows, or as many fetches, it stops as the other reads do.
void read_rows_with_block_cursor(SQLHSTMT hstmt);
