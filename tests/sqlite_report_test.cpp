// Whole runs of varnel through unixODBC against the SQLite3 ODBC driver, in
// a data source of the test's own.
#include "support/expected_report.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace varnel_test {
namespace {

std::map<std::string, std::string> sqlite_env(const std::filesystem::path &dir)
{
    return write_odbc_config(dir, {sqlite_source(dir), sqlite_source(dir, "other_sqlite")});
}

TEST(SqliteReport, WholeReportOnAFreshDatabase)
{
    std::filesystem::path dir = make_test_dir("sqlite_fresh");
    run_result run = run_program({varnel_binary()}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    expect_report("sqlite.txt", run.out, dir);
}

// The SQLite driver quotes with double quotes and lists no type for
// SQL_REAL or SQL_NUMERIC, which keep their fixed names.
TEST(SqliteReport, WholePortableReportOnAFreshDatabase)
{
    std::filesystem::path dir = make_test_dir("sqlite_portable");
    run_result run = run_program({varnel_binary(), "--portable"}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    expect_report("sqlite-portable.txt", run.out, dir);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "disconnecting");
}

// The SQLite driver writes every value, indicator and name in full, on
// both read paths: each report is the default one with the lines of its
// modes after "connecting to".
TEST(SqliteReport, WholeReportsOfTheReadModes)
{
    for (const read_mode_run &mode : read_mode_runs()) {
        SCOPED_TRACE(mode.mode);
        std::filesystem::path dir = make_test_dir(std::string("sqlite_") + mode.mode);
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), mode.args.begin(), mode.args.end());
        run_result run = run_program(argv, sqlite_env(dir));
        expect_clean_exit(run);
        EXPECT_EQ(run.err, "");
        expect_report(read_mode_report("sqlite", mode), run.out, dir);
    }
}

// The edge phase after the two phases; the lines before it stay those of
// the default run.
TEST(SqliteReport, WholeEdgesReportOnAFreshDatabase)
{
    std::filesystem::path dir = make_test_dir("sqlite_edges");
    run_result run = run_program({varnel_binary(), "--edges"}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    expect_report("sqlite-edges.txt", run.out, dir);
    const std::string plain = read_text(expected_dir() / "sqlite.txt");
    const std::string disconnecting = "disconnecting\n";
    ASSERT_TRUE(plain.ends_with(disconnecting));
    EXPECT_TRUE(mask_lines(run.out).starts_with(plain.substr(0, plain.size() - disconnecting.size())));
    EXPECT_TRUE(run.out.ends_with("Edge values end\n" + disconnecting));
}

// What SQLite's driver says the bit column, its type info and the insert's
// parameter are, and what it writes for SQL_C_DEFAULT.
TEST(SqliteReport, WholeDescribeReportOnAFreshDatabase)
{
    std::filesystem::path dir = make_test_dir("sqlite_describe");
    run_result run = run_program({varnel_binary(), "--describe"}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    expect_report("sqlite-describe.txt", run.out, dir);
}

// Every insert and select prepared and then executed: what SQLite's
// driver does on that path, with the line that names it.
TEST(SqliteReport, WholePrepareReportOnAFreshDatabase)
{
    std::filesystem::path dir = make_test_dir("sqlite_prepare");
    run_result run = run_program({varnel_binary(), "--prepare"}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    expect_report("sqlite-prepare.txt", run.out, dir);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_GT(lines.size(), 1U);
    EXPECT_EQ(lines[1], "execution path: SQLPrepare, SQLExecute");
}

// The array paths, direct and prepared: SQLite's driver runs a parameter
// array and counts it, and leaves its status array as it found it.
TEST(SqliteReport, WholeArraysReportsOnAFreshDatabase)
{
    for (const auto &[options, expected] :
         {std::pair<std::vector<std::string>, std::string>{{"--arrays"}, "sqlite-arrays.txt"},
          {{"--prepare", "--arrays"}, "sqlite-prepare-arrays.txt"}}) {
        std::filesystem::path dir = make_test_dir("sqlite_" + expected.substr(0, expected.size() - 4));
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), options.begin(), options.end());
        run_result run = run_program(argv, sqlite_env(dir));
        expect_clean_exit(run);
        EXPECT_EQ(run.err, "");
        expect_report(expected, run.out, dir);
    }
}

// The first look at a report that the README and reading-the-report.md
// give: every line of their example but the elisions and the data source's
// name is a line that varnel prints against SQLite, the location of the
// check included, so that the docs follow the program when it moves.
TEST(SqliteReport, TheDocsFirstLookIsWhatVarnelPrints)
{
    std::filesystem::path dir = make_test_dir("sqlite_docs_first_look");
    run_result run = run_program({varnel_binary()}, sqlite_env(dir));
    expect_clean_exit(run);
    const std::vector<std::string> printed = split_lines(run.out);
    for (const char *doc : {"README.md", "docs/reading-the-report.md"}) {
        SCOPED_TRACE(doc);
        const std::vector<std::string> lines = split_lines(read_text(source_dir() / doc));
        // The first indented block that opens with "connecting to".
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string &line) { return line.starts_with("    connecting to "); });
        ASSERT_NE(first, lines.end());
        size_t checked = 0;
        for (auto line = first + 1; line != lines.end() && (line->empty() || line->starts_with("    ")); ++line) {
            if (line->empty() || *line == "    ...")
                continue;
            const std::string shown = line->substr(4);
            EXPECT_NE(std::find(printed.begin(), printed.end(), shown), printed.end())
                << "varnel never prints: " << shown;
            checked++;
        }
        EXPECT_GE(checked, 10U);
    }
}

