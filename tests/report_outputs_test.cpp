// What varnel-report's outputs say beside the matrix: the driver, DBMS and
// driver manager of each run from its varnel-info sidecar (the real
// varnel-info's too), a sidecar that is none, varnel --portable's notes on
// its SQL, the page in a real browser (summary, sticky header, legend,
// findings grouped by cause, no path of this machine) and the JUnit XML
// read back by a real XML parser.
#include "reading/model.h"
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cctype>
#include <regex>
#include <set>

namespace varnel_test {
namespace {

using varnel_report::verdict;

nlohmann::json sidecar(const std::string &build, const std::string &driver, const std::string &driverVer,
                       const std::string &dbmsVer)
{
    return {{"dsn", "dorvane_test"},
            {"build", build},
            {"varnel_version", "0.1.0"},
            {"date", "2026-12-22T06:16:18Z"},
            {"host", "vm"},
            {"dm_ver", "03.52.0002.0003"},
            {"driver_name", driver},
            {"driver_ver", driverVer},
            {"driver_odbc_ver", "03.00"},
            {"dbms_name", "scripted"},
            {"dbms_ver", dbmsVer},
            {"identifier_quote_char", "`"}};
}

// A real report of the scripted driver, made in a folder of the test's own:
// ctest runs the tests side by side.
std::string scripted_report()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("outputs_report_") + test->test_suite_name() + "_" + test->name();
    for (char &c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    scripted_result made = run_scripted(name, nlohmann::json::array());
    expect_clean_exit(made.run);
    return made.run.out;
}

// "| a | b |": the columns as the terminal's table writes them.
std::string fmt_row(const std::vector<std::string> &columns)
{
    std::string row = "|";
    for (const std::string &c : columns)
        row += " " + c + " |";
    return row;
}

struct sidecar_case {
    const char *label;
    const char *reportName;  // the report's file in the test's folder
    const char *sidecarName; // its sidecar's, "" for none
    bool explicitInfo;       // given with --info rather than found
    std::string row;         // the runs table's columns after "not measured"
};

std::ostream &operator<<(std::ostream &out, const sidecar_case &c)
{
    return out << c.label;
}

class SidecarInTheRunsTable : public testing::TestWithParam<sidecar_case> {};

TEST_P(SidecarInTheRunsTable, OfEveryOutput)
{
    const sidecar_case &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("outputs_sidecar_") + c.label);
    write_text(dir / c.reportName, scripted_report());
    if (*c.sidecarName != '\0')
        write_text(dir / c.sidecarName, sidecar("x64", "libvarnel_scripted_driver.so", "01.00.0000", "7.1").dump(2));
    std::vector<std::string> args = {std::string("s-x64=") + (dir / c.reportName).string(), "--json",
                                     (dir / "report.json").string()};
    if (c.explicitInfo)
        args.insert(args.end(), {"--info", std::string("s-x64=") + (dir / c.sidecarName).string()});
    run_result run = run_report(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("| not measured | driver | DBMS | driver manager | build | date | SQL | read |"),
              std::string::npos)
        << run.out;
    const std::string row = runs_row(run.out, "s-x64");
    EXPECT_TRUE(row.ends_with(std::string(c.row) + " SQLGetData |")) << row;
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    const nlohmann::json &info = json["runs"][0]["info"];
    if (*c.sidecarName == '\0') {
        EXPECT_TRUE(info.is_null()) << info;
        return;
    }
    EXPECT_EQ(info["driver"], "libvarnel_scripted_driver.so 01.00.0000");
    EXPECT_EQ(info["driver_name"], "libvarnel_scripted_driver.so");
    EXPECT_EQ(info["dbms"], "scripted 7.1");
    EXPECT_EQ(info["driver_manager"], "03.52.0002.0003");
    const std::string shown = info["file"];
    EXPECT_TRUE(shown.ends_with(std::string("/") + c.sidecarName) && !shown.starts_with("/")) << shown;
}

const std::string WITH_SIDECAR =
    "| libvarnel_scripted_driver.so 01.00.0000 | scripted 7.1 | 03.52.0002.0003 | x64 | 2026-12-22T06:16:18Z |  |";

INSTANTIATE_TEST_SUITE_P(
    Report, SidecarInTheRunsTable,
    testing::Values(sidecar_case{"beside_the_txt", "run.txt", "run.info.json", false, WITH_SIDECAR},
                    sidecar_case{"beside_any_file", "run.log", "run.log.info.json", false, WITH_SIDECAR},
                    sidecar_case{"given_with_info", "run.txt", "elsewhere.json", true, WITH_SIDECAR},
                    sidecar_case{"none", "run.txt", "", false, "| – | – | – | – | – |  |"}),
    [](const testing::TestParamInfo<sidecar_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The JSON names the sidecar relative to the current directory: run there.
TEST(Report, FileNamesAreRelativeToTheCurrentDirectory)
{
    std::filesystem::path dir = make_test_dir("outputs_relative");
    write_text(dir / "run.txt", scripted_report());
    write_text(dir / "run.info.json", sidecar("x64", "a.so", "1", "1").dump());
    run_result run = run_program({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" s-x64=\"$1/run.txt\" --json report.json",
                                  report_binary(), dir.string()},
                                 {{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("| s-x64 | dorvane_test | run.txt |"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(dir.string()), std::string::npos) << "an absolute path is shown";
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    EXPECT_EQ(json["runs"][0]["file"], "run.txt");
    EXPECT_EQ(json["runs"][0]["info"]["file"], "run.info.json");
}

// Two builds of one data source whose sidecars name other drivers: the
// comparison says so, though every cell agrees.
TEST(Report, BuildsThatReachedOtherDriversAreNamed)
{
    std::filesystem::path dir = make_test_dir("outputs_other_drivers");
    const std::string report = scripted_report();
    for (const char *build : {"x64", "x86"}) {
        write_text(dir / (std::string("s-") + build + ".txt"), report);
        write_text(dir / (std::string("s-") + build + ".info.json"),
                   sidecar(build, build == std::string("x64") ? "liba.so" : "libb.so", "1.0",
                           build == std::string("x64") ? "7.1" : "7.2")
                       .dump(2));
    }
    run_result run = run_report({"s-x64=" + (dir / "s-x64.txt").string(), "s-x86=" + (dir / "s-x86.txt").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("### s-x64 against s-x86 (dorvane_test)\n\nThe builds did not reach the same driver and "
                           "DBMS:\n\n- driver: liba.so 1.0 (s-x64) against libb.so 1.0 (s-x86)\n"
                           "- DBMS: scripted 7.1 (s-x64) against scripted 7.2 (s-x86)\n\nNo differences in the cells."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("The builds differ in 1 of 1 pair."), std::string::npos) << run.out;

    // The same drivers: the builds agree.
    write_text(dir / "s-x86.info.json", sidecar("x86", "liba.so", "1.0", "7.1").dump(2));
    run_result same = run_report({"s-x64=" + (dir / "s-x64.txt").string(), "s-x86=" + (dir / "s-x86.txt").string()});
    EXPECT_NE(same.out.find("(dorvane_test)\n\nNo differences.\n"), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("The builds agree."), std::string::npos) << same.out;
}

// The sidecar the real varnel-info writes against the SQLite data source,
// beside a real report of the same data source.
TEST(Report, ReadsTheSidecarOfTheRealVarnelInfo)
{
    std::filesystem::path dir = make_test_dir("outputs_real_info");
    auto env = write_odbc_config(dir, {sqlite_source(dir)});
    run_result report = run_program({varnel_binary()}, env);
    expect_clean_exit(report);
    run_result info = run_program({tree().varnelInfo}, env);
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    write_text(dir / "sqlite-x64.txt", report.out);
    write_text(dir / "sqlite-x64.info.json", info.out);
    nlohmann::json said = nlohmann::json::parse(info.out);

    run_result run = run_report({"sqlite-x64=" + (dir / "sqlite-x64.txt").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string build = tree().build;
    EXPECT_EQ(said["driver_name"], std::filesystem::path(tree().sqliteDriver).filename().string().substr(3))
        << "the driver names its own file without the lib prefix";
    EXPECT_TRUE(
        runs_row(run.out, "sqlite-x64")
            .ends_with(fmt_row({said["driver_name"].get<std::string>() + " " + said["driver_ver"].get<std::string>(),
                                "SQLite " + said["dbms_ver"].get<std::string>(), said["dm_ver"].get<std::string>(),
                                build, said["date"].get<std::string>(), "", "SQLGetData"})))
        << run.out;
}

struct bad_sidecar {
    const char *label;
    std::string content;
    std::string error; // stderr after "FILE"
};

std::ostream &operator<<(std::ostream &out, const bad_sidecar &c)
{
    return out << c.label;
}

class BadSidecar : public testing::TestWithParam<bad_sidecar> {};

// Like a bad baseline: named with where it goes wrong, exit status 2, and
// nothing on standard output.
TEST_P(BadSidecar, IsAnInputErrorNamedWithItsPosition)
{
    const bad_sidecar &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("outputs_bad_sidecar_") + c.label);
    write_text(dir / "run.txt", scripted_report());
    write_text(dir / "run.info.json", c.content);
    run_result run = run_report({"s-x64=" + (dir / "run.txt").string()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, (dir / "run.info.json").string() + c.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Report, BadSidecar,
    testing::Values(
        bad_sidecar{"cut_short", "{\n  \"dsn\": \"x\",\n  \"build\"",
                    ":3:10: not JSON: syntax error while parsing object separator - unexpected end of input; "
                    "expected ':'"},
        bad_sidecar{"not_an_object", "[1, 2]", ": not a varnel-info sidecar: want a JSON object"},
        bad_sidecar{"a_number_for_text", R"({"driver_name": 3})",
                    ": not a varnel-info sidecar: \"driver_name\" is neither text nor null"},
        bad_sidecar{"another_program_s", R"({"name": "x"})", ": not a varnel-info sidecar: no \"driver_name\""}),
    [](const testing::TestParamInfo<bad_sidecar> &paramInfo) { return std::string(paramInfo.param.label); });

// An empty sidecar, what `varnel-info dsn > dsn.info.json` leaves when the
// connect fails, and one that can't be read leave the run without identity
// with one warning; the report is still written.
TEST(Report, AnEmptyOrUnreadableSidecarIsNoIdentityAndTheReportGoesOn)
{
    std::filesystem::path dir = make_test_dir("outputs_empty_sidecar");
    write_text(dir / "run.txt", scripted_report());
    for (const char *content : {"", " \n"}) {
        write_text(dir / "run.info.json", content);
        run_result run = run_report({"s-x64=" + (dir / "run.txt").string()});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("| phase | pass | type |"), std::string::npos);
        EXPECT_EQ(run.err, "varnel-report: warning: " + (dir / "run.info.json").string() +
                               ": the sidecar of s-x64 is empty (did varnel-info fail?); its run has no identity\n");
    }
    // A folder where the sidecar belongs can't be read as one.
    std::filesystem::remove(dir / "run.info.json");
    std::filesystem::create_directory(dir / "run.info.json");
    run_result run = run_report({"s-x64=" + (dir / "run.txt").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("varnel-report: warning: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("its run has no identity"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Report, InfoForALabelNoReportHasIsAUsageError)
{
    run_result run = run_report({"a=/dev/null", "--info", "b=/dev/null"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err,
              "varnel-report: --info b=/dev/null: no report is labelled b\nrun varnel-report --help for usage\n");
}

// A failure with more records than varnel shows: its details on the page
// say how many it left out, and the report reads without an error.
TEST(Report, AFailureWithRecordsLeftOutSaysHowMany)
{
    nlohmann::json records = nlohmann::json::array();
    for (int i = 0; i < 35; i++)
        records.push_back({{"state", "HY000"}, {"native", i}, {"message", "record " + std::to_string(i)}});
    scripted_result made = run_scripted("outputs_records_left_out",
                                        nlohmann::json::array({fault_at("SQLExecDirect", 3, SQL_ERROR, records)}));
    expect_clean_exit(made.run);
    ASSERT_NE(made.run.out.find("\ndiagnostic records left out: 3\n"), std::string::npos) << made.run.out;
    std::filesystem::path dir = make_test_dir("outputs_records_left_out_page");
    write_text(dir / "s-x64.txt", made.run.out);
    run_result run = run_report({"s-x64=" + (dir / "s-x64.txt").string(), "--html", (dir / "page.html").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(read_text(dir / "page.html").find("3 more records left out"), std::string::npos);
}

// A run that could not be made is a row of the runs table, and an entry of
// the JSON's not_run, in no column, no pair and no count of the cells; a
// bad --not-run is a usage error.
TEST(Report, ARunNotMadeIsARowOfTheRunsTableAlone)
{
    std::filesystem::path dir = make_test_dir("outputs_not_run");
    write_text(dir / "s-x64.txt", scripted_report());
    const std::string why = "this host runs no i386 programs <&> | here";
    run_result run = run_report({"s-x64=" + (dir / "s-x64.txt").string(), "--not-run", "s-x86=" + why, "--html",
                                 (dir / "page.html").string(), "--json", (dir / "report.json").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> rows;
    for (const std::string &line : split_lines(run.out))
        if (line.starts_with("| s-x86 "))
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 1U) << run.out;
    EXPECT_EQ(rows[0],
              "| s-x86 |  |  | not run: this host runs no i386 programs <&> \\| here |  |  |  |  |  |  |  |  |  |  |")
        << run.out;
    EXPECT_NE(run.out.find("\n1 run, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("| phase | pass | type | s-x64 |\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("No data source has runs of both builds"), std::string::npos) << run.out;
    const std::string page = read_text(dir / "page.html");
    EXPECT_NE(page.find("not run: this host runs no i386 programs &lt;&amp;&gt; | here"), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    EXPECT_EQ(json["runs"].size(), 1U);
    EXPECT_EQ(json["not_run"],
              nlohmann::json::parse(R"([{"label": "s-x86", "why": ")" +
                                    std::string("this host runs no i386 programs <&> | here") + R"("}])"));

    for (const auto &[args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--not-run", "s-x64=twice"}, "--not-run s-x64=twice: the label s-x64 is given twice"},
             {{"--not-run", "b=one", "--not-run", "b=two"}, "--not-run b=two: the label b is given twice"},
             {{"--not-run", "b"}, "--not-run b: want LABEL=WHY"},
             {{"--not-run", "=why"}, "--not-run =why: want LABEL=WHY"}}) {
        std::vector<std::string> all = {"s-x64=" + (dir / "s-x64.txt").string()};
        all.insert(all.end(), args.begin(), args.end());
        run_result bad = run_report(all);
        EXPECT_EQ(bad.exitStatus, 2) << error;
        EXPECT_EQ(bad.err, "varnel-report: " + error + "\nrun varnel-report --help for usage\n");
        EXPECT_EQ(bad.out, "") << error;
    }
}

// varnel --portable's notes on the SQL it sends, after "connecting to": kept
// as they are and shown in the runs table; they bind no failure.
TEST(Report, PortableSqlNotesAreKeptAndShown)
{
    std::filesystem::path dir = make_test_dir("outputs_portable");
    std::string report = scripted_report();
    const size_t afterConnecting = report.find('\n') + 1;
    report.insert(afterConnecting, "portable SQL: SQL_REAL refused: TYPE_NAME is empty\nportable SQL: quote as \"\n"
                                   "portable SQL: SQL_BIT as boolean\nportable SQL: SQL_TINYINT as smallint\n"
                                   "portable SQL: SQL_REAL keeps real\nportable SQL: w as varchar(20)\n");
    write_text(dir / "run.txt", report);
    run_result run = run_report({"s-x64=" + (dir / "run.txt").string(), "--json", (dir / "report.json").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(runs_row(run.out, "s-x64")
                    .ends_with("| – | portable: quote \"; 2 driver types; fixed: SQL_REAL; refused: SQL_REAL | "
                               "SQLGetData |"))
        << run.out;
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    EXPECT_EQ(json["runs"][0]["sql_dialect"],
              nlohmann::json::array({"portable SQL: SQL_REAL refused: TYPE_NAME is empty", "portable SQL: quote as \"",
                                     "portable SQL: SQL_BIT as boolean", "portable SQL: SQL_TINYINT as smallint",
                                     "portable SQL: SQL_REAL keeps real", "portable SQL: w as varchar(20)"}));
    varnel_report::report parsed = varnel_report::parse_report("s", "run.txt", report);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        const varnel_report::judgement j = varnel_report::judge(parsed, row);
        EXPECT_EQ(j.result, sound_verdict(row)) << varnel_report::where_of(row) << ": " << j.text;
    }
}

// Under the matrix, the column each run measured SQL_LONGVARBINARY in:
// varnel's own long varchar, a character column whose read-back is
// judged, or a portable run's binary type of the driver's, whose read-back
// as SQL_C_BIT the reference does not define.
TEST(Report, TheMatrixNamesTheColumnOfTheBinaryType)
{
    run_result run = run_report({"sqlite-x64=" + (expected_dir() / "sqlite.txt").string(),
                                 "mariadb-x64=" + (expected_dir() / "mariadb.txt").string(),
                                 "mariadb-portable-x64=" + (expected_dir() / "mariadb-portable.txt").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("\n\nSQL_LONGVARBINARY: the reference defines no conversion of SQL_C_BIT to it, so its "
                           "cells are not defined at best. Its column is long varchar in sqlite-x64, mariadb-x64 (a "
                           "character type: reading it as SQL_C_BIT is the character conversion, which the reference "
                           "defines, and is judged); LONG VARBINARY in mariadb-portable-x64 (the driver's binary type: "
                           "reading it as SQL_C_BIT is not defined either, and the reference answers 07006).\n\n"
                           "## Findings\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("| SQL_C_BIT as SQL type | TRUE | SQL_LONGVARBINARY | ~ 1/1 | ~ 1/1 | ~ 49/1; a binary "
                           "column, to which the reference answers 07006 |"),
              std::string::npos)
        << run.out;
}

// Default and portable runs of one data source in both builds: each run is
// laid beside the run its label names in the other build, never beside a
// run of the other kind of SQL.
TEST(Report, BuildsPairByTheirLabels)
{
    std::filesystem::path dir = make_test_dir("outputs_build_pairs");
    std::string report = scripted_report();
    write_text(dir / "default.txt", report);
    report.insert(report.find('\n') + 1, "portable SQL: quote as \"\n");
    write_text(dir / "portable.txt", report);
    run_result run = run_report({"s-x64=" + (dir / "default.txt").string(), "s-x86=" + (dir / "default.txt").string(),
                                 "s-portable-x64=" + (dir / "portable.txt").string(),
                                 "s-portable-x86=" + (dir / "portable.txt").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> headings;
    for (const std::string &line : split_lines(run.out)) {
        if (line.starts_with("### "))
            headings.push_back(line);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"### s-x64 against s-x86 (dorvane_test)",
                                                  "### s-portable-x64 against s-portable-x86 (dorvane_test)"}))
        << run.out;

    // The build is the label's last token x64 or x86: box-x64-x86 is the
    // 32-bit run of box-x64-x64, whatever the tokens before it say.
    run_result boxes = run_report(
        {"box-x64-x64=" + (dir / "default.txt").string(), "box-x64-x86=" + (dir / "default.txt").string(),
         "x86_box.x64=" + (dir / "portable.txt").string(), "x86_box.x86=" + (dir / "portable.txt").string()});
    ASSERT_EQ(boxes.exitStatus, 0) << boxes.err;
    headings.clear();
    for (const std::string &line : split_lines(boxes.out)) {
        if (line.starts_with("### "))
            headings.push_back(line);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"### box-x64-x64 against box-x64-x86 (dorvane_test)",
                                                  "### x86_box.x64 against x86_box.x86 (dorvane_test)"}))
        << boxes.out;
}

// A run is laid beside a run of the other build only when both were made
// in the same modes, each of varnel's options that changes what a run
// measures: the label's mate, or a run of its data source, made in other
// modes is named, not compared.
struct pairing_case {
    const char *label;
    std::vector<std::pair<std::string, std::vector<std::string>>> runs; // label, varnel's options
    std::vector<std::string> pairs;                                     // the comparison's headings
    std::string agreement;                                              // the summary line's last sentence
    std::vector<std::string> notCompared;                               // its list after the pairs
};

std::ostream &operator<<(std::ostream &out, const pairing_case &c)
{
    return out << c.label;
}

class BuildPairs : public testing::TestWithParam<pairing_case> {};

TEST_P(BuildPairs, OnlyOfTheSameModes)
{
    const pairing_case &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("outputs_pairing_") + c.label);
    std::vector<std::string> args;
    for (const auto &[label, options] : c.runs) {
        scripted_result made =
            run_scripted("outputs_pairing_" + std::string(c.label) + "_" + label, nlohmann::json::array(), options);
        expect_clean_exit(made.run);
        write_text(dir / (label + ".txt"), made.run.out);
        args.push_back(label + "=" + (dir / (label + ".txt")).string());
    }
    args.insert(args.end(), {"--json", (dir / "report.json").string()});
    run_result run = run_report(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> pairs;
    std::vector<std::string> notCompared;
    bool inBuilds = false;
    for (const std::string &line : split_lines(run.out)) {
        inBuilds = inBuilds || line == "## 64-bit against 32-bit";
        if (inBuilds && line.starts_with("### "))
            pairs.push_back(line.substr(4));
        if (inBuilds && line.starts_with("- "))
            notCompared.push_back(line.substr(2));
    }
    EXPECT_EQ(pairs, c.pairs) << run.out;
    EXPECT_EQ(notCompared, c.notCompared) << run.out;
    EXPECT_NE(run.out.find(".\n" + c.agreement + "\n"), std::string::npos) << run.out;
    // The JSON names each run's modes as the options it was made with.
    nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"));
    for (size_t i = 0; i < c.runs.size(); i++)
        EXPECT_EQ(json["runs"][i]["modes"], nlohmann::json(c.runs[i].second)) << c.runs[i].first;
}

const std::vector<std::string> EVERY_MODE = {"--portable", "--sentinels", "--bindcol", "--edges"};

INSTANTIATE_TEST_SUITE_P(
    Report, BuildPairs,
    testing::Values(
        pairing_case{"edges_beside_a_default_run",
                     {{"s-x64", {"--edges"}}, {"s-x86", {}}},
                     {},
                     "No data source has runs of both builds in the same modes.",
                     {"s-x64 (--edges) and s-x86 (no mode)"}},
        // Labels that name no mate: the run of the data source in the same
        // modes.
        pairing_case{"by_data_source_in_the_same_modes",
                     {{"a-x64", {"--edges"}}, {"b-x86", {}}, {"c-x86", {"--edges"}}},
                     {"a-x64 against c-x86 (dorvane_test)"},
                     "The builds agree.",
                     {}},
        pairing_case{"every_mode_counts",
                     {{"p-x64", EVERY_MODE},
                      {"p-x86", {"--portable", "--sentinels", "--bindcol"}},
                      {"q-x64", EVERY_MODE},
                      {"q-x86", EVERY_MODE}},
                     {"q-x64 against q-x86 (dorvane_test)"},
                     "The builds agree.",
                     {"p-x64 (--portable --sentinels --bindcol --edges) and p-x86 (--portable --sentinels --bindcol)"}},
        // The execution path is a mode too: a prepared run pairs only with
        // a prepared one.
        pairing_case{"prepared_only_beside_prepared",
                     {{"r-x64", {"--prepare"}}, {"r-x86", {}}, {"s-x64", {"--prepare"}}, {"s-x86", {"--prepare"}}},
                     {"s-x64 against s-x86 (dorvane_test)"},
                     "The builds agree.",
                     {"r-x64 (--prepare) and r-x86 (no mode)"}}),
    [](const testing::TestParamInfo<pairing_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The Edge values section's expected column holds the reference's outcome
// where every run expects the same; where the runs' columns hold other
// values, and so expect other outcomes, each cell names its own. SQLite
// keeps 0.5 in the SQL_SMALLINT column, which reads back with 01S07 and
// 0; MariaDB rounds it to 1, which reads back as 1.
struct edge_expectation_case {
    const char *label;
    std::vector<std::string> reports; // of tests/expected, labelled by their order
    std::string row;                  // of reading / SQL_SMALLINT 0.5
};

std::ostream &operator<<(std::ostream &out, const edge_expectation_case &c)
{
    return out << c.label;
}

class EdgeExpectations : public testing::TestWithParam<edge_expectation_case> {};

TEST_P(EdgeExpectations, StandWhereTheRunsShareThem)
{
    const edge_expectation_case &c = GetParam();
    std::vector<std::string> args;
    for (size_t i = 0; i < c.reports.size(); i++)
        args.push_back("r" + std::to_string(i) + "-x64=" + (expected_dir() / c.reports[i]).string());
    run_result run = run_report(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const size_t at = run.out.find("\n| reading | SQL_SMALLINT 0.5 |");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Report, EdgeExpectations,
    testing::Values(edge_expectation_case{"one_for_all",
                                          {"sqlite-edges.txt", "sqlite-edges.txt"},
                                          "| reading | SQL_SMALLINT 0.5 | 01S07, 0 | ✗ read 0 | ✗ read 0 |"},
                    edge_expectation_case{"each_its_own",
                                          {"sqlite-edges.txt", "mariadb-edges.txt"},
                                          "| reading | SQL_SMALLINT 0.5 | by run | ✗ read 0; expected 01S07, 0 | read "
                                          "1 (the column holds 1); expected 1, no SQLSTATE |"}),
    [](const testing::TestParamInfo<edge_expectation_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A pair of runs that measured nothing does not agree: there is nothing
// to agree on.
TEST(Report, RunsThatMeasuredNothingAreSaidToHaveMeasuredNothing)
{
    scripted_result refused = run_scripted(
        "outputs_nothing_measured",
        nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR,
                                        nlohmann::json::array({{{"state", "28000"}, {"message", "Access denied"}}}))}));
    expect_clean_exit(refused.run);
    std::filesystem::path dir = make_test_dir("outputs_nothing_measured_report");
    write_text(dir / "refused.txt", refused.run.out);
    const std::string file = (dir / "refused.txt").string();
    run_result run = run_report({"r-x64=" + file, "r-x86=" + file});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("2 runs, 92 cells: 0 conform, 0 deviate, 0 not defined, 92 not measured, 0 not reached.\n"
                           "Nothing measured.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("agree"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("### r-x64 against r-x86 (dorvane_test)\n\nNothing measured in either build.\n"),
              std::string::npos)
        << run.out;

    // Beside a pair that measured, the one that did not is counted apart.
    const std::string sqlite = (expected_dir() / "sqlite.txt").string();
    run_result mixed = run_report({"r-x64=" + file, "r-x86=" + file, "s-x64=" + sqlite, "s-x86=" + sqlite});
    ASSERT_EQ(mixed.exitStatus, 0) << mixed.err;
    EXPECT_NE(mixed.out.find(".\nThe builds agree. 1 pair measured nothing.\n"), std::string::npos) << mixed.out;
}

size_t count_of(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

// The expected reports of SQLite, MariaDB and PostgreSQL in a folder of
// their own, SQLite's with a sidecar.
std::vector<std::string> expected_reports(const std::filesystem::path &folder)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> inputs;
    for (const char *name : {"sqlite", "mariadb", "postgresql"}) {
        const std::filesystem::path file = folder / (std::string(name) + "-x64.txt");
        write_text(file, read_text(expected_dir() / (std::string(name) + ".txt")));
        inputs.push_back(std::string(name) + "-x64=" + file.string());
    }
    write_text(folder / "sqlite-x64.info.json", sidecar("x64", "sqlite3odbc.so", "0.9998", "3.39.3").dump(2));
    return inputs;
}

// What a person sees of the page in Debian's chromium. A script added to a
// copy of the page scrolls into the matrix and writes down where its
// header row stands, against the top of the matrix's box, and how it is
// positioned.
// The page's contents link the summary, the runs and every section's
// heading, each to an id the page has; a conforming cell's details name
// the failure its step expects ("expected: 42S01"), not "diagnostics".
TEST(Report, ThePagesContentsLinkEverySectionAndAGreenCellHasNoDiagnostics)
{
    std::filesystem::path dir = make_test_dir("outputs_page_contents");
    std::vector<std::string> args = expected_reports(dir / "reports");
    const std::string page = (dir / "report.html").string();
    args.insert(args.end(), {"--html", page});
    run_result made = run_report(args);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string html = read_text(page);
    const size_t nav = html.find("<nav id=\"contents\">");
    ASSERT_NE(nav, std::string::npos);
    EXPECT_LT(nav, html.find("<p id=\"summary\">"));
    const std::string contents = html.substr(nav, html.find("</nav>", nav) - nav);
    size_t links = 0;
    for (size_t at = contents.find("href=\"#"); at != std::string::npos; at = contents.find("href=\"#", at + 1)) {
        const std::string id = contents.substr(at + 7, contents.find('"', at + 7) - at - 7);
        EXPECT_NE(html.find("id=\"" + id + "\""), std::string::npos) << "a link to no id: " << id;
        links++;
    }
    size_t headings = 0;
    for (size_t at = html.find("<h2"); at != std::string::npos; at = html.find("<h2", at + 1))
        headings++;
    EXPECT_EQ(links, headings + 2) << "the summary, the runs and every section";
    // SQLite's first step meets the table of the C-type phase: expected, and
    // its cell conforms with the failure in its details.
    EXPECT_NE(html.find("<details class=\"expected\"><summary>expected: 42S01</summary>"), std::string::npos);
    for (size_t at = html.find("<td class=\"conforming"); at != std::string::npos;
         at = html.find("<td class=\"conforming", at + 1)) {
        const std::string td = html.substr(at, html.find("</td>", at) - at);
        EXPECT_EQ(td.find("<summary>diagnostics</summary>"), std::string::npos) << td;
    }
}

// Every link of a page of every mode goes to an id of the page, and each
// cell that links to its finding is among that finding's links: the
// matrix's, the edge values', and the Arrays, Read as and Descriptions
// sections' deviations.
TEST(Report, EveryLinkOfThePageGoesToAnIdOfItAndBack)
{
    std::filesystem::path dir = make_test_dir("outputs_page_links");
    std::vector<std::string> args;
    for (const char *name :
         {"sqlite-arrays", "mariadb-describe", "sqlite-all-types-x64", "mariadb-edges", "sqlite-prepare", "sqlite"})
        args.push_back(std::string(name) + (std::string(name).ends_with("-x64") ? "" : "-x64") + "=" +
                       (expected_dir() / (std::string(name) + ".txt")).string());
    const std::string page = (dir / "report.html").string();
    args.insert(args.end(), {"--html", page});
    run_result made = run_report(args);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string html = read_text(page);
    std::set<std::string> ids;
    static const std::regex id(R"re( id="([^"]+)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it)
        EXPECT_TRUE(ids.insert((*it)[1]).second) << "two elements of id " << (*it)[1];
    size_t links = 0;
    static const std::regex href(R"re(href="#([^"]+)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
        links++;
        EXPECT_EQ(ids.count((*it)[1]), 1U) << "a link to no id: " << (*it)[1];
    }
    // A cell's link to its finding, and the finding's link back.
    static const std::regex back(R"re(id="([^"]+)"><a class="to-finding" href="#([^"]+)")re");
    std::map<std::string, size_t> bySection;
    for (std::sregex_iterator it(html.begin(), html.end(), back), end; it != end; ++it) {
        const std::string cell = (*it)[1];
        const std::string finding = (*it)[2];
        const size_t at = html.find("id=\"" + finding + "\"");
        ASSERT_NE(at, std::string::npos) << finding;
        const std::string entry = html.substr(at, html.find("</li>\n", at) - at); // one entry a line
        EXPECT_NE(entry.find("href=\"#" + cell + "\""), std::string::npos) << cell << " is not among " << finding;
        bySection[cell.substr(0, cell.find('-'))]++;
    }
    for (const char *section : {"cell", "edge", "array", "read", "description"})
        EXPECT_GT(bySection[section], 0U) << "no linked cell of " << section;
    EXPECT_GT(links, 100U);
}

TEST(Report, ThePageSumsUpKeepsItsHeaderInViewAndGroupsFindings)
{
    const char *chromium = "/usr/bin/chromium";
    if (access(chromium, X_OK) != 0) {
        const char *required = std::getenv("VARNEL_REQUIRE_BROWSER");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << "no chromium";
        GTEST_SKIP() << "no chromium";
    }
    std::filesystem::path dir = make_test_dir("outputs_page");
    std::vector<std::string> args = expected_reports(dir / "reports");
    std::filesystem::create_directories(dir / "page");
    const std::string page = (dir / "page" / "report.html").string();
    args.insert(args.end(), {"--html", page});
    run_result made = run_report(args);
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    std::string probe = read_text(page);
    // The matrix scrolls in a box of its own, no taller than the window:
    // the page brings the box into view, the box scrolls down to row 40.
    probe.insert(probe.rfind("</body>"), R"(<script>
var th = document.querySelector("#matrix thead th");
var box = document.getElementById("matrix-box");
box.scrollIntoView();
var row = document.querySelectorAll("#matrix tbody tr")[40];
box.scrollTop = row.offsetTop;
var p = document.createElement("pre");
p.id = "probe";
p.textContent = JSON.stringify({position: getComputedStyle(th).position,
                                top: th.getBoundingClientRect().top - Math.max(0, box.getBoundingClientRect().top),
                                scrolled: window.scrollY + box.scrollTop});
document.body.appendChild(p);
</script>)");
    write_text(dir / "page" / "probe.html", probe);

    std::vector<std::string> browser = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--window-size=1200,700",
                                        "--user-data-dir=" + (dir / "profile").string(),
                                        "--dump-dom",
                                        "file://" + (dir / "page" / "probe.html").string()};
    if (geteuid() == 0)
        browser.insert(browser.begin() + 1, "--no-sandbox");
    run_result dom = run_program(browser, {{"PATH", "/usr/bin:/bin"}, {"HOME", dir.string()}});
    ASSERT_EQ(dom.exitStatus, 0) << dom.err;
    const std::string &html = dom.out;

    // The header row is sticky and, scrolled into the matrix, at the top.
    static const std::regex probed(R"re(<pre id="probe">([^<]*)</pre>)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, probed)) << html;
    std::string said = m[1];
    for (auto [entity, text] : {std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (size_t at = said.find(entity); at != std::string::npos; at = said.find(entity))
            said.replace(at, std::string(entity).size(), text);
    }
    nlohmann::json header = nlohmann::json::parse(said);
    EXPECT_EQ(header["position"], "sticky");
    EXPECT_GT(header["scrolled"].get<double>(), 300.0) << "the page did not scroll";
    EXPECT_NEAR(header["top"].get<double>(), 0.0, 1.0) << "the header row scrolled away";

    // The summary's numbers add up to the cells, and the cells to the matrix.
    std::map<std::string, size_t> counts;
    static const std::regex count(R"re(data-count="([a-z-]+)">(\d+)</span>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), count), end; it != end; ++it)
        counts[(*it)[1]] = std::stoul((*it)[2]);
    EXPECT_EQ(counts["runs"], 3U);
    EXPECT_EQ(counts["cells"], 3U * varnel_report::matrix_rows().size());
    EXPECT_EQ(counts["conforming"] + counts["deviation"] + counts["not-defined"] + counts["not-measured"] +
                  counts["not-reached"],
              counts["cells"]);
    std::string matrix = html.substr(html.find("<table id=\"matrix\">"));
    matrix.resize(matrix.find("</table>"));
    for (const char *v : {"conforming", "deviation", "not-defined", "not-measured", "not-reached"}) {
        const std::regex cell(std::string("<td class=\"") + v + "\"[ >]");
        EXPECT_EQ(static_cast<size_t>(
                      std::distance(std::sregex_iterator(matrix.begin(), matrix.end(), cell), std::sregex_iterator())),
                  counts[v])
            << v;
    }
    EXPECT_EQ(counts["deviation"], 4U);
    EXPECT_NE(html.find("No data source has runs of both builds."), std::string::npos);

    // The runs table names SQLite's driver from its sidecar, each file
    // relative to the page's folder, and no path of this machine shows.
    EXPECT_NE(html.find("<td>../reports/sqlite-x64.txt</td><td>complete</td><td>3</td><td>2</td><td></td>"
                        "<td>sqlite3odbc.so 0.9998</td><td>scripted 3.39.3</td><td>03.52.0002.0003</td>"
                        "<td>x64</td><td>2026-12-22T06:16:18Z</td>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find(dir.string()), std::string::npos);
    EXPECT_EQ(html.find(source_dir().string()), std::string::npos);
    EXPECT_EQ(html.find("/work/"), std::string::npos);

    // A swatch for every verdict and the known deviation; "1/1" explained.
    std::string legend = html.substr(html.find("<div id=\"legend\">"));
    legend.resize(legend.find("</div>"));
    EXPECT_EQ(count_of(legend, "<span class=\"swatch "), 6U);
    EXPECT_NE(legend.find("1/1 is the value 1 with the indicator 1"), std::string::npos) << legend;

    // PostgreSQL's one cause is one entry holding its 27 cells; SQLite's
    // two cells of insert 07009 are one entry too.
    std::string findings = html.substr(html.find("<ul id=\"findings\">"));
    findings.resize(findings.find("</ul>\n"));
    EXPECT_NE(
        findings.find(
            "<li id=\"finding-3\"><details class=\"group\"><summary>postgresql-x64: SQL not accepted: 42601 ERROR: "
            "syntax error at or near \"`\";\nError while executing the query: 27 cells not measured"
            "</summary><ul><li>C type as SQL_BIT / TRUE: SQL_C_BIT, SQL_C_TINYINT,"),
        std::string::npos)
        << findings;
    EXPECT_NE(findings.find("<summary>sqlite-x64: insert 07009: 2 cells — [SQLite]unsupported parameter type</summary>"
                            "<ul><li>C type as SQL_BIT / TRUE: "
                            "SQL_C_NUMERIC</li><li>C type as SQL_BIT / FALSE: SQL_C_NUMERIC</li></ul> <span "
                            "class=\"cells\">cells: <a href=\"#cell-1-7\">TRUE SQL_C_NUMERIC</a>, <a "
                            "href=\"#cell-1-17\">FALSE SQL_C_NUMERIC</a></span>"),
              std::string::npos)
        << findings;
    EXPECT_EQ(count_of(findings, "<li"), 3U + 3U + 4U + 1U) << findings;
}

// The page at a window's width, as Debian's chromium lays it out: the
// runs table and the matrix scroll sideways inside their own boxes, the
// page never does; at 800 px six runs show beside the matrix's pinned
// columns, and scrolled to its last run, the matrix keeps its phase, pass
// and type columns in view. No run's label is broken: each stands on one
// line in the runs table, and a column's head holds the run's number with
// the label cut short, whole in the tooltip; no date is clipped. Each
// finding links to its cells and each of them back to it, and following a
// link brings the cell into view, not under a pinned column. No heading
// stands without a section; the title names the data sources. A
// screenshot of each width is kept in the build tree
// (report-page-WIDTH.png); the 1,400 px one is the README's docs/page.png,
// which VARNEL_UPDATE_EXPECTED=1 writes.
class PageAtWidth : public testing::TestWithParam<int> {};

// The width and height of a PNG file, from its IHDR chunk.
std::pair<uint32_t, uint32_t> png_size(const std::filesystem::path &file)
{
    const std::string bytes = read_text(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto word = [&](size_t at) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; k++)
            w = (w << 8) | static_cast<unsigned char>(bytes[at + k]);
        return w;
    };
    return {word(16), word(20)};
}

TEST_P(PageAtWidth, ShowsSixRunsKeepsLabelsWholeAndLinksFindingsToCells)
{
    const int width = GetParam();
    const char *chromium = "/usr/bin/chromium";
    if (access(chromium, X_OK) != 0) {
        const char *required = std::getenv("VARNEL_REQUIRE_BROWSER");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << "no chromium";
        GTEST_SKIP() << "no chromium";
    }
    std::filesystem::path dir = make_test_dir("outputs_page_" + std::to_string(width));
    std::vector<std::string> args;
    for (const char *name : {"sqlite", "mariadb", "postgresql", "sqlite-portable", "mariadb-portable",
                             "postgresql-portable", "sqlite-edges", "mariadb-edges"})
        args.push_back(std::string(name) + "-x64=" + (expected_dir() / (std::string(name) + ".txt")).string());
    args.push_back("varnel-postgresql-portable-edges-x64=" +
                   (expected_dir() / "postgresql-portable-edges.txt").string());
    // The default run is the same in both builds: SQLite's is its 32-bit
    // run too, and its findings are both builds'.
    args.push_back("sqlite-x86=" + (expected_dir() / "sqlite.txt").string());
    const std::string page = (dir / "report.html").string();
    args.insert(args.end(), {"--html", page});
    run_result made = run_report(args);
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    std::string probe = read_text(page);
    probe.insert(probe.rfind("</body>"), R"js(<script>
var box = document.getElementById("matrix-box");
var runsBox = document.getElementById("runs-box");
function edges(e) { var b = e.getBoundingClientRect(); return {left: b.left, right: b.right, top: b.top, bottom: b.bottom}; }
// The lines of an element's own text, its last text node.
function lines(e) {
  var text = e.lastChild;
  while (text && text.nodeType != Node.TEXT_NODE) text = text.previousSibling;
  if (!text) return 0;
  var r = document.createRange(); r.selectNodeContents(text); return r.getClientRects().length;
}
box.scrollIntoView();
var type = document.querySelector("#matrix tbody tr td:nth-child(3)");
// Unscrolled: the run columns wholly in the box, right of the type column.
var shown = 0;
document.querySelectorAll("#matrix thead th.run").forEach(function (th) {
  var b = th.getBoundingClientRect();
  if (b.left >= type.getBoundingClientRect().right - 1 && b.right <= box.getBoundingClientRect().right + 1) shown++;
});
var broken = [];
document.querySelectorAll("#runs td.run").forEach(function (td) { if (lines(td) != 1) broken.push(td.textContent); });
var heads = [];
document.querySelectorAll("#matrix thead th.run").forEach(function (th) {
  var label = th.querySelector(".label");
  // Cut short with an ellipsis, the label is one box of one line.
  var oneLine = label.getBoundingClientRect().height < 1.6 * parseFloat(getComputedStyle(label).fontSize);
  if (!oneLine || th.title != label.textContent) broken.push("head " + th.title);
  heads.push(th.querySelector(".key").textContent + " " + th.title);
});
var clipped = [];
document.querySelectorAll("#runs tbody td:nth-child(12)").forEach(function (td) {
  if (td.scrollWidth > td.clientWidth + 1 || lines(td) != 1) clipped.push(td.textContent);
});
// The contents' links, the summary's lines, the findings of both builds,
// and the hint of a run whose SQL was refused.
var missing = [], contents = 0;
document.querySelectorAll("#contents a").forEach(function (a) {
  contents++;
  if (!document.getElementById(a.getAttribute("href").slice(1))) missing.push(a.getAttribute("href"));
});
var summaryLines = document.getElementById("summary").innerText.split("\n");
var bothBuilds = [];
document.querySelectorAll("#findings > li").forEach(function (li) {
  var head = li.querySelector("summary") || li;
  if (head.textContent.indexOf("sqlite-x64 and sqlite-x86: ") == 0)
    bothBuilds.push(Array.from(li.querySelectorAll(".cells a")).map(function (a) { return a.getAttribute("href"); }));
});
var portableHint = Array.from(document.querySelectorAll("#runs td")).filter(function (td) {
  return td.textContent.indexOf("varnel --portable takes the data source's own SQL") >= 0;
}).length;
// A conforming cell's details name what its step expected.
var notes = {};
document.querySelectorAll("#matrix td.conforming details > summary").forEach(function (s) {
  notes[s.textContent] = (notes[s.textContent] || 0) + 1;
});
// Each finding's links go to cells that link back to it.
var links = 0, wrong = [];
document.querySelectorAll("#findings > li").forEach(function (li) {
  li.querySelectorAll(".cells a").forEach(function (a) {
    links++;
    var cell = document.getElementById(a.getAttribute("href").slice(1));
    var back = cell && cell.querySelector("a.to-finding");
    if (!back || back.getAttribute("href") != "#" + li.id || cell.title.indexOf("finding: ") != 0)
      wrong.push(a.getAttribute("href"));
  });
});
var linkedCells = 0;
document.querySelectorAll("a.to-finding").forEach(function (a) {
  linkedCells++;
  var cell = a.closest("td");
  var li = document.getElementById(a.getAttribute("href").slice(1));
  if (!li || !li.querySelector('.cells a[href="#' + cell.id + '"]')) wrong.push(cell.id);
});
// Following the last finding's last link into the matrix.
var all = document.querySelectorAll('#findings .cells a[href^="#cell-"]');
var target = all[all.length - 1].getAttribute("href").slice(1);
location.hash = "#" + target;
var followed = {cell: edges(document.getElementById(target)), box: edges(box),
                type: edges(type), head: edges(document.querySelector("#matrix thead th")), target: target};
box.scrollTop = 0;
var scrollable = box.scrollWidth > box.clientWidth;
box.scrollLeft = box.scrollWidth;
runsBox.scrollLeft = runsBox.scrollWidth;
var empty = [];
document.querySelectorAll("h1, h2, h3").forEach(function (h) {
  // A heading and then one of its own level or above: nothing between.
  var next = h.nextElementSibling;
  if (!next || (/^H[1-3]$/.test(next.tagName) && next.tagName <= h.tagName)) empty.push(h.textContent);
});
var p = document.createElement("pre");
p.id = "probe";
p.textContent = JSON.stringify({
  window: window.innerWidth, page: document.documentElement.scrollWidth, scrollable: scrollable,
  scrolledBy: box.scrollLeft, box: edges(box), runsBox: edges(runsBox), shown: shown, broken: broken,
  heads: heads, clipped: clipped, notes: notes, missing: missing, contents: contents,
  summaryLines: summaryLines, bothBuilds: bothBuilds, portableHint: portableHint, links: links, linkedCells: linkedCells, wrong: wrong, followed: followed,
  phase: edges(document.querySelector("#matrix tbody tr td:nth-child(1)")),
  pass: edges(document.querySelector("#matrix tbody tr td:nth-child(2)")),
  type: edges(type),
  lastRun: edges(document.querySelector("#matrix thead th:last-child")),
  sql: edges(document.querySelector("#runs thead th:last-child")),
  empty: empty, title: document.title});
document.body.appendChild(p);
</script>)js");
    write_text(dir / "probe.html", probe);

    std::vector<std::string> browser = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--hide-scrollbars",
                                        "--window-size=" + std::to_string(width) + ",900",
                                        "--user-data-dir=" + (dir / "profile").string()};
    if (geteuid() == 0)
        browser.insert(browser.begin() + 1, "--no-sandbox");
    const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"HOME", dir.string()}};
    std::vector<std::string> dump = browser;
    dump.insert(dump.end(), {"--dump-dom", "file://" + (dir / "probe.html").string()});
    run_result dom = run_program(dump, env);
    ASSERT_EQ(dom.exitStatus, 0) << dom.err;
    static const std::regex probed(R"re(<pre id="probe">([^<]*)</pre>)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dom.out, m, probed)) << dom.out;
    std::string said = m[1];
    for (auto [entity, text] : {std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (size_t at = said.find(entity); at != std::string::npos; at = said.find(entity))
            said.replace(at, std::string(entity).size(), text);
    }
    const nlohmann::json laid = nlohmann::json::parse(said);
    auto at = [&](const char *what, const char *edge) { return laid[what][edge].get<double>(); };

    EXPECT_EQ(laid["title"], "varnel-report: dorvane_test, mariadb, postgresql");
    EXPECT_EQ(laid["empty"], nlohmann::json::array()) << "headings without a section";
    EXPECT_LE(laid["page"].get<double>(), laid["window"].get<double>()) << "the page itself scrolls sideways";
    EXPECT_TRUE(laid["scrollable"].get<bool>()) << "nine runs fit: the test shows nothing";
    EXPECT_GT(laid["scrolledBy"].get<double>(), 100.0);
    EXPECT_GE(laid["shown"].get<int>(), 6) << said;

    // Labels whole, on one line; the runs' numbers head their columns.
    EXPECT_EQ(laid["broken"], nlohmann::json::array()) << said;
    EXPECT_EQ(laid["clipped"], nlohmann::json::array()) << said;
    EXPECT_EQ(laid["heads"].size(), 10U);
    EXPECT_EQ(laid["heads"][8], "9 varnel-postgresql-portable-edges-x64");

    // The contents link to what is there: the summary, the runs and each
    // section. The summary has a line for the cells, one for the edge
    // values and one for the builds.
    EXPECT_EQ(laid["missing"], nlohmann::json::array()) << said;
    EXPECT_GE(laid["contents"].get<int>(), 6);
    ASSERT_EQ(laid["summaryLines"].size(), 3U) << laid["summaryLines"];
    EXPECT_TRUE(laid["summaryLines"][0].get<std::string>().starts_with("10 runs, 460 cells: ")) << said;
    EXPECT_TRUE(laid["summaryLines"][1].get<std::string>().starts_with("126 edge values: ")) << said;
    EXPECT_EQ(laid["summaryLines"][2], "The builds agree.");
    // SQLite's finding of both builds is listed once, and links to the
    // cells of both columns.
    ASSERT_EQ(laid["bothBuilds"].size(), 1U) << said;
    const std::string bothLinks = laid["bothBuilds"][0].dump();
    EXPECT_NE(bothLinks.find("#cell-1-"), std::string::npos) << bothLinks;
    EXPECT_NE(bothLinks.find("#cell-10-"), std::string::npos) << bothLinks;
    // PostgreSQL's run of MySQL's SQL names --portable as the next thing to
    // try.
    EXPECT_EQ(laid["portableHint"], 1) << said;

    // The first cells of a run met the table of the C-type phase there
    // already: expected, and said so, as each driver words it (MariaDB
    // 42S01, PostgreSQL 42P07, SQLite HY000).
    for (const auto &[name, count] : laid["notes"].items())
        EXPECT_TRUE(name.starts_with("expected: ")) << name;
    EXPECT_GT(laid["notes"].value("expected: 42S01", 0), 0) << laid["notes"];
    EXPECT_GT(laid["notes"].value("expected: 42P07", 0), 0) << laid["notes"];

    // Findings and cells link both ways: SQLite's two cells of insert
    // 07009 among them, and the edge values'.
    EXPECT_EQ(laid["wrong"], nlohmann::json::array()) << said;
    EXPECT_GT(laid["links"].get<int>(), 40);
    EXPECT_EQ(laid["links"], laid["linkedCells"]) << "a cell links to a finding that does not link to it";
    // The cell a link goes to is in the box and right of the pinned
    // columns, below the header row.
    const nlohmann::json &f = laid["followed"];
    auto followed = [&](const char *what, const char *edge) { return f[what][edge].get<double>(); };
    EXPECT_GE(followed("cell", "left"), followed("type", "right") - 1.0) << f;
    EXPECT_LE(followed("cell", "right"), followed("box", "right") + 1.0) << f;
    EXPECT_GE(followed("cell", "top"), followed("head", "bottom") - 1.0) << f;
    EXPECT_LE(followed("cell", "bottom"), followed("box", "bottom") + 1.0) << f;

    // Scrolled to the last run, the first column stands at the box's left
    // edge and the type column beside it; the last run is in the box, right
    // of the type column, not under it.
    EXPECT_NEAR(at("phase", "left"), at("box", "left"), 2.0) << said;
    EXPECT_NEAR(at("pass", "left"), at("phase", "right"), 1.0) << said;
    EXPECT_NEAR(at("type", "left"), at("pass", "right"), 1.0) << said;
    EXPECT_LE(at("type", "right"), at("box", "right")) << said;
    EXPECT_GE(at("lastRun", "left"), at("type", "right") - 1.0) << said;
    EXPECT_LE(at("lastRun", "right"), at("box", "right") + 1.0) << said;
    // The runs table's last column, SQL, is reachable inside its box.
    EXPECT_GE(at("sql", "left"), at("runsBox", "left")) << said;
    EXPECT_LE(at("sql", "right"), at("runsBox", "right") + 1.0) << said;

    const std::filesystem::path screenshot =
        tree().buildDir / "tests" / ("report-page-" + std::to_string(width) + ".png");
    std::filesystem::remove(screenshot);
    // The screenshot: the page at its top, both boxes scrolled to their
    // last column, in a window tall enough to show the matrix too.
    std::string scrolled = read_text(page);
    scrolled.insert(scrolled.rfind("</body>"), R"js(<script>
var box = document.getElementById("matrix-box");
box.scrollLeft = box.scrollWidth;
box.scrollTop = 300;
document.getElementById("runs-box").scrollLeft = document.getElementById("runs-box").scrollWidth;
</script>)js");
    write_text(dir / "scrolled.html", scrolled);
    std::vector<std::string> shoot = browser;
    shoot.insert(shoot.end(), {"--window-size=" + std::to_string(width) + ",1700",
                               "--screenshot=" + screenshot.string(), "file://" + (dir / "scrolled.html").string()});
    run_result shot = run_program(shoot, env);
    EXPECT_EQ(shot.exitStatus, 0) << shot.err;
    ASSERT_TRUE(std::filesystem::exists(screenshot)) << screenshot;
    if (width != 1400)
        return;
    const std::filesystem::path readmeShot = source_dir() / "docs" / "page.png";
    const char *update = std::getenv("VARNEL_UPDATE_EXPECTED");
    if (update != nullptr && std::string(update) == "1")
        std::filesystem::copy_file(screenshot, readmeShot, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(png_size(readmeShot), png_size(screenshot))
        << "docs/page.png is not this test's screenshot: VARNEL_UPDATE_EXPECTED=1 writes it";
}

INSTANTIATE_TEST_SUITE_P(Report, PageAtWidth, testing::Values(800, 1400),
                         [](const testing::TestParamInfo<int> &paramInfo) {
                             return std::to_string(paramInfo.param) + "px";
                         });

// The Markdown groups the findings as the page does.
TEST(Report, TheTerminalGroupsFindingsByCause)
{
    std::filesystem::path dir = make_test_dir("outputs_grouped");
    run_result run = run_report(expected_reports(dir));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("\n- postgresql-x64: SQL not accepted: 42601 ERROR: syntax error at or near \"`\"; "
                           "Error while executing the query: 27 cells not measured\n"
                           "  - C type as SQL_BIT / TRUE: SQL_C_BIT, SQL_C_TINYINT, SQL_C_SHORT, SQL_C_LONG, "
                           "SQL_C_SBIGINT, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_NUMERIC, SQL_C_DEFAULT, SQL_C_CHAR\n"
                           "  - C type as SQL_BIT / FALSE: SQL_C_BIT,"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  - SQL_C_BIT as SQL type / TRUE: SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_LONG, "
                           "SQL_BIGINT, SQL_FLOAT, SQL_DOUBLE\n- postgresql-x64: run: ended by the error budget\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(count_of(run.out, "insert 42601\n"), 0U) << "a line per cell";
    // A finding of failed calls carries the driver's first message.
    EXPECT_NE(run.out.find("\n- mariadb-x64: insert 22003: 2 cells — [ma-3.1.15][10.11.19-MariaDB-0+deb12u1]Numeric "
                           "value out of range\n"),
              std::string::npos)
        << run.out;
}

std::string xpath(const std::string &file, const std::string &expression)
{
    run_result run = run_program({"/usr/bin/xmllint", "--xpath", expression, file}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(run.exitStatus, 0) << expression << ": " << run.err;
    if (run.out.ends_with('\n'))
        run.out.pop_back();
    return run.out;
}

// JUnit XML, read back with libxml2's xmllint: a suite per run, a case per
// cell, each deviation a failure and every other verdict but conforming a
// skip, counted against the judge's own matrix.
TEST(Report, JUnitHoldsASuitePerRunAndACasePerCell)
{
    std::filesystem::path dir = make_test_dir("outputs_junit");
    std::vector<std::string> args = expected_reports(dir);
    // A driver message with markup characters, a control character and a
    // byte that is no UTF-8, in a deviation of the scripted driver.
    scripted_result made = run_scripted(
        "outputs_junit_scripted",
        nlohmann::json::array({fault_at("SQLBindParameter", 44, SQL_ERROR,
                                        nlohmann::json::array({{{"state", "HY004"}, {"message", "bad type"}}}))}));
    expect_clean_exit(made.run);
    const size_t message = made.run.out.find("bad type");
    ASSERT_NE(message, std::string::npos) << made.run.out;
    // U+009B, CSI, in its UTF-8 form: a C1 control character.
    made.run.out.replace(message, 8,
                         "bad <type> & \"x\" 'y' \x01 \xe9 \xc2\x9b"
                         "31m");
    write_text(dir / "scripted-x64.txt", made.run.out);
    args.push_back("scripted-x64=" + (dir / "scripted-x64.txt").string());
    // A run that never connected.
    scripted_result refused = run_scripted(
        "outputs_junit_refused",
        nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR,
                                        nlohmann::json::array({{{"state", "28000"}, {"message", "Access denied"}}}))}));
    expect_clean_exit(refused.run);
    write_text(dir / "refused-x64.txt", refused.run.out);
    args.push_back("refused-x64=" + (dir / "refused-x64.txt").string());
    // One of SQLite's two deviations is known, with its reason.
    const std::string reason = "SQLite's driver binds no SQL_C_NUMERIC";
    nlohmann::json baseline = {{"deviations",
                                {{{"run", "sqlite-x64"},
                                  {"where", "C type as SQL_BIT / TRUE / SQL_C_NUMERIC"},
                                  {"finding", "insert 07009"},
                                  {"reason", reason}}}}};
    write_text(dir / "baseline.json", baseline.dump(2));
    const std::string file = (dir / "junit.xml").string();
    const std::string page = (dir / "report.html").string();
    args.insert(args.end(), {"--junit", file, "--baseline", (dir / "baseline.json").string(), "--html", page});
    run_result run = run_report(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    run_result wellFormed = run_program({"/usr/bin/xmllint", "--noout", file}, {{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(wellFormed.exitStatus, 0) << wellFormed.err;

    size_t cases = 0;
    size_t failures = 0;
    size_t skipped = 0;
    size_t errors = 0;
    for (const char *name : {"sqlite-x64", "mariadb-x64", "postgresql-x64", "scripted-x64", "refused-x64"}) {
        const std::string text = read_text(dir / (std::string(name) + ".txt"));
        const varnel_report::report parsed = varnel_report::parse_report(name, "r.txt", text);
        const varnel_report::assessment judged = varnel_report::assess(parsed);
        size_t fails = 0;
        size_t skips = 0;
        for (const varnel_report::judgement &j : judged.cells) {
            fails += j.result == verdict::deviation ? 1U : 0U;
            skips += j.result != verdict::deviation && j.result != verdict::conforming ? 1U : 0U;
        }
        if (name == std::string("sqlite-x64")) {
            fails--;
            skips++;
        }
        // The run's own findings: those that kept it from being judged are
        // one error, every other one a failure.
        size_t errs = 0;
        size_t ownFails = 0;
        for (const varnel_report::run_finding &f : judged.findings) {
            errs = f.notJudged ? 1U : errs;
            ownFails += f.notJudged ? 0U : 1U;
        }
        fails += ownFails;
        const size_t tests = judged.cells.size() + errs + ownFails;
        const std::string suite = std::string("//testsuite[@name='") + name + "']";
        EXPECT_EQ(xpath(file, "count(" + suite + "/testcase)"), std::to_string(tests)) << name;
        EXPECT_EQ(xpath(file, "count(" + suite + "/testcase/failure)"), std::to_string(fails)) << name;
        EXPECT_EQ(xpath(file, "count(" + suite + "/testcase/error)"), std::to_string(errs)) << name;
        EXPECT_EQ(xpath(file, "count(" + suite + "/testcase/skipped)"), std::to_string(skips)) << name;
        EXPECT_EQ(xpath(file, "string(" + suite + "/@failures)"), std::to_string(fails)) << name;
        EXPECT_EQ(xpath(file, "string(" + suite + "/@errors)"), std::to_string(errs)) << name;
        EXPECT_EQ(xpath(file, "string(" + suite + "/@skipped)"), std::to_string(skips)) << name;
        EXPECT_EQ(xpath(file, "string(" + suite + "/@tests)"), std::to_string(tests)) << name;
        cases += tests;
        failures += fails;
        skipped += skips;
        errors += errs;
    }
    EXPECT_EQ(xpath(file, "count(//testsuite)"), "5");
    EXPECT_EQ(xpath(file, "string(/testsuites/@tests)"), std::to_string(cases));
    EXPECT_EQ(xpath(file, "string(/testsuites/@failures)"), std::to_string(failures));
    EXPECT_EQ(xpath(file, "string(/testsuites/@errors)"), std::to_string(errors));
    EXPECT_EQ(xpath(file, "string(/testsuites/@skipped)"), std::to_string(skipped));
    EXPECT_EQ(failures, 1U + 2U + 1U);
    // Skipped: SQLite's known deviation, PostgreSQL's cells not measured
    // and not reached, the cells of the run that never connected, and
    // SQL_C_BIT sent as SQL_LONGVARBINARY in both passes of the three
    // others, which is not defined.
    EXPECT_EQ(skipped, 1U + 27U + 19U + 46U + 3U * 2U);
    // PostgreSQL's default run and the run that never connected are errors,
    // named for the run, their cells skipped: CI fails them as --check does.
    EXPECT_EQ(errors, 2U);
    EXPECT_EQ(xpath(file, "string(//testsuite[@name='refused-x64']/testcase[@name='refused-x64']/error/@message)"),
              "not connected: connect 28000 [unixODBC]Access denied");
    EXPECT_EQ(xpath(file, "string(//testsuite[@name='postgresql-x64']/testcase[@name='postgresql-x64']/error)"),
              "run: SQL not accepted: 42601 ERROR: syntax error at or near \"`\";\nError while executing the "
              "query\nrun: ended by the error budget");
    EXPECT_EQ(xpath(file, "count(//testsuite[@name='refused-x64']/testcase/skipped)"), "46");

    const std::string sqlite = "//testsuite[@name='sqlite-x64']/testcase[@name='C type as SQL_BIT / ";
    EXPECT_EQ(xpath(file, "string(" + sqlite + "TRUE / SQL_C_NUMERIC']/skipped/@message)"),
              "known deviation, in the baseline: " + reason + " (insert 07009)");
    EXPECT_EQ(xpath(file, "string(" + sqlite + "FALSE / SQL_C_NUMERIC']/failure/@message)"), "insert 07009");
    const std::string pg = "//testsuite[@name='postgresql-x64']/testcase[@name='";
    EXPECT_EQ(xpath(file, "string(" + pg + "C type as SQL_BIT / TRUE / SQL_C_BIT']/skipped/@message)"),
              "not measured: SQL not accepted (insert 42601)");
    EXPECT_EQ(xpath(file, "string(" + pg + "SQL_C_BIT as SQL type / FALSE / SQL_BIT']/skipped/@message)"),
              "not reached");
    const std::string tinyint =
        "//testsuite[@name='scripted-x64']/testcase[@name='SQL_C_BIT as SQL type / TRUE / SQL_TINYINT']/failure";
    EXPECT_EQ(xpath(file, "string(" + tinyint + "/@message)"), "create or bind HY004; 1/1");
    EXPECT_NE(xpath(file, "string(" + tinyint + ")")
                  .find("bad <type> & \"x\" 'y' \\x01 \\xE9 \\xC2\\x9B"
                        "31m"),
              std::string::npos)
        << xpath(file, "string(" + tinyint + ")");
    // No control character, C0 or C1, reaches the terminal either.
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(run.out.find('\x01'), std::string::npos);
    // Nor the page, which marks each byte.
    const std::string html = read_text(page);
    EXPECT_EQ(html.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"byte\">\\xC2\\x9B</span>31m"), std::string::npos);
}

} // namespace
} // namespace varnel_test
