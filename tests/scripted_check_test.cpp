// The call check through the real driver manager: which results count, what
// a report holds, and where the error budget ends the run.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel_test {
namespace {

// Drives whole runs against a scripted driver and checks what they print. Each test builds a JSON
// array of faults, each forcing a result and sometimes diagnostic records on chosen calls, and
// passes it to run_scripted under a run name. The returned lines are then searched for consecutive
// blocks, counted, or compared in full with a stored report; the budget test also reads the log of
// calls that reached the driver. Single failures are rows of one parameterized test, while silent
// success and the two ways of reaching the budget have tests of their own.
const std::string CREATE_BIT = "create table `testbool`( `w` varchar(20), `x` bit)";
const std::string DELETE = "delete from  `testbool`";
// The expected text carries # and no number, so the cases pin the file that reports a failure but
// not the line in it.
const char *const MAIN_CPP = "return code = -1 reported from file: src/harness/main.cpp, line: #";

nlohmann::json record(const std::string &state, int native, const std::string &message)
{
    // A braced list of pairs that each start with a string becomes a JSON object, so this yields
    // one object with three keys, not an array of arrays.
    return {{"state", state}, {"native", native}, {"message", message}};
}

struct report_case {
    const char *label;
    nlohmann::json faults;
    // Matched as one unbroken run of lines, so an empty string after the return code or the last
    // buffer line also proves that no further record was printed there.
    std::vector<std::string> block; // lines that must stand one after the other
    // Rows that leave this out expect the run to carry on after the failure and reach its normal
    // end; only need_data sets another last line.
    const char *lastLine = "disconnecting";
};

// GoogleTest finds this overload through the namespace of report_case and prints the label for a
// failing row; without it the parameter would show as raw bytes.
std::ostream &operator<<(std::ostream &out, const report_case &c)
{
    return out << c.label;
}

class CheckReports : public testing::TestWithParam<report_case> {};

// The label serves twice, in the run's name and as the test name suffix, so it must be unique
// among the rows and hold only letters, digits and underscores.
TEST_P(CheckReports, ReportsTheFailureWhereItHappened)
{
    const report_case &c = GetParam();
    scripted_result result = run_scripted(std::string("check_") + c.label, c.faults);
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, c.block));
    expect_counter_lines_count_up(result.lines);
    EXPECT_EQ(result.lines.back(), c.lastLine);
}

// The two lengths sit on either side of the limit. A 512 character message is printed whole and
// the record after it still follows; one of 513 is not printed and stops the listing, so a valid
// third record is not shown either.
const std::string LONGEST(512, 'm');
const std::string TOO_LONG(513, 'n');

// Records HY001, HY002, ... with the native codes 1, 2, ...
nlohmann::json numbered_records(int count)
{
    nlohmann::json records = nlohmann::json::array();
    // The prefix shrinks at 10 to keep the state at five characters: 9 gives HY009 and 10 gives
    // HY010. A count above 99 would break this, since 100 gives HY0100.
    for (int i = 1; i <= count; i++)
        records.push_back(record((i < 10 ? "HY00" : "HY0") + std::to_string(i), i, "record " + std::to_string(i)));
    return records;
}

