// The sentinel and bound-column modes through the scripted driver: each
// fault a driver really ships, with and without --sentinels, as the row
// line and the insert lines show it; the bound read-back; the read-back
// that ends on a cursor that never moves; the password kept out of a
// report.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel_test {
namespace {

const std::string SENTINEL_LINE =
    wide_sqllen()
        ? "sentinels: value 0xA5A5, indicator 0x5A5A5A5A5A5A5A5A, name 0xA5 bytes, before every read; 8 guard "
          "bytes 0xA5 after every parameter"
        : "sentinels: value 0xA5A5, indicator 0x5A5A5A5A, name 0xA5 bytes, before every read; 8 guard bytes "
          "0xA5 after every parameter";
const std::string READ_PATH_LINE =
    "read path: SQLBindCol (w as SQL_C_CHAR, x as SQL_C_BIT), bound once after each select";

// The ten rows of the first read-back of the C-type phase, each x as given.
std::vector<std::string> true_pass_rows(const std::vector<std::string> &xs)
{
    static const char *const NAMES[] = {"SQL_C_BIT",     "SQL_C_TINYINT", "SQL_C_SHORT",  "SQL_C_LONG",
                                        "SQL_C_SBIGINT", "SQL_C_FLOAT",   "SQL_C_DOUBLE", "SQL_C_NUMERIC",
                                        "SQL_C_DEFAULT", "SQL_C_CHAR"};
    std::vector<std::string> rows = {"Fetching c type SQL_C_BIT SQL type SQL_BIT"};
    for (size_t i = 0; i < xs.size(); i++)
        rows.push_back(std::string(NAMES[i]) + ": x is " + xs[i]);
    return rows;
}

const std::string ONE = "<1> with orind 1";

struct fault_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::vector<std::string>> plain;     // blocks of the default run
    std::vector<std::vector<std::string>> sentinels; // blocks of the --sentinels run
};

std::ostream &operator<<(std::ostream &out, const fault_case &c)
{
    return out << c.label;
}

class DriverFault : public testing::TestWithParam<fault_case> {};

// The fault as each run shows it, in the same report of every other line:
// the blocks name the faulty cell and its neighbours, which conform.
TEST_P(DriverFault, ShowsWithAndWithoutSentinels)
{
    const fault_case &c = GetParam();
    for (bool sentinels : {false, true}) {
        SCOPED_TRACE(sentinels ? "--sentinels" : "default");
        std::vector<std::string> args;
        if (sentinels)
            args.emplace_back("--sentinels");
        scripted_result result =
            run_scripted(std::string("fault_") + c.label + (sentinels ? "_sentinels" : "_plain"), c.faults, args);
        expect_clean_exit(result.run);
        EXPECT_EQ(result.run.err, "");
        for (const std::vector<std::string> &block : sentinels ? c.sentinels : c.plain)
            EXPECT_TRUE(has_block(result.lines, block));
        expect_counter_lines_count_up(result.lines);
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back(), "disconnecting");
        EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), SENTINEL_LINE), sentinels ? 1 : 0);
    }
}

std::vector<std::string> ten_times(const std::string &x)
{
    return std::vector<std::string>(10, x);
}

