// varnel-report's judge on reports of real runs against the scripted
// driver: each fault's cells and findings as a person would name them, and
// whether --check lets the run pass.
#include "reading/model.h"
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace varnel_test {
namespace {

using varnel_report::phase;
using varnel_report::verdict;

struct shown {
    verdict result;
    std::string text;
    bool operator==(const shown &other) const
    {
        return result == other.result && text == other.text;
    }
};

std::ostream &operator<<(std::ostream &out, const shown &s)
{
    static const char *const NAMES[] = {"conforming", "deviation", "not defined", "not measured", "not reached"};
    return out << NAMES[static_cast<int>(s.result)] << " \"" << s.text << "\"";
}

struct judge_case {
    const char *label;
    nlohmann::json faults;
    std::map<std::string, shown> cells;   // every other cell conforms
    std::vector<std::string> runFindings; // "where: text", in order
    int checkStatus;                      // of varnel-report --check
    std::optional<shown> everyCell = std::nullopt;
};

std::ostream &operator<<(std::ostream &out, const judge_case &c)
{
    return out << c.label;
}

class JudgesARealRun : public testing::TestWithParam<judge_case> {};

TEST_P(JudgesARealRun, AsAPersonWould)
{
    const judge_case &c = GetParam();
    scripted_result made = run_scripted(std::string("judge_") + c.label, c.faults);
    expect_clean_exit(made.run);
    varnel_report::report run = varnel_report::parse_report(c.label, "report.txt", made.run.out);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();

    std::map<std::string, shown> cells;
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        const std::string at = varnel_report::where_of(row);
        const varnel_report::judgement j = varnel_report::judge(run, row);
        const shown s{j.result, j.text};
        if (c.everyCell)
            EXPECT_EQ(s, *c.everyCell) << at;
        else if (c.cells.count(at) != 0)
            cells.emplace(at, s);
        else // the scripted driver names a binary type of its own for SQL_LONGVARBINARY
            EXPECT_EQ(s, (shown{sound_verdict(row), row.truePass ? "1/1" : "0/1"})) << at;
        // A cell's finding is what it shows, and only a deviation has one.
        EXPECT_EQ(j.finding, j.result == verdict::deviation ? j.text : "") << at;
    }
    EXPECT_EQ(cells, c.cells);
    EXPECT_EQ(run_findings_text(run), c.runFindings);

    std::filesystem::path dir = make_test_dir(std::string("judge_check_") + c.label);
    write_text(dir / "report.txt", made.run.out);
    run_result checked = run_report({std::string(c.label) + "=" + (dir / "report.txt").string(), "--check"});
    EXPECT_EQ(checked.exitStatus, c.checkStatus) << checked.out << checked.err;
    // A failed check names why on one line.
    if (c.checkStatus == 1)
        EXPECT_TRUE(checked.err.starts_with("varnel-report: --check failed: ") &&
                    std::count(checked.err.begin(), checked.err.end(), '\n') == 1)
            << checked.err;
    else
        EXPECT_EQ(checked.err, "");
}

const std::string DELETE = "delete from  `testbool`";
const std::string DROP = "drop table `testbool`";
const std::string SETUP_CREATE = "create table `testbool`( `w` varchar(20), `x` bit)";

nlohmann::json diag(const std::string &state, const std::string &message)
{
    return nlohmann::json::array({{{"state", state}, {"native", 7}, {"message", message}}});
}

// Every call of one statement text fails.
nlohmann::json every_statement(const std::string &statement, const std::string &state, const std::string &message)
{
    return {{"call", "SQLExecDirect"}, {"statement", statement}, {"rc", SQL_ERROR}, {"diag", diag(state, message)}};
}

std::map<std::string, shown> every_c_pass(bool truePass, const std::string &text)
{
    std::map<std::string, shown> cells;
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        if (row.inPhase == phase::c_type && row.truePass == truePass)
            cells[varnel_report::where_of(row)] = {verdict::deviation, text};
    }
    return cells;
}

