// varnel-report on the checked-in expected reports and on reports of the
// scripted driver: the judgements a person would give, the comparison of
// builds, the CI exit statuses, bad input, and the page in a real browser.
#include "reading/model.h"
#include "support/report_run.h"
#include "support/scripted_run.h"
#include "varnel_version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <regex>

namespace varnel_test {
namespace {

using varnel_report::judge;
using varnel_report::matrix_row;
using varnel_report::matrix_rows;
using varnel_report::parse_report;
using varnel_report::phase;
using varnel_report::verdict;

varnel_report::report parse_expected(const std::string &name)
{
    std::filesystem::path file = expected_dir() / name;
    return parse_report(name, file.string(), read_text(file));
}

struct expected_judgement {
    const char *report;
    size_t conforming;
    size_t notDefined;
    std::map<std::string, std::string> deviations; // where -> what the cell shows
};

std::ostream &operator<<(std::ostream &out, const expected_judgement &c)
{
    return out << c.report;
}

class JudgesExpectedReports : public testing::TestWithParam<expected_judgement> {};

TEST_P(JudgesExpectedReports, AsAPersonWould)
{
    const expected_judgement &c = GetParam();
    varnel_report::report run = parse_expected(c.report);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete);
    size_t conforming = 0;
    size_t notDefined = 0;
    std::map<std::string, std::string> deviations;
    for (const auto &[at, j] : judgements(run)) {
        conforming += j.result == verdict::conforming ? 1U : 0U;
        notDefined += j.result == verdict::not_defined ? 1U : 0U;
        if (j.result == verdict::deviation || j.result == verdict::not_reached)
            deviations[at] = j.text;
    }
    EXPECT_EQ(deviations, c.deviations);
    EXPECT_EQ(conforming, c.conforming);
    EXPECT_EQ(notDefined, c.notDefined);
}

INSTANTIATE_TEST_SUITE_P(
    Report, JudgesExpectedReports,
    testing::Values(expected_judgement{"sqlite.txt",
                                       44,
                                       0,
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 07009"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 07009"}}},
                    expected_judgement{"mariadb.txt",
                                       44,
                                       0,
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 22003"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 22003"}}},
                    expected_judgement{"scripted.txt", 46, 0, {}}),
    [](const testing::TestParamInfo<expected_judgement> &paramInfo) {
        std::string name = paramInfo.param.report;
        return name.substr(0, name.find('.'));
    });

// PostgreSQL takes no grave accents: nothing of its driver is measured, and
// the one cause is one finding, beside the early end it brings.
TEST(Report, PostgreSQLIsNotMeasuredAndEndsByTheBudget)
{
    varnel_report::report run = parse_expected("postgresql.txt");
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(run.budgetEnded);
    EXPECT_FALSE(run.complete);
    EXPECT_EQ(run_findings_text(run),
              (std::vector<std::string>{
                  "run: SQL not accepted: 42601 ERROR: syntax error at or near \"`\";\nError while executing the query",
                  "run: ended by the error budget"}));
    auto all = judgements(run);
    EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_BIT")].text, "not measured: SQL not accepted (insert 42601)");
    EXPECT_EQ(all[where(phase::sql_type, true, "SQL_TINYINT")].text, "not measured: SQL not accepted (create 42601)");
    EXPECT_EQ(all[where(phase::sql_type, false, "SQL_BIT")].result, verdict::not_reached);
    size_t notMeasured = 0;
    for (const auto &[at, j] : all) {
        EXPECT_TRUE(j.result == verdict::not_measured || j.result == verdict::not_reached) << at << ": " << j.text;
        EXPECT_TRUE(j.finding.empty()) << at << ": the run's findings hold the cause and the early end";
        notMeasured += j.result == verdict::not_measured ? 1U : 0U;
    }
    EXPECT_EQ(notMeasured, 27U);
    EXPECT_EQ(varnel_report::not_measured_reason(run), "SQL not accepted (42601) in 27 cells");
    // Every failure of the report is parsed with its record: 51 in all.
    size_t failures = run.setup.size() + run.unplaced.size() + run.teardown.size();
    for (const varnel_report::pass &p : run.passes)
        failures += p.failures.size();
    for (const varnel_report::cell &c : run.cells)
        failures += c.failures.size();
    EXPECT_EQ(failures, 51U);
    const varnel_report::failure &first = run.setup.front();
    ASSERT_EQ(first.records.size(), 1U);
    EXPECT_EQ(first.step, "create");
    EXPECT_EQ(first.records[0].sqlstate, "42601");
    EXPECT_EQ(first.records[0].message, "ERROR: syntax error at or near \"`\";\nError while executing the query");
}