INSTANTIATE_TEST_SUITE_P(
    Sentinels, DriverFault,
    testing::Values(
        // SQL_SUCCESS and nothing written: the default run shows the row
        // before's value and indicator, as though the driver had written them.
        fault_case{"value_and_indicator_not_written",
                   nlohmann::json::array({read_fault(2, 2, {{"write_nothing", true}})}),
                   {true_pass_rows({ONE, ONE, ONE})},
                   {true_pass_rows({ONE, "<not written> with orind not written", ONE})}},
        // The first row has nothing before it: the initial 0 and 0.
        fault_case{"first_row_not_written",
                   nlohmann::json::array({read_fault(2, 1, {{"write_nothing", true}})}),
                   {true_pass_rows({"<0> with orind 0", ONE})},
                   {true_pass_rows({"<not written> with orind not written", ONE})}},
        fault_case{"name_not_written",
                   nlohmann::json::array({read_fault(1, 2, {{"write_nothing", true}})}),
                   {{"Fetching c type SQL_C_BIT SQL type SQL_BIT", "SQL_C_BIT: x is <1> with orind 1",
                     "SQL_C_BIT: x is <1> with orind 1", "SQL_C_SHORT: x is <1> with orind 1"}},
                   {{"Fetching c type SQL_C_BIT SQL type SQL_BIT", "SQL_C_BIT: x is <1> with orind 1",
                     "(name not written): x is <1> with orind 1", "SQL_C_SHORT: x is <1> with orind 1"}}},
        // A 32-bit write into the 64-bit SQLLEN: the high half keeps what it
        // held, 0 in the default run, so only the sentinel shows it. A
        // 32-bit build's SQLLEN is all of the write.
        fault_case{"indicator_low_32_bits",
                   nlohmann::json::array({read_fault(2, 2, {{"indicator_low32", true}})}),
                   {true_pass_rows({ONE, ONE, ONE})},
                   {true_pass_rows({ONE, wide_sqllen() ? "<1> with orind 1 (low 32 bits only)" : ONE, ONE})}},
        // One 2-byte write in the first row: later one-byte writes keep its
        // high byte, so every row of the default run reads 257.
        fault_case{
            "second_byte_in_the_first_row",
            nlohmann::json::array({read_fault(2, 1, {{"write_bytes", 2}, {"value", 257}})}),
            {true_pass_rows(ten_times("<257> with orind 1"))},
            {true_pass_rows({"<257> (2 bytes written) with orind 1", ONE, ONE, ONE, ONE, ONE, ONE, ONE, ONE, ONE})}},
        // 8 bytes of the 4-byte SQL_C_LONG, in the FALSE pass: the default
        // run's neighbouring bigVal is 0 then, and the read passes; the
        // guard makes it a value out of range.
        fault_case{
            "eight_bytes_of_a_long",
            nlohmann::json::array(
                {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 14}, {"read_size", 8}}}),
            {{"Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)",
              "Inserting c type SQL_C_SBIGINT SQL type SQL_BIT orind 0 (0)"},
             {"SQL_C_SHORT: x is <0> with orind 1", "SQL_C_LONG: x is <0> with orind 1"}},
            {{"Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)", "error counter: 1", "check_error> SQL_ERROR"},
             {"SQLSTATE: 22003"},
             {"SQL_C_SHORT: x is <0> with orind 1", "SQL_C_SBIGINT: x is <0> with orind 1"}}},
        // 2 bytes of the 1-byte SQL_C_BIT of the SQL-type phase, whose
        // default buffer holds a 0 after the value.
        fault_case{"two_bytes_of_a_bit",
                   nlohmann::json::array(
                       {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 21}, {"read_size", 2}}}),
                   {{"(0)", "Fetching c type SQL_C_BIT SQL type SQL_BIT", "SQL_BIT: x is <1> with orind 1", "EOD"}},
                   {{"(0)", "error counter: 2", "check_error> SQL_ERROR"},
                    {"Fetching c type SQL_C_BIT SQL type SQL_BIT", "EOD",
                     "Inserting c type SQL_C_BIT SQL val 1 type SQL_TINYINT orind 0 (0)"}}},
        // A write past SQL_C_SHORT's 2 bytes: in the default run it lands in
        // intVal, and SQL_C_LONG's row takes the blame; the guard names it.
        // Bytes written into the name after its NUL: only the sentinels'
        // check of the name sees them.
        fault_case{"write_into_a_name",
                   nlohmann::json::array(
                       {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 3}, {"write_name", 4}}}),
                   {{"Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)",
                     "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)"},
                    true_pass_rows({ONE, ONE, ONE, ONE, ONE})},
                   {{"Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)",
                     "guard after the name of SQL_C_SHORT overwritten",
                     "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)"},
                    true_pass_rows({ONE, ONE, ONE, ONE, ONE})}},
        fault_case{"write_past_a_short",
                   nlohmann::json::array(
                       {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 3}, {"write_past", 2}}}),
                   {{"Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)",
                     "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)"},
                    true_pass_rows({ONE, ONE, ONE, "<0> with orind 1", ONE})},
                   {{"Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)", "guard after SQL_C_SHORT overwritten",
                     "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)"},
                    true_pass_rows({ONE, ONE, ONE, ONE, ONE})}}),
    [](const testing::TestParamInfo<fault_case> &paramInfo) { return std::string(paramInfo.param.label); });

