// The read-back through the scripted driver: what each row line shows when
// the driver answers a read in an unusual way, and how the loop ends, also
// when every fetch gives the same answer.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace varnel_test {
namespace {

const std::vector<std::string> FIRST_HEADING = {"Fetching bool table", "Fetching c type SQL_C_BIT SQL type SQL_BIT"};

std::vector<std::string> after_heading(std::vector<std::string> rows)
{
    std::vector<std::string> block = FIRST_HEADING;
    block.insert(block.end(), rows.begin(), rows.end());
    return block;
}

// The failures the budget lets pass; the next hard error ends the run.
constexpr int MAX_FAILURES = 50;

// A name that fills strVal's 20 bytes exactly.
constexpr char TWENTY_BYTES[] = "SQL_C_TWENTY_BYTES_0";
static_assert(sizeof TWENTY_BYTES == 20 + 1);

struct readback_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::string> block;
};

std::ostream &operator<<(std::ostream &out, const readback_case &c)
{
    return out << c.label;
}

class Readback : public testing::TestWithParam<readback_case> {};

TEST_P(Readback, RowLinesShowWhatTheBuffersHold)
{
    const readback_case &c = GetParam();
    scripted_result result = run_scripted(std::string("readback_") + c.label, c.faults);
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, c.block));
    expect_counter_lines_count_up(result.lines);
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

nlohmann::json first_ten_inserts_fail()
{
    return {{"call", "SQLExecDirect"},
            {"statement", "Insert into `testbool` values (?, ?)"},
            {"from", 1},
            {"count", 10},
            {"rc", SQL_ERROR}};
}

