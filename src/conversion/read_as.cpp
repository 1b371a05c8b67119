// The "Read as" read of --all-types: the rows the C-type phase's TRUE pass
// stored, read as each C type of the "SQL to C: Bit" table, with the bytes
// each read wrote into an armed buffer, its indicator and its SQLSTATEs.
#include "conversion/read_as.h"

#include "conversion/catalogues.h"
#include "conversion/execution.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"

#include <cstdio>

namespace {

// Room for the SQLSTATEs of the read's records, as diag_sqlstates joins them.
constexpr std::size_t STATES_SIZE = 48;

// w's buffer: the longest name of any mode and its NUL.
constexpr std::size_t NAME_SIZE = 24;

// The bytes the read wrote: those up to the last one that lost the
// sentinel, in hex; "none" when every byte kept it.
void print_written_bytes(const unsigned char *buffer)
{
    std::size_t written = READ_AS_BUFFER_SIZE;
    while (written > 0 && buffer[written - 1] == BUFFER_SENTINEL)
        written--;
    std::printf(LINE_READ_AS_BYTES);
    if (written == 0)
        std::printf(LINE_EDGE_NO_STATE);
    for (std::size_t i = 0; i < written; i++)
        std::printf(i == 0 ? "%02X" : " %02X", buffer[i]);
}

// Reads x of the row the cursor stands on as entry's C type and prints
// its line. A failed read of w is the call check's and the line goes on
// with what its buffer holds.
void read_row_as(SQLHSTMT hstmt, const read_as_entry &entry)
{
    unsigned char name[NAME_SIZE] = {};
    SQLLEN nameInd = SQL_NTS;
    arm_buffer(name, sizeof name, sentinels_on());
    SQLRETURN rc = SQLGetData(hstmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    unsigned char value[READ_AS_BUFFER_SIZE];
    SQLLEN indicator = 0;
    arm_buffer(value, sizeof value, true);
    arm_indicator(&indicator, true);
    char sqlstates[STATES_SIZE] = LINE_EDGE_NO_STATE;
    rc = SQLGetData(hstmt, 2, static_cast<SQLSMALLINT>(entry.code), value, entry.bufferLength, &indicator);
    if (rc != SQL_SUCCESS)
        diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, sizeof sqlstates);

    std::printf(LINE_READ_AS "%s" LINE_READ_AS_BUFFER "%d" LINE_READ_AS_ROW, entry.name, entry.bufferLength);
    print_name_field(name, sizeof name, sentinels_on());
    std::printf(LINE_EDGE_READ_RC "%d" LINE_EDGE_STATES "%s", static_cast<int>(rc), sqlstates);
    print_written_bytes(value);
    std::printf(LINE_READ_AS_INDICATOR);
    print_indicator_field(indicator, true);
    std::printf("\n");
}

void read_as(SQLHSTMT hstmt, const read_as_entry &entry)
{
    SQLRETURN rc = RUN_STATEMENT_CHECK_RC(hstmt, select_statement());
    if (!SQL_SUCCEEDED(rc))
        return;
    for (int rowLines = 0;;) {
        rc = SQLFetch(hstmt);
        if (rc == SQL_NO_DATA)
            break;
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (!fetch_found_a_row(rc))
            break;
        read_row_as(hstmt, entry);
        if (row_lines_spent(++rowLines))
            break;
    }
    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

} // namespace

void print_all_types_mode()
{
    if (all_types_on())
        std::printf(LINE_ALL_TYPES "%d" LINE_ALL_TYPES_C "%d" LINE_ALL_TYPES_SQL "%d\n", c_type_count(),
                    sql_type_count(), READ_AS_COUNT);
}

void read_table_as_every_c_type(SQLHSTMT hstmt)
{
    std::printf(LINE_READ_AS_HEADING "\n");
    for (const read_as_entry &entry : read_as_types)
        read_as(hstmt, entry);
    std::printf(LINE_READ_AS_END "\n");
}
