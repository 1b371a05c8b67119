// Reporting of failed ODBC calls: the return-code line, the place of the
// check and the diagnostic records of the handle, all on standard output.
#include "harness/check.h"
#include "conversion/report_lines.h"

#include "harness/secret_mask.h"

int error_counter = 0;
int edge_error_counter = 0;
int describe_error_counter = 0;

bool edge_phase_running = false;

namespace {

// A driver that never stops giving records is read no further than this
// many, by every reader of them.
constexpr SQLSMALLINT MAX_DIAG_RECORDS = 32;

// The sizes of a record's texts, and one byte more: a driver that leaves
// them without a NUL is read no further than the buffer it was given.
constexpr std::size_t SQLSTATE_SIZE = 6;
constexpr std::size_t MESSAGE_SIZE = 513;

volatile int *errorCounterCopy = nullptr;

bool edgeBudgetSpent = false;
bool describeBudgetSpent = false;

// Counts a failed call into a counter of its own, reports it, and spends
// that counter's budget (said once by budgetLine) on a hard error that
// finds the counter above maxErrors.
void report_counted_failure(int *counter, int maxErrors, bool *budgetSpent, const char *counterLine,
                            const char *budgetLine, SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line,
                            const char *file)
{
    (*counter)++;
    std::printf("%s%d\n", counterLine, *counter);
    check_error(handleType, handle, rc, line, file);
    if ((rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) && *counter > maxErrors && !*budgetSpent) {
        *budgetSpent = true;
        std::printf("%s\n", budgetLine);
    }
}

} // namespace

bool edge_budget_spent()
{
    return edgeBudgetSpent;
}

void report_edge_failure(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file)
{
    report_counted_failure(&edge_error_counter, MAX_EDGE_ERRORS, &edgeBudgetSpent, LINE_EDGE_COUNTER, LINE_EDGE_BUDGET,
                           handleType, handle, rc, line, file);
}

bool describe_budget_spent()
{
    return describeBudgetSpent;
}

void report_describe_failure(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file)
{
    report_counted_failure(&describe_error_counter, MAX_DESCRIBE_ERRORS, &describeBudgetSpent, LINE_DESCRIBE_COUNTER,
                           LINE_DESCRIBE_BUDGET, handleType, handle, rc, line, file);
}

void check_rc_at(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file)
{
    if ((rc & ~1) == 0)
        return;
    if (edge_phase_running) {
        report_edge_failure(handleType, handle, rc, line, file);
        return;
    }
    error_counter++;
    std::printf(LINE_COUNTER "%d\n", error_counter);
    if (errorCounterCopy != nullptr)
        *errorCounterCopy = error_counter;
    check_error(handleType, handle, rc, line, file);
    if ((rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) && error_counter > MAX_ERRORS) {
        std::printf(LINE_BUDGET "\n");
        std::exit(0);
    }
}

void copy_error_counter_to(volatile int *copy)
{
    errorCounterCopy = copy;
}

void check_error(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file)
{
    switch (rc) {
    case SQL_INVALID_HANDLE:
        std::printf(LINE_CHECK LINE_CHECK_INVALID_HANDLE "\n");
        break;
    case SQL_ERROR:
        std::printf(LINE_CHECK LINE_CHECK_ERROR "\n");
        break;
    case SQL_SUCCESS:
        break;
    case SQL_SUCCESS_WITH_INFO:
        std::printf(LINE_CHECK LINE_CHECK_WITH_INFO "\n");
        break;
    case SQL_NO_DATA:
        std::printf(LINE_CHECK LINE_CHECK_NO_DATA "\n");
        break;
    default:
        std::printf(LINE_CHECK LINE_CHECK_OTHER "%i\n", static_cast<int>(rc));
        break;
    }
    print_diag_records(handleType, handle, rc, line, file);
}

void print_diag_records(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file)
{
    SQLCHAR sqlstate[SQLSTATE_SIZE + 1] = {};
    SQLINTEGER sqlcode = 0;
    SQLCHAR buffer[MESSAGE_SIZE + 1] = {};
    SQLSMALLINT length = 0;

    std::printf(LINE_LOCATION "%d" LINE_LOCATION_FILE "%s" LINE_LOCATION_LINE "%d\n", static_cast<int>(rc), file, line);
    SQLSMALLINT recordNumber = 1;
    for (; recordNumber <= MAX_DIAG_RECORDS; recordNumber++) {
        SQLRETURN diagRc = SQLGetDiagRec(handleType, handle, recordNumber, sqlstate, &sqlcode, buffer,
                                         static_cast<SQLSMALLINT>(MESSAGE_SIZE), &length);
        if (diagRc != SQL_SUCCESS)
            return;
        sqlstate[SQLSTATE_SIZE - 1] = '\0';
        buffer[MESSAGE_SIZE] = '\0';
        std::printf(LINE_DIAG_STATE "%s\n", reinterpret_cast<const char *>(sqlstate));
        std::printf(LINE_DIAG_NATIVE "%ld\n", static_cast<long>(sqlcode));
        std::printf(LINE_DIAG_MESSAGE "%s \n", masked_message(reinterpret_cast<const char *>(buffer)));
    }
    // Records past the most shown: how many, as the header says, when it
    // says more than were shown; "unknown" when one more is there anyway.
    SQLINTEGER records = 0;
    if (SQL_SUCCEEDED(SQLGetDiagField(handleType, handle, 0, SQL_DIAG_NUMBER, &records, 0, nullptr)) &&
        records > MAX_DIAG_RECORDS) {
        std::printf(LINE_DIAG_LEFT_OUT "%ld\n", static_cast<long>(records - MAX_DIAG_RECORDS));
    } else if (SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, recordNumber, sqlstate, &sqlcode, buffer,
                                           static_cast<SQLSMALLINT>(MESSAGE_SIZE), &length))) {
        std::printf(LINE_DIAG_LEFT_OUT "unknown\n");
    }
}

void diag_sqlstates(SQLSMALLINT handleType, SQLHANDLE handle, char *states, std::size_t size)
{
    constexpr std::size_t STATE_LENGTH = 5;
    std::size_t used = 0;
    if (size == 0)
        return;
    states[0] = '\0';
    // No further than the states fit, and than the most records.
    for (SQLSMALLINT recordNumber = 1; recordNumber <= MAX_DIAG_RECORDS; recordNumber++) {
        SQLCHAR sqlstate[6] = {};
        SQLINTEGER native = 0;
        // The message buffer is print_diag_records' size: a driver may hand
        // a long message out in pieces of the buffer's length, one record
        // number each, as if each piece were a record of its own.
        SQLCHAR message[MESSAGE_SIZE] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc =
            SQLGetDiagRec(handleType, handle, recordNumber, sqlstate, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (sqlstate[0] == '\0')
            continue;
        const std::size_t separator = used == 0 ? 0 : 1;
        if (used + separator + STATE_LENGTH + 1 > size)
            break;
        if (separator != 0)
            states[used++] = ',';
        bool ended = false;
        for (std::size_t i = 0; i < STATE_LENGTH; i++) {
            const char c = static_cast<char>(sqlstate[i]);
            ended = ended || c == '\0';
            states[used++] = !ended && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) ? c : '?';
        }
        states[used] = '\0';
    }
    if (used == 0)
        std::snprintf(states, size, "none");
}
