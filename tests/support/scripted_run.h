// Test support for runs against the scripted driver: a data source of the
// test's own, a script of faults in, the report and the driver's log out.
#pragma once

#include "support/varnel_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sql.h>
#include <sqlext.h>

namespace varnel_test {

struct scripted_result {
    run_result run;
    std::vector<std::string> lines; // the masked report, line by line
    std::vector<nlohmann::json> log;
};

// A test's folder with the scripted data sources, the script and the log
// in it, and the environment that selects them.
struct scripted_setup {
    std::filesystem::path dir;
    std::map<std::string, std::string> env;
};

// Writes the configuration and the script for run_scripted, which takes the
// same arguments.
scripted_setup prepare_scripted(const std::string &name, const nlohmann::json &faults,
                                const std::map<std::string, std::string> &env = {}, bool withLog = true);

// Runs varnel with these arguments against the scripted data source
// "dorvane_test" (also reachable as "scripted" and "-scripted"), the faults given as the
// script's "faults" array. VARNEL_PASSWORD is unset unless env sets it.
scripted_result run_scripted(const std::string &name, const nlohmann::json &faults,
                             const std::vector<std::string> &args = {},
                             const std::map<std::string, std::string> &env = {}, bool withLog = true);

// The lines appear in the report one after the other, in this order; the
// first may end a line, as a report that begins inside a row's line does.
testing::AssertionResult has_block(const std::vector<std::string> &lines, const std::vector<std::string> &block);

// The log entries whose "call" is this.
std::vector<nlohmann::json> log_calls(const std::vector<nlohmann::json> &log, const std::string &call);

// The statements the run executed, in order.
std::vector<std::string> statements_of(const std::vector<nlohmann::json> &log);

// varnel's insert, as the driver sees it prepared.
inline const std::string INSERT = "Insert into `testbool` values (?, ?)";

// Whether the SQLLEN of the build under test has 64 bits, so that a
// driver can write its high half.
inline bool wide_sqllen()
{
    return wide_build();
}

// A fault entry of the script.
nlohmann::json fault_at(const std::string &call, long occurrence, int rc,
                        const nlohmann::json &diag = nlohmann::json::array());

// A fault entry for the N-th execution of exactly this statement text.
nlohmann::json statement_fault(const std::string &statement, long occurrence, int rc,
                               const nlohmann::json &diag = nlohmann::json::array());

// A fault entry for SQLGetData of one column, with how the read answers.
nlohmann::json read_fault(int column, long occurrence, const nlohmann::json &answer);

// Every "error counter: N" line counts up by one from 1; returns the last N.
int expect_counter_lines_count_up(const std::vector<std::string> &lines);

} // namespace varnel_test
