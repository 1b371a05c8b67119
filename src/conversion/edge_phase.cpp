// The edge phase. Sending: each edge value of a C type is bound as an
// SQL_BIT parameter and inserted into the bit table, one row each, w naming
// the C type and the value; the table is read back as the other phases do.
// Reading: for each SQL type of edge_columns a table with x of that type
// holds edge values inserted as literals, each read back as SQL_C_BIT.
// Every call's result is printed on the line of its value, with the
// SQLSTATE of its first diagnostic record, since 01S07 comes with
// SQL_SUCCESS_WITH_INFO, which the call check lets pass silently.
#include "conversion/edge_phase.h"

#include "conversion/catalogues.h"
#include "conversion/readback.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One value sent: its C type and the value as text, converted into the C
// type's buffer.
struct edge_send {
    std::int32_t cType;
    const char *cName;
    const char *value;
};

const edge_send edge_sends[] = {
    {SQL_C_TINYINT, "SQL_C_TINYINT", "2"}, {SQL_C_TINYINT, "SQL_C_TINYINT", "-1"},
    {SQL_C_SHORT, "SQL_C_SHORT", "2"},     {SQL_C_SHORT, "SQL_C_SHORT", "-1"},
    {SQL_C_LONG, "SQL_C_LONG", "2"},       {SQL_C_LONG, "SQL_C_LONG", "-1"},
    {SQL_C_SBIGINT, "SQL_C_SBIGINT", "2"}, {SQL_C_SBIGINT, "SQL_C_SBIGINT", "-1"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "2"},     {SQL_C_FLOAT, "SQL_C_FLOAT", "-1"},
    {SQL_C_FLOAT, "SQL_C_FLOAT", "0.5"},   {SQL_C_FLOAT, "SQL_C_FLOAT", "1.5"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "2"},   {SQL_C_DOUBLE, "SQL_C_DOUBLE", "-1"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE", "0.5"}, {SQL_C_DOUBLE, "SQL_C_DOUBLE", "1.5"},
    {SQL_C_NUMERIC, "SQL_C_NUMERIC", "2"}, {SQL_C_CHAR, "SQL_C_CHAR", "2"},
    {SQL_C_CHAR, "SQL_C_CHAR", "-1"},      {SQL_C_CHAR, "SQL_C_CHAR", "0.5"},
    {SQL_C_CHAR, "SQL_C_CHAR", "true"},    {SQL_C_CHAR, "SQL_C_CHAR", " 1 "},
    {SQL_C_BIT, "SQL_C_BIT", "2"},
};

// One column type of the reading half and the literals stored in it.
struct edge_column {
    std::int32_t sqlType;
    const char *sqlName;
    const char *literals[4];
};

const edge_column edge_columns[] = {
    {SQL_SMALLINT, "SQL_SMALLINT", {"2", "-1", "0.5", "1.5"}},
    {SQL_INTEGER, "SQL_INTEGER", {"2", "-1", "0.5", "1.5"}},
    {SQL_DOUBLE, "SQL_DOUBLE", {"2", "-1", "0.5", "1.5"}},
    {SQL_CHAR, "SQL_CHAR", {"'2'", "'0.5'", "'true'", "' 1 '"}},
};

// w holds a name and a value, text values in double quotes; the longest,
// 'SQL_C_CHAR "true"', fits w's 20 characters and the read-back's buffer.
constexpr int NAME_SIZE = 24;

// What the output buffers hold before each read: a read that writes nothing
// shows 165 (and an indicator of 42405), neither 0 nor 1.
constexpr unsigned char UNWRITTEN_BYTE = 0xA5;
constexpr std::uint16_t UNWRITTEN_VALUE = 0xA5A5;
constexpr SQLLEN UNWRITTEN_INDICATOR = 0xA5A5;

// The buffers of the sending half. The bindings stay on the statement when
// the phase returns, until the statement is freed: they live as long as
// the run.
struct send_buffers {
    char name[NAME_SIZE];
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
    SQLLEN valueInd;
};

send_buffers sent;

// The SQLSTATE of the statement's first diagnostic record, into sqlstate (6
// bytes); "none" when it has none or SQLGetDiagRec fails.
void first_sqlstate(SQLHSTMT hstmt, char *sqlstate)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[2] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, hstmt, 1, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc) || state[0] == '\0')
        std::memcpy(sqlstate, "none", 5);
    else
        std::memcpy(sqlstate, state, 6);
}

