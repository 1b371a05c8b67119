// Whole runs against the local MariaDB and PostgreSQL servers of
// scripts/servers, through Debian's ODBC drivers of this build's
// architecture, and a MariaDB server killed while a run is under way.
#include "support/expected_report.h"
#include "support/local_servers.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace varnel_test {
namespace {

// Gone, or a zombie that nobody has reaped yet: either way no server.
bool process_gone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    size_t afterName = stat.rfind(')');
    return afterName != std::string::npos && afterName + 2 < stat.size() && stat[afterName + 2] == 'Z';
}

void expect_not_shown(const run_result &run, const std::string &secret)
{
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(run.out.find(secret), std::string::npos) << "the password is in the report";
    EXPECT_EQ(run.err.find(secret), std::string::npos) << "the password is on standard error";
}

// A whole run against one server, default or portable: the report is the
// expected one, it ends as that report ends, and the password shows nowhere.
struct server_run {
    const char *label;
    const char *server; // the data source, named after its server
    bool portable;
    const char *expected;
    const char *lastLine; // the default run against PostgreSQL ends by the budget
};

std::ostream &operator<<(std::ostream &out, const server_run &c)
{
    return out << c.label;
}

class WholeRun : public testing::TestWithParam<server_run> {};

TEST_P(WholeRun, IsTheExpectedReport)
{
    const server_run &c = GetParam();
    REQUIRE_SERVER(c.server);
    std::filesystem::path dir = make_test_dir(std::string("server_") + c.label);
    std::vector<std::string> args = {varnel_binary()};
    if (c.portable)
        args.emplace_back("--portable");
    args.emplace_back(c.server);
    run_result run = run_program(args, servers_env(dir, server_password()));
    expect_clean_exit(run);
    expect_report(c.expected, run.out, dir);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    expect_not_shown(run, server_password());
}

INSTANTIATE_TEST_SUITE_P(
    ServerReport, WholeRun,
    testing::Values(server_run{"mariadb", "mariadb", false, "mariadb.txt", "disconnecting"},
                    // PostgreSQL refuses the grave accents until the budget ends the run.
                    server_run{"postgresql", "postgresql", false, "postgresql.txt", "max errors, exiting"},
                    // With the data source's own SQL every run goes through to its end.
                    server_run{"mariadb_portable", "mariadb", true, "mariadb-portable.txt", "disconnecting"},
                    server_run{"postgresql_portable", "postgresql", true, "postgresql-portable.txt", "disconnecting"}),
    [](const testing::TestParamInfo<server_run> &paramInfo) { return std::string(paramInfo.param.label); });

// The read modes against MariaDB (default SQL) and PostgreSQL (portable
// SQL, with which its runs go through), each checked in as a whole report.
TEST(ServerReport, WholeReportsOfTheReadModes)
{
    REQUIRE_SERVER("mariadb");
    REQUIRE_SERVER("postgresql");
    struct source_run {
        const char *dsn;
        std::vector<std::string> args;
        const char *stem;
    };
    for (const source_run &source :
         {source_run{"mariadb", {}, "mariadb"}, source_run{"postgresql", {"--portable"}, "postgresql-portable"}}) {
        for (const read_mode_run &mode : read_mode_runs()) {
            SCOPED_TRACE(std::string(source.stem) + " " + mode.mode);
            std::filesystem::path dir = make_test_dir(std::string("server_") + source.stem + "_" + mode.mode);
            std::vector<std::string> argv = {varnel_binary()};
            argv.insert(argv.end(), source.args.begin(), source.args.end());
            argv.insert(argv.end(), mode.args.begin(), mode.args.end());
            argv.emplace_back(source.dsn);
            run_result run = run_program(argv, servers_env(dir, server_password()));
            expect_clean_exit(run);
            expect_report(read_mode_report(source.stem, mode), run.out, dir);
            std::vector<std::string> lines = split_lines(run.out);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "disconnecting");
            expect_not_shown(run, server_password());
        }
    }
}

