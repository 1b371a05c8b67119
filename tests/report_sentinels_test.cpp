// varnel-report on the runs of the read modes, made through the scripted
// driver: each fault a driver really ships gets its verdict in the cell
// where it happened under --sentinels, while the default run hides it or
// blames a neighbour; the 1000-row stop is a finding; the runs table and
// the pairing of the builds know the read path; a masked password stays
// masked in the page and the JSON.
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

namespace varnel_test {
namespace {

using varnel_report::parse_report;
using varnel_report::verdict;

// The cells whose verdict differs from the sound run's in the same mode,
// with their verdict text.
std::map<std::string, std::string> changed_cells(const std::string &name, const nlohmann::json &faults,
                                                 const std::vector<std::string> &args)
{
    scripted_result sound = run_scripted(name + "_sound", nlohmann::json::array(), args);
    scripted_result faulty = run_scripted(name, faults, args);
    varnel_report::report soundRun = parse_report(name + "_sound", "sound", sound.run.out);
    varnel_report::report faultyRun = parse_report(name, "faulty", faulty.run.out);
    EXPECT_TRUE(soundRun.errors.empty()) << soundRun.errors.front();
    EXPECT_TRUE(faultyRun.errors.empty()) << faultyRun.errors.front();
    EXPECT_EQ(faultyRun.sentinels, std::find(args.begin(), args.end(), "--sentinels") != args.end());
    std::map<std::string, varnel_report::judgement> expected = judgements(soundRun);
    std::map<std::string, std::string> changed;
    for (const auto &[at, j] : judgements(faultyRun)) {
        const varnel_report::judgement &before = expected[at];
        if (j.text != before.text || j.result != before.result)
            changed[at] = (j.result == verdict::deviation ? "✗ " : "") + j.text;
    }
    return changed;
}

struct verdict_case {
    const char *label;
    nlohmann::json faults;
    std::map<std::string, std::string> plain;     // the changed cells of the default run
    std::map<std::string, std::string> sentinels; // and of the --sentinels run
};

std::ostream &operator<<(std::ostream &out, const verdict_case &c)
{
    return out << c.label;
}

class SentinelVerdicts : public testing::TestWithParam<verdict_case> {};

TEST_P(SentinelVerdicts, NameTheFaultyCellAndNoOther)
{
    const verdict_case &c = GetParam();
    for (bool sentinels : {false, true}) {
        SCOPED_TRACE(sentinels ? "--sentinels" : "default");
        std::vector<std::string> args;
        if (sentinels)
            args.emplace_back("--sentinels");
        std::map<std::string, std::string> changed =
            changed_cells(std::string("verdicts_") + c.label + (sentinels ? "_sentinels" : "_plain"), c.faults, args);
        EXPECT_EQ(changed, sentinels ? c.sentinels : c.plain);
    }
}

const std::string C_TRUE = "C type as SQL_BIT / TRUE / ";
const std::string C_FALSE = "C type as SQL_BIT / FALSE / ";
const std::string SENTINEL_HINT = " (run with --sentinels)";

std::map<std::string, std::string> every_row_257()
{
    std::map<std::string, std::string> cells;
    for (const char *type : {"SQL_C_TINYINT", "SQL_C_SHORT", "SQL_C_LONG", "SQL_C_SBIGINT", "SQL_C_FLOAT",
                             "SQL_C_DOUBLE", "SQL_C_NUMERIC", "SQL_C_DEFAULT", "SQL_C_CHAR"})
        cells[C_TRUE + type] = "✗ 257/1 second byte written; the second byte may be an earlier row's" + SENTINEL_HINT;
    cells[C_TRUE + "SQL_C_BIT"] = "✗ 257/1 second byte written";
    return cells;
}

INSTANTIATE_TEST_SUITE_P(
    Report, SentinelVerdicts,
    testing::Values(
        verdict_case{"value_and_indicator_not_written",
                     nlohmann::json::array({read_fault(2, 2, {{"write_nothing", true}})}),
                     {},
                     {{C_TRUE + "SQL_C_TINYINT", "✗ -/- value not written, indicator not written"}}},
        verdict_case{"first_row_not_written",
                     nlohmann::json::array({read_fault(2, 1, {{"write_nothing", true}})}),
                     {{C_TRUE + "SQL_C_BIT", "✗ 0/0 wrong value 0 (one byte), indicator 0"}},
                     {{C_TRUE + "SQL_C_BIT", "✗ -/- value not written, indicator not written"}}},
        verdict_case{"name_not_written",
                     nlohmann::json::array({read_fault(1, 2, {{"write_nothing", true}})}),
                     {{C_TRUE + "SQL_C_BIT", "✗ 1/1; 1/1; 2 rows"}, {C_TRUE + "SQL_C_TINYINT", "✗ no row read back"}},
                     {{C_TRUE + "SQL_C_TINYINT", "✗ 1/1 name not written"}}},
        verdict_case{"indicator_low_32_bits",
                     nlohmann::json::array({read_fault(2, 2, {{"indicator_low32", true}})}),
                     {},
                     wide_sqllen() ? std::map<std::string, std::string>{{C_TRUE + "SQL_C_TINYINT",
                                                                         "✗ 1/1 indicator: low 32 bits only"}}
                                   : std::map<std::string, std::string>{}},
        // One 2-byte write in the first row: ten cells of the default run,
        // one of the sentinel run.
        verdict_case{"second_byte_in_the_first_row",
                     nlohmann::json::array({read_fault(2, 1, {{"write_bytes", 2}, {"value", 257}})}),
                     every_row_257(),
                     {{C_TRUE + "SQL_C_BIT", "✗ 257/1 second byte written"}}},
        verdict_case{"eight_bytes_of_a_long",
                     nlohmann::json::array(
                         {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 14}, {"read_size", 8}}}),
                     {},
                     {{C_FALSE + "SQL_C_LONG", "✗ insert 22003"}}},
        verdict_case{"two_bytes_of_a_bit",
                     nlohmann::json::array(
                         {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 21}, {"read_size", 2}}}),
                     {},
                     {{"SQL_C_BIT as SQL type / TRUE / SQL_BIT", "✗ insert 22003"}}},
        // The default run blames SQL_C_LONG, whose value the write changed.
        verdict_case{"write_past_a_short",
                     nlohmann::json::array(
                         {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 3}, {"write_past", 2}}}),
                     {{C_TRUE + "SQL_C_LONG", "✗ 0/1 wrong value 0 (one byte)"}},
                     {{C_TRUE + "SQL_C_SHORT", "✗ guard overwritten; 1/1"}}},
        // A failed read leaves the row before's indicator in the default
        // run; the sentinel run shows that nothing was written.
        verdict_case{
            "failed_read",
            nlohmann::json::array(
                {read_fault(2, 2, {{"rc", SQL_ERROR}, {"diag", {{{"state", "22003"}}}}, {"perform", false}})}),
            {{C_TRUE + "SQL_C_TINYINT",
              "✗ read-back 22003; 1/1 after a failed read, the indicator repeats the row before" + SENTINEL_HINT}},
            {{C_TRUE + "SQL_C_TINYINT", "✗ read-back 22003; -/- value not written, indicator not written"}}}),
    [](const testing::TestParamInfo<verdict_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The forms of the read modes count only where varnel prints them: the
// sentinel forms only in a run with its "sentinels:" line, the guard line
// only after the insert of the type it names, the stop only in a read-back.
struct misplaced_form {
    const char *label;
    std::string from; // a line of the sound report with --sentinels
    std::string to;   // what stands there instead
    bool dropSentinelLine;
    std::string wrong; // the line that is in error
};

std::ostream &operator<<(std::ostream &out, const misplaced_form &c)
{
    return out << c.label;
}

class MisplacedForm : public testing::TestWithParam<misplaced_form> {};

TEST_P(MisplacedForm, IsAnInputError)
{
    const misplaced_form &c = GetParam();
    scripted_result made =
        run_scripted(std::string("report_misplaced_") + c.label, nlohmann::json::array(), {"--sentinels"});
    std::string text = made.run.out;
    if (c.dropSentinelLine) {
        const size_t at = text.find("sentinels: ");
        ASSERT_NE(at, std::string::npos);
        text.erase(at, text.find('\n', at) + 1 - at);
    }
    const size_t at = text.find(c.from + "\n");
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    varnel_report::report run = parse_report(c.label, "misplaced", text);
    ASSERT_EQ(run.errors.size(), 1U);
    EXPECT_NE(run.errors.front().find("varnel never prints this line: " + c.wrong), std::string::npos)
        << run.errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Report, MisplacedForm,
    testing::Values(misplaced_form{"not_written_without_sentinels", "SQL_C_SHORT: x is <1> with orind 1",
                                   "SQL_C_SHORT: x is <not written> with orind 1", true,
                                   "SQL_C_SHORT: x is <not written> with orind 1"},
                    misplaced_form{"second_byte_without_sentinels", "SQL_C_SHORT: x is <1> with orind 1",
                                   "SQL_C_SHORT: x is <257> (2 bytes written) with orind 1", true,
                                   "SQL_C_SHORT: x is <257> (2 bytes written) with orind 1"},
                    misplaced_form{"low_half_without_sentinels", "SQL_C_SHORT: x is <1> with orind 1",
                                   "SQL_C_SHORT: x is <1> with orind 1 (low 32 bits only)", true,
                                   "SQL_C_SHORT: x is <1> with orind 1 (low 32 bits only)"},
                    misplaced_form{
                        "guard_of_another_type", "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)",
                        "Inserting c type SQL_C_LONG SQL type SQL_BIT orind 0 (0)\nguard after SQL_C_SHORT overwritten",
                        false, "guard after SQL_C_SHORT overwritten"},
                    misplaced_form{"stop_outside_a_read_back", "Fetching bool table",
                                   "stopped after 1000 rows\nFetching bool table", false, "stopped after 1000 rows"}),
    [](const testing::TestParamInfo<misplaced_form> &paramInfo) { return std::string(paramInfo.param.label); });

// A fetch that never moves: the pass's finding says the read-back stopped.
TEST(SentinelReport, AReadBackStoppedAfter1000RowsIsAFinding)
{
    nlohmann::json stuck = nlohmann::json::array(
        {{{"call", "SQLFetch"}, {"from", 2}, {"count", 999}, {"rc", SQL_SUCCESS}, {"perform", false}}});
    scripted_result made = run_scripted("report_stuck_1000", stuck, {"--sentinels"});
    varnel_report::report run = parse_report("stuck", "stuck", made.run.out);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete);
    std::vector<std::string> findings = run_findings_text(run);
    EXPECT_NE(std::find(findings.begin(), findings.end(), "C type as SQL_BIT / TRUE: stopped after 1000 rows"),
              findings.end());
    std::map<std::string, varnel_report::judgement> cells = judgements(run);
    EXPECT_EQ(cells[C_FALSE + "SQL_C_BIT"].result, verdict::conforming) << "the next read-back goes on as usual";
    EXPECT_EQ(cells[C_TRUE + "SQL_C_TINYINT"].text, "no row read back");
}

