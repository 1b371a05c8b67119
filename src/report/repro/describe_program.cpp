// The C program of a description finding: a fixed C89 template whose marks
// (@NAME@) are filled in with the case's texts, each escaped, and with the
// rules of the rule book's description table that the finding broke.
#include "conversion/reference_rules.h"
#include "conversion/sentinel_bytes.h"
#include "judging/catalogue.h"
#include "repro/c_text.h"
#include "repro/repro.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

namespace varnel_report {

// Writes a standalone C89 ODBC program, as text, that replays one description finding and reports
// whether the driver still deviates. description_program turns the case into an aspect number and
// a map of mark names to texts, then expands the shared pieces into the template and fills the
// marks. That order matters: filled text is not scanned again, so a mark inside a piece must
// already be in the template when the filling starts. The numbers the program judges by and the
// sentence it prints as the reference's answer both come from the rule book's rules for SQL_BIT,
// so they agree. The connect, teardown, helper and statement texts at the top are plain C source
// that a template takes in through its marks.
const char REPRO_CONNECT[] = R"C89(    printf("report: %s\nconnecting to %s\n", SHOWED, dsn);
    CHECK(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV);
    CHECK(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)(size_t)SQL_OV_ODBC3, 0), SQL_HANDLE_ENV);
    CHECK(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV);
    if (!CHECK(SQLConnect(dbc, (SQLCHAR *)dsn, SQL_NTS, (SQLCHAR *)user, SQL_NTS,
                          (SQLCHAR *)(password != 0 ? password : ""), SQL_NTS), SQL_HANDLE_DBC) ||
        !CHECK(SQLAllocStmt(dbc, &stmt), SQL_HANDLE_DBC)) {
        printf("ODBC reference: %s; came: connect failed\n", EXPECTED);
        return 2;
    }
)C89";

// Releases the handles in the reverse order of their making: statement, connection, environment,
// with the disconnect before the connection is freed. The exit status is 1 for a deviation and 0
// for none, while REPRO_CONNECT returns 2 when no statement handle was reached, so the three
// outcomes stay apart. The text ends without main's closing brace, which the template writes right
// after the mark.
const char REPRO_TEARDOWN[] = R"C89(    CHECK(SQLFreeStmt(stmt, SQL_DROP), SQL_HANDLE_STMT);
    CHECK(SQLDisconnect(dbc), SQL_HANDLE_DBC);
    CHECK(SQLFreeConnect(dbc), SQL_HANDLE_DBC);
    CHECK(SQLFreeEnv(env), SQL_HANDLE_ENV);
    printf("ODBC reference: %s; came: %s\n", EXPECTED, came);
    return deviates ? 1 : 0;
)C89";

// Returns the text with each @NAME@ whose NAME is a key of the map replaced by its value. An
// unknown name is no error here and is copied as it stands, unlike in the class marks of the
// program builder, which throws. A misspelt mark therefore shows up only in the generated program.
std::string filled_marks(const std::string &text, const std::map<std::string, std::string> &marks)
{
    // One pass from the start: what a mark is filled with is never read
    // again, so that a report's text that looks like a mark (a driver's
    // type name "@SHOWED@") stays the text it is.
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('@', at);
        // The test for npos comes first because npos + 1 wraps to 0, and the search would then
        // start over from the beginning of the text.
        const size_t close = open == std::string::npos ? std::string::npos : text.find('@', open + 1);
        // No '@' left, or a last one without a partner: the rest is copied unchanged and the loop
        // ends.
        if (close == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, open - at);
        const auto found = marks.find(text.substr(open + 1, close - open - 1));
        if (found == marks.end()) {
            // Not a mark of these: the '@' stays, and the scan goes on after it.
            out += '@';
            // Goes on right after the opening '@', not after the closing one, because the closing
            // '@' may itself open a real mark. With X filled by "1", "a@b@X@" first tries the name
            // "b", keeps that '@', then finds X and gives "a@b1".
            at = open + 1;
            continue;
        }
        out += found->second;
        at = close + 1;
    }
    return out;
}

