// The edge phase. Sending: each edge value of a C type is bound as an
// SQL_BIT parameter and inserted into the bit table, one row each, w naming
// the C type and the value; the table is read back as the other phases do,
// and then once more with x as text: what the column holds. Reading: for
// each SQL type of edge_columns a table with x of that type holds edge
// values inserted as literals, each read back as SQL_C_BIT and as text.
// A NULL goes each way too: SQL_C_BIT sent with the indicator SQL_NULL_DATA,
// and a literal NULL read as SQL_C_BIT with an indicator and once more
// without an indicator pointer.
// Every call's result is printed on the line of its value, with the
// SQLSTATEs of all its diagnostic records, since 01S07 comes with
// SQL_SUCCESS_WITH_INFO, which the call check lets pass silently. The
// buffers go through the buffer layer of the read modes: the reading
// half's value and indicator are always armed and decoded, the names and
// the parameters' guards under --sentinels.
#include "conversion/edge_phase.h"

#include "conversion/catalogues.h"
#include "conversion/edge_values.h"
#include "conversion/execution.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Room for the SQLSTATEs of a call's records, as diag_sqlstates joins them.
constexpr std::size_t STATES_SIZE = 48;

// The room of the text that a read of x as SQL_C_CHAR gets.
constexpr std::size_t STORED_SIZE = 32;

// The buffers of the sending half. The bindings stay on the statement when
// the phase returns, until the statement is freed: they live as long as
// the run.
struct send_buffers {
    char name[EDGE_NAME_SIZE];
    SQLLEN nameInd;
    std::int8_t tinyVal;
    std::int16_t shortVal;
    std::int32_t intVal;
    std::int64_t bigVal;
    float floatVal;
    double doubleVal;
    SQL_NUMERIC_STRUCT numericVal;
    char charVal[8];
    std::uint8_t bitVal;
    unsigned char binaryVal[8];
    SQLWCHAR wcharVal[8];
    SQLLEN valueInd;
};

send_buffers sent;

// A driver that answers SQL_NEED_DATA waits for data at execution that the
// phase never offers, and every later call on the statement would be a
// function sequence error, up to the disconnect: the phase cancels that
// execution (checked too) and goes on. Returns rc.
SQLRETURN cancel_waiting_execution(SQLHSTMT hstmt, SQLRETURN rc)
{
    if (rc == SQL_NEED_DATA) {
        SQLRETURN cancelRc = SQLCancel(hstmt);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, cancelRc);
    }
    return rc;
}

// Executes a create or a drop directly and checks it.
SQLRETURN execute(SQLHSTMT hstmt, const char *text)
{
    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(text), SQL_NTS);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    return cancel_waiting_execution(hstmt, rc);
}

// Runs an insert or a select on the run's execution path and checks it.
SQLRETURN run(SQLHSTMT hstmt, const char *text)
{
    return cancel_waiting_execution(hstmt, RUN_STATEMENT_CHECK_RC(hstmt, text));
}

