// varnel under valgrind's memcheck, against the SQLite data source: a whole
// run, a whole portable run and a run that the error budget ends; and varnel-info, connected and
// not. No invalid access, no use of uninitialised values and no leak may
// show but those that tests/valgrind.supp names (each there with its reason).
#include "support/expected_report.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>

namespace varnel_test {
namespace {

// Builds the valgrind command line, runs the program under it with an ODBC configuration written
// into dir, and hands back the program's result, with memcheck's own log in *log. The log pointer
// is written without a check, so it must not be null. The log file has a fixed name, so two runs
// sharing a dir would share that file.
run_result run_memcheck(const std::filesystem::path &dir, const std::vector<std::string> &args, std::string *log,
                        const std::string &program = varnel_binary())
{
    // Memcheck exits with 99 when it has counted an error, which differs from the 0 and 1 the
    // tests expect of the programs themselves. Blocks still reachable at exit are in neither leak
    // list, so they do not fail a run.
    std::vector<std::string> argv = {"/usr/bin/valgrind",
                                     "--tool=memcheck",
                                     "--error-exitcode=99",
                                     "--leak-check=full",
                                     "--show-leak-kinds=definite,indirect,possible",
                                     "--errors-for-leak-kinds=definite,indirect,possible",
                                     "--track-origins=yes",
                                     "--num-callers=40",
                                     "--suppressions=" + (source_dir() / "tests" / "valgrind.supp").string(),
                                     "--log-file=" + (dir / "valgrind.log").string(),
                                     program};
    // The arguments must follow the program's name: valgrind would take an earlier "--portable"
    // for an option of its own.
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = write_odbc_config(dir, {sqlite_source(dir)});
    env["PATH"] = "/usr/bin:/bin";
    run_result run = run_program(argv, env);
    *log = read_text(dir / "valgrind.log");
    return run;
}

// Suppressed errors are counted apart, so they leave the "0 errors" text intact. The colon and
// space before the zero keep a count such as 10 from matching.
void expect_no_error(const run_result &run, const std::string &log, int exitStatus = 0)
{
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, exitStatus) << log;
    EXPECT_NE(log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << log;
    EXPECT_NE(log.find("definitely lost: 0 bytes"), std::string::npos) << log;
}

TEST(Memcheck, AWholeRunAgainstSqlite)
{
    std::filesystem::path dir = make_test_dir("memcheck_whole");
    std::string log;
    run_result run = run_memcheck(dir, {}, &log);
    expect_no_error(run, log);
    expect_report("sqlite.txt", run.out, dir);
}

TEST(Memcheck, AWholePortableRunAgainstSqlite)
{
    std::filesystem::path dir = make_test_dir("memcheck_portable");
    std::string log;
    run_result run = run_memcheck(dir, {"--portable"}, &log);
    expect_no_error(run, log);
    expect_report("sqlite-portable.txt", run.out, dir);
}

// The guarded parameters and the re-armed buffers of both read paths.
TEST(Memcheck, WholeRunsOfTheReadModesAgainstSqlite)
{
    // Each mode gets its own directory and log, and a failed expectation here does not keep the
    // later modes from running.
    for (const read_mode_run &mode : read_mode_runs()) {
        SCOPED_TRACE(mode.mode);
        std::filesystem::path dir = make_test_dir(std::string("memcheck_") + mode.mode);
        std::string log;
        run_result run = run_memcheck(dir, mode.args, &log);
        expect_no_error(run, log);
        expect_report(read_mode_report("sqlite", mode), run.out, dir);
    }
}

TEST(Memcheck, ARunThatTheBudgetEnds)
{
    std::filesystem::path dir = make_test_dir("memcheck_budget");
    std::string log;
    // Varnel is expected to exit with 0 even for this name, since expect_no_error is left at its
    // default status.
    run_result run = run_memcheck(dir, {"nosuch_dsn"}, &log);
    expect_no_error(run, log);
    std::vector<std::string> lines = split_lines(run.out);
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "max errors, exiting");
}

TEST(Memcheck, VarnelInfoAgainstSqlite)
{
    std::filesystem::path dir = make_test_dir("memcheck_info");
    std::string log;
    run_result run = run_memcheck(dir, {}, &log, tree().varnelInfo);
    expect_no_error(run, log);
    EXPECT_NE(run.out.find("\"dbms_name\": \"SQLite\""), std::string::npos) << run.out;
}

TEST(Memcheck, VarnelInfoWithoutADataSource)
{
    std::filesystem::path dir = make_test_dir("memcheck_info_missing");
    std::string log;
    run_result run = run_memcheck(dir, {"nosuch_dsn"}, &log, tree().varnelInfo);
    // Unlike varnel, varnel-info must exit with 1 here; IM002 is the driver manager's SQLSTATE for
    // a data source name it cannot find.
    expect_no_error(run, log, 1);
    EXPECT_NE(run.err.find("IM002"), std::string::npos) << run.err;
}

} // namespace
} // namespace varnel_test
