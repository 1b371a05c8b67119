// varnel --arrays through the scripted driver: a sound driver fills every
// status array and count of the parameter arrays and the rowsets as the
// reference says, and each fault a driver shows there, or in a rowset's
// rows, prints the line that names it; the run goes on to its end.
#include "support/expected_report.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace varnel_test {
namespace {

const std::vector<std::string> ARRAYS = {"--arrays"};

std::string modes_name(const std::vector<std::string> &modes)
{
    std::string name;
    for (const std::string &mode : modes)
        name += "_" + mode.substr(2);
    return name;
}

size_t count_lines(const std::vector<std::string> &lines, const std::string &prefix)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.starts_with(prefix); }));
}

// The reference's status values, as the lines print them.
constexpr int PARAM_SUCCESS = SQL_PARAM_SUCCESS; // 0
constexpr int ROW_SUCCESS = SQL_ROW_SUCCESS;     // 0
constexpr int ROW_NOROW = SQL_ROW_NOROW;         // 3: a slot of the rowset past the result's end

// The parameter arrays: one insert of three rows for each of the ten C
// types, all of them processed and each row a success.
constexpr size_t PARAMETER_ARRAYS = 10;
constexpr int ARRAY_ROWS = 3;
constexpr int ROWSET_ROWS = 4;

std::string array_line(int processed, const std::vector<int> &status)
{
    std::string line = "array: processed " + std::to_string(processed) + ", status";
    for (int entry : status)
        line += " " + std::to_string(entry);
    return line;
}

// What a sound rowset of `fetched` rows says: each fetched row a success,
// each slot past the end SQL_ROW_NOROW.
std::string sound_block_line(int fetched)
{
    std::string line = "block: fetched " + std::to_string(fetched) + ", status";
    for (int slot = 0; slot < ROWSET_ROWS; slot++)
        line += " " + std::to_string(slot < fetched ? ROW_SUCCESS : ROW_NOROW);
    return line;
}

// The modes whose runs each go through the array paths differently: the
// guards of the rows, the prepared execution, the third column of the
// described read-back, the edge phase's read-backs.
const std::vector<std::vector<std::string>> SOUND_MODES = {{"--arrays"},
                                                           {"--arrays", "--sentinels"},
                                                           {"--arrays", "--prepare"},
                                                           {"--arrays", "--describe"},
                                                           {"--arrays", "--edges"}};

