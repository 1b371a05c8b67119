// The edge phase through the scripted driver: the lines a conforming driver
// gives, the lines of each faulty answer, and the phase's own budget.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace varnel_test {
namespace {

// The lines of a report before the edge phase's banner.
std::vector<std::string> before_edges(const std::vector<std::string> &lines)
{
    auto banner = std::find(lines.begin(), lines.end(), "===Edge values===");
    // The banner's blank line before it.
    if (banner != lines.begin() && (banner - 1)->empty())
        banner--;
    return {lines.begin(), banner};
}

std::vector<std::string> edge_lines(const std::vector<std::string> &lines, const std::string &start)
{
    std::vector<std::string> found;
    for (const std::string &line : lines) {
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// A conforming driver refuses every value sent but " 1 ", and reads each
// stored value as the reference says.
TEST(ScriptedEdges, AConformingDriverRefusesAndTruncatesAsTheReferenceSays)
{
    scripted_result plain = run_scripted("edges_plain", nlohmann::json::array());
    scripted_result edges = run_scripted("edges_sound", nlohmann::json::array(), {"--edges"});
    expect_clean_exit(edges.run);
    EXPECT_EQ(edges.run.err, "");
    // The lines of the two phases stay as they are, but the last.
    std::vector<std::string> twoPhases = plain.lines;
    ASSERT_FALSE(twoPhases.empty());
    EXPECT_EQ(twoPhases.back(), "disconnecting");
    twoPhases.pop_back();
    EXPECT_EQ(before_edges(edges.lines), twoPhases);

    const std::vector<std::string> sent = {
        "Edge send SQL_C_TINYINT 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_TINYINT -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_SHORT 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_SHORT -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_LONG 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_LONG -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_SBIGINT 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_SBIGINT -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_FLOAT 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_FLOAT -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_FLOAT 0.5: insert rc -1 SQLSTATE 22001",
        "Edge send SQL_C_FLOAT 1.5: insert rc -1 SQLSTATE 22001",
        "Edge send SQL_C_DOUBLE 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_DOUBLE -1: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_DOUBLE 0.5: insert rc -1 SQLSTATE 22001",
        "Edge send SQL_C_DOUBLE 1.5: insert rc -1 SQLSTATE 22001",
        "Edge send SQL_C_NUMERIC 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_CHAR \"2\": insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_CHAR \"-1\": insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_CHAR \"0.5\": insert rc -1 SQLSTATE 22001",
        "Edge send SQL_C_CHAR \"true\": insert rc -1 SQLSTATE 22018",
        "Edge send SQL_C_CHAR \" 1 \": insert rc 0 SQLSTATE none",
        "Edge send SQL_C_BIT 2: insert rc -1 SQLSTATE 22003",
        "Edge send SQL_C_BIT NULL: insert rc 0 SQLSTATE none",
    };
    EXPECT_EQ(edge_lines(edges.lines, "Edge send "), sent);
    EXPECT_TRUE(has_block(edges.lines,
                          {"Fetching c type SQL_C_BIT SQL type SQL_BIT", "SQL_C_CHAR \" 1 \": x is <1> with orind 1"}));
    // The NULL's row reads back with the indicator SQL_NULL_DATA, and its
    // text is NULL.
    EXPECT_EQ(std::count_if(edges.lines.begin(), edges.lines.end(),
                            [](const std::string &line) {
                                return line.starts_with("SQL_C_BIT NULL: x is <") && line.ends_with(" with orind -1");
                            }),
              1);
    EXPECT_TRUE(has_block(edges.lines, {"EOD", "Edge values sent, read as text", "Edge stored SQL_C_CHAR \" 1 \": <1>",
                                        "Edge stored SQL_C_BIT NULL: NULL"}));

    std::vector<std::string> read;
    for (const char *type : {"SQL_SMALLINT", "SQL_INTEGER", "SQL_DOUBLE"}) {
        const std::string t = type;
        read.push_back("Edge read " + t +
                       " 2: rc -1 SQLSTATE 22003 x is <not written> with orind not written stored <2>");
        read.push_back("Edge read " + t +
                       " -1: rc -1 SQLSTATE 22003 x is <not written> with orind not written stored <-1>");
        read.push_back("Edge read " + t + " 0.5: rc 1 SQLSTATE 01S07 x is <0> with orind 1 stored <0.5>");
        read.push_back("Edge read " + t + " 1.5: rc 1 SQLSTATE 01S07 x is <1> with orind 1 stored <1.5>");
        if (t == "SQL_SMALLINT") {
            read.push_back(
                "Edge read SQL_SMALLINT NULL: rc 0 SQLSTATE none x is <not written> with orind -1 stored NULL");
            read.push_back(
                "Edge read SQL_SMALLINT NULL without indicator: rc -1 SQLSTATE 22002 x is <not written> stored NULL");
        }
    }
    read.push_back(
        "Edge read SQL_CHAR \"2\": rc -1 SQLSTATE 22003 x is <not written> with orind not written stored <2>");
    read.push_back("Edge read SQL_CHAR \"0.5\": rc 1 SQLSTATE 01S07 x is <0> with orind 1 stored <0.5>");
    read.push_back(
        "Edge read SQL_CHAR \"true\": rc -1 SQLSTATE 22018 x is <not written> with orind not written stored <true>");
    read.push_back("Edge read SQL_CHAR \" 1 \": rc 0 SQLSTATE none x is <1> with orind 1 stored < 1 >");
    EXPECT_EQ(edge_lines(edges.lines, "Edge read S"), read);
    for (const char *type : {"SQL_SMALLINT", "SQL_INTEGER", "SQL_DOUBLE", "SQL_CHAR"})
        EXPECT_NE(std::find(edges.lines.begin(), edges.lines.end(),
                            std::string("Edge values read as SQL_C_BIT from ") + type),
                  edges.lines.end())
            << type;

    // The edge phase's failures count on their own lines; the run's
    // counter stays at the one failure of the two phases.
    EXPECT_EQ(expect_counter_lines_count_up(before_edges(edges.lines)), 1);
    EXPECT_EQ(std::count_if(edges.lines.begin(), edges.lines.end(),
                            [](const std::string &line) {
                                return line.find("error counter: ") != std::string::npos &&
                                       line.find("edge error counter: ") == std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(edges.lines.begin(), edges.lines.end(),
                            [](const std::string &line) { return line.rfind("edge error counter: ", 0) == 0; }),
              22 + 8 + 1);
    EXPECT_EQ(edge_lines(edges.lines, "Edge stored "),
              (std::vector<std::string>{"Edge stored SQL_C_CHAR \" 1 \": <1>", "Edge stored SQL_C_BIT NULL: NULL"}));
    // The NULL is sent as SQL_NULL_DATA, read without an indicator from
    // the fourth column.
    size_t nullSent = 0;
    for (const nlohmann::json &entry : log_calls(edges.log, "param"))
        nullSent +=
            entry["number"] == 2 && entry.contains("indicator") && entry["indicator"] == SQL_NULL_DATA ? 1U : 0U;
    EXPECT_EQ(nullSent, 1U);
    ASSERT_GE(edges.lines.size(), 2U);
    EXPECT_EQ(edges.lines[edges.lines.size() - 2], "Edge values end");
    EXPECT_EQ(edges.lines.back(), "disconnecting");

    // Each value reaches the driver in its own C type, bound as SQL_BIT.
    std::map<std::string, int> cTypes;
    for (const nlohmann::json &entry : log_calls(edges.log, "SQLBindParameter")) {
        if (entry["number"] == 2 && entry["sql_type"] == SQL_BIT)
            cTypes[std::to_string(entry["c_type"].get<int>())]++;
    }
    EXPECT_EQ(cTypes[std::to_string(SQL_C_FLOAT)], 2 + 4);
    EXPECT_EQ(cTypes[std::to_string(SQL_C_CHAR)], 2 + 5);
    EXPECT_EQ(cTypes[std::to_string(SQL_C_NUMERIC)], 2 + 1);
    // The two phases bind SQL_C_BIT as SQL_BIT four times, the edge phase twice.
    EXPECT_EQ(cTypes[std::to_string(SQL_C_BIT)], 4 + 2);
}

// One faulty answer of a driver and the line of the edge phase it shows on.
struct faulty_case {
    const char *label;
    nlohmann::json fault;
    const char *line;
};

std::ostream &operator<<(std::ostream &out, const faulty_case &c)
{
    return out << c.label;
}

class ScriptedEdgeFaults : public testing::TestWithParam<faulty_case> {};

TEST_P(ScriptedEdgeFaults, ShowOnTheValuesLine)
{
    const faulty_case &c = GetParam();
    const nlohmann::json faults = c.fault.is_array() ? c.fault : nlohmann::json::array({c.fault});
    scripted_result made = run_scripted(std::string("edges_") + c.label, faults, {"--edges"});
    expect_clean_exit(made.run);
    const std::string line = c.line;
    const std::string start = line.substr(0, line.find(':'));
    std::string near;
    for (const std::string &l : made.lines)
        near += l.starts_with(start) ? l + "\n" : "";
    EXPECT_NE(std::find(made.lines.begin(), made.lines.end(), line), made.lines.end()) << line << "\nCame:\n" << near;
    EXPECT_EQ(made.lines.back(), "disconnecting");
}

const faulty_case FAULTY_CASES[] = {
    {"send_accepted",
     {{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}},
     "Edge send SQL_C_SHORT 2: insert rc 0 SQLSTATE none"},
    {"send_wrong_state",
     {{"call", "SQLExecDirect"}, {"w", "SQL_C_CHAR \"true\""}, {"rc", -1}, {"diag", {{{"state", "22003"}}}}},
     "Edge send SQL_C_CHAR \"true\": insert rc -1 SQLSTATE 22003"},
    {"send_bind_refused",
     // The two phases bind parameter 2 twenty and twenty-six times.
     {{"call", "SQLBindParameter"}, {"column", 2}, {"occurrence", 47}, {"rc", -1}, {"diag", {{{"state", "HYC00"}}}}},
     "Edge send SQL_C_TINYINT 2: bind rc -1 SQLSTATE HYC00"},
    {"read_accepted",
     {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT 2"}, {"write_bytes", 1}, {"value", 2}},
     "Edge read SQL_SMALLINT 2: rc 0 SQLSTATE none x is <2> with orind 1 stored <2>"},
    {"read_wrong_state",
     {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_CHAR \"true\""}, {"rc", -1}, {"diag", {{{"state", "22003"}}}}},
     "Edge read SQL_CHAR \"true\": rc -1 SQLSTATE 22003 x is <not written> with orind not written stored <true>"},
    {"read_wrong_truncation",
     {{"call", "SQLGetData"},
      {"column", 2},
      {"w", "SQL_DOUBLE 0.5"},
      {"rc", 1},
      {"diag", {{{"state", "01S07"}}}},
      {"write_bytes", 1},
      {"value", 1}},
     "Edge read SQL_DOUBLE 0.5: rc 1 SQLSTATE 01S07 x is <1> with orind 1 stored <0.5>"},
    {"read_two_bytes",
     {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_INTEGER -1"}, {"write_bytes", 2}, {"value", 0xffff}},
     "Edge read SQL_INTEGER -1: rc 0 SQLSTATE none x is <65535> (2 bytes written) with orind 1 stored <-1>"},
    // Every record's SQLSTATE, in order, the informational one first.
    {"read_states_in_order",
     {{"call", "SQLGetData"},
      {"column", 2},
      {"w", "SQL_DOUBLE 1.5"},
      {"rc", 1},
      {"diag", {{{"state", "01000"}}, {{"state", "01S07"}}}},
      {"write_bytes", 1},
      {"value", 1}},
     "Edge read SQL_DOUBLE 1.5: rc 1 SQLSTATE 01000,01S07 x is <1> with orind 1 stored <1.5>"},
    // A SQLSTATE that is no five characters of digits and capitals shows
    // what it holds, never more than five bytes of it.
    {"send_state_unprintable",
     {{"call", "SQLExecDirect"}, {"w", "SQL_C_CHAR \"true\""}, {"rc", -1}, {"diag", {{{"state", "2\n0x"}}}}},
     "Edge send SQL_C_CHAR \"true\": insert rc -1 SQLSTATE 2?0??"},
    // A read that answers SQL_SUCCESS, writes the indicator 0 and leaves
    // the value alone: the column's text still shows what it holds.
    {"send_read_writes_nothing",
     nlohmann::json::array({{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 2}},
                            {{"call", "SQLGetData"},
                             {"column", 2},
                             {"w", "SQL_C_SHORT 2"},
                             {"write_nothing", true},
                             {"indicator", 0},
                             {"count", 1}}}),
     "Edge stored SQL_C_SHORT 2: <2>"},
    // A NULL sent that the driver stores as a value.
    {"send_null_stored_as_0",
     {{"call", "SQLExecDirect"}, {"w", "SQL_C_BIT NULL"}, {"accept_as", 0}},
     "Edge stored SQL_C_BIT NULL: <0>"},
    // A NULL read that writes 0 into the value, that gives the indicator 0,
    // and one without an indicator pointer that answers SQL_SUCCESS.
    {"read_null_value_written",
     {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT NULL"}, {"null_value", 0}},
     "Edge read SQL_SMALLINT NULL: rc 0 SQLSTATE none x is <0> with orind -1 stored NULL"},
    {"read_null_indicator_0",
     {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT NULL"}, {"indicator", 0}},
     "Edge read SQL_SMALLINT NULL: rc 0 SQLSTATE none x is <not written> with orind 0 stored NULL"},
    {"read_null_without_22002",
     {{"call", "SQLGetData"}, {"column", 4}, {"w", "SQL_SMALLINT NULL"}, {"no_22002", true}},
     "Edge read SQL_SMALLINT NULL without indicator: rc 0 SQLSTATE none x is <not written> stored NULL"},
    {"read_null_without_indicator_value_written",
     {{"call", "SQLGetData"}, {"column", 4}, {"w", "SQL_SMALLINT NULL"}, {"null_value", 0}, {"no_22002", true}},
     "Edge read SQL_SMALLINT NULL without indicator: rc 0 SQLSTATE none x is <0> stored NULL"},
};

INSTANTIATE_TEST_SUITE_P(Answers, ScriptedEdgeFaults, testing::ValuesIn(FAULTY_CASES),
                         [](const testing::TestParamInfo<faulty_case> &param) {
                             return std::string(param.param.label);
                         });

// An insert that answers SQL_NEED_DATA leaves the statement waiting for
// data the phase never offers: the phase cancels it and goes on, and the
// run disconnects; a failed cancel is reported from its own check.
TEST(ScriptedEdges, AnExecutionWaitingForDataIsCancelled)
{
    const nlohmann::json waits = {{"call", "SQLExecDirect"}, {"w", "SQL_C_LONG 2"}, {"rc", SQL_NEED_DATA}};
    scripted_result cancelled = run_scripted("edges_need_data", nlohmann::json::array({waits}), {"--edges"});
    expect_clean_exit(cancelled.run);
    EXPECT_NE(
        std::find(cancelled.lines.begin(), cancelled.lines.end(), "Edge send SQL_C_LONG 2: insert rc 99 SQLSTATE none"),
        cancelled.lines.end());
    EXPECT_EQ(log_calls(cancelled.log, "SQLCancel").size(), 1U);
    // The next insert runs as usual.
    EXPECT_NE(std::find(cancelled.lines.begin(), cancelled.lines.end(),
                        "Edge send SQL_C_LONG -1: insert rc -1 SQLSTATE 22003"),
              cancelled.lines.end());
    EXPECT_EQ(cancelled.lines.back(), "disconnecting");

    const nlohmann::json refused = {{"call", "SQLCancel"}, {"rc", -1}, {"diag", {{{"state", "HY018"}}}}};
    scripted_result failed = run_scripted("edges_cancel_fails", nlohmann::json::array({waits, refused}), {"--edges"});
    expect_clean_exit(failed.run);
    EXPECT_TRUE(has_block(failed.lines, {"check_error> SQL_ERROR",
                                         "return code = -1 reported from file: src/conversion/edge_phase.cpp, line: #",
                                         "SQLSTATE: HY018"}));
    // The statement still waits: the phase comes to its end, and the
    // teardown meets the statement waiting, as in the two phases.
    EXPECT_NE(std::find(failed.lines.begin(), failed.lines.end(), "Edge values end"), failed.lines.end());
}

// Every call the edge phase makes fails: the phase spends its own budget
// and ends, and the run still frees its statement and disconnects, every
// line of the two phases as without --edges.
TEST(ScriptedEdges, ADriverFailingEveryEdgeCallStillLetsTheRunDisconnect)
{
    scripted_result plain = run_scripted("edges_budget_plain", nlohmann::json::array());
    scripted_result clean = run_scripted("edges_budget_clean", nlohmann::json::array(), {"--edges"});
    std::map<std::string, long> before;
    std::map<std::string, long> with;
    for (const nlohmann::json &entry : plain.log)
        before[entry["call"].get<std::string>()]++;
    for (const nlohmann::json &entry : clean.log)
        with[entry["call"].get<std::string>()]++;
    nlohmann::json faults = nlohmann::json::array();
    for (const auto &[call, count] : with) {
        if (call == "param" || call == "bound_param" || count == before[call])
            continue;
        faults.push_back({{"call", call},
                          {"from", before[call] + 1},
                          {"count", count - before[call]},
                          {"rc", -1},
                          {"diag", {{{"state", "HY000"}, {"message", "edge call refused"}}}}});
    }
    ASSERT_GE(faults.size(), 4U);
    scripted_result failing = run_scripted("edges_budget_failing", faults, {"--edges"});
    expect_clean_exit(failing.run);
    std::vector<std::string> twoPhases = plain.lines;
    twoPhases.pop_back();
    EXPECT_EQ(before_edges(failing.lines), twoPhases);
    EXPECT_NE(std::find(failing.lines.begin(), failing.lines.end(), "edge phase: max errors, the edge phase ends"),
              failing.lines.end());
    EXPECT_EQ(std::count_if(failing.lines.begin(), failing.lines.end(),
                            [](const std::string &line) { return line.rfind("edge error counter: ", 0) == 0; }),
              51);
    ASSERT_GE(failing.lines.size(), 2U);
    EXPECT_EQ(failing.lines[failing.lines.size() - 2], "Edge values end");
    EXPECT_EQ(failing.lines.back(), "disconnecting");
    EXPECT_EQ(log_calls(failing.log, "SQLDisconnect").size(), 1U);
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// The budget runs out inside the read-back the edge phase shares with the
// two phases: every insert stores its row and fails, and every read of the
// read-back fails, so the 51st failure comes at the fourteenth row's w.
// After it the phase makes no call, the read-back's included.
TEST(ScriptedEdges, TheBudgetSpentInsideTheReadBackEndsItsCalls)
{
    const scripted_result plain = run_scripted("edges_readback_budget_plain", nlohmann::json::array(), {"--edges"});
    nlohmann::json faults = nlohmann::json::array();
    for (const std::string &line : edge_lines(plain.lines, "Edge send ")) {
        const std::string name = line.substr(10, line.rfind(": insert ") - 10);
        faults.push_back({{"call", "SQLExecDirect"},
                          {"w", name},
                          {"accept_as", 1},
                          {"perform", true},
                          {"rc", -1},
                          {"diag", {{{"state", "HY000"}, {"message", "stored, yet refused"}}}}});
    }
    ASSERT_EQ(faults.size(), 24U);
    const scripted_result twoPhases = run_scripted("edges_readback_budget_two", nlohmann::json::array());
    const long before = static_cast<long>(log_calls(twoPhases.log, "SQLGetData").size());
    faults.push_back({{"call", "SQLGetData"},
                      {"from", before + 1},
                      {"rc", -1},
                      {"diag", {{{"state", "HY000"}, {"message", "read refused"}}}}});
    const scripted_result failing = run_scripted("edges_readback_budget", faults, {"--edges"});
    expect_clean_exit(failing.run);
    EXPECT_EQ(std::count_if(failing.lines.begin(), failing.lines.end(),
                            [](const std::string &line) { return line.rfind("edge error counter: ", 0) == 0; }),
              51);
    EXPECT_EQ(log_calls(failing.log, "SQLGetData").size() - static_cast<size_t>(before), 27U);
    EXPECT_EQ(edge_lines(failing.lines, "Edge stored "), std::vector<std::string>{});
    ASSERT_GE(failing.lines.size(), 2U);
    EXPECT_EQ(failing.lines[failing.lines.size() - 2], "Edge values end");
    EXPECT_EQ(failing.lines.back(), "disconnecting");
}

} // namespace
} // namespace varnel_test
