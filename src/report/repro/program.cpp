// The C program of one repro case: a fixed C89 template whose marks
// (@NAME@) are filled in with the case's texts, each escaped, and with
// the declarations and calls of its C type, SQL type and read path.
#include "conversion/edge_values.h"
#include "conversion/reference_rules.h"
#include "conversion/sentinel_bytes.h"
#include "judging/edges.h"
#include "repro/c_text.h"
#include "repro/repro.h"

#include "judging/catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace varnel_report {

namespace {

// The program, mark by mark. It is C89 (and <sql.h>, <sqlext.h>) and stays
// below 170 lines with the report's texts of a real run in it.
const char TEMPLATE[] = R"C89(
@PREAMBLE@

static const char DSN[] = @DSN@;
static const char DROP[] = @DROP@;
static const char CREATE[] = @CREATE@;
static const char INSERT[] = @INSERT@;
static const char SELECT[] = @SELECT@;
static const char SHOWED[] = @SHOWED_PIECES@;@VALUE_DECLARATION@
static SQLHANDLE env, dbc, stmt;
static char came[2048]@FIRST@@WORDS@; /* what came, in varnel-report's words@FIRST_NOTE@ */
static int deviates, own@FAILED_READ@;@EDGE_STATICS@
#define CHECK(call, type, step, deviation) check(#call, (call), type, step, deviation)
@RUN_DEFINE@
/* n whole, in decimal or in hex (its bits): SQLLEN may be wider than long (Win64), and C89 has no long long. */
static const char *len(SQLLEN n, int hex)
{
    static char texts[4][24];
    static unsigned k;
    char *t = texts[k++ % 4] + 23;
    SQLULEN u = hex || n >= 0 ? (SQLULEN)n : 0 - (SQLULEN)n, base = hex ? 16 : 10;
    for (*--t = "0123456789ABCDEF"[u % base]; (u /= base) != 0;)
        *--t = "0123456789ABCDEF"[u % base];
    return !hex && n < 0 ? (*--t = '-', t) : t;
}

static int note(const char *what, int deviation)
{
    if (strlen(came) + strlen(what) + 3 < sizeof came)
        strcat(strcat(came, came[0] != '\0' ? "; " : ""), what);@NOTE_FAILED_READ@@NOTE_READ_STATE@
    return deviates = deviates || deviation;
}

/* Prints a call's return code and diagnostics (none after SQL_SUCCESS); notes a failed step's "STEP SQLSTATE" (or "STEP rc=N"). */
static int check(const char *call, SQLRETURN rc, SQLSMALLINT type, const char *step, int deviation)
{
    SQLCHAR state[6], message[513], what[64];
    SQLINTEGER native;
    SQLSMALLINT length, record = 1;
    printf("%s: rc %d\n", call, (int)rc);
    sprintf((char *)what, "%.20s rc=%d", step != 0 ? step : "", (int)rc);@FIRST_RESET@@KEEP_RESET@
    while (rc != SQL_SUCCESS && SQL_SUCCEEDED(SQLGetDiagRec(type, type == SQL_HANDLE_ENV ? env : type == SQL_HANDLE_DBC ? dbc : stmt,
                                                            record++, state, &native, message, sizeof message, &length))) {
        printf("  SQLSTATE %s, native %ld: %s\n", (char *)state, (long)native, (char *)message);@KEEP_STATE@
        if (record == 2@FIRST_KEEP@)
            sprintf((char *)what, "%.20s %.5s", step != 0 ? step : "", (char *)state);
    }
    if (!SQL_SUCCEEDED(rc) && step != 0)
        note((char *)what, deviation);
    return SQL_SUCCEEDED(rc);
}
@RUN_FUNCTION@
@BODY@)C89";

// How a program runs its statements: each directly, as varnel does by
// default; or, as varnel --prepare runs them, the insert and the select
// prepared and then executed, a failed prepare never executed, and the
// others directly. A failed prepare is noted as the step "prepare", as
// varnel-report's cell names it.
const char RUN_DIRECT[] =
    R"C89(#define run(sql, step, deviation)                                                                                      \
    (printf("SQLExecDirect %s\n", sql), CHECK(SQLExecDirect(stmt, (SQLCHAR *)(sql), SQL_NTS), SQL_HANDLE_STMT, step, deviation))
)C89";
const char RUN_PREPARED[] = R"C89(
/* As varnel --prepare runs them: the insert and the select prepared, then executed (a failed prepare is not), the rest directly. */
static int run(const char *sql, const char *step, int deviation)
{
    if (sql != INSERT && sql != SELECT)
        return printf("SQLExecDirect %s\n", sql), CHECK(SQLExecDirect(stmt, (SQLCHAR *)sql, SQL_NTS), SQL_HANDLE_STMT, step, deviation);
    printf("SQLPrepare %s\n", sql);
    return CHECK(SQLPrepare(stmt, (SQLCHAR *)sql, SQL_NTS), SQL_HANDLE_STMT, step != 0 ? "prepare" : 0, deviation) &&
           (printf("SQLExecute\n"), CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, step, deviation));
}
)C89";

// How every program connects and gets its statement handle; a failure
// of either ends it after the line that says what came.
const char CONNECT[] = R"C89(    printf("report: %s\nconnecting to %s\n", SHOWED, dsn);
    CHECK(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, 0, 1);
    CHECK(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)(size_t)SQL_OV_ODBC3, 0), SQL_HANDLE_ENV, 0, 1);
    CHECK(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, 0, 1);
    if (!CHECK(SQLConnect(dbc, (SQLCHAR *)dsn, SQL_NTS, (SQLCHAR *)user, SQL_NTS,
                          (SQLCHAR *)(password != 0 ? password : ""), SQL_NTS), SQL_HANDLE_DBC, "connect", 1) ||
        !CHECK(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC, "connect", 1)) {
)C89";

// The sending body: parameter 2 bound in the cell's C type and SQL type,
// the row read back by the run's read path and judged as a pass's row; an
// edge value's in the words of the report's edge cell.
const char SEND_BODY[] = R"C89(@ROW@
int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
    static SQLCHAR strVal[20]@LAST_NAME@;
    static struct { SQLCHAR text[24];@NAME_GUARD@ } name = {@NAME@@NAME_GUARD_INIT@}; /* varnel's room for a name */
    static struct { @VALUE_TYPE@;@GUARD_MEMBER@ } bound;
    SQLLEN nameInd = SQL_NTS, orind = @ORIND@@LAST_IND@, strInd = SQL_NTS, readInd = 0;
    unsigned short boolVal = 0;
    int sent, rows = 0, k@FETCHED@;@EDGE_LOCALS@
@VALUE_INIT@@CONNECT@        printf("ODBC reference: @EXPECTED@@EXPECTED_NOTE@; came: %s\n", came);
        return 2;
    }
    run(DROP, 0, 1); /* as varnel's run begins: the table may not be there yet */
    run(CREATE, "create", 1);
    sent = CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, strlen((char *)name.text), 0,
                                  name.text, 0, &nameInd), SQL_HANDLE_STMT, "bind", 1);
    @BIND_2@CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, @C_TYPE@, @SQL_TYPE@, @COLUMN_SIZE@, 0, &bound.value, 0, &orind),
                 SQL_HANDLE_STMT, "bind", @SENDING_DEVIATES@)@BIND_2_END@;@AFTER_BINDS@
    for (printf("parameter 2 holds"), k = 0; k < (int)sizeof bound.value; k++)
        printf(" %02X", (unsigned)((unsigned char *)&bound.value)[k]);
    printf(", indicator %s\n", len(orind, 0));
@INSERT_ROW@@GUARD_CHECK@@REBIND@
    if (run(SELECT, "read-back", 1)) {@READ_BACK@
        CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT, "read-back", 1);
    }@READ_STORED@
@COUNT_ROWS@    run(DROP, @DROP_STEP@, 1);@LAST_DROP_NOTE@
    CHECK(SQLFreeStmt(stmt, SQL_DROP), SQL_HANDLE_STMT, 0, 1);
    CHECK(SQLDisconnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeConnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeEnv(env), SQL_HANDLE_ENV, 0, 1);
    printf("ODBC reference: @EXPECTED@@EXPECTED_NOTE@; came: %s\n", @CAME@);
    return @CONFORMS@ ? 0 : 1;
}
)C89";