namespace {

const char REPRO_PREAMBLE[] = R"C89(/* @HEADER@
 * Build: @BUILD@
 * Run: VARNEL_PASSWORD=... ./repro [USER [DATA_SOURCE]]   (root and the run's; no password is written here) */
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
)C89";

// Declares all four statements with no condition. The description template does not take this
// piece: it declares the same arrays itself, each only for the aspects that use it.
const char REPRO_STATEMENTS[] = R"C89(static const char DSN[] = @DSN@;
static const char SHOWED[] = @SHOWED@;
static const char EXPECTED[] = @EXPECTED@;
static const char DROP[] = @DROP@;
static const char CREATE[] = @CREATE@;
static const char INSERT[] = @INSERT@;
static const char SELECT[] = @SELECT@;
)C89";

// Compares addresses, not texts: only the arrays INSERT and SELECT themselves are prepared, and a
// copy of either would be executed directly. A template that takes this piece must define PREPARED
// as well as the two-argument CHECK and stmt. After a failed SQLPrepare the && skips SQLExecute.
const char REPRO_RUN[] =
    R"C89(/* Directly, or as varnel --prepare runs its insert and select: prepared, then executed. */
static int run(const char *sql)
{
    printf("%s %s\n", PREPARED && (sql == INSERT || sql == SELECT) ? "SQLPrepare" : "SQLExecDirect", sql);
    if (PREPARED && (sql == INSERT || sql == SELECT))
        return CHECK(SQLPrepare(stmt, (SQLCHAR *)sql, SQL_NTS), SQL_HANDLE_STMT) && CHECK(SQLExecute(stmt), SQL_HANDLE_STMT);
    return CHECK(SQLExecDirect(stmt, (SQLCHAR *)sql, SQL_NTS), SQL_HANDLE_STMT);
}
)C89";

} // namespace

const std::string REPRO_INDENT = "                           ";

// Makes the marks for the data source, the report's text and the four statements. xColumns is how
// often x is selected after w, so that one row can give x to several separate reads. With 2 and
// the quote '"' the select is: select "w", "x", "x" from "testbool"; with 0 it names w alone.
std::map<std::string, std::string> program_marks(const repro_case &c, const std::string &sqlType, int xColumns)
{
    // A column type recorded with the case wins over varnel's own for this SQL type, so that the
    // table is created as it was in the run.
    const auto portable = c.sql.columnTypes.find(sqlType);
    const std::string columnType =
        portable != c.sql.columnTypes.end() ? portable->second : fixed_column_type(sqlType, true);
    const std::string &q = c.sql.quote;
    const std::string table = q + "testbool" + q;
    std::string columns = fmt::format("{0}w{0}", q);
    for (int k = 0; k < xColumns; k++)
        columns += fmt::format(", {0}x{0}", q);
    // The shown text is cut to 144 bytes before it is escaped, so its C literal can be longer than
    // that. The insert has two parameter markers, the first for w and the second for x, which is
    // the order the template binds them in.
    return {
        {"DSN", c_string_pieces(c.dataSource, REPRO_INDENT)},
        {"SHOWED", c_string_pieces(c.showed.substr(0, 144), REPRO_INDENT)},
        {"DROP", c_string_pieces("drop table " + table, REPRO_INDENT)},
        {"CREATE",
         c_string_pieces(fmt::format("create table {}({}w{} {}, {}x{} {})", table, q, q, c.sql.wType, q, q, columnType),
                         REPRO_INDENT)},
        {"INSERT", c_string_pieces(fmt::format("Insert into {} values (?, ?)", table), REPRO_INDENT)},
        {"SELECT", c_string_pieces(fmt::format("select {} from {}", columns, table), REPRO_INDENT)},
    };
}