// Without a fault, a sentinel run and a bound run are the default report
// with their lines after "connecting to"; the guards stay whole.
TEST(ReadModes, AConformingDriverGivesTheDefaultReport)
{
    scripted_result plain = run_scripted("modes_plain", nlohmann::json::array());
    expect_clean_exit(plain.run);
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--sentinels"},
                                               {"--bindcol"},
                                               {"--bindcol", "--sentinels"},
                                               {"--sentinels", "--portable", "--bindcol"}}) {
        std::string label = "modes";
        for (const std::string &arg : args)
            label += "_" + arg.substr(2);
        SCOPED_TRACE(label);
        scripted_result run = run_scripted(label, nlohmann::json::array(), args);
        expect_clean_exit(run.run);
        bool sentinels = std::find(args.begin(), args.end(), "--sentinels") != args.end();
        bool bindcol = std::find(args.begin(), args.end(), "--bindcol") != args.end();
        bool portable = std::find(args.begin(), args.end(), "--portable") != args.end();
        std::vector<std::string> expected = plain.lines;
        auto at = expected.begin() + 1;
        if (sentinels)
            at = expected.insert(at, SENTINEL_LINE) + 1;
        if (bindcol)
            expected.insert(at, READ_PATH_LINE);
        std::vector<std::string> lines = run.lines;
        if (portable) // the portable lines stand between "connecting to" and the modes' lines
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string &line) { return line.starts_with("portable SQL: "); }),
                        lines.end());
        EXPECT_EQ(lines, expected);
        if (portable) {
            ASSERT_GE(run.lines.size(), 3U);
            EXPECT_TRUE(run.lines[1].starts_with("portable SQL: "));
        }
    }
}

// Every read-back binds both columns once after its select, fetches, and
// undoes the bindings before it closes the cursor; nothing reads a column
// with SQLGetData.
TEST(ReadModes, TheBoundReadBackBindsOnceAndUnbindsBeforeClosing)
{
    scripted_result run = run_scripted("bindcol_calls", nlohmann::json::array(), {"--bindcol"});
    expect_clean_exit(run.run);
    EXPECT_TRUE(log_calls(run.log, "SQLGetData").empty());
    std::vector<std::string> sequence;
    for (const nlohmann::json &entry : run.log) {
        std::string call = entry.value("call", "");
        if (call == "SQLExecDirect" && entry.value("statement", "").starts_with("select"))
            sequence.push_back("select");
        else if (call == "SQLBindCol")
            sequence.push_back("bind " + std::to_string(entry["column"].get<int>()) + " as " +
                               std::to_string(entry["target_type"].get<int>()) + " in " +
                               std::to_string(entry["buffer_length"].get<long long>()));
        else if (call == "SQLFetch" || call == "SQLFreeStmt/UNBIND" || call == "SQLFreeStmt/CLOSE")
            sequence.push_back(call);
    }
    // 2 read-backs of the C-type phase and 26 steps of the SQL-type phase.
    std::vector<std::string> expected;
    auto readBack = [&](int rows) {
        expected.insert(expected.end(), {"select", "bind 1 as 1 in 20", "bind 2 as -7 in 2"});
        for (int i = 0; i <= rows; i++)
            expected.emplace_back("SQLFetch");
        expected.insert(expected.end(), {"SQLFreeStmt/UNBIND", "SQLFreeStmt/CLOSE"});
    };
    readBack(10);
    readBack(10);
    for (int step = 0; step < 26; step++)
        readBack(1);
    // The portable lookups are not in a default run; a close of the
    // statement at its end is a drop.
    EXPECT_EQ(sequence, expected);
}

// The script's faults of a read catch the bound column at the fetch, so
// each fault shows on the bound path as on SQLGetData's.
TEST(ReadModes, ABoundColumnShowsTheDriversFaultAtTheFetch)
{
    nlohmann::json faults = nlohmann::json::array({read_fault(2, 2, {{"write_nothing", true}}),
                                                   read_fault(2, 3, {{"indicator_low32", true}}),
                                                   read_fault(2, 4, {{"write_bytes", 2}, {"value", 257}})});
    scripted_result run = run_scripted("bindcol_faults", faults, {"--bindcol", "--sentinels"});
    expect_clean_exit(run.run);
    EXPECT_TRUE(has_block(run.lines, true_pass_rows({ONE, "<not written> with orind not written",
                                                     wide_sqllen() ? "<1> with orind 1 (low 32 bits only)" : ONE,
                                                     "<257> (2 bytes written) with orind 1", ONE})));
    // A read that fails fails the fetch; the row still gets its line.
    scripted_result failing =
        run_scripted("bindcol_failed_read",
                     nlohmann::json::array({read_fault(2, 2, {{"rc", SQL_ERROR}, {"diag", {{{"state", "22003"}}}}})}),
                     {"--bindcol", "--sentinels"});
    expect_clean_exit(failing.run);
    EXPECT_TRUE(
        has_block(failing.lines, {"SQL_C_BIT: x is <1> with orind 1", "error counter: 1", "check_error> SQL_ERROR"}));
    EXPECT_TRUE(has_block(failing.lines, {"SQLSTATE: 22003", "Native Error Code: 0",
                                          "buffer:  ", "SQL_C_TINYINT: x is <not written> with orind not written",
                                          "SQL_C_SHORT: x is <1> with orind 1"}));
}

