// varnel-report's Arrays section on small hand-written --arrays reports:
// a sound driver, one that never writes the parameter status array (as
// SQLite's driver does), one that leaves the indicators of a block's
// non-NULL rows alone (as MariaDB's does), one whose array FALSE row goes
// wrong where its single row does not, and the other rules broken; and the
// section's findings in --check's, the baseline's, JSON's and JUnit's forms.
#include "judging/arrays.h"
#include "judging/summary.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "writing/output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace varnel_test {
namespace {

using varnel_report::verdict;

// The lines of a run of one C type, SQL_C_SHORT: its array in the TRUE
// pass, read back through one block, and its single row in the FALSE pass.
struct arrays_fixture {
    std::string sentinels = "";
    std::string arrayLine = "array: processed 3, status 0 0 0";
    std::string guards = "";
    std::string trueBlock = "block: fetched 3, status 0 0 0 3";
    std::string trueRow = "SQL_C_SHORT: x is <1> with orind 1";
    std::string falseRow = "SQL_C_SHORT FALSE: x is <0> with orind 1";
    std::string nullRow = "SQL_C_SHORT NULL: x is <0> with orind -1";
    std::string afterRows = "";
    std::string singleFalse = "SQL_C_SHORT: x is <0> with orind 1";
};

std::string report_text(const arrays_fixture &f)
{
    return fmt::format(R"(connecting to dsn
{}arrays: parameter arrays of 3 rows (TRUE, FALSE, NULL), column-wise; block cursors of 4 rows, row-wise

===Bool value is TRUE===
Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)
{}
{}Fetching bool table
Fetching c type SQL_C_BIT SQL type SQL_BIT
{}
{}
{}
{}
{}EOD

===Bool value is FALSE===
Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)
Fetching bool table
Fetching c type SQL_C_BIT SQL type SQL_BIT
block: fetched 1, status 0 3 3 3
{}
EOD
disconnecting
)",
                       f.sentinels, f.arrayLine, f.guards, f.trueBlock, f.trueRow, f.falseRow, f.nullRow, f.afterRows,
                       f.singleFalse);
}

const std::string SENTINELS = "sentinels: value 0xA5A5, indicator 0x5A5A5A5A5A5A5A5A, name 0xA5 bytes, before every "
                              "read; 8 guard bytes 0xA5 after every parameter\n";

const std::string FALSE_ROW = "arrays / SQL_C_SHORT / FALSE";
const std::string NULL_ROW = "arrays / SQL_C_SHORT / NULL";
const std::string ARRAY_LINE = "arrays / SQL_C_SHORT / array";
const std::string TRUE_BLOCK = "arrays / C type as SQL_BIT / TRUE / block";
const std::string FALSE_BLOCK = "arrays / C type as SQL_BIT / FALSE / block";

// The run's array rows that some line reached, by where findings name them.
std::map<std::string, varnel_report::array_judgement> reached(const varnel_report::report &run)
{
    std::map<std::string, varnel_report::array_judgement> all;
    for (const varnel_report::array_section_row &row : varnel_report::array_section_rows()) {
        varnel_report::array_judgement j = varnel_report::judge_array(run, row);
        if (j.result != verdict::not_reached)
            all[varnel_report::array_where(row)] = std::move(j);
    }
    return all;
}

struct arrays_case {
    const char *name;
    arrays_fixture fixture;
    std::string where;   // the one row that deviates; "" for none
    std::string text;    // what it shows
    std::string finding; // what the reference's rule says of it
};

std::ostream &operator<<(std::ostream &out, const arrays_case &c)
{
    return out << c.name;
}

arrays_fixture with(void (*change)(arrays_fixture *))
{
    arrays_fixture f;
    change(&f);
    return f;
}

