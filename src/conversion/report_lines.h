// The texts of the report lines that varnel's modes print and that
// varnel-report reads back: each piece is spelled here once, as a string
// literal that varnel's printf formats are built from and that the reader
// looks for. A new line form is a new entry here.
#pragma once

// The run's course.
#define LINE_CONNECTING "connecting to "
#define LINE_DISCONNECTING "disconnecting"
#define LINE_PORTABLE "portable SQL: "
// After a type's name on a "portable SQL: " line: "portable SQL:
// SQL_WCHAR left out: no column type of the data source".
#define LINE_PORTABLE_LEFT_OUT " left out: no column type of the data source"

// The call check's report of a failed call: the counter, the line naming
// the return code, the place of the check and each diagnostic record, and
// the end of a run whose budget is spent.
#define LINE_COUNTER "error counter: "
#define LINE_CHECK "check_error> "
#define LINE_CHECK_INVALID_HANDLE "SQL_INVALID HANDLE "
#define LINE_CHECK_ERROR "SQL_ERROR"
#define LINE_CHECK_WITH_INFO " SQL_SUCCESS_WITH_INFO"
#define LINE_CHECK_NO_DATA "SQL_NO_DATA_FOUND"
#define LINE_CHECK_OTHER "Received rc from api rc="
#define LINE_LOCATION "return code = "
#define LINE_LOCATION_FILE " reported from file: "
#define LINE_LOCATION_LINE ", line: "
#define LINE_DIAG_STATE "SQLSTATE: "
#define LINE_DIAG_NATIVE "Native Error Code: "
#define LINE_DIAG_MESSAGE "buffer: "
// After the most records a failure shows: how many more the driver had
// ("diagnostic records left out: 8"), or "unknown" where it did not say.
#define LINE_DIAG_LEFT_OUT "diagnostic records left out: "
#define LINE_BUDGET "max errors, exiting"

// The two phases: their banners, the line of each insert, the headings of
// the read-back and its end.
#define LINE_BANNER_TRUE "===Bool value is TRUE==="
#define LINE_BANNER_FALSE "===Bool value is FALSE==="
#define LINE_C_INSERT "Inserting c type "
#define LINE_C_INSERT_TYPE " SQL type SQL_BIT orind "
#define LINE_SQL_TITLE "Inserting and fetching into SQL_C_BIT from supported data types"
#define LINE_SQL_RULE "---------------------------------------------------------------"
#define LINE_SQL_INSERT "Inserting c type SQL_C_BIT SQL val "
#define LINE_FETCHING_PASS "Fetching bool table"
#define LINE_FETCHING "Fetching c type SQL_C_BIT SQL type "
#define LINE_EOD "EOD"

// A row line: "NAME: x is <V> with orind I", and the forms the buffer
// layer gives its fields when it decodes them: a field that kept its
// sentinel, a value whose second byte was written, an indicator of which
// only the low 32 bits were, a name buffer left alone.
#define LINE_ROW_VALUE ": x is "
#define LINE_ROW_INDICATOR " with orind "
#define LINE_NOT_WRITTEN "not written"
#define LINE_TWO_BYTES " (2 bytes written)"
#define LINE_LOW_32_BITS " (low 32 bits only)"
#define LINE_NAME_NOT_WRITTEN "(name not written)"

// The lines after "connecting to" that name a read mode.
#define LINE_SENTINELS "sentinels: "
#define LINE_READ_PATH "read path: "

// The line after "connecting to" that names the execution path of the
// inserts and selects under --prepare, and the line after a check of a
// failed SQLPrepare: that statement was not executed.
#define LINE_EXECUTION_PATH "execution path: "
#define LINE_PREPARE_FAILED "prepare failed, not executed"

// The array paths (--arrays): the line after "connecting to" that names
// them ("arrays: parameter arrays of 3 rows (TRUE, FALSE, NULL),
// column-wise; block cursors of 4 rows, row-wise"), what w appends to the
// name of a parameter array's second and third rows, the line after each
// parameter array's execute and the one after each fetch of a block cursor
// ("array: processed 3, status 0 0 0", "block: fetched 4, status 0 0 0 0"),
// a status entry the driver left at its pattern, and the guard after a
// block row's bit.
#define LINE_ARRAYS "arrays: "
#define LINE_ARRAYS_PARAMETERS "parameter arrays of "
#define LINE_ARRAYS_BLOCKS " rows (TRUE, FALSE, NULL), column-wise; block cursors of "
#define LINE_ARRAYS_END " rows, row-wise"
#define LINE_ARRAY_ROW_FALSE " FALSE"
#define LINE_ARRAY_ROW_NULL " NULL"
#define LINE_ARRAY "array: processed "
#define LINE_BLOCK "block: fetched "
#define LINE_ARRAY_STATUS ", status "
#define LINE_ARRAY_ENTRY_KEPT "-"
// After a parameter array whose child's end varnel could not learn (the
// wait failed): "arrays: the child's status is lost: No child processes".
#define LINE_ARRAY_CHILD_LOST "arrays: the child's status is lost: "
// After the failed connect of the child that sends the parameter arrays:
// the pass's rows are then sent one by one, as without --arrays.
#define LINE_ARRAY_CHILD_NOT_CONNECTED "arrays: the child could not connect"
#define LINE_GUARD_BIT "the bit of "

// After an insert whose parameter wrote past its value, or into the name.
#define LINE_GUARD "guard after "
#define LINE_GUARD_NAME "the name of "
#define LINE_GUARD_END " overwritten"

// The last line of a run that the driver's crash ended, after the lines of
// the call it crashed in: "crashed: signal 11 during the last call".
#define LINE_CRASHED "crashed: signal "
#define LINE_CRASHED_END " during the last call"

