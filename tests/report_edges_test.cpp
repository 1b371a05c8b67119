// varnel-report's Edge values section on reports of real varnel --edges
// runs against the scripted driver and of the three drivers: each faulty
// answer as its cell shows it, the section's counts in every form of the
// result, and its deviations as findings that --check, the baseline and
// JUnit weigh alike.
#include "judging/edges.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace varnel_test {
namespace {

using varnel_report::verdict;

// One cell's judgement as a single comparable value, so that a mismatch in verdict, shown text or
// finding fails the same check. In the expectations of this file the finding is empty unless the
// verdict is a deviation.
struct edge_shown {
    verdict result;
    std::string text;
    std::string finding;
    // The memberwise comparison serves EXPECT_EQ on one cell and also the comparison of whole maps
    // of cells in JudgesEdgeValues.
    bool operator==(const edge_shown &other) const = default;
};

// GoogleTest prints a mismatching value through this operator. It has to stay in the namespace of
// edge_shown to be found there.
std::ostream &operator<<(std::ostream &out, const edge_shown &s)
{
    // The verdict's numeric value is the index, so the names must stand in the order of the
    // enumerators. A verdict added to the enumeration needs its name at the same position, or the
    // lookup names the wrong one or runs past the array.
    static const char *const NAMES[] = {"conforming", "deviation", "not defined", "not measured", "not reached"};
    return out << NAMES[static_cast<int>(s.result)] << " \"" << s.text << "\" \"" << s.finding << "\"";
}

// What a conforming driver's run shows in each cell.
edge_shown conforming_cell(const varnel_report::edge_cell &cell)
{
    // The expectation is picked from the cell's name, half and NULL flags alone, never from the
    // run, so it can't follow a wrong answer. The tests run from special to general: NULL cells
    // first, then exact names and endings, and last the plain out-of-range values.
    const std::string &name = cell.name;
    if (cell.null && cell.half == varnel_report::edge_half::sending)
        return {verdict::conforming, "accepted, stored NULL", ""};
    // The sending half has returned above, so this is a NULL being read. Without an indicator
    // pointer the driver has nowhere to report the NULL and must answer 22002; with one it writes
    // -1 and leaves the value buffer alone.
    if (cell.null)
        return cell.withoutIndicator ? edge_shown{verdict::conforming, "22002", ""}
                                     : edge_shown{verdict::conforming, "value not written, indicator -1", ""};
    if (cell.half == varnel_report::edge_half::sending) {
        // The whole name is compared because other C types have a value 2 as well, and for those
        // 22003 is the conforming answer. Only for SQL_C_BIT is the outcome not defined, and 22003
        // is merely what the scripted driver gives.
        if (name == "SQL_C_BIT 2")
            return {verdict::not_defined, "22003", ""};
        if (name == "SQL_C_CHAR \" 1 \"")
            return {verdict::conforming, "accepted, stored 1", ""};
        // Numeric cells end in the bare number and character cells in the quoted one, so 0.5 needs
        // both endings. The space before the number keeps a longer number with the same last
        // digits from matching.
        if (name.ends_with(" 0.5") || name.ends_with(" 1.5") || name.ends_with("\"0.5\""))
            return {verdict::conforming, "22001", ""};
        if (name.ends_with("\"true\""))
            return {verdict::conforming, "22018", ""};
        // What is left are whole numbers that a bit can't hold, such as 2 and -1.
        return {verdict::conforming, "22003", ""};
    }
    // Reading a fraction differs from sending one: it succeeds with the warning 01S07 and delivers
    // the truncated value, so 0.5 reads as 0 and 1.5 as 1. Sending the same values is refused with
    // 22001.
    if (name.ends_with(" 0.5") || name.ends_with("\"0.5\""))
        return {verdict::conforming, "01S07, read 0", ""};
    if (name.ends_with(" 1.5"))
        return {verdict::conforming, "01S07, read 1", ""};
    if (name.ends_with("\" 1 \""))
        return {verdict::conforming, "read 1", ""};
    if (name.ends_with("\"true\""))
        return {verdict::conforming, "22018", ""};
    // As in the sending half, the remaining values are whole numbers outside 0 and 1. They are
    // refused, so no value follows the SQLSTATE in the text.
    return {verdict::conforming, "22003", ""};
}

// One scripted run: what the driver is told to do wrong, and how the cells touched by it must then
// be judged. A fault that spills over into a cell not listed here fails the test, since that cell
// is still held to conforming_cell.
struct edge_case {
    const char *label;
    // A JSON array with one object for each fault, handed to the scripted driver as it is. An
    // empty array leaves the driver conforming.
    nlohmann::json faults;
    std::map<std::string, edge_shown> cells; // by edge_where; every other cell as a conforming driver's
};

// Prints just the label for GoogleTest, which would otherwise fall back to dumping the bytes of a
// type it can't print.
std::ostream &operator<<(std::ostream &out, const edge_case &c)
{
    return out << c.label;
}

class JudgesEdgeValues : public testing::TestWithParam<edge_case> {};

// Runs varnel with --edges against the scripted driver, parses its output and judges both the two
// phases and the edge cells. The cells a case names are collected and compared as one map at the
// end; the others are compared on the spot.
TEST_P(JudgesEdgeValues, AsTheReferenceSays)
{
    const edge_case &c = GetParam();
    scripted_result made = run_scripted(std::string("edge_judge_") + c.label, c.faults, {"--edges"});
    expect_clean_exit(made.run);
    varnel_report::report run = varnel_report::parse_report(c.label, "report.txt", made.run.out);
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    // Without the section there is nothing to judge, so the test stops here instead of failing
    // again at each cell.
    ASSERT_TRUE(run.edges.present);
    EXPECT_TRUE(run.edges.ended);
    // The two phases are judged as without --edges.
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        const varnel_report::judgement j = varnel_report::judge(run, row);
        // Shows that a fault aimed at an edge value leaves the two phases untouched. This is why
        // the faults name the value in "w" or, where a bind carries none, count occurrences past
        // those of the two phases.
        EXPECT_EQ(j.result, sound_verdict(row)) << varnel_report::where_of(row) << ": " << j.text;
    }
    std::map<std::string, edge_shown> cells;
    for (const varnel_report::edge_cell &cell : varnel_report::edge_cells()) {
        const std::string at = varnel_report::edge_where(cell);
        const varnel_report::edge_judgement j = varnel_report::judge_edge(run, cell);
        const edge_shown s{j.result, j.text, j.finding};
        // Only a cell the case lists is set aside for the final comparison; its judgement is not
        // checked yet at this point.
        if (c.cells.count(at) != 0)
            cells.emplace(at, s);
        else
            EXPECT_EQ(s, conforming_cell(cell)) << at;
    }
    // Comparing the maps whole also catches a key that matches no cell: it is in the expected map
    // but was never collected. A misspelled cell name therefore fails instead of passing
    // unnoticed.
    EXPECT_EQ(cells, c.cells);
}