// Every C and SQL type and the reads as every C type, alone and with the
// edge phase's added values: one expected report per build, since the
// reads print what the driver wrote byte by byte.
TEST(SqliteReport, WholeAllTypesReportsOnAFreshDatabase)
{
    for (const auto &[options, stem] :
         {std::pair<std::vector<std::string>, std::string>{{"--all-types"}, "sqlite-all-types"},
          {{"--all-types", "--edges"}, "sqlite-all-types-edges"}}) {
        std::filesystem::path dir = make_test_dir("sqlite_" + stem);
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), options.begin(), options.end());
        run_result run = run_program(argv, sqlite_env(dir));
        expect_clean_exit(run);
        EXPECT_EQ(run.err, "");
        expect_report(stem + "-" + tree().build + ".txt", run.out, dir);
    }
}

// --all-types beside the sentinels, the arrays and the edge phase runs to
// its end; under the x64-asan preset this is the sanitizers' run of the
// reads as every C type into armed buffers.
TEST(SqliteReport, AllTypesBesideTheSentinelsRunsToItsEnd)
{
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--all-types", "--sentinels"},
                                                    {"--all-types", "--sentinels", "--arrays", "--edges"},
                                                    {"--all-types", "--bindcol", "--prepare"}}) {
        std::string label;
        for (const std::string &option : options)
            label += option.substr(1);
        std::filesystem::path dir = make_test_dir("sqlite_all_types" + label);
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), options.begin(), options.end());
        run_result run = run_program(argv, sqlite_env(dir));
        expect_clean_exit(run);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.ends_with("disconnecting\n")) << run.out;
        EXPECT_NE(run.out.find("\nRead as end\n"), std::string::npos);
        // Twenty reads of each of the TRUE pass's rows, each on its line.
        size_t reads = 0;
        for (const std::string &line : split_lines(run.out))
            reads += line.rfind("Read as SQL_C_", 0) == 0 ? 1U : 0U;
        EXPECT_GE(reads, 20U * 17U) << label;
    }
}

// The edge phase beside the other modes runs to its end: with sentinels,
// portable, prepared, and on the array paths with sentinels in the rows'
// gaps. Under the x64-asan preset this is the sanitizers' run of them.
TEST(SqliteReport, EdgesBesideTheOtherModesRunToTheirEnd)
{
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--edges", "--sentinels"},
                                                    {"--portable", "--edges", "--sentinels"},
                                                    {"--prepare", "--edges"},
                                                    {"--arrays", "--sentinels", "--edges"}}) {
        std::string label;
        for (const std::string &option : options)
            label += option.substr(1);
        std::filesystem::path dir = make_test_dir("sqlite_edges_modes" + label);
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), options.begin(), options.end());
        run_result run = run_program(argv, sqlite_env(dir));
        expect_clean_exit(run);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.ends_with("Edge values end\ndisconnecting\n")) << run.out;
        EXPECT_EQ(run.out.find("edge phase: max errors"), std::string::npos);
    }
}

TEST(SqliteReport, ATableOfOtherColumnsIsDroppedAndCreatedAnew)
{
    std::filesystem::path dir = make_test_dir("sqlite_existing");
    auto env = sqlite_env(dir);
    run_result setup = run_program({"/usr/bin/sqlite3", (dir / "dorvane_test.db").string(),
                                    "create table testbool(a integer, b text, c blob); insert into testbool "
                                    "values (7, 'left over', x'00');"},
                                   {});
    ASSERT_EQ(setup.exitStatus, 0) << setup.err;
    run_result run = run_program({varnel_binary()}, env);
    expect_clean_exit(run);
    expect_report("sqlite.txt", run.out, dir);
}

struct argument_case {
    const char *label;
    std::vector<std::string> args;
    const char *firstLine;
    bool wholeReport; // the run reaches the SQLite data source and reports as usual
};

std::ostream &operator<<(std::ostream &out, const argument_case &c)
{
    return out << c.label;
}

class SqliteArguments : public testing::TestWithParam<argument_case> {};