// The edge phase after the two phases: every value a driver must refuse or
// truncate, and still a run that disconnects.
struct edge_run_case {
    const char *label;
    const char *server; // the data source, named after its server
    std::vector<std::string> options;
    const char *expected;
};

std::ostream &operator<<(std::ostream &out, const edge_run_case &c)
{
    return out << c.label;
}

class ServerEdges : public testing::TestWithParam<edge_run_case> {};

TEST_P(ServerEdges, WholeReport)
{
    const edge_run_case &c = GetParam();
    // "postgresql-bools" is a second data source of the PostgreSQL server.
    REQUIRE_SERVER(std::string(c.server).substr(0, std::string(c.server).find('-')));
    std::filesystem::path dir = make_test_dir(std::string("server_edges_") + c.label);
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.emplace_back(c.server);
    run_result run = run_program(argv, servers_env(dir, server_password()));
    expect_clean_exit(run);
    expect_report(c.expected, run.out, dir);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "disconnecting");
    expect_not_shown(run, server_password());
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, ServerEdges,
    testing::Values(
        edge_run_case{"mariadb", "mariadb", {"--edges"}, "mariadb-edges.txt"},
        edge_run_case{"postgresql_portable", "postgresql", {"--portable", "--edges"}, "postgresql-portable-edges.txt"}),
    [](const testing::TestParamInfo<edge_run_case> &param) { return std::string(param.param.label); });

// The prepared path: every insert and select through SQLPrepare and
// SQLExecute.
INSTANTIATE_TEST_SUITE_P(Prepare, ServerEdges,
                         testing::Values(edge_run_case{"mariadb", "mariadb", {"--prepare"}, "mariadb-prepare.txt"},
                                         edge_run_case{"postgresql_portable",
                                                       "postgresql",
                                                       {"--portable", "--prepare"},
                                                       "postgresql-portable-prepare.txt"}),
                         [](const testing::TestParamInfo<edge_run_case> &param) {
                             return std::string(param.param.label);
                         });

// What each driver says the bit column, its type and the insert's parameter
// are; PostgreSQL's twice, with its driver's BoolsAsChar on (the default)
// and off.
INSTANTIATE_TEST_SUITE_P(Describe, ServerEdges,
                         testing::Values(edge_run_case{"mariadb", "mariadb", {"--describe"}, "mariadb-describe.txt"},
                                         edge_run_case{"postgresql_portable",
                                                       "postgresql",
                                                       {"--portable", "--describe"},
                                                       "postgresql-portable-describe.txt"},
                                         edge_run_case{"postgresql_bools_portable",
                                                       "postgresql-bools",
                                                       {"--portable", "--describe"},
                                                       "postgresql-bools-portable-describe.txt"}),
                         [](const testing::TestParamInfo<edge_run_case> &param) {
                             return std::string(param.param.label);
                         });

// The array paths: parameter arrays of TRUE, FALSE and NULL and block
// cursors, on the direct path and on the prepared one.
INSTANTIATE_TEST_SUITE_P(
    Arrays, ServerEdges,
    testing::Values(
        edge_run_case{"mariadb", "mariadb", {"--arrays"}, "mariadb-arrays.txt"},
        edge_run_case{"mariadb_prepare", "mariadb", {"--prepare", "--arrays"}, "mariadb-prepare-arrays.txt"},
        edge_run_case{
            "postgresql_portable", "postgresql", {"--portable", "--arrays"}, "postgresql-portable-arrays.txt"},
        edge_run_case{"postgresql_portable_prepare",
                      "postgresql",
                      {"--portable", "--prepare", "--arrays"},
                      "postgresql-portable-prepare-arrays.txt"}),
    [](const testing::TestParamInfo<edge_run_case> &param) { return std::string(param.param.label); });

// Every C and SQL type and the reads as every C type, alone and with the
// edge phase's added values, one expected report per build: PostgreSQL
// through its ANSI driver and through its Unicode one, whose wide calls the
// driver manager maps varnel's narrow ones onto.
class AllTypesReport : public testing::TestWithParam<edge_run_case> {};