// Builds the "diag" value of a fault holding a single diagnostic record. It is an array because a
// call can leave several records, as the case read_states_in_order does with two.
nlohmann::json state(const char *sqlstate)
{
    return nlohmann::json::array({{{"state", sqlstate}, {"message", "scripted answer"}}});
}

// Sending faults hit SQLExecDirect, where "accept_as" is the value the row then holds. Reading
// faults hit SQLGetData: column 2 is the read with an indicator, column 3 the column's text and
// column 4 the read without an indicator. "rc" is the ODBC return code: -1 SQL_ERROR, 1
// SQL_SUCCESS_WITH_INFO, 99 SQL_NEED_DATA. "write_bytes" with "value" sets the bytes written: two
// bytes of 0x0101 give a 1 in the first and a 1 in the second, which the cell shows as a second
// byte.
const edge_case EDGE_CASES[] = {
    {"conforming", nlohmann::json::array(), {}},
    {"send_accepted_silently",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}}},
     {{"edges / sending / SQL_C_SHORT 2",
       {verdict::deviation, "accepted, stored 1", "accepted 2, stored 1; expected 22003"}}}},
    {"send_wrong_sqlstate",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_CHAR \"true\""}, {"rc", -1}, {"diag", state("22003")}}},
     {{"edges / sending / SQL_C_CHAR \"true\"", {verdict::deviation, "22003", "SQLSTATE 22003, expected 22018"}}}},
    {"send_blanks_refused",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_CHAR \" 1 \""}, {"rc", -1}, {"diag", state("22018")}}},
     {{"edges / sending / SQL_C_CHAR \" 1 \"",
       {verdict::deviation, "22018", "refused with 22018, expected it stored as 1"}}}},
    {"send_bind_refused",
     // The two phases bind parameter 2 forty-six times.
     {{{"call", "SQLBindParameter"}, {"column", 2}, {"occurrence", 47}, {"rc", -1}, {"diag", state("HYC00")}}},
     {{"edges / sending / SQL_C_TINYINT 2",
       {verdict::deviation, "bind HYC00", "bind refused with HYC00, expected 22003 at the insert"}}}},
    {"send_undefined_accepted",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_BIT 2"}, {"accept_as", 2}}},
     {{"edges / sending / SQL_C_BIT 2",
       {verdict::not_defined, "accepted, stored 2, its read-back failed with 22003", ""}}}},
    // Class 22 is an error: SQL_SUCCESS_WITH_INFO with 22003 and the row
    // stored is no refusal.
    {"send_class_22_with_info",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}, {"rc", 1}, {"diag", state("22003")}}},
     {{"edges / sending / SQL_C_SHORT 2",
       {verdict::deviation, "22003 with SQL_SUCCESS_WITH_INFO, accepted, stored 1",
        "22003 with SQL_SUCCESS_WITH_INFO, the row accepted (stored 1); expected 22003 with SQL_ERROR"}}}},
    // The row's SQL_C_BIT read answers SQL_SUCCESS, writes the indicator 0
    // and leaves the value: the column's text is what it holds.
    {"send_read_writes_nothing",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 2}},
      {{"call", "SQLGetData"},
       {"column", 2},
       {"w", "SQL_C_SHORT 2"},
       {"write_nothing", true},
       {"indicator", 0},
       {"count", 1}}},
     {{"edges / sending / SQL_C_SHORT 2",
       {verdict::deviation, "accepted, stored 2", "accepted 2, stored 2; expected 22003"}}}},
    {"send_waits_for_data",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"rc", 99}}},
     {{"edges / sending / SQL_C_SHORT 2", {verdict::deviation, "SQL_NEED_DATA", "SQL_NEED_DATA, expected 22003"}}}},
    {"read_accepted_silently",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT 2"}, {"write_bytes", 1}, {"value", 2}}},
     {{"edges / reading / SQL_SMALLINT 2", {verdict::deviation, "read 2", "read 2 with SQL_SUCCESS, expected 22003"}}}},
    {"read_wrong_sqlstate",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_CHAR \"true\""}, {"rc", -1}, {"diag", state("22003")}}},
     {{"edges / reading / SQL_CHAR \"true\"", {verdict::deviation, "22003", "SQLSTATE 22003, expected 22018"}}}},
    {"read_wrong_truncated_value",
     {{{"call", "SQLGetData"},
       {"column", 2},
       {"w", "SQL_DOUBLE 0.5"},
       {"rc", 1},
       {"diag", state("01S07")},
       {"write_bytes", 1},
       {"value", 1}}},
     {{"edges / reading / SQL_DOUBLE 0.5",
       {verdict::deviation, "01S07, read 1", "read 1 with indicator 1, expected 01S07, 0"}}}},
    {"read_truncated_without_01S07",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_INTEGER 1.5"}, {"write_bytes", 1}, {"value", 1}}},
     {{"edges / reading / SQL_INTEGER 1.5",
       {verdict::deviation, "read 1", "read 1 with SQL_SUCCESS, expected 01S07, 1"}}}},
    // Every record counts: 01S07 after an informational 01000.
    {"read_states_in_order",
     {{{"call", "SQLGetData"},
       {"column", 2},
       {"w", "SQL_DOUBLE 1.5"},
       {"rc", 1},
       {"diag", nlohmann::json::array({{{"state", "01000"}}, {{"state", "01S07"}}})},
       {"write_bytes", 1},
       {"value", 1}}},
     {{"edges / reading / SQL_DOUBLE 1.5", {verdict::conforming, "01000 and 01S07, read 1", ""}}}},
    {"read_class_22_with_info",
     {{{"call", "SQLGetData"},
       {"column", 2},
       {"w", "SQL_SMALLINT 2"},
       {"rc", 1},
       {"diag", state("22003")},
       {"write_bytes", 1},
       {"value", 1}}},
     {{"edges / reading / SQL_SMALLINT 2",
       {verdict::deviation, "22003, read 1",
        "22003 with SQL_SUCCESS_WITH_INFO, read 1; expected 22003 with SQL_ERROR"}}}},
    // The expectation comes from the literal stored, never from the same
    // driver's text of it: "1" for 'true' is a finding, not 1 expected.
    {"read_text_the_column_cannot_hold",
     {{{"call", "SQLGetData"}, {"column", 3}, {"w", "SQL_CHAR \"true\""}, {"text", "1"}},
      {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_CHAR \"true\""}, {"write_bytes", 1}, {"value", 1}}},
     {{"edges / reading / SQL_CHAR \"true\"",
       {verdict::deviation, "22018 (the column holds '1')",
        "the column holds '1', which a SQL_CHAR column does not make of true; 22018 (the column holds '1')"}}}},
    // The read left both buffers as they were.
    {"read_writes_nothing",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT -1"}, {"write_nothing", true}}},
     {{"edges / reading / SQL_SMALLINT -1",
       {verdict::deviation, "value not written, indicator not written",
        "value not written, indicator not written with SQL_SUCCESS, expected 22003"}}}},
    {"read_second_byte",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_CHAR \" 1 \""}, {"write_bytes", 2}, {"value", 0x0101}}},
     {{"edges / reading / SQL_CHAR \" 1 \"",
       {verdict::deviation, "read 1 and a second byte 1",
        "read 1 and a second byte 1 with indicator 1, expected 1, no SQLSTATE"}}}},
    // A NULL sent must be stored as NULL; read, it must leave the value
    // alone and give SQL_NULL_DATA, and without an indicator pointer 22002.
    {"send_null_stored_as_0",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_BIT NULL"}, {"accept_as", 0}}},
     {{"edges / sending / SQL_C_BIT NULL",
       {verdict::deviation, "accepted, stored 0", "NULL accepted, stored 0; expected NULL"}}}},
    {"send_null_refused",
     {{{"call", "SQLExecDirect"}, {"w", "SQL_C_BIT NULL"}, {"rc", -1}, {"diag", state("23000")}}},
     {{"edges / sending / SQL_C_BIT NULL",
       {verdict::deviation, "23000", "NULL refused with 23000, expected it stored as NULL"}}}},
    {"read_null_value_written",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT NULL"}, {"null_value", 0}}},
     {{"edges / reading / SQL_SMALLINT NULL",
       {verdict::deviation, "read 0, indicator -1", "wrote 0 into the value of a NULL, expected it left alone"}}}},
    {"read_null_indicator_0",
     {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT NULL"}, {"indicator", 0}}},
     {{"edges / reading / SQL_SMALLINT NULL",
       {verdict::deviation, "value not written, indicator 0", "indicator 0 for a NULL, expected SQL_NULL_DATA (-1)"}}}},
    {"read_null_without_22002",
     {{{"call", "SQLGetData"}, {"column", 4}, {"w", "SQL_SMALLINT NULL"}, {"no_22002", true}}},
     {{"edges / reading / SQL_SMALLINT NULL without indicator",
       {verdict::deviation, "value not written", "SQL_SUCCESS without an indicator pointer, expected 22002"}}}},
    {"read_null_without_indicator_wrong_sqlstate",
     {{{"call", "SQLGetData"}, {"column", 4}, {"w", "SQL_SMALLINT NULL"}, {"rc", -1}, {"diag", state("HY009")}}},
     {{"edges / reading / SQL_SMALLINT NULL without indicator",
       {verdict::deviation, "HY009", "SQLSTATE HY009, expected 22002"}}}},
};