// The end of a read-back that never ends.
#define LINE_STOPPED "stopped after "
#define LINE_STOPPED_END " rows"

// The edge phase.
#define LINE_EDGE_BANNER "===Edge values==="
#define LINE_EDGE_SENDING "Edge values sent as SQL_BIT"
#define LINE_EDGE_SEND "Edge send "
#define LINE_EDGE_INSERT ": insert rc "
#define LINE_EDGE_BIND ": bind rc "
#define LINE_EDGE_STATES " SQLSTATE "
#define LINE_EDGE_NO_STATE "none"
#define LINE_EDGE_STORED_HEADING "Edge values sent, read as text"
#define LINE_EDGE_STORED "Edge stored "
#define LINE_EDGE_STORED_TEXT ": "
#define LINE_EDGE_READING "Edge values read as SQL_C_BIT from "
#define LINE_EDGE_READ "Edge read "
#define LINE_EDGE_READ_RC ": rc "
#define LINE_EDGE_READ_VALUE " x is "
#define LINE_EDGE_READ_STORED " stored "
// After the name of a NULL read without an indicator pointer; its line has
// no " with orind " field: "Edge read SQL_SMALLINT NULL without indicator:
// rc -1 SQLSTATE 22002 x is <not written> stored NULL".
#define LINE_EDGE_NO_INDICATOR " without indicator"
#define LINE_EDGE_READ_END "Edge read end"
#define LINE_EDGE_END "Edge values end"
#define LINE_EDGE_COUNTER "edge error counter: "
#define LINE_EDGE_BUDGET "edge phase: max errors, the edge phase ends"

// What a text read of the column gave: "<TEXT>" with every byte outside
// printable ASCII, and the backslash, as \xNN; "NULL"; or the failed read.
#define LINE_TEXT_NULL "NULL"
#define LINE_TEXT_NOT_READ "not read, rc "

// The read of the C-type phase's table as every C type (--all-types): its
// heading, one line per row and C type ("Read as SQL_C_CHAR buffer 16,
// SQL_C_BIT: rc 0 SQLSTATE none bytes 31 00 orind 1", its SQLSTATEs and
// its "none" as an edge line's, the bytes in hex up to the last that lost
// the sentinel, "none" for no byte, the indicator decoded as a row line's
// under --sentinels), and its end. The line after "connecting to" that
// names the mode: "all types: 19 C types, 19 SQL types, read as 20".
#define LINE_ALL_TYPES "all types: "
#define LINE_ALL_TYPES_C " C types, "
#define LINE_ALL_TYPES_SQL " SQL types, read as "
#define LINE_READ_AS_HEADING "Reading the table as every C type"
#define LINE_READ_AS "Read as "
#define LINE_READ_AS_BUFFER " buffer "
#define LINE_READ_AS_ROW ", "
#define LINE_READ_AS_BYTES " bytes "
#define LINE_READ_AS_INDICATOR " orind "
#define LINE_READ_AS_END "Read as end"

// The descriptions (--describe): the type info of SQL_BIT and of the bit
// column's type, the description of x after each select of the read-back,
// the row line's SQL_C_DEFAULT read, the description of the insert's
// parameter 2, and the describe calls' own counter and budget. A field
// whose call failed reads "failed"; an SQL type prints as its header name
// (sql_type_header_name) or, for a code without one, as its number.
#define LINE_DESCRIBE_TYPE_INFO "Type info of "
#define LINE_DESCRIBE_TYPE_INFO_ALL " in SQL_ALL_TYPES"
#define LINE_DESCRIBE_TYPE_ROW "Type info "
#define LINE_DESCRIBE_DATA_TYPE " DATA_TYPE "
#define LINE_DESCRIBE_COLUMN_SIZE " COLUMN_SIZE "
#define LINE_DESCRIBE_UNSIGNED_ATTRIBUTE " UNSIGNED_ATTRIBUTE "
#define LINE_DESCRIBE_SQL_DATA_TYPE " SQL_DATA_TYPE "
#define LINE_DESCRIBE_TYPE_INFO_END "Type info end"
#define LINE_DESCRIBE_COLUMN "Described x: columns "
#define LINE_DESCRIBE_TYPE " type "
#define LINE_DESCRIBE_SIZE " size "
#define LINE_DESCRIBE_DIGITS " digits "
#define LINE_DESCRIBE_NULLABLE " nullable "
#define LINE_DESCRIBE_CONCISE_TYPE " CONCISE_TYPE "
#define LINE_DESCRIBE_TYPE_NAME " TYPE_NAME "
#define LINE_DESCRIBE_OCTET_LENGTH " OCTET_LENGTH "
#define LINE_DESCRIBE_DISPLAY_SIZE " DISPLAY_SIZE "
#define LINE_DESCRIBE_LENGTH " LENGTH "
#define LINE_DESCRIBE_PRECISION " PRECISION "
#define LINE_DESCRIBE_SCALE " SCALE "
#define LINE_DESCRIBE_UNSIGNED " UNSIGNED "
#define LINE_DESCRIBE_PARAMETER "Described parameter 2: "
#define LINE_DESCRIBE_PARAMS "params "
#define LINE_DESCRIBE_NOT_SUPPORTED "SQLDescribeParam not supported"
#define LINE_DESCRIBE_NOT_PREPARED "not prepared"
#define LINE_DESCRIBE_FAILED "failed"
#define LINE_DEFAULT " default "
#define LINE_DEFAULT_AS " as "
#define LINE_DEFAULT_NOTHING "nothing"
#define LINE_DESCRIBE_COUNTER "describe error counter: "
#define LINE_DESCRIBE_BUDGET "describe: max errors, no more describe calls"