// The buffer of send's C type, holding its value, and its size in *size.
SQLPOINTER fill_send_buffer(const edge_send &send, std::size_t *size)
{
    const double number = std::strtod(send.value, nullptr);
    sent.valueInd = 0;
    switch (send.cType) {
    case SQL_C_TINYINT:
        sent.tinyVal = static_cast<std::int8_t>(number);
        *size = sizeof sent.tinyVal;
        return &sent.tinyVal;
    case SQL_C_SHORT:
        sent.shortVal = static_cast<std::int16_t>(number);
        *size = sizeof sent.shortVal;
        return &sent.shortVal;
    case SQL_C_LONG:
        sent.intVal = static_cast<std::int32_t>(number);
        *size = sizeof sent.intVal;
        return &sent.intVal;
    case SQL_C_SBIGINT:
        sent.bigVal = static_cast<std::int64_t>(number);
        *size = sizeof sent.bigVal;
        return &sent.bigVal;
    case SQL_C_FLOAT:
        sent.floatVal = static_cast<float>(number);
        *size = sizeof sent.floatVal;
        return &sent.floatVal;
    case SQL_C_DOUBLE:
        sent.doubleVal = number;
        *size = sizeof sent.doubleVal;
        return &sent.doubleVal;
    case SQL_C_NUMERIC: {
        // A number of one digit below 256, its scale the digits after
        // the point: "2" is precision 1, scale 0; "0.5" 5 at scale 1.
        std::memset(&sent.numericVal, 0, sizeof sent.numericVal);
        const char *point = std::strchr(send.value, '.');
        const auto scale = static_cast<SQLSCHAR>(point == nullptr ? 0 : std::strlen(point + 1));
        double digits = number < 0 ? -number : number;
        for (int i = 0; i < scale; i++)
            digits *= 10;
        sent.numericVal.precision = 1;
        sent.numericVal.scale = scale;
        sent.numericVal.sign = number < 0 ? 0 : 1;
        sent.numericVal.val[0] = static_cast<SQLCHAR>(std::lround(digits));
        *size = sizeof sent.numericVal;
        return &sent.numericVal;
    }
    case SQL_C_BINARY:
        sent.valueInd = static_cast<SQLLEN>(binary_edge_bytes(send.value, sent.binaryVal, sizeof sent.binaryVal));
        *size = sizeof sent.binaryVal;
        return sent.binaryVal;
    case SQL_C_WCHAR: {
        // ASCII text, one SQLWCHAR each.
        std::size_t i = 0;
        for (; send.value[i] != '\0' && i + 1 < sizeof sent.wcharVal / sizeof sent.wcharVal[0]; i++)
            sent.wcharVal[i] = static_cast<SQLWCHAR>(static_cast<unsigned char>(send.value[i]));
        sent.wcharVal[i] = 0;
        sent.valueInd = SQL_NTS;
        *size = sizeof sent.wcharVal;
        return sent.wcharVal;
    }
    case SQL_C_CHAR:
        std::snprintf(sent.charVal, sizeof sent.charVal, "%s", send.value);
        sent.valueInd = SQL_NTS;
        *size = sizeof sent.charVal;
        return sent.charVal;
    default: // SQL_C_BIT
        sent.bitVal = static_cast<std::uint8_t>(number);
        *size = sizeof sent.bitVal;
        return &sent.bitVal;
    }
}

// A numeric value with a scale gets it in the parameter's descriptor too,
// whose precision and scale are the ones the reference has the driver
// take: SQL_DESC_TYPE, SQL_DESC_PRECISION, SQL_DESC_SCALE, and last
// SQL_DESC_DATA_PTR, which setting the others unbinds. Returns the first
// call's code that failed, each checked, with the SQLSTATEs of the handle
// it failed on in sqlstates (STATES_SIZE bytes), or SQL_SUCCESS.
SQLRETURN set_numeric_scale(SQLHSTMT hstmt, SQLPOINTER buffer, char *sqlstates)
{
    if (sent.numericVal.scale == 0)
        return SQL_SUCCESS;
    SQLHDESC apd = SQL_NULL_HDESC;
    SQLRETURN rc = SQLGetStmtAttr(hstmt, SQL_ATTR_APP_PARAM_DESC, &apd, 0, nullptr);
    if (!SQL_SUCCEEDED(rc))
        diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, STATES_SIZE);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc); // the numeric's descriptor
    if (!SQL_SUCCEEDED(rc))
        return rc;
    const struct {
        SQLSMALLINT field;
        SQLLEN number;
    } fields[] = {
        {SQL_DESC_TYPE, SQL_C_NUMERIC},
        {SQL_DESC_PRECISION, sent.numericVal.precision},
        {SQL_DESC_SCALE, sent.numericVal.scale},
        {SQL_DESC_DATA_PTR, 0},
    };
    for (const auto &field : fields) {
        // An integer field goes in the pointer argument, as ODBC has it.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        SQLPOINTER value = field.field == SQL_DESC_DATA_PTR ? buffer : reinterpret_cast<SQLPOINTER>(field.number);
        rc = SQLSetDescField(apd, 2, field.field, value, 0);
        if (!SQL_SUCCEEDED(rc))
            diag_sqlstates(SQL_HANDLE_DESC, apd, sqlstates, STATES_SIZE);
        EDGE_CHECK_RC(SQL_HANDLE_DESC, apd, rc);
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
    return SQL_SUCCESS;
}