// Executes text and checks it. A driver that answers SQL_NEED_DATA waits
// for data at execution that the phase never offers, and every later call
// on the statement would be a function sequence error, up to the
// disconnect: the phase cancels that execution (checked too) and goes on.
SQLRETURN execute(SQLHSTMT hstmt, const char *text)
{
    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(text), SQL_NTS);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (rc == SQL_NEED_DATA) {
        SQLRETURN cancelRc = SQLCancel(hstmt);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, cancelRc);
    }
    return rc;
}

// The buffer of send's C type, holding its value.
SQLPOINTER fill_send_buffer(const edge_send &send)
{
    const double number = std::strtod(send.value, nullptr);
    sent.valueInd = 0;
    switch (send.cType) {
    case SQL_C_TINYINT:
        sent.tinyVal = static_cast<std::int8_t>(number);
        return &sent.tinyVal;
    case SQL_C_SHORT:
        sent.shortVal = static_cast<std::int16_t>(number);
        return &sent.shortVal;
    case SQL_C_LONG:
        sent.intVal = static_cast<std::int32_t>(number);
        return &sent.intVal;
    case SQL_C_SBIGINT:
        sent.bigVal = static_cast<std::int64_t>(number);
        return &sent.bigVal;
    case SQL_C_FLOAT:
        sent.floatVal = static_cast<float>(number);
        return &sent.floatVal;
    case SQL_C_DOUBLE:
        sent.doubleVal = number;
        return &sent.doubleVal;
    case SQL_C_NUMERIC:
        // A whole number below 256, one digit: precision 1, scale 0.
        std::memset(&sent.numericVal, 0, sizeof sent.numericVal);
        sent.numericVal.precision = 1;
        sent.numericVal.sign = number < 0 ? 0 : 1;
        sent.numericVal.val[0] = static_cast<SQLCHAR>(number < 0 ? -number : number);
        return &sent.numericVal;
    case SQL_C_CHAR:
        std::snprintf(sent.charVal, sizeof sent.charVal, "%s", send.value);
        sent.valueInd = SQL_NTS;
        return sent.charVal;
    default: // SQL_C_BIT
        sent.bitVal = static_cast<std::uint8_t>(number);
        return &sent.bitVal;
    }
}

// w's text for a C or SQL type and a value: numbers bare, text quoted.
void format_name(char *name, std::size_t size, const char *typeName, const char *value, bool isText)
{
    if (isText)
        std::snprintf(name, size, "%s \"%s\"", typeName, value);
    else
        std::snprintf(name, size, "%s %s", typeName, value);
}

// Binds w and the value and inserts them. A failed bind is printed on the
// value's line and its insert is left out: it would send the binding of
// the row before.
void send_edge_value(SQLHSTMT hstmt, const edge_send &send)
{
    char sqlstate[6] = "";
    const bool isText = send.cType == SQL_C_CHAR;
    format_name(sent.name, sizeof sent.name, send.cName, send.value, isText);
    sent.nameInd = SQL_NTS;
    SQLPOINTER buffer = fill_send_buffer(send);

    SQLRETURN rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(sent.name), 0,
                                    sent.name, 0, &sent.nameInd);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (SQL_SUCCEEDED(rc) && !edge_budget_spent()) {
        rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, static_cast<SQLSMALLINT>(send.cType), SQL_BIT, 1, 0, buffer, 0,
                              &sent.valueInd);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    }
    if (edge_budget_spent())
        return;
    if (!SQL_SUCCEEDED(rc)) {
        first_sqlstate(hstmt, sqlstate);
        std::printf("Edge send %s: bind rc %d SQLSTATE %s\n", sent.name, static_cast<int>(rc), sqlstate);
        return;
    }
    rc = execute(hstmt, insert_statement());
    if (edge_budget_spent())
        return;
    first_sqlstate(hstmt, sqlstate);
    std::printf("Edge send %s: insert rc %d SQLSTATE %s\n", sent.name, static_cast<int>(rc), sqlstate);
}

void run_sending_half(SQLHSTMT hstmt)
{
    std::printf("Edge values sent as SQL_BIT\n");
    execute(hstmt, setup_create_statement());
    for (const edge_send &send : edge_sends) {
        if (edge_budget_spent())
            return;
        send_edge_value(hstmt, send);
    }
    if (edge_budget_spent())
        return;
    fetch_testbool(hstmt, SQL_BIT);
    execute(hstmt, drop_statement());
}