std::map<std::string, shown> every_cell_of(phase p, const shown &s)
{
    std::map<std::string, shown> cells;
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        if (row.inPhase == p)
            cells[varnel_report::where_of(row)] = s;
    }
    return cells;
}

std::map<std::string, shown> merged(std::map<std::string, shown> a, const std::map<std::string, shown> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

const shown NOT_RUN{verdict::not_measured, "not run"};

// The cells of one pass of the C-type phase from this type on.
std::map<std::string, shown> c_pass_from(bool truePass, const std::string &first, const shown &s)
{
    std::map<std::string, shown> cells;
    bool from = false;
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        from = from || (row.inPhase == phase::c_type && row.truePass == truePass && row.type == first);
        if (from && row.inPhase == phase::c_type && row.truePass == truePass)
            cells[varnel_report::where_of(row)] = s;
    }
    return cells;
}

std::map<std::string, shown> two_byte_writer_cells()
{
    std::map<std::string, shown> cells =
        c_pass_from(true, "SQL_C_SHORT",
                    {verdict::deviation, "257/1 second byte written; the second byte may be an earlier row's (run "
                                         "with --sentinels)"});
    cells[where(phase::c_type, true, "SQL_C_SHORT")] = {verdict::deviation, "257/1 second byte written"};
    return cells;
}

