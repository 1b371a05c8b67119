// The Windows build of this build's width (build/win64 or build/win32, cross-
// built with MinGW-w64) under Wine. Wine's odbc32 hands every call to this
// machine's unixODBC, which loads the same drivers as the Linux build of the
// same width: so the Windows reports must be the Linux reports, in the CRLF
// lines that a Windows console program writes. The Wine prefix is made and
// its server started by the ctest fixture of tests/scripts/wine-server.
#include "support/scripted_run.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>

namespace varnel_test {
namespace {

// scripts/check sets VARNEL_REQUIRE_WINDOWS=1: there a missing Windows
// build or Wine fails the test instead of skipping it.
#define REQUIRE_WINDOWS_BUILD()                                                                                        \
    do {                                                                                                               \
        std::string missing = what_is_missing();                                                                       \
        if (!missing.empty()) {                                                                                        \
            const char *required = std::getenv("VARNEL_REQUIRE_WINDOWS");                                              \
            if (required != nullptr && std::string(required) == "1")                                                   \
                FAIL() << missing;                                                                                     \
            GTEST_SKIP() << missing;                                                                                   \
        }                                                                                                              \
    } while (0)

std::string what_is_missing()
{
    if (access(tree().wineLoader.c_str(), X_OK) != 0)
        return std::string("no Wine: ") + tree().wineLoader;
    if (access(tree().windowsVarnel.c_str(), R_OK) != 0)
        return std::string("no Windows build: ") + tree().windowsVarnel + " (cmake --build --preset " +
               tree().windowsPreset + ")";
    if (access((tree().winePrefix + "/.varnel-ready").c_str(), F_OK) != 0)
        return std::string("no Wine prefix: ") + tree().winePrefix + " (the wine_prefix fixture makes it)";
    return {};
}

// Runs the Windows build with these arguments under Wine, in the fixture's
// prefix, with the environment given besides.
run_result run_windows(const std::vector<std::string> &args, std::map<std::string, std::string> env,
                       const std::string &program = tree().windowsVarnel)
{
    std::vector<std::string> argv = {tree().wineLoader, program};
    argv.insert(argv.end(), args.begin(), args.end());
    env["WINEPREFIX"] = tree().winePrefix;
    env["WINEDEBUG"] = "-all";
    return run_program(argv, env);
}

// The text with CRLF line ends made LF; a line that ends in a bare LF, as a
// program writing standard output in binary mode would end it, fails.
std::string lf_lines(const std::string &text)
{
    std::string lf;
    lf.reserve(text.size());
    size_t bareLf = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            bareLf++;
        lf += text[i];
    }
    EXPECT_EQ(bareLf, 0U) << "lines that end without CR";
    return lf;
}

// The scripted data source "dorvane_test" with these faults, in a folder of
// the test's own; returns the environment that selects it.
std::map<std::string, std::string> scripted_env(const std::filesystem::path &dir, const nlohmann::json &faults)
{
    std::map<std::string, std::string> env = write_odbc_config(dir, {{"dorvane_test", tree().scriptedDriver, {}}});
    write_text(dir / "script.json", nlohmann::json{{"faults", faults}}.dump(2));
    env["SCRIPTED_DRIVER_SCRIPT"] = (dir / "script.json").string();
    return env;
}

struct both_runs {
    run_result linuxRun;
    run_result windowsRun;
};

// The Linux build and the Windows build, one after the other, against the
// scripted driver with the same script, each in a folder of its own.
both_runs run_both_scripted(const std::string &name, const nlohmann::json &faults)
{
    both_runs runs;
    std::filesystem::path linuxDir = make_test_dir(name + "/linux");
    runs.linuxRun = run_program({varnel_binary()}, scripted_env(linuxDir, faults));
    write_text(linuxDir / "report.txt", runs.linuxRun.out);
    std::filesystem::path windowsDir = make_test_dir(name + "/windows");
    runs.windowsRun = run_windows({}, scripted_env(windowsDir, faults));
    // Under load, Wine once lost the whole output of a run that ended with
    // status 0 (one of the campaign's 150 samples started at once): varnel
    // always prints its first line, so a run with none is Wine's and runs
    // again, once.
    if (runs.windowsRun.out.empty() && runs.windowsRun.exitStatus == 0 && runs.windowsRun.err.empty())
        runs.windowsRun = run_windows({}, scripted_env(make_test_dir(name + "/windows-again"), faults));
    write_text(windowsDir / "report.txt", runs.windowsRun.out);
    return runs;
}

void expect_same_report(const both_runs &runs, const std::filesystem::path &dir)
{
    expect_clean_exit(runs.linuxRun);
    expect_clean_exit(runs.windowsRun);
    EXPECT_EQ(runs.windowsRun.err, "");
    EXPECT_EQ(diff_texts(runs.linuxRun.out, lf_lines(runs.windowsRun.out), dir), "");
}

class CommandLine : public testing::TestWithParam<std::vector<std::string>> {};

// The answers without a data source; --version also shows that the Windows
// build is of the same sources as the Linux one.
TEST_P(CommandLine, AnswersAsTheLinuxBuild)
{
    REQUIRE_WINDOWS_BUILD();
    std::filesystem::path dir = make_test_dir("windows/command_line_" + GetParam().front().substr(2));
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    run_result onLinux = run_program(argv, {});
    run_result onWindows = run_windows(GetParam(), {{"HOME", dir.string()}});
    expect_clean_exit(onLinux);
    expect_clean_exit(onWindows);
    EXPECT_EQ(onWindows.err, "");
    ASSERT_FALSE(onLinux.out.empty());
    EXPECT_EQ(diff_texts(onLinux.out, lf_lines(onWindows.out), dir), "")
        << "a version of other sources is a Windows build older than this one: cmake --build --preset "
        << tree().windowsPreset;
}

INSTANTIATE_TEST_SUITE_P(WindowsBuild, CommandLine,
                         testing::Values(std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"}),
                         [](const testing::TestParamInfo<std::vector<std::string>> &paramInfo) {
                             return paramInfo.param.front().substr(2);
                         });

// The DLLs a program imports, by the names its import table gives them.
std::set<std::string> imported_dlls(const std::string &program)
{
    run_result dump = run_program({tree().windowsObjdump, "-p", program}, {});
    EXPECT_EQ(dump.exitStatus, 0) << dump.err;
    std::set<std::string> dlls;
    static const std::regex dllName(R"(^\s*DLL Name: (\S+)$)");
    for (const std::string &line : split_lines(dump.out)) {
        std::smatch match;
        if (std::regex_match(line, match, dllName))
            dlls.insert(match[1]);
    }
    return dlls;
}

// libgcc and libstdc++ are linked in: a Windows machine without MinGW-w64
// runs the programs with the DLLs of Windows alone.
TEST(WindowsBuild, ImportsOnlyTheDllsOfWindows)
{
    REQUIRE_WINDOWS_BUILD();
    EXPECT_EQ(imported_dlls(tree().windowsVarnel), (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll", "ODBC32.dll"}));
    ASSERT_EQ(access(tree().windowsVarnelReport.c_str(), R_OK), 0) << tree().windowsVarnelReport;
    EXPECT_EQ(imported_dlls(tree().windowsVarnelReport), (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
    ASSERT_EQ(access(tree().windowsVarnelInfo.c_str(), R_OK), 0) << tree().windowsVarnelInfo;
    EXPECT_EQ(imported_dlls(tree().windowsVarnelInfo),
              (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll", "ODBC32.dll"}));
}

// varnel-info.exe names the build of its own width and the DBMS behind the
// data source, through Wine's odbc32 and the host's driver manager.
TEST(WindowsBuild, InfoNamesItsBuildAndTheDbms)
{
    REQUIRE_WINDOWS_BUILD();
    std::filesystem::path dir = make_test_dir("windows/info");
    run_result run = run_windows({}, write_odbc_config(dir, {sqlite_source(dir)}), tree().windowsVarnelInfo);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["build"], tree().build);
    EXPECT_EQ(info["dsn"], "dorvane_test");
    EXPECT_EQ(info["dbms_name"], "SQLite");
    EXPECT_EQ(info["driver_name"], "sqlite3odbc.so");
}

TEST(WindowsBuild, SqliteReportIsTheExpectedOne)
{
    REQUIRE_WINDOWS_BUILD();
    std::filesystem::path dir = make_test_dir("windows/sqlite");
    run_result run = run_windows({}, write_odbc_config(dir, {sqlite_source(dir)}));
    expect_clean_exit(run);
    EXPECT_EQ(run.err, "");
    std::string report = mask_lines(lf_lines(run.out));
    EXPECT_EQ(diff_texts(read_text(expected_dir() / "sqlite.txt"), report, dir), "");
}

// An indicator of 2^32 - 1 does not fit a 32-bit long: the LLP64 build must
// print all of what its 64-bit SQLLEN holds, as the LP64 build does.
TEST(WindowsBuild, AnIndicatorBeyond32BitsIsPrintedWhole)
{
    REQUIRE_WINDOWS_BUILD();
    both_runs runs = run_both_scripted("windows/wide_indicator",
                                       nlohmann::json::array({read_fault(2, 1, {{"indicator", 4294967295LL}})}));
    expect_same_report(runs, make_test_dir("windows/wide_indicator/diff"));
    std::vector<std::string> lines = split_lines(lf_lines(runs.windowsRun.out));
    std::string expected = std::string("SQL_C_BIT: x is <1> with orind ") + (wide_build() ? "4294967295" : "-1");
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), expected) != lines.end()) << "no line: " << expected;
}

struct position {
    std::string call;
    long occurrence;
    int rc;
};

std::string folder_of(const position &at)
{
    return "windows/campaign/" + at.call + "_" + std::to_string(at.occurrence) + "_" + std::to_string(at.rc);
}

// A sample of the fault campaign: every fifth call of a clean run fails
// hard, and one other way in turn, so that each way meets every kind of
// call. Both builds run every position; the reports must be equal.
TEST(WindowsBuild, FaultSampleReportsAreTheLinuxBuilds)
{
    REQUIRE_WINDOWS_BUILD();
    scripted_result clean = run_scripted("windows/campaign_clean", nlohmann::json::array());
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0 || call == "SQLGetInfo")
            continue;
        calls.emplace_back(call, ++seen[call]);
    }
    ASSERT_GT(calls.size(), 400U);

    const int ways[] = {SQL_INVALID_HANDLE, SQL_NO_DATA, SQL_NEED_DATA, SQL_SUCCESS_WITH_INFO};
    std::vector<position> positions;
    for (size_t i = 0; i < calls.size(); i += 5) {
        positions.push_back({calls[i].first, calls[i].second, SQL_ERROR});
        positions.push_back({calls[i].first, calls[i].second, ways[(i / 5) % std::size(ways)]});
    }

    std::vector<both_runs> outcomes(positions.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < std::max(2U, std::thread::hardware_concurrency()); w++) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < positions.size(); i = next++) {
                const position &at = positions[i];
                nlohmann::json fault = fault_at(at.call, at.occurrence, at.rc,
                                                nlohmann::json::array({{{"state", "HY000"}, {"message", "campaign"}}}));
                outcomes[i] = run_both_scripted(folder_of(at), nlohmann::json::array({fault}));
            }
        });
    }
    for (std::thread &worker : pool)
        worker.join();

    for (size_t i = 0; i < positions.size(); i++) {
        const position &at = positions[i];
        SCOPED_TRACE(at.call + " occurrence " + std::to_string(at.occurrence) + " rc " + std::to_string(at.rc));
        ASSERT_FALSE(outcomes[i].linuxRun.out.empty());
        expect_same_report(outcomes[i], make_test_dir(folder_of(at) + "/diff"));
    }
}

} // namespace
} // namespace varnel_test