// An edge value sent, as varnel's edge phase and its judge have it: no
// insert after a failed bind; every record's SQLSTATE; the rows read again
// with x as text, what the column holds; what came in the words of the
// report's edge cell, "bind 07006", "22003", "accepted, stored 2", "01S07
// with SQL_SUCCESS_WITH_INFO, accepted, stored 1", ", guard overwritten".
const char EDGE_HELPERS[] = R"C89(
/* The last call's SQLSTATEs as the report joins them ("01000 and 01S07"), or its answer without one. */
static const char *joined(void)
{
    static char text[64];
    int k;
    const char *answer = lastRc == -2 ? "SQL_INVALID_HANDLE" : lastRc == -1 ? "SQL_ERROR without a SQLSTATE"
                         : lastRc == 0 ? "SQL_SUCCESS" : lastRc == 1 ? "SQL_SUCCESS_WITH_INFO without a SQLSTATE"
                         : lastRc == 2 ? "SQL_STILL_EXECUTING" : lastRc == 99 ? "SQL_NEED_DATA"
                         : lastRc == 100 ? "SQL_NO_DATA" : 0;
    if (nStates == 0 && answer != 0)
        strcpy(text, answer);
    else if (nStates == 0)
        sprintf(text, "rc %d", (int)lastRc);
    for (k = 0; k < nStates; k++)
        sprintf(k == 0 ? text : text + strlen(text), "%s%s", k == 0 ? "" : k + 1 == nStates ? " and " : ", ", states[k]);
    return text;
}

/* What the column's text says it holds, as the report words it: "stored 2", "stored NULL", "stored 'true'". */
static void holds(const SQLCHAR *held, int read, SQLLEN ind)
{
    const char *t = (const char *)held + strspn((const char *)held, " "), *end;
    int k;
    storedN = strtod(t, (char **)&end);
    isNumber = read && ind != SQL_NULL_DATA && end != t && end[strspn(end, " ")] == '\0' &&
               strspn(t, "+-0123456789.eE") >= (size_t)(end - t);
    if (read && ind == 1 && held[0] <= 1) /* the one byte 0x00 or 0x01 some drivers give for a bit */
        storedN = held[0], isNumber = 1;
    if (!read)
        sprintf(stored, "its text not read (%s)", joined());
    else if (ind == SQL_NULL_DATA)
        strcpy(stored, "stored NULL");
    else if (isNumber)
        sprintf(stored, "stored %g", storedN);
    else
        for (strcpy(stored, "stored '"), k = 0; held[k] != '\0' && k < 31; k++)
            sprintf(stored + strlen(stored), held[k] < 0x20 || held[k] > 0x7E ? "\\x%02X" : "%c", held[k]);
    if (read && ind != SQL_NULL_DATA && !isNumber)
        strcat(stored, "'");
}
)C89";
const char EDGE_ROW[] =
    R"C89(/* Prints a row of the SQL_C_BIT read-back; of the first, the value's own, keeps what the report reads of it. */
static int row(const SQLCHAR *w, SQLLEN wInd, const unsigned short *value, SQLLEN ind)
{
    printf("row: w %.20s (%s), x %d (0x%04X) with indicator %s (0x%s)\n", (const char *)w, len(wInd, 0), (int)*value,
           (unsigned)*value, len(ind, 0), len(ind, 1));
    if (own++ == 0 && readState[0] != '\0')
        sprintf(rowNote, "its read-back failed with %s", readState);
    else if (own == 1 && @UNWRITTEN@)
        strcpy(rowNote, "its SQL_C_BIT read wrote no value");
    return own == 1 ? (readValue = *value) : 0;
}
)C89";
const char EDGE_BIND[] = R"C89(
    if (!sent) /* varnel's edge phase inserts no value whose bind failed */
        sprintf(words, "bind %s", joined());)C89";
const char EDGE_INSERT[] = R"C89(    if (sent) { /* the insert's every SQLSTATE, as varnel's edge phase keeps them */
        run(INSERT, "insert", 1);
        strcpy(sqlstates, joined()), rc = lastRc, withStates = nStates;
    })C89";
const char EDGE_READ_STORED[] = R"C89(
    if (run(SELECT, 0, 1)) { /* varnel reads the rows again, x as text: what the column holds */
        while (rows++ < 2 * @ROWS@ && CHECK(SQLFetch(stmt), SQL_HANDLE_STMT, 0, 1)) {@ARM_NAME@
            CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, w, sizeof w, &strInd), SQL_HANDLE_STMT, 0, 1);
            heldInd = SQL_NTS;
            k = CHECK(SQLGetData(stmt, 2, SQL_C_CHAR, held, sizeof held, &heldInd), SQL_HANDLE_STMT, 0, 1);
            printf("stored: w %.23s, x as text <%.31s> (%s)\n", (const char *)w, (const char *)held, len(heldInd, 0));
            if (stored[0] == '\0')
                holds(held, k, heldInd);
        }
        CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT, 0, 1);
    })C89";
const char EDGE_STORED[] = R"C89(    if (stored[0] == '\0' && own > 0 && sprintf(stored, "read back %d", readValue) > 0)
        isNumber = rowNote[0] == '\0', storedN = readValue;
    if (own > 0 && rowNote[0] != '\0')
        sprintf(stored + strlen(stored), "%s%s", stored[0] != '\0' ? ", " : "", rowNote);
    if (sent && (rc < 0 || rc >= 2))
        sprintf(words, stored[0] != '\0' ? "%s, but %s" : "%s%.0s", sqlstates, stored);
    else if (sent)
        sprintf(words, withStates ? "%s with SQL_SUCCESS_WITH_INFO, accepted, %s" : "%.0saccepted, %s", sqlstates,
                stored[0] != '\0' ? stored : "no row read back");
    if (strstr(came, "guard overwritten") != 0)
        strcat(words, ", guard overwritten");
)C89";

// The reading body: the value stored by a literal insert into x of the
// cell's column type, read back as varnel's edge phase reads it whatever
// the run's read mode (SQLGetData of x as SQL_C_BIT into two bytes of
// 0xA5 with an indicator of 0xA5A5, then of x as text: what the column
// holds) and judged as the edge judge does, from what the column holds.
const char READ_BODY[] = R"C89(/* Whether the text, blanks around it aside, is a finite number, into *n. */
static int number(const char *text, double *n)
{
    char *end;
    *n = strtod(text + strspn(text, " "), &end);
    return end != text + strspn(text, " ") && end[strspn(end, " ")] == '\0' && *n - *n == 0.0;
}

int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
    static SQLCHAR name[24], state[6], stored[32];
    /* The reference's answer to the literal, from its rule book, as varnel-report words it. */
    static char expected[6] = @EXPECTED_STATE@, words[32] = @EXPECTED_WORDS@, trimmed[32], what[160];
    SQLLEN nameInd = 0, bitInd = 0, storedInd = 0;
    unsigned short bitVal = 0;
    const unsigned char *x = (const unsigned char *)&bitVal;
    SQLRETURN rc;
    double a, b;
    int bit = @EXPECTED_BIT@, inserted, failed;