// The runs table names the read path and the sentinels, and a run is laid
// beside a run of the other build only when both read alike.
TEST(SentinelReport, TheRunsTableAndThePairsKnowTheReadPath)
{
    std::filesystem::path dir = make_test_dir("report_read_modes");
    const std::vector<std::pair<std::string, std::vector<std::string>>> modes = {
        {"getdata", {}}, {"sentinels", {"--sentinels"}}, {"bindcol", {"--bindcol"}}};
    for (const auto &[mode, modeArgs] : modes) {
        scripted_result made = run_scripted("report_read_modes_" + mode, nlohmann::json::array(), modeArgs);
        write_text(dir / (mode + ".txt"), made.run.out);
    }
    // Labels that name no mate: pairing falls to the data source, and so
    // to the read modes.
    run_result run = run_report({"a-x64=" + (dir / "getdata.txt").string(), "b-x86=" + (dir / "sentinels.txt").string(),
                                 "c-x86=" + (dir / "bindcol.txt").string(), "d-x64=" + (dir / "sentinels.txt").string(),
                                 "--json", (dir / "report.json").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(runs_row(run.out, "a-x64").ends_with("|  | SQLGetData |")) << run.out;
    EXPECT_TRUE(runs_row(run.out, "b-x86").ends_with("|  | SQLGetData, sentinels |")) << run.out;
    EXPECT_TRUE(runs_row(run.out, "c-x86").ends_with("|  | SQLBindCol |")) << run.out;
    EXPECT_EQ(run.out.find("### a-x64 against"), std::string::npos) << "a-x64 has no run of its read modes";
    EXPECT_NE(run.out.find("### d-x64 against b-x86 (dorvane_test)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("against c-x86"), std::string::npos) << run.out;
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    EXPECT_EQ(json["runs"][1]["read_path"], "SQLGetData");
    EXPECT_EQ(json["runs"][1]["sentinels"], true);
    EXPECT_EQ(json["runs"][2]["read_path"], "SQLBindCol");
    EXPECT_EQ(json["runs"][2]["sentinels"], false);
}

// A connect message that quotes VARNEL_PASSWORD: varnel masks it, so the
// page and the JSON made from its report never hold it.
TEST(SentinelReport, AMaskedPasswordStaysOutOfThePageAndTheJson)
{
    const std::string password = "pw-canary-3e8a17";
    nlohmann::json faults = nlohmann::json::array(
        {fault_at("SQLConnect", 1, SQL_ERROR,
                  {{{"state", "28000"}, {"native", 1045}, {"message", "Access denied (password " + password + ")"}}})});
    scripted_result made = run_scripted("report_masked_password", faults, {}, {{"VARNEL_PASSWORD", password}});
    ASSERT_EQ(made.run.out.find(password), std::string::npos);
    std::filesystem::path dir = make_test_dir("report_masked_password");
    write_text(dir / "run.txt", made.run.out);
    run_result run = run_report({"s-x64=" + (dir / "run.txt").string(), "--html", (dir / "report.html").string(),
                                 "--json", (dir / "report.json").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char *file : {"report.html", "report.json"}) {
        std::string text = read_text(dir / file);
        EXPECT_EQ(text.find(password), std::string::npos) << file;
        EXPECT_NE(text.find("Access denied (password ***)"), std::string::npos) << file;
    }
    EXPECT_EQ(run.out.find(password), std::string::npos);
}

} // namespace
} // namespace varnel_test