const arrays_case ARRAY_CASES[] = {
    {"Sound", {}, "", "", ""},
    // SQLite's driver counts the rows but never writes a status entry.
    {"StatusNotWritten", with([](arrays_fixture *f) { f->arrayLine = "array: processed 3, status not written"; }),
     ARRAY_LINE, "processed 3, status not written",
     "the status array was not written, the reference's is 0 for each row (SQL_ATTR_PARAM_STATUS_PTR)"},
    {"ProcessedShort", with([](arrays_fixture *f) { f->arrayLine = "array: processed 2, status 0 0 0"; }), ARRAY_LINE,
     "processed 2, status 0 0 0", "processed 2, the reference's is 3 (Using Arrays of Parameters)"},
    {"ProcessedNotWritten",
     with([](arrays_fixture *f) { f->arrayLine = "array: processed not written, status 0 0 0"; }), ARRAY_LINE,
     "processed not written, status 0 0 0", "processed not written, the reference's is 3 (Using Arrays of Parameters)"},
    {"OneStatusKept", with([](arrays_fixture *f) { f->arrayLine = "array: processed 3, status 0 - 0"; }), ARRAY_LINE,
     "processed 3, status 0 - 0", "status of row 2 not written (SQL_ATTR_PARAM_STATUS_PTR)"},
    {"ValuesGuard", with([](arrays_fixture *f) {
         f->sentinels = SENTINELS;
         f->guards = "guard after SQL_C_SHORT overwritten\n";
     }),
     ARRAY_LINE, "processed 3, status 0 0 0",
     "the driver wrote past the array's values (guard after SQL_C_SHORT overwritten)"},
    // MariaDB's driver leaves the indicators of a block's non-NULL rows
    // alone: the matrix's TRUE cell deviates on its own, the FALSE row here.
    {"IndicatorsNotWrittenInABlock", with([](arrays_fixture *f) {
         f->sentinels = SENTINELS;
         f->trueRow = "SQL_C_SHORT: x is <1> with orind not written";
         f->falseRow = "SQL_C_SHORT FALSE: x is <0> with orind not written";
     }),
     FALSE_ROW, "0/-",
     "array row SQL_C_SHORT FALSE 0/- where the single row gives 0/1: indicator not written (SQL to C: Bit)"},
    // The single row of the FALSE pass reads 0/1, the array's FALSE row does not.
    {"ArrayFalseRowWrong", with([](arrays_fixture *f) { f->falseRow = "SQL_C_SHORT FALSE: x is <1> with orind 1"; }),
     FALSE_ROW, "1/1", "array row SQL_C_SHORT FALSE 1/1 where the single row gives 0/1: wrong value 1 (SQL to C: Bit)"},
    // Both paths wrong alike: the finding names no path.
    {"BothFalseRowsWrong", with([](arrays_fixture *f) {
         f->falseRow = "SQL_C_SHORT FALSE: x is <1> with orind 1";
         f->singleFalse = "SQL_C_SHORT: x is <1> with orind 1";
     }),
     FALSE_ROW, "1/1", "1/1 wrong value 1 (SQL to C: Bit)"},
    {"NullReadAsAValue", with([](arrays_fixture *f) { f->nullRow = "SQL_C_SHORT NULL: x is <1> with orind 1"; }),
     NULL_ROW, "1/1", "indicator 1, the reference's is -1 for NULL data (SQLFetch)"},
    {"NullRowMissing", with([](arrays_fixture *f) { f->nullRow = ""; }), NULL_ROW, "no row read back",
     "no row read back"},
    {"SlotPastTheEndAsARow", with([](arrays_fixture *f) { f->trueBlock = "block: fetched 3, status 0 0 0 0"; }),
     TRUE_BLOCK, "fetched 3, status 0000",
     "fetch 1: status of row 4 is 0, the reference's is 3 for a slot past the end (Row Status Array)"},
    {"RowStatusNotWritten", with([](arrays_fixture *f) { f->trueBlock = "block: fetched 3, status not written"; }),
     TRUE_BLOCK, "fetched 3, status none", "fetch 1: the row status array was not written (Row Status Array)"},
    {"RowsFetchedNotWritten",
     with([](arrays_fixture *f) { f->trueBlock = "block: fetched not written, status 0 0 0 3"; }), TRUE_BLOCK,
     "fetched -, status 0003", "fetch 1: rows fetched not written (Number of Rows Fetched and Status)"},
    {"BitGuard", with([](arrays_fixture *f) {
         f->sentinels = SENTINELS;
         f->afterRows = "guard after the bit of SQL_C_SHORT NULL overwritten\n";
     }),
     TRUE_BLOCK, "fetched 3, status 0003",
     "fetch 1: the driver wrote past the bit of SQL_C_SHORT NULL (SQL_C_BIT is one byte)"},
};