@CONNECT@        printf("ODBC reference: %s; came: %s\n", words, came);
        return 2;
    }
    run(DROP, 0, 1); /* as varnel's run begins: the table may not be there yet */
    run(CREATE, "create", 1);
    inserted = run(INSERT, "insert", 1);
    if (run(SELECT, "read-back", 1)) {
        while (own < @ROWS@ && CHECK(SQLFetch(stmt), SQL_HANDLE_STMT, 0, 1)) {
            bitVal = @FILL2@, own++, memset(&bitInd, @IND_FILL@, sizeof bitInd); /* as varnel arms them: what a read that writes
                                                                          * nothing leaves */@ARM_READ_NAME@
            CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd), SQL_HANDLE_STMT, 0, 1);
            rc = SQLGetData(stmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd);
            check("SQLGetData(stmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd)", rc, SQL_HANDLE_STMT, 0, 1);
            strcpy((char *)state, first);
            storedInd = SQL_NTS; /* kept by a driver that writes no indicator */
            if (!CHECK(SQLGetData(stmt, 3, SQL_C_CHAR, stored, sizeof stored, &storedInd), SQL_HANDLE_STMT, 0, 1) ||
                storedInd == SQL_NULL_DATA)
                strcpy((char *)stored, "?"); /* as varnel prints it, and varnel-report then reads it */
            printf("row: w %.23s (%s), x as SQL_C_BIT: rc %d, SQLSTATE %s, bytes %d %d (0x%02X 0x%02X), indicator %s (0x%s), "
                   "x as text <%.31s> (%s)\n", (const char *)name, len(nameInd, 0), (int)rc, state[0] ? (char *)state : "none",
                   x[0], x[1], x[0], x[1], len(bitInd, 0), len(bitInd, 1), (const char *)stored, len(storedInd, 0));
            if ((failed = rc < 0 || rc >= 2) != 0)
                strcpy(what, state[0] != '\0' ? (char *)state : "no SQLSTATE");
            else
                sprintf(what, "%s%sread %d", (char *)state, state[0] != '\0' ? ", " : "", x[0]);
            if (!failed && x[1] != @FILL@)
                sprintf(what + strlen(what), " and a second byte %d", x[1]);
            sprintf(trimmed, "%.31s", (char *)stored + strspn((char *)stored, " "));
            while (trimmed[0] != '\0' && trimmed[strlen(trimmed) - 1] == ' ')
                trimmed[strlen(trimmed) - 1] = '\0';
            if (!(number(trimmed, &a) && number(VALUE, &b) && a == b) && strcmp(trimmed, VALUE) != 0 &&
                strcmp((char *)stored, VALUE) != 0)
                sprintf(what + strlen(what), " (the column holds %s)", trimmed);
            note(what, strcmp((char *)state, expected) != 0 ||
                           (failed ? bit >= 0 : bit < 0 || x[0] != bit || bitInd != 1 || x[1] != @FILL@));
        }
        CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT, 0, 1);
    }
    if ((own == 0 && inserted) || own > 1)
        note(own == 0 ? "no row read back" : (sprintf(what, "%d rows", own), what), 1);
    run(DROP, 0, 1);
    CHECK(SQLFreeStmt(stmt, SQL_DROP), SQL_HANDLE_STMT, 0, 1);
    CHECK(SQLDisconnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeConnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeEnv(env), SQL_HANDLE_ENV, 0, 1);
    printf("ODBC reference: %s; came: %s\n", words, came);
    return deviates ? 1 : 0;
}
)C89";

// The reading body of a stored NULL: the literal NULL inserted, read back
// as varnel's edge phase reads it (x as SQL_C_BIT into two bytes of 0xA5
// with an indicator of 0xA5A5, x as text, and x as SQL_C_BIT once more
// with no indicator pointer), the read of the cell judged by the rule
// book's NULL rules: SQL_NULL_DATA and the value left alone, or 22002.
const char NULL_READ_BODY[] =
    R"C89(/* Notes one read of the NULL in the report's words; deviates where the reference's answer did not come. */
static void judge(SQLRETURN rc, const unsigned char *x, SQLLEN ind, int withIndicator)
{
    char what[160], value[64];
    int failed = rc < 0 || rc >= 2, kept = x[0] == @FILL@ && x[1] == @FILL@;
    if (kept)
        strcpy(value, "value not written");
    else if (x[1] != @FILL@)
        sprintf(value, "read %d and a second byte %d", x[0], x[1]);
    else
        sprintf(value, "read %d", x[0]);
    if (withIndicator && memcmp(&ind, @KEPT@, sizeof ind) == 0)
        strcat(value, ", indicator not written");
    else if (withIndicator)
        sprintf(value + strlen(value), ", indicator %s", len(ind, 0));
    if (first[0] == '\0' && failed)
        sprintf(what, rc == SQL_ERROR ? "SQL_ERROR without a SQLSTATE" : "rc %d", (int)rc);
    else
        strcpy(what, first);
    if (!failed && first[0] == '\0')
        strcpy(what, value);
    else if (!(failed && kept))
        sprintf(what + strlen(what), ", %s", value);
    note(what, withIndicator ? rc != SQL_SUCCESS || first[0] != '\0' || !kept || ind != @NULL_INDICATOR@
                             : rc != SQL_ERROR || strcmp(first, @NULL_STATE@) != 0 || !kept);
}

int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
    static SQLCHAR name[24], stored[32];
    SQLLEN nameInd = 0, bitInd = 0, storedInd = 0;
    unsigned short bitVal = 0;
    const unsigned char *x = (const unsigned char *)&bitVal;
    SQLRETURN rc;
    int inserted;
@CONNECT@        printf("ODBC reference: %s; came: %s\n", @EXPECTED_WORDS@, came);
        return 2;
    }
    run(DROP, 0, 1); /* as varnel's run begins: the table may not be there yet */
    run(CREATE, "create", 1);
    inserted = run(INSERT, "insert", 1);
    if (run(SELECT, "read-back", 1)) {
        while (own < @ROWS@ && CHECK(SQLFetch(stmt), SQL_HANDLE_STMT, 0, 1)) {
            bitVal = @FILL2@, own++, memset(&bitInd, @IND_FILL@, sizeof bitInd); /* as varnel arms them */@ARM_READ_NAME@
            CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd), SQL_HANDLE_STMT, 0, 1);
            rc = SQLGetData(stmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd);
            check("SQLGetData(stmt, 2, SQL_C_BIT, &bitVal, sizeof bitVal, &bitInd)", rc, SQL_HANDLE_STMT, 0, 1);
            printf("row: w %.23s (%s), x as SQL_C_BIT: rc %d, SQLSTATE %s, bytes 0x%02X 0x%02X, indicator %s (0x%s)\n",
                   (const char *)name, len(nameInd, 0), (int)rc, first[0] ? first : "none", x[0], x[1], len(bitInd, 0),
                   len(bitInd, 1));
            if (@WITH_INDICATOR@)
                judge(rc, x, bitInd, 1);
            storedInd = SQL_NTS; /* kept by a driver that writes no indicator */
            if (CHECK(SQLGetData(stmt, 3, SQL_C_CHAR, stored, sizeof stored, &storedInd), SQL_HANDLE_STMT, 0, 1))
                printf("x as text: %s\n", storedInd == SQL_NULL_DATA ? "NULL" : (char *)stored);
            bitVal = @FILL2@;
            rc = SQLGetData(stmt, 4, SQL_C_BIT, &bitVal, sizeof bitVal, 0); /* no indicator pointer */
            check("SQLGetData(stmt, 4, SQL_C_BIT, &bitVal, sizeof bitVal, 0)", rc, SQL_HANDLE_STMT, 0, 1);
            printf("x as SQL_C_BIT without an indicator: rc %d, SQLSTATE %s, bytes 0x%02X 0x%02X\n", (int)rc,
                   first[0] ? first : "none", x[0], x[1]);
            if (!@WITH_INDICATOR@)
                judge(rc, x, 0, 0);
        }
        CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT, 0, 1);
    }
    if ((own == 0 && inserted) || own > 1)
        note(own == 0 ? "no row read back" : "more than one row", 1);
    run(DROP, 0, 1);
    CHECK(SQLFreeStmt(stmt, SQL_DROP), SQL_HANDLE_STMT, 0, 1);
    CHECK(SQLDisconnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeConnect(dbc), SQL_HANDLE_DBC, 0, 1);
    CHECK(SQLFreeEnv(env), SQL_HANDLE_ENV, 0, 1);
    printf("ODBC reference: %s; came: %s\n", @EXPECTED_WORDS@, came);
    return deviates ? 1 : 0;
}
)C89";

// The buffer varnel binds as parameter 2 for each C type of its C-type
// phase, and the indicator it stores with it.
struct c_type_buffer {
    const char *name;
    const char *declaration; // of the member `value`
    const char *indicator;
};