// A fetch that answers SQL_SUCCESS without moving, from the second fetch
// of the first read-back to its 1000th: the read-back prints 1000 row
// lines, stops without "EOD" and counts nothing; the run goes on as usual.
TEST(ReadModes, AFetchThatNeverEndsStopsAfter1000Rows)
{
    nlohmann::json stuck = nlohmann::json::array(
        {{{"call", "SQLFetch"}, {"from", 2}, {"count", 999}, {"rc", SQL_SUCCESS}, {"perform", false}}});
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{}, {"--bindcol"}, {"--sentinels", "--bindcol"}}) {
        std::string label = "stuck_1000";
        for (const std::string &arg : args)
            label += "_" + arg.substr(2);
        SCOPED_TRACE(label);
        scripted_result plain = run_scripted(label + "_sound", nlohmann::json::array(), args);
        scripted_result run = run_scripted(label, stuck, args);
        expect_clean_exit(run.run);

        bool bound = !args.empty();
        bool sentinels = args.size() == 2;
        // A bound column is read only by a fetch that moves.
        std::string repeated = bound && sentinels ? "(name not written): x is <not written> with orind not written"
                                                  : "SQL_C_BIT: x is <1> with orind 1";
        std::vector<std::string> expected = plain.lines;
        auto heading = std::find(expected.begin(), expected.end(), "Fetching c type SQL_C_BIT SQL type SQL_BIT");
        ASSERT_NE(heading, expected.end());
        auto eod = std::find(heading, expected.end(), "EOD");
        ASSERT_NE(eod, expected.end());
        std::vector<std::string> rows = {"SQL_C_BIT: x is <1> with orind 1"};
        rows.insert(rows.end(), 999, repeated);
        rows.emplace_back("stopped after 1000 rows");
        auto first = expected.erase(heading + 1, eod + 1);
        expected.insert(first, rows.begin(), rows.end());
        EXPECT_EQ(run.lines, expected);
        EXPECT_EQ(log_calls(run.log, "SQLFetch").size(), log_calls(plain.log, "SQLFetch").size() + 1000 - 11);
    }
}

struct masking_case {
    const char *label;
    const char *password;
    bool masked;
};

class PasswordInAMessage : public testing::TestWithParam<masking_case> {};

// A connect message that quotes the password: masked when it is 4 bytes
// or more, as varnel-info masks it; a shorter one would garble the text.
TEST_P(PasswordInAMessage, IsMaskedFromFourBytesOn)
{
    const masking_case &c = GetParam();
    std::string password = c.password;
    nlohmann::json faults = nlohmann::json::array(
        {fault_at("SQLConnect", 1, SQL_ERROR,
                  {{{"state", "28000"}, {"native", 1045}, {"message", "Access denied (password " + password + ")"}}})});
    scripted_result run = run_scripted(std::string("masking_") + c.label, faults, {}, {{"VARNEL_PASSWORD", password}});
    expect_clean_exit(run.run);
    std::string shown = c.masked ? "***" : password;
    EXPECT_TRUE(has_block(run.lines, {"SQLSTATE: 28000", "Native Error Code: 1045",
                                      "buffer: [unixODBC]Access denied (password " + shown + ") "}));
    if (c.masked) {
        EXPECT_EQ(run.run.out.find(password), std::string::npos);
    }
    std::vector<nlohmann::json> connects = log_calls(run.log, "SQLConnect");
    ASSERT_EQ(connects.size(), 1U);
    EXPECT_EQ(connects[0]["password"], password) << "the driver did not get the password";
}

INSTANTIATE_TEST_SUITE_P(Masking, PasswordInAMessage,
                         testing::Values(masking_case{"long", "pw-canary-91c4", true},
                                         masking_case{"four_bytes", "s3cr", true},
                                         masking_case{"three_bytes", "ab3", false}),
                         [](const testing::TestParamInfo<masking_case> &paramInfo) {
                             return std::string(paramInfo.param.label);
                         });

} // namespace
} // namespace varnel_test
