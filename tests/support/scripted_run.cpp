// Test support for runs against the scripted driver.
#include "support/scripted_run.h"

#include <sstream>

namespace varnel_test {

// Runs varnel against the scripted driver with a list of faults, and offers helpers to build those
// faults and to check the outcome. A fault list is written to script.json in the test's directory,
// and the environment built beside it carries that path into the run. After the run the report
// comes back both raw and as masked lines, and the driver's log as one JSON value per line. The
// fault builders produce entries for that list, while the remaining helpers search the report's
// lines or the parsed log.
scripted_setup prepare_scripted(const std::string &name, const nlohmann::json &faults,
                                const std::map<std::string, std::string> &env, bool withLog)
{
    scripted_setup setup;
    setup.dir = make_test_dir(name);
    setup.env = write_odbc_config(setup.dir, {{"dorvane_test", tree().scriptedDriver, {}},
                                              {"scripted", tree().scriptedDriver, {}},
                                              {"-scripted", tree().scriptedDriver, {}},
                                              {"--scripted", tree().scriptedDriver, {}}});
    write_text(setup.dir / "script.json", nlohmann::json{{"faults", faults}}.dump(2));
    setup.env["SCRIPTED_DRIVER_SCRIPT"] = (setup.dir / "script.json").string();
    if (withLog)
        setup.env["SCRIPTED_DRIVER_LOG"] = (setup.dir / "log.jsonl").string();
    // Applied last, so a caller's value replaces one set above, the script and log paths included.
    for (const auto &[key, value] : env)
        setup.env[key] = value;
    return setup;
}

scripted_result run_scripted(const std::string &name, const nlohmann::json &faults,
                             const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
                             bool withLog)
{
    scripted_setup setup = prepare_scripted(name, faults, env, withLog);
    const std::filesystem::path &dir = setup.dir;

    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    scripted_result result;
    result.run = run_program(argv, setup.env);
    // The unmasked report is on disk before the log is parsed, so it remains there if a malformed
    // log line makes the parse throw.
    write_text(dir / "report.txt", result.run.out);
    result.lines = split_lines(mask_lines(result.run.out));
    std::istringstream log(read_text(dir / "log.jsonl"));
    for (std::string line; std::getline(log, line);)
        result.log.push_back(nlohmann::json::parse(line));
    return result;
}

// The block's first line need only be the end of a report line, while the lines after it must
// match whole and follow directly. The loop's bound leaves room for the entire block, which
// std::equal relies on.
testing::AssertionResult has_block(const std::vector<std::string> &lines, const std::vector<std::string> &block)
{
    if (block.empty() || lines.size() >= block.size()) {
        for (size_t start = 0; start + block.size() <= lines.size(); start++) {
            if (lines[start].ends_with(block.front()) &&
                std::equal(block.begin() + 1, block.end(), lines.begin() + static_cast<std::ptrdiff_t>(start + 1)))
                return testing::AssertionSuccess();
        }
    }
    std::ostringstream message;
    message << "these lines, one after the other, are not in the report:\n";
    for (const std::string &line : block)
        message << "  |" << line << "|\n";
    message << "the report:\n";
    for (const std::string &line : lines)
        message << "  |" << line << "|\n";
    return testing::AssertionFailure() << message.str();
}

std::vector<nlohmann::json> log_calls(const std::vector<nlohmann::json> &log, const std::string &call)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json &entry : log) {
        // An entry without a "call" key yields "" and is passed over instead of throwing.
        if (entry.value("call", "") == call)
            found.push_back(entry);
    }
    return found;
}

std::vector<std::string> statements_of(const std::vector<nlohmann::json> &log)
{
    std::vector<std::string> statements;
    for (const nlohmann::json &entry : log_calls(log, "SQLExecDirect"))
        statements.push_back(entry["statement"]);
    return statements;
}

nlohmann::json fault_at(const std::string &call, long occurrence, int rc, const nlohmann::json &diag)
{
    return {{"call", call}, {"occurrence", occurrence}, {"rc", rc}, {"diag", diag}};
}

// The fault is narrowed to one statement's text by a further key on an SQLExecDirect fault.
nlohmann::json statement_fault(const std::string &statement, long occurrence, int rc, const nlohmann::json &diag)
{
    nlohmann::json entry = fault_at("SQLExecDirect", occurrence, rc, diag);
    entry["statement"] = statement;
    return entry;
}

nlohmann::json read_fault(int column, long occurrence, const nlohmann::json &answer)
{
    nlohmann::json entry = {{"call", "SQLGetData"}, {"column", column}, {"occurrence", occurrence}};
    // Keys in the answer win over those set above, and update throws unless the answer is an
    // object.
    entry.update(answer);
    return entry;
}

int expect_counter_lines_count_up(const std::vector<std::string> &lines)
{
    int last = 0;
    for (const std::string &line : lines) {
        const std::optional<int> counted = counter_value(line);
        if (!counted)
            continue;
        const int value = *counted;
        EXPECT_EQ(value, last + 1) << "in line: " << line;
        // Counting resumes from the value found, so one gap fails once: 1, 2, 4, 5 fails at 4 only
        // and returns 5. Without counter lines the result is 0.
        last = value;
    }
    return last;
}

} // namespace varnel_test
