// Test support: runs a program with a private environment and a timeout,
// writes a private ODBC configuration, and compares reports.
#pragma once

#include "support/build_tree.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnel_test {

struct run_result {
    std::string out;
    std::string err;
    int exitStatus = -1; // the exit status, or -1 when the process did not exit
    int signal = 0;      // the signal that ended it, 0 when it exited
    bool timedOut = false;
};

// Generous: only a hang comes near it.
inline constexpr int HANG_TIMEOUT_SECONDS = 120;

// Runs argv[0] with exactly these arguments and this environment, collecting
// standard output and error; a run that outlives the timeout is killed.
run_result run_program(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                       int timeoutSeconds = HANG_TIMEOUT_SECONDS);

// Runs argv[0] on a pseudo-terminal, so that its output comes line by line
// as a person would see it; the first time the output holds `trigger`,
// onTrigger is called with the process id, the program still running.
run_result run_in_terminal(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                           const std::string &trigger, const std::function<void(pid_t)> &onTrigger,
                           int timeoutSeconds = HANG_TIMEOUT_SECONDS);

// Runs argv[0] with its standard output written to the file `out`, as a
// shell's redirection does, so that the program buffers it as it would any
// file; standard error is collected. While it runs, killNow is asked every
// few milliseconds, and once it answers true the program is killed with
// SIGKILL. result.out is what the file then holds.
run_result run_to_file(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                       const std::filesystem::path &out, const std::function<bool()> &killNow,
                       int timeoutSeconds = HANG_TIMEOUT_SECONDS);

// A fresh folder of this test's own under the build tree, removed by nobody,
// so that a failed run can be looked at.
std::filesystem::path make_test_dir(const std::string &name);

struct data_source {
    std::string name;
    std::string driverPath;
    std::map<std::string, std::string> attributes;
};

// Writes odbcinst.ini and odbc.ini into dir and returns the environment that
// selects them (ODBCSYSINI, ODBCINI), with nothing else from the caller's.
std::map<std::string, std::string> write_odbc_config(const std::filesystem::path &dir,
                                                     const std::vector<data_source> &sources);

// The SQLite data source "dorvane_test" (or another name) on a database
// file in dir.
data_source sqlite_source(const std::filesystem::path &dir, const std::string &name = "dorvane_test");

// The report with every ", line: N" of a location line written ", line: #".
std::string mask_lines(const std::string &report);

// "F:N" of the first "reported from file: F, line: N" in the line, or
// nothing. Plain searches, like mask_lines: std::regex in the unoptimised
// test code took a fifth of a fault campaign's time.
std::optional<std::string> reported_location(const std::string &line);

// The number after the first "error counter: " in the line, or nothing.
std::optional<int> counter_value(const std::string &line);

std::string read_text(const std::filesystem::path &file);
void write_text(const std::filesystem::path &file, const std::string &text);

// Empty when the texts are equal, else the unified diff of expected against
// actual; the actual text is kept beside the expected file's name in dir.
std::string diff_texts(const std::string &expected, const std::string &actual, const std::filesystem::path &dir);

// The paths the build hands the tests.
std::string varnel_binary();
std::filesystem::path source_dir();
std::filesystem::path expected_dir();

// Every use of the call check in the sources, as "file:line" relative to
// the source root, the form the location lines name them in.
std::set<std::string> check_sites();

// The uses of the call check that only a portable run reaches: those of
// its lookups, all in src/conversion/portable_sql.cpp.
std::set<std::string> portable_check_sites();

// The uses of the edge phase's call check, all in
// src/conversion/edge_phase.cpp, which only a run with --edges reaches.
std::set<std::string> edge_check_sites();

// The uses of the describe calls' check, all in src/conversion/describe.cpp,
// which only a run with --describe reaches.
std::set<std::string> describe_check_sites();

// The uses of the call check that only a run with --prepare reaches: the
// check of SQLPrepare, in src/conversion/execution.cpp. The check of
// SQLExecute stands where each statement's SQLExecDirect is checked.
std::set<std::string> prepare_check_sites();

// The uses of the call check that only a run with --arrays reaches, all
// in src/conversion/arrays.cpp: the array insert's and the block cursor's
// binds, attributes, fetch and unbind, and the array insert's execution.
std::set<std::string> arrays_check_sites();

// The places of the call check in src/conversion/read_as.cpp: the select,
// fetch, name read and close of each read of the table as a C type
// (--all-types).
std::set<std::string> read_as_check_sites();

// The places where an insert's or a select's execution is checked, on
// either path (RUN_STATEMENT_CHECK_RC): a subset of check_sites.
std::set<std::string> execution_check_sites();

// The run ended by itself, with status 0, in time.
void expect_clean_exit(const run_result &run);

// The bytes of a text as lower-case hex, as the scripted driver logs them.
std::string hex_of(const std::string &text);

// The report lines one by one, without their newline.
std::vector<std::string> split_lines(const std::string &text);

} // namespace varnel_test
