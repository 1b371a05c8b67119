// The C program of an array finding: a fixed C89 template whose marks
// (@NAME@) are filled in with the case's texts, each escaped, with the C
// type's buffer as varnel's phase holds it, and with the rules of the rule
// book's array table.
#include "conversion/reference_rules.h"
#include "conversion/sentinel_bytes.h"
#include "judging/catalogue.h"
#include "repro/c_text.h"
#include "repro/repro.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

namespace varnel_report {

namespace {

// The program. Its first part (aspect 1) sends one parameter array and judges its count and
// status array (WHAT 1), its FALSE row (2) or its NULL row (3), each row
// read back alone; the second inserts three rows one by one and judges the
// block cursor that reads them.
const char ARRAY_TEMPLATE[] = R"C89(
@PREAMBLE@

#define WHAT @WHAT@
#define PREPARED @PREPARED@
@STATEMENTS@
/* The rule book's: a set that went in, a row fetched (with a warning), a slot past the end, a NULL's indicator, the FALSE row's value and indicator. */
#define PARAM_SUCCESS @PARAM_SUCCESS@
#define ROW_SUCCESS @ROW_SUCCESS@
#define ROW_WARNED @ROW_WARNED@
#define ROW_NOROW @ROW_NOROW@
#define NULL_IND @NULL_IND@
#define FALSE_VALUE @FALSE_VALUE@
#define FALSE_IND @FALSE_IND@
/* What a count or a status entry the driver never wrote keeps. */
#define PATTERN 0x@PATTERN@
@CALL_HELPERS@
/* Whether each byte of a count or status array kept the pattern: never written. */
static int kept(const void *p, size_t size)
{
    const unsigned char *b = (const unsigned char *)p;
    size_t k;
    for (k = 0; k < size; k++)
        if (b[k] != PATTERN)
            return 0;
    return 1;
}

@RUN@

/* One row read back: its name and x as SQL_C_BIT, against the rule of its row (0 TRUE, 1 FALSE, 2 NULL); a
 * TRUE row reads 1 with the indicator of the FALSE one. */
static void judge_row(const char *name, unsigned value, SQLLEN ind, int row, int judged)
{
    char text[120];
    if (row == 2) {
        sprintf(text, "%.24s indicator %s", name, len(ind));
        note(text, judged && ind != NULL_IND);
    } else {
        sprintf(text, "%.24s %u/%s", name, value, len(ind));
        note(text, judged && (value != (row == 1 ? FALSE_VALUE : 1u) || ind != FALSE_IND));
    }
}

int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
    static SQLCHAR names[3][24] = {@NAME_0@, @NAME_1@, @NAME_2@};
    static SQLLEN nameInd[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    char text[160];
    int k;
@CONNECT@    run(DROP); /* the table may not be there yet */
    if (!run(CREATE)) {
        printf("ODBC reference: %s; came: create failed\n", EXPECTED);
        return 2;
    }
#if ASPECT == 1
    {
        static @VALUES_DECLARATION@;
        static SQLLEN ind[3] = {@IND@, @IND@, SQL_NULL_DATA};
        SQLUSMALLINT status[3];
        SQLULEN processed;
        SQLCHAR w[20];
        unsigned char x;
        SQLLEN wInd, xInd;
@VALUES_INIT@        memset(status, PATTERN, sizeof status);
        memset(&processed, PATTERN, sizeof processed);
        CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)(size_t)3, 0), SQL_HANDLE_STMT);
        CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status, 0), SQL_HANDLE_STMT);
        CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_HANDLE_STMT);
        CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 23, 0, names, 24, nameInd), SQL_HANDLE_STMT);
        CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, @C_TYPE@, SQL_BIT, 1, 0, values, (SQLLEN)sizeof values[0], ind),
              SQL_HANDLE_STMT);
        run(INSERT);
        if (kept(&processed, sizeof processed))
            strcpy(text, "processed not written");
        else
            sprintf(text, "processed %s", len((SQLLEN)processed));
        note(text, WHAT == 1 && (kept(&processed, sizeof processed) || processed != 3));
        for (k = 0; k < 3; k++) {
            if (kept(&status[k], sizeof status[k]))
                sprintf(text, "status %d not written", k);
            else
                sprintf(text, "status %d is %u", k, (unsigned)status[k]);
            note(text, WHAT == 1 && (kept(&status[k], sizeof status[k]) || status[k] != PARAM_SUCCESS));
        }
        CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)(size_t)1, 0), SQL_HANDLE_STMT);
        CHECK(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_HANDLE_STMT);
        /* Each row read back alone, as a single row is: what the array stored. */
        if (run(SELECT)) {
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                memset(w, 0, sizeof w);
                x = 0;
                CHECK(SQLGetData(stmt, 1, SQL_C_CHAR, w, sizeof w, &wInd), SQL_HANDLE_STMT);
                CHECK(SQLGetData(stmt, 2, SQL_C_BIT, &x, 1, &xInd), SQL_HANDLE_STMT);
                for (k = 0; k < 3 && strcmp((char *)w, (char *)names[k]) != 0; k++)
                    ;
                judge_row((char *)w, x, xInd, k, (WHAT == 2 && k == 1) || (WHAT == 3 && k == 2));
            }
            CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT);
        }
    }