class JudgesArrays : public testing::TestWithParam<arrays_case> {};

TEST_P(JudgesArrays, ByTheRuleBook)
{
    const arrays_case &c = GetParam();
    const std::string text = report_text(c.fixture);
    const varnel_report::report run = varnel_report::parse_report("a", "a.txt", text);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    ASSERT_TRUE(run.arrays.present);
    EXPECT_EQ(varnel_report::modes_text(run).find("--arrays") != std::string::npos, true);
    const auto all = reached(run);
    // The sound run's rows: the array's three, both passes' blocks.
    for (const std::string &place : {FALSE_ROW, NULL_ROW, ARRAY_LINE, TRUE_BLOCK, FALSE_BLOCK}) {
        ASSERT_EQ(all.count(place), 1U) << place;
        const varnel_report::array_judgement &j = all.at(place);
        if (place == c.where) {
            EXPECT_EQ(j.result, verdict::deviation) << place << ": " << j.text;
            EXPECT_EQ(j.text, c.text) << place;
            EXPECT_EQ(j.finding, c.finding) << place;
        } else {
            EXPECT_EQ(j.result, verdict::conforming) << place << ": " << j.text << " " << j.finding;
        }
    }
    // Every deviation is a finding, named as the baseline names it; no row
    // of an array is a stray row of its pass.
    const std::vector<varnel_report::finding_key> findings = varnel_report::all_findings({run});
    const auto arrayFindings =
        std::count_if(findings.begin(), findings.end(), [](const auto &f) { return f.where.starts_with("arrays / "); });
    EXPECT_EQ(arrayFindings, c.where.empty() ? 0 : 1);
    if (!c.where.empty()) {
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                                [&](const auto &f) { return f.where == c.where && f.finding == c.finding; }));
    }
    for (const varnel_report::pass &p : run.passes)
        EXPECT_TRUE(p.strayRows.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JudgesArrays, testing::ValuesIn(ARRAY_CASES),
                         [](const testing::TestParamInfo<arrays_case> &param) { return param.param.name; });

// A failed insert sends no array: its rows are not measured, its counts
// shown without a verdict, and the failure stays the matrix's alone.
TEST(ReadsArrays, AFailedInsertSendsNoArray)
{
    arrays_fixture f;
    f.arrayLine = "error counter: 1\ncheck_error> SQL_ERROR\nreturn code = -1 reported from file: "
                  "src/conversion/arrays.cpp, line: 1\nSQLSTATE: 07009\nNative Error Code: -1\n"
                  "buffer: [SQLite]unsupported parameter type \narray: processed 0, status not written";
    f.trueRow = f.falseRow = f.nullRow = "";
    f.trueBlock = "";
    const varnel_report::report run = varnel_report::parse_report("a", "a.txt", report_text(f));
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    const auto all = reached(run);
    EXPECT_EQ(all.at(FALSE_ROW).result, verdict::not_measured);
    EXPECT_EQ(all.at(FALSE_ROW).text, "not sent: insert 07009");
    EXPECT_EQ(all.at(NULL_ROW).result, verdict::not_measured);
    EXPECT_EQ(all.at(ARRAY_LINE).result, verdict::not_defined);
    EXPECT_EQ(all.at(ARRAY_LINE).text, "processed 0, status not written (after insert 07009)");
    const auto j = judgements(run);
    EXPECT_EQ(j.at(where(varnel_report::phase::c_type, true, "SQL_C_SHORT")).text, "insert 07009");
}