// A sound driver: every array line says 3 processed and three successes;
// every rowset says how many rows it holds, the slots past the end
// SQL_ROW_NOROW, and holds that many row lines, the last rowset of a
// read-back followed by its end; the C-type phase's TRUE pass reads back
// its 30 rows, TRUE as 1, FALSE as 0 and NULL with the indicator
// SQL_NULL_DATA; nothing is left unwritten or overwritten; and the only
// failure is the default run's, the SQL-type phase's first create, which
// meets the C-type phase's table.
TEST(ScriptedArrays, ASoundDriverWritesEveryStatusAndEveryCount)
{
    static const std::regex rowLine(R"(^(.*): x is <([^>]*)>(.*) with orind (-?[0-9]+)( default .*)?$)");
    static const std::regex blockLine(R"(^block: fetched ([0-9]+), status .*$)");
    for (const std::vector<std::string> &modes : SOUND_MODES) {
        SCOPED_TRACE(modes_name(modes));
        scripted_result result = run_scripted("arrays_sound" + modes_name(modes), nlohmann::json::array(), modes);
        expect_clean_exit(result.run);
        EXPECT_EQ(result.run.err, "");
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back(), "disconnecting");
        EXPECT_EQ(count_lines(result.lines, "arrays: "), 1U);

        EXPECT_EQ(count_lines(result.lines, "array: "), PARAMETER_ARRAYS);
        // The edge phase's refusals are its own (its counter's, not the run's).
        bool edgePhase = false;
        for (const std::string &line : result.lines) {
            edgePhase = edgePhase || line == "===Edge values===";
            if (line.starts_with("array: ")) {
                EXPECT_EQ(line, array_line(ARRAY_ROWS, {PARAM_SUCCESS, PARAM_SUCCESS, PARAM_SUCCESS}));
            }
            EXPECT_EQ(line.find("guard after"), std::string::npos) << line;
            EXPECT_FALSE(!edgePhase && line.starts_with("SQLSTATE: ") && line != "SQLSTATE: 42S01") << line;
        }
        const std::vector<std::string> twoPhases(
            result.lines.begin(), std::find(result.lines.begin(), result.lines.end(), "===Edge values==="));
        EXPECT_EQ(expect_counter_lines_count_up(twoPhases), 1);
        EXPECT_EQ(count_lines(result.lines, "SQLSTATE: 42S01"), 1U);

        size_t blocks = 0;
        bool truePass = false;
        int truePassRows = 0;
        for (size_t i = 0; i < result.lines.size(); i++) {
            const std::string &line = result.lines[i];
            if (line == "===Bool value is TRUE===")
                truePass = true;
            if (line == "===Bool value is FALSE===")
                truePass = false;
            std::smatch match;
            if (!std::regex_match(line, match, blockLine))
                continue;
            blocks++;
            const int fetched = std::stoi(match[1]);
            ASSERT_GE(fetched, 1) << line;
            ASSERT_LE(fetched, ROWSET_ROWS) << line;
            EXPECT_EQ(line, sound_block_line(fetched));
            ASSERT_LT(i + static_cast<size_t>(fetched), result.lines.size());
            for (int r = 1; r <= fetched; r++) {
                const std::string &row = result.lines[i + static_cast<size_t>(r)];
                std::smatch fields;
                if (row.starts_with("Edge read ")) // the edge phase reads its rows by its own lines
                    continue;
                ASSERT_TRUE(std::regex_match(row, fields, rowLine)) << row;
                const std::string name = fields[1];
                EXPECT_EQ(name.find("not written"), std::string::npos) << row;
                EXPECT_EQ(fields[3], "") << row; // no "(2 bytes written)"
                // A NULL writes no value: under --sentinels it shows as not written.
                if (name.ends_with(" NULL")) {
                    EXPECT_EQ(fields[4], "-1") << row;
                } else {
                    EXPECT_EQ(fields[4], "1") << row;
                    EXPECT_TRUE(fields[2] == "0" || fields[2] == "1") << row;
                }
                if (truePass && name.starts_with("SQL_C_")) {
                    truePassRows++;
                    if (!name.ends_with(" NULL")) {
                        EXPECT_EQ(fields[2], name.ends_with(" FALSE") ? "0" : "1") << row;
                    }
                }
            }
            // A rowset short of its size holds the result's last rows.
            if (fetched < ROWSET_ROWS && !result.lines[i + 1].starts_with("Edge read ")) {
                EXPECT_EQ(result.lines[i + static_cast<size_t>(fetched) + 1], "EOD") << line;
            }
        }
        EXPECT_GT(blocks, 0U);
        EXPECT_EQ(truePassRows, static_cast<int>(PARAMETER_ARRAYS) * ARRAY_ROWS);
    }
}

// The plain --arrays run of a sound driver, whole, as a person checked it.
TEST(ScriptedArrays, ASoundDriversReportIsTheCheckedInOne)
{
    scripted_result result = run_scripted("arrays_report", nlohmann::json::array(), ARRAYS);
    expect_clean_exit(result.run);
    expect_report("scripted-arrays.txt", result.run.out, make_test_dir("arrays_report_diff"));
}

// A parent that leaves SIGCHLD ignored (as a shell's trap '' CHLD does)
// makes the kernel reap varnel's array child itself (bash passes the trap
// on, dash does not): the run must still
// end, and be the same report.
TEST(ScriptedArrays, ARunStartedWithSigchldIgnoredIsTheSameReport)
{
    scripted_setup setup = prepare_scripted("arrays_sigchld_ignored", nlohmann::json::array(), {}, false);
    std::vector<std::string> argv = {"/bin/bash", "-c", "trap '' CHLD; exec \"$0\" \"$@\"", varnel_binary()};
    argv.insert(argv.end(), ARRAYS.begin(), ARRAYS.end());
    run_result run = run_program(argv, setup.env, 60);
    ASSERT_FALSE(run.timedOut) << "hung";
    expect_clean_exit(run);
    expect_report("scripted-arrays.txt", run.out, make_test_dir("arrays_sigchld_ignored_diff"));
}

