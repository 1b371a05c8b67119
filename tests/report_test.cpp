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

// The file name also serves as the run's label, so a test that names a checked-in report needs
// nothing else. The path goes in only as the name of the source; the text is read here.
varnel_report::report parse_expected(const std::string &name)
{
    std::filesystem::path file = expected_dir() / name;
    return parse_report(name, file.string(), read_text(file));
}

// One checked-in report and what the judge must make of it. Conforming cells are only counted,
// while every other expected cell is written out with its text. In each case of the table the
// parts add up to the same 46 cells: 42 + 2 + 2 for sqlite.txt, 44 + 2 + 0 for scripted.txt, 43 +
// 2 + 1 for postgresql-portable.txt.
struct expected_judgement {
    const char *report;
    size_t conforming;
    std::map<std::string, std::string> notDefined; // where -> what the cell shows
    std::map<std::string, std::string> deviations; // where -> what the cell shows
    std::vector<std::string> runFindings = {};     // "where: text"
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const expected_judgement &c)
{
    return out << c.report;
}

class JudgesExpectedReports : public testing::TestWithParam<expected_judgement> {};

TEST_P(JudgesExpectedReports, AsAPersonWould)
{
    const expected_judgement &c = GetParam();
    varnel_report::report run = parse_expected(c.report);
    // The streamed part of an EXPECT is evaluated only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete);
    size_t conforming = 0;
    std::map<std::string, std::string> notDefined;
    std::map<std::string, std::string> deviations;
    // Sorts each cell by its verdict. A cell that was not measured falls into none of the three
    // groups, so it shows as a conforming count that is too low, and again in the reason checked
    // at the end.
    for (const auto &[at, j] : judgements(run)) {
        conforming += j.result == verdict::conforming ? 1U : 0U;
        if (j.result == verdict::not_defined)
            notDefined[at] = j.text;
        // Cells not reached are gathered with the deviations. No case lists one, so a report that
        // ends too early fails the comparison below by naming the cells it missed.
        if (j.result == verdict::deviation || j.result == verdict::not_reached)
            deviations[at] = j.text;
    }
    EXPECT_EQ(deviations, c.deviations);
    EXPECT_EQ(conforming, c.conforming);
    EXPECT_EQ(notDefined, c.notDefined);
    EXPECT_EQ(run_findings_text(run), c.runFindings);
    // An empty reason means that the run measured the driver; the PostgreSQL run without
    // --portable, tested further down, is the one that gives a text here.
    EXPECT_EQ(varnel_report::not_measured_reason(run), "");
}

// PostgreSQL's portable run fails --check only on its SQL_C_NUMERIC
// deviation, and passes with a baseline that names it.
TEST(Report, PostgreSQLPortableFailsTheCheckOnlyOnItsNumericDeviation)
{
    const std::string pg = "pg=" + (expected_dir() / "postgresql-portable.txt").string();
    run_result failed = run_report({pg, "--check"});
    EXPECT_EQ(failed.exitStatus, 1);
    // The whole of standard error is compared, so the check may write this one line and nothing
    // else. It carries the label, the cell and the finding, the same three parts that the baseline
    // entry below repeats.
    EXPECT_EQ(failed.err, "varnel-report: --check failed: 1 new finding, the first pg: C type as SQL_BIT / TRUE / "
                          "SQL_C_NUMERIC: 0/1 wrong value 0 (one byte)\n");
    std::filesystem::path dir = make_test_dir("report_pg_portable_check");
    // The braces build an object whose "deviations" is an array of one object. Run, where and
    // finding must be spelled as the tool prints them, and the reason must not be empty, since an
    // entry with an empty reason ends the program with status 2.
    nlohmann::json baseline = {{"deviations",
                                {{{"run", "pg"},
                                  {"where", "C type as SQL_BIT / TRUE / SQL_C_NUMERIC"},
                                  {"finding", "0/1 wrong value 0 (one byte)"},
                                  {"reason", "psqlODBC sends 0 for a SQL_NUMERIC_STRUCT of precision 0"}}}}};
    write_text(dir / "baseline.json", baseline.dump(2));
    run_result passed = run_report({pg, "--check", "--baseline", (dir / "baseline.json").string()});
    EXPECT_EQ(passed.exitStatus, 0) << passed.out << passed.err;
    EXPECT_EQ(passed.err, "");
}