// Faults on DELETE are reported from c_type_phase.cpp and faults on CREATE_BIT from main.cpp, so a
// row's statement and its expected file must change together. The Bool value line that closes many
// blocks shows the run going on after the failure. Trailing spaces in the expected lines count.
// With forty records, HY032 is the last one shown and 40 - 32 = 8 are reported as left out.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckReports,
    testing::Values(
        report_case{"no_data",
                    nlohmann::json::array({statement_fault(DELETE, 1, SQL_NO_DATA)}),
                    {"error counter: 1", "check_error> SQL_NO_DATA_FOUND",
                     "return code = 100 reported from file: src/conversion/c_type_phase.cpp, line: #", "",
                     "===Bool value is FALSE==="}},
        report_case{"need_data",
                    nlohmann::json::array({statement_fault(DELETE, 1, SQL_NEED_DATA)}),
                    {"error counter: 1", "check_error> Received rc from api rc=99",
                     "return code = 99 reported from file: src/conversion/c_type_phase.cpp, line: #"},
                    // The driver manager then waits for the data: every later call
                    // on the statement is a function sequence error.
                    "max errors, exiting"},
        report_case{"still_executing",
                    nlohmann::json::array({statement_fault(DELETE, 2, SQL_STILL_EXECUTING)}),
                    {"error counter: 1", "check_error> Received rc from api rc=2",
                     "return code = 2 reported from file: src/conversion/c_type_phase.cpp, line: #"}},
        report_case{
            "any_other_number",
            nlohmann::json::array({statement_fault(DELETE, 1, -7, nlohmann::json::array({record("HY000", 3, "odd")}))}),
            // The driver manager keeps a driver's records only for
            // SQL_ERROR and SQL_SUCCESS_WITH_INFO.
            {"error counter: 1", "check_error> Received rc from api rc=-7",
             "return code = -7 reported from file: src/conversion/c_type_phase.cpp, line: #", "",
             "===Bool value is FALSE==="}},
        report_case{"invalid_handle",
                    nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_INVALID_HANDLE)}),
                    {"connecting to dorvane_test", "error counter: 1", "check_error> SQL_INVALID HANDLE ",
                     "return code = -2 reported from file: src/harness/main.cpp, line: #", "",
                     "===Bool value is TRUE==="}},
        report_case{"no_records",
                    nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_ERROR)}),
                    {"connecting to dorvane_test", "error counter: 1", "check_error> SQL_ERROR", MAIN_CPP, "",
                     "===Bool value is TRUE==="}},
        report_case{"several_records_in_order",
                    nlohmann::json::array({statement_fault(
                        CREATE_BIT, 1, SQL_ERROR,
                        nlohmann::json::array({record("42000", -1, "first"), record("01000", 0, "second"),
                                               record("HY000", 2147483647, "third")}))}),
                    {"error counter: 1", "check_error> SQL_ERROR", MAIN_CPP, "SQLSTATE: 42000", "Native Error Code: -1",
                     "buffer: first ", "SQLSTATE: 01000", "Native Error Code: 0", "buffer: second ", "SQLSTATE: HY000",
                     "Native Error Code: 2147483647", "buffer: third ", "", "===Bool value is TRUE==="}},
        report_case{"message_of_512_printed_whole",
                    nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_ERROR,
                                                           nlohmann::json::array({record("HY000", 1, LONGEST),
                                                                                  record("HY001", 2, "next")}))}),
                    {MAIN_CPP, "SQLSTATE: HY000", "Native Error Code: 1", "buffer: " + LONGEST + " ", "SQLSTATE: HY001",
                     "Native Error Code: 2", "buffer: next ", "", "===Bool value is TRUE==="}},
        report_case{
            "longer_message_ends_the_listing",
            nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_ERROR,
                                                   nlohmann::json::array({record("HY000", 1, "fits"),
                                                                          record("HY001", 2, TOO_LONG),
                                                                          record("HY002", 3, "never")}))}),
            {MAIN_CPP, "SQLSTATE: HY000", "Native Error Code: 1", "buffer: fits ", "", "===Bool value is TRUE==="}},
        // A driver with more records than a failure shows: the most, and how
        // many it left out; exactly the most, and no such line.
        report_case{"forty_records_show_thirty_two",
                    nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_ERROR, numbered_records(40))}),
                    {"SQLSTATE: HY032", "Native Error Code: 32", "buffer: record 32 ", "diagnostic records left out: 8",
                     "", "===Bool value is TRUE==="}},
        report_case{
            "thirty_two_records_all_shown",
            nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_ERROR, numbered_records(32))}),
            {"SQLSTATE: HY032", "Native Error Code: 32", "buffer: record 32 ", "", "===Bool value is TRUE==="}}),
    [](const testing::TestParamInfo<report_case> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Check, SuccessWithInfoPassesSilently)
{
    // The same record is attached to four different calls, so a leak from any of them would put
    // its text in the report.
    nlohmann::json info = nlohmann::json::array({record("01000", 5, "general warning")});
    scripted_result result =
        run_scripted("check_success_with_info",
                     nlohmann::json::array({statement_fault(CREATE_BIT, 1, SQL_SUCCESS_WITH_INFO, info),
                                            fault_at("SQLBindParameter", 3, SQL_SUCCESS_WITH_INFO, info),
                                            fault_at("SQLGetData", 4, SQL_SUCCESS_WITH_INFO, info),
                                            fault_at("SQLFreeStmt/CLOSE", 1, SQL_SUCCESS_WITH_INFO, info)}));
    expect_clean_exit(result.run);
    // The expected text is the whole stored report, not a block, so an extra line anywhere in the
    // run fails the test.
    std::string expected = read_text(expected_dir() / "scripted.txt");
    std::string report;
    for (const std::string &line : result.lines)
        report += line + "\n";
    // An empty difference means equal texts; otherwise the assertion prints the difference itself.
    EXPECT_EQ(diff_texts(expected, report, make_test_dir("check_success_with_info_diff")), "");
}