// The C types of the default run, in the order of the pass.
const std::vector<std::string> C_TYPES = {"SQL_C_BIT",     "SQL_C_TINYINT", "SQL_C_SHORT",  "SQL_C_LONG",
                                          "SQL_C_SBIGINT", "SQL_C_FLOAT",   "SQL_C_DOUBLE", "SQL_C_NUMERIC",
                                          "SQL_C_DEFAULT", "SQL_C_CHAR"};

// The Arrays section's line of each C type ("processed 3, status 0 0 0",
// "✗ crashed (signal 11)"), and of its FALSE and NULL rows ("TYPE FALSE"),
// as varnel-report judges the report.
std::map<std::string, std::string> array_lines(const std::filesystem::path &dir, const std::string &report)
{
    write_text(dir / "report.txt", report);
    run_result judged = run_program({tree().varnelReport, "s-x64=" + (dir / "report.txt").string()}, {});
    EXPECT_EQ(judged.exitStatus, 0) << judged.err;
    EXPECT_EQ(judged.err, "");
    std::map<std::string, std::string> lines;
    for (const std::string &line : split_lines(judged.out)) {
        for (const std::string &type : C_TYPES) {
            for (const char *row : {"array", "FALSE", "NULL"}) {
                const std::string head = "| " + type + " / " + row + " | ";
                const std::string key = std::string(row) == "array" ? type : type + " " + row;
                if (line.starts_with(head))
                    lines[key] = line.substr(head.size(), line.size() - head.size() - 2);
            }
        }
    }
    return lines;
}

// A driver that crashes, or a child that can't connect: the run goes on,
// its report reads, and each crash costs the one array it was in, named
// with its signal, whichever call it was in (a half-printed insert line
// comes through, ended by the crash line) and however the child died.
// Where the child never sent a row, the pass goes row by row.
TEST(ScriptedArrays, AChildsCrashCostsOneArrayAndAFailedConnectNone)
{
    struct child_case {
        std::string label;
        nlohmann::json fault;
        std::string crashed; // the C type whose array crashed; "" for none
        int signal;
    };
    std::vector<child_case> cases;
    for (const std::string &type : C_TYPES)
        cases.push_back({"raise_on_" + type, {{"call", "param_row"}, {"w", type}, {"raise", 11}}, type, 11});
    // The third bind is the name of the second array, before its line ends.
    for (const int signal : {6, 9, 11})
        cases.push_back({"bind_" + std::to_string(signal),
                         {{"call", "SQLBindParameter"}, {"occurrence", 3}, {"raise", signal}, {"raise_once", true}},
                         "SQL_C_TINYINT",
                         signal});
    // A failure in the array that the kill ends: counted on by the parent.
    cases.push_back(
        {"bind_refused_then_killed",
         nlohmann::json::array({fault_at("SQLBindParameter", 3, SQL_ERROR),
                                {{"call", "SQLBindParameter"}, {"occurrence", 4}, {"raise", 9}, {"raise_once", true}}}),
         "SQL_C_TINYINT", 9});
    cases.push_back({"connect_refused", fault_at("SQLConnect", 2, SQL_ERROR), "", 0});
    cases.push_back({"crash_in_connect", {{"call", "SQLConnect"}, {"occurrence", 2}, {"raise", 11}}, "", 0});
    for (const child_case &c : cases) {
        SCOPED_TRACE(c.label);
        const nlohmann::json faults = c.fault.is_array() ? c.fault : nlohmann::json::array({c.fault});
        scripted_result run = run_scripted("arrays_child_" + c.label, faults, ARRAYS);
        expect_clean_exit(run.run);
        // Every failure counted once, in every child and after them.
        expect_counter_lines_count_up(run.lines);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), "disconnecting");
        const std::map<std::string, std::string> lines =
            array_lines(make_test_dir("arrays_child_judged_" + c.label), run.run.out);
        const bool rowByRow = c.crashed.empty();
        EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "arrays: the child could not connect"),
                  rowByRow ? 1 : 0);
        for (const std::string &type : C_TYPES) {
            const auto found = lines.find(type);
            ASSERT_NE(found, lines.end()) << type;
            if (type == c.crashed) {
                EXPECT_EQ(found->second, "✗ crashed (signal " + std::to_string(c.signal) + ")") << type;
                // Its other rows never went in: no verdict of theirs.
                for (const char *row : {" FALSE", " NULL"})
                    EXPECT_EQ(lines.at(type + row),
                              "○ not sent: the driver crashed (signal " + std::to_string(c.signal) + ")")
                        << type << row;
            } else if (rowByRow)
                EXPECT_EQ(found->second, "○ not sent: the child could not connect") << type;
            else
                EXPECT_NE(found->second.find("processed 3, status "), std::string::npos)
                    << type << ": " << found->second;
        }
        // Row by row, every TRUE row went in once, as without --arrays.
        if (rowByRow) {
            for (const std::string &type : C_TYPES)
                EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), type + ": x is <1> with orind 1"), 1) << type;
        }
        // The driver's own record: the crash it was told to make.
        if (!c.crashed.empty() && c.signal != 9) {
            const std::vector<nlohmann::json> raised = log_calls(run.log, "raise");
            ASSERT_EQ(raised.size(), 1U);
            EXPECT_EQ(raised[0]["signal"], c.signal);
        }
    }
}