// Reads the rows of the reading half: w as text, x as SQL_C_BIT into a
// buffer that holds UNWRITTEN_VALUE before the read, and x again as text,
// the value the column holds ("?" when that read fails or finds NULL).
void read_edge_rows(SQLHSTMT hstmt)
{
    SQLRETURN rc = execute(hstmt, edge_select_statement());
    // A fetch that finds no row, or any answer but a row, ends the rows.
    while (!edge_budget_spent() && SQL_SUCCEEDED(rc)) {
        SQLRETURN fetchRc = SQLFetch(hstmt);
        if (!SQL_SUCCEEDED(fetchRc))
            break;
        char name[NAME_SIZE] = "";
        SQLLEN nameInd = 0;
        std::uint16_t bitVal = UNWRITTEN_VALUE;
        SQLLEN bitInd = UNWRITTEN_INDICATOR;
        char stored[32] = "";
        SQLLEN storedInd = 0;
        char sqlstate[6] = "";

        rc = SQLGetData(hstmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (edge_budget_spent())
            break;
        SQLRETURN bitRc = SQLGetData(hstmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd);
        first_sqlstate(hstmt, sqlstate);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, bitRc);
        if (edge_budget_spent())
            break;
        rc = SQLGetData(hstmt, 3, SQL_C_CHAR, stored, sizeof stored, &storedInd);
        EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (edge_budget_spent())
            break;
        if (!SQL_SUCCEEDED(rc) || storedInd == SQL_NULL_DATA)
            std::memcpy(stored, "?", 2);
        // SQL_C_BIT is one byte: the first of the buffer in memory. A
        // second byte that changed is shown after the indicator.
        unsigned char bytes[sizeof bitVal] = {};
        std::memcpy(bytes, &bitVal, sizeof bytes);
        std::printf("Edge read %.23s: rc %d SQLSTATE %s x is <%d> with orind %lld", name, static_cast<int>(bitRc),
                    sqlstate, static_cast<int>(bytes[0]), static_cast<long long>(bitInd));
        if (bytes[1] != UNWRITTEN_BYTE)
            std::printf(" second byte <%d>", static_cast<int>(bytes[1]));
        std::printf(" stored <%.31s>\n", stored);
        rc = SQL_SUCCESS;
    }
    if (edge_budget_spent())
        return;
    std::printf("Edge read end\n");
    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    EDGE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

void run_reading_column(SQLHSTMT hstmt, const edge_column &column)
{
    char query[CREATE_STATEMENT_SIZE] = "";
    char name[NAME_SIZE] = "";
    char wLiteral[NAME_SIZE + 2] = "";
    const bool isText = column.sqlType == SQL_CHAR;

    std::printf("Edge values read as SQL_C_BIT from %s\n", column.sqlName);
    format_step_create(query, sizeof query, column_type_for(column.sqlType));
    execute(hstmt, query);
    for (const char *literal : column.literals) {
        if (edge_budget_spent())
            return;
        // The name shows a text literal's value in double quotes, without
        // the single quotes of SQL.
        char value[8] = "";
        std::snprintf(value, sizeof value, "%.*s", static_cast<int>(std::strlen(literal) - (isText ? 2 : 0)),
                      literal + (isText ? 1 : 0));
        format_name(name, sizeof name, column.sqlName, value, isText);
        std::snprintf(wLiteral, sizeof wLiteral, "'%s'", name);
        char insert[2 * CREATE_STATEMENT_SIZE] = "";
        format_literal_insert(insert, sizeof insert, wLiteral, literal);
        execute(hstmt, insert);
    }
    if (edge_budget_spent())
        return;
    read_edge_rows(hstmt);
    if (edge_budget_spent())
        return;
    execute(hstmt, drop_statement());
}

} // namespace

void run_edge_phase(SQLHSTMT hstmt)
{
    edge_phase_running = true;
    std::printf("\n===Edge values===\n");
    run_sending_half(hstmt);
    for (const edge_column &column : edge_columns) {
        if (edge_budget_spent())
            break;
        run_reading_column(hstmt, column);
    }
    std::printf("Edge values end\n");
    edge_phase_running = false;
}
