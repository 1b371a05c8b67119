// The entry point through the scripted driver: the settings as the driver
// receives them, a failed connection, the fixed order of the teardown, and
// the report of a run killed in a hanging call.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

namespace varnel_test {
namespace {

// Each test runs the varnel program once or more and judges it from outside: by exit status or
// signal, by what it printed, and by the calls the driver logged. Most go through run_scripted,
// which takes a run name, a list of faults to inject, the arguments and the environment, and gives
// back the finished run, its output split into lines, and the log as JSON entries. Tables of cases
// drive the settings, command-line and usage-error tests through one body each. The killed run
// sets up its script separately, because it has to watch the log while the program still runs.
struct settings_case {
    // Serves as the gtest name of the case and, after "entry_", as the run's name, so it must be
    // unique in the table and hold only letters, digits and underscores.
    const char *label;
    // Positional: data source name, user, password. Leaving one out is not the same as passing an
    // empty string.
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // From here on, the values expected at SQLConnect after arguments, environment and defaults
    // have been weighed.
    const char *dsn;
    const char *user;
    const char *password;
};

// gtest prints a parameter through this operator when a case fails; without it the struct would
// show as raw bytes.
std::ostream &operator<<(std::ostream &out, const settings_case &c)
{
    return out << c.label;
}

class Settings : public testing::TestWithParam<settings_case> {};

TEST_P(Settings, TheDriverReceivesTheSettings)
{
    const settings_case &c = GetParam();
    scripted_result result = run_scripted(std::string("entry_") + c.label, nlohmann::json::array(), c.args, c.env);
    expect_clean_exit(result.run);
    std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
    // ASSERT rather than EXPECT, since the next lines index the first entry and an empty vector
    // has none.
    ASSERT_EQ(connects.size(), 1U);
    EXPECT_EQ(connects[0]["dsn"], c.dsn);
    EXPECT_EQ(connects[0]["user"], c.user);
    EXPECT_EQ(connects[0]["password"], c.password);
    // The connecting line opens the report and the disconnecting line closes it; both name nothing
    // but the data source.
    EXPECT_EQ(result.lines.front(), std::string("connecting to ") + c.dsn);
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// Differs from the password argument used below, so a case shows which source won: with "s3cret"
// as third argument and this in the environment, the driver must get "s3cret".
const std::map<std::string, std::string> CANARY = {{"VARNEL_PASSWORD", "canary-from-env"}};

// An argument beats the environment, and the environment beats the default. An empty argument
// still counts as given: {"scripted", "", ""} sends an empty user and password although CANARY is
// set, instead of falling back to "root" and the canary.
INSTANTIATE_TEST_SUITE_P(
    Entry, Settings,
    testing::Values(
        settings_case{"no_arguments", {}, {}, "dorvane_test", "root", ""},
        settings_case{"password_from_env", {}, CANARY, "dorvane_test", "root", "canary-from-env"},
        settings_case{"one", {"scripted"}, CANARY, "scripted", "root", "canary-from-env"},
        settings_case{"two", {"scripted", "alice"}, CANARY, "scripted", "alice", "canary-from-env"},
        settings_case{"three", {"scripted", "alice", "s3cret"}, CANARY, "scripted", "alice", "s3cret"},
        settings_case{
            "fourth_ignored", {"scripted", "alice", "s3cret", "dorvane_test"}, CANARY, "scripted", "alice", "s3cret"},
        settings_case{"empty_user_and_password", {"scripted", "", ""}, CANARY, "scripted", "", ""},
        settings_case{"empty_env_password", {}, {{"VARNEL_PASSWORD", ""}}, "dorvane_test", "root", ""}),
    [](const testing::TestParamInfo<settings_case> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Entry, NeitherUserNorPasswordIsPrinted)
{
    // The user comes as an argument and the password through the environment, each with its own
    // text, so a failure tells which of the two was printed.
    scripted_result result = run_scripted("entry_not_printed", nlohmann::json::array(),
                                          {"scripted", "user-canary-7f3a"}, {{"VARNEL_PASSWORD", "pw-canary-7f3a"}});
    expect_clean_exit(result.run);
    // Both streams are searched, as a leak into a diagnostic on standard error counts as much as
    // one in the report.
    for (const std::string *text : {&result.run.out, &result.run.err}) {
        EXPECT_EQ(text->find("user-canary-7f3a"), std::string::npos);
        EXPECT_EQ(text->find("pw-canary-7f3a"), std::string::npos);
    }
}

TEST(Entry, AFailedConnectGoesOnToAllocateTheStatement)
{
    // Makes the first SQLConnect return SQL_ERROR with one diagnostic record, whose state, native
    // code and message must reappear in the report.
    nlohmann::json refused =
        fault_at("SQLConnect", 1, SQL_ERROR,
                 nlohmann::json::array({{{"state", "28000"}, {"native", 1045}, {"message", "access denied"}}}));
    scripted_result result = run_scripted("entry_connect_refused", nlohmann::json::array({refused}));
    expect_clean_exit(result.run);
    // Error 1 is the refused connection. Error 2 comes from allocating a statement on it, and
    // 08003 is the ODBC state for a connection that is not open. The "#" stands where the report
    // gives a source line number, so edits to main.cpp do not break the text.
    EXPECT_TRUE(has_block(result.lines,
                          {"connecting to dorvane_test", "error counter: 1", "check_error> SQL_ERROR",
                           "return code = -1 reported from file: src/harness/main.cpp, line: #",
                           // The driver manager prefixes what a driver says while it connects.
                           "SQLSTATE: 28000", "Native Error Code: 1045", "buffer: [unixODBC]access denied ",
                           "error counter: 2", "check_error> SQL_ERROR",
                           "return code = -1 reported from file: src/harness/main.cpp, line: #", "SQLSTATE: 08003"}));
    // A run that never connected ends by reaching its error limit, not with the "disconnecting"
    // line of the other runs.
    EXPECT_EQ(result.lines.back(), "max errors, exiting");
}

TEST(Entry, AStatementThatCannotBeAllocatedLeavesANullHandle)
{
    // No diagnostic record is given here; only the return code matters, because the test is about
    // what follows the missing handle.
    scripted_result result =
        run_scripted("entry_no_statement", nlohmann::json::array({fault_at("SQLAllocHandle/STMT", 1, SQL_ERROR)}));
    expect_clean_exit(result.run);
    // The statements then meet the null handle: the check names only the place.
    EXPECT_TRUE(has_block(result.lines, {"error counter: 2", "check_error> SQL_INVALID HANDLE ",
                                         "return code = -2 reported from file: src/harness/main.cpp, line: #", "",
                                         "===Bool value is TRUE==="}));
    // Each use of the null handle adds an error, so this run too stops at the limit.
    EXPECT_EQ(result.lines.back(), "max errors, exiting");
}

TEST(Entry, TheFirstDropFailsSilently)
{
    // Occurrence 1 picks the drop made during set-up; the SQL-type phase sends the same statement
    // text again after its steps. 42S02 is the ODBC state for a table that was not found.
    nlohmann::json dropFails = statement_fault("drop table `testbool`", 1, SQL_ERROR,
                                               nlohmann::json::array({{{"state", "42S02"}, {"message", "no table"}}}));
    scripted_result result = run_scripted("entry_first_drop", nlohmann::json::array({dropFails}));
    expect_clean_exit(result.run);
    // Joined again with a newline after every line, so the text can be compared with the stored
    // report as a whole.
    std::string report;
    for (const std::string &line : result.lines)
        report += line + "\n";
    // The comparison is with the report of a clean run, so the failed drop may not leave a single
    // line or shift the error counter. An empty diff means equal.
    EXPECT_EQ(diff_texts(read_text(expected_dir() / "scripted.txt"), report, make_test_dir("entry_first_drop_diff")),
              "");
    std::vector<nlohmann::json> statements = log_calls(result.log, "SQLExecDirect");
    // Guards the two index accesses below.
    ASSERT_GE(statements.size(), 2U);
    EXPECT_EQ(statements[0]["statement"], "drop table `testbool`");
    // This set-up create has a space after the opening bracket; the creates of the SQL-type phase
    // have none. Other tests rely on that difference to tell them apart, so keep both texts as
    // they are.
    EXPECT_EQ(statements[1]["statement"], "create table `testbool`( `w` varchar(20), `x` bit)");
}

// The calls that the driver sees at the end of a run, in order.
std::vector<std::string> teardown_calls(const std::vector<nlohmann::json> &log)
{
    std::vector<std::string> calls;
    for (const nlohmann::json &entry : log) {
        // Entries without a "call" key yield an empty string, which matches none of the names
        // below.
        std::string call = entry.value("call", "");
        // rfind with position 0 is a prefix test, so the statement, connection and environment
        // releases all match. SQLFreeStmt/DROP, the older way to release a statement, is kept too,
        // so that using it would show up in the exact comparison.
        if (call.rfind("SQLFreeHandle", 0) == 0 || call == "SQLFreeStmt/DROP" || call == "SQLDisconnect")
            calls.push_back(call);
    }
    return calls;
}

TEST(Entry, ACleanRunReleasesEverythingInReverseOrder)
{
    scripted_result result = run_scripted("entry_teardown", nlohmann::json::array());
    expect_clean_exit(result.run);
    // Order matters in ODBC: a connection must be disconnected before its handle is freed, and an
    // environment can be freed only after its connections. The vector is compared whole, so an
    // extra or repeated release fails as well.
    EXPECT_EQ(teardown_calls(result.log), (std::vector<std::string>{"SQLFreeHandle/STMT", "SQLDisconnect",
                                                                    "SQLFreeHandle/DBC", "SQLFreeHandle/ENV"}));
}

TEST(Entry, AFailedStatementReleaseStillDisconnects)
{
    scripted_result result =
        run_scripted("entry_free_stmt_fails", nlohmann::json::array({fault_at("SQLFreeHandle/STMT", 1, SQL_ERROR)}));
    expect_clean_exit(result.run);
    // The counter stands at 2 because a clean run already reports one error, the create that meets
    // an existing table. "disconnecting" directly after the report shows that the teardown went
    // on.
    EXPECT_TRUE(has_block(result.lines,
                          {"error counter: 2", "check_error> SQL_ERROR",
                           "return code = -1 reported from file: src/harness/main.cpp, line: #", "disconnecting"}));
    std::vector<std::string> calls = teardown_calls(result.log);
    // front() on an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SQLFreeHandle/STMT");
    // Only the presence of the disconnect is checked; what happens to the other two handles after
    // the failure is left open.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SQLDisconnect"), calls.end());
}

TEST(Entry, AFailedDisconnectStillTriesBothReleases)
{
    // No native code is given, and the report then shows "Native Error Code: 0".
    nlohmann::json refused = fault_at("SQLDisconnect", 1, SQL_ERROR,
                                      nlohmann::json::array({{{"state", "25000"}, {"message", "transaction open"}}}));
    scripted_result result = run_scripted("entry_disconnect_fails", nlohmann::json::array({refused}));
    expect_clean_exit(result.run);
    // The driver manager refuses to free a connection that is still open,
    // and an environment that still has it.
    EXPECT_TRUE(
        has_block(result.lines,
                  {"disconnecting", "error counter: 2", "check_error> SQL_ERROR",
                   "return code = -1 reported from file: src/harness/main.cpp, line: #", "SQLSTATE: 25000",
                   "Native Error Code: 0", "buffer: transaction open ", "error counter: 3", "check_error> SQL_ERROR",
                   "return code = -1 reported from file: src/harness/main.cpp, line: #", "SQLSTATE: HY010"}));
    // Errors 2, 3 and 4 are the disconnect, the connection release and the environment release.
    // This one is matched as a block of its own, so the message text between the last two is not
    // pinned down. HY010 is the ODBC state for a call made out of sequence.
    EXPECT_TRUE(has_block(result.lines,
                          {"error counter: 4", "check_error> SQL_ERROR",
                           "return code = -1 reported from file: src/harness/main.cpp, line: #", "SQLSTATE: HY010"}));
    // The message of the last failed release ends the output; nothing is printed after the
    // teardown.
    EXPECT_EQ(result.lines.back().rfind("buffer: ", 0), 0U);
}

// The command line's own answers: what each prints, that it exits 0, and
// that no call reaches the driver. Options come in any order before the
// DSN; "--" ends them; a name with a single leading '-' is a DSN.
struct command_line_case {
    // Also the gtest name and, after "command_line_", the name of the run.
    const char *label;
    std::vector<std::string> args;
    std::vector<std::string> mustHold; // texts of standard output
    const char *dsn;                   // the DSN connected to; nullptr: no call at all
};

std::ostream &operator<<(std::ostream &out, const command_line_case &c)
{
    return out << c.label;
}

class CommandLine : public testing::TestWithParam<command_line_case> {};

// Fragments rather than the full usage text, so it can be reworded around them. The two defaults
// must agree with those the Settings cases expect at the driver.
const std::vector<std::string> USAGE_TEXTS = {"usage: varnel [OPTION...] [--] [DSN [USER [PASSWORD]]]\n",
                                              "(default: dorvane_test)",
                                              "(default: root)",
                                              "VARNEL_PASSWORD",
                                              "The exit status is 0 on every run",
                                              "docs/reading-the-report.md"};

TEST_P(CommandLine, AnswersWithoutConnectingOrTakesADataSource)
{
    const command_line_case &c = GetParam();
    scripted_result result = run_scripted(std::string("command_line_") + c.label, nlohmann::json::array(), c.args,
                                          {{"VARNEL_PASSWORD", "pw-canary-51c2"}});
    expect_clean_exit(result.run);
    for (const std::string &text : c.mustHold)
        EXPECT_NE(result.run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << result.run.out;
    // A null dsn marks the cases that must be answered before any connection is tried.
    if (c.dsn == nullptr) {
        // gtest evaluates the streamed message only on failure, that is when the log has an entry,
        // so front() is not reached on an empty log.
        EXPECT_TRUE(result.log.empty()) << "a call reached the driver: " << result.log.front().dump();
        EXPECT_EQ(result.run.out.find("connecting to"), std::string::npos);
        EXPECT_TRUE(result.run.err.empty()) << result.run.err;
    } else {
        std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
        ASSERT_EQ(connects.size(), 1U);
        // Compares the text: the pointer is turned into a JSON string first.
        EXPECT_EQ(connects[0]["dsn"], c.dsn);
    }
}

// "--help" wins even with a data source after it. "-scripted" is taken as a name, while
// "--scripted" needs the "--" before it. In the last case "--portable" follows "--" and so is an
// ordinary second argument, not an option.
INSTANTIATE_TEST_SUITE_P(
    Entry, CommandLine,
    testing::Values(
        command_line_case{"short_help", {"-h"}, USAGE_TEXTS, nullptr},
        command_line_case{"long_help", {"--help", "scripted"}, USAGE_TEXTS, nullptr},
        command_line_case{"version", {"--version"}, {"varnel "}, nullptr},
        command_line_case{"dash_dsn", {"-scripted"}, {"connecting to -scripted\n"}, "-scripted"},
        command_line_case{"dashes_then_dash_dsn", {"--", "--scripted"}, {"connecting to --scripted\n"}, "--scripted"},
        command_line_case{"options_in_any_order",
                          {"--bindcol", "--portable", "--sentinels", "scripted"},
                          {"connecting to scripted\n"},
                          "scripted"},
        command_line_case{
            "option_as_user_after_dashes", {"--", "scripted", "--portable"}, {"connecting to scripted\n"}, "scripted"}),
    [](const testing::TestParamInfo<command_line_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A misplaced or unknown option is a usage error: one line on standard
// error that points to --help, exit status 2, and no call to the driver.
struct usage_error_case {
    const char *label;
    std::vector<std::string> args;
    const char *message; // what the one line of standard error holds
};

class UsageError : public testing::TestWithParam<usage_error_case> {};

TEST_P(UsageError, OneLineExitTwoAndNoCall)
{
    const usage_error_case &c = GetParam();
    scripted_result result = run_scripted(std::string("usage_error_") + c.label, nlohmann::json::array(), c.args);
    // The clean-exit check used elsewhere does not fit here, as the expected status is 2; the
    // timeout is therefore checked directly.
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitStatus, 2);
    EXPECT_TRUE(result.run.out.empty()) << result.run.out;
    EXPECT_NE(result.run.err.find(c.message), std::string::npos) << result.run.err;
    EXPECT_NE(result.run.err.find("varnel --help"), std::string::npos) << result.run.err;
    // Exactly one newline: the message must be terminated and may not run on to a second line.
    EXPECT_EQ(std::count(result.run.err.begin(), result.run.err.end(), '\n'), 1) << result.run.err;
    EXPECT_TRUE(result.log.empty()) << "a call reached the driver: " << result.log.front().dump();
}

// "--sentinel" lacks the final "s" of a real option, so abbreviations are refused. "--help" after
// the data source is an error too, not a request for help.
INSTANTIATE_TEST_SUITE_P(
    Entry, UsageError,
    testing::Values(
        usage_error_case{"unknown_option", {"--sentinel", "scripted"}, "unknown option: --sentinel"},
        usage_error_case{
            "option_after_dsn", {"scripted", "--portable"}, "options come before the data source name: --portable"},
        usage_error_case{"help_as_user", {"scripted", "--help"}, "options come before the data source name: --help"},
        usage_error_case{"option_as_password",
                         {"--edges", "scripted", "root", "--bindcol"},
                         "options come before the data source name: --bindcol"}),
    [](const testing::TestParamInfo<usage_error_case> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Entry, VersionNamesTheProjectVersion)
{
    // regex_match has to cover the entire output, so text before the name or after the final
    // newline fails.
    scripted_result result = run_scripted("command_line_version_text", nlohmann::json::array(), {"--version"});
    expect_clean_exit(result.run);
    // "varnel 0.1.0", with " (git DESCRIBE)" when built from a checkout.
    EXPECT_TRUE(std::regex_match(result.run.out, std::regex("varnel [0-9]+\\.[0-9]+\\.[0-9]+( \\(git [^)]+\\))?\n")))
        << result.run.out;
}

// Installed as varnel32, the 32-bit package's name, the program names
// itself so in its version, its usage and its usage errors.
TEST(Entry, TheProgramNamesItselfAsItRuns)
{
    const std::filesystem::path dir = make_test_dir("entry_named_varnel32");
    const std::filesystem::path link = dir / "varnel32";
    // create_symlink throws if the path exists, as it may after an earlier run; remove merely
    // returns false when there is nothing there.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(varnel_binary(), link);
    // Run directly, without a script: these three command lines end before anything would connect.
    run_result version = run_program({link.string(), "--version"}, {});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("varnel32 ", 0), 0U) << version.out;
    run_result help = run_program({link.string(), "--help"}, {});
    EXPECT_EQ(help.out.rfind("usage: varnel32 [OPTION...]", 0), 0U) << help.out;
    // The seven spaces match the width of "usage: ", which lines up the second form under the
    // first.
    EXPECT_NE(help.out.find("\n       varnel32 -h | --help | --version\n"), std::string::npos) << help.out;
    run_result wrong = run_program({link.string(), "--bogus"}, {});
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_EQ(wrong.err, "varnel32: unknown option: --bogus (see varnel32 --help)\n");
}

// A driver that hangs in the first create of the SQL-type phase, right after
// its banner, and a run killed while it waits, its report going to a file.
// The file then holds every line printed before the hang; the line begun
// before the create is not yet a line.
TEST(Entry, ARunKilledInAHangingCallKeepsEveryLineBeforeIt)
{
    // Written without a space after the bracket, so it names the first create of the SQL-type
    // phase and not the one made during set-up.
    const std::string firstStepCreate = "create table `testbool`(`w` varchar(20), `x` bit)";
    // The sleep is in milliseconds and ten times HANG_TIMEOUT_SECONDS: a timeout of 5 would give
    // 50000. The call therefore cannot return by itself within the timeout.
    nlohmann::json hang = {{"call", "SQLExecDirect"},
                           {"statement", firstStepCreate},
                           {"occurrence", 1},
                           {"sleep_ms", 10 * 1000 * HANG_TIMEOUT_SECONDS}};
    scripted_setup setup = prepare_scripted("entry_killed_in_a_hang", nlohmann::json::array({hang}));
    std::filesystem::path log = setup.dir / "log.jsonl";
    // The condition looks for the sleep entry in the driver's log, which shows that the program
    // has entered the hanging call and so has printed all it could before it.
    run_result run = run_to_file({varnel_binary()}, setup.env, setup.dir / "report.txt",
                                 [&] { return read_text(log).find(R"("call":"sleep")") != std::string::npos; });
    EXPECT_FALSE(run.timedOut) << "the hanging call never began";
    EXPECT_EQ(run.signal, SIGKILL);

    std::string clean = read_text(expected_dir() / "scripted.txt");
    // Heading, 63 dashes, an empty line and the line of the true pass. It starts at the heading
    // because the pass line alone does not identify the phase.
    const std::string banner = "Inserting and fetching into SQL_C_BIT from supported data types\n" +
                               std::string(63, '-') + "\n\n===Bool value is TRUE===\n";
    size_t bannerAt = clean.find(banner);
    ASSERT_NE(bannerAt, std::string::npos);
    // The stored clean report up to and including the banner, so everything the first phase
    // printed must have reached the file as well.
    std::string expected = clean.substr(0, bannerAt + banner.size());
    EXPECT_EQ(diff_texts(expected, mask_lines(run.out), make_test_dir("entry_killed_in_a_hang_diff")), "");
}

} // namespace
} // namespace varnel_test