// One fault of the driver, the modes it runs under, the lines varnel must
// print for it and those it must no longer print, and how many more
// failures than a sound run's the run counts.
struct arrays_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
    size_t moreFailures;
};

std::ostream &operator<<(std::ostream &out, const arrays_case &c)
{
    return out << c.label;
}

nlohmann::json refused(const std::string &call, long occurrence, const char *state = "HY000")
{
    return fault_at(call, occurrence, SQL_ERROR, nlohmann::json::array({{{"state", state}, {"message", "refused"}}}));
}

nlohmann::json row_refused(const char *w)
{
    return {{"call", "param_row"},
            {"w", w},
            {"rc", SQL_ERROR},
            {"diag", nlohmann::json::array({{{"state", "22003"}, {"message", "out of range"}}})}};
}

const char ARRAYS_LOCATION[] = "return code = -1 reported from file: src/conversion/arrays.cpp, line: #";

class ScriptedArraysFaults : public testing::TestWithParam<arrays_case> {};

// The lines the table names are there (and none of them in a sound run
// of the same modes), those it says are gone are, the failures are
// counted as it says, and the run ends as a complete run does.
TEST_P(ScriptedArraysFaults, TheFaultShowsInItsLine)
{
    const arrays_case &c = GetParam();
    scripted_result sound =
        run_scripted(std::string("arrays_") + c.label + "_sound", nlohmann::json::array(), c.args, {}, false);
    scripted_result faulty = run_scripted(std::string("arrays_") + c.label, c.faults, c.args, {}, false);
    expect_clean_exit(faulty.run);
    ASSERT_FALSE(faulty.lines.empty());
    EXPECT_EQ(faulty.lines.back(), "disconnecting");
    for (const std::string &line : c.lines) {
        EXPECT_NE(std::find(faulty.lines.begin(), faulty.lines.end(), line), faulty.lines.end()) << "missing: " << line;
        EXPECT_EQ(std::find(sound.lines.begin(), sound.lines.end(), line), sound.lines.end())
            << "a sound run prints it too: " << line;
    }
    for (const std::string &line : c.absent) {
        EXPECT_NE(std::find(sound.lines.begin(), sound.lines.end(), line), sound.lines.end())
            << "not in a sound run either: " << line;
        EXPECT_EQ(std::find(faulty.lines.begin(), faulty.lines.end(), line), faulty.lines.end())
            << "still printed: " << line;
    }
    EXPECT_EQ(expect_counter_lines_count_up(faulty.lines),
              expect_counter_lines_count_up(sound.lines) + static_cast<int>(c.moreFailures));
}

const std::vector<std::string> ARRAYS_SENTINELS = {"--arrays", "--sentinels"};