const c_type_buffer C_TYPE_BUFFERS[] = {
    {"SQL_C_BIT", "unsigned char value", "0"},
    {"SQL_C_TINYINT", "unsigned char value", "0"},
    {"SQL_C_SHORT", "SQLSMALLINT value", "0"},
    {"SQL_C_LONG", "SQLINTEGER value", "0"},
    {"SQL_C_SBIGINT", "SQLBIGINT value", "0"},
    {"SQL_C_FLOAT", "SQLREAL value", "0"},
    {"SQL_C_DOUBLE", "SQLDOUBLE value", "0"},
    {"SQL_C_NUMERIC", "SQL_NUMERIC_STRUCT value", "0"},
    {"SQL_C_DEFAULT", "unsigned char value", "0"},
    {"SQL_C_CHAR", "char value[10]", "SQL_NTS"},
    // The C types of --all-types.
    {"SQL_C_STINYINT", "signed char value", "0"},
    {"SQL_C_UTINYINT", "unsigned char value", "0"},
    {"SQL_C_SSHORT", "SQLSMALLINT value", "0"},
    {"SQL_C_USHORT", "SQLUSMALLINT value", "0"},
    {"SQL_C_SLONG", "SQLINTEGER value", "0"},
    {"SQL_C_ULONG", "SQLUINTEGER value", "0"},
    {"SQL_C_UBIGINT", "SQLUBIGINT value", "0"},
    {"SQL_C_BINARY", "unsigned char value", "1"},
    {"SQL_C_WCHAR", "SQLWCHAR value[2]", "SQL_NTS"},
};

// The SQL types of varnel's SQL-type phase: the ODBC code's name (varnel's
// report names SQL_INTEGER "SQL_LONG"), varnel's own column type of x, and
// the column size it binds.
// What a program needs of an SQL type of the SQL-type phase, as varnel's
// catalogue has it: the header's name of its code, varnel's own column
// type for it and the column size it binds SQL_C_BIT with.
struct sql_type_column {
    std::string name;
    std::string code;
    std::string columnType;
    int columnSize;
};

const c_type_buffer *c_type_of(const std::string &name)
{
    for (const c_type_buffer &t : C_TYPE_BUFFERS) {
        if (name == t.name)
            return &t;
    }
    return nullptr;
}

const sql_type_column *sql_type_of(const std::string &name)
{
    static const std::vector<sql_type_column> columns = [] {
        std::vector<sql_type_column> all;
        // A default run's types have the same column types and sizes in a
        // run with --all-types, which only adds.
        for (const std::string &type : sql_type_names(true))
            all.push_back(
                {type, sql_type_code_name(type), fixed_column_type(type, true), sql_type_column_size(type, true)});
        return all;
    }();
    for (const sql_type_column &t : columns) {
        if (name == t.name)
            return &t;
    }
    return nullptr;
}
// Whether a text is a decimal integer: an optional '-' and digits.
bool integer_text(const std::string &text)
{
    const size_t digits = text.starts_with('-') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Whether a text is a decimal number: an integer, or one with a fraction.
bool number_text(const std::string &text)
{
    const size_t point = text.find('.');
    return point == std::string::npos
               ? integer_text(text)
               : integer_text(text.substr(0, point)) &&
                     text.find_first_not_of("0123456789", point + 1) == std::string::npos && point + 1 < text.size();
}

// The statements that fill `target` ("bound.value", static, so all 0 before)
// with the text as varnel's buffers hold it: the SQL_NUMERIC_STRUCT with
// precision and scale 0, the sign and the integer's magnitude in its first
// digit byte; text as text; a one-byte type and the SQL-type phase's
// unsigned short by a cast. Throws for a value its type can't hold, which
// no report of varnel's names.
std::string value_init(const std::string &cType, const std::string &value, bool edge,
                       const std::string &target = "bound.value")
{
    const bool integer = integer_text(value);
    // Wide text of one digit, as varnel sends it: the character and a NUL.
    if (cType == "SQL_C_WCHAR") {
        if (value.size() != 1)
            throw std::invalid_argument(fmt::format("no program for the wide text {}", value));
        return fmt::format("    {0}[0] = (SQLWCHAR)'{1}';\n    {0}[1] = 0;\n", target, value);
    }
    // NaN and the infinities, as varnel's strtod reads them (glibc's and
    // MinGW's strtod read them too).
    if ((cType == "SQL_C_FLOAT" || cType == "SQL_C_DOUBLE") && (value == "nan" || value == "inf" || value == "-inf"))
        return fmt::format("    {} = ({})strtod(\"{}\", 0);\n", target,
                           cType == "SQL_C_FLOAT" ? "SQLREAL" : "SQLDOUBLE", value);
    if (cType == "SQL_C_CHAR") {
        if (value.size() >= (edge ? 8U : 10U))
            throw std::invalid_argument(fmt::format("no program for the text {}: longer than 9 bytes", value));
        return fmt::format("    strcpy({}, {});\n", target, c_string_literal(value));
    }
    if (!number_text(value) || (!integer && cType != "SQL_C_FLOAT" && cType != "SQL_C_DOUBLE"))
        throw std::invalid_argument(fmt::format("no program for the value {} of {}", value, cType));
    if (cType == "SQL_C_NUMERIC") {
        const bool negative = value.starts_with('-');
        const int magnitude = std::stoi(negative ? value.substr(1) : value);
        if (magnitude > 255)
            throw std::invalid_argument(fmt::format("no program for the value {} of {}", value, cType));
        return fmt::format("{1}    {0}.sign = {2};\n"
                           "    {0}.val[0] = {3};\n",
                           target, edge ? "    " + target + ".precision = 1;\n" : "", negative ? 0 : 1, magnitude);
    }
    if (cType == "SQL_C_FLOAT" || cType == "SQL_C_DOUBLE")
        return fmt::format("    {} = {}{}{};\n", target, value, integer ? ".0" : "", cType == "SQL_C_FLOAT" ? "F" : "");
    if (cType == "SQL_C_TINYINT" && edge)
        return fmt::format("    {} = (signed char)({});\n", target, value);
    if (cType == "SQL_C_BIT" || cType == "SQL_C_TINYINT" || cType == "SQL_C_DEFAULT" || cType == "SQL_C_UTINYINT" ||
        cType == "SQL_C_BINARY")
        return fmt::format("    {} = (unsigned char)({});\n", target, value);
    if (cType == "SQL_C_STINYINT")
        return fmt::format("    {} = (signed char)({});\n", target, value);
    if (cType == "SQL_C_SBIGINT" || cType == "SQL_C_LONG" || cType == "SQL_C_SHORT" || cType == "SQL_C_SSHORT" ||
        cType == "SQL_C_SLONG")
        return fmt::format("    {} = {};\n", target, value);
    if (cType == "SQL_C_USHORT" || cType == "SQL_C_ULONG" || cType == "SQL_C_UBIGINT")
        return fmt::format("    {} = {}U;\n", target, value);
    return fmt::format("    {} = (unsigned short)({});\n", target, value); // the SQL-type phase's SQL_C_BIT
}

const char DEFAULT_ROW[] =
    R"C89(#define PROBLEM(text) strcat(strcat(what, strchr(what, ' ') != 0 ? ", " : " "), text)
/* Prints a row read back and notes it as varnel-report does: "V/I", and how it is not the pass's V/1. */
static int row(const SQLCHAR *w, SQLLEN wInd, const unsigned short *value, SQLLEN ind)
{
    char what[160], more[64], ch[24] = "";
    int low = *value & 0xFF;
    printf("row: w %.20s (%s), x %d (0x%04X) with indicator %s (0x%s)\n", (const char *)w, len(wInd, 0), (int)*value,
           (unsigned)*value, len(ind, 0), len(ind, 1));
    if (low >= 0x20 && low < 0x7F)
        sprintf(ch, ", the character '%c'", low);
    sprintf(what, "%d/%s", (int)*value, len(ind, 0));
    if (*value > 0xFF)
        PROBLEM("second byte written");
    else if (low != @PASS_VALUE@ && sprintf(more, "wrong value %d%s (one byte)", low, ch) > 0)
        PROBLEM(more);
    if (ind != 1 && sprintf(more, "indicator %s", len(ind, 0)) > 0)
        PROBLEM(more);
    if (failedRead && own == 0 && *value == 0 && ind == 0) /* the only note of varnel-report's on one row */
        strcat(strcat(what, strchr(what, ' ') != 0 ? "; " : " "),
               "after a failed read, value and indicator may be the buffers' first 0 (run with --sentinels)");
    failedRead = 0;
    own++;
    return note(what, strchr(what, ' ') != 0);
}
)C89";

// With sentinels: the outputs are armed before every row and each part of
// the row says whether the driver wrote it.
const char SENTINEL_ROW[] =
    R"C89(#define PROBLEM(text) strcat(strcat(what, strchr(what, ' ') != 0 ? ", " : " "), text)