// Puts the shared pieces in place of their marks. It must run before the marks are filled, since
// the pieces bring marks of their own, such as HEADER and BUILD in the preamble. A piece whose
// mark the template lacks is left out without an error, and only the first place of a mark is
// replaced.
std::string with_shared_pieces(std::string_view programTemplate)
{
    // The pieces' own marks stay for the template's marks to fill.
    std::string text(programTemplate);
    // Each mark is matched together with its line break, because each piece ends with one of its
    // own; matching the mark alone would leave an extra blank line.
    for (const auto &[mark, piece] : {std::pair{"@PREAMBLE@\n", REPRO_PREAMBLE},
                                      std::pair{"@STATEMENTS@\n", REPRO_STATEMENTS}, std::pair{"@RUN@\n", REPRO_RUN}}) {
        const std::string_view m = mark;
        if (const size_t at = text.find(m); at != std::string::npos)
            text.replace(at, m.size(), piece);
    }
    return text;
}

// Helpers the generated calls rely on. CHECK hands check both the source text of a call and its
// result, so the output names the call exactly as written. note drops a text that would overflow
// came (the 3 covers "; " and the final NUL) but still records its deviation, so the exit status
// holds even when the words are lost. len returns one of four static buffers in turn, so at most
// four of its results can be in use at once; negating as an unsigned number keeps the most
// negative SQLLEN from overflowing.
const char REPRO_CALL_HELPERS[] = R"C89(static SQLHANDLE env, dbc, stmt;
static char came[2048];
static int deviates;
#define CHECK(call, type) check(#call, (call), type)

/* Prints a call's return code and diagnostics (none after SQL_SUCCESS). */
static int check(const char *call, SQLRETURN rc, SQLSMALLINT type)
{
    SQLCHAR state[6], message[513];
    SQLINTEGER native;
    SQLSMALLINT length, record = 1;
    printf("%s: rc %d\n", call, (int)rc);
    while (rc != SQL_SUCCESS && SQL_SUCCEEDED(SQLGetDiagRec(type, type == SQL_HANDLE_ENV ? env : type == SQL_HANDLE_DBC ? dbc : stmt,
                                                            record++, state, &native, message, sizeof message, &length)))
        printf("  SQLSTATE %s, native %ld: %s\n", (char *)state, (long)native, (char *)message);
    return SQL_SUCCEEDED(rc);
}

/* Adds what came to `came`; deviation: it breaks the rule. */
static void note(const char *what, int deviation)
{
    if (strlen(came) + strlen(what) + 3 < sizeof came)
        strcat(strcat(came, came[0] != '\0' ? "; " : ""), what);
    deviates = deviates || deviation;
}

/* n whole, in decimal: SQLLEN may be wider than long (Win64), and C89 has no long long. */
static const char *len(SQLLEN n)
{
    static char texts[4][24];
    static unsigned k;
    char *t = texts[k++ % 4] + 23;
    SQLULEN u = n >= 0 ? (SQLULEN)n : 0 - (SQLULEN)n;
    for (*--t = (char)('0' + u % 10); (u /= 10) != 0;)
        *--t = (char)('0' + u % 10);
    return n < 0 ? (*--t = '-', t) : t;
}
)C89";

