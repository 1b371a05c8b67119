// The descriptions (--describe): what the driver says a boolean is. Its type
// info for SQL_BIT, the description of x after each select of the
// read-back, x read a second time as SQL_C_DEFAULT, and the description of
// the insert's parameter 2. Every call goes through DESCRIBE_CHECK_RC, on
// a budget of its own: once it is spent no more describe calls are made,
// and the rest of the run goes on as it would without them.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

#include <cstddef>

// Switches the descriptions on for the rest of the process; off until then.
void use_describe(bool on);
bool describe_on();

// The lines of SQLGetTypeInfo(SQL_BIT), then those rows of
// SQLGetTypeInfo(SQL_ALL_TYPES) whose TYPE_NAME is x's column type in the
// bit table (letter case aside), then "Type info end". Also asks
// SQLGetFunctions whether SQLDescribeParam is there. Each cursor is closed
// after its rows; a failed read prints "failed" in its field.
void describe_types(SQLHDBC hdbc, SQLHSTMT hstmt);

// The line of x, column 2 of the read-back's open result: SQLNumResultCols,
// SQLDescribeCol and eight fields of SQLColAttribute. Called after the
// select and before the first fetch; does nothing once the budget is spent.
void describe_result_column(SQLHSTMT hstmt);

// What the read of column 3 as SQL_C_DEFAULT left in its armed buffers.
inline constexpr std::size_t DEFAULT_BUFFER_SIZE = 16;
struct default_read {
    bool made; // false: no call, and no field on the row line
    SQLRETURN rc;
    unsigned char bytes[DEFAULT_BUFFER_SIZE];
    SQLLEN indicator;
    char sqlstates[64];
};

// Reads column 3 of the fetched row as SQL_C_DEFAULT into a buffer armed
// with the buffer sentinel, its indicator with the indicator sentinel.
// Column 3 comes after every column a read-back binds, so SQLGetData may
// take it on either read path.
void read_default_column(SQLHSTMT hstmt, default_read *read);

// The row line's part for that read: " default <01> with orind 1 as
// SQL_C_BIT", the bytes up to the last one the driver changed; "not
// written", "NULL" or "nothing" where that is what came, and "not read,
// rc R SQLSTATE S" for a failed read. Nothing for a read not made.
void print_default_field(const default_read *read);

// Prepares the test table's insert and describes its parameter 2, one
// line, then closes the statement; says so when SQLDescribeParam is not
// supported or the prepare failed. Does nothing once the budget is spent.
void describe_insert_parameter(SQLHSTMT hstmt);