@ARM_DEFINE@#define ARMED @ARMED@
/* Prints a row read over sentinels (@FILL@, @IND_FILL@) and notes it as varnel-report does: "V/I", and what is amiss. */
static int row(const SQLCHAR *w, SQLLEN wInd, const unsigned short *value, SQLLEN ind)
{
    static const char *const MARKS[] = {"name not written", "value not written", "second byte written",
                                        "indicator not written", "indicator: low 32 bits only"};
    const unsigned char *x = (const unsigned char *)value;
    char what[200], more[64], ch[24] = "", text[8];
    int kept = memcmp(&ind, @KEPT@, sizeof ind) == 0, unwritten = x[0] == @FILL@ && x[1] == @FILL@, low = x[0], k;
    int lowOnly = sizeof ind == 8 && !kept && memcmp((const char *)&ind + sizeof ind / 2, @KEPT@, sizeof ind / 2) == 0;
    int marks = (memcmp(w, ARMED, 20) == 0) | unwritten << 1 | (x[1] != @FILL@) << 2 | kept << 3 | lowOnly << 4;
    SQLLEN i = kept || lowOnly ? (SQLLEN)(SQLINTEGER)ind : ind; /* the low half of a sentinel */
    const char *n = kept ? "-" : len(i, 0), *v = unwritten ? "-" : (sprintf(text, "%d", marks & 4 ? (int)*value : low), text);
    printf("row: w %.20s (%s), x %d (0x%04X) with indicator %s (0x%s)\n", marks & 1 ? "(name not written)" : (const char *)w,
           len(wInd, 0), (int)*value, (unsigned)*value, len(i, 0), len(ind, 1));
    if (low >= 0x20 && low < 0x7F)
        sprintf(ch, ", the character '%c'", low);
    for (sprintf(what, "%s/%s", v, n), k = 0; k < 5; k++)
        if (marks >> k & 1)
            PROBLEM(MARKS[k]);
    if (!unwritten && low != @PASS_VALUE@ &&
        sprintf(more, marks & 4 ? "wrong value %d%.0s" : "wrong value %d%s (one byte)", low, ch) > 0)
        PROBLEM(more);
    if (!kept && i != 1 && sprintf(more, "indicator %s", n) > 0)
        PROBLEM(more);
    own++;
    return note(what, strchr(what, ' ') != 0);
}
)C89";

const char GET_DATA[] = R"C89(
        while (rows++ < @ROWS@ && CHECK(SQLFetch(stmt), SQL_HANDLE_STMT, 0, 1)) {
            strInd = SQL_NTS;@ARM@
            CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, strVal, sizeof strVal, &strInd), SQL_HANDLE_STMT, "read-back", 1);
            CHECK(SQLGetData(stmt, 2, SQL_C_BIT, &boolVal, sizeof boolVal, &readInd), SQL_HANDLE_STMT, "read-back", 1);
            row(strVal, strInd, &boolVal, readInd);
        })C89";

// A bound fetch goes through the call check, as varnel's does, and one
// that failed on the row's own data (class 22 or 07) still gives its row.
const char BIND_COL[] = R"C89(
        CHECK(SQLBindCol(stmt, 1, SQL_C_CHAR, strVal, sizeof strVal, &strInd), SQL_HANDLE_STMT, "read-back", 1);
        CHECK(SQLBindCol(stmt, 2, SQL_C_BIT, &boolVal, sizeof boolVal, &readInd), SQL_HANDLE_STMT, "read-back", 1);
        while (rows++ < @ROWS@ && @ARM_BEFORE_FETCH@(strInd = SQL_NTS, fetched = SQLFetch(stmt), check("SQLFetch(stmt)", fetched, SQL_HANDLE_STMT,
               fetched != SQL_NO_DATA ? "read-back" : 0, 1) || /* a failure of the row's own data gives the row */
               (fetched == SQL_ERROR && (strncmp(first, "22", 2) == 0 || strncmp(first, "07", 2) == 0))))
            row(strVal, strInd, &boolVal, readInd);
        CHECK(SQLFreeStmt(stmt, SQL_UNBIND), SQL_HANDLE_STMT, "read-back", 1);)C89";

// Replaces every @KEY@ of the template; a mark left unfilled is a fault of
// this file, and throws.
class marks {
public:
    void set(const std::string &key, std::string value)
    {
        values_.emplace_back("@" + key + "@", std::move(value));
    }

    std::string fill(std::string_view text) const
    {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t open = text.find('@', at);
            if (open == std::string_view::npos) {
                out.append(text.substr(at));
                break;
            }
            out.append(text.substr(at, open - at));
            const size_t close = text.find('@', open + 1);
            const std::string_view key = text.substr(open, close == std::string_view::npos ? 1 : close - open + 1);
            const auto found =
                std::find_if(values_.begin(), values_.end(), [&](const auto &entry) { return entry.first == key; });
            if (found == values_.end())
                throw std::logic_error(fmt::format("repro template: no value for {}", key));
            out += found->second;
            at = open + key.size();
        }
        return out;
    }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// The read modes' bytes (sentinel_bytes.h) as the C of a program writes
// them: the sentinels, the guard's size, the most rows a read-back reads.
void set_bytes(marks &m)
{
    m.set("FILL", fmt::format("0x{:02X}", BUFFER_SENTINEL));
    m.set("FILL2", fmt::format("0x{0:02X}{0:02X}", BUFFER_SENTINEL));
    m.set("IND_FILL", fmt::format("0x{:02X}", INDICATOR_SENTINEL));
    m.set("FILL_TEXT", c_string_literal(std::string(1, static_cast<char>(BUFFER_SENTINEL))));
    m.set("ARMED", c_string_literal(std::string(20, static_cast<char>(BUFFER_SENTINEL))));
    m.set("KEPT", c_string_literal(std::string(8, static_cast<char>(INDICATOR_SENTINEL))));
    m.set("GUARD", std::to_string(GUARD_SIZE));
    m.set("ROWS", std::to_string(MAX_ROW_LINES));
}

// A text of this file's C with the read modes' bytes in it.
std::string with_bytes(std::string_view text)
{
    marks bytes;
    set_bytes(bytes);
    return bytes.fill(text);
}

// The sentinels a row's outputs get before each read.
const char ARM_DEFINE[] = "#define ARM() (memset(strVal, @FILL@, sizeof strVal), memset(&boolVal, @FILL@, 2), "
                          "memset(&readInd, @IND_FILL@, sizeof readInd))\n";

// The longest part of a text whose form `escaped` takes is no longer than
// `most`, and "..." after it when it was cut: a page of messages would make
// the program long and tell nothing more.
std::string cut_to(const std::string &text, size_t most, std::string (*escaped)(std::string_view))
{
    if (escaped(text).size() <= most)
        return text;
    size_t keep = 0;
    while (keep < text.size() && escaped(text.substr(0, keep + 1)).size() + 3 <= most)
        keep++;
    return text.substr(0, keep) + "...";
}

// The cell as the report shows it, with the message of each failure.
std::string shown_text(const repro_case &c)
{
    std::string text = c.showed;
    for (const std::string &message : c.messages)
        text += " | " + message;
    return cut_to(text, 144, c_string_literal);
}

// The text for the head of a comment, its lines cut at blanks to fit 115
// columns after " * ".
std::string comment_lines(const std::string &text)
{
    constexpr size_t WIDTH = 110;
    const std::string safe = c_comment_text(text);
    std::string out;
    size_t lineStart = 0;
    size_t at = 0;
    while (at < safe.size()) {
        size_t end = safe.find(' ', at);
        end = end == std::string::npos ? safe.size() : end;
        if (end - lineStart > WIDTH && at > lineStart) {
            out.back() = '\n';
            out += " * ";
            lineStart = at;
        }
        out.append(safe, at, end - at);
        if (end < safe.size())
            out += ' ';
        at = end + 1;
    }
    return out;
}