// The label becomes the last part of the test's name in place of an index. GoogleTest accepts only
// letters, digits and underscores there and wants each name once, so labels must keep to both
// rules.
INSTANTIATE_TEST_SUITE_P(RealRuns, JudgesEdgeValues, testing::ValuesIn(EDGE_CASES),
                         [](const testing::TestParamInfo<edge_case> &param) { return std::string(param.param.label); });

// The expected reports of the three drivers read without an error, every
// cell reached, and judged as docs/edges.md shows them.
// The MariaDB and PostgreSQL reports were made by a varnel whose edge
// phase sent and read no NULL: its three cells are not reached there.
struct driver_case {
    // The report's name below expected_dir(); it also serves as the run's name when the report is
    // parsed.
    const char *file;
    // The total over all edge cells of the report, not only over those listed in cells.
    size_t deviations;
    size_t notReached;
    // A selection of telling cells, compared in full. The other cells enter only the two totals,
    // unlike in edge_case, where an unlisted cell must conform. A key has to be spelled as
    // edge_where spells it to be compared.
    std::map<std::string, edge_shown> cells;
};

TEST(EdgeValuesSection, TheThreeDriversReportsAsTheDocumentationShowsThem)
{
    // The chosen cells cover different ways to fail. SQLite's -1 stored as 255 is the same eight
    // bits read as unsigned. MariaDB's 0.5 in a SQL_SMALLINT column conforms when read as 1,
    // because the column itself holds 1 by then and the judgement goes by what is held.
    const driver_case CASES[] = {
        {"sqlite-edges.txt",
         39,
         0,
         {{"edges / sending / SQL_C_BIT NULL", {verdict::conforming, "accepted, stored NULL", ""}},
          {"edges / reading / SQL_SMALLINT NULL",
           {verdict::deviation, "read 0, indicator -1", "wrote 0 into the value of a NULL, expected it left alone"}},
          {"edges / reading / SQL_SMALLINT NULL without indicator",
           {verdict::deviation, "read 0",
            "wrote 0 into the value of a NULL, expected it left alone; SQL_SUCCESS without an indicator pointer, "
            "expected 22002"}},
          {"edges / sending / SQL_C_TINYINT -1",
           {verdict::deviation, "accepted, stored 255", "accepted -1, stored 255; expected 22003"}},
          {"edges / sending / SQL_C_NUMERIC 2", {verdict::deviation, "07009", "SQLSTATE 07009, expected 22003"}},
          {"edges / reading / SQL_CHAR \" 1 \"",
           {verdict::deviation, "read 0", "read 0 with indicator 1, expected 1, no SQLSTATE"}}}},
        {"mariadb-edges.txt",
         34,
         0,
         {{"edges / sending / SQL_C_BIT NULL", {verdict::conforming, "accepted, stored NULL", ""}},
          {"edges / reading / SQL_SMALLINT NULL without indicator", {verdict::conforming, "22002", ""}},
          {"edges / sending / SQL_C_SHORT 2", {verdict::deviation, "22001", "SQLSTATE 22001, expected 22003"}},
          {"edges / sending / SQL_C_CHAR \"true\"",
           {verdict::deviation, "accepted, stored 0", "accepted true, stored 0; expected 22018"}},
          {"edges / reading / SQL_SMALLINT 0.5", {verdict::conforming, "read 1 (the column holds 1)", ""}},
          {"edges / reading / SQL_INTEGER -1",
           {verdict::deviation, "read 255", "read 255 with SQL_SUCCESS, expected 22003"}}}},
        {"postgresql-portable-edges.txt",
         35,
         0,
         {{"edges / reading / SQL_SMALLINT NULL without indicator",
           {verdict::deviation, "HY000", "SQLSTATE HY000, expected 22002"}},
          {"edges / sending / SQL_C_DOUBLE 0.5", {verdict::deviation, "22P02", "SQLSTATE 22P02, expected 22001"}},
          {"edges / sending / SQL_C_BIT 2", {verdict::not_defined, "accepted, stored 1", ""}},
          {"edges / reading / SQL_CHAR \"2\"",
           {verdict::deviation, "read 2", "read 2 with SQL_SUCCESS, expected 22003"}}}},
    };
    for (const driver_case &c : CASES) {
        // Adds the report's name to each failure inside the loop; the checks on counts would not
        // tell otherwise which driver they belong to.
        SCOPED_TRACE(c.file);
        varnel_report::report run = varnel_report::parse_report(c.file, c.file, read_text(expected_dir() / c.file));
        EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        EXPECT_TRUE(run.complete);
        EXPECT_TRUE(run.edges.ended);
        EXPECT_FALSE(run.edges.budgetSpent);
        size_t deviations = 0;
        size_t notReached = 0;
        for (const varnel_report::edge_cell &cell : varnel_report::edge_cells()) {
            const std::string at = varnel_report::edge_where(cell);
            const varnel_report::edge_judgement j = varnel_report::judge_edge(run, cell);
            if (j.result == verdict::not_reached) {
                // Only a NULL cell may be missing from a report. A missing cell of another kind
                // fails here by name, before the totals are compared.
                EXPECT_TRUE(cell.null) << at;
                notReached++;
            }
            deviations += j.result == verdict::deviation ? 1U : 0U;
            if (c.cells.count(at) != 0) {
                // The extra parentheses are needed: the preprocessor does not treat braces as
                // grouping and would split the initializer at its commas into several macro
                // arguments.
                EXPECT_EQ((edge_shown{j.result, j.text, j.finding}), c.cells.at(at)) << at;
            }
        }
        // The totals guard the cells that are not listed: a change in judging that turns one of
        // them into or out of a deviation shifts the count.
        EXPECT_EQ(deviations, c.deviations);
        EXPECT_EQ(notReached, c.notReached);
    }
}

