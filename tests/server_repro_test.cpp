// varnel-report --repro against the local servers of scripts/servers: the
// program of every finding of MariaDB's default run and of PostgreSQL's
// portable run, in their read modes and with their edge values, compiled
// as C89, shows against the same server what the report shows, and no
// program holds the password.
#include "repro/repro.h"
#include "support/local_servers.h"
#include "support/repro_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace varnel_test {
namespace {

std::vector<reproduced> reproduce_run(const std::string &label, const std::vector<std::string> &args)
{
    const std::filesystem::path dir = make_test_dir("repro_" + label);
    return reproduce_varnel_run(label, args, dir, servers_env(dir, server_password()), server_password());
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

// The edge phase against the servers, in both builds. Every value read
// back from a column of another type comes back from its program as the
// report's cell words it, with the reference's outcome as the report
// words it; also under --bindcol, whose reading half still reads with
// SQLGetData. Every value sent as SQL_BIT comes back too, but for those
// that the driver answers otherwise when the value is sent alone, as a
// program sends it, where varnel sends them one after another on one
// statement: each of those shows what it was measured to show alone.
TEST(ServerRepro, TheEdgeValues)
{
    REQUIRE_SERVER("mariadb");
    REQUIRE_SERVER("postgresql");
    struct edges_case {
        const char *label;
        std::vector<std::string> args;
        long reading;                             // the reading half's findings
        std::map<std::string, std::string> alone; // where: what the program shows alone
    };
    // psqlODBC sends a negative number alone as its text, which the boolean
    // column takes (stored 1), where the run had 22P02.
    std::map<std::string, std::string> psqlNegatives;
    for (const char *type :
         {"SQL_C_TINYINT", "SQL_C_SHORT", "SQL_C_LONG", "SQL_C_SBIGINT", "SQL_C_FLOAT", "SQL_C_DOUBLE"})
        psqlNegatives[std::string("edges / sending / ") + type + " -1"] = "accepted, stored 1";
    psqlNegatives["edges / sending / SQL_C_CHAR \"-1\""] = "accepted, stored 1";
    const std::map<std::string, std::string> mariadbNumeric = {{"edges / sending / SQL_C_NUMERIC 2", "22003"}};
    for (const edges_case &e : std::vector<edges_case>{
             {"mariadb-edges", {"--edges", "mariadb"}, 13, mariadbNumeric},
             {"mariadb-bindcol-edges", {"--bindcol", "--edges", "mariadb"}, 13, mariadbNumeric},
             {"postgresql-portable-edges", {"--portable", "--edges", "postgresql"}, 14, psqlNegatives}}) {
        std::vector<reproduced> all = reproduce_run(e.label, e.args);
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const reproduced &r) { return r.where.starts_with("edges / reading / "); }),
                  e.reading)
            << e.label;
        std::vector<reproduced> alike;
        size_t alone = 0;
        for (reproduced &r : all) {
            const auto answer = e.alone.find(r.where);
            if (answer == e.alone.end()) {
                alike.push_back(std::move(r));
                continue;
            }
            alone++;
            EXPECT_EQ(came_of(r.run.out), answer->second) << e.label << " " << r.where << ":\n" << r.run.out;
        }
        EXPECT_EQ(alone, e.alone.size()) << e.label << ": a finding answered alone is gone";
        expect_reproduced(alike);
    }
}

// The bound-column form with sentinels against Connector/ODBC: a SMALLINT
// column holding 1 comes back through SQLBindCol with the value 1 and the
// indicator never written, where SQLGetData writes it.
TEST(ServerRepro, MariaDBLeavesABoundIndicatorUnwritten)
{
    REQUIRE_SERVER("mariadb");
    const std::filesystem::path dir = make_test_dir("repro_mariadb_bindcol");
    const auto env = servers_env(dir, server_password());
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
