// The two phases through the scripted driver: the whole clean report, what
// the driver receives for every bind, and how failures inside a phase show.
#include "support/expected_report.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace varnel_test {
namespace {

// Checks the two conversion phases, which insert true and then false, first from each C type into
// a bit column and then from a bit into a table created for each SQL type. Two tables of expected
// bindings, C_TYPE_ROWS and SQL_TYPE_STEPS, follow the order of the program's inserts and serve
// most tests as the measure for the driver's log. The failure tests inject faults instead and look
// for a block of consecutive lines in the report, built by small helpers.
TEST(ScriptedPhases, CleanRunReportsOnlyTheCreateThatMeetsTheTable)
{
    scripted_result result = run_scripted("phases_clean", nlohmann::json::array());
    expect_clean_exit(result.run);
    expect_report("scripted.txt", result.run.out, make_test_dir("phases_clean_diff"));
    // Searches within the line instead of at its start, because an error raised during an insert
    // is printed into the "Inserting ..." line already begun.
    EXPECT_EQ(std::count_if(result.lines.begin(), result.lines.end(),
                            [](const std::string &line) { return line.find("error counter: ") != std::string::npos; }),
              1);
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// One insert as the driver should see it. The codes are plain numbers, so the expectation does not
// lean on the constants the program itself uses.
struct bound_value {
    // Sent as the first parameter of the insert and printed again when the row is fetched.
    const char *name;
    int cType;
    int sqlType;
    int columnSize;
    // -3 is SQL_NTS, a null-terminated text; the fixed-size values carry 0.
    int indicator;
    // The value buffer as hex digits, two per byte in memory order, for the true pass; falseBytes
    // is the same for the false pass.
    const char *trueBytes;
    const char *falseBytes;
};

// The SQL type stays -7 (SQL_BIT) and the C type varies. Bytes are little-endian: the short 1 is
// "0100", and the float 1.0, 0x3f800000, is "0000803f". SQL_C_CHAR sends the character "1" (31),
// without its terminator. The rows must stay in the order of the inserts, as they are matched by
// position.
const bound_value C_TYPE_ROWS[] = {
    {"SQL_C_BIT", -7, -7, 1, 0, "01", "00"},
    {"SQL_C_TINYINT", -6, -7, 1, 0, "01", "00"},
    {"SQL_C_SHORT", 5, -7, 1, 0, "0100", "0000"},
    {"SQL_C_LONG", 4, -7, 1, 0, "01000000", "00000000"},
    {"SQL_C_SBIGINT", -25, -7, 1, 0, "0100000000000000", "0000000000000000"},
    {"SQL_C_FLOAT", 7, -7, 1, 0, "0000803f", "00000000"},
    {"SQL_C_DOUBLE", 8, -7, 1, 0, "000000000000f03f", "0000000000000000"},
    // precision 0, scale 0, sign 1, then the 16 bytes of the magnitude
    {"SQL_C_NUMERIC", 2, -7, 1, 0, "00000101000000000000000000000000000000", "00000100000000000000000000000000000000"},
    {"SQL_C_DEFAULT", 99, -7, 1, 0, "01", "00"},
    {"SQL_C_CHAR", 1, -7, 1, -3, "31", "30"},
};

// Here the C type stays -7 (SQL_C_BIT) and the SQL type varies, so each value is one byte.
// Position matters as well: the step numbers in the tests below count through this table.
const bound_value SQL_TYPE_STEPS[] = {
    {"SQL_BIT", -7, -7, 0, 0, "01", "00"},           {"SQL_TINYINT", -7, -6, 0, 0, "01", "00"},
    {"SQL_SMALLINT", -7, 5, 0, 0, "01", "00"},       {"SQL_LONG", -7, 4, 0, 0, "01", "00"},
    {"SQL_BIGINT", -7, -5, 0, 0, "01", "00"},        {"SQL_FLOAT", -7, 6, 0, 0, "01", "00"},
    {"SQL_DOUBLE", -7, 8, 0, 0, "01", "00"},         {"SQL_REAL", -7, 7, 0, 0, "01", "00"},
    {"SQL_NUMERIC", -7, 2, 5, 0, "01", "00"},        {"SQL_CHAR", -7, 1, 5, 0, "01", "00"},
    {"SQL_VARCHAR", -7, 12, 5, 0, "01", "00"},       {"SQL_LONGVARCHAR", -7, -1, 5, 0, "01", "00"},
    {"SQL_LONGVARBINARY", -7, -4, 5, 0, "01", "00"},
};

// Compares the two parameters that one insert sent with what the row binds.
void expect_insert(const nlohmann::json &name, const nlohmann::json &value, const bound_value &row, bool truePass)
{
    // Adds the row and the pass to each failure message, since the same checks run for all 46
    // inserts.
    SCOPED_TRACE(std::string(row.name) + (truePass ? " true" : " false"));
    std::string nameText = row.name;
    EXPECT_EQ(name["number"], 1);
    EXPECT_EQ(name["c_type"], SQL_C_CHAR);
    EXPECT_EQ(name["sql_type"], SQL_VARCHAR);
    // The column size is the length of the name itself, so 7 for "SQL_BIT", not the 20 of the
    // column.
    EXPECT_EQ(name["column_size"], nameText.size());
    EXPECT_EQ(name["decimal_digits"], 0);
    EXPECT_EQ(name["buffer_length"], 0);
    EXPECT_EQ(name["indicator"], SQL_NTS);
    EXPECT_EQ(name["bytes"], hex_of(nameText));

    EXPECT_EQ(value["number"], 2);
    EXPECT_EQ(value["c_type"], row.cType);
    EXPECT_EQ(value["sql_type"], row.sqlType);
    EXPECT_EQ(value["column_size"], row.columnSize);
    EXPECT_EQ(value["decimal_digits"], 0);
    EXPECT_EQ(value["buffer_length"], 0);
    EXPECT_EQ(value["indicator"], row.indicator);
    // The pass changes only these bytes; type, size and indicator must be the same for true and
    // false.
    EXPECT_EQ(value["bytes"], truePass ? row.trueBytes : row.falseBytes);
}

TEST(ScriptedPhases, TheDriverReceivesEveryBindAsBound)
{
    scripted_result result = run_scripted("phases_binds", nlohmann::json::array());
    expect_clean_exit(result.run);
    std::vector<nlohmann::json> params = log_calls(result.log, "param");
    // Two phases, two passes: 10 + 10 + 13 + 13 inserts of two parameters.
    ASSERT_EQ(params.size(), 2U * (20 + 26));
    // Runs on through both loops without a reset: entries 0 to 39 belong to the C-type phase, 40
    // to 91 to the SQL-type phase. The ASSERT on the size keeps every access in range.
    size_t at = 0;
    // The true pass comes first in both phases.
    for (bool truePass : {true, false}) {
        for (const bound_value &row : C_TYPE_ROWS) {
            expect_insert(params[at], params[at + 1], row, truePass);
            at += 2;
        }
    }
    for (bool truePass : {true, false}) {
        for (const bound_value &row : SQL_TYPE_STEPS) {
            expect_insert(params[at], params[at + 1], row, truePass);
            at += 2;
        }
    }
}

TEST(ScriptedPhases, NoStatementOrValueNamesSqlVarbinary)
{
    scripted_result result = run_scripted("phases_no_varbinary", nlohmann::json::array());
    expect_clean_exit(result.run);
    EXPECT_EQ(result.run.out.find("SQL_VARBINARY"), std::string::npos);
    for (const nlohmann::json &entry : result.log) {
        std::string dumped = entry.dump();
        EXPECT_EQ(dumped.find("SQL_VARBINARY"), std::string::npos) << dumped;
        // Names reach the driver as parameter bytes, logged in hex, where a search for the plain
        // text would miss them.
        EXPECT_EQ(dumped.find(hex_of("SQL_VARBINARY")), std::string::npos) << dumped;
        // Entries without an SQL type give 0, which differs from SQL_VARBINARY. The field is
        // checked by itself because the number -3 also occurs as the indicator SQL_NTS.
        EXPECT_NE(entry.value("sql_type", 0), SQL_VARBINARY) << dumped;
    }
    std::vector<std::string> creates;
    for (const nlohmann::json &entry : log_calls(result.log, "SQLExecDirect")) {
        std::string statement = entry["statement"];
        if (statement.rfind("create table", 0) == 0)
            creates.push_back(statement);
    }
    // The set-up's create, then one per step of each pass.
    ASSERT_EQ(creates.size(), 27U);
    // Index 0 is the set-up's create, so index 9 is step 9 of the true pass, SQL_NUMERIC.
    EXPECT_EQ(creates[9], "create table `testbool`(`w` varchar(20), `x` decimal(31, 10))");
    // Step 13 is SQL_LONGVARBINARY: it is bound with that type, but its column is created as long
    // varchar.
    EXPECT_EQ(creates[13], "create table `testbool`(`w` varchar(20), `x` long varchar)");
}

// A driver may read the bound parameters at any execution, not only at the
// insert that uses them, and each step's create runs with the bindings the
// step before it left. What they point to must still be live: the name and
// indicator of that step, and the pass's value. Under AddressSanitizer a
// buffer left in the frame of a call that returned is caught as well.
TEST(ScriptedPhases, BindingsLeftOnTheStatementStillHoldTheirValues)
{
    std::map<std::string, std::string> env;
    // Appends to the options already set instead of replacing them, and does nothing when the
    // variable is absent.
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env["ASAN_OPTIONS"] = std::string(asan) + ":detect_stack_use_after_return=1";
    // Names no statement and no occurrence, so that the parameters are read at each SQLExecDirect
    // and not just at one.
    nlohmann::json readEveryTime = {{"call", "SQLExecDirect"}, {"read_params", true}};
    scripted_result result = run_scripted("phases_bindings_left", nlohmann::json::array({readEveryTime}), {}, env);
    expect_clean_exit(result.run);
    // Reading the parameters early must not alter the report either.
    expect_report("scripted.txt", result.run.out, make_test_dir("phases_bindings_left_diff"));

    // What each create of the SQL-type phase found bound, in order.
    std::vector<std::vector<nlohmann::json>> atCreate;
    // True while the log entries being read belong to a create of the SQL-type phase; the
    // bound_param entries follow the call that read them.
    bool inCreate = false;
    for (const nlohmann::json &entry : result.log) {
        std::string call = entry.value("call", "");
        if (call == "bound_param" && inCreate) {
            atCreate.back().push_back(entry);
            continue;
        }
        // Any other entry ends the group. The prefix has no space after the bracket, which leaves
        // out the set-up's create, and stops before the column type, which differs by step.
        inCreate = call == "SQLExecDirect" &&
                   entry.value("statement", "").rfind("create table `testbool`(`w` varchar(20), `x` ", 0) == 0;
        if (inCreate)
            atCreate.emplace_back();
    }
    // 13 steps in two passes, so 26 creates.
    ASSERT_EQ(atCreate.size(), 2 * std::size(SQL_TYPE_STEPS));
    for (size_t step = 0; step < atCreate.size(); step++) {
        SCOPED_TRACE("create of step " + std::to_string(step + 1));
        const std::vector<nlohmann::json> &bound = atCreate[step];
        // Each create must find both parameters still bound; the ASSERT also protects the indexing
        // below.
        ASSERT_EQ(bound.size(), 2U);
        // The first finds the last binding of the C-type phase, the text "0".
        bool first = step == 0;
        // Steps count from 0 here. Step 1 finds the binding of row 0, step 13, the first of the
        // false pass, finds row 12 of the true pass, and the modulo brings step 14 back to row 0.
        const bound_value &before =
            first ? C_TYPE_ROWS[std::size(C_TYPE_ROWS) - 1] : SQL_TYPE_STEPS[(step - 1) % std::size(SQL_TYPE_STEPS)];
        EXPECT_EQ(bound[0]["number"], 1);
        EXPECT_EQ(bound[0]["bytes"], hex_of(before.name));
        EXPECT_EQ(bound[0]["indicator"], SQL_NTS);
        EXPECT_EQ(bound[1]["number"], 2);
        EXPECT_EQ(bound[1]["c_type"], before.cType);
        EXPECT_EQ(bound[1]["sql_type"], before.sqlType);
        EXPECT_EQ(bound[1]["indicator"], before.indicator);
        // A step's value is in place from its start, before its create.
        bool falseValue = first || step >= std::size(SQL_TYPE_STEPS);
        // Type and indicator come from the step before, but the bytes from the current pass. At
        // step 13 the binding dates from the true pass, yet it already reads "00", because the
        // value it points to has changed.
        EXPECT_EQ(bound[1]["bytes"], falseValue ? before.falseBytes : before.trueBytes);
    }
}

// A run with injected faults and the consecutive lines its report must then hold.
struct phase_case {
    const char *label;
    nlohmann::json faults;
    // Line numbers appear as "#", and a line may begin with the "Inserting ..." text that the
    // error interrupted.
    std::vector<std::string> block;
};

std::ostream &operator<<(std::ostream &out, const phase_case &c)
{
    return out << c.label;
}

class PhaseFailures : public testing::TestWithParam<phase_case> {};

TEST_P(PhaseFailures, TheReportStandsWhereTheCallFailed)
{
    const phase_case &c = GetParam();
    scripted_result result = run_scripted(std::string("phases_") + c.label, c.faults);
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, c.block));
    // A failure inside a phase must neither skip nor repeat a number in the error counter.
    expect_counter_lines_count_up(result.lines);
    // The phases carry on after these failures and the run still reaches its normal end.
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// The occurrence counts from 1 over the whole run, set-up included.
nlohmann::json on_statement(const std::string &statement, long occurrence, const char *state)
{
    return statement_fault(statement, occurrence, SQL_ERROR,
                           nlohmann::json::array({{{"state", state}, {"message", "refused"}}}));
}

// The source file named in the report tells which part of the program made the failing call:
// either phase or the shared fetching of the table.
const char *const C_PHASE = "return code = -1 reported from file: src/conversion/c_type_phase.cpp, line: #";
const char *const SQL_PHASE = "return code = -1 reported from file: src/conversion/sql_type_phase.cpp, line: #";
const char *const READBACK = "return code = -1 reported from file: src/conversion/readback.cpp, line: #";

// The six lines of one reported error. The first is passed in whole, since it may continue a line
// already begun, and the last ends in a space after the message.
std::vector<std::string> report_of(const char *counterLine, const char *place, const char *state,
                                   const char *message = "refused")
{
    return {counterLine,
            "check_error> SQL_ERROR",
            place,
            std::string("SQLSTATE: ") + state,
            "Native Error Code: 0",
            std::string("buffer: ") + message + " "};
}

// Puts the parts one after the other, so a case can mix reported errors with ordinary lines and
// still be matched as one unbroken block.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The failed delete leaves the ten true rows in place, so the fetch of the false pass returns them
// ahead of its own ten. The indicator is 1, the length of the fetched text "1" or "0".
std::vector<std::string> twenty_rows_in_the_false_pass()
{
    std::vector<std::string> block = {"Fetching bool table", "Fetching c type SQL_C_BIT SQL type SQL_BIT"};
    for (const bound_value &row : C_TYPE_ROWS)
        block.push_back(std::string(row.name) + ": x is <1> with orind 1");
    for (const bound_value &row : C_TYPE_ROWS)
        block.push_back(std::string(row.name) + ": x is <0> with orind 1");
    block.push_back("EOD");
    return block;
}

// Occurrences follow from the order of calls. Bind 3 is the name parameter of the second insert,
// SQL_C_TINYINT. Drop 3 comes after the set-up's drop and that of SQL_BIT, so the tinyint table
// survives and SQL_SMALLINT fetches two rows. A failed create costs four errors, 2 to 5: the
// create, the insert, the fetch and the drop, each on a table that is not there.
INSTANTIATE_TEST_SUITE_P(
    Phases, PhaseFailures,
    testing::Values(
        phase_case{"failed_bind_reports_inside_the_line",
                   nlohmann::json::array({fault_at("SQLBindParameter", 3, SQL_ERROR,
                                                   nlohmann::json::array({{{"state", "HY004"}, {"message", "no"}}}))}),
                   joined({report_of("Inserting c type SQL_C_TINYINT SQL type SQL_BIT orind 0 error counter: 1",
                                     C_PHASE, "HY004", "no"),
                           {"(0)", "Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)"}})},
        phase_case{"failed_delete_leaves_twenty_rows",
                   nlohmann::json::array({on_statement("delete from  `testbool`", 1, "40001")}),
                   twenty_rows_in_the_false_pass()},
        phase_case{"first_create_meets_the_table", nlohmann::json::array(),
                   joined({{"===Bool value is TRUE==="},
                           report_of("Inserting c type SQL_C_BIT SQL val 1 type SQL_BIT orind 0 error counter: 1",
                                     SQL_PHASE, "42S01", "base table or view already exists: testbool"),
                           {"(0)", "Fetching c type SQL_C_BIT SQL type SQL_BIT", "SQL_BIT: x is <1> with orind 1",
                            "EOD", "Inserting c type SQL_C_BIT SQL val 1 type SQL_TINYINT orind 0 (0)"}})},
        phase_case{
            "failed_create_fails_the_insert_and_the_drop",
            nlohmann::json::array({on_statement("create table `testbool`(`w` varchar(20), `x` tinyint)", 1, "42000")}),
            joined({report_of("Inserting c type SQL_C_BIT SQL val 1 type SQL_TINYINT orind 0 error counter: 2",
                              SQL_PHASE, "42000"),
                    {"(0)"},
                    report_of("error counter: 3", SQL_PHASE, "42S02", "base table or view not found: testbool"),
                    {"Fetching c type SQL_C_BIT SQL type SQL_TINYINT"},
                    report_of("error counter: 4", READBACK, "42S02", "base table or view not found: testbool"),
                    report_of("error counter: 5", SQL_PHASE, "42S02", "base table or view not found: testbool"),
                    {"Inserting c type SQL_C_BIT SQL val 1 type SQL_SMALLINT orind 0 (0)"}})},
        phase_case{"failed_drop_makes_the_next_create_meet_the_table",
                   nlohmann::json::array({on_statement("drop table `testbool`", 3, "HY000")}),
                   joined({report_of("error counter: 2", SQL_PHASE, "HY000"),
                           report_of("Inserting c type SQL_C_BIT SQL val 1 type SQL_SMALLINT orind 0 error counter: 3",
                                     SQL_PHASE, "42S01", "base table or view already exists: testbool"),
                           {"(0)", "Fetching c type SQL_C_BIT SQL type SQL_SMALLINT",
                            "SQL_TINYINT: x is <1> with orind 1", "SQL_SMALLINT: x is <1> with orind 1", "EOD"}})}),
    [](const testing::TestParamInfo<phase_case> &paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
} // namespace varnel_test