namespace {

// The program. Its aspect (ASPECT) picks the one description it judges; the
// calls before it are those varnel makes to reach it.
const char DESCRIBE_TEMPLATE[] = R"C89(
@PREAMBLE@

/* What is judged: 1 the type info, 2 x's description, 3 x read as SQL_C_DEFAULT, 4 parameter 2's description */
#define ASPECT @ASPECT@
static const char DSN[] = @DSN@;
static const char SHOWED[] = @SHOWED@;
static const char EXPECTED[] = @EXPECTED@;
#if ASPECT == 1
static const char TYPE_NAME[] = @TYPE_NAME@; /* the type info's rows of this name; "" for SQLGetTypeInfo(SQL_BIT)'s */
#else
static const char DROP[] = @DROP@;
static const char CREATE[] = @CREATE@;
static const char INSERT[] = @INSERT@;
#endif
#if ASPECT == 2 || ASPECT == 3
static const char SELECT[] = @SELECT@;
#endif
/* The rule book's, of SQL_BIT: column size, decimal digits, octet length, display size, a type info row's
 * COLUMN_SIZE, SQL_C_DEFAULT's bytes, how many values (from 0) and length, parameter 2's size; LISTED: the
 * driver lists x's column type for SQL_BIT, so x is described as SQL_BIT. */
#define BIT_SIZE @BIT_SIZE@
#define BIT_DIGITS @BIT_DIGITS@
#define BIT_OCTETS @BIT_OCTETS@
#define BIT_DISPLAY @BIT_DISPLAY@
#define INFO_SIZE @INFO_SIZE@
#define DEFAULT_BYTES @DEFAULT_BYTES@
#define DEFAULT_VALUES @DEFAULT_VALUES@
#define DEFAULT_IND @DEFAULT_IND@
#define PARAM_SIZE @PARAM_SIZE@
#define LISTED @LISTED@
@CALL_HELPERS@
#if ASPECT == 1
static int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
#else
/* A number described, against its rule where the rule applies. */
static void number(const char *what, SQLLEN n, SQLLEN rule, int applies)
{
    char text[96];
    sprintf(text, "%.40s %s", what, len(n));
    note(text, applies && n != rule);
}
#endif

int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
@CONNECT@#if ASPECT == 1
    if (CHECK(SQLGetTypeInfo(stmt, (SQLSMALLINT)(TYPE_NAME[0] != '\0' ? SQL_ALL_TYPES : SQL_BIT)), SQL_HANDLE_STMT)) {
        SQLCHAR name[130];
        SQLINTEGER dataType, size;
        SQLLEN nameInd, typeInd, sizeInd;
        char text[200];
        int k;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            name[0] = '\0';
            CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &nameInd), SQL_HANDLE_STMT);
            for (k = 0; TYPE_NAME[0] != '\0' && TYPE_NAME[k] != '\0' && name[k] != '\0'; k++) /* letter case aside */
                if (lower(TYPE_NAME[k]) != lower(name[k]))
                    break;
            if (TYPE_NAME[0] != '\0' && (TYPE_NAME[k] != '\0' || name[k] != '\0'))
                continue;
            CHECK(SQLGetData(stmt, 2, SQL_C_SLONG, &dataType, 0, &typeInd), SQL_HANDLE_STMT);
            CHECK(SQLGetData(stmt, 3, SQL_C_SLONG, &size, 0, &sizeInd), SQL_HANDLE_STMT);
            sprintf(text, "%.100s: DATA_TYPE %ld COLUMN_SIZE %s", (char *)name, (long)dataType,
                    sizeInd == SQL_NULL_DATA ? "NULL" : len(size));
            note(text, dataType == SQL_BIT && (sizeInd == SQL_NULL_DATA || size != INFO_SIZE));
        }
        CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT);
    }
#else
    {
        SQLCHAR w[24] = @W@;
        unsigned char value = @VALUE@;
        SQLLEN wInd = SQL_NTS, orind = 0;
        SQLSMALLINT dataType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        printf("SQLExecDirect %s\n", DROP);
        CHECK(SQLExecDirect(stmt, (SQLCHAR *)DROP, SQL_NTS), SQL_HANDLE_STMT); /* the table may not be there yet */
        printf("SQLExecDirect %s\n", CREATE);
        CHECK(SQLExecDirect(stmt, (SQLCHAR *)CREATE, SQL_NTS), SQL_HANDLE_STMT);
        printf("SQLPrepare %s\n", INSERT);
        if (CHECK(SQLPrepare(stmt, (SQLCHAR *)INSERT, SQL_NTS), SQL_HANDLE_STMT)) {
#if ASPECT == 4
            SQLSMALLINT count = 0;
            CHECK(SQLNumParams(stmt, &count), SQL_HANDLE_STMT);
            if (CHECK(SQLDescribeParam(stmt, 2, &dataType, &size, &digits, &nullable), SQL_HANDLE_STMT)) {
                number("parameter 2 is of SQL type", dataType, SQL_BIT, 1);
                number("size", (SQLLEN)size, PARAM_SIZE, 1);
            } else
                note("SQLDescribeParam failed", 0);
#endif
            CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, strlen((char *)w), 0, w, 0, &wInd),
                  SQL_HANDLE_STMT);
            CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BIT, @SQL_TYPE@, @COLUMN_SIZE@, 0, &value, 0, &orind),
                  SQL_HANDLE_STMT);
            CHECK(SQLExecute(stmt), SQL_HANDLE_STMT);
        }
        CHECK(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_HANDLE_STMT);