#else
    {
        /* varnel's row of a block cursor, bound row-wise. */
        struct block_row {
            SQLCHAR name[20];
            SQLLEN nameInd;
            unsigned char bit;
            unsigned char afterBit[sizeof(SQLLEN) - 1];
            SQLLEN bitInd;
        };
        static struct block_row rows[4];
        static @BLOCK_VALUE_TYPE@ value;
        SQLUSMALLINT status[4];
        SQLULEN fetched;
        SQLLEN valueInd;
        SQLRETURN rc;
        int fetches = 0, total = 0;
        for (k = 0; k < 3; k++) { /* TRUE, FALSE and NULL, one row each */
            value = k == 1 ? 0 : 1;
            valueInd = k == 2 ? SQL_NULL_DATA : 0;
            CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 23, 0, names[k], 24, &nameInd[k]),
                  SQL_HANDLE_STMT);
            CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BIT, @SQL_TYPE@, @COLUMN_SIZE@, 0, &value, 0, &valueInd),
                  SQL_HANDLE_STMT);
            run(INSERT);
        }
        CHECK(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_HANDLE_STMT);
        if (run(SELECT)) {
            CHECK(SQLBindCol(stmt, 1, SQL_C_CHAR, rows[0].name, sizeof rows[0].name, &rows[0].nameInd), SQL_HANDLE_STMT);
            CHECK(SQLBindCol(stmt, 2, SQL_C_BIT, &rows[0].bit, 1, &rows[0].bitInd), SQL_HANDLE_STMT);
            CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(struct block_row), 0), SQL_HANDLE_STMT);
            CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(size_t)4, 0), SQL_HANDLE_STMT);
            CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT);
            CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_HANDLE_STMT);
            for (;;) {
                int r, held;
                memset(rows, 0, sizeof rows);
                for (r = 0; r < 4; r++)
                    memset(&rows[r].bitInd, PATTERN, sizeof rows[r].bitInd);
                memset(status, PATTERN, sizeof status);
                memset(&fetched, PATTERN, sizeof fetched);
                rc = SQLFetch(stmt);
                if (rc == SQL_NO_DATA || !CHECK(rc, SQL_HANDLE_STMT) || ++fetches > 4)
                    break;
                held = kept(&fetched, sizeof fetched) ? -1 : (int)fetched;
                sprintf(text, "fetch %d: fetched %s", fetches, held < 0 ? "not written" : len((SQLLEN)fetched));
                note(text, held < 1 || held > 3 - total);
                for (r = 0; r < 4; r++) {
                    const int isRow = r < 3 - total;
                    if (kept(&status[r], sizeof status[r])) {
                        sprintf(text, "status %d not written", r);
                        note(text, 1);
                    } else if (status[r] != (isRow ? ROW_SUCCESS : ROW_NOROW) && !(isRow && status[r] == ROW_WARNED)) {
                        sprintf(text, "status %d is %u", r, (unsigned)status[r]);
                        note(text, 1);
                    }
                    if (!isRow)
                        continue;
                    if (kept(&rows[r].bitInd, sizeof rows[r].bitInd)) {
                        sprintf(text, "%.24s indicator not written", (char *)rows[r].name);
                        note(text, 1);
                    } else {
                        for (k = 0; k < 3 && strcmp((char *)rows[r].name, (char *)names[k]) != 0; k++)
                            ;
                        judge_row((char *)rows[r].name, rows[r].bit, rows[r].bitInd, k, 1);
                    }
                }
                total += held > 0 ? held : 3;
                if (total >= 3)
                    break;
            }
            CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(size_t)1, 0), SQL_HANDLE_STMT);
            CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT);
            CHECK(SQLFreeStmt(stmt, SQL_UNBIND), SQL_HANDLE_STMT);
        }
    }
#endif
    run(DROP);
@TEARDOWN@}
)C89";