// A report cut inside the edge phase: the cells after the cut are not
// reached, the section says the phase did not end, and the report is cut.
TEST(EdgeValuesSection, AReportCutInsideTheEdgePhase)
{
    const std::string whole = read_text(expected_dir() / "sqlite-edges.txt");
    // The cut falls just before the line of this value, so the text keeps the lines of the eight
    // values sent before it and ends cleanly between two lines.
    const size_t cut = whole.find("Edge send SQL_C_FLOAT 2:");
    // If the line were missing, substr(0, npos) would return the whole report and nothing would be
    // cut.
    ASSERT_NE(cut, std::string::npos);
    varnel_report::report run = varnel_report::parse_report("cut", "cut.txt", whole.substr(0, cut));
    EXPECT_TRUE(run.cut);
    EXPECT_TRUE(run.edges.present);
    EXPECT_FALSE(run.edges.ended);
    // Asserted because the indexes 7 and 8 below rest on it: with eight values sent, cells[7] is
    // the last one the report holds and cells[8] the first one lost.
    ASSERT_EQ(run.edges.sent.size(), 8U);
    const std::vector<varnel_report::edge_cell> &cells = varnel_report::edge_cells();
    // The cell right before the cut is still judged by its own answer; the cut does not reach back
    // to it.
    EXPECT_EQ(varnel_report::judge_edge(run, cells[7]).result, verdict::deviation);
    for (size_t i = 8; i < cells.size(); i++)
        EXPECT_EQ(varnel_report::judge_edge(run, cells[i]).result, verdict::not_reached) << cells[i].name;

    std::filesystem::path dir = make_test_dir("edge_cut");
    write_text(dir / "cut.txt", whole.substr(0, cut));
    // From here to the end of the test this variable hides the struct of the same name.
    run_result edge_shown = run_report({"cut=" + (dir / "cut.txt").string()});
    EXPECT_NE(edge_shown.out.find("cut: the edge phase did not come to its end."), std::string::npos) << edge_shown.out;
    // 8 deviating and 34 not reached make up the 42 cells of one run. The leading full stop and
    // line break pin the counts to a line of their own after the sentence before.
    EXPECT_NE(edge_shown.out.find(".\n42 edge values: 0 conform, 8 deviate, 0 not defined, 34 not reached."),
              std::string::npos)
        << edge_shown.out;
}