INSTANTIATE_TEST_SUITE_P(
    ScriptedArrays, ScriptedArraysFaults,
    testing::Values(
        // The parameter arrays: status and count left alone, as SQLite's
        // driver leaves the status array.
        arrays_case{"param_status_unwritten",
                    {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT"}, {"status_unwritten", true}}},
                    ARRAYS,
                    {"array: processed 3, status not written"},
                    {},
                    0},
        arrays_case{"param_status_unwritten_prepared",
                    {{{"call", "SQLExecute"}, {"w", "SQL_C_SHORT"}, {"status_unwritten", true}}},
                    {"--arrays", "--prepare"},
                    {"array: processed 3, status not written"},
                    {},
                    0},
        arrays_case{"processed_unwritten",
                    {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT"}, {"count_unwritten", true}}},
                    ARRAYS,
                    {"array: processed not written, status 0 0 0"},
                    {},
                    0},
        // Row 0's value stored for every row, the NULL row's too.
        arrays_case{"param_row_0_everywhere",
                    {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT"}, {"repeat_first_row", true}}},
                    ARRAYS,
                    {"SQL_C_SHORT FALSE: x is <1> with orind 1", "SQL_C_SHORT NULL: x is <1> with orind 1"},
                    {"SQL_C_SHORT FALSE: x is <0> with orind 1", "SQL_C_SHORT NULL: x is <0> with orind -1"},
                    0},
        // One row refused: SQL_PARAM_ERROR (5) in its place, the others
        // stored, the array a success with information, which varnel does
        // not report; every row refused: the array is SQL_ERROR.
        arrays_case{"one_row_refused",
                    nlohmann::json::array({row_refused("SQL_C_LONG FALSE")}),
                    ARRAYS,
                    {"array: processed 3, status 0 5 0"},
                    {"SQL_C_LONG FALSE: x is <0> with orind 1"},
                    0},
        arrays_case{"every_row_refused",
                    nlohmann::json::array({row_refused("SQL_C_LONG"), row_refused("SQL_C_LONG FALSE"),
                                           row_refused("SQL_C_LONG NULL")}),
                    ARRAYS,
                    {"array: processed 3, status 5 5 5", ARRAYS_LOCATION, "SQLSTATE: 22003"},
                    {"SQL_C_LONG: x is <1> with orind 1", "SQL_C_LONG NULL: x is <0> with orind -1"},
                    1},
        // An attribute refused: reported, and the statement runs without
        // it: one row, no status array, no count.
        arrays_case{"paramset_size_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/PARAMSET_SIZE", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "array: processed 1, status 0 - -"},
                    {"SQL_C_BIT FALSE: x is <0> with orind 1"},
                    1},
        arrays_case{"param_status_ptr_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/PARAM_STATUS_PTR", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "array: processed 3, status not written"},
                    {},
                    1},
        arrays_case{"params_processed_ptr_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/PARAMS_PROCESSED_PTR", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "array: processed not written, status 0 0 0"},
                    {},
                    1},
        arrays_case{"row_array_size_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/ROW_ARRAY_SIZE", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "block: fetched 1, status 0 - - -"},
                    {},
                    1},
        arrays_case{"rows_fetched_ptr_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/ROWS_FETCHED_PTR", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "block: fetched not written, status 0 0 0 0"},
                    {},
                    1},
        arrays_case{"row_status_ptr_refused",
                    nlohmann::json::array({refused("SQLSetStmtAttr/ROW_STATUS_PTR", 1)}),
                    ARRAYS,
                    {ARRAYS_LOCATION, "block: fetched 4, status not written"},
                    {},
                    1},
        // The rowsets: status and count left alone, row 0's value in every
        // row of the first rowset.
        arrays_case{"row_status_unwritten",
                    {{{"call", "SQLFetch"}, {"occurrence", 1}, {"status_unwritten", true}}},
                    ARRAYS,
                    {"block: fetched 4, status not written"},
                    {},
                    0},
        arrays_case{"rows_fetched_unwritten",
                    {{{"call", "SQLFetch"}, {"occurrence", 1}, {"count_unwritten", true}}},
                    ARRAYS,
                    {"block: fetched not written, status 0 0 0 0"},
                    {},
                    0},
        arrays_case{"rowset_row_0_everywhere",
                    {{{"call", "SQLFetch"}, {"occurrence", 1}, {"repeat_first_row", true}}},
                    ARRAYS,
                    {"SQL_C_BIT FALSE: x is <1> with orind 1", "SQL_C_BIT NULL: x is <1> with orind 1"},
                    {"SQL_C_BIT FALSE: x is <0> with orind 1"},
                    0},
        // The first rowset's fourth row refused: SQL_ROW_ERROR (5) in its
        // place, the fetch a success with information; all four: the fetch
        // is SQL_ERROR, reported, and the read goes on.
        arrays_case{"rowset_row_refused",
                    {{{"call", "SQLGetData"},
                      {"column", 2},
                      {"occurrence", 4},
                      {"rc", SQL_ERROR},
                      {"diag", {{{"state", "22003"}}}}}},
                    ARRAYS,
                    {"block: fetched 4, status 0 0 0 5"},
                    {},
                    0},
        arrays_case{"rowset_every_row_refused",
                    {{{"call", "SQLGetData"},
                      {"column", 2},
                      {"from", 1},
                      {"count", 4},
                      {"rc", SQL_ERROR},
                      {"diag", {{{"state", "22003"}}}}}},
                    ARRAYS,
                    {"block: fetched 4, status 5 5 5 5", ARRAYS_LOCATION, "SQLSTATE: 22003"},
                    {},
                    1},
        // A row's bit written with three bytes: the second shows in the
        // value, the third in the guard after it.
        arrays_case{"past_the_bit",
                    {{{"call", "SQLGetData"}, {"column", 2}, {"occurrence", 2}, {"write_bytes", 3}, {"value", 1}}},
                    ARRAYS_SENTINELS,
                    {"SQL_C_BIT FALSE: x is <1> (2 bytes written) with orind 1",
                     "guard after the bit of SQL_C_BIT FALSE overwritten"},
                    {},
                    0},
        // Indicators of the rows that are not NULL left alone, as MariaDB's
        // driver leaves them: the sentinel shows it, a plain run has 0.
        arrays_case{"indicators_unwritten",
                    {{{"call", "SQLGetData"}, {"column", 2}, {"no_indicator", true}}},
                    ARRAYS_SENTINELS,
                    {"SQL_C_BIT: x is <1> with orind not written", "SQL_C_BIT FALSE: x is <0> with orind not written"},
                    {"SQL_C_BIT: x is <1> with orind 1"},
                    0},
        arrays_case{"indicators_unwritten_plain",
                    {{{"call", "SQLGetData"}, {"column", 2}, {"no_indicator", true}}},
                    ARRAYS,
                    {"SQL_C_BIT: x is <1> with orind 0", "SQL_C_BIT FALSE: x is <0> with orind 0"},
                    {"SQL_C_BIT: x is <1> with orind 1"},
                    0},
        // A NULL given the indicator 0 instead of SQL_NULL_DATA, in x and
        // in the described read-back's SQL_C_DEFAULT column.
        arrays_case{"null_as_zero",
                    {{{"call", "SQLGetData"}, {"column", 2}, {"null_indicator", 0}}},
                    ARRAYS,
                    {"SQL_C_BIT NULL: x is <0> with orind 0"},
                    {"SQL_C_BIT NULL: x is <0> with orind -1"},
                    0},
        arrays_case{"null_as_zero_described",
                    {{{"call", "SQLGetData"}, {"column", 3}, {"target_type", SQL_C_DEFAULT}, {"null_indicator", 0}}},
                    {"--arrays", "--describe"},
                    {"SQL_C_BIT NULL: x is <0> with orind -1 default not written with orind 0 as nothing"},
                    {},
                    0}),
    [](const testing::TestParamInfo<arrays_case> &param) { return std::string(param.param.label); });