TEST_P(SqliteArguments, PositionalSettings)
{
    const argument_case &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("sqlite_args_") + c.label);
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    run_result run = run_program(argv, sqlite_env(dir));
    expect_clean_exit(run);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.firstLine);
    std::string expected = read_text(expected_dir() / "sqlite.txt");
    std::string rest = mask_lines(run.out.substr(run.out.find('\n')));
    std::string expectedRest = expected.substr(expected.find('\n'));
    if (c.wholeReport) {
        EXPECT_EQ(diff_texts(expectedRest, rest, dir), "");
    } else {
        EXPECT_NE(rest, expectedRest);
        EXPECT_EQ(lines.back(), "max errors, exiting");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SqliteArguments,
    testing::Values(
        argument_case{"none", {}, "connecting to dorvane_test", true},
        argument_case{"one", {"other_sqlite"}, "connecting to other_sqlite", true},
        argument_case{"two", {"other_sqlite", "someone"}, "connecting to other_sqlite", true},
        argument_case{"three", {"other_sqlite", "someone", "secret"}, "connecting to other_sqlite", true},
        argument_case{"four", {"other_sqlite", "someone", "secret", "nosuch_dsn"}, "connecting to other_sqlite", true},
        argument_case{"empty", {""}, "connecting to ", false},
        argument_case{"unknown", {"nosuch_dsn"}, "connecting to nosuch_dsn", false}),
    [](const testing::TestParamInfo<argument_case> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(SqliteReport, AnUnknownDataSourceEndsThroughTheBudget)
{
    std::filesystem::path dir = make_test_dir("sqlite_unknown");
    run_result run = run_program({varnel_binary(), "nosuch_dsn"}, sqlite_env(dir));
    expect_clean_exit(run);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "max errors, exiting");
    EXPECT_NE(run.out.find("SQLSTATE: IM002\n"), std::string::npos);

    // The counter lines count every failure once, from 1 to 51.
    int expectedCount = 1;
    static const std::regex counterLine(R"(error counter: ([0-9]+))");
    for (const std::string &line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, counterLine)) {
            EXPECT_EQ(std::stoi(match[1]), expectedCount++) << line;
        }
    }
    EXPECT_EQ(expectedCount, 52);
}

TEST(SqliteReport, EveryLocationLineNamesTheCheckThatReportedIt)
{
    std::set<std::string> sites = check_sites();
    std::set<std::string> portableSites = portable_check_sites();
    std::set<std::string> edgeSites = edge_check_sites();
    std::set<std::string> describeSites = describe_check_sites();
    std::set<std::string> prepareSites = prepare_check_sites();
    std::set<std::string> arraysSites = arrays_check_sites();
    std::set<std::string> readAsSites = read_as_check_sites();
    EXPECT_EQ(readAsSites.size(), 4U) << "the reads as every C type check their select, fetch, name read and close";
    EXPECT_EQ(describeSites.size(), 16U) << "the describe calls check 16 calls";
    EXPECT_EQ(prepareSites.size(), 1U) << "the prepared path checks SQLPrepare in one place";
    EXPECT_EQ(arraysSites.size(), 15U) << "the array paths check 15 places: an array insert's 2 binds and "
                                          "its execution, a block cursor's 3 binds, its fetch and its unbind, "
                                          "every attribute in one of 2 helpers, and the 5 calls that open the "
                                          "arrays' own connection";
    EXPECT_EQ(sites.size() - portableSites.size() - edgeSites.size() - describeSites.size() - prepareSites.size() -
                  arraysSites.size() - readAsSites.size(),
              27U)
        << "the call check stands after 23 calls, and 4 of the bound read-back (two binds, the fetch, the "
           "unbind), each on a line of its own";
    EXPECT_EQ(portableSites.size(), 6U) << "the lookups of a portable run check 6 calls";

    std::filesystem::path dir = make_test_dir("sqlite_places");
    auto env = sqlite_env(dir);
    static const std::regex location(R"(reported from file: ([^,]+), line: ([0-9]+))");
    std::set<std::string> seen;
    for (const char *dsn : {"dorvane_test", "nosuch_dsn"}) {
        for (bool portable : {false, true}) {
            std::vector<std::string> argv = {varnel_binary(), dsn};
            if (portable)
                argv.insert(argv.begin() + 1, "--portable");
            run_result run = run_program(argv, env);
            for (const std::string &line : split_lines(run.out)) {
                std::smatch match;
                if (!std::regex_search(line, match, location))
                    continue;
                std::string place = match[1].str() + ":" + match[2].str();
                EXPECT_TRUE(sites.count(place)) << "no call check stands at " << place;
                EXPECT_TRUE(portable || !portableSites.count(place)) << "a default run reported from " << place;
                seen.insert(place);
            }
        }
    }
    // The SQLite runs and the unknown data source between them fail at
    // these checks; each is named by its own place.
    for (const char *fileName : {"src/harness/main.cpp", "src/conversion/c_type_phase.cpp",
                                 "src/conversion/sql_type_phase.cpp", "src/conversion/portable_sql.cpp"}) {
        bool any = false;
        for (const std::string &place : seen)
            any = any || place.rfind(fileName, 0) == 0;
        EXPECT_TRUE(any) << "no failure reported from " << fileName;
    }
}

} // namespace
} // namespace varnel_test