// The report of an array that sent nothing: `line` where its line stands,
// no row read back, no block.
varnel_report::report with_array_line_only(const std::string &label, const std::string &line)
{
    arrays_fixture f;
    f.arrayLine = line;
    f.trueRow = f.falseRow = f.nullRow = "";
    f.trueBlock = "";
    return varnel_report::parse_report(label, label + ".txt", report_text(f));
}

// A driver that crashed on an array: the child that sent it printed the
// crash line where the array's line would stand, and the run went on; the
// array's row says so. A crash anywhere else ends the run, and its end
// says what ended it.
TEST(ReadsArrays, ACrashOnAnArrayAndACrashOfTheRun)
{
    const varnel_report::report run = with_array_line_only("a", "crashed: signal 11 during the last call");
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete);
    EXPECT_FALSE(run.crashed);
    const auto all = reached(run);
    EXPECT_EQ(all.at(ARRAY_LINE).result, verdict::deviation);
    EXPECT_EQ(all.at(ARRAY_LINE).text, "crashed (signal 11)");
    EXPECT_EQ(all.at(ARRAY_LINE).finding, "the driver crashed (signal 11) executing the array");

    const std::string whole = report_text(arrays_fixture{});
    const std::string cut =
        whole.substr(0, whole.find("===Bool value is FALSE===")) + "crashed: signal 6 during the last call\n";
    const varnel_report::report crashed = varnel_report::parse_report("b", "b.txt", cut);
    EXPECT_TRUE(crashed.errors.empty()) << crashed.errors.front();
    EXPECT_FALSE(crashed.complete);
    ASSERT_TRUE(crashed.crashed);
    EXPECT_EQ(*crashed.crashed, 6);
    EXPECT_EQ(varnel_report::run_end(crashed), "the driver crashed (signal 6)");
}

// A child whose end varnel could not learn: its array's row says so and
// judges nothing, the run goes on; a second such line, or one with no
// reason, is not one varnel prints.
TEST(ReadsArrays, AChildWhoseStatusIsLostJudgesNothing)
{
    const varnel_report::report run =
        with_array_line_only("a", "arrays: the child's status is lost: No child processes");
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.complete);
    const auto all = reached(run);
    EXPECT_EQ(all.at(ARRAY_LINE).result, verdict::not_measured);
    EXPECT_EQ(all.at(ARRAY_LINE).text, "the child's status is lost (No child processes)");
    EXPECT_TRUE(all.at(ARRAY_LINE).finding.empty());

    for (const std::string &bad :
         {std::string("arrays: the child's status is lost: "), std::string("arrays: the child's status is lost: x\n"
                                                                           "arrays: the child's status is lost: y")})
        EXPECT_FALSE(with_array_line_only("b", bad).errors.empty()) << bad;
}

// A run without --arrays has no section, no count, no JSON key and no suite.
TEST(ArrayOutputs, NoneWithoutArrays)
{
    arrays_fixture f;
    std::string text = report_text(f);
    text.erase(text.find("arrays: "), text.find('\n', text.find("arrays: ")) - text.find("arrays: ") + 1);
    const std::vector<varnel_report::report> runs = {varnel_report::parse_report("d", "d.txt", text)};
    EXPECT_FALSE(runs.front().arrays.present);
    EXPECT_EQ(varnel_report::markdown(runs, {}).find("## Arrays"), std::string::npos);
    const nlohmann::json json = varnel_report::to_json(runs);
    EXPECT_FALSE(json.contains("arrays"));
    EXPECT_FALSE(json["runs"][0].contains("arrays"));
    EXPECT_EQ(varnel_report::junit(runs, {}).find(" arrays\""), std::string::npos);
}