// The faults of a single-row run show under --arrays too, and the run
// still ends as a complete one: a refused delete, two bytes in the first
// bit read (the first row of the first rowset), a failed fetch.
TEST(ScriptedArrays, TheSingleRowFaultsShowAndTheRunEndsWithArraysToo)
{
    struct single_row_fault {
        const char *label;
        nlohmann::json fault;
        std::string line;
    };
    const single_row_fault faults[] = {
        {"delete_refused",
         statement_fault("delete from  `testbool`", 1, SQL_ERROR,
                         nlohmann::json::array({{{"state", "40001"}, {"native", 7}, {"message", "deadlock"}}})),
         "SQLSTATE: 40001"},
        {"two_bytes", read_fault(2, 1, {{"write_bytes", 2}, {"value", 257}}), "SQL_C_BIT: x is <257> with orind 1"},
        {"fetch_refused", refused("SQLFetch", 3), ARRAYS_LOCATION},
    };
    for (const single_row_fault &f : faults) {
        SCOPED_TRACE(f.label);
        scripted_result result =
            run_scripted(std::string("arrays_single_row_") + f.label, nlohmann::json::array({f.fault}), ARRAYS);
        expect_clean_exit(result.run);
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back(), "disconnecting");
        EXPECT_NE(std::find(result.lines.begin(), result.lines.end(), f.line), result.lines.end()) << f.line;
    }
}

} // namespace
} // namespace varnel_test