// A line varnel never prints inside the edge phase is an input error.
TEST(EdgeValuesSection, ALineVarnelNeverPrintsInTheEdgePhaseIsNamed)
{
    std::string text = read_text(expected_dir() / "sqlite-edges.txt");
    const std::string anchor = "Edge values sent as SQL_BIT\n";
    const size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    // The line goes in right behind the heading of the sending half, so the parser meets it when
    // it is already inside the edge phase.
    text.insert(at + anchor.size(), "Edge send nothing at all\n");
    varnel_report::report run = varnel_report::parse_report("odd", "odd.txt", text);
    // Exactly one error: the odd line must not make the parser stumble over the valid lines that
    // follow it. The check of edges.ended below shows that it read on to the end of the phase.
    ASSERT_EQ(run.errors.size(), 1U);
    EXPECT_NE(run.errors.front().find("varnel never prints this line: Edge send nothing at all"), std::string::npos)
        << run.errors.front();
    EXPECT_TRUE(run.edges.ended);
}

// The counts of the section in the summary line, the JSON and JUnit, for a
// conforming run and one with a deviation; a run without --edges adds
// nothing to any of them.
TEST(EdgeValuesSection, CountsInEveryForm)
{
    scripted_result sound = run_scripted("edge_forms_sound", nlohmann::json::array(), {"--edges"});
    scripted_result faulty = run_scripted(
        "edge_forms_faulty", {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}}}, {"--edges"});
    // No third argument, so varnel runs without --edges and its report has no edge section.
    scripted_result plain = run_scripted("edge_forms_plain", nlohmann::json::array());
    std::filesystem::path dir = make_test_dir("edge_forms");
    write_text(dir / "sound.txt", sound.run.out);
    write_text(dir / "faulty.txt", faulty.run.out);
    write_text(dir / "plain.txt", plain.run.out);

    // The order of the inputs matters below: sound becomes runs[0] in the JSON and faulty runs[1],
    // and their columns in the table stand in the same order.
    run_result both = run_report({"sound=" + (dir / "sound.txt").string(), "faulty=" + (dir / "faulty.txt").string(),
                                  "--json", (dir / "out.json").string(), "--junit", (dir / "out.xml").string()});
    // A deviation alone does not change the exit status; that takes --check, which this call does
    // not pass.
    EXPECT_EQ(both.exitStatus, 0) << both.err;
    // Two runs of 42 cells give 84. Each has one cell not defined, SQL_C_BIT 2, which leaves 41
    // conforming in the sound run and 40 in the faulty one beside its deviation: 81, 1 and 2.
    EXPECT_NE(both.out.find(".\n84 edge values: 81 conform, 1 deviate, 2 not defined, 0 not reached."),
              std::string::npos)
        << both.out;
    EXPECT_NE(both.out.find("## Edge values"), std::string::npos);
    // The columns are half, value, expected answer, then one for each run. The first 22003 is the
    // expectation and the second the sound run's answer.
    EXPECT_NE(both.out.find("| sending | SQL_C_SHORT 2 | 22003 | 22003 | ✗ accepted, stored 1 |"), std::string::npos)
        << both.out;
    EXPECT_NE(both.out.find("- faulty: 1 edge value deviate"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("  - sending / SQL_C_SHORT 2: accepted 2, stored 1; expected 22003"), std::string::npos);

    nlohmann::json json = nlohmann::json::parse(read_text(dir / "out.json"));
    EXPECT_EQ(json["edge_values"]["edge-values"], 84);
    EXPECT_EQ(json["edge_values"]["edge-deviation"], 1);
    const nlohmann::json &cells = json["runs"][1]["edges"]["cells"];
    // Asserted because cells is a const reference, and indexing a const JSON array past its end is
    // undefined. Index 2 is the third cell sent, SQL_C_SHORT 2.
    ASSERT_EQ(cells.size(), 42U);
    EXPECT_EQ(cells[2]["where"], "edges / sending / SQL_C_SHORT 2");
    EXPECT_EQ(cells[2]["expected"], "22003");
    EXPECT_EQ(cells[2]["verdict"], "deviation");
    EXPECT_EQ(cells[2]["finding"], "accepted 2, stored 1; expected 22003");
    // Taken from the sound run, which deviates nowhere: this field is not a count of deviations,
    // and a conforming run has a number other than zero here.
    EXPECT_EQ(json["runs"][0]["edges"]["failures"], 31);

    const std::string junit = read_text(dir / "out.xml");
    // The suite of the run's edge cells has one test for each of the 42. The deviation is the
    // failure, and the cell not defined is the one skipped, so neither hides in the passing ones.
    EXPECT_NE(junit.find("<testsuite name=\"faulty edges\" tests=\"42\" failures=\"1\" errors=\"0\" skipped=\"1\">"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<failure message=\"accepted 2, stored 1; expected 22003\" type=\"deviation\">"),
              std::string::npos);

    run_result alone = run_report({"plain=" + (dir / "plain.txt").string(), "--json", (dir / "plain.json").string()});
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(alone.out.find("Edge values"), std::string::npos) << alone.out;
    // The section's heading is searched above; this lower-case form catches the counts in the
    // summary and the findings list, singular or plural.
    EXPECT_EQ(alone.out.find("edge value"), std::string::npos) << alone.out;
    // The key must be absent altogether, not present with zeros, so that a reader can tell a run
    // without the phase from one without deviations.
    EXPECT_FALSE(nlohmann::json::parse(read_text(dir / "plain.json")).contains("edge_values"));
}