TEST_P(AllTypesReport, WholeReport)
{
    const edge_run_case &c = GetParam();
    REQUIRE_SERVER(std::string(c.server).substr(0, std::string(c.server).find('-')));
    std::filesystem::path dir = make_test_dir(std::string("server_all_types_") + c.label);
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.emplace_back(c.server);
    run_result run = run_program(argv, servers_env(dir, server_password()));
    expect_clean_exit(run);
    expect_report(std::string(c.expected) + "-" + tree().build + ".txt", run.out, dir);
    std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "disconnecting");
    expect_not_shown(run, server_password());
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, AllTypesReport,
    testing::Values(edge_run_case{"mariadb", "mariadb", {"--all-types"}, "mariadb-all-types"},
                    edge_run_case{"mariadb_edges", "mariadb", {"--all-types", "--edges"}, "mariadb-all-types-edges"},
                    edge_run_case{"postgresql_portable",
                                  "postgresql",
                                  {"--portable", "--all-types"},
                                  "postgresql-portable-all-types"},
                    edge_run_case{"postgresql_portable_edges",
                                  "postgresql",
                                  {"--portable", "--all-types", "--edges"},
                                  "postgresql-portable-all-types-edges"},
                    edge_run_case{"postgresql_unicode_portable",
                                  "postgresql-unicode",
                                  {"--portable", "--all-types"},
                                  "postgresql-unicode-portable-all-types"},
                    edge_run_case{"postgresql_unicode_portable_edges",
                                  "postgresql-unicode",
                                  {"--portable", "--all-types", "--edges"},
                                  "postgresql-unicode-portable-all-types-edges"}),
    [](const testing::TestParamInfo<edge_run_case> &param) { return std::string(param.param.label); });

TEST(ServerReport, AWrongPasswordIsRefusedAndNeverShown)
{
    REQUIRE_SERVER("mariadb");
    const std::string wrong = "wrong-canary-5d1c9e";
    std::filesystem::path dir = make_test_dir("server_wrong_password");
    for (bool asArgument : {false, true}) {
        SCOPED_TRACE(asArgument ? "password as argument" : "password from VARNEL_PASSWORD");
        std::vector<std::string> argv = {varnel_binary(), "mariadb"};
        if (asArgument)
            argv.insert(argv.end(), {"root", wrong});
        run_result run = run_program(argv, servers_env(dir, asArgument ? server_password() : wrong));
        expect_clean_exit(run);
        std::vector<std::string> lines = split_lines(mask_lines(run.out));
        ASSERT_GE(lines.size(), 7U);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
                  (std::vector<std::string>{"connecting to mariadb", "error counter: 1", "check_error> SQL_ERROR",
                                            "return code = -1 reported from file: src/harness/main.cpp, line: #",
                                            "SQLSTATE: 28000", "Native Error Code: 1045"}));
        EXPECT_NE(lines[6].find("Access denied for user 'root'"), std::string::npos) << lines[6];
        EXPECT_EQ(lines.back(), "max errors, exiting");
        expect_not_shown(run, wrong);
        expect_not_shown(run, server_password());
    }
}