// Binds w and the value and inserts them. A failed bind is printed on the
// value's line and its insert is left out: it would send the binding of
// the row before. Under --sentinels the value is bound from a guarded
// slot, and both parameters' guards are looked at after the insert.
void send_edge_value(SQLHSTMT hstmt, const edge_send &send)
{
    char sqlstates[STATES_SIZE] = "";
    format_send_name(sent.name, sizeof sent.name, send);
    sent.nameInd = SQL_NTS;
    std::size_t size = 0;
    SQLPOINTER buffer = fill_send_buffer(send, &size);
    if (edge_value_is_null(send.value))
        sent.valueInd = SQL_NULL_DATA;
    if (sentinels_on())
        buffer = guarded_parameter(EDGE_SLOT, buffer, size);

    SQLRETURN rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(sent.name), 0,
                                    name_parameter(EDGE_SLOT, sent.name), 0, &sent.nameInd);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (SQL_SUCCEEDED(rc) && !edge_budget_spent()) {
        // Binary and wide data have a buffer length; every other C type
        // has its size, and text its NUL.
        const bool sized = send.cType == SQL_C_BINARY || send.cType == SQL_C_WCHAR;
        rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, static_cast<SQLSMALLINT>(send.cType), SQL_BIT, 1, 0, buffer,
                              sized ? static_cast<SQLLEN>(size) : 0, &sent.valueInd);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (SQL_SUCCEEDED(rc) && !edge_budget_spent() && send.cType == SQL_C_NUMERIC)
            rc = set_numeric_scale(hstmt, buffer, sqlstates);
    }
    if (edge_budget_spent())
        return;
    if (!SQL_SUCCEEDED(rc)) {
        if (sqlstates[0] == '\0')
            diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, sizeof sqlstates);
        std::printf(LINE_EDGE_SEND "%s" LINE_EDGE_BIND "%d" LINE_EDGE_STATES "%s\n", sent.name, static_cast<int>(rc),
                    sqlstates);
        return;
    }
    rc = run(hstmt, insert_statement());
    if (edge_budget_spent())
        return;
    diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, sizeof sqlstates);
    std::printf(LINE_EDGE_SEND "%s" LINE_EDGE_INSERT "%d" LINE_EDGE_STATES "%s\n", sent.name, static_cast<int>(rc),
                sqlstates);
    if (sentinels_on())
        check_guard(EDGE_SLOT, sent.name);
    check_name_guard(EDGE_SLOT, sent.name);
}

// What a read of x as SQL_C_CHAR gave.
struct stored_text {
    char text[STORED_SIZE];
    SQLLEN indicator;
    SQLRETURN rc;
    char sqlstates[STATES_SIZE];
};

// Reads column `column` of the row the cursor stands on as text, before
// its line is begun: the call check's report of a failed read stands
// before the line. False once the edge budget is spent.
bool read_stored_text(SQLHSTMT hstmt, SQLUSMALLINT column, stored_text *stored)
{
    *stored = stored_text{};
    stored->indicator = SQL_NTS; // kept by a driver that writes no indicator
    stored->rc = SQLGetData(hstmt, column, SQL_C_CHAR, stored->text, sizeof stored->text, &stored->indicator);
    if (!SQL_SUCCEEDED(stored->rc))
        diag_sqlstates(SQL_HANDLE_STMT, hstmt, stored->sqlstates, sizeof stored->sqlstates);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, stored->rc);
    return !edge_budget_spent();
}

void print_stored_text(const stored_text &stored)
{
    print_text_field(stored.text, sizeof stored.text - 1, stored.indicator, stored.rc, stored.sqlstates);
}