// The marks of the head that every program has: the comment saying what
// it shows, where it came from and how to build it, and its statements;
// `first` keeps the first diagnostic record's SQLSTATE of each call
// checked, `failedRead` whether a read of the row failed since the last
// row. Each is declared only where the program uses it.
void set_head(marks &m, const repro_case &c, const std::string &reportVersion, const std::string &shows,
              const std::string &create, const std::string &insert, const std::string &select, bool first,
              bool failedRead, const std::string &expected = "")
{
    m.set("FIRST", first ? ", first[6]" : "");
    m.set("FIRST_NOTE", first ? "; first: the last call's first SQLSTATE" : "");
    m.set("FIRST_RESET", first ? "\n    first[0] = '\\0';" : "");
    m.set("FIRST_KEEP", first ? " && sprintf(first, \"%.5s\", (char *)state) > 0" : "");
    m.set("FAILED_READ", failedRead ? ", failedRead" : "");
    // An edge value sent: what came in the edge cell's words, the row read
    // back under its name, and the SQLSTATE of a read of it that failed.
    const bool edgeSent = c.edge && !c.readingEdge;
    m.set("WORDS", edgeSent ? ", words[192], stored[96], readState[12], rowNote[48], states[8][6], sqlstates[64]" : "");
    m.set("EDGE_STATICS",
          edgeSent ? "\nstatic int nStates, lastRc, readValue, isNumber; /* the last call's; the value's row */"
                     "\nstatic double storedN;"
                   : "");
    m.set("KEEP_RESET", edgeSent ? "\n    lastRc = rc, nStates = 0;" : "");
    m.set("KEEP_STATE",
          edgeSent ? "\n        if (record - 2 < 8 && sprintf(states[record - 2], \"%.5s\", (char *)state) > 0)"
                     "\n            nStates = record - 1;"
                   : "");
    m.set("NOTE_READ_STATE", edgeSent ? "\n    if (strncmp(what, \"read-back \", 10) == 0 && readState[0] == '\\0')\n"
                                        "        strcpy(readState, first[0] != '\\0' ? first : \"no SQLSTATE\");"
                                      : "");
    m.set("NOTE_FAILED_READ", failedRead
                                  ? "\n    failedRead = failedRead || strncmp(what, \"read-back \", 10) == 0; /* "
                                    "a read of the row failed */"
                                  : "");
    const std::string table = c.sql.quote + "testbool" + c.sql.quote;
    const std::string details = case_origin(c);
    m.set("HEADER",
          comment_lines(fmt::format("{}{} ({}). Made by varnel-report {} --repro from the run {} ({}), whose "
                                    "report showed: {}{}.",
                                    shows,
                                    c.prepared ? "; the insert and the select prepared with SQLPrepare, "
                                                 "then run with SQLExecute"
                                               : "",
                                    c.where, reportVersion, c.runLabel, details, cut_to(c.showed, 60, c_comment_text),
                                    expected.empty() ? "" : ", where the reference expects " + expected)));
    m.set("BUILD", build_line(c));
    m.set("C_FILE", c_comment_text(c.fileName));
    const std::string indent = "                           ";
    m.set("DSN", c_string_pieces(c.dataSource, indent));
    m.set("DROP", c_string_pieces("drop table " + table, indent));
    m.set("CREATE", c_string_pieces(create, indent));
    m.set("INSERT", c_string_pieces(insert, indent));
    m.set("SELECT", c_string_pieces(select, indent));
    m.set("SHOWED_PIECES", c_string_pieces(shown_text(c), indent));
    m.set("CONNECT", CONNECT);
    m.set("RUN_DEFINE", c.prepared ? "" : RUN_DIRECT);
    m.set("RUN_FUNCTION", c.prepared ? RUN_PREPARED : "");
}

// x's column type of an SQL type as the run created it: the portable one
// its lines name, else varnel's own.
std::string column_type(const repro_case &c, const sql_type_column &t)
{
    const auto found = c.sql.columnTypes.find(t.name);
    return found != c.sql.columnTypes.end() ? found->second : t.columnType;
}

// The SQLSTATE and the bit of an edge cell's expectation as the judge
// words it: "22003" (the bit -1: none), "01S07, 0", "1, no SQLSTATE".
struct reading_expectation {
    std::string sqlstate;
    int bit = -1;
};

reading_expectation reading_expectation_of(const std::string &expected)
{
    reading_expectation e;
    const size_t comma = expected.find(", ");
    const std::string first = expected.substr(0, comma);
    const std::string rest = comma == std::string::npos ? "" : expected.substr(comma + 2);
    if (rest == "no SQLSTATE") {
        e.bit = first == "1" ? 1 : 0;
        return e;
    }
    e.sqlstate = first;
    if (!rest.empty())
        e.bit = rest == "1" ? 1 : 0;
    return e;
}

// The program of the NULL of the reading half, read with an indicator or
// (c.withoutIndicator) without one: varnel's statements for the column
// type, the literal NULL in them and x selected three times.
std::string null_reading_program(const repro_case &c, const sql_type_column &sqlType, const std::string &reportVersion)
{
    const std::string &q = c.sql.quote;
    const std::string table = q + "testbool" + q;
    const std::string create =
        fmt::format("create table {}({}w{} {}, {}x{} {})", table, q, q, c.sql.wType, q, q, column_type(c, sqlType));
    const std::string insert = fmt::format("Insert into {} values ('{}', NULL)", table, c.wName);
    const std::string select = fmt::format("select {0}w{0}, {0}x{0}, {0}x{0}, {0}x{0} from {1}", q, table);
    const null_rule *rule = null_rule_for(c.withoutIndicator ? null_read_without_indicator : null_read);
    marks m;
    set_head(m, c, reportVersion,
             fmt::format("A NULL stored into a {} column by an insert, read back as SQL_C_BIT with SQLGetData{}",
                         column_type(c, sqlType), c.withoutIndicator ? " without an indicator pointer" : ""),
             create, insert, select, true, false, cut_to(c.expected, 30, c_comment_text));
    m.set("VALUE_DECLARATION", "");
    m.set("ARM_READ_NAME", c.sentinels ? with_bytes("\n            memset(name, @FILL@, sizeof name);") : "");
    set_bytes(m);
    m.set("WITH_INDICATOR", c.withoutIndicator ? "0" : "1");
    m.set("NULL_INDICATOR",
          rule->indicator < 0 ? fmt::format("({})", rule->indicator) : std::to_string(rule->indicator));
    m.set("NULL_STATE", c_string_literal(rule->sqlstate));
    m.set("EXPECTED_WORDS", c_string_literal(c.expected));
    m.set("BODY", m.fill(NULL_READ_BODY));
    return m.fill(with_shared_pieces(TEMPLATE + 1));
}

// The program of an edge value of the reading half: the statements of
// varnel's edge phase for the cell's column type, its literal in them.
std::string reading_program(const repro_case &c, const std::string &reportVersion)
{
    // The report names SQL_INTEGER's column "SQL_LONG", as varnel's lines do.
    const sql_type_column *sqlType = sql_type_of(c.type == "SQL_INTEGER" ? "SQL_LONG" : c.type);
    if (sqlType != nullptr && edge_value_is_null(c.value.c_str()))
        return null_reading_program(c, *sqlType, reportVersion);
    const bool text = c.type == "SQL_CHAR";
    if (sqlType == nullptr || (!text && !number_text(c.value)) || c.value.find('\'') != std::string::npos)
        throw std::invalid_argument(fmt::format("no program for reading {} from {}", c.value, c.type));
    const std::string &q = c.sql.quote;
    const std::string table = q + "testbool" + q;
    const std::string literal = text ? "'" + c.value + "'" : c.value;
    const std::string create =
        fmt::format("create table {}({}w{} {}, {}x{} {})", table, q, q, c.sql.wType, q, q, column_type(c, *sqlType));
    const std::string insert = fmt::format("Insert into {} values ('{}', {})", table, c.wName, literal);
    // varnel's reading half selects x a third time, for the NULL's read
    // without an indicator; the program leaves that column unread.
    const std::string select = fmt::format("select {0}w{0}, {0}x{0}, {0}x{0}, {0}x{0} from {1}", q, table);
    marks m;
    set_head(m, c, reportVersion,
             fmt::format("The literal {} stored into a {} column by an insert, read back as SQL_C_BIT with SQLGetData",
                         literal, column_type(c, *sqlType)),
             create, insert, select, true, false, cut_to(c.expected, 20, c_comment_text));
    m.set("VALUE_DECLARATION", "\nstatic const char VALUE[] = " + c_string_literal(c.value) + ";");
    m.set("ARM_READ_NAME", c.sentinels ? with_bytes("\n            memset(name, @FILL@, sizeof name);") : "");
    set_bytes(m);
    const reading_expectation e = reading_expectation_of(c.expected);
    m.set("EXPECTED_STATE", c_string_literal(e.sqlstate));
    m.set("EXPECTED_WORDS", c_string_literal(cut_to(c.expected, 31, c_comment_text)));
    m.set("EXPECTED_BIT", std::to_string(e.bit));
    m.set("BODY", m.fill(READ_BODY));
    return m.fill(with_shared_pieces(TEMPLATE + 1));
}