// An array finding is a finding as any other: JSON, JUnit and Markdown
// show it, and through the binary --check fails on it, the baseline it
// writes names it, and --check takes that baseline.
TEST(ArrayOutputs, AFindingInEveryForm)
{
    const std::string finding =
        "the status array was not written, the reference's is 0 for each row (SQL_ATTR_PARAM_STATUS_PTR)";
    arrays_fixture f;
    f.arrayLine = "array: processed 3, status not written";
    const std::string text = report_text(f);
    const std::vector<varnel_report::report> runs = {varnel_report::parse_report("d", "d.txt", text)};

    const nlohmann::json json = varnel_report::to_json(runs);
    EXPECT_EQ(json["arrays"]["array-deviation"], 1);
    EXPECT_EQ(json["runs"][0]["arrays"]["parameter_rows"], 3);
    EXPECT_EQ(json["runs"][0]["arrays"]["block_rows"], 4);
    const nlohmann::json &rows = json["runs"][0]["arrays"]["rows"];
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const nlohmann::json &r) {
        return r["where"] == ARRAY_LINE && r["verdict"] == "deviation" && r["finding"] == finding &&
               r["pages"] == "Using Arrays of Parameters, SQL_ATTR_PARAM_STATUS_PTR";
    }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const nlohmann::json &r) {
        return r["where"] == NULL_ROW && r["verdict"] == "conforming" && r["text"] == "0/-1";
    }));
    const std::vector<std::string> modes = json["runs"][0]["modes"];
    EXPECT_EQ(modes, std::vector<std::string>{"--arrays"});

    const std::string junit = varnel_report::junit(runs, {});
    EXPECT_NE(junit.find("<testsuite name=\"d arrays\""), std::string::npos) << junit;
    EXPECT_NE(junit.find("<failure message=\"the status array was not written"), std::string::npos) << junit;
    const std::string markdown = varnel_report::markdown(runs, {});
    EXPECT_NE(markdown.find("## Arrays"), std::string::npos);
    EXPECT_NE(markdown.find("| SQL_C_SHORT / array | ✗ processed 3, status not written |"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("- d: " + ARRAY_LINE + ": " + finding), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("SQLGetData; arrays"), std::string::npos) << markdown;
    EXPECT_NE(varnel_report::html(runs, {}, ".").find("Arrays"), std::string::npos);

    const std::filesystem::path dir = make_test_dir("arrays_check");
    write_text(dir / "d.txt", text);
    const std::string d = "d=" + (dir / "d.txt").string();
    run_result written = run_report({d, "--check", "--write-baseline", (dir / "baseline.json").string()});
    EXPECT_EQ(written.exitStatus, 1) << written.err;
    const nlohmann::json baseline = nlohmann::json::parse(read_text(dir / "baseline.json"));
    const nlohmann::json &entries = baseline["deviations"];
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&](const nlohmann::json &e) {
                                return e["run"] == "d" && e["where"] == ARRAY_LINE && e["finding"] == finding;
                            }),
              1);
    EXPECT_EQ(run_report({d, "--check", "--baseline", (dir / "baseline.json").string()}).exitStatus, 0);
    nlohmann::json withoutArrays = {{"deviations", nlohmann::json::array()}};
    for (const nlohmann::json &e : entries) {
        if (!e["where"].get<std::string>().starts_with("arrays / "))
            withoutArrays["deviations"].push_back(e);
    }
    write_text(dir / "no-arrays.json", withoutArrays.dump());
    run_result unknown = run_report({d, "--check", "--baseline", (dir / "no-arrays.json").string()});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.err,
              fmt::format("varnel-report: --check failed: 1 new finding, the first d: {}: {}\n", ARRAY_LINE, finding));
}

} // namespace
} // namespace varnel_test