INSTANTIATE_TEST_SUITE_P(
    Report, JudgesARealRun,
    testing::Values(
        // SQL_C_BIT sent as SQL_LONGVARBINARY and accepted is not defined,
        // though 1/1 and 0/1 came back: it is in no cell's own.
        judge_case{"clean_run", nlohmann::json::array(), {}, {}, 0},
        // The first step's create meets the C-type phase's table, as
        // expected.
        judge_case{"failed_create_of_the_first_step_is_expected", nlohmann::json::array(), {}, {}, 0},
        // The column of SQL_LONGVARBINARY is varnel's long varchar: its
        // read-back is the character conversion, which the reference
        // defines, and text written into the bit deviates.
        judge_case{"character_column_of_a_binary_type_hands_back_text",
                   nlohmann::json::array({read_fault(2, 33, {{"write_bytes", 2}, {"value", 49}})}),
                   {{where(phase::sql_type, true, "SQL_LONGVARBINARY"),
                     {verdict::deviation, "49/1 wrong value 49, the character '1' (one byte)"}}},
                   {},
                   1},
        // The value read back, byte by byte: a high byte other than 0 is a
        // second byte; a high byte of 0 and another low byte is one byte of
        // the wrong value, named as a character where it is one.
        // varnel leaves its buffer as it is between the rows of a
        // read-back: the second byte stays in the rows after it, which the
        // driver wrote one byte of, and their verdicts say it may be a
        // leftover; the first row to show it can't be one.
        judge_case{"two_byte_writer",
                   nlohmann::json::array({read_fault(2, 3, {{"write_bytes", 2}, {"value", 257}})}),
                   two_byte_writer_cells(),
                   {},
                   1},
        judge_case{"the_character_one",
                   nlohmann::json::array({read_fault(2, 4, {{"write_bytes", 2}, {"value", 49}})}),
                   {{where(phase::c_type, true, "SQL_C_LONG"),
                     {verdict::deviation, "49/1 wrong value 49, the character '1' (one byte)"}}},
                   {},
                   1},
        judge_case{
            "two",
            nlohmann::json::array({read_fault(2, 5, {{"write_bytes", 2}, {"value", 2}})}),
            {{where(phase::c_type, true, "SQL_C_SBIGINT"), {verdict::deviation, "2/1 wrong value 2 (one byte)"}}},
            {},
            1},
        judge_case{"null_value",
                   nlohmann::json::array({read_fault(2, 1, {{"null", true}})}),
                   {{where(phase::c_type, true, "SQL_C_BIT"),
                     {verdict::deviation, "0/-1 wrong value 0 (one byte), indicator -1"}}},
                   {},
                   1},
        judge_case{"wrong_indicator",
                   nlohmann::json::array({read_fault(2, 11, {{"indicator", 2}})}),
                   {{where(phase::c_type, false, "SQL_C_BIT"), {verdict::deviation, "0/2 indicator 2"}}},
                   {},
                   1},
        judge_case{"cut_name_is_a_missing_row",
                   nlohmann::json::array({read_fault(1, 1, {{"text", "SQL_C_A_NAME_OF_TWENTY_SIX"}})}),
                   {{where(phase::c_type, true, "SQL_C_BIT"), {verdict::deviation, "no row read back"}}},
                   {"C type as SQL_BIT / TRUE: row SQL_C_A_NAME_OF_TWE 1/1 not inserted in this pass"},
                   1},
        judge_case{"failed_bind",
                   nlohmann::json::array({fault_at("SQLBindParameter", 44, SQL_ERROR,
                                                   nlohmann::json::array({{{"state", "HY004"}}}))}),
                   {{where(phase::sql_type, true, "SQL_TINYINT"), {verdict::deviation, "create or bind HY004; 1/1"}}},
                   {},
                   1},
        // The true pass's delete fails: its rows come back with the false pass's.
        judge_case{"failed_delete",
                   nlohmann::json::array({statement_fault(DELETE, 1, SQL_ERROR, diag("40001", "deadlock"))}),
                   every_c_pass(false, "1/1 left by the TRUE pass; 0/1"),
                   {"C type as SQL_BIT / TRUE: read-back or delete 40001"},
                   1},
        // The false pass's delete fails: the first step of the SQL-type
        // phase reads the C-type rows back beside its own.
        judge_case{"failed_delete_before_the_sql_type_phase",
                   nlohmann::json::array({statement_fault(DELETE, 2, SQL_ERROR, diag("40001", "deadlock"))}),
                   {{where(phase::sql_type, true, "SQL_BIT"),
                     {verdict::deviation,
                      "row SQL_C_BIT 0/1 not inserted by this step; row SQL_C_TINYINT 0/1 not inserted by this step; "
                      "row SQL_C_SHORT 0/1 not inserted by this step; row SQL_C_LONG 0/1 not inserted by this step; "
                      "row SQL_C_SBIGINT 0/1 not inserted by this step; row SQL_C_FLOAT 0/1 not inserted by this "
                      "step; row SQL_C_DOUBLE 0/1 not inserted by this step; row SQL_C_NUMERIC 0/1 not inserted by "
                      "this step; row SQL_C_DEFAULT 0/1 not inserted by this step; row SQL_C_CHAR 0/1 not inserted "
                      "by this step; 1/1"}}},
                   {"C type as SQL_BIT / FALSE: read-back or delete 40001"},
                   1},
        // (The set-up's first drop is the first of that statement.)
        // A drop between steps fails: the next create meets the table, and
        // its read-back holds the row before.
        judge_case{"failed_drop_between_steps",
                   nlohmann::json::array({statement_fault(DROP, 2, SQL_ERROR, diag("HY000", "locked"))}),
                   {{where(phase::sql_type, true, "SQL_BIT"), {verdict::deviation, "1/1; read-back or drop HY000"}},
                    {where(phase::sql_type, true, "SQL_TINYINT"),
                     {verdict::deviation, "create 42S01; row SQL_BIT 1/1 not inserted by this step; 1/1"}}},
                   {},
                   1},
        judge_case{"failed_drop_of_the_last_step",
                   nlohmann::json::array({statement_fault(DROP, 27, SQL_ERROR, diag("HY000", "locked"))}),
                   {{where(phase::sql_type, false, "SQL_LONGVARBINARY"),
                     {verdict::deviation, "0/1; read-back, drop or teardown HY000"}}},
                   {},
                   1},
        // The disconnect fails, and so both frees after it.
        judge_case{"failed_disconnect",
                   nlohmann::json::array({fault_at("SQLDisconnect", 1, SQL_ERROR, diag("25000", "transaction open"))}),
                   {},
                   {"run: teardown 25000", "run: teardown HY010", "run: teardown HY010"},
                   1},
        judge_case{"failed_free_of_the_statement",
                   nlohmann::json::array({fault_at("SQLFreeHandle/STMT", 1, SQL_ERROR, diag("HY000", "busy"))}),
                   {{where(phase::sql_type, false, "SQL_LONGVARBINARY"),
                     {verdict::deviation, "0/1; read-back, drop or teardown HY000"}}},
                   {},
                   1},
        // The driver names a row after another type: two rows of one type,
        // none of the other.
        judge_case{"two_rows_of_one_type",
                   nlohmann::json::array({read_fault(1, 3, {{"text", "SQL_C_LONG"}})}),
                   {{where(phase::c_type, true, "SQL_C_SHORT"), {verdict::deviation, "no row read back"}},
                    {where(phase::c_type, true, "SQL_C_LONG"), {verdict::deviation, "1/1; 1/1; 2 rows"}}},
                   {},
                   1},
        judge_case{"row_of_a_type_never_inserted",
                   nlohmann::json::array({read_fault(1, 12, {{"text", "SQL_C_STRANGER"}})}),
                   {{where(phase::c_type, false, "SQL_C_TINYINT"), {verdict::deviation, "no row read back"}}},
                   {"C type as SQL_BIT / FALSE: row SQL_C_STRANGER 0/1 not inserted in this pass"},
                   1},
        judge_case{"stray_row_in_a_step",
                   nlohmann::json::array({read_fault(1, 22, {{"text", "SQL_BIT"}})}),
                   {{where(phase::sql_type, true, "SQL_TINYINT"),
                     {verdict::deviation, "row SQL_BIT 1/1 not inserted by this step; no row read back"}}},
                   {},
                   1},
        // Sending SQL_C_BIT as a binary type is not defined; reading the
        // character column back is.
        judge_case{"long_varbinary_read_back_writes_two_bytes",
                   nlohmann::json::array({read_fault(2, 33, {{"write_bytes", 2}, {"value", 257}, {"indicator", 7}})}),
                   {{where(phase::sql_type, true, "SQL_LONGVARBINARY"),
                     {verdict::deviation, "257/7 second byte written, indicator 7"}}},
                   {},
                   1},
        judge_case{"long_varbinary_insert_refused",
                   nlohmann::json::array({statement_fault(INSERT, 46, SQL_ERROR, diag("07006", "restricted"))}),
                   {{where(phase::sql_type, false, "SQL_LONGVARBINARY"), {verdict::not_defined, "insert 07006"}}},
                   {},
                   0},
        // The first step's create meeting the table is expected; its
        // failed bind is not.
        judge_case{"failed_bind_in_the_first_step",
                   nlohmann::json::array({fault_at("SQLBindParameter", 42, SQL_ERROR, diag("HY004", "bad type"))}),
                   {{where(phase::sql_type, true, "SQL_BIT"),
                     {verdict::deviation, "bind HY004; 0/1 wrong value 0 (one byte)"}}},
                   {},
                   1},
        judge_case{"first_create_failing_otherwise",
                   nlohmann::json::array({statement_fault("create table `testbool`(`w` varchar(20), `x` bit)", 1,
                                                          SQL_ERROR, diag("HY000", "disk full"))}),
                   {{where(phase::sql_type, true, "SQL_BIT"), {verdict::deviation, "create or bind HY000; 1/1"}}},
                   {},
                   1},
        judge_case{"no_connection",
                   nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR, diag("28000", "Access denied"))}),
                   {},
                   {"run: not connected: connect 28000 [unixODBC]Access denied"},
                   1,
                   NOT_RUN},
        judge_case{"sql_not_accepted",
                   nlohmann::json::array({statement_fault("create table `testbool`(`w` varchar(20), `x` tinyint)", 1,
                                                          SQL_ERROR, diag("42601", "syntax error at \"tinyint\""))}),
                   {{where(phase::sql_type, true, "SQL_TINYINT"),
                     {verdict::not_measured, "not measured: SQL not accepted (create 42601)"}}},
                   {"run: SQL not accepted: 42601 syntax error at \"tinyint\""},
                   1},
        // No insert is taken: one cause, one finding, for all 46 cells.
        judge_case{"no_insert_accepted",
                   nlohmann::json::array({every_statement(INSERT, "42601", "syntax error at \"`\"")}),
                   merged(every_cell_of(phase::c_type,
                                        {verdict::not_measured, "not measured: SQL not accepted (insert 42601)"}),
                          every_cell_of(phase::sql_type,
                                        {verdict::not_measured, "not measured: SQL not accepted (insert 42601)"})),
                   {"run: SQL not accepted: 42601 syntax error at \"`\""},
                   1},
        // The set-up's create is refused: the C-type phase finds no table.
        judge_case{
            "set_up_create_not_accepted",
            nlohmann::json::array({statement_fault(SETUP_CREATE, 1, SQL_ERROR, diag("42000", "denied"))}),
            every_cell_of(phase::c_type, {verdict::not_measured, "not measured: SQL not accepted (insert 42S02)"}),
            {"run: SQL not accepted: 42000 denied"},
            1}),
    [](const testing::TestParamInfo<judge_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A portable run's lookups are no part of a cell: each failed one is a
// finding of the run that names its call and type, never a failed connect
// or SQL the data source does not take, and every cell is measured as in
// a run without them.
struct lookup_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::string> runFindings;
    std::map<std::string, shown> cells = {}; // every other cell conforms
    std::optional<shown> everyCell = std::nullopt;
};