#if ASPECT != 4
        printf("SQLExecDirect %s\n", SELECT);
        if (CHECK(SQLExecDirect(stmt, (SQLCHAR *)SELECT, SQL_NTS), SQL_HANDLE_STMT)) {
            SQLCHAR name[64];
            SQLSMALLINT nameLength = 0;
            int described = CHECK(SQLDescribeCol(stmt, 2, name, sizeof name, &nameLength, &dataType, &size, &digits,
                                                 &nullable), SQL_HANDLE_STMT);
            int bit = described && dataType == SQL_BIT;
#if ASPECT == 2
            SQLLEN concise = 0, octets = 0, display = 0;
            SQLSMALLINT count = 0;
            CHECK(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT);
            if (described) {
                number("x is of SQL type", dataType, SQL_BIT, LISTED);
                number("size", (SQLLEN)size, BIT_SIZE, bit);
                number("digits", digits, BIT_DIGITS, bit);
            } else
                note("SQLDescribeCol failed", 0);
            if (CHECK(SQLColAttribute(stmt, 2, SQL_DESC_CONCISE_TYPE, 0, 0, 0, &concise), SQL_HANDLE_STMT))
                number("concise type", concise, dataType, described);
            if (CHECK(SQLColAttribute(stmt, 2, SQL_DESC_OCTET_LENGTH, 0, 0, 0, &octets), SQL_HANDLE_STMT))
                number("octet length", octets, BIT_OCTETS, bit);
            if (CHECK(SQLColAttribute(stmt, 2, SQL_DESC_DISPLAY_SIZE, 0, 0, 0, &display), SQL_HANDLE_STMT))
                number("display size", display, BIT_DISPLAY, bit);
#endif
#if ASPECT == 3
            unsigned char bytes[16];
            SQLLEN ind;
            SQLRETURN rc;
            int k, written = 16;
            char text[96];
            number("x is of SQL type", dataType, 0, 0);
            if (CHECK(SQLFetch(stmt), SQL_HANDLE_STMT)) {
                memset(bytes, @FILL@, sizeof bytes), memset(&ind, @IND_FILL@, sizeof ind);
                rc = SQLGetData(stmt, 3, SQL_C_DEFAULT, bytes, sizeof bytes, &ind);
                CHECK(rc, SQL_HANDLE_STMT);
                while (written > 0 && bytes[written - 1] == @FILL@)
                    written--;
                for (strcpy(text, "SQL_C_DEFAULT wrote"), k = 0; k < written; k++)
                    sprintf(text + strlen(text), " %02X", (unsigned)bytes[k]);
                note(text, bit && (!SQL_SUCCEEDED(rc) || written != DEFAULT_BYTES || bytes[0] >= DEFAULT_VALUES));
                number("with length", ind, DEFAULT_IND, bit && SQL_SUCCEEDED(rc));
            }
#endif
            CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT);
        }
#endif
        printf("SQLExecDirect %s\n", DROP);
        CHECK(SQLExecDirect(stmt, (SQLCHAR *)DROP, SQL_NTS), SQL_HANDLE_STMT);
    }
#endif
@TEARDOWN@}
)C89";