// The declaration of `value` in the buffer varnel's phase holds a C type
// in: the C-type phase's, or the edge phase's signed TINYINT and 8-byte text.
std::string value_declaration(const std::string &cType, bool edge)
{
    if (edge && cType == "SQL_C_TINYINT")
        return "signed char value";
    if (edge && cType == "SQL_C_CHAR")
        return "char value[8]";
    const c_type_buffer *buffer = c_type_of(cType);
    if (buffer == nullptr)
        throw std::invalid_argument(fmt::format("no program for the type {}", cType));
    return buffer->declaration;
}

// The binding that varnel's read-back meets in the C-type phase and the edge
// phase's sending half: the last row's, bound after the cell's own and never
// reset. The program binds it again after its insert (unless its cell is
// that row), so that a driver that reads the parameters at every execution
// meets at the select what it met in varnel's run; the SQL-type phase's
// step binds its own. The last rows hold text (the C-type phase's) or one
// byte (the edge phase's SQL_C_BIT), in an SQLCHAR array of the size of
// varnel's buffer.
void set_last_binding(marks &m, const repro_case &c)
{
    std::string name;
    for (const edge_cell &cell : edge_cells()) {
        if (c.edge && cell.half == edge_half::sending)
            name = cell.name;
    }
    for (const matrix_row &row : matrix_rows()) {
        if (!c.edge && c.inPhase == phase::c_type && row.inPhase == phase::c_type)
            name = row.type;
    }
    if (name.empty() || name == (c.wName.empty() ? c.type : c.wName)) {
        for (const char *key : {"LAST_NAME", "LAST_IND", "REBIND"})
            m.set(key, "");
        return;
    }
    // An edge row's name is its C type and value, a text value in quotes.
    const std::string cType = name.substr(0, name.find(' '));
    std::string value = c.truePass ? "1" : "0";
    if (c.edge)
        value = name.substr(name.find(' ') + 1);
    if (c.edge && value.size() >= 2 && value.front() == '"')
        value = value.substr(1, value.size() - 2);
    const std::string declaration = value_declaration(cType, c.edge);
    // --all-types ends the pass, and the edge phase, with wide text: its
    // digit as an SQLWCHAR and its NUL, little-endian, in the bytes of an
    // SQLCHAR array.
    if (cType == "SQL_C_WCHAR" && value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
        m.set("LAST_NAME",
              fmt::format(", lastName[] = {}, last[4] = {{0x3{}, 0, 0, 0}}", c_string_literal(name), value));
        m.set("LAST_IND", ", lastInd = SQL_NTS");
        m.set("REBIND",
              fmt::format("\n    /* varnel binds the later rows of {} before its read-back, which meets the last "
                          "one's, {} */"
                          "\n    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, {}, 0, "
                          "lastName, 0, &nameInd), SQL_HANDLE_STMT, 0, 1);"
                          "\n    CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_BIT, 1, 0, last, 0, "
                          "&lastInd), SQL_HANDLE_STMT, 0, 1);",
                          c.edge ? "the edge phase" : "the pass", c_comment_text(name), name.size()));
        return;
    }
    const bool text = cType == "SQL_C_CHAR";
    // The edge phase's last row sends a NULL: its byte 0, its indicator SQL_NULL_DATA.
    const bool null = edge_value_is_null(value.c_str());
    if (null)
        value = "0";
    if (!text && (declaration != "unsigned char value" || !integer_text(value)))
        throw std::invalid_argument(fmt::format("no program binding {} last", name));
    const std::string size = text ? declaration.substr(declaration.find('[')) : "[1]";
    m.set("LAST_NAME", fmt::format(", lastName[] = {}, last{} = {}", c_string_literal(name), size,
                                   text ? c_string_literal(value) : "{" + value + "}"));
    m.set("LAST_IND", fmt::format(", lastInd = {}", text ? "SQL_NTS" : null ? "SQL_NULL_DATA" : "0"));
    m.set("REBIND",
          fmt::format(
              "\n    /* varnel binds the later rows of {} before its read-back, which meets the last one's, {} */"
              "\n    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, {}, 0, lastName, 0, "
              "&nameInd), SQL_HANDLE_STMT, 0, 1);"
              "\n    CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, {}, SQL_BIT, 1, 0, last, 0, &lastInd), "
              "SQL_HANDLE_STMT, 0, 1);",
              c.edge ? "the edge phase" : "the pass", c_comment_text(name), name.size(), cType));
}

} // namespace

std::string build_line(const repro_case &c)
{
    const std::string file = c_comment_text(c.fileName);
    const bool x86 = c.build == "x86" || (c.build.empty() && c.runLabel.ends_with("-x86"));
    if (x86)
        return fmt::format("cc -m32 -o repro {} -lodbc (the run's 32-bit build: the i386 driver manager, "
                           "libodbc2:i386; Windows: MinGW-w64 and -lodbc32)",
                           file);
    return fmt::format("cc -o repro {} -lodbc (a 32-bit run's: cc -m32 -o repro {} -lodbc; Windows: MinGW-w64 "
                       "and -lodbc32)",
                       file, file);
}

std::string buffer_declaration(const std::string &cType)
{
    return value_declaration(cType, false);
}

std::string buffer_init(const std::string &cType, const std::string &value, const std::string &target)
{
    return value_init(cType, value, false, target);
}

std::string buffer_indicator(const std::string &cType)
{
    const c_type_buffer *buffer = c_type_of(cType);
    if (buffer == nullptr)
        throw std::invalid_argument(fmt::format("no program for the type {}", cType));
    return buffer->indicator;
}