// Reports made through the scripted driver, judged as a person would.
struct scripted_judgement {
    const char *label;
    nlohmann::json faults;
    std::string at;
    verdict result;
    std::string text;
};

std::ostream &operator<<(std::ostream &out, const scripted_judgement &c)
{
    return out << c.label;
}

class JudgesScriptedReports : public testing::TestWithParam<scripted_judgement> {};

TEST_P(JudgesScriptedReports, AsAPersonWould)
{
    const scripted_judgement &c = GetParam();
    scripted_result made = run_scripted(std::string("report_") + c.label, c.faults);
    expect_clean_exit(made.run);
    varnel_report::report run = parse_report(c.label, "scripted", made.run.out);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    varnel_report::judgement j = judgements(run)[c.at];
    EXPECT_EQ(j.result, c.result);
    EXPECT_EQ(j.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Report, JudgesScriptedReports,
    testing::Values(
        scripted_judgement{
            "two_byte_writer", nlohmann::json::array({read_fault(2, 3, {{"write_bytes", 2}, {"value", 257}})}),
            where(phase::c_type, true, "SQL_C_SHORT"), verdict::deviation,
            "257/1 more than one byte written; the second byte may be an earlier row's (run with --sentinels)"},
        scripted_judgement{"null_value", nlohmann::json::array({read_fault(2, 1, {{"null", true}})}),
                           where(phase::c_type, true, "SQL_C_BIT"), verdict::deviation, "0/-1 value 0, indicator -1"},
        scripted_judgement{"wrong_indicator", nlohmann::json::array({read_fault(2, 11, {{"indicator", 2}})}),
                           where(phase::c_type, false, "SQL_C_BIT"), verdict::deviation, "0/2 indicator 2"},
        scripted_judgement{"cut_name_is_a_missing_row",
                           nlohmann::json::array({read_fault(1, 1, {{"text", "SQL_C_A_NAME_OF_TWENTY_SIX"}})}),
                           where(phase::c_type, true, "SQL_C_BIT"), verdict::deviation, "no row read back"},
        scripted_judgement{"failed_bind",
                           nlohmann::json::array({fault_at("SQLBindParameter", 44, SQL_ERROR,
                                                           nlohmann::json::array({{{"state", "HY004"}}}))}),
                           where(phase::sql_type, true, "SQL_TINYINT"), verdict::deviation,
                           "create or bind HY004; 1/1"},
        scripted_judgement{"failed_create_of_the_first_step_is_expected", nlohmann::json::array(),
                           where(phase::sql_type, true, "SQL_BIT"), verdict::conforming, "1/1"},
        scripted_judgement{"binary_read_back_is_judged", nlohmann::json::array(),
                           where(phase::sql_type, false, "SQL_LONGVARBINARY"), verdict::conforming, "0/1"}),
    [](const testing::TestParamInfo<scripted_judgement> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Report, TheBuildsOfOneDataSourceAreComparedCellByCell)
{
    std::filesystem::path dir = make_test_dir("report_builds");
    std::string report = read_text(expected_dir() / "sqlite.txt");
    std::string changed = report;
    const std::string row = "SQL_C_SHORT: x is <0> with orind 1";
    changed.replace(changed.find(row), row.size(), "SQL_C_SHORT: x is <256> with orind 2");
    write_text(dir / "x86.txt", changed);
    run_result run = run_report(
        {"sqlite-x64=" + (expected_dir() / "sqlite.txt").string(), "sqlite-x86=" + (dir / "x86.txt").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(
        run.out.find(
            "### sqlite-x64 against sqlite-x86 (dorvane_test)\n\n| where | x64 | x86 |\n|---|---|---|\n"
            "| C type as SQL_BIT / FALSE / SQL_C_SHORT | 0/1 | ✗ 256/2 more than one byte written, indicator 2; the "
            "second byte may be an earlier row's (run with --sentinels) |\n"),
        std::string::npos)
        << run.out;
}

TEST(Report, CheckFailsOnDeviationsThatNoReviewedBaselineNames)
{
    std::filesystem::path dir = make_test_dir("report_check");
    std::string sqlite = "sqlite-x64=" + (expected_dir() / "sqlite.txt").string();
    std::string scripted = "scripted-x64=" + (expected_dir() / "scripted.txt").string();
    EXPECT_EQ(run_report({scripted, "--check"}).exitStatus, 0);
    EXPECT_EQ(run_report({sqlite}).exitStatus, 0) << "without --check deviations only show";
    EXPECT_EQ(run_report({sqlite, "--check"}).exitStatus, 1);

    std::string baseline = (dir / "baseline.json").string();
    ASSERT_EQ(run_report({sqlite, "--write-baseline", baseline}).exitStatus, 0);
    nlohmann::json written = nlohmann::json::parse(read_text(baseline));
    ASSERT_EQ(written["deviations"].size(), 2U);
    run_result unreviewed = run_report({sqlite, "--check", "--baseline", baseline});
    EXPECT_EQ(unreviewed.exitStatus, 2) << "a baseline entry without a reason is not reviewed";
    EXPECT_NE(unreviewed.err.find("has no reason"), std::string::npos) << unreviewed.err;

    for (nlohmann::json &entry : written["deviations"])
        entry["reason"] = "the SQLite driver has no SQL_C_NUMERIC parameters";
    write_text(baseline, written.dump(2));
    run_result reviewed = run_report({sqlite, "--check", "--baseline", baseline});
    EXPECT_EQ(reviewed.exitStatus, 0) << reviewed.out;
    EXPECT_NE(reviewed.out.find("2 known findings of the baseline are left out."), std::string::npos) << reviewed.out;
    // A deviation the baseline does not name still fails.
    EXPECT_EQ(run_report({sqlite, "mariadb-x64=" + (expected_dir() / "mariadb.txt").string(), "--check", "--baseline",
                          baseline})
                  .exitStatus,
              1);
}

TEST(Report, AReportCanComeOnStandardInput)
{
    run_result run = run_program({"/bin/sh", "-c", "exec \"$0\" piped-x64=- < \"$1\"", report_binary(),
                                  (expected_dir() / "sqlite.txt").string()},
                                 {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("| piped-x64 | dorvane_test | - | complete | 3 | 2 |  |"), std::string::npos) << run.out;
}

TEST(Report, JsonHoldsTheRecordsAndJudgements)
{
    std::filesystem::path dir = make_test_dir("report_json");
    run_result run =
        run_report({"pg=" + (expected_dir() / "postgresql.txt").string(), "--json", (dir / "report.json").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    const nlohmann::json &pg = json["runs"][0];
    EXPECT_EQ(pg["label"], "pg");
    EXPECT_EQ(pg["data_source"], "postgresql");
    EXPECT_EQ(pg["end"], "error budget");
    EXPECT_EQ(pg["judgements"].size(), 46U);
    EXPECT_EQ(pg["setup_failures"][0]["records"][0]["sqlstate"], "42601");
    EXPECT_EQ(pg["setup_failures"][0]["file"], "src/harness/main.cpp");
}

struct bad_input {
    const char *label;
    std::string content;
    std::string error; // what stderr says, after "FILE:"
};

std::ostream &operator<<(std::ostream &out, const bad_input &c)
{
    return out << c.label;
}

class BadInput : public testing::TestWithParam<bad_input> {};

std::string first_lines(const std::string &text, size_t count)
{
    size_t at = 0;
    for (size_t i = 0; i < count; i++)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

TEST_P(BadInput, IsNamedByFileAndLineAndFailsTheRun)
{
    const bad_input &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("report_bad_") + c.label);
    std::string file = (dir / "report.txt").string();
    write_text(file, c.content);
    run_result run = run_report({"bad=" + file});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "crashed";
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(file + ":" + c.error), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("| phase | pass | type | bad |"), std::string::npos) << "the table is still printed";
}

const std::string SQLITE = read_text(expected_dir() / "sqlite.txt");

INSTANTIATE_TEST_SUITE_P(
    Report, BadInput,
    testing::Values(bad_input{"empty", "", "1: empty report"},
                    bad_input{"cut_short", first_lines(SQLITE, 100), "100: the report stops here, cut short"},
                    bad_input{"cut_inside_a_line", first_lines(SQLITE, 100) + "Inserting c type SQL_C_BIT SQL val",
                              "101: "},
                    bad_input{"line_varnel_never_prints",
                              first_lines(SQLITE, 20) + "hello from somewhere else\n" +
                                  SQLITE.substr(first_lines(SQLITE, 20).size()),
                              "21: varnel never prints this line: hello from somewhere else"},
                    bad_input{"not_text", std::string("connecting to x\n\0\x01\x02", 19), "2: not a text file"}),
    [](const testing::TestParamInfo<bad_input> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Report, ACutReportIsParsedAsFarAsItGoes)
{
    varnel_report::report run = parse_report("cut", "cut.txt", first_lines(SQLITE, 100));
    EXPECT_TRUE(run.cut);
    auto all = judgements(run);
    EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_CHAR")].text, "1/1");
    EXPECT_EQ(all[where(phase::sql_type, false, "SQL_BIT")].result, verdict::not_reached);
    EXPECT_EQ(run_findings_text(run), std::vector<std::string>{"run: report cut short after line 100"});
}

TEST(Report, VersionNamesTheBuild)
{
    run_result run = run_report({"--version"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, std::string("varnel-report ") + VARNEL_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(Report, HelpAnswersWithTheUsage)
{
    run_result run = run_report({"--help"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("LABEL=FILE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--check"), std::string::npos) << run.out;
}

struct usage_error {
    const char *label;
    std::vector<std::string> args;
    std::string error; // what stderr's first line says
};

std::ostream &operator<<(std::ostream &out, const usage_error &c)
{
    return out << c.label;
}

class UsageError : public testing::TestWithParam<usage_error> {};

// A wrong command line ends with status 2 and a hint, before any report is read.
TEST_P(UsageError, ExitsWithTwoAndAHint)
{
    const usage_error &c = GetParam();
    run_result run = run_report(c.args);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnel-report: " + c.error + "\nrun varnel-report --help for usage\n");
}

INSTANTIATE_TEST_SUITE_P(
    Report, UsageError,
    testing::Values(
        usage_error{"no_report", {}, "reports is required"},
        usage_error{"unknown_option", {"a=/dev/null", "--bogus"}, "The following argument was not expected: --bogus"},
        usage_error{"option_without_its_value", {"a=/dev/null", "--html"}, "--html: 1 required TEXT missing"},
        usage_error{"empty_label", {"=/dev/null"}, "=/dev/null: want LABEL=FILE"},
        usage_error{"empty_file", {"a="}, "a=: want LABEL=FILE"},
        usage_error{"duplicate_label",
                    {"a=/dev/null", "b=/dev/null", "a=/nonexistent"},
                    "the label a is given twice (/dev/null and /nonexistent)"}),
    [](const testing::TestParamInfo<usage_error> &paramInfo) { return std::string(paramInfo.param.label); });

// The page in Debian's chromium: the rendered matrix has a row per
// conversion, a column per run and a deviation mark where the judge put one.
TEST(Report, ThePageRendersTheMatrixInABrowser)
{
    const char *chromium = "/usr/bin/chromium";
    if (access(chromium, X_OK) != 0) {
        const char *required = std::getenv("VARNEL_REQUIRE_BROWSER");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << "no chromium";
        GTEST_SKIP() << "no chromium";
    }
    std::filesystem::path dir = make_test_dir("report_page");
    std::string page = (dir / "report.html").string();
    run_result made = run_report({"sqlite-x64=" + (expected_dir() / "sqlite.txt").string(),
                                  "mariadb-x64=" + (expected_dir() / "mariadb.txt").string(),
                                  "postgresql-x64=" + (expected_dir() / "postgresql.txt").string(), "--html", page});
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    std::vector<std::string> browser = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + (dir / "profile").string()};
    if (geteuid() == 0)
        browser.push_back("--no-sandbox");
    std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"HOME", dir.string()}};
    std::vector<std::string> dump = browser;
    dump.insert(dump.end(), {"--dump-dom", "file://" + page});
    run_result dom = run_program(dump, env);
    ASSERT_EQ(dom.exitStatus, 0) << dom.err;

    std::string matrix = dom.out.substr(dom.out.find("<table id=\"matrix\">"));
    matrix.resize(matrix.find("</table>"));
    static const std::regex header(R"(<th>([^<]*)</th>)");
    std::vector<std::string> columns;
    std::string head = matrix.substr(0, matrix.find("</thead>"));
    for (std::sregex_iterator it(head.begin(), head.end(), header), end; it != end; ++it)
        columns.push_back((*it)[1]);
    EXPECT_EQ(columns,
              (std::vector<std::string>{"phase", "pass", "type", "sqlite-x64", "mariadb-x64", "postgresql-x64"}));
    std::string body = matrix.substr(matrix.find("<tbody>"));
    size_t rows = 0;
    for (size_t at = body.find("<tr>"); at != std::string::npos; at = body.find("<tr>", at + 1))
        rows++;
    EXPECT_EQ(rows, 46U);
    auto count = [&](const std::string &needle) {
        size_t n = 0;
        for (size_t at = body.find(needle); at != std::string::npos; at = body.find(needle, at + 1))
            n++;
        return n;
    };
    // SQLite and MariaDB deviate in SQL_C_NUMERIC, both passes; PostgreSQL
    // takes none of the SQL of the twenty C-type cells and the seven steps
    // it reaches.
    EXPECT_EQ(count("<td class=\"deviation\">"), 2U + 2U);
    EXPECT_EQ(count("<td class=\"not-measured\">"), 27U);
    EXPECT_EQ(count("<td class=\"not-reached\">"), 19U);
    EXPECT_EQ(count("<td class=\"conforming\">"), 44U + 44U);
    EXPECT_NE(body.find("<td class=\"deviation\">insert 07009<details>"), std::string::npos);

    std::filesystem::path screenshot = std::filesystem::path(TEST_BUILD_DIR) / "report-screenshot.png";
    std::vector<std::string> shoot = browser;
    shoot.insert(shoot.end(), {"--window-size=1400,2400", "--screenshot=" + screenshot.string(), "file://" + page});
    run_result shot = run_program(shoot, env);
    EXPECT_EQ(shot.exitStatus, 0) << shot.err;
    EXPECT_TRUE(std::filesystem::exists(screenshot));
}

} // namespace
} // namespace varnel_test