std::ostream &operator<<(std::ostream &out, const lookup_case &c)
{
    return out << c.label;
}

class JudgesAPortableRun : public testing::TestWithParam<lookup_case> {};

TEST_P(JudgesAPortableRun, WithItsLookupsAsFindingsOfTheRun)
{
    const lookup_case &c = GetParam();
    scripted_result made = run_scripted(std::string("judge_portable_") + c.label, c.faults, {"--portable"});
    expect_clean_exit(made.run);
    varnel_report::report run = varnel_report::parse_report(c.label, "report.txt", made.run.out);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete || c.everyCell) << "only a run that never connected ends early";
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        const std::string at = varnel_report::where_of(row);
        const varnel_report::judgement j = varnel_report::judge(run, row);
        const shown s{j.result, j.text};
        if (c.everyCell)
            EXPECT_EQ(s, *c.everyCell) << at;
        else if (c.cells.count(at) != 0)
            EXPECT_EQ(s, c.cells.at(at)) << at;
        else
            EXPECT_EQ(s, (shown{sound_verdict(row),
                                std::string(row.truePass ? "1/1" : "0/1") +
                                    (sound_verdict(row) == verdict::conforming ? "" : BINARY_COLUMN_NOTE)}))
                << at;
    }
    EXPECT_EQ(run_findings_text(run), c.runFindings);
    EXPECT_EQ(varnel_report::not_measured_reason(run), c.everyCell ? c.runFindings.front().substr(5) : "");
}