// A rule's value of SQL_BIT in the rule book.
std::string bit_rule_value(description_field field)
{
    // The code is optional, so the rule is looked up only when the name is known; an unknown name
    // and a missing rule both end in the throw below.
    const std::optional<std::int32_t> bit = header_sql_type_code("SQL_BIT");
    const description_rule *rule = bit ? description_rule_for(field, *bit) : nullptr;
    // description_program asks for every rule whatever the aspect, so one missing rule stops all
    // description programs, even those that would not judge by it.
    if (rule == nullptr)
        throw std::logic_error("the rule book has no such rule of SQL_BIT");
    return std::to_string(rule->value);
}

// What the reference expects of the aspect, in the rule book's numbers.
std::string expected_text(const repro_case &c)
{
    // The branches test the same words as the keys of ASPECTS. description_program rejects other
    // words before it calls this, so what falls through to the last return is "column".
    if (c.describing == "type info")
        return fmt::format("a type info row of SQL_BIT has COLUMN_SIZE {}", bit_rule_value(describe_type_info_size));
    if (c.describing == "parameter")
        return fmt::format("parameter 2 is of SQL_BIT, size {}", bit_rule_value(describe_parameter_size));
    // The rule holds how many values there are, counted from 0, so the largest is one less: a
    // count of 2 reads "0 to 1". The template agrees by treating a first byte of DEFAULT_VALUES or
    // more as a deviation.
    if (c.describing == "default")
        return fmt::format("SQL_C_DEFAULT of a column of SQL_BIT gives {} byte, 0 to {}, with length {}",
                           bit_rule_value(describe_default_length),
                           std::stoi(bit_rule_value(describe_default_values)) - 1,
                           bit_rule_value(describe_default_indicator));
    // The opening clause appears only for a listed type, matching LISTED in the template, which
    // judges x's SQL type only then. Size, digits, octet length and display size are judged only
    // when the driver describes x as SQL_BIT.
    return fmt::format("{}the concise type is SQLDescribeCol's; a column of SQL_BIT has size {}, digits {}, octet "
                       "length {}, display size {}",
                       c.listedForBit ? "x, of a type listed for SQL_BIT, is of SQL_BIT; " : "",
                       bit_rule_value(describe_column_size), bit_rule_value(describe_decimal_digits),
                       bit_rule_value(describe_octet_length), bit_rule_value(describe_display_size));
}

// The comment's words for the program, its cut at blanks to fit.
std::string describe_head(const repro_case &c, const std::string &reportVersion)
{
    const std::string details = case_origin(c);
    // The whole sentence is escaped for a comment before it is wrapped, so the line breaks and " *
    // " added below are not escaped in turn. The cuts at 80 and 200 bytes apply to the raw texts.
    std::string text = c_comment_text(fmt::format(
        "The driver's description, {} ({}). Made by varnel-report {} --repro from the run "
        "{} ({}), whose report showed: {}; found: {}.",
        c.describing, c.where, reportVersion, c.runLabel, details, c.showed.substr(0, 80), c.finding.substr(0, 200)));
    std::string out;
    size_t column = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        // The last word has no blank after it and runs to the end of the text.
        end = end == std::string::npos ? text.size() : end;
        // At column 105 a word of 5 still fits, reaching 110, while one of 6 starts a new line. A
        // column above 0 means that the last character written is the blank after the previous
        // word, which is what becomes the line break. At column 0 there is no such blank to
        // replace, so a word longer than 110 is written whole on its own line.
        if (column > 0 && column + (end - at) > 110) {
            out.back() = '\n';
            out += " * ";
            // The " * " just added is not counted, so a line can be three characters wider than
            // the limit.
            column = 0;
        }
        out.append(text, at, end - at);
        column += end - at;
        if (end < text.size()) {
            out += ' ';
            column++;
        }
        // After the last word this lies past the end of the text, which ends the loop.
        at = end + 1;
    }
    return out;
}

} // namespace

