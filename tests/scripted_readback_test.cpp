// The read-back through the scripted driver: what each row line shows when
// the driver answers a read in an unusual way, and how the loop ends.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

namespace varnel_test {
namespace {

const std::vector<std::string> FIRST_HEADING = {"Fetching bool table", "Fetching c type SQL_C_BIT SQL type SQL_BIT"};

std::vector<std::string> after_heading(std::vector<std::string> rows)
{
    std::vector<std::string> block = FIRST_HEADING;
    block.insert(block.end(), rows.begin(), rows.end());
    return block;
}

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
                                     "===Bool value is FALSE==="})}),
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

} // namespace
} // namespace varnel_test
