// Arguments a caller might not expect, through the real program: as long as
// Linux lets one argument be, bytes that are not UTF-8, quoting and
// connection-string text, and the empty string, as each of the three
// settings. varnel hands them to SQLConnect as they are and nothing else.
#include "support/expected_report.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

namespace varnel_test {
namespace {

enum class setting { dsn, user, password };

struct hostile_case {
    const char *label;
    setting which;
    std::string value;
};

std::ostream &operator<<(std::ostream &out, const hostile_case &c)
{
    return out << c.label;
}

// One byte less than MAX_ARG_STRLEN, the longest argument execve takes.
const std::string LONGEST_ARGUMENT(128 * 1024 - 1, 'L');
const std::string NOT_UTF8 = "\xff\xfe\x80 \xc3\x28 \xed\xa0\x80 end";
const std::string QUOTING = "a'b\"c;d{e}f`g\\h";
const std::string CONNECTION_STRING =
    "DRIVER=" + tree().sqliteDriver + ";Database=/tmp/varnel-hostile.db;DSN=dorvane_test;";

std::vector<hostile_case> all_cases()
{
    std::vector<hostile_case> cases;
    const std::pair<const char *, setting> settings[] = {
        {"dsn", setting::dsn}, {"user", setting::user}, {"password", setting::password}};
    const std::pair<const char *, const std::string *> values[] = {{"longest", &LONGEST_ARGUMENT},
                                                                   {"not_utf8", &NOT_UTF8},
                                                                   {"quoting", &QUOTING},
                                                                   {"connection_string", &CONNECTION_STRING}};
    static std::vector<std::string> labels;
    labels.reserve(32);
    for (const auto &[settingName, which] : settings) {
        for (const auto &[valueName, value] : values) {
            labels.push_back(std::string(settingName) + "_" + valueName);
            cases.push_back({labels.back().c_str(), which, *value});
        }
        labels.push_back(std::string(settingName) + "_empty");
        cases.push_back({labels.back().c_str(), which, ""});
    }
    return cases;
}

std::vector<std::string> arguments_for(const hostile_case &c)
{
    switch (c.which) {
    case setting::dsn:
        return {c.value};
    case setting::user:
        return {"scripted", c.value, "pw"};
    default:
        return {"scripted", "root", c.value};
    }
}

class HostileArguments : public testing::TestWithParam<hostile_case> {};

TEST_P(HostileArguments, ReachSqlConnectUnchangedThroughTheScriptedDriver)
{
    const hostile_case &c = GetParam();
    scripted_result result = run_scripted(std::string("hostile_") + c.label, nlohmann::json::array(), arguments_for(c));
    expect_clean_exit(result.run);
    ASSERT_FALSE(result.lines.empty());
    std::string dsn = c.which == setting::dsn ? c.value : "scripted";
    EXPECT_EQ(split_lines(result.run.out).front(), "connecting to " + dsn) << "the name as given";
    if (c.which != setting::dsn && !c.value.empty()) {
        EXPECT_EQ(result.run.out.find(c.value), std::string::npos) << "a user or password is in the report";
    }

    std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
    if (c.which == setting::dsn) {
        // No data source has such a name: the driver manager loads no driver.
        EXPECT_TRUE(result.log.empty()) << "a driver was loaded for data source " << c.label;
        EXPECT_EQ(result.lines.back(), "max errors, exiting");
        return;
    }
    ASSERT_EQ(connects.size(), 1U);
    EXPECT_EQ(connects[0]["dsn_hex"], hex_of("scripted"));
    EXPECT_EQ(connects[0]["user_hex"], hex_of(c.which == setting::user ? c.value : "root"));
    EXPECT_EQ(connects[0]["password_hex"], hex_of(c.which == setting::password ? c.value : "pw"));

    // The same statements as any other run: nothing given as a user or a
    // password reaches anything but SQLConnect.
    scripted_result clean = run_scripted(std::string("hostile_clean_") + c.label, nlohmann::json::array());
    EXPECT_EQ(statements_of(result.log), statements_of(clean.log));
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

TEST_P(HostileArguments, LeaveTheSqliteReportAsItIs)
{
    const hostile_case &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("hostile_sqlite_") + c.label);
    auto env = write_odbc_config(dir, {sqlite_source(dir)});
    std::vector<std::string> argv = {varnel_binary(), "dorvane_test", "root", "pw"};
    argv[static_cast<size_t>(c.which) + 1] = c.value;
    run_result run = run_program(argv, env);
    expect_clean_exit(run);
    if (c.which == setting::dsn) {
        EXPECT_EQ(split_lines(run.out).front(), "connecting to " + c.value);
        EXPECT_EQ(split_lines(run.out).back(), "max errors, exiting");
        return;
    }
    // SQLite ignores the user and the password: the report is the usual one.
    expect_report("sqlite.txt", run.out, dir);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileArguments, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<hostile_case> &paramInfo) {
                             return std::string(paramInfo.param.label);
                         });

} // namespace
} // namespace varnel_test