// Returns the complete source text of the program for one description finding. Throws
// std::invalid_argument for a kind of description it has no aspect for or an SQL type without a
// code name, and std::logic_error when the rule book lacks a rule it needs.
std::string description_program(const repro_case &c, const std::string &reportVersion)
{
    // The numbers are those that the template's #if ASPECT lines test, so a new kind of
    // description needs both an entry here and a branch there.
    static const std::map<std::string, std::string> ASPECTS = {
        {"type info", "1"}, {"column", "2"}, {"default", "3"}, {"parameter", "4"}};
    const auto aspect = ASPECTS.find(c.describing);
    // Only a column or default description from the SQL-type phase depends on the cell's own type.
    // The type info, the parameter and the other phases are replayed with SQL_BIT, whatever c.type
    // says.
    const bool step = c.inPhase == phase::sql_type && (c.describing == "column" || c.describing == "default");
    const std::string sqlType = step ? c.type : "SQL_BIT";
    const std::string code = sql_type_code_name(sqlType);
    // Checked before the map is built, because its first use of aspect->second would otherwise
    // read through the end iterator.
    if (aspect == ASPECTS.end() || code.empty())
        throw std::invalid_argument(fmt::format("no program describing {} of {}", c.describing, c.type));
    const std::string &indent = REPRO_INDENT;
    // The name stored in w, which the template holds in 24 bytes, so it can have at most 23
    // characters before the NUL.
    const std::string wName = step ? c.type : "SQL_C_BIT";
    // Every mark gets a text whatever the aspect, since an unfilled one would stay in the program
    // as @NAME@. FILL and IND_FILL are the bytes the default read is armed with: the program
    // counts what the driver wrote by dropping trailing FILL bytes from its 16-byte buffer, so a
    // driver's own last byte of that value counts as not written. COLUMN_SIZE is the catalogue's
    // size for a cell of the SQL-type phase and 1 for SQL_BIT.
    std::map<std::string, std::string> m = {
        {"HEADER", describe_head(c, reportVersion)},
        {"BUILD", build_line(c)},
        {"C_FILE", c_comment_text(c.fileName)},
        {"EXPECTED", c_string_pieces(expected_text(c), indent)},
        {"TYPE_NAME", c_string_literal(c.typeInfoName)},
        {"ASPECT", aspect->second},
        {"BIT_SIZE", bit_rule_value(describe_column_size)},
        {"BIT_DIGITS", bit_rule_value(describe_decimal_digits)},
        {"BIT_OCTETS", bit_rule_value(describe_octet_length)},
        {"BIT_DISPLAY", bit_rule_value(describe_display_size)},
        {"INFO_SIZE", bit_rule_value(describe_type_info_size)},
        {"DEFAULT_BYTES", bit_rule_value(describe_default_length)},
        {"DEFAULT_VALUES", bit_rule_value(describe_default_values)},
        {"DEFAULT_IND", bit_rule_value(describe_default_indicator)},
        {"PARAM_SIZE", bit_rule_value(describe_parameter_size)},
        {"LISTED", c.listedForBit ? "1" : "0"},
        {"CALL_HELPERS", REPRO_CALL_HELPERS},
        {"CONNECT", REPRO_CONNECT},
        {"TEARDOWN", REPRO_TEARDOWN},
        {"W", c_string_literal(wName)},
        {"VALUE", c.truePass ? "1" : "0"},
        {"SQL_TYPE", code},
        {"COLUMN_SIZE", std::to_string(step ? sql_type_column_size(sqlType, true) : 1)},
        {"FILL", fmt::format("0x{:02X}", BUFFER_SENTINEL)},
        {"IND_FILL", fmt::format("0x{:02X}", INDICATOR_SENTINEL)},
    };
    // merge does not overwrite, so a key set above would win over the same key from program_marks;
    // at present the two share none. x is selected twice because the program describes it as
    // column 2 and reads it with SQL_C_DEFAULT as column 3.
    m.merge(program_marks(c, sqlType, 2));
    // The + 1 skips the line break that follows the raw string's opening, so that the program
    // begins with its head comment.
    return filled_marks(with_shared_pieces(DESCRIBE_TEMPLATE + 1), m);
}

} // namespace varnel_report