// Reads w of the row the cursor stands on into name, armed first under
// --sentinels. False once the edge budget is spent.
bool read_name(SQLHSTMT hstmt, unsigned char *name, std::size_t size)
{
    SQLLEN nameInd = 0;
    arm_buffer(name, size, sentinels_on());
    SQLRETURN rc = SQLGetData(hstmt, 1, SQL_C_CHAR, name, static_cast<SQLLEN>(size), &nameInd);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    return !edge_budget_spent();
}

// Runs select and hands every row it fetches to readRow, which prints its
// line and answers false once the edge budget is spent. A fetch that finds
// no row, or any answer but a row, ends the rows; endLine (when given)
// follows the last, and the cursor is closed.
void read_each_row(SQLHSTMT hstmt, const char *select, bool (*readRow)(SQLHSTMT), const char *endLine)
{
    SQLRETURN rc = run(hstmt, select);
    for (int rowLines = 0; !edge_budget_spent() && SQL_SUCCEEDED(rc);) {
        if (!SQL_SUCCEEDED(SQLFetch(hstmt)) || !readRow(hstmt) || row_lines_spent(++rowLines))
            break;
    }
    if (edge_budget_spent())
        return;
    if (endLine != nullptr)
        std::printf("%s\n", endLine);
    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

// One row of the bit table read as text, w and x: the truth of what each
// value sent left in the column, whatever its SQL_C_BIT read showed.
bool read_stored_row(SQLHSTMT hstmt)
{
    unsigned char name[EDGE_NAME_SIZE] = "";
    stored_text stored;
    if (!read_name(hstmt, name, sizeof name) || !read_stored_text(hstmt, 2, &stored))
        return false;
    std::printf(LINE_EDGE_STORED);
    print_name_field(name, sizeof name - 1, sentinels_on());
    std::printf(LINE_EDGE_STORED_TEXT);
    print_stored_text(stored);
    std::printf("\n");
    return true;
}

void run_sending_half(SQLHSTMT hstmt)
{
    std::printf(LINE_EDGE_SENDING "\n");
    execute(hstmt, setup_create_statement());
    for (const edge_send &send : edge_sends) {
        if (edge_budget_spent())
            return;
        send_edge_value(hstmt, send);
    }
    for (int i = 0; all_types_on() && i < MORE_EDGE_SEND_COUNT; i++) {
        if (edge_budget_spent())
            return;
        send_edge_value(hstmt, more_edge_sends[i]);
    }
    if (edge_budget_spent())
        return;
    fetch_testbool(hstmt, SQL_BIT);
    if (edge_budget_spent())
        return;
    std::printf(LINE_EDGE_STORED_HEADING "\n");
    read_each_row(hstmt, select_statement(), read_stored_row, nullptr);
    if (edge_budget_spent())
        return;
    execute(hstmt, drop_statement());
}

// w of the reading half's row that holds the NULL of the column read, ""
// for a column without one.
char nullRowName[EDGE_NAME_SIZE] = "";

// The NULL's row read once more, its fourth column as SQL_C_BIT without an
// indicator pointer, into a buffer armed with its sentinel, and its line,
// the text read of the row before standing for what the column holds.
// False once the edge budget is spent.
bool read_null_without_indicator(SQLHSTMT hstmt, const unsigned char *name, const stored_text &stored)
{
    std::uint16_t bitVal = 0;
    char sqlstates[STATES_SIZE] = "";
    arm_buffer(&bitVal, sizeof bitVal, true);
    SQLRETURN bitRc = SQLGetData(hstmt, 4, SQL_C_BIT, &bitVal, sizeof bitVal, nullptr);
    diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, sizeof sqlstates);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, bitRc);
    if (edge_budget_spent())
        return false;
    std::printf(LINE_EDGE_READ);
    print_name_field(name, EDGE_NAME_SIZE - 1, sentinels_on());
    std::printf(LINE_EDGE_NO_INDICATOR LINE_EDGE_READ_RC "%d" LINE_EDGE_STATES "%s" LINE_EDGE_READ_VALUE,
                static_cast<int>(bitRc), sqlstates);
    print_value_field(bitVal, true);
    std::printf(LINE_EDGE_READ_STORED);
    print_stored_text(stored);
    std::printf("\n");
    return true;
}