nlohmann::json failing_type_info(const nlohmann::json &which, const std::string &state)
{
    nlohmann::json fault = {{"call", "SQLGetTypeInfo"}, {"rc", SQL_ERROR}, {"diag", diag(state, "no such type")}};
    fault.update(which);
    return fault;
}

std::vector<std::string> lookups_of(const std::vector<std::string> &types, const std::string &state)
{
    std::vector<std::string> findings;
    for (const std::string &type : types)
        findings.push_back("run: portable lookup SQLGetTypeInfo(" + type + ") " + state);
    return findings;
}

const std::vector<std::string> EVERY_TYPE = {
    "SQL_BIT",  "SQL_TINYINT", "SQL_SMALLINT", "SQL_LONG",    "SQL_BIGINT",      "SQL_FLOAT",        "SQL_DOUBLE",
    "SQL_REAL", "SQL_NUMERIC", "SQL_CHAR",     "SQL_VARCHAR", "SQL_LONGVARCHAR", "SQL_LONGVARBINARY"};

INSTANTIATE_TEST_SUITE_P(
    Report, JudgesAPortableRun,
    testing::Values(
        lookup_case{"no_lookup_fails", nlohmann::json::array(), {}},
        // MariaDB's answer to SQLGetTypeInfo(SQL_REAL): class 42, but no SQL
        // of a cell.
        lookup_case{"one_lookup_refused_with_class_42",
                    nlohmann::json::array({failing_type_info({{"data_type", SQL_REAL}}, "42000")}),
                    lookups_of({"SQL_REAL"}, "42000")},
        lookup_case{"three_lookups_fail",
                    nlohmann::json::array({failing_type_info({{"from", 1}, {"count", 3}}, "HY000")}),
                    lookups_of({"SQL_BIT", "SQL_TINYINT", "SQL_SMALLINT"}, "HY000")},
        // SQL_LONGVARBINARY keeps varnel's long varchar: a character column.
        lookup_case{"every_lookup_fails",
                    nlohmann::json::array({failing_type_info(nlohmann::json::object(), "HY000")}),
                    lookups_of(EVERY_TYPE, "HY000"),
                    {{where(phase::sql_type, true, "SQL_LONGVARBINARY"), {verdict::not_defined, "1/1"}},
                     {where(phase::sql_type, false, "SQL_LONGVARBINARY"), {verdict::not_defined, "0/1"}}}},
        // The driver's binary column read as SQL_C_BIT: the character it
        // hands back is not a wrong value, and 07006 is the reference's
        // own answer.
        lookup_case{
            "a_binary_column_hands_back_the_character",
            nlohmann::json::array({read_fault(2, 33, {{"write_bytes", 2}, {"value", 49}})}),
            {},
            {{where(phase::sql_type, true, "SQL_LONGVARBINARY"), {verdict::not_defined, "49/1" + BINARY_COLUMN_NOTE}}}},
        lookup_case{
            "a_binary_column_refused_with_07006",
            nlohmann::json::array({read_fault(2, 46, {{"rc", SQL_ERROR}, {"diag", diag("07006", "restricted")}})}),
            {},
            {{where(phase::sql_type, false, "SQL_LONGVARBINARY"), {verdict::not_defined, "read-back 07006; 0/0"}}}},
        lookup_case{"the_quote_lookup_fails",
                    nlohmann::json::array({{{"call", "SQLGetInfo"},
                                            {"info_type", SQL_IDENTIFIER_QUOTE_CHAR},
                                            {"rc", SQL_ERROR},
                                            {"diag", diag("HYC00", "optional feature")}}}),
                    {"run: portable lookup SQLGetInfo(SQL_IDENTIFIER_QUOTE_CHAR) HYC00"}},
        // After a lookup refused with class 42, a missing table is the cell's
        // deviation: no SQL of the run was refused.
        lookup_case{"a_missing_table_after_a_refused_lookup",
                    nlohmann::json::array({failing_type_info({{"data_type", SQL_REAL}}, "42000"),
                                           statement_fault("select * from `testbool`", 3, SQL_ERROR,
                                                           diag("42S02", "no table"))}),
                    lookups_of({"SQL_REAL"}, "42000"),
                    {{where(phase::sql_type, true, "SQL_BIT"),
                      {verdict::deviation, "read-back or drop 42S02; no row read back"}}}},
        // The connect fails: the lookups after it find no connection, and the
        // run is one finding.
        lookup_case{"no_connection",
                    nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR, diag("28000", "Access denied"))}),
                    {"run: not connected: connect 28000 [unixODBC]Access denied"},
                    {},
                    NOT_RUN}),
    [](const testing::TestParamInfo<lookup_case> &paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
} // namespace varnel_test