// The number of a rule as decimal text. Both the expectation in words and the program's #define
// lines take it from here, so what the program prints as expected and what it compares with stay
// the same number. The rule is dereferenced unchecked, so a field passed here must have one in the
// table.
std::string array_rule_text(array_field field)
{
    return std::to_string(array_rule_for(field)->value);
}

// What the reference expects of the finding's aspect, in the rule book's words.
std::string array_expected_text(const repro_case &c)
{
    // The count is given without a number because it is no rule of the table: the template always
    // sends three sets and compares the processed count with 3.
    if (c.arrays == "array")
        return fmt::format("every set processed ({}), each status {} ({})", array_rule_for(array_rows_processed)->page,
                           array_rule_text(array_parameter_status), array_rule_for(array_parameter_status)->page);
    // Value and indicator are joined by a slash because judge_row prints the row it read back in
    // that form, so the expected and the actual text can be compared by eye.
    if (c.arrays == "FALSE")
        return fmt::format("the FALSE row reads {}/{} ({})", array_rule_text(array_false_value),
                           array_rule_text(array_false_indicator), array_rule_for(array_false_value)->page);
    // Only the indicator is named, as judge_row ignores the value of a NULL row.
    if (c.arrays == "NULL")
        return fmt::format("the NULL row reads indicator {} ({})", array_rule_text(array_null_indicator),
                           array_rule_for(array_null_indicator)->page);
    // What is left is the block cursor, since array_program throws for an unknown aspect before it
    // asks for this text. The cursor has four slots for three rows, so a first fetch that returns
    // all three leaves slot 3 past the end, where the second status applies. For a row the program
    // also accepts ROW_WARNED, which this text does not mention.
    return fmt::format("each fetch counts its rows ({}), status {} for a row and {} past the end ({}), each row "
                       "its value with indicator 1, a NULL {}",
                       array_rule_for(array_rows_fetched)->page, array_rule_text(array_row_status_fetched),
                       array_rule_text(array_row_status_past_end), array_rule_for(array_row_status_fetched)->page,
                       array_rule_text(array_null_indicator));
}

} // namespace