// The cells of SQL_C_BIT sent as SQL_LONGVARBINARY, a conversion the
// reference does not define, whatever came of it.
std::map<std::string, std::string> sent_as_binary(const std::string &trueCell, const std::string &falseCell)
{
    // Both passes are needed, as each is a cell of its own. The callers give the texts because
    // they differ by driver: a value with its indicator, the same with the note on binary columns,
    // or a refused insert.
    return {{where(phase::sql_type, true, "SQL_LONGVARBINARY"), trueCell},
            {where(phase::sql_type, false, "SQL_LONGVARBINARY"), falseCell}};
}

// Every driver takes SQL_C_BIT as SQL_LONGVARBINARY but PostgreSQL's
// psqlODBC, which refuses it for bytea. Without --portable the column is
// varnel's long varchar, whose read-back is judged.
INSTANTIATE_TEST_SUITE_P(
    Report, JudgesExpectedReports,
    testing::Values(expected_judgement{"sqlite.txt",
                                       42,
                                       sent_as_binary("1/1", "0/1"),
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 07009"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 07009"}}},
                    expected_judgement{"mariadb.txt",
                                       42,
                                       sent_as_binary("1/1", "0/1"),
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 22003"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 22003"}}},
                    expected_judgement{"scripted.txt", 44, sent_as_binary("1/1", "0/1"), {}},
                    expected_judgement{"sqlite-portable.txt",
                                       42,
                                       sent_as_binary("1/1" + BINARY_COLUMN_NOTE, "0/1" + BINARY_COLUMN_NOTE),
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 07009"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 07009"}}},
                    // SQLGetTypeInfo(SQL_REAL) fails with 42000: a finding of
                    // the run, no cell's. Its LONG VARBINARY column hands back
                    // the character as SQL_C_BIT: no wrong value, since the
                    // reference defines no reading of a binary column as SQL_C_BIT.
                    expected_judgement{"mariadb-portable.txt",
                                       42,
                                       sent_as_binary("49/1" + BINARY_COLUMN_NOTE, "48/1" + BINARY_COLUMN_NOTE),
                                       {{where(phase::c_type, true, "SQL_C_NUMERIC"), "insert 22003"},
                                        {where(phase::c_type, false, "SQL_C_NUMERIC"), "insert 22003"}},
                                       {"run: portable lookup SQLGetTypeInfo(SQL_REAL) 42000"}},
                    // The first create meets the C-type phase's table with
                    // 42P07, as expected.
                    expected_judgement{
                        "postgresql-portable.txt",
                        43,
                        sent_as_binary("insert HY000", "insert HY000"),
                        {{where(phase::c_type, true, "SQL_C_NUMERIC"), "0/1 wrong value 0 (one byte)"}}}),
    [](const testing::TestParamInfo<expected_judgement> &paramInfo) {
        // GoogleTest allows only letters, digits and underscores in a case's name, and the names
        // must be unique. So the extension goes and the hyphens change: "postgresql-portable.txt"
        // becomes "postgresql_portable", still distinct from the names of the other reports.
        std::string name = paramInfo.param.report;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// PostgreSQL takes no grave accents: nothing of its driver is measured, and
// the one cause is one finding, beside the early end it brings.
TEST(Report, PostgreSQLIsNotMeasuredAndEndsByTheBudget)
{
    varnel_report::report run = parse_expected("postgresql.txt");
    // Stopping by the error budget is a regular end that varnel reports itself, so the parser
    // finds no error in the input even though the run is not complete.
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(run.budgetEnded);
    EXPECT_FALSE(run.complete);
    // The record's message spans two lines of the report, and the line break has to survive in the
    // finding. The cause comes first and the early end after it.
    EXPECT_EQ(run_findings_text(run),
              (std::vector<std::string>{
                  "run: SQL not accepted: 42601 ERROR: syntax error at or near \"`\";\nError while executing the query",
                  "run: ended by the error budget"}));
    // This is a copy that can be changed, because the lookups below use operator[]. A key that
    // matches no cell would add an empty judgement, which then fails the text comparison instead
    // of passing unseen.
    auto all = judgements(run);
    EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_BIT")].text, "not measured: SQL not accepted (insert 42601)");
    EXPECT_EQ(all[where(phase::sql_type, true, "SQL_TINYINT")].text, "not measured: SQL not accepted (create 42601)");
    EXPECT_EQ(all[where(phase::sql_type, false, "SQL_BIT")].result, verdict::not_reached);
    size_t notMeasured = 0;
    for (const auto &[at, j] : all) {
        // Not one cell may count as conforming or deviating here: the server refused the SQL
        // itself, so nothing that came back says how the driver converts a value.
        EXPECT_TRUE(j.result == verdict::not_measured || j.result == verdict::not_reached) << at << ": " << j.text;
        EXPECT_TRUE(j.finding.empty()) << at << ": the run's findings hold the cause and the early end";
        notMeasured += j.result == verdict::not_measured ? 1U : 0U;
    }
    // The 27 are the twenty C-type cells and the seven steps of the other phase that the run
    // reached. The other 19 of the 46 cells are those not reached.
    EXPECT_EQ(notMeasured, 27U);
    EXPECT_EQ(varnel_report::not_measured_reason(run),
              "SQL not accepted (42601) in 27 cells; varnel --portable takes the data source's own SQL");
    // Every failure of the report is parsed with its record: 51 in all.
    size_t failures = run.setup.size() + run.unplaced.size() + run.teardown.size();
    for (const varnel_report::pass &p : run.passes)
        failures += p.failures.size();
    for (const varnel_report::cell &c : run.cells)
        failures += c.failures.size();
    EXPECT_EQ(failures, 51U);
    const varnel_report::failure &first = run.setup.front();
    // Stops the test here if the count is wrong, because records[0] is read right after.
    ASSERT_EQ(first.records.size(), 1U);
    EXPECT_EQ(first.step, "create");
    EXPECT_EQ(first.records[0].sqlstate, "42601");
    EXPECT_EQ(first.records[0].message, "ERROR: syntax error at or near \"`\";\nError while executing the query");
}

// The two labels share the stem "sqlite" and differ in the build at the end, which becomes the
// column heading of the comparison. One report is changed in a single line, so a single cell
// differs.
TEST(Report, TheBuildsOfOneDataSourceAreComparedCellByCell)
{
    std::filesystem::path dir = make_test_dir("report_builds");
    std::string report = read_text(expected_dir() / "sqlite.txt");
    std::string changed = report;
    // The line is a read-back of FALSE through SQL_C_SHORT. In its replacement 256 is 0x0100: the
    // low byte is still the right 0, but the second byte holds 1, and the indicator says 2 bytes
    // instead of 1. The judge must name both.
    const std::string row = "SQL_C_SHORT: x is <0> with orind 1";
    changed.replace(changed.find(row), row.size(), "SQL_C_SHORT: x is <256> with orind 2");
    write_text(dir / "x86.txt", changed);
    run_result run = run_report(
        {"sqlite-x64=" + (expected_dir() / "sqlite.txt").string(), "sqlite-x86=" + (dir / "x86.txt").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The expected text runs from the heading through the table head straight to the changed row,
    // so a row for a cell on which the builds agree would break the match if it came first.
    EXPECT_NE(
        run.out.find("### sqlite-x64 against sqlite-x86 (dorvane_test)\n\n| where | x64 | x86 |\n|---|---|---|\n"
                     "| C type as SQL_BIT / FALSE / SQL_C_SHORT | 0/1 | ✗ 256/2 second byte written, indicator 2 |\n"),
        std::string::npos)
        << run.out;
}

// Walks one baseline through its life: a check without it, writing it, using it as written,
// emptying a reason, adding a run it does not know, and using it for a label it does not name. The
// later steps reuse the file written in the middle, so their order matters.
TEST(Report, CheckFailsOnDeviationsThatNoReviewedBaselineNames)
{
    std::filesystem::path dir = make_test_dir("report_check");
    std::string sqlite = "sqlite-x64=" + (expected_dir() / "sqlite.txt").string();
    std::string scripted = "scripted-x64=" + (expected_dir() / "scripted.txt").string();
    // The scripted report has two cells whose conversion is not defined and no deviation. That it
    // passes shows that undefined conversions do not fail a check.
    run_result clean = run_report({scripted, "--check"});
    EXPECT_EQ(clean.exitStatus, 0);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(run_report({sqlite}).exitStatus, 0) << "without --check deviations only show";
    // A failed check says why on one line of standard error, for a CI log.
    run_result failed = run_report({sqlite, "--check"});
    // Status 1 means that the reports were read and hold new findings; status 2 is kept for input
    // or arguments that cannot be used.
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.err, "varnel-report: --check failed: 2 new findings, the first sqlite-x64: C type as SQL_BIT / "
                          "TRUE / SQL_C_NUMERIC: insert 07009\n");

    // The baseline written is taken as it is, and says it was not reviewed.
    std::string baseline = (dir / "baseline.json").string();
    ASSERT_EQ(run_report({sqlite, "--write-baseline", baseline}).exitStatus, 0);
    nlohmann::json written = nlohmann::json::parse(read_text(baseline));
    // Has to hold before the entry with index 1 is changed further down.
    ASSERT_EQ(written["deviations"].size(), 2U);
    for (const nlohmann::json &entry : written["deviations"])
        EXPECT_TRUE(std::regex_match(entry["reason"].get<std::string>(),
                                     std::regex("seen on [0-9]{4}-[0-9]{2}-[0-9]{2}, not reviewed")))
            << entry;
    run_result asWritten = run_report({sqlite, "--check", "--baseline", baseline});
    EXPECT_EQ(asWritten.exitStatus, 0) << asWritten.err;
    EXPECT_EQ(asWritten.err, "");
    EXPECT_NE(asWritten.out.find("2 known findings of the baseline are left out."), std::string::npos) << asWritten.out;

    // An entry whose reason was emptied is no reviewed entry, and the error says what to fill in.
    nlohmann::json emptied = written;
    // Index 1 is the second entry, the FALSE cell. The error message counts from one and so calls
    // it "deviation 2".
    emptied["deviations"][1]["reason"] = "";
    write_text(dir / "emptied.json", emptied.dump(2));
    run_result unreviewed = run_report({sqlite, "--check", "--baseline", (dir / "emptied.json").string()});
    EXPECT_EQ(unreviewed.exitStatus, 2) << "a baseline entry without a reason is not reviewed";
    EXPECT_NE(unreviewed.err.find("deviation 2 (sqlite-x64: C type as SQL_BIT / FALSE / SQL_C_NUMERIC) has no "
                                  "reason: write why it is accepted into its \"reason\""),
              std::string::npos)
        << unreviewed.err;

    // A deviation the baseline does not name still fails.
    run_result another = run_report(
        {sqlite, "mariadb-x64=" + (expected_dir() / "mariadb.txt").string(), "--check", "--baseline", baseline});
    EXPECT_EQ(another.exitStatus, 1);
    EXPECT_EQ(another.err, "varnel-report: --check failed: 2 new findings, the first mariadb-x64: C type as SQL_BIT / "
                           "TRUE / SQL_C_NUMERIC: insert 22003\n");

    // Entries that match no run are named as unused, and fail nothing.
    run_result renamed = run_report({"sqlite-x86=" + (expected_dir() / "sqlite.txt").string(), "--baseline", baseline});
    EXPECT_EQ(renamed.exitStatus, 0);
    EXPECT_NE(renamed.out.find("2 entries of the baseline match no finding of these runs:\n\n"
                               "- unused: sqlite-x64: C type as SQL_BIT / FALSE / SQL_C_NUMERIC: insert 07009 (no run "
                               "is labelled sqlite-x64)\n"),
              std::string::npos)
        << renamed.out;
    // The counterpart: when both entries match a finding, the word does not appear at all.
    EXPECT_EQ(run_report({sqlite, "--check", "--baseline", baseline}).out.find("unused"), std::string::npos);
}

TEST(Report, AReportCanComeOnStandardInput)
{
    // "-" in place of the file stands for standard input. The shell gets the program as $0 and the
    // report as $1, so neither path needs quoting inside the command, and exec puts the program in
    // the shell's place, so that the exit status is its own.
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
    // The data source is read from the report and is independent of the label "pg" given on the
    // command line.
    EXPECT_EQ(pg["data_source"], "postgresql");
    EXPECT_EQ(pg["end"], "error budget");
    // Cells that were never reached are written out too: 27 not measured and 19 not reached make
    // the 46.
    EXPECT_EQ(pg["judgements"].size(), 46U);
    EXPECT_EQ(pg["setup_failures"][0]["records"][0]["sqlstate"], "42601");
    EXPECT_EQ(pg["setup_failures"][0]["file"], "src/harness/main.cpp");
}

// The content is a std::string because one case holds a NUL byte, which would end a plain C string
// early. The error starts with the line number, so the test can join it to the file name with a
// colon.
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

// Returns the first count lines with their line breaks. For "a\nb\nc" and 2, at goes from 0 to 2
// to 4, and the result is "a\nb\n". The text must hold at least count line breaks: after the last
// one find returns npos, npos + 1 is 0, and the count would begin again at the top.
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
    // A hang, a crash and a refusal are told apart: only a normal exit with status 2 is the
    // expected answer to bad input.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "crashed";
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(file + ":" + c.error), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("| phase | pass | type | bad |"), std::string::npos) << "the table is still printed";
}

