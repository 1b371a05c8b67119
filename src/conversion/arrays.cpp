// The array paths of --arrays: the buffers of a parameter array and of a
// block cursor, the attributes that make them and set them back, and the
// lines that say what the driver wrote into the status arrays, the counts
// and every row. The counts and the status arrays are always armed with a
// pattern, so that one a driver never writes shows as "not written"; the
// rows' buffers and the bytes between a row's fields are armed under
// --sentinels, as the other reads' buffers are.
#include "conversion/arrays.h"

#include "conversion/describe.h"
#include "conversion/execution.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"

#include "harness/crash_line.h"
#include "harness/odbc_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

const char *const PARAMETER_ARRAY_ROW_SUFFIXES[PARAMETER_ARRAY_ROWS] = {"", LINE_ARRAY_ROW_FALSE, LINE_ARRAY_ROW_NULL};

namespace {

bool arraysOn = false;
connection_settings arraySettings = {"", "", ""};

// w's room in each row of the names.
constexpr std::size_t ARRAY_NAME_ROOM = 24;

// The largest value a parameter array holds in one row: SQL_NUMERIC_STRUCT.
constexpr std::size_t LARGEST_ELEMENT = sizeof(SQL_NUMERIC_STRUCT);

// A status entry's pattern: the indicator sentinel in both bytes, which is
// no status the reference defines.
constexpr SQLUSMALLINT STATUS_PATTERN = INDICATOR_SENTINEL * 0x101U;

// The parameter array's buffers, each followed by its guard, and what the
// driver reports about it.
struct parameter_buffers {
    char names[PARAMETER_ARRAY_ROWS * ARRAY_NAME_ROOM + GUARD_SIZE];
    char copied[PARAMETER_ARRAY_ROWS * ARRAY_NAME_ROOM];
    SQLLEN nameIndicators[PARAMETER_ARRAY_ROWS];
    alignas(8) unsigned char values[PARAMETER_ARRAY_ROWS * LARGEST_ELEMENT + GUARD_SIZE];
    std::size_t valuesSize;
    SQLLEN valueIndicators[PARAMETER_ARRAY_ROWS];
    SQLUSMALLINT status[PARAMETER_ARRAY_ROWS];
    SQLULEN processed;
};

parameter_buffers parameters;

// One row of a block cursor, bound row-wise: w, its indicator, the one
// byte of x as SQL_C_BIT, the bytes up to x's indicator, and under
// --describe x once more as SQL_C_DEFAULT. The value field of the row
// line is the bit and the byte after it, as the single-row reads' two-byte
// buffer; a write into the bytes after that is a guard's.
constexpr std::size_t BLOCK_NAME_SIZE = 20;
struct block_row {
    SQLCHAR name[BLOCK_NAME_SIZE];
    SQLLEN nameInd;
    unsigned char bit;
    unsigned char afterBit[sizeof(SQLLEN) - 1];
    SQLLEN bitInd;
    unsigned char defaultBytes[DEFAULT_BUFFER_SIZE];
    SQLLEN defaultInd;
};

struct block_buffers {
    block_row rows[BLOCK_CURSOR_ROWS];
    SQLUSMALLINT status[BLOCK_CURSOR_ROWS];
    SQLULEN fetched;
};

block_buffers block;

bool count_written(const SQLULEN *count)
{
    return !all_bytes_are(count, sizeof *count, INDICATOR_SENTINEL);
}

// " processed 3" or " processed not written", then ", status 0 0 0": each
// entry's number, "-" for one kept at its pattern, "not written" for all.
void print_count_and_status(const char *countName, const SQLULEN *count, const SQLUSMALLINT *status, int entries)
{
    std::printf("%s", countName);
    if (count_written(count))
        std::printf("%llu", static_cast<unsigned long long>(*count));
    else
        std::printf(LINE_NOT_WRITTEN);
    std::printf(LINE_ARRAY_STATUS);
    bool anyWritten = false;
    for (int i = 0; i < entries; i++)
        anyWritten = anyWritten || status[i] != STATUS_PATTERN;
    if (!anyWritten) {
        std::printf(LINE_NOT_WRITTEN "\n");
        return;
    }
    for (int i = 0; i < entries; i++) {
        if (status[i] == STATUS_PATTERN)
            std::printf(i == 0 ? LINE_ARRAY_ENTRY_KEPT : " " LINE_ARRAY_ENTRY_KEPT);
        else
            std::printf(i == 0 ? "%u" : " %u", static_cast<unsigned>(status[i]));
    }
    std::printf("\n");
}

void set_pointer_attribute(SQLHSTMT hstmt, SQLINTEGER attribute, SQLPOINTER value)
{
    SQLRETURN rc = SQLSetStmtAttr(hstmt, attribute, value, 0);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

void set_count_attribute(SQLHSTMT hstmt, SQLINTEGER attribute, SQLULEN value)
{
    // An integer attribute goes in the pointer argument, as ODBC has it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    SQLRETURN rc = SQLSetStmtAttr(hstmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

// Every field of the block armed for the next fetch: the counts and the
// status always, the rows with their sentinels under --sentinels and
// zeroed without, SQL_C_DEFAULT's buffer always, as its single-row read.
void arm_block()
{
    std::memset(&block.fetched, INDICATOR_SENTINEL, sizeof block.fetched);
    for (SQLUSMALLINT &entry : block.status)
        entry = STATUS_PATTERN;
    for (block_row &row : block.rows) {
        if (sentinels_on()) {
            arm_buffer(row.name, sizeof row.name, true);
            arm_indicator(&row.nameInd, true);
            arm_buffer(&row.bit, sizeof row.bit, true);
            arm_buffer(row.afterBit, sizeof row.afterBit, true);
            arm_indicator(&row.bitInd, true);
        } else {
            std::memset(row.name, 0, sizeof row.name);
            row.nameInd = 0;
            row.bit = 0;
            std::memset(row.afterBit, 0, sizeof row.afterBit);
            row.bitInd = 0;
        }
        arm_buffer(row.defaultBytes, sizeof row.defaultBytes, true);
        arm_indicator(&row.defaultInd, true);
    }
}

// The rows a fetch holds: the rows fetched when the driver said how many,
// else those whose status says a row is there, else all of them.
int rows_in_block()
{
    if (count_written(&block.fetched))
        return block.fetched < BLOCK_CURSOR_ROWS ? static_cast<int>(block.fetched) : BLOCK_CURSOR_ROWS;
    int rows = 0;
    bool anyStatus = false;
    for (SQLUSMALLINT entry : block.status) {
        if (entry == STATUS_PATTERN)
            continue;
        anyStatus = true;
        if (entry != SQL_ROW_NOROW)
            rows++;
    }
    return anyStatus ? rows : BLOCK_CURSOR_ROWS;
}

void print_block_row(const block_row &row)
{
    std::uint16_t value = 0;
    unsigned char valueBytes[sizeof value] = {row.bit, row.afterBit[0]};
    std::memcpy(&value, valueBytes, sizeof value);
    print_row_fields(row.name, sizeof row.name, value, row.bitInd);
    if (describe_on()) {
        default_read defaultRead = {};
        defaultRead.made = true;
        defaultRead.rc = SQL_SUCCESS;
        std::memcpy(defaultRead.bytes, row.defaultBytes, sizeof defaultRead.bytes);
        defaultRead.indicator = row.defaultInd;
        print_default_field(&defaultRead);
    }
    std::printf("\n");
    if (sentinels_on() && !all_bytes_are(row.afterBit + 1, sizeof row.afterBit - 1, BUFFER_SENTINEL)) {
        std::printf(LINE_GUARD LINE_GUARD_BIT);
        print_name_field(row.name, sizeof row.name, true);
        std::printf(LINE_GUARD_END "\n");
    }
}

// Binds the block's columns; false when a bind failed in the edge phase
// whose budget it spent.
bool bind_block(SQLHSTMT hstmt)
{
    block_row &first = block.rows[0];
    SQLRETURN rc = SQLBindCol(hstmt, 1, SQL_C_CHAR, first.name, sizeof first.name, &first.nameInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (edge_budget_spent())
        return false;
    rc = SQLBindCol(hstmt, 2, SQL_C_BIT, &first.bit, sizeof first.bit, &first.bitInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (edge_budget_spent())
        return false;
    if (describe_on()) {
        rc = SQLBindCol(hstmt, 3, SQL_C_DEFAULT, first.defaultBytes, sizeof first.defaultBytes, &first.defaultInd);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (edge_budget_spent())
            return false;
    }
    set_count_attribute(hstmt, SQL_ATTR_ROW_BIND_TYPE, sizeof(block_row));
    set_count_attribute(hstmt, SQL_ATTR_ROW_ARRAY_SIZE, static_cast<SQLULEN>(BLOCK_CURSOR_ROWS));
    set_pointer_attribute(hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &block.fetched);
    set_pointer_attribute(hstmt, SQL_ATTR_ROW_STATUS_PTR, block.status);
    return !edge_budget_spent();
}

void unbind_block(SQLHSTMT hstmt)
{
    set_count_attribute(hstmt, SQL_ATTR_ROW_ARRAY_SIZE, 1);
    set_count_attribute(hstmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
    set_pointer_attribute(hstmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    set_pointer_attribute(hstmt, SQL_ATTR_ROW_STATUS_PTR, nullptr);
    if (edge_budget_spent())
        return;
    SQLRETURN rc = SQLFreeStmt(hstmt, SQL_UNBIND);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

} // namespace

void use_arrays(bool arrays, const connection_settings &settings)
{
    arraysOn = arrays;
    arraySettings = settings;
}

bool arrays_on()
{
    return arraysOn;
}

void print_arrays_mode()
{
    if (arraysOn)
        std::printf(LINE_ARRAYS LINE_ARRAYS_PARAMETERS "%d" LINE_ARRAYS_BLOCKS "%d" LINE_ARRAYS_END "\n",
                    PARAMETER_ARRAY_ROWS, BLOCK_CURSOR_ROWS);
}

namespace {

void fill_parameter_array(const char *name, const void *trueValue, const void *falseValue, std::size_t size,
                          SQLLEN valueIndicator)
{
    if (size > LARGEST_ELEMENT)
        size = LARGEST_ELEMENT;
    std::memset(parameters.copied, 0, sizeof parameters.copied);
    for (int row = 0; row < PARAMETER_ARRAY_ROWS; row++) {
        std::snprintf(parameters.copied + static_cast<std::size_t>(row) * ARRAY_NAME_ROOM, ARRAY_NAME_ROOM, "%s%s",
                      name, PARAMETER_ARRAY_ROW_SUFFIXES[row]);
        parameters.nameIndicators[row] = SQL_NTS;
    }
    std::memcpy(parameters.names, parameters.copied, sizeof parameters.copied);
    std::memset(parameters.names + sizeof parameters.copied, BUFFER_SENTINEL, GUARD_SIZE);

    std::memcpy(parameters.values, trueValue, size);
    std::memcpy(parameters.values + size, falseValue, size);
    std::memcpy(parameters.values + 2 * size, trueValue, size);
    std::memset(parameters.values + PARAMETER_ARRAY_ROWS * size, BUFFER_SENTINEL, GUARD_SIZE);
    parameters.valuesSize = PARAMETER_ARRAY_ROWS * size;
    parameters.valueIndicators[0] = valueIndicator;
    parameters.valueIndicators[1] = valueIndicator;
    parameters.valueIndicators[2] = SQL_NULL_DATA;
}

void set_parameter_array(SQLHSTMT hstmt)
{
    std::memset(&parameters.processed, INDICATOR_SENTINEL, sizeof parameters.processed);
    for (SQLUSMALLINT &entry : parameters.status)
        entry = STATUS_PATTERN;
    set_count_attribute(hstmt, SQL_ATTR_PARAMSET_SIZE, static_cast<SQLULEN>(PARAMETER_ARRAY_ROWS));
    set_pointer_attribute(hstmt, SQL_ATTR_PARAM_STATUS_PTR, parameters.status);
    set_pointer_attribute(hstmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &parameters.processed);
}

void finish_parameter_array(SQLHSTMT hstmt, const char *name)
{
    print_count_and_status(LINE_ARRAY, &parameters.processed, parameters.status, PARAMETER_ARRAY_ROWS);
    if (sentinels_on()) {
        if (!all_bytes_are(parameters.values + parameters.valuesSize, GUARD_SIZE, BUFFER_SENTINEL))
            std::printf(LINE_GUARD "%s" LINE_GUARD_END "\n", name);
        if (std::memcmp(parameters.names, parameters.copied, sizeof parameters.copied) != 0 ||
            !all_bytes_are(parameters.names + sizeof parameters.copied, GUARD_SIZE, BUFFER_SENTINEL))
            std::printf(LINE_GUARD LINE_GUARD_NAME "%s" LINE_GUARD_END "\n", name);
    }
    set_count_attribute(hstmt, SQL_ATTR_PARAMSET_SIZE, 1);
    set_pointer_attribute(hstmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr);
    set_pointer_attribute(hstmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr);
}

} // namespace

void insert_parameter_array(SQLHSTMT hstmt, const char *cTypeName, SQLSMALLINT cType, const void *trueValue,
                            const void *falseValue, std::size_t size, SQLLEN valueIndicator)
{
    fill_parameter_array(cTypeName, trueValue, falseValue, size, valueIndicator);
    std::printf(LINE_C_INSERT "%s" LINE_C_INSERT_TYPE "%lld ", cTypeName, static_cast<long long>(valueIndicator));
    // w's column size holds the longest of the three names.
    SQLRETURN rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, ARRAY_NAME_ROOM - 1, 0,
                                    parameters.names, ARRAY_NAME_ROOM, parameters.nameIndicators);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, cType, SQL_BIT, 1, 0, parameters.values, static_cast<SQLLEN>(size),
                          parameters.valueIndicators);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    std::printf("(%lld)\n", static_cast<long long>(parameters.valueIndicators[0]));

    set_parameter_array(hstmt);
    RUN_STATEMENT_CHECK_RC(hstmt, insert_statement());
    finish_parameter_array(hstmt, cTypeName);
}

void read_rows_with_block_cursor(SQLHSTMT hstmt)
{
    if (!bind_block(hstmt))
        return;
    for (int rowLines = 0;;) {
        arm_block();
        SQLRETURN fetchRc = SQLFetch(hstmt);
        if (fetchRc == SQL_NO_DATA) {
            std::printf(LINE_EOD "\n");
            break;
        }
        CHECK_RC(SQL_HANDLE_STMT, hstmt, fetchRc);
        if (edge_budget_spent())
            return;
        if (!fetch_found_a_row(fetchRc) && !(fetchRc == SQL_ERROR && fetch_failed_on_the_row(hstmt)))
            break;
        print_count_and_status(LINE_BLOCK, &block.fetched, block.status, BLOCK_CURSOR_ROWS);
        const int rows = rows_in_block();
        bool spent = false;
        for (int i = 0; i < rows && !spent; i++) {
            print_block_row(block.rows[i]);
            spent = row_lines_spent(++rowLines);
        }
        // A fetch that holds no row still counts, so that one answering
        // success for ever ends too.
        if (spent || (rows == 0 && row_lines_spent(++rowLines)))
            break;
    }
    unbind_block(hstmt);
}

#ifdef _WIN32
bool run_parameter_arrays(SQLHSTMT hstmt, int rows, void (*send)(SQLHSTMT, int, void *), void *context)
{
    for (int row = 0; row < rows; row++)
        send(hstmt, row, context);
    return true;
}
#else
namespace {

// What a child hands back, written as it goes, so that a child killed
// outright leaves what it had done: its counter after its last row, the
// row it was sending (-1 before it connected), and whether its crash line
// is out.
struct child_outcome {
    int errorCounter;
    int crashLinePrinted;
    int row;
};

// The exit status of a child that ran all of its rows, and of one that
// could not connect; a child whose budget was spent exits with 0, as the
// run does.
constexpr int CHILD_DONE = 3;
constexpr int CHILD_NOT_CONNECTED = 4;

[[noreturn]] void run_child(child_outcome *outcome, int from, int rows, void (*send)(SQLHSTMT, int, void *),
                            void *context)
{
    hand_a_crash_to_the_parent(&outcome->errorCounter, &outcome->crashLinePrinted);
    copy_error_counter_to(&outcome->errorCounter);
    // Unbuffered: the part of a line printed before a crash (an insert's
    // line before its binds) is out, and the crash line ends it, as a
    // failure's lines stand inside a line; buffered, it would die with the
    // child and leave the crash line under the C type before.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    CHECK_RC(SQL_HANDLE_ENV, henv, rc);
    bool connected = SQL_SUCCEEDED(rc);
    if (connected) {
        rc = SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        CHECK_RC(SQL_HANDLE_ENV, henv, rc);
        rc = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
        CHECK_RC(SQL_HANDLE_ENV, henv, rc);
        connected = SQL_SUCCEEDED(rc);
    }
    if (connected) {
        rc = SQLConnect(hdbc, odbc_text(arraySettings.dataSource), SQL_NTS, odbc_text(arraySettings.user), SQL_NTS,
                        odbc_text(arraySettings.password), SQL_NTS);
        CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
        connected = SQL_SUCCEEDED(rc);
    }
    if (connected) {
        rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
        CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
        connected = SQL_SUCCEEDED(rc);
    }
    if (!connected) {
        // Every later call would take a null handle: nothing is sent.
        std::printf(LINE_ARRAY_CHILD_NOT_CONNECTED "\n");
        outcome->errorCounter = error_counter;
        _exit(CHILD_NOT_CONNECTED);
    }
    for (int row = from; row < rows; row++) {
        outcome->row = row;
        send(hstmt, row, context);
        outcome->errorCounter = error_counter;
    }
    outcome->row = rows;
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    outcome->errorCounter = error_counter;
    _exit(CHILD_DONE);
}

// How a child ended: done, not connected, crashed at outcome->row, or the
// budget ended the run.
enum class child_end { done, not_connected, crashed, lost };

// Runs one child from row `from` and waits for it. Fails with lost where
// the wait does, with a line that says so; never returns when the child
// spent the budget.
child_end run_one_child(child_outcome *outcome, int from, int rows, void (*send)(SQLHSTMT, int, void *), void *context)
{
    outcome->errorCounter = error_counter;
    outcome->crashLinePrinted = 0;
    outcome->row = -1;
    // A parent may have left SIGCHLD ignored, and then the kernel reaps the
    // child itself and the wait never learns its end: the default while
    // the child runs, what was there after.
    struct sigaction childDefault = {};
    struct sigaction childBefore = {};
    childDefault.sa_handler = SIG_DFL;
    sigemptyset(&childDefault.sa_mask);
    const bool childSet = sigaction(SIGCHLD, &childDefault, &childBefore) == 0;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        run_child(outcome, from, rows, send, context);
    int status = 0;
    pid_t waited = child;
    if (child > 0) {
        do {
            waited = waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
    }
    const int waitError = errno;
    if (childSet)
        sigaction(SIGCHLD, &childBefore, nullptr);
    if (child < 0)
        return child_end::not_connected;
    error_counter = outcome->errorCounter;
    if (waited < 0) {
        // The child's end is unknown, and so is what it counted after its
        // last row: the run goes on from the count handed back.
        std::printf(LINE_ARRAY_CHILD_LOST "%s\n", std::strerror(waitError));
        return child_end::lost;
    }
    if (WIFSIGNALED(status)) {
        if (outcome->crashLinePrinted == 0)
            std::printf(LINE_CRASHED "%d" LINE_CRASHED_END "\n", WTERMSIG(status));
        return child_end::crashed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_NOT_CONNECTED)
        return child_end::not_connected;
    if (WIFEXITED(status) && WEXITSTATUS(status) != CHILD_DONE)
        std::exit(0); // the child spent the budget and said so
    return child_end::done;
}

} // namespace

bool run_parameter_arrays(SQLHSTMT hstmt, int rows, void (*send)(SQLHSTMT, int, void *), void *context)
{
    // An anonymous mapping takes no file: its descriptor is -1.
    // cppcheck-suppress invalidFunctionArg
    void *shared = mmap(nullptr, sizeof(child_outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        for (int row = 0; row < rows; row++)
            send(hstmt, row, context);
        return true;
    }
    auto *outcome = static_cast<child_outcome *>(shared);
    bool sent = true;
    for (int from = 0; from < rows;) {
        const child_end end = run_one_child(outcome, from, rows, send, context);
        // A crash before its first row is one in the child's connect.
        if (end == child_end::crashed && outcome->row < from)
            std::printf(LINE_ARRAY_CHILD_NOT_CONNECTED "\n");
        if (end == child_end::crashed && outcome->row >= from) {
            // The rows after the one it crashed on go to a new child.
            from = outcome->row + 1;
            continue;
        }
        // Nothing sent by a child that never connected, nor by one that
        // crashed before its first row: the caller sends the pass itself.
        // (After a first child's rows, what is left is not sent at all.)
        sent = from > 0 || !(end == child_end::not_connected || end == child_end::crashed);
        break;
    }
    munmap(shared, sizeof(child_outcome));
    return sent;
}
#endif
