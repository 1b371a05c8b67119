// varnel-report --repro against the local servers of scripts/servers: the
// program of every finding of MariaDB's default run and of PostgreSQL's
// portable run, compiled as C89, shows against the same server what the
// report shows, and no program holds the password.
#include "repro/repro.h"
#include "support/repro_run.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

namespace varnel_test {
namespace {

const std::filesystem::path SERVERS_DIR = VARNEL_SERVERS_DIR;

bool server_runs(const std::string &name)
{
    const std::string pid = read_text(SERVERS_DIR / name / "server.pid");
    return !pid.empty() && kill(static_cast<pid_t>(std::stol(pid)), 0) == 0;
}

// scripts/check sets VARNEL_REQUIRE_SERVERS=1: there a missing server fails
// the test instead of skipping it.
#define REQUIRE_SERVER(name)                                                                                           \
    do {                                                                                                               \
        if (!server_runs(name)) {                                                                                      \
            const char *required = std::getenv("VARNEL_REQUIRE_SERVERS");                                              \
            if (required != nullptr && std::string(required) == "1")                                                   \
                FAIL() << (name) << " is not running: scripts/servers up";                                             \
            GTEST_SKIP() << (name) << " is not running: scripts/servers up";                                           \
        }                                                                                                              \
    } while (0)

std::string port_of(const std::string &name)
{
    const std::string port = read_text(SERVERS_DIR / name / "port");
    return port.substr(0, port.find('\n'));
}

std::string password()
{
    return read_text(SERVERS_DIR / "password");
}

std::map<std::string, std::string> servers_env(const std::filesystem::path &dir)
{
    auto env = write_odbc_config(
        dir,
        {{"mariadb", MARIADB_DRIVER, {{"Server", "127.0.0.1"}, {"Port", port_of("mariadb")}, {"Database", "varnel"}}},
         {"postgresql",
          POSTGRESQL_DRIVER,
          {{"Servername", "127.0.0.1"}, {"Port", port_of("postgresql")}, {"Database", "varnel"}}}});
    env["VARNEL_PASSWORD"] = password();
    return env;
}

std::vector<reproduced> reproduce_run(const std::string &label, const std::vector<std::string> &args)
{
    const std::filesystem::path dir = make_test_dir("repro_" + label);
    const auto env = servers_env(dir);
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result run = run_program(argv, env);
    expect_clean_exit(run);
    return reproduce_findings(label, run.out, dir, env, password());
}

// Connector/ODBC refuses SQL_C_NUMERIC in both passes with 22003.
TEST(ServerRepro, MariaDB)
{
    REQUIRE_SERVER("mariadb");
    std::vector<reproduced> all = reproduce_run("mariadb", {"mariadb"});
    ASSERT_EQ(all.size(), 2U);
    for (const reproduced &r : all) {
        EXPECT_EQ(r.reported, "insert 22003") << r.where;
        EXPECT_NE(r.run.out.find("Numeric value out of range\n"), std::string::npos) << r.run.out;
    }
    expect_reproduced(all);
}

// The read modes: every finding of MariaDB's runs with --sentinels, with
// --bindcol, and with both (Connector/ODBC leaves the bound indicator of
// most columns unwritten), and of PostgreSQL's portable run with both,
// comes back the same from its program.
TEST(ServerRepro, TheReadModes)
{
    REQUIRE_SERVER("mariadb");
    REQUIRE_SERVER("postgresql");
    struct mode_case {
        const char *label;
        std::vector<std::string> args;
    };
    for (const mode_case &m : std::vector<mode_case>{
             {"mariadb-sentinels", {"--sentinels", "mariadb"}},
             {"mariadb-bindcol", {"--bindcol", "mariadb"}},
             {"mariadb-bindcol-sentinels", {"--bindcol", "--sentinels", "mariadb"}},
             {"postgresql-portable-bindcol-sentinels", {"--portable", "--bindcol", "--sentinels", "postgresql"}}}) {
        std::vector<reproduced> all = reproduce_run(m.label, m.args);
        EXPECT_FALSE(all.empty()) << m.label;
        expect_reproduced(all);
    }
}

// psqlODBC with its own SQL: every finding comes back the same.
TEST(ServerRepro, PostgreSQLPortable)
{
    REQUIRE_SERVER("postgresql");
    std::vector<reproduced> all = reproduce_run("postgresql-portable", {"--portable", "postgresql"});
    ASSERT_FALSE(all.empty());
    expect_reproduced(all);
}

// The bound-column form with sentinels against Connector/ODBC: a SMALLINT
// column holding 1 comes back through SQLBindCol with the value 1 and the
// indicator never written, where SQLGetData writes it.
TEST(ServerRepro, MariaDBLeavesABoundIndicatorUnwritten)
{
    REQUIRE_SERVER("mariadb");
    const std::filesystem::path dir = make_test_dir("repro_mariadb_bindcol");
    const auto env = servers_env(dir);
    for (const varnel_report::read_path path :
         {varnel_report::read_path::bind_col, varnel_report::read_path::get_data}) {
        varnel_report::repro_case c;
        c.fileName = "bindcol.c";
        c.dataSource = "mariadb";
        c.inPhase = varnel_report::phase::sql_type;
        c.type = "SQL_SMALLINT";
        c.where = varnel_report::where_of({c.inPhase, true, c.type});
        c.readPath = path;
        c.sentinels = true;
        const std::string name = path == varnel_report::read_path::bind_col ? "bindcol" : "getdata";
        write_text(dir / (name + ".c"), varnel_report::c_program(c, "test"));
        run_result compiled = compile_repro(dir / (name + ".c"), dir / name);
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
        run_result ran = run_program({(dir / name).string()}, env);
        EXPECT_EQ(came_of(ran.out), path == varnel_report::read_path::bind_col ? "1/- indicator not written" : "1/1")
            << name << ":\n"
            << ran.out;
    }
}

// With varnel's own SQL PostgreSQL takes nothing: its findings are the
// run's (SQL not accepted), in no cell, and make no program.
TEST(ServerRepro, PostgreSQLNotAcceptingTheSqlGetsNoProgram)
{
    REQUIRE_SERVER("postgresql");
    EXPECT_TRUE(reproduce_run("postgresql", {"postgresql"}).empty());
}

} // namespace
} // namespace varnel_test