std::string c_program(const repro_case &c, const std::string &reportVersion)
{
    if (!c.describing.empty())
        return description_program(c, reportVersion);
    if (!c.arrays.empty())
        return array_program(c, reportVersion);
    if (!c.readAsType.empty())
        return read_as_program(c, reportVersion);
    if (c.readingEdge)
        return reading_program(c, reportVersion);
    const bool cPhase = c.inPhase == phase::c_type;
    const c_type_buffer *cType = cPhase ? c_type_of(c.type) : nullptr;
    const sql_type_column *sqlType = cPhase ? sql_type_of("SQL_BIT") : sql_type_of(c.type);
    if ((cPhase && cType == nullptr) || sqlType == nullptr)
        throw std::invalid_argument(fmt::format("no program for the type {}", c.type));

    const std::string &q = c.sql.quote;
    const std::string table = q + "testbool" + q;
    const std::string create = cPhase ? fmt::format("create table {}( {}w{} {}, {}x{} {})", table, q, q, c.sql.wType, q,
                                                    q, column_type(c, *sqlType))
                                      : fmt::format("create table {}({}w{} {}, {}x{} {})", table, q, q, c.sql.wType, q,
                                                    q, column_type(c, *sqlType));
    const std::string passValue = c.truePass ? "1" : "0";
    const std::string value = c.value.empty() ? passValue : c.value;
    // What the reference expects: the pass's value with indicator 1, or an
    // edge value's SQLSTATE at the insert or bit stored, as the report's
    // edge cell words it ("22003", "1, no SQLSTATE").
    const std::string expected = c.expected.empty() ? passValue + "/1" : c.expected;
    const std::string storedBit = " no SQLSTATE";
    const std::string rowValue = c.edge && expected.ends_with("," + storedBit) ? expected.substr(0, 1) : passValue;
    // The reference defines no conversion of SQL_C_BIT to a binary SQL type:
    // a refused bind or insert is no deviation there.
    const bool sendingDefined = cPhase || c.type.find("BINARY") == std::string::npos;
    const std::string sent = cPhase ? fmt::format("{} holding {} sent as an SQL_BIT parameter into a {} column", c.type,
                                                  c_comment_text(value), column_type(c, *sqlType))
                                    : fmt::format("SQL_C_BIT holding {} sent as {} into a {} column", value, c.type,
                                                  column_type(c, *sqlType));
    const bool bound = c.readPath == read_path::bind_col;
    const char *path = bound ? "SQLBindCol" : "SQLGetData";
    const std::string parameterType = cPhase ? c.type : "SQL_C_BIT";
    // Under sentinels varnel guards parameter 2 in every phase, and the room
    // of the name it binds as parameter 1.
    const bool guarded = c.sentinels;
    const std::string name = c_string_literal(c.wName.empty() ? c.type : c.wName);

    marks m;
    set_head(m, c, reportVersion, fmt::format("{}, read back as SQL_C_BIT with {}", sent, path), create,
             fmt::format("Insert into {} values (?, ?)", table), "select * from " + table, bound || c.edge,
             !c.sentinels && !c.edge);
    set_bytes(m);
    m.set("ARM_DEFINE", with_bytes(ARM_DEFINE));
    m.set("NAME", name);
    m.set("NAME_GUARD", guarded ? fmt::format(" unsigned char guard[{}]; SQLCHAR kept[24];", GUARD_SIZE + 1) : "");
    m.set("NAME_GUARD_INIT", guarded ? ", {0}, " + name : "");
    m.set("PASS_VALUE", rowValue);
    // varnel binds the SQL-type phase's value in two bytes, but in one byte
    // before the guard under sentinels, so that a second byte read is 0xA5.
    m.set("VALUE_TYPE", cPhase        ? value_declaration(c.type, c.edge)
                        : c.sentinels ? "unsigned char value"
                                      : "unsigned short value");
    m.set("GUARD_MEMBER", guarded ? fmt::format(" unsigned char guard[{}];", GUARD_SIZE + 1) : "");
    // An edge NULL: the byte 0, sent as NULL by its indicator SQL_NULL_DATA.
    const bool nullSent = c.edge && edge_value_is_null(value.c_str());
    m.set("ORIND", nullSent ? "SQL_NULL_DATA" : cPhase ? cType->indicator : "0");
    m.set("VALUE_INIT",
          (nullSent ? "    bound.value = 0; /* not read: the indicator SQL_NULL_DATA sends a NULL */\n"
                    : value_init(cPhase        ? c.type
                                 : c.sentinels ? "SQL_C_BIT"
                                               : "SQL_C_BIT as an SQL type",
                                 value, c.edge)) +
              (guarded ? with_bytes("    memset(bound.guard, @FILL@, @GUARD@), memset(name.guard, @FILL@, @GUARD@); /* "
                                    "and a NUL after each */\n")
                       : ""));
    set_last_binding(m, c);
    m.set("C_TYPE", parameterType);
    m.set("SQL_TYPE", sqlType->code);
    m.set("COLUMN_SIZE", std::to_string(cPhase ? 1 : sqlType->columnSize));
    m.set("SENDING_DEVIATES", sendingDefined ? "1" : "0");
    m.set("GUARD_CHECK",
          guarded ? with_bytes(
                        "\n    if ((strspn((char *)bound.guard, @FILL_TEXT@) != @GUARD@ || strspn((char *)name.guard, "
                        "@FILL_TEXT@) != @GUARD@ ||\n         memcmp(name.text, name.kept, 24) != 0) && printf(\"guard "
                        "after %s or its name overwritten\\n\", \"" +
                        parameterType + "\") > 0)\n        note(\"guard overwritten\", 1);")
                  : "");
    // varnel's edge phase binds the value only after its name, and inserts
    // it only when both binds took.
    m.set("BIND_2", c.edge ? "sent = sent && " : "sent = ");
    m.set("BIND_2_END", c.edge ? "" : " && sent");
    m.set("AFTER_BINDS", c.edge ? EDGE_BIND : "");
    m.set("INSERT_ROW", c.edge
                            ? std::string(EDGE_INSERT)
                            : fmt::format("    sent = run(INSERT, \"insert\", {}) && sent;", sendingDefined ? 1 : 0));
    m.set("EDGE_LOCALS",
          c.edge
              ? "\n    static SQLCHAR w[24], held[32];\n    SQLLEN heldInd = SQL_NTS;\n    int withStates = 0, rc = 0;"
              : "");
    marks stored;
    stored.set("ARM_NAME", c.sentinels ? with_bytes("\n            memset(w, @FILL@, sizeof w);") : "");
    set_bytes(stored);
    m.set("READ_STORED", c.edge ? stored.fill(EDGE_READ_STORED) : "");
    m.set("UNWRITTEN",
          c.sentinels
              ? with_bytes("((const unsigned char *)value)[0] == @FILL@ && ((const unsigned char *)value)[1] == @FILL@")
              : "0");
    // The read path, with the outputs armed before each row's reads (a bound
    // column's before each fetch) when the run used sentinels.
    const std::string armed = "ARM()";
    marks readBack;
    set_bytes(readBack);
    readBack.set("ARM", c.sentinels ? "\n            " + armed + ";" : "");
    readBack.set("ARM_BEFORE_FETCH", c.sentinels ? "(" + armed + ", 1) && " : "");
    m.set("READ_BACK", readBack.fill(bound ? BIND_COL : GET_DATA));
    m.set("FETCHED", bound ? ", fetched" : "");
    m.set("COUNT_ROWS", c.edge
                            ? EDGE_STORED
                            : "    if ((own == 0 && sent) || own > 1)\n        note(own == 0 ? \"no row read back\" : "
                              "(sprintf((char *)strVal, \"%d rows\", own), (char *)strVal), 1);\n");
    m.set("DROP_STEP", cPhase ? "0" : "\"drop\"");
    // varnel's C-type phase leaves the table to the next phase, which drops it.
    m.set("LAST_DROP_NOTE", cPhase && !c.edge ? " /* varnel drops it in its next phase */" : "");
    const std::string expectedText = c_string_literal(expected).substr(1, c_string_literal(expected).size() - 2);
    m.set("EXPECTED", expectedText);
    m.set("EXPECTED_NOTE", sendingDefined ? "" : ", or the bind or insert refused: not defined");
    m.set("CAME", c.edge ? "words" : "came");
    // An edge value, as the edge judge has it: the bit stored, taken without
    // an SQLSTATE; or the insert refused with SQL_ERROR, the SQLSTATE among
    // its records, and no row; no guard overwritten. Else what came as the
    // report's cell; where the reference defines no conversion, a refusal is
    // no deviation.
    if (nullSent)
        m.set("CONFORMS", "sent && rc >= 0 && rc < 2 && !withStates && strcmp(stored, \"stored NULL\") == 0 && "
                          "strstr(came, \"guard overwritten\") == 0");
    else if (!c.edge)
        m.set("CONFORMS",
              fmt::format("strcmp(came, \"{}\") == 0{}", expectedText, sendingDefined ? "" : " || !deviates"));
    else if (expected.ends_with("," + storedBit))
        m.set("CONFORMS", fmt::format("sent && rc >= 0 && rc < 2 && !withStates && isNumber && storedN == {}.0 && "
                                      "strstr(came, \"guard overwritten\") == 0",
                                      rowValue));
    else
        m.set("CONFORMS", fmt::format("sent && rc == -1 && strstr(sqlstates, \"{}\") != 0 && stored[0] == '\\0' && "
                                      "strstr(came, \"guard overwritten\") == 0",
                                      expectedText.substr(0, 5)));
    m.set("ROW", c.edge ? m.fill(std::string(EDGE_HELPERS + 1) + (c.sentinels ? with_bytes(ARM_DEFINE) : "") + EDGE_ROW)
                        : m.fill(c.sentinels ? SENTINEL_ROW : DEFAULT_ROW));
    m.set("VALUE_DECLARATION", "");
    m.set("BODY", m.fill(SEND_BODY));
    return m.fill(with_shared_pieces(TEMPLATE + 1));
}

std::string case_origin(const repro_case &c)
{
    std::string origin = c.reportFile;
    if (!c.varnelVersion.empty())
        origin += ", varnel " + c.varnelVersion;
    if (!c.build.empty())
        origin += ", " + c.build;
    if (!c.driver.empty())
        origin += ", " + c.driver;
    return origin;
}

} // namespace varnel_report