// Works in three steps: it settles the types and refuses a case it has no program for, fills every
// mark of the template, and then cuts out the part that belongs to the other aspect. A refusal is
// a std::invalid_argument, which write_repro_programs catches to name the finding and go on with
// the next one, so a new reason to refuse should throw the same type.
std::string array_program(const repro_case &c, const std::string &reportVersion)
{
    // The numbers are those the template compares WHAT with, so a change here needs the same
    // change there. The block cursor has no entry because its part judges every row and never
    // looks at WHAT.
    static const std::map<std::string, std::string> WHATS = {{"array", "1"}, {"FALSE", "2"}, {"NULL", "3"}};
    const bool block = c.arrays == "block";
    const auto what = WHATS.find(c.arrays);
    // From here on the iterator is valid unless the case is a block, so it may be dereferenced
    // only where block is false.
    if (!block && what == WHATS.end())
        throw std::invalid_argument(fmt::format("no program for the array row {}", c.arrays));
    // A block of the SQL-type phase reads its step's column, sent as that SQL type.
    const bool step = block && c.inPhase == phase::sql_type && !c.type.empty();
    // A parameter array always gets SQL_BIT here, the type its part of the template binds by name.
    // A block gets it too when it belongs to the C-type phase or names no type.
    const std::string sqlType = step ? c.type : "SQL_BIT";
    // An empty name means the SQL type has no constant to write into the source, and
    // SQLBindParameter could not be given one.
    const std::string code = sql_type_code_name(sqlType);
    if (code.empty())
        throw std::invalid_argument(fmt::format("no program for the type {}", sqlType));
    // For a block c.type holds an SQL type or nothing, so it must not be used as the C type. The
    // block part binds its column and its parameter as SQL_C_BIT.
    const std::string cType = block ? "SQL_C_BIT" : c.type;
    const std::string &indent = REPRO_INDENT;
    // A block declares its own variable in the template, so no buffer is asked for.
    std::string valuesDeclaration = block ? "" : buffer_declaration(cType);
    // Renames the buffer and makes it an array of three, one element per row. The dimension goes
    // right behind the name, so a declaration such as "char value[8]" becomes "char values[3][8]",
    // three whole buffers. Only the first "value" is replaced, so the type before the name must
    // not contain that word; without any match replace would throw std::out_of_range.
    if (!block)
        valuesDeclaration.replace(valuesDeclaration.find("value"), 5, "values[3]");
    // The sentence is put together first and escaped as a whole, so a "*" and a "/" that meet
    // where two texts join are broken apart too. The 120 bytes are counted before escaping, so the
    // shown text can come out longer, and a character of several bytes may be cut in the middle;
    // its bytes then appear as \xHH.
    const std::string head = c_comment_text(fmt::format(
        "The array path, {} ({}). Made by varnel-report {} --repro from the run {} ({}), whose report showed: {}.",
        block ? "a block cursor" : "a parameter array", c.where, reportVersion, c.runLabel, case_origin(c),
        c.showed.substr(0, 120)));
    // Both parts of the template are filled, so a block still needs harmless texts for the array
    // marks, such as IND "0". The buffers get 1, 0 and 1: the third is a NULL through its
    // indicator alone. PATTERN must fit one byte, because memset writes it and kept() compares
    // byte by byte. SQL_C_BIT is a single byte, so of a step's unsigned short the driver reads the
    // first, which on x86 and x64 is the low one holding 0 or 1.
    std::map<std::string, std::string> m = {
        {"HEADER", head},
        {"CALL_HELPERS", REPRO_CALL_HELPERS},
        {"CONNECT", REPRO_CONNECT},
        {"TEARDOWN", REPRO_TEARDOWN},
        {"BUILD", build_line(c)},
        {"C_FILE", c_comment_text(c.fileName)},
        {"WHAT", block ? "0" : what->second},
        {"PREPARED", c.prepared ? "1" : "0"},
        {"EXPECTED", c_string_pieces(array_expected_text(c), indent)},
        {"PARAM_SUCCESS", array_rule_text(array_parameter_status)},
        {"ROW_SUCCESS", array_rule_text(array_row_status_fetched)},
        {"ROW_WARNED", array_rule_text(array_row_status_warned)},
        {"ROW_NOROW", array_rule_text(array_row_status_past_end)},
        {"NULL_IND", array_rule_text(array_null_indicator)},
        {"FALSE_VALUE", array_rule_text(array_false_value)},
        {"FALSE_IND", array_rule_text(array_false_indicator)},
        {"PATTERN", fmt::format("{:02X}", INDICATOR_SENTINEL)},
        {"NAME_0", c_string_literal(cType)},
        {"NAME_1", c_string_literal(cType + " FALSE")},
        {"NAME_2", c_string_literal(cType + " NULL")},
        {"VALUES_DECLARATION", block ? "unsigned char values[3]" : valuesDeclaration},
        {"IND", block ? "0" : buffer_indicator(cType)},
        {"VALUES_INIT", block
                            ? ""
                            : "    " + buffer_init(cType, "1", "values[0]") + "    " +
                                  buffer_init(cType, "0", "values[1]") + "    " + buffer_init(cType, "1", "values[2]")},
        {"C_TYPE", cType},
        {"SQL_TYPE", code},
        {"COLUMN_SIZE", std::to_string(step ? sql_type_column_size(sqlType, true) : 1)},
        {"BLOCK_VALUE_TYPE", step ? "unsigned short" : "unsigned char"},
    };
    // merge adds only the keys that m does not have yet, so where both maps name a mark, the text
    // set above wins.
    m.merge(program_marks(c, sqlType, 1));
    // Only the aspect's own part of the body.
    std::string program = filled_marks(with_shared_pieces(ARRAY_TEMPLATE + 1), m);
    // Each search starts where the one before ended, so an #else or #endif ahead of the aspects is
    // passed over. The first match is taken, which means the array part may hold no #else of its
    // own and the block part no #endif; a nested condition there would move the cut.
    const size_t opening = program.find("#if ASPECT == 1\n");
    const size_t otherwise = program.find("#else\n", opening);
    const size_t closing = program.find("#endif\n", otherwise);
    // One check after all three searches is enough, because a search that starts from npos finds
    // nothing and returns npos again. This is a plain std::logic_error, which a handler for
    // std::invalid_argument does not catch: a broken template is no property of a single case.
    if (opening == std::string::npos || otherwise == std::string::npos || closing == std::string::npos)
        throw std::logic_error("the array program's template lost its aspects");
    // The numbers are the lengths of the directive lines with their line breaks: 16 for "#if
    // ASPECT == 1", 6 for "#else" and, below, 7 for "#endif". Whoever rewrites one of these lines
    // in the template must change its search text and its length together.
    const std::string kept = block ? program.substr(otherwise + 6, closing - otherwise - 6)
                                   : program.substr(opening + 16, otherwise - opening - 16);
    // The directives go along with the unused part, so the finished program holds one body and
    // does not need ASPECT for this choice.
    return program.substr(0, opening) + kept + program.substr(closing + 7);
}

} // namespace varnel_report