// Every bind fails hard: fifty are survived, the fifty-first ends the run
// with its whole report, and nothing is released after it.
TEST(Check, TheFiftyFirstHardErrorEndsTheRun)
{
    // With no from or count, the fault applies to every bind, unlike the bounded one in the next
    // test.
    nlohmann::json everyBind = {{"call", "SQLBindParameter"},
                                {"rc", SQL_ERROR},
                                {"perform", true},
                                {"diag", nlohmann::json::array({record("HY000", 7, "scripted failure")})}};
    scripted_result result = run_scripted("check_budget", nlohmann::json::array({everyBind}));
    expect_clean_exit(result.run);
    // The helper also returns how many counter lines it saw, which here is the failed create plus
    // fifty binds.
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), 51);
    ASSERT_TRUE(
        has_block(result.lines, {"error counter: 50", "check_error> SQL_ERROR",
                                 "return code = -1 reported from file: src/conversion/sql_type_phase.cpp, line: #",
                                 "SQLSTATE: HY000", "Native Error Code: 7", "buffer: scripted failure "}));
    EXPECT_TRUE(has_block(
        result.lines, {"error counter: 51", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/sql_type_phase.cpp, line: #",
                       "SQLSTATE: HY000", "Native Error Code: 7", "buffer: scripted failure ", "max errors, exiting"}));
    EXPECT_EQ(result.lines.back(), "max errors, exiting");
    // Together with the check on the last line, this proves the exit message was not printed at an
    // earlier error, such as the one that took the counter to 50.
    EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), "max errors, exiting"), 1);

    // Fifty binds and the create that meets the table; the run ends at the
    // fiftieth bind, and the driver hears nothing after it.
    EXPECT_EQ(log_calls(result.log, "SQLBindParameter").size(), 50U);
    // Fatal on purpose, because back() on an empty log would be undefined.
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back().value("call", ""), "SQLBindParameter");
    for (const nlohmann::json &entry : result.log) {
        std::string call = entry.value("call", "");
        // Searching backwards from position 0 can match only at the start, so this rejects every
        // call that begins with SQLFreeHandle. SQLFreeStmt is rejected only with DROP; closing a
        // cursor is allowed. The loop covers the whole log, so a release before the last bind
        // fails too.
        EXPECT_TRUE(call.rfind("SQLFreeHandle", 0) != 0 && call != "SQLFreeStmt/DROP" && call != "SQLDisconnect")
            << "released after the budget: " << call;
    }
}

// Sixty SQL_NO_DATA binds take the counter far past the budget without
// ending the run; the next hard error ends it at once.
TEST(Check, NoDataNeverEndsTheRunButTheNextHardErrorDoes)
{
    // Covers binds 1 to 60, leaving the 61st to the other fault. The counter stands at 61 after
    // them, already beyond the 51 that ends a run on a hard error.
    nlohmann::json noData = {
        {"call", "SQLBindParameter"}, {"from", 1}, {"count", 60}, {"rc", SQL_NO_DATA}, {"perform", true}};
    nlohmann::json error =
        fault_at("SQLBindParameter", 61, SQL_ERROR, nlohmann::json::array({record("HY000", 61, "the one error")}));
    scripted_result result = run_scripted("check_no_data_then_error", nlohmann::json::array({noData, error}));
    expect_clean_exit(result.run);
    EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), "check_error> SQL_NO_DATA_FOUND"), 60);
    // The sixty, the create that meets the table, and the one error.
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), 62);
    // The tail takes the last six lines and the counter line is the seventh from the end; with
    // fewer lines those iterators would step before the beginning.
    ASSERT_GE(result.lines.size(), 7U);
    std::vector<std::string> tail(result.lines.end() - 6, result.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "check_error> SQL_ERROR",
                        "return code = -1 reported from file: src/conversion/sql_type_phase.cpp, line: #",
                        "SQLSTATE: HY000", "Native Error Code: 61", "buffer: the one error ", "max errors, exiting"}));
    // Only the end of this line is compared, as other text comes before the counter. The value is
    // 60 + 1 + 1 = 62, so results without data are counted even though they do not end the run.
    std::string counterLine = *(result.lines.end() - 7);
    EXPECT_TRUE(counterLine.ends_with(" orind 0 error counter: 62")) << counterLine;
}

} // namespace
} // namespace varnel_test