// A canary user and password, by argument and by VARNEL_PASSWORD, against
// every kind of data source of the test run. The password is never shown;
// the user only where a server's own message names it (MariaDB's "Access
// denied for user ..."), which the report gives as the server said it.
TEST(ServerReport, ACanaryUserAndPasswordAreShownNowhere)
{
    REQUIRE_SERVER("mariadb");
    REQUIRE_SERVER("postgresql");
    const std::string password = "pw-canary-0b7e41";
    const std::string user = "user-canary-9c2d";
    std::filesystem::path dir = make_test_dir("server_canary");
    auto env = write_odbc_config(dir, {sqlite_source(dir),
                                       {"scripted", tree().scriptedDriver, {}},
                                       mariadb_source(server_port(SERVERS_DIR / "mariadb")),
                                       postgresql_source(server_port(SERVERS_DIR / "postgresql"))});
    for (const char *dsn : {"dorvane_test", "scripted", "mariadb", "postgresql"}) {
        for (bool asArgument : {true, false}) {
            SCOPED_TRACE(std::string(dsn) +
                         (asArgument ? ", password as argument" : ", password from VARNEL_PASSWORD"));
            std::vector<std::string> argv = {varnel_binary(), dsn, user};
            auto runEnv = env;
            if (asArgument)
                argv.push_back(password);
            else
                runEnv["VARNEL_PASSWORD"] = password;
            run_result run = run_program(argv, runEnv);
            expect_clean_exit(run);
            EXPECT_EQ(split_lines(run.out).front(), std::string("connecting to ") + dsn);
            expect_not_shown(run, password);
            EXPECT_EQ(run.err.find(user), std::string::npos);
            for (const std::string &line : split_lines(run.out)) {
                if (line.find(user) != std::string::npos) {
                    EXPECT_EQ(line.rfind("buffer: ", 0), 0U) << "the user name outside a diagnostic: " << line;
                }
            }
        }
    }
}

// A MariaDB server of the test's own is killed once the run has reached
// the SQL-type phase: the run reports each failure and ends by itself.
TEST(ServerReport, AServerKilledMidRun)
{
    REQUIRE_SERVER("mariadb");
    std::filesystem::path dir = make_test_dir("server_killed");
    std::filesystem::path serverDir = dir / "mariadb";
    const int freePort = free_local_port();
    ASSERT_GT(freePort, 0) << "no free port";
    const std::string port = std::to_string(freePort);
    std::string servers = (source_dir() / "scripts" / "servers").string();
    std::map<std::string, std::string> scriptEnv = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                                    {"VARNEL_PASSWORD", server_password()}};
    run_result up = run_program({"/bin/bash", servers, "instance-up", "mariadb", serverDir.string(), port}, scriptEnv);
    ASSERT_EQ(up.exitStatus, 0) << up.out << up.err;
    pid_t server = running_server(serverDir);
    ASSERT_GT(server, 0);

    auto env = write_odbc_config(dir, {mariadb_source(port)});
    env["VARNEL_PASSWORD"] = server_password();
    bool killed = false;
    auto started = std::chrono::steady_clock::now();
    run_result run =
        run_in_terminal({varnel_binary(), "mariadb"}, env,
                        "Inserting and fetching into SQL_C_BIT from supported data types\n", [&](pid_t varnel) {
                            // Held still while the server dies, so that the kill lands in the
                            // SQL-type phase whatever the machine's speed.
                            kill(varnel, SIGSTOP);
                            kill(server, SIGKILL);
                            for (int i = 0; i < 600 && !process_gone(server); i++)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            killed = process_gone(server);
                            kill(varnel, SIGCONT);
                        });
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(seconds));
    run_program({"/bin/bash", servers, "instance-down", serverDir.string()}, scriptEnv);

    ASSERT_TRUE(killed) << "the server did not die";
    expect_clean_exit(run);
    std::string report = mask_lines(run.out);
    size_t phase = report.find("Inserting and fetching into SQL_C_BIT");
    ASSERT_NE(phase, std::string::npos);
    std::vector<std::string> after = split_lines(report.substr(phase));
    // The connection is gone: statements fail with the driver's diagnostics.
    size_t reports = 0;
    for (const std::string &line : after)
        reports += line.starts_with("SQLSTATE: ") ? 1U : 0U;
    EXPECT_GE(reports, 5U) << report;
    EXPECT_NE(report.find("SQLSTATE: 08S01\n"), std::string::npos) << "no communication link failure:\n" << report;
    std::vector<std::string> lines = split_lines(report);
    EXPECT_TRUE(lines.back() == "max errors, exiting" || lines.back() == "disconnecting") << lines.back();
    expect_not_shown(run, server_password());
}

} // namespace
} // namespace varnel_test