// The two builds pair over the edge cells too: one that differs shows
// among the builds' differences.
TEST(EdgeValuesSection, BuildsPairOverTheEdgeCells)
{
    scripted_result sound = run_scripted("edge_pairs_sound", nlohmann::json::array(), {"--edges"});
    // The fault is on the reading side, so the pair differs in exactly one cell, SQL_SMALLINT 2,
    // and agrees in the rest.
    scripted_result faulty = run_scripted(
        "edge_pairs_faulty",
        {{{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT 2"}, {"write_bytes", 1}, {"value", 2}}},
        {"--edges"});
    std::filesystem::path dir = make_test_dir("edge_pairs");
    write_text(dir / "x64.txt", sound.run.out);
    write_text(dir / "x86.txt", faulty.run.out);
    // The two names differ only in the build at their end, which is what lets the report set them
    // side by side.
    run_result paired =
        run_report({"scripted-x64=" + (dir / "x64.txt").string(), "scripted-x86=" + (dir / "x86.txt").string()});
    EXPECT_EQ(paired.exitStatus, 0) << paired.err;
    // The row gives the cell, then the x64 build's answer and then the x86 build's. The full
    // edge_where text stands in the first column, as cells of the two phases can appear in the
    // same table.
    EXPECT_NE(paired.out.find("| edges / reading / SQL_SMALLINT 2 | 22003 | ✗ read 2 |"), std::string::npos)
        << paired.out;
}

// Reads a value from a JUnit file with xmllint, a parser independent of the writer, so a file that
// is not well-formed fails here too. The expressions used are string() and count(), which give a
// result even when nothing matches.
std::string xpath(const std::filesystem::path &file, const std::string &expression)
{
    run_result run =
        run_program({"/usr/bin/xmllint", "--xpath", expression, file.string()}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(run.exitStatus, 0) << expression << ": " << run.err;
    // xmllint may end its output with a line break; one is removed so that callers can compare the
    // bare value.
    if (run.out.ends_with('\n'))
        run.out.pop_back();
    return run.out;
}

// The findings of a report that are not its edge cells', from the judge of
// the two phases: the run's own and its cells'.
size_t two_phase_findings(const varnel_report::report &run)
{
    size_t count = varnel_report::run_findings(run).size();
    // A judgement without a finding adds nothing, whatever its verdict.
    for (const auto &[cellWhere, j] : judgements(run))
        count += j.finding.empty() ? 0U : 1U;
    return count;
}

// The deviating edge cells, in order, as --check names a finding: "edges / ...: FINDING".
std::vector<std::string> edge_deviations(const varnel_report::report &run)
{
    std::vector<std::string> found;
    for (const varnel_report::edge_cell &cell : varnel_report::edge_cells()) {
        const varnel_report::edge_judgement j = varnel_report::judge_edge(run, cell);
        if (j.result == verdict::deviation)
            found.push_back(varnel_report::edge_where(cell) + ": " + j.finding);
    }
    return found;
}

struct check_case {
    const char *label;
    std::string report;    // the report's text
    size_t edgeDeviations; // as docs/edges.md counts them
    // If left empty, the test expects the run's first edge deviation instead. The three real
    // drivers name a cell of the two phases, since those findings come before the edge ones.
    std::string first;     // the first finding --check names, "where: finding"
};

// Every edge deviation is a finding: --check fails on it and names the
// first; a baseline written from the same report passes; a baseline that
// lacks one edge entry fails on exactly that one; and the JUnit file has as
// many failures as --check has new findings, each time.
TEST(EdgeValuesCheck, WeighsEdgeDeviationsAsTheOtherFindings)
{
    // One fault in each half, and none in the two phases, so this report's findings are its two
    // edge deviations and nothing else.
    scripted_result faulty = run_scripted(
        "edge_check_faulty",
        {{{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}},
         {{"call", "SQLGetData"}, {"column", 2}, {"w", "SQL_SMALLINT 2"}, {"write_bytes", 1}, {"value", 2}}},
        {"--edges"});
    expect_clean_exit(faulty.run);
    const check_case CASES[] = {
        {"scripted", faulty.run.out, 2, "edges / sending / SQL_C_SHORT 2: accepted 2, stored 1; expected 22003"},
        {"sqlite", read_text(expected_dir() / "sqlite-edges.txt"), 39,
         "C type as SQL_BIT / TRUE / SQL_C_NUMERIC: insert 07009"},
        {"mariadb", read_text(expected_dir() / "mariadb-edges.txt"), 34,
         "C type as SQL_BIT / TRUE / SQL_C_NUMERIC: insert 22003"},
        {"postgresql", read_text(expected_dir() / "postgresql-portable-edges.txt"), 35,
         "C type as SQL_BIT / TRUE / SQL_C_NUMERIC: 0/1 wrong value 0 (one byte)"},
    };
    for (const check_case &c : CASES) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path dir = make_test_dir(std::string("edge_check_") + c.label);
        write_text(dir / "run.txt", c.report);
        const std::string input = std::string(c.label) + "=" + (dir / "run.txt").string();
        // The same text is parsed and judged in the test itself, which gives the numbers that the
        // tool's own output is then held against.
        const varnel_report::report parsed = varnel_report::parse_report(c.label, "run.txt", c.report);
        const std::vector<std::string> edges = edge_deviations(parsed);
        // Asserted, as front() and back() are taken from this vector below.
        ASSERT_EQ(edges.size(), c.edgeDeviations);
        const size_t findings = two_phase_findings(parsed) + edges.size();
        const std::string first = std::string(c.label) + ": " + (c.first.empty() ? edges.front() : c.first);

        // No baseline: every finding is new, the edge ones too.
        run_result unbased = run_report({input, "--check", "--junit", (dir / "all.xml").string(), "--write-baseline",
                                         (dir / "baseline.json").string(), "--json", (dir / "all.json").string()});
        EXPECT_EQ(unbased.exitStatus, 1) << unbased.err;
        // The whole error output is compared, so a second line would fail too. For the scripted
        // run it reads "2 new findings", both of them edge deviations, and names the first.
        EXPECT_EQ(unbased.err, fmt::format("varnel-report: --check failed: {} new finding{}, the first {}\n", findings,
                                           findings == 1 ? "" : "s", first));
        // JUnit and --check must agree on the total, so findings of the two phases and edge
        // deviations are both counted in the attribute of the root element.
        EXPECT_EQ(xpath(dir / "all.xml", "string(/testsuites/@failures)"), std::to_string(findings));
        EXPECT_EQ(xpath(dir / "all.xml", "string(/testsuites/@errors)"), "0");
        EXPECT_EQ(nlohmann::json::parse(read_text(dir / "all.json"))["runs"][0]["findings"].size(), findings);

        // The baseline written from the report holds each edge deviation, and
        // --baseline takes it as it is.
        nlohmann::json baseline = nlohmann::json::parse(read_text(dir / "baseline.json"));
        ASSERT_EQ(baseline["deviations"].size(), findings);
        std::vector<std::string> named;
        for (const nlohmann::json &entry : baseline["deviations"]) {
            EXPECT_EQ(entry["run"], c.label);
            // A generated entry carries this ending in its reason, which marks it as one that
            // nobody has looked at yet.
            EXPECT_TRUE(entry["reason"].get<std::string>().ends_with(", not reviewed")) << entry.dump();
            // The prefix tells the edge entries apart; the places of the two phases start
            // otherwise, such as "C type as SQL_BIT / ".
            if (entry["where"].get<std::string>().starts_with("edges / "))
                named.push_back(entry["where"].get<std::string>() + ": " + entry["finding"].get<std::string>());
        }
        // Compares order as well as content. That makes the last edge entry of the baseline the
        // same finding as edges.back(), which the last part of the loop needs.
        EXPECT_EQ(named, edges);
        run_result based = run_report({input, "--check", "--baseline", (dir / "baseline.json").string(), "--junit",
                                       (dir / "based.xml").string()});
        EXPECT_EQ(based.exitStatus, 0) << based.err;
        // With each finding known, --check succeeds and stays silent on the error output.
        EXPECT_EQ(based.err, "");
        EXPECT_NE(based.out.find(fmt::format("None new. {} known findings of the baseline are left out.", findings)),
                  std::string::npos)
            << based.out;
        EXPECT_NE(based.out.find(fmt::format("{} of those edge deviations known to the baseline", edges.size())),
                  std::string::npos)
            << based.out;
        EXPECT_EQ(xpath(dir / "based.xml", "string(/testsuites/@failures)"), "0");
        // Known deviations are skipped, not failed. The message's beginning is matched because a
        // cell not defined is skipped too and must not be counted; what follows "seen on " is left
        // out of the comparison.
        EXPECT_EQ(xpath(dir / "based.xml",
                        "count(//testsuite[@name='" + std::string(c.label) +
                            " edges']/testcase/skipped[starts-with(@message,'known deviation, in the baseline: seen "
                            "on ')])"),
                  std::to_string(edges.size()));

        // A baseline without one edge entry, the last: that one alone fails,
        // in --check and in JUnit.
        auto last =
            std::find_if(baseline["deviations"].rbegin(), baseline["deviations"].rend(),
                         [](const nlohmann::json &e) { return e["where"].get<std::string>().starts_with("edges / "); });
        // A JSON iterator at the end must not be dereferenced, so the search has to have found an
        // entry first.
        ASSERT_NE(last, baseline["deviations"].rend());
        // Copied before the erase, which removes the entry and invalidates iterators to it.
        const std::string dropped = (*last)["where"].get<std::string>();
        // A reverse iterator's base() points one element past the one it refers to, and erase()
        // takes a forward iterator. Stepping once more gives the entry itself: for the last of
        // three entries, last.base() is the end, while std::next(last).base() is index 2.
        baseline["deviations"].erase(std::next(last).base());
        write_text(dir / "all_but_one.json", baseline.dump(2));
        run_result lacking = run_report({input, "--check", "--baseline", (dir / "all_but_one.json").string(), "--junit",
                                         (dir / "lacking.xml").string()});
        EXPECT_EQ(lacking.exitStatus, 1) << lacking.err;
        // One finding, in the singular, and it is the dropped one: the remaining baseline entries
        // still cover the others, those of the two phases included.
        EXPECT_EQ(lacking.err, fmt::format("varnel-report: --check failed: 1 new finding, the first {}: {}\n", c.label,
                                           edges.back()));
        EXPECT_EQ(xpath(dir / "lacking.xml", "string(/testsuites/@failures)"), "1");
        // The test case's name is the bare place of the cell without the run's name, so it can be
        // compared with the entry's "where".
        EXPECT_EQ(xpath(dir / "lacking.xml", "string(//testcase[failure]/@name)"), dropped);
        EXPECT_NE(lacking.out.find(fmt::format("- {}: {}", c.label, edges.back())), std::string::npos) << lacking.out;
    }
}

// The terminal's findings: the edge deviations of a run grouped by their
// cause, the values of a group listed by half; a deviation alone in its
// cause named with its own finding.
TEST(EdgeValuesCheck, TheFindingsListGroupsEdgeDeviationsByCause)
{
    run_result edge_shown = run_report({"pg=" + (expected_dir() / "postgresql-portable-edges.txt").string()});
    // The findings are listed without --check as well, and then they leave the exit status at 0.
    EXPECT_EQ(edge_shown.exitStatus, 0) << edge_shown.err;
    const std::string &out = edge_shown.out;
    // Each text starts with a line break and a dash, which pins it to an item of its own. In a
    // group the value read is dropped from the cause: three cells share "read with SQL_SUCCESS,
    // expected 01S07". The lone SQL_CHAR "true" keeps its full finding, "read 0 with SQL_SUCCESS,
    // expected 22018".
    const char *const LINES[] = {
        "\n- pg: SQLSTATE 22P02, expected 22001: 5 edge values\n"
        "  - edges / sending: SQL_C_FLOAT 0.5, SQL_C_FLOAT 1.5, SQL_C_DOUBLE 0.5, SQL_C_DOUBLE 1.5, SQL_C_CHAR "
        "\"0.5\"\n",
        "\n- pg: edges / sending / SQL_C_CHAR \"true\": accepted true, stored 1; expected 22018\n",
        "\n- pg: read with SQL_SUCCESS, expected 01S07: 3 edge values\n"
        "  - edges / reading: SQL_DOUBLE 0.5, SQL_DOUBLE 1.5, SQL_CHAR \"0.5\"\n",
        "\n- pg: edges / reading / SQL_CHAR \"true\": read 0 with SQL_SUCCESS, expected 22018\n",
    };
    for (const char *line : LINES)
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Of the 15 values only the start of the list is compared. The expected SQLSTATE is part of
    // the cause, so these stay apart from the five refused with the same 22P02 where 22001 was
    // expected.
    EXPECT_NE(
        out.find("\n- pg: SQLSTATE 22P02, expected 22003: 15 edge values\n  - edges / sending: SQL_C_TINYINT 2, "),
        std::string::npos)
        << out;
    // SQLite accepts what it should refuse: a cause of its own.
    run_result sqlite = run_report({"sqlite=" + (expected_dir() / "sqlite-edges.txt").string()});
    // The stored value is left out of the cause, so that cells accepted with different values
    // still fall into one group of five.
    EXPECT_NE(sqlite.out.find("\n- sqlite: accepted, expected 22001: 5 edge values\n"), std::string::npos)
        << sqlite.out;
}

} // namespace
} // namespace varnel_test