// One row of the reading half: w as text, x as SQL_C_BIT into a buffer
// and an indicator armed with their sentinels before the read, and x again
// as text, the value the column holds; the NULL's row then once more
// without an indicator.
bool read_edge_row(SQLHSTMT hstmt)
{
    unsigned char name[EDGE_NAME_SIZE] = "";
    std::uint16_t bitVal = 0;
    SQLLEN bitInd = 0;
    char sqlstates[STATES_SIZE] = "";
    arm_buffer(&bitVal, sizeof bitVal, true);
    arm_indicator(&bitInd, true);
    if (!read_name(hstmt, name, sizeof name))
        return false;
    SQLRETURN bitRc = SQLGetData(hstmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd);
    diag_sqlstates(SQL_HANDLE_STMT, hstmt, sqlstates, sizeof sqlstates);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, bitRc);
    stored_text stored;
    if (edge_budget_spent() || !read_stored_text(hstmt, 3, &stored))
        return false;
    std::printf(LINE_EDGE_READ);
    print_name_field(name, sizeof name - 1, sentinels_on());
    std::printf(LINE_EDGE_READ_RC "%d" LINE_EDGE_STATES "%s" LINE_EDGE_READ_VALUE, static_cast<int>(bitRc), sqlstates);
    print_value_field(bitVal, true);
    std::printf(LINE_ROW_INDICATOR);
    print_indicator_field(bitInd, true);
    std::printf(LINE_EDGE_READ_STORED);
    print_stored_text(stored);
    std::printf("\n");
    if (nullRowName[0] != '\0' &&
        std::strncmp(reinterpret_cast<const char *>(name), nullRowName, sizeof nullRowName) == 0)
        return read_null_without_indicator(hstmt, name, stored);
    return true;
}

void run_reading_column(SQLHSTMT hstmt, const edge_column &column)
{
    char query[CREATE_STATEMENT_SIZE] = "";
    char name[EDGE_NAME_SIZE] = "";
    char wLiteral[EDGE_NAME_SIZE + 2] = "";

    std::printf(LINE_EDGE_READING "%s\n", column.sqlName);
    format_step_create(query, sizeof query, column_type_for(column.sqlType));
    execute(hstmt, query);
    nullRowName[0] = '\0';
    for (const char *literal : column.literals) {
        if (edge_budget_spent())
            return;
        if (literal == nullptr)
            break;
        // The name shows a text literal's value in double quotes, without
        // the single quotes of SQL.
        char value[8] = "";
        literal_value(value, sizeof value, literal);
        format_edge_name(name, sizeof name, column.sqlName, value, edge_value_is_text(column.sqlType));
        std::snprintf(wLiteral, sizeof wLiteral, "'%s'", name);
        if (edge_value_is_null(literal))
            std::snprintf(nullRowName, sizeof nullRowName, "%s", name);
        char insert[2 * CREATE_STATEMENT_SIZE] = "";
        format_literal_insert(insert, sizeof insert, wLiteral, literal);
        run(hstmt, insert);
    }
    if (edge_budget_spent())
        return;
    read_each_row(hstmt, edge_read_select_statement(), read_edge_row, LINE_EDGE_READ_END);
    if (edge_budget_spent())
        return;
    execute(hstmt, drop_statement());
}

} // namespace

void run_edge_phase(SQLHSTMT hstmt)
{
    edge_phase_running = true;
    std::printf("\n" LINE_EDGE_BANNER "\n");
    run_sending_half(hstmt);
    for (const edge_column &column : edge_columns) {
        if (edge_budget_spent())
            break;
        run_reading_column(hstmt, column);
    }
    std::printf(LINE_EDGE_END "\n");
    edge_phase_running = false;
}