INSTANTIATE_TEST_SUITE_P(
    Readback, Readback,
    testing::Values(
        readback_case{"empty_table",
                      nlohmann::json::array({first_ten_inserts_fail()}),
                      // The delete of the empty table then finds no row.
                      {"Fetching bool table", "Fetching c type SQL_C_BIT SQL type SQL_BIT", "EOD", "error counter: 11",
                       "check_error> SQL_NO_DATA_FOUND"}},
        readback_case{"null_after_a_row", nlohmann::json::array({read_fault(2, 2, {{"null", true}})}),
                      after_heading({"SQL_C_BIT: x is <1> with orind 1", "SQL_C_TINYINT: x is <1> with orind -1",
                                     "SQL_C_SHORT: x is <1> with orind 1"})},
        readback_case{"null_as_the_first_row", nlohmann::json::array({read_fault(2, 1, {{"null", true}})}),
                      after_heading({"SQL_C_BIT: x is <0> with orind -1", "SQL_C_TINYINT: x is <1> with orind 1"})},
        readback_case{
            "two_byte_writer",
            nlohmann::json::array({read_fault(2, 1, {{"write_bytes", 2}, {"value", 257}}),
                                   read_fault(2, 2, {{"write_bytes", 2}, {"value", 65535}, {"indicator", 2}})}),
            after_heading({"SQL_C_BIT: x is <257> with orind 1", "SQL_C_TINYINT: x is <65535> with orind 2",
                           // One byte written over 0xffff keeps the high byte.
                           "SQL_C_SHORT: x is <65281> with orind 1"})},
        readback_case{"one_byte_writer_keeps_the_high_byte",
                      nlohmann::json::array({read_fault(2, 1, {{"write_bytes", 2}, {"value", 256}})}),
                      after_heading({"SQL_C_BIT: x is <256> with orind 1", "SQL_C_TINYINT: x is <257> with orind 1"})},
        readback_case{
            "name_cut_to_19", nlohmann::json::array({read_fault(1, 1, {{"text", "SQL_C_A_NAME_OF_TWENTY_SIX"}})}),
            after_heading({"SQL_C_A_NAME_OF_TWE: x is <1> with orind 1", "SQL_C_TINYINT: x is <1> with orind 1"})},
        // The row comes with a record of information, which is not shown.
        readback_case{"fetch_with_info_is_a_row",
                      nlohmann::json::array(
                          {fault_at("SQLFetch", 1, SQL_SUCCESS_WITH_INFO,
                                    nlohmann::json::array({{{"state", "01S01"}, {"message", "error in row"}}}))}),
                      after_heading({"SQL_C_BIT: x is <1> with orind 1", "SQL_C_TINYINT: x is <1> with orind 1"})},
        readback_case{"failed_name_read_keeps_the_previous_name",
                      nlohmann::json::array({fault_at("SQLGetData", 3, SQL_ERROR)}),
                      after_heading({"SQL_C_BIT: x is <1> with orind 1", "error counter: 1", "check_error> SQL_ERROR",
                                     "return code = -1 reported from file: src/conversion/readback.cpp, line: #",
                                     "SQL_C_BIT: x is <1> with orind 1", "SQL_C_SHORT: x is <1> with orind 1"})},
        readback_case{"failed_first_name_read_shows_an_empty_name",
                      nlohmann::json::array({fault_at("SQLGetData", 1, SQL_ERROR)}),
                      after_heading({"error counter: 1", "check_error> SQL_ERROR",
                                     "return code = -1 reported from file: src/conversion/readback.cpp, line: #",
                                     ": x is <1> with orind 1"})},
        readback_case{"failed_first_value_read_shows_zeros",
                      nlohmann::json::array({fault_at("SQLGetData", 2, SQL_ERROR)}),
                      after_heading({"error counter: 1", "check_error> SQL_ERROR",
                                     "return code = -1 reported from file: src/conversion/readback.cpp, line: #",
                                     "SQL_C_BIT: x is <0> with orind 0", "SQL_C_TINYINT: x is <1> with orind 1"})},
        readback_case{"failed_fetch_ends_the_loop", nlohmann::json::array({fault_at("SQLFetch", 3, SQL_ERROR)}),
                      after_heading({"SQL_C_BIT: x is <1> with orind 1", "SQL_C_TINYINT: x is <1> with orind 1", "",
                                     "===Bool value is FALSE==="})},
        // What a driver with a 32-bit SQLLEN leaves in a 64-bit build, and
        // a value that a cut to 32 bits would print as 0. The 32-bit build
        // prints what its SQLLEN holds of them.
        readback_case{
            "indicator_of_2_to_the_32_minus_1",
            nlohmann::json::array({read_fault(2, 1, {{"indicator", 4294967295LL}})}),
            after_heading({std::string("SQL_C_BIT: x is <1> with orind ") + (wide_sqllen() ? "4294967295" : "-1"),
                           "SQL_C_TINYINT: x is <1> with orind 1"})},
        readback_case{
            "indicator_of_minus_2_to_the_32", nlohmann::json::array({read_fault(2, 1, {{"indicator", -4294967296LL}})}),
            after_heading({std::string("SQL_C_BIT: x is <1> with orind ") + (wide_sqllen() ? "-4294967296" : "0"),
                           "SQL_C_TINYINT: x is <1> with orind 1"})},
        readback_case{"name_of_20_bytes_without_a_nul",
                      nlohmann::json::array({read_fault(1, 1, {{"text", TWENTY_BYTES}, {"no_nul", true}})}),
                      after_heading({std::string(TWENTY_BYTES) + ": x is <1> with orind 1",
                                     "SQL_C_TINYINT: x is <1> with orind 1"})}),
    [](const testing::TestParamInfo<readback_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The mended loop: with no cursor to fetch from, the loop ends at once,
// without "EOD", and the cursor is closed all the same.
TEST(Readback, AFailedSelectEndsTheLoopAndClosesTheCursor)
{
    nlohmann::json selectFails =
        statement_fault("select * from `testbool`", 1, SQL_ERROR,
                        nlohmann::json::array({{{"state", "42000"}, {"message", "no select"}}}));
    scripted_result result = run_scripted("readback_select_fails", nlohmann::json::array({selectFails}));
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(
        result.lines,
        after_heading({"error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/readback.cpp, line: #", "SQLSTATE: 42000",
                       "Native Error Code: 0", "buffer: no select ", "", "===Bool value is FALSE==="})));
    // After the failed select: one fetch that finds no cursor, the close,
    // then the delete.
    size_t select = 0;
    while (select < result.log.size() && result.log[select].value("statement", "") != "select * from `testbool`")
        select++;
    ASSERT_LT(select + 3, result.log.size());
    EXPECT_EQ(result.log[select + 1].value("call", ""), "SQLFetch");
    EXPECT_EQ(result.log[select + 2].value("call", ""), "SQLFreeStmt/CLOSE");
    EXPECT_EQ(result.log[select + 3].value("statement", ""), "delete from  `testbool`");
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// A fetch stuck on one answer from the first fetch of the run on, the
// cursor never moving.
nlohmann::json stuck_fetch(int rc)
{
    return nlohmann::json::array({{{"call", "SQLFetch"}, {"from", 1}, {"rc", rc}, {"perform", false}}});
}

bool is_row_line(const std::string &line)
{
    static const std::regex rowLine(R"(.*: x is <[0-9]+> with orind -?[0-9]+)");
    return std::regex_match(line, rowLine);
}

std::vector<std::string> clean_report()
{
    return split_lines(read_text(expected_dir() / "scripted.txt"));
}

// The clean report without its rows and "EOD" lines: every read-back ends
// at its first fetch, silently, and the run goes on as before.
std::vector<std::string> without_rows()
{
    std::vector<std::string> lines;
    for (const std::string &line : clean_report()) {
        if (!is_row_line(line) && line != "EOD")
            lines.push_back(line);
    }
    return lines;
}

// The clean report up to the heading of the first read-back.
std::vector<std::string> up_to_first_heading()
{
    std::vector<std::string> lines = clean_report();
    auto heading = std::find(lines.begin(), lines.end(), FIRST_HEADING.back());
    if (heading != lines.end())
        lines.erase(heading + 1, lines.end());
    return lines;
}

void add_failure(std::vector<std::string> *lines, int counter, const char *file, const char *state, const char *message)
{
    lines->insert(lines->end(),
                  {"error counter: " + std::to_string(counter), "check_error> SQL_ERROR",
                   std::string("return code = -1 reported from file: src/conversion/") + file + ", line: #",
                   std::string("SQLSTATE: ") + state, "Native Error Code: 0", std::string("buffer: ") + message + " "});
}

// Every fetch answers a row that is not there: both reads of it fail and
// its line shows the buffers' start values, until the 51st failure spends
// the budget.
std::vector<std::string> rows_that_are_not_there()
{
    std::vector<std::string> lines = up_to_first_heading();
    for (int counter = 1; counter <= MAX_FAILURES + 1; counter++) {
        add_failure(&lines, counter, "readback.cpp", "24000", "invalid cursor state: no current row");
        if (counter % 2 == 0)
            lines.emplace_back(": x is <0> with orind 0");
    }
    lines.emplace_back("max errors, exiting");
    return lines;
}

struct stuck_fetch_case {
    const char *label;
    int rc;
    std::vector<std::string> (*expected)();
    size_t fetches; // the fetches that reach the driver in the whole run
};

std::ostream &operator<<(std::ostream &out, const stuck_fetch_case &c)
{
    return out << c.label;
}

class StuckFetch : public testing::TestWithParam<stuck_fetch_case> {};

TEST_P(StuckFetch, TheRunEndsWithTheReportOfTheFault)
{
    const stuck_fetch_case &c = GetParam();
    scripted_result result = run_scripted(std::string("stuck_fetch_") + c.label, stuck_fetch(c.rc));
    expect_clean_exit(result.run);
    std::string expected;
    for (const std::string &line : c.expected())
        expected += line + "\n";
    std::string diff = diff_texts(expected, mask_lines(result.run.out),
                                  make_test_dir(std::string("stuck_fetch_") + c.label + "_diff"));
    EXPECT_TRUE(diff.empty()) << diff;
    EXPECT_EQ(log_calls(result.log, "SQLFetch").size(), c.fetches);
}

INSTANTIATE_TEST_SUITE_P(Readback, StuckFetch,
                         testing::Values(
                             // Two read-backs of the C-type phase and 26 of the SQL-type phase,
                             // each ended by its first fetch.
                             stuck_fetch_case{"need_data", SQL_NEED_DATA, without_rows, 28},
                             stuck_fetch_case{"a_code_odbc_does_not_know", -7, without_rows, 28},
                             // A row each time, read and printed; two failed reads per fetch.
                             stuck_fetch_case{"with_info_not_moving", SQL_SUCCESS_WITH_INFO, rows_that_are_not_there,
                                              (MAX_FAILURES + 2) / 2}),
                         [](const testing::TestParamInfo<stuck_fetch_case> &paramInfo) {
                             return std::string(paramInfo.param.label);
                         });

// The driver manager waits for a fetch that is still executing to be
// called again: the read-back's close, and every later call on the
// statement, fail with its HY010 until the budget ends the run.
TEST(StuckFetch, StillExecutingEndsTheLoopAndTheDriverManagerRefusesTheRest)
{
    scripted_result result = run_scripted("stuck_fetch_still_executing", stuck_fetch(SQL_STILL_EXECUTING));
    expect_clean_exit(result.run);
    std::vector<std::string> expected = up_to_first_heading();
    add_failure(&expected, 1, "readback.cpp", "HY010", "[unixODBC][Driver Manager]Function sequence error");
    ASSERT_GE(result.lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(result.lines.begin(),
                                       result.lines.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    for (const std::string &line : result.lines) {
        EXPECT_FALSE(is_row_line(line)) << line;
        EXPECT_NE(line, "EOD");
        if (line.starts_with("SQLSTATE: ")) {
            EXPECT_EQ(line, "SQLSTATE: HY010");
        }
    }
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), MAX_FAILURES + 1);
    EXPECT_EQ(result.lines.back(), "max errors, exiting");
}

} // namespace
} // namespace varnel_test