INSTANTIATE_TEST_SUITE_P(
    Report, BadInput,
    testing::Values(
        bad_input{"empty", "", "1: empty report"},
        bad_input{"cut_short", first_lines(expected_sqlite_report(), 100), "100: the report stops here, cut short"},
        bad_input{"cut_inside_a_line",
                  first_lines(expected_sqlite_report(), 100) + "Inserting c type SQL_C_BIT SQL val", "101: "},
        bad_input{"line_varnel_never_prints",
                  first_lines(expected_sqlite_report(), 20) + "hello from somewhere else\n" +
                      expected_sqlite_report().substr(first_lines(expected_sqlite_report(), 20).size()),
                  "21: varnel never prints this line: hello from somewhere else"},
        bad_input{"not_text", std::string("connecting to x\n\0\x01\x02", 19), "2: not a text file"}),
    [](const testing::TestParamInfo<bad_input> &paramInfo) { return std::string(paramInfo.param.label); });

// A program given as a report is no varnel report: refused, exit status
// 2, and its column says it was not read rather than every cell not reached.
TEST(Report, AProgramGivenAsAReportIsNotRead)
{
    run_result run = run_report({"elf=" + varnel_binary()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(": not a varnel report: binary data"), std::string::npos) << run.err;
    // Unlike a report that was cut short, which is judged as far as it goes, a binary file must
    // not fill its column with judgements.
    EXPECT_EQ(run.out.find("not reached"), std::string::npos) << run.out;
}

// A finding that both builds of a data source make in the same cells is
// listed once, under both labels; one build's own stays its own.
TEST(Report, AFindingOfBothBuildsIsListedOnce)
{
    std::filesystem::path dir = make_test_dir("report_both_builds");
    write_text(dir / "a.txt", expected_sqlite_report());
    write_text(dir / "b.txt", expected_sqlite_report());
    run_result run = run_report({"s-x64=" + (dir / "a.txt").string(), "s-x86=" + (dir / "b.txt").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The labels also stand in the tables before this heading, so the search is limited to the
    // findings.
    const std::string findings = run.out.substr(run.out.find("## Findings"));
    // The number counts the cells of one build, TRUE and FALSE of SQL_C_NUMERIC. The second build
    // adds its label and not two more cells.
    EXPECT_NE(findings.find("\n- s-x64 and s-x86: insert 07009: 2 cells"), std::string::npos) << findings;
    EXPECT_EQ(findings.find("\n- s-x86: "), std::string::npos) << findings;
    // The baseline still names each build's finding: both are known.
    write_text(dir / "baseline.json", "");
    run_result written = run_report({"s-x64=" + (dir / "a.txt").string(), "s-x86=" + (dir / "b.txt").string(),
                                     "--write-baseline", (dir / "baseline.json").string()});
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    const std::string baseline = read_text(dir / "baseline.json");
    EXPECT_NE(baseline.find("\"s-x64\""), std::string::npos) << baseline;
    EXPECT_NE(baseline.find("\"s-x86\""), std::string::npos) << baseline;
}

TEST(Report, ACutReportIsParsedAsFarAsItGoes)
{
    varnel_report::report run = parse_report("cut", "cut.txt", first_lines(expected_sqlite_report(), 100));
    // A cut report still yields a usable run: cells before the cut keep their verdicts, and the
    // last cell of the second phase, which lies beyond it, counts as not reached.
    EXPECT_TRUE(run.cut);
    auto all = judgements(run);
    EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_CHAR")].text, "1/1");
    EXPECT_EQ(all[where(phase::sql_type, false, "SQL_BIT")].result, verdict::not_reached);
    // This list holds only findings about the run as a whole. Deviations of single cells are not
    // in it, just as the two of sqlite.txt are missing from its expected run findings above.
    EXPECT_EQ(run_findings_text(run), std::vector<std::string>{"run: report cut short after line 100"});
}

TEST(Report, VersionNamesTheBuild)
{
    run_result run = run_report({"--version"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The version comes from the header that this test is compiled with, so test and program have
    // to be built from the same version.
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
    // Nothing at all goes to standard output. Bad input also ends with status 2 but still prints
    // the table, so this tells the two apart.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "varnel-report: " + c.error + "\nrun varnel-report --help for usage\n");
}

// Reading /dev/null would give the error for an empty report. As standard error is compared whole,
// that error cannot slip in unnoticed, which shows that the arguments are checked first. In the
// last case another label stands between the two equal ones, and the second file does not even
// exist.
INSTANTIATE_TEST_SUITE_P(
    Report, UsageError,
    testing::Values(
        usage_error{"no_report", {}, "reports is required"},
        usage_error{"unknown_option", {"a=/dev/null", "--bogus"}, "The following argument was not expected: --bogus"},
        usage_error{"option_without_its_value", {"a=/dev/null", "--html"}, "--html: 1 required FILE missing"},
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
        // A machine without the browser skips the test, unless VARNEL_REQUIRE_BROWSER is exactly
        // "1"; then the missing browser is a failure, so that a CI job cannot lose this test
        // silently.
        const char *required = std::getenv("VARNEL_REQUIRE_BROWSER");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << "no chromium";
        GTEST_SKIP() << "no chromium";
    }
    std::filesystem::path dir = make_test_dir("report_page");
    std::string page = (dir / "report.html").string();
    // The order of the arguments fixes the numbers 1 to 3 that head the columns, which are
    // compared below.
    run_result made = run_report({"sqlite-x64=" + (expected_dir() / "sqlite.txt").string(),
                                  "mariadb-x64=" + (expected_dir() / "mariadb.txt").string(),
                                  "postgresql-x64=" + (expected_dir() / "postgresql.txt").string(), "--html", page});
    ASSERT_EQ(made.exitStatus, 0) << made.err;

    // These options are shared by both browser runs. The profile lies in the test's own directory,
    // so no user's profile is read or changed.
    std::vector<std::string> browser = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + (dir / "profile").string()};
    // Chromium refuses to start as root while its sandbox is on, as happens in many containers.
    if (geteuid() == 0)
        browser.push_back("--no-sandbox");
    std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"HOME", dir.string()}};
    std::vector<std::string> dump = browser;
    // --dump-dom prints the document as the browser holds it after loading, so the checks below
    // see the parsed page and not just the text that varnel-report wrote.
    dump.insert(dump.end(), {"--dump-dom", "file://" + page});
    run_result dom = run_program(dump, env);
    ASSERT_EQ(dom.exitStatus, 0) << dom.err;

    // Everything up to the end of this table is cut out, so that cells of other tables on the page
    // are not counted. If the table or its end were missing, substr or resize would throw and fail
    // the test.
    std::string matrix = dom.out.substr(dom.out.find("<table id=\"matrix\">"));
    matrix.resize(matrix.find("</table>"));
    // A run's column is headed by its number in the runs table, its label
    // in the tooltip.
    static const std::regex header(R"re(<th>([^<]*)</th>|<th class="run" title="([^"]*)"><span class="key">(\d+)<)re");
    std::vector<std::string> columns;
    std::string head = matrix.substr(0, matrix.find("</thead>"));
    // Group 1 is set only for a plain heading such as "phase". For a run the title comes first in
    // the markup and the number after it, so groups 3 and 2 are joined in reverse to give "1
    // sqlite-x64".
    for (std::sregex_iterator it(head.begin(), head.end(), header), end; it != end; ++it)
        columns.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[3].str() + " " + (*it)[2].str());
    EXPECT_EQ(columns,
              (std::vector<std::string>{"phase", "pass", "type", "1 sqlite-x64", "2 mariadb-x64", "3 postgresql-x64"}));
    std::string body = matrix.substr(matrix.find("<tbody>"));
    size_t rows = 0;
    for (size_t at = body.find("<tr>"); at != std::string::npos; at = body.find("<tr>", at + 1))
        rows++;
    // One row per conversion and pass: 20 for the C types and 26 for the SQL types.
    EXPECT_EQ(rows, 46U);
    // Counts the cells of one verdict over all three columns. The closing quote followed by a
    // space or ">" makes the class match as a whole, whether or not the tag has further
    // attributes.
    auto count = [&](const std::string &verdictClass) {
        const std::regex cell("<td class=\"" + verdictClass + "\"[ >]");
        return static_cast<size_t>(
            std::distance(std::sregex_iterator(body.begin(), body.end(), cell), std::sregex_iterator()));
    };
    // SQLite and MariaDB deviate in SQL_C_NUMERIC, both passes, and take
    // SQL_C_BIT as SQL_LONGVARBINARY, which is not defined; PostgreSQL
    // takes none of the SQL of the twenty C-type cells and the seven steps
    // it reaches.
    EXPECT_EQ(count("deviation"), 2U + 2U);
    EXPECT_EQ(count("not-defined"), 2U + 2U);
    EXPECT_EQ(count("not-measured"), 27U);
    EXPECT_EQ(count("not-reached"), 19U);
    // The five counts cover the whole table: 4 + 4 + 27 + 19 + 84 is 138, which is 46 rows times
    // three runs. A new conversion changes several of them together.
    EXPECT_EQ(count("conforming"), 42U + 42U);
    // A deviating cell names its finding and links to it.
    static const std::regex linked(
        R"re(<td class="deviation" title="finding: sqlite-x64: insert 07009: 2 cells[^"]*" )re"
        R"re(id="cell-1-\d+"><a class="to-finding" href="#(finding-\d+)">insert 07009</a><details>)re");
    std::smatch m;
    // Has to succeed before m[1] is used. The match points into body, which must stay unchanged as
    // long as m is read.
    ASSERT_TRUE(std::regex_search(body, m, linked)) << body;
    // The link's target is looked up in the whole document, since the list of findings lies
    // outside the matrix that was cut out.
    EXPECT_NE(dom.out.find("<li id=\"" + m[1].str() + "\">"), std::string::npos) << m[1];

    // The picture goes to the build directory under a fixed name, for a person to look at. The
    // test compares nothing in it and asks only that the browser made it.
    std::filesystem::path screenshot = tree().buildDir / "report-screenshot.png";
    std::vector<std::string> shoot = browser;
    shoot.insert(shoot.end(), {"--window-size=1400,2400", "--screenshot=" + screenshot.string(), "file://" + page});
    run_result shot = run_program(shoot, env);
    EXPECT_EQ(shot.exitStatus, 0) << shot.err;
    EXPECT_TRUE(std::filesystem::exists(screenshot));
}

} // namespace
} // namespace varnel_test
