// varnel --prepare through the scripted driver, judged by varnel-report's
// library: a sound driver gives the cells it gives to direct execution,
// every insert and select is prepared and executed, a failed SQLPrepare
// shows in its cell (a select's in its pass's finding) as the step
// "prepare" and a failed SQLExecute as the statement itself, in the
// default run and under --edges and --describe.
#include "judging/summary.h"
#include "reading/model.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace varnel_test {
namespace {

// The other modes each case runs under too.
const std::vector<std::vector<std::string>> OTHER_MODES = {{}, {"--edges"}, {"--describe"}, {"--edges", "--describe"}};

const char EXECUTION_PATH_LINE[] = "execution path: SQLPrepare, SQLExecute";
const char PREPARE_FAILED_LINE[] = "prepare failed, not executed";

std::string modes_name(const std::vector<std::string> &modes)
{
    std::string name;
    for (const std::string &mode : modes)
        name += "_" + mode.substr(2);
    return name;
}

std::vector<std::string> with_prepare(std::vector<std::string> modes)
{
    modes.insert(modes.begin(), "--prepare");
    return modes;
}

// What the judge shows in each cell of the matrix, by where it stands.
std::map<std::string, std::string> cell_texts(const scripted_result &result, const std::string &label)
{
    const varnel_report::report run = varnel_report::parse_report(label, "report.txt", result.run.out);
    EXPECT_TRUE(run.errors.empty()) << label << ": " << (run.errors.empty() ? "" : run.errors.front());
    const varnel_report::assessment judged = varnel_report::assess(run);
    std::map<std::string, std::string> texts;
    for (size_t i = 0; i < judged.cells.size(); i++)
        texts[varnel_report::where_of(varnel_report::matrix_rows()[i])] = judged.cells[i].text;
    return texts;
}

// How many failures the run's own counter counted.
long run_failures(const scripted_result &result)
{
    return std::count_if(result.lines.begin(), result.lines.end(),
                         [](const std::string &line) { return line.starts_with("error counter: "); });
}

bool is_insert_or_select(const std::string &statement)
{
    return statement.starts_with("Insert into ") || statement.starts_with("select ");
}

// A sound driver: the prepared run prints the direct run's lines and the
// execution path's after "connecting to"; the judge reads the same cells
// and knows the run by its mode; the driver saw every insert and select
// prepared once and executed once, and none executed directly.
TEST(ScriptedPrepare, ASoundDriverGivesTheCellsOfDirectExecution)
{
    for (const std::vector<std::string> &modes : OTHER_MODES) {
        SCOPED_TRACE(modes_name(modes));
        scripted_result direct = run_scripted("prepare_sound_direct" + modes_name(modes), {}, modes);
        scripted_result prepared = run_scripted("prepare_sound" + modes_name(modes), {}, with_prepare(modes));
        expect_clean_exit(prepared.run);
        EXPECT_EQ(prepared.run.err, "");

        std::vector<std::string> expected = direct.lines;
        ASSERT_FALSE(expected.empty());
        expected.insert(expected.begin() + 1, EXECUTION_PATH_LINE);
        EXPECT_EQ(prepared.lines, expected);
        EXPECT_EQ(cell_texts(prepared, "prepared"), cell_texts(direct, "direct"));

        const varnel_report::report run = varnel_report::parse_report("prepared", "report.txt", prepared.run.out);
        EXPECT_EQ(run.executionPath, "SQLPrepare, SQLExecute");
        const std::vector<std::string> runModes = varnel_report::run_modes(run);
        EXPECT_EQ(std::count(runModes.begin(), runModes.end(), "--prepare"), 1);

        std::vector<std::string> preparedTexts;
        for (const nlohmann::json &entry : log_calls(prepared.log, "SQLPrepare")) {
            const std::string text = entry["statement"];
            if (is_insert_or_select(text))
                preparedTexts.push_back(text);
        }
        std::vector<std::string> executedTexts;
        for (const nlohmann::json &entry : log_calls(prepared.log, "SQLExecute"))
            executedTexts.push_back(entry["statement"]);
        std::vector<std::string> directTexts;
        for (const std::string &text : statements_of(direct.log)) {
            if (is_insert_or_select(text))
                directTexts.push_back(text);
        }
        EXPECT_EQ(executedTexts, directTexts);
        // Under --describe the insert's parameter is described from a
        // prepare of its own, which is never executed.
        const size_t describePrepares = std::find(modes.begin(), modes.end(), "--describe") != modes.end() ? 2 : 0;
        EXPECT_EQ(preparedTexts.size(), executedTexts.size() + describePrepares);
        for (const std::string &text : statements_of(prepared.log))
            EXPECT_FALSE(is_insert_or_select(text)) << "executed directly: " << text;
    }
}

// One fault of the driver and the cells it shows, by where they stand.
struct prepare_case {
    const char *label;
    nlohmann::json fault;
    std::map<std::string, std::string> cells;
    bool prepareFails; // the run says "prepare failed, not executed"
};

std::ostream &operator<<(std::ostream &out, const prepare_case &c)
{
    return out << c.label;
}

nlohmann::json row_fault(const char *call, const char *w, const char *state)
{
    return {{"call", call},
            {"w", w},
            {"occurrence", 1},
            {"rc", SQL_ERROR},
            {"diag", nlohmann::json::array({{{"state", state}, {"message", "refused"}}})}};
}

class ScriptedPrepareFaults : public testing::TestWithParam<prepare_case> {};

// The fault's cells read as the table says in every mode, every other
// cell as in the sound run, and a failed prepare is never executed.
TEST_P(ScriptedPrepareFaults, AFailedCallShowsInItsCellAsItsStep)
{
    const prepare_case &c = GetParam();
    for (const std::vector<std::string> &modes : OTHER_MODES) {
        SCOPED_TRACE(modes_name(modes));
        scripted_result sound =
            run_scripted(std::string("prepare_") + c.label + "_sound" + modes_name(modes), {}, with_prepare(modes));
        scripted_result faulty = run_scripted(std::string("prepare_") + c.label + modes_name(modes),
                                              nlohmann::json::array({c.fault}), with_prepare(modes));
        expect_clean_exit(faulty.run);
        EXPECT_EQ(faulty.lines.back(), "disconnecting");
        EXPECT_EQ(run_failures(faulty), run_failures(sound) + 1) << "the fault is counted once";
        EXPECT_EQ(std::count(faulty.lines.begin(), faulty.lines.end(), PREPARE_FAILED_LINE), c.prepareFails ? 1 : 0);
        EXPECT_EQ(log_calls(faulty.log, "SQLExecute").size() + (c.prepareFails ? 1U : 0U),
                  log_calls(sound.log, "SQLExecute").size());

        std::map<std::string, std::string> expected = cell_texts(sound, "sound");
        for (const auto &[where, text] : c.cells) {
            ASSERT_TRUE(expected.count(where)) << where;
            expected[where] = text;
        }
        EXPECT_EQ(cell_texts(faulty, c.label), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScriptedPrepare, ScriptedPrepareFaults,
    testing::Values(
        // A prepare refused with a syntax error: the data source did not
        // take varnel's SQL, as a refused direct insert would say.
        prepare_case{"c_insert_prepare_refused",
                     row_fault("SQLPrepare", "SQL_C_SHORT", "42000"),
                     {{"C type as SQL_BIT / TRUE / SQL_C_SHORT", "not measured: SQL not accepted (prepare 42000)"}},
                     true},
        prepare_case{"c_insert_prepare_fails",
                     row_fault("SQLPrepare", "SQL_C_SHORT", "HY000"),
                     {{"C type as SQL_BIT / TRUE / SQL_C_SHORT", "prepare HY000"}},
                     true},
        prepare_case{"c_insert_execute_fails",
                     row_fault("SQLExecute", "SQL_C_LONG", "22018"),
                     {{"C type as SQL_BIT / TRUE / SQL_C_LONG", "insert 22018"}},
                     false},
        prepare_case{"sql_insert_prepare_fails",
                     row_fault("SQLPrepare", "SQL_TINYINT", "HY000"),
                     {{"SQL_C_BIT as SQL type / TRUE / SQL_TINYINT", "prepare HY000"}},
                     true},
        prepare_case{"sql_insert_execute_fails",
                     row_fault("SQLExecute", "SQL_TINYINT", "22003"),
                     {{"SQL_C_BIT as SQL type / TRUE / SQL_TINYINT", "insert 22003"}},
                     false}),
    [](const testing::TestParamInfo<prepare_case> &param) { return std::string(param.param.label); });

// The first pass's select failing: its failure belongs to no cell but to
// the pass. A failed prepare is named as such; a failed execution as the
// direct run names its failed SQLExecDirect.
std::vector<std::string> first_pass_findings(const std::string &name, const char *call,
                                             const std::vector<std::string> &args)
{
    const nlohmann::json fault = {{"call", call},
                                  {"statement", "select * from `testbool`"},
                                  {"occurrence", 1},
                                  {"rc", SQL_ERROR},
                                  {"diag", nlohmann::json::array({{{"state", "HY000"}, {"message", "refused"}}})}};
    scripted_result made = run_scripted(name, nlohmann::json::array({fault}), args);
    expect_clean_exit(made.run);
    const varnel_report::report run = varnel_report::parse_report(name, "report.txt", made.run.out);
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    std::vector<std::string> found;
    for (const varnel_report::run_finding &finding : varnel_report::run_findings(run)) {
        if (finding.where == "C type as SQL_BIT / TRUE")
            found.push_back(finding.text);
    }
    return found;
}

TEST(ScriptedPrepare, AFailedSelectIsThePassesFindingUnderItsStep)
{
    for (const std::vector<std::string> &modes : {std::vector<std::string>{}, std::vector<std::string>{"--edges"}}) {
        SCOPED_TRACE(modes_name(modes));
        EXPECT_EQ(first_pass_findings("prepare_select_prepare" + modes_name(modes), "SQLPrepare", with_prepare(modes)),
                  std::vector<std::string>{"prepare HY000"});
        const std::vector<std::string> direct =
            first_pass_findings("prepare_select_direct" + modes_name(modes), "SQLExecDirect", modes);
        ASSERT_EQ(direct.size(), 1U);
        EXPECT_EQ(first_pass_findings("prepare_select_execute" + modes_name(modes), "SQLExecute", with_prepare(modes)),
                  direct);
    }
}

} // namespace
} // namespace varnel_test
