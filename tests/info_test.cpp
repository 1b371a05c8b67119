// varnel-info through the driver manager: what the SQLite driver of this
// build says about itself, a data source that doesn't exist or refuses the
// connection, information types the scripted driver refuses or answers in
// odd bytes, the settings it passes on without printing them, and its
// command line, which never loads a driver.
#include "support/scripted_run.h"

#include "varnel_version.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <regex>

namespace varnel_test {
namespace {

// The first key, dm_ver, has no entry in SCRIPTED_ANSWERS because the driver manager supplies it.
// The key set in the first test is compared exactly, so a new information type must be added here
// too.
const char *const INFO_KEYS[] = {"dm_ver",    "driver_name", "driver_ver",           "driver_odbc_ver",
                                 "dbms_name", "dbms_ver",    "identifier_quote_char"};

// What the scripted driver answers when nothing is scripted.
const std::map<std::string, std::string> SCRIPTED_ANSWERS = {{"driver_name", "libvarnel_scripted_driver.so"},
                                                             {"driver_ver", "01.00.0000"},
                                                             {"driver_odbc_ver", "03.80"},
                                                             {"dbms_name", "scripted"},
                                                             {"dbms_ver", "01.00.0000"},
                                                             {"identifier_quote_char", "`"}};

// Used with regex_match, so the whole string has to have this shape: 01.02.0003.0004 passes, and a
// prefix or trailing text fails.
const std::regex DM_VERSION(R"(\d\d\.\d\d\.\d{4}\.\d{4})");

// One finished run seen from three sides: the process itself, its output as JSON, and the calls
// the driver recorded, in log order.
struct info_run {
    run_result run;
    nlohmann::json info; // discarded when standard output is not one JSON object
    // An empty log is evidence too: CommandLine takes it to mean that no driver was loaded.
    std::vector<nlohmann::json> log;
};

std::string info_binary()
{
    return tree().varnelInfo;
}

// The false turns parser exceptions off, so bad or empty output comes back as a discarded value.
// expect_printed_info can then report it together with the raw text instead of the test ending in
// an exception.
nlohmann::json parse_output(const std::string &out)
{
    // Strict: invalid UTF-8 is a parse error.
    return nlohmann::json::parse(out, nullptr, false);
}

// Runs varnel-info against the scripted data sources "dorvane_test",
// "scripted" and "-scripted" with these faults; the driver's log comes back
// parsed.
info_run run_info_scripted(const std::string &name, const nlohmann::json &faults,
                           const std::vector<std::string> &args = {},
                           const std::map<std::string, std::string> &env = {})
{
    std::filesystem::path dir = make_test_dir(name);
    // Three names for the same driver. The one with a leading dash lets a test tell a data source
    // name from an option.
    auto fullEnv = write_odbc_config(dir, {{"dorvane_test", tree().scriptedDriver, {}},
                                           {"scripted", tree().scriptedDriver, {}},
                                           {"-scripted", tree().scriptedDriver, {}}});
    // The script has to be on disk before the program starts, since the driver learns of it
    // through the environment set just below.
    write_text(dir / "script.json", nlohmann::json{{"faults", faults}}.dump(2));
    fullEnv["SCRIPTED_DRIVER_SCRIPT"] = (dir / "script.json").string();
    fullEnv["SCRIPTED_DRIVER_LOG"] = (dir / "log.jsonl").string();
    // The caller's variables go in last and replace an entry of the same name, including the ones
    // set above.
    for (const auto &[key, value] : env)
        fullEnv[key] = value;
    std::vector<std::string> argv = {info_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    info_run result;
    result.run = run_program(argv, fullEnv);
    // Written before parsing, so that output which is not JSON is still in the test directory as
    // raw bytes.
    write_text(dir / "out.json", result.run.out);
    result.info = parse_output(result.run.out);
    // Unlike parse_output, this parse may throw: a malformed log line ends the test at once
    // instead of passing as an entry.
    for (const std::string &line : split_lines(read_text(dir / "log.jsonl")))
        result.log.push_back(nlohmann::json::parse(line));
    return result;
}

// Runs varnel-info against the SQLite data source "dorvane_test".
run_result run_info_sqlite(const std::string &name, const std::vector<std::string> &args = {},
                           const std::map<std::string, std::string> &env = {})
{
    std::filesystem::path dir = make_test_dir(name);
    auto fullEnv = write_odbc_config(dir, {sqlite_source(dir)});
    // As in run_info_scripted, the caller's values win over those of the ODBC configuration.
    for (const auto &[key, value] : env)
        fullEnv[key] = value;
    std::vector<std::string> argv = {info_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, fullEnv);
}

// Checks a successful run. A failed ASSERT returns from this helper alone, so callers wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop before they look up keys in something that is not an
// object.
void expect_printed_info(const run_result &run, const nlohmann::json &info)
{
    EXPECT_FALSE(run.timedOut) << "varnel-info hung";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(info.is_discarded()) << "not JSON:\n" << run.out;
    // A lone number, string or array parses as JSON as well, but looking up a key in one of those
    // throws.
    ASSERT_TRUE(info.is_object());
}

// Exit status 1, nothing on standard output, and exactly one line on
// standard error.
void expect_one_failure_line(const run_result &run)
{
    EXPECT_FALSE(run.timedOut) << "varnel-info hung";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    // Must be fatal: calling back() on an empty string below is undefined.
    ASSERT_FALSE(run.err.empty());
    // One newline in total, together with a newline as the last character, proves exactly one
    // complete line. A message that echoed a line break from its input would raise the count to
    // two.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n') << run.err;
}

// Turns a UTC timestamp into seconds since the epoch: 1970-01-02T00:00:00Z gives 86400. Text that
// does not match in full gives -1, which lies far below the lower bound in expect_common_keys and
// so fails there.
std::time_t utc_seconds(const std::string &iso)
{
    std::tm parts{};
    const char *end = strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    // strptime returns null on a mismatch, but it accepts trailing text and points at it, so both
    // cases need a check.
    if (end == nullptr || *end != '\0')
        return -1;
    // timegm reads the fields as UTC. mktime would apply the local time zone and shift the result
    // on machines set to another one.
    return timegm(&parts);
}

std::string this_host()
{
    // The array is zeroed and gethostname is told it is one byte shorter, so the name ends in a
    // null byte even if it was cut off. On Linux that is 65 bytes with 64 usable.
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string build_of_this_test()
{
    return tree().build;
}

// Every key but the information types is the same whatever the driver.
void expect_common_keys(const nlohmann::json &info, const std::string &dsn, std::time_t before, std::time_t after)
{
    // Takes the clock readings from just before and just after the run, so that the printed date
    // can be checked without knowing the exact second.
    EXPECT_EQ(info["dsn"], dsn);
    EXPECT_EQ(info["build"], build_of_this_test());
    EXPECT_EQ(info["varnel_version"], VARNEL_VERSION);
    EXPECT_EQ(info["host"], this_host());
    // Fatal because the conversion to std::string in the next step throws on a value that is not a
    // string.
    ASSERT_TRUE(info["date"].is_string());
    std::time_t date = utc_seconds(info["date"]);
    // The date has whole seconds, so one second of slack is allowed at both ends. With before 1000
    // and after 1002, dates from 999 to 1003 pass.
    EXPECT_GE(date, before - 1) << info["date"];
    EXPECT_LE(date, after + 1) << info["date"];
    ASSERT_TRUE(info["dm_ver"].is_string());
    EXPECT_TRUE(std::regex_match(info["dm_ver"].get<std::string>(), DM_VERSION)) << info["dm_ver"];
}

TEST(VarnelInfo, NamesTheSqliteDriverOfThisBuild)
{
    // The two clock readings must enclose the run closely, since they are the bounds for the
    // printed date.
    std::time_t before = std::time(nullptr);
    run_result run = run_info_sqlite("info_sqlite");
    std::time_t after = std::time(nullptr);
    nlohmann::json info = parse_output(run.out);
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(run, info));
    expect_common_keys(info, "dorvane_test", before, after);

    std::set<std::string> keys;
    for (const auto &item : info.items())
        keys.insert(item.key());
    // An exact set rather than a list of required keys: a refused type would add its _sqlstate
    // key, and that has to fail here as much as a missing key does.
    std::set<std::string> expectedKeys = {"dsn", "build", "varnel_version", "date", "host"};
    expectedKeys.insert(std::begin(INFO_KEYS), std::end(INFO_KEYS));
    EXPECT_EQ(keys, expectedKeys) << "a key is missing, or a refusal showed: " << info.dump(2);

    // The driver's own answers against the file the data source names:
    // Debian's libsqlite3odbc.so links to libsqlite3odbc-VERSION.so.
    std::filesystem::path driverFile = tree().sqliteDriver;
    // value() gives the empty default when the key is missing, so the checks below fail with a
    // message.
    std::string driverName = info.value("driver_name", "");
    std::string driverVersion = info.value("driver_ver", "");
    // Needed before the comparison that follows, because ends_with is true for an empty string.
    ASSERT_FALSE(driverName.empty()) << info.dump(2);
    // Compares the end of the file name, so a driver that leaves off a prefix still passes:
    // sqlite3odbc.so matches libsqlite3odbc.so.
    EXPECT_TRUE(driverFile.filename().string().ends_with(driverName))
        << driverName << " is not the file " << driverFile;
    EXPECT_TRUE(std::regex_match(driverVersion, std::regex(R"(\d+(\.\d+)+)"))) << driverVersion;
    // canonical follows the symbolic link to the real file, whose name carries the version. The
    // dash and the .so around the version keep a partial match out: 1.2 is found in -1.2.so but
    // not in -1.23.so.
    std::string realFile = std::filesystem::canonical(driverFile).filename().string();
    EXPECT_NE(realFile.find("-" + driverVersion + ".so"), std::string::npos)
        << "version " << driverVersion << " is not that of " << realFile;
    EXPECT_EQ(info["dbms_name"], "SQLite");
    EXPECT_TRUE(std::regex_match(info.value("dbms_ver", ""), std::regex(R"(3\.\d+\.\d+)"))) << info["dbms_ver"];
    EXPECT_TRUE(std::regex_match(info.value("driver_odbc_ver", ""), std::regex(R"(\d\d\.\d\d)")))
        << info["driver_odbc_ver"];
    EXPECT_EQ(info.value("identifier_quote_char", "").size(), 1U) << info["identifier_quote_char"];
}

// Two different drivers must yield the same dm_ver, and the scripted driver's log must show no
// request for it. Together they show that the value does not depend on the driver.
TEST(VarnelInfo, TheDriverManagerAnswersItsVersionItself)
{
    run_result sqlite = run_info_sqlite("info_dm_sqlite");
    info_run scripted = run_info_scripted("info_dm_scripted", nlohmann::json::array());
    nlohmann::json sqliteInfo = parse_output(sqlite.out);
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(sqlite, sqliteInfo));
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(scripted.run, scripted.info));
    EXPECT_EQ(sqliteInfo["dm_ver"], scripted.info["dm_ver"]);
    for (const nlohmann::json &call : log_calls(scripted.log, "SQLGetInfo"))
        EXPECT_NE(call["info_type"], SQL_DM_VER) << "the driver was asked the driver manager's version";
}

TEST(VarnelInfo, AnswersWithTheScriptedDriverAndFreesItsHandles)
{
    std::time_t before = std::time(nullptr);
    info_run result = run_info_scripted("info_scripted", nlohmann::json::array(), {"scripted"});
    std::time_t after = std::time(nullptr);
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(result.run, result.info));
    expect_common_keys(result.info, "scripted", before, after);
    for (const auto &[key, answer] : SCRIPTED_ANSWERS)
        EXPECT_EQ(result.info[key], answer) << key;
    // SCRIPTED_ANSWERS holds the name as a fixed string. This ties it to the file the data source
    // really points at, so renaming the library shows up here.
    EXPECT_EQ(result.info["driver_name"], std::filesystem::path(tree().scriptedDriver).filename().string());

    std::vector<std::string> calls;
    for (const nlohmann::json &entry : result.log)
        calls.push_back(entry["call"]);
    // ODBC demands this order: a connection is closed before its handle is freed, and the
    // environment goes after its connections.
    std::vector<std::string> teardown = {"SQLDisconnect", "SQLFreeHandle/DBC", "SQLFreeHandle/ENV"};
    // With fewer than three calls, the iterator arithmetic below would point before the start of
    // the vector.
    ASSERT_GE(calls.size(), teardown.size());
    EXPECT_TRUE(
        std::equal(teardown.begin(), teardown.end(), calls.end() - static_cast<std::ptrdiff_t>(teardown.size())))
        << "the run does not end by disconnecting and freeing its handles";
    // One request per scripted answer, six in all. Asking twice, or passing dm_ver on to the
    // driver, would change the count.
    EXPECT_EQ(log_calls(result.log, "SQLGetInfo").size(), SCRIPTED_ANSWERS.size());
}

struct missing_case {
    const char *label;
    std::string dsn;
};

// googletest prints parameters through this operator. Without it a failure would show the raw
// bytes of the struct.
std::ostream &operator<<(std::ostream &out, const missing_case &c)
{
    return out << c.label;
}

class MissingDataSource : public testing::TestWithParam<missing_case> {};

TEST_P(MissingDataSource, FailsWithOneLineNamingIM002)
{
    const missing_case &c = GetParam();
    // The label becomes part of the directory name as well as the test name, so labels need to
    // stay distinct within a suite.
    run_result run = run_info_sqlite(std::string("info_missing_") + c.label, {c.dsn});
    ASSERT_NO_FATAL_FAILURE(expect_one_failure_line(run));
    EXPECT_NE(run.err.find("IM002"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Data source name not found"), std::string::npos) << run.err;
    // rfind with position 0 can match at the start of the string and nowhere else, which makes it
    // a test for a prefix.
    EXPECT_EQ(run.err.rfind("varnel-info: cannot connect to ", 0), 0U) << run.err;
}

// The newline case has two line breaks in the name, yet the failure must still be a single line,
// so the name cannot be echoed as it is. The last case puts invalid UTF-8 on the same path.
INSTANTIATE_TEST_SUITE_P(VarnelInfo, MissingDataSource,
                         testing::Values(missing_case{"plain", "nosuch_dsn"},
                                         missing_case{"newline", "no\nsuch\r\ndsn"},
                                         missing_case{"not_utf8", "\xff\xfe\x80 dsn"}),
                         [](const testing::TestParamInfo<missing_case> &paramInfo) {
                             // googletest accepts letters, digits and underscores in these names
                             // and needs them unique, which is why a label stands in for the data
                             // source name.
                             return std::string(paramInfo.param.label);
                         });

// The driver repeats the password in its own message, so leaving it out of varnel-info's wording
// would not be enough: the text from the driver has to be masked as well.
TEST(VarnelInfo, ARefusedConnectionShowsTheFirstRecordWithoutThePassword)
{
    const std::string password = "pw-canary-91c4";
    // Two records, so that the test can tell printing the first from printing the whole list.
    nlohmann::json diag = {
        {{"state", "28000"}, {"native", 1045}, {"message", "Access denied (password " + password + ")"}},
        {{"state", "08S01"}, {"native", 2}, {"message", "second record"}}};
    info_run result =
        run_info_scripted("info_refused_connect", nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR, diag)}),
                          {"scripted", "alice", password});
    ASSERT_NO_FATAL_FAILURE(expect_one_failure_line(result.run));
    EXPECT_NE(result.run.err.find("28000"), std::string::npos) << result.run.err;
    EXPECT_NE(result.run.err.find("Access denied (password ***)"), std::string::npos) << result.run.err;
    EXPECT_EQ(result.run.err.find("second record"), std::string::npos) << result.run.err;
    EXPECT_EQ(result.run.err.find(password), std::string::npos) << result.run.err;
    std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
    ASSERT_EQ(connects.size(), 1U);
    // Shows that the masking applies to the message alone and that the real password went to
    // SQLConnect.
    EXPECT_EQ(connects[0]["password_hex"], hex_of(password)) << "the driver did not get the password";
    // After a refused connection nothing more is asked of the driver.
    EXPECT_TRUE(log_calls(result.log, "SQLGetInfo").empty());
}

TEST(VarnelInfo, ARefusedConnectionWithoutARecordSaysSo)
{
    info_run result = run_info_scripted("info_refused_connect_silently",
                                        nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR)}));
    ASSERT_NO_FATAL_FAILURE(expect_one_failure_line(result.run));
    // SQL_ERROR is -1. With no diagnostic record to quote, the return code is what the message has
    // left to report.
    EXPECT_NE(result.run.err.find("SQLConnect returned -1"), std::string::npos) << result.run.err;
}

// One information type that the driver refuses. The key and infoType must belong together, since
// the first is looked up in the output and the second selects the fault.
struct refusal_case {
    const char *label;
    const char *key;
    SQLUSMALLINT infoType;
    int rc;
    const char *state; // nullptr: the driver leaves no record
};

std::ostream &operator<<(std::ostream &out, const refusal_case &c)
{
    return out << c.label;
}

class RefusedInfoType : public testing::TestWithParam<refusal_case> {};

TEST_P(RefusedInfoType, IsNullWithItsSqlstateAndTheRestStands)
{
    const refusal_case &c = GetParam();
    nlohmann::json fault = {{"call", "SQLGetInfo"}, {"info_type", c.infoType}, {"rc", c.rc}};
    // Without a state the fault gets no diag entry at all, which is how the scripted driver is
    // told to leave no record.
    if (c.state != nullptr)
        fault["diag"] = {{{"state", c.state}, {"message", "not this one"}}};
    info_run result = run_info_scripted(std::string("info_refused_") + c.label, nlohmann::json::array({fault}));
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(result.run, result.info));
    // For dbms_ver the companion key is dbms_ver_sqlstate.
    std::string stateKey = std::string(c.key) + "_sqlstate";
    EXPECT_TRUE(result.info[c.key].is_null()) << result.info.dump(2);
    // Checked with contains() first, because operator[] on this object would insert a missing key
    // as null. A refusal without a record must have the key, with null as its value.
    ASSERT_TRUE(result.info.contains(stateKey)) << result.info.dump(2);
    if (c.state != nullptr)
        EXPECT_EQ(result.info[stateKey], c.state);
    else
        EXPECT_TRUE(result.info[stateKey].is_null()) << result.info.dump(2);
    // The other five scripted answers must come through untouched: one refusal neither stops the
    // later questions nor marks a neighbour as refused.
    for (const auto &[key, answer] : SCRIPTED_ANSWERS) {
        // The map key is a std::string, so this compares the text and not the pointers.
        if (key != c.key) {
            EXPECT_EQ(result.info[key], answer) << key;
            EXPECT_FALSE(result.info.contains(key + "_sqlstate")) << key;
        }
    }
    // Checked apart from the loop because SCRIPTED_ANSWERS has no dm_ver.
    EXPECT_TRUE(result.info["dm_ver"].is_string());
}

// The last two cases leave no record. The no_data case returns SQL_NO_DATA, which is neither
// success nor SQL_ERROR, and must be treated as a refusal too.
INSTANTIATE_TEST_SUITE_P(
    VarnelInfo, RefusedInfoType,
    testing::Values(refusal_case{"driver_name", "driver_name", SQL_DRIVER_NAME, SQL_ERROR, "HYC00"},
                    refusal_case{"driver_ver", "driver_ver", SQL_DRIVER_VER, SQL_ERROR, "HY096"},
                    refusal_case{"driver_odbc_ver", "driver_odbc_ver", SQL_DRIVER_ODBC_VER, SQL_ERROR, "HY000"},
                    refusal_case{"dbms_name", "dbms_name", SQL_DBMS_NAME, SQL_ERROR, "08S01"},
                    refusal_case{"dbms_ver", "dbms_ver", SQL_DBMS_VER, SQL_ERROR, "HYT01"},
                    refusal_case{"identifier_quote_char", "identifier_quote_char", SQL_IDENTIFIER_QUOTE_CHAR, SQL_ERROR,
                                 "HYC00"},
                    refusal_case{"without_record", "driver_ver", SQL_DRIVER_VER, SQL_ERROR, nullptr},
                    refusal_case{"no_data", "dbms_ver", SQL_DBMS_VER, SQL_NO_DATA, nullptr}),
    [](const testing::TestParamInfo<refusal_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A pair of driver bytes and printed text. They differ when the bytes are not valid UTF-8, as each
// such byte is then converted from Latin-1.
struct answer_case {
    const char *label;
    std::string bytes;    // what the driver answers
    std::string expected; // the value in the JSON, as UTF-8
};

std::ostream &operator<<(std::ostream &out, const answer_case &c)
{
    return out << c.label;
}

class DriverAnswer : public testing::TestWithParam<answer_case> {};

TEST_P(DriverAnswer, ComesWholeAsValidJson)
{
    const answer_case &c = GetParam();
    // The bytes travel as hex because dump() throws on strings that are not valid UTF-8, so the
    // script file could not hold them directly.
    nlohmann::json fault = {{"call", "SQLGetInfo"}, {"info_type", SQL_DBMS_VER}, {"text_hex", hex_of(c.bytes)}};
    info_run result = run_info_scripted(std::string("info_answer_") + c.label, nlohmann::json::array({fault}));
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(result.run, result.info));
    EXPECT_EQ(result.info["dbms_ver"], c.expected);
    // An answer in odd bytes is still an answer and must not be reported as a refusal.
    EXPECT_FALSE(result.info.contains("dbms_ver_sqlstate"));
    EXPECT_EQ(result.info["dbms_name"], "scripted");
}

// The choice between UTF-8 and Latin-1 is made for the whole answer. In mixed, c3 a9 would be
// valid alone, but the stray e9 makes the string invalid, so c3 becomes c3 83, a9 becomes c2 a9
// and e9 becomes c3 a9. In surrogate, ed a0 80 would encode a surrogate, which UTF-8 forbids, so
// its three bytes are converted one by one. The 1000 characters must arrive without being cut.
INSTANTIATE_TEST_SUITE_P(
    VarnelInfo, DriverAnswer,
    testing::Values(answer_case{"utf8", "Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},
                    answer_case{"latin1", "Caf\xe9 \xff", "Caf\xc3\xa9 \xc3\xbf"},
                    answer_case{"mixed", "\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},
                    answer_case{"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
                    answer_case{"controls", "a\nb\x01\"\\", "a\nb\x01\"\\"},
                    answer_case{"longer_than_the_first_buffer", std::string(1000, 'v'), std::string(1000, 'v')},
                    answer_case{"empty", "", ""}),
    [](const testing::TestParamInfo<answer_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The first half is what the program is given, arguments and environment; the last three fields
// are what SQLConnect must receive.
struct settings_case {
    const char *label;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char *dsn;
    const char *user;
    const char *password;
};

std::ostream &operator<<(std::ostream &out, const settings_case &c)
{
    return out << c.label;
}

class Settings : public testing::TestWithParam<settings_case> {};

TEST_P(Settings, ReachTheDriverAndNeverTheOutput)
{
    const settings_case &c = GetParam();
    info_run result =
        run_info_scripted(std::string("info_settings_") + c.label, nlohmann::json::array(), c.args, c.env);
    ASSERT_NO_FATAL_FAILURE(expect_printed_info(result.run, result.info));
    std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
    ASSERT_EQ(connects.size(), 1U);
    // The driver's log is the place to look for the user and password, since the output must not
    // contain them.
    EXPECT_EQ(connects[0]["dsn"], c.dsn);
    EXPECT_EQ(connects[0]["user"], c.user);
    EXPECT_EQ(connects[0]["password"], c.password);
    EXPECT_EQ(result.info["dsn"], c.dsn);
    for (const std::string &secret : {std::string(c.user), std::string(c.password)}) {
        // Short values are skipped: an empty string is found in every text, and root has four
        // letters and could turn up by chance, for instance in the host name. Canaries therefore
        // need at least five characters.
        if (secret.size() > 4) {
            EXPECT_EQ(result.run.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(result.run.err.find(secret), std::string::npos) << secret;
        }
    }
}

// Set in most cases so that the result shows which source won: the value differs from the one
// given as an argument.
const std::map<std::string, std::string> CANARY = {{"VARNEL_PASSWORD", "canary-from-env"}};

// An argument beats the environment, and an empty argument still counts as given: with the canary
// set, an empty third argument yields an empty password. An empty variable yields an empty
// password as well. After the double dash, -scripted is read as a name and not as an option.
INSTANTIATE_TEST_SUITE_P(
    VarnelInfo, Settings,
    testing::Values(settings_case{"no_arguments", {}, {}, "dorvane_test", "root", ""},
                    settings_case{"password_from_env", {}, CANARY, "dorvane_test", "root", "canary-from-env"},
                    settings_case{"one", {"scripted"}, CANARY, "scripted", "root", "canary-from-env"},
                    settings_case{
                        "two", {"scripted", "user-canary"}, CANARY, "scripted", "user-canary", "canary-from-env"},
                    settings_case{"three",
                                  {"scripted", "user-canary", "canary-from-argv"},
                                  CANARY,
                                  "scripted",
                                  "user-canary",
                                  "canary-from-argv"},
                    settings_case{"empty_user_and_password", {"scripted", "", ""}, CANARY, "scripted", "", ""},
                    settings_case{"empty_env_password", {}, {{"VARNEL_PASSWORD", ""}}, "dorvane_test", "root", ""},
                    settings_case{"dash_dsn_after_separator", {"--", "-scripted"}, {}, "-scripted", "root", ""}),
    [](const testing::TestParamInfo<settings_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The canaries against the real SQLite driver, on success and on failure.
TEST(VarnelInfo, PasswordAndUserNeverShowWithSqlite)
{
    const std::string fromEnv = "pw-env-canary-5e1d";
    const std::string fromArgv = "pw-argv-canary-5e1d";
    const std::string user = "user-canary-5e1d";
    // The program runs four times while this list is built. The argv run has a password in both
    // places, so neither the one used nor the one overridden may show.
    const std::vector<std::pair<std::string, run_result>> runs = {
        {"env", run_info_sqlite("info_canary_env", {"dorvane_test", user}, {{"VARNEL_PASSWORD", fromEnv}})},
        {"argv", run_info_sqlite("info_canary_argv", {"dorvane_test", user, fromArgv}, {{"VARNEL_PASSWORD", fromEnv}})},
        {"missing_env",
         run_info_sqlite("info_canary_missing_env", {"nosuch_dsn", user}, {{"VARNEL_PASSWORD", fromEnv}})},
        {"missing_argv", run_info_sqlite("info_canary_missing_argv", {"nosuch_dsn", user, fromArgv})}};
    for (const auto &[label, run] : runs) {
        // The expected status comes from the label, so a new run that should fail needs a label
        // starting with missing.
        EXPECT_EQ(run.exitStatus, label.starts_with("missing") ? 1 : 0) << label << ": " << run.err;
        // The three values are looked for in each run, whether or not that run was given them.
        for (const std::string &secret : {fromEnv, fromArgv, user}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << label << " printed " << secret;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << label << " printed " << secret;
        }
    }
}

// Exit status 2 marks a usage error and keeps it apart from status 1, which a failed connection
// gives.
struct command_line_case {
    const char *label;
    std::vector<std::string> args;
    int exitStatus;
    const char *outStart; // what standard output begins with; nullptr: nothing
};

std::ostream &operator<<(std::ostream &out, const command_line_case &c)
{
    return out << c.label;
}

class CommandLine : public testing::TestWithParam<command_line_case> {};

TEST_P(CommandLine, AnswersWithoutLoadingTheDriver)
{
    const command_line_case &c = GetParam();
    info_run result = run_info_scripted(std::string("info_command_line_") + c.label, nlohmann::json::array(), c.args);
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitStatus, c.exitStatus) << result.run.err;
    // A null outStart selects the usage error branch, where the text goes to standard error; help
    // and version go to standard output and leave standard error empty.
    if (c.outStart == nullptr) {
        EXPECT_EQ(result.run.out, "");
        EXPECT_EQ(result.run.err.rfind("varnel-info: ", 0), 0U)
            << "a usage error names the program: " << result.run.err;
        // The leading newline requires the hint to stand on a line of its own after the error.
        EXPECT_TRUE(result.run.err.ends_with("\nrun varnel-info --help for usage\n")) << result.run.err;
    } else {
        EXPECT_EQ(result.run.out.rfind(c.outStart, 0), 0U) << result.run.out;
        EXPECT_EQ(result.run.err, "");
    }
    // front() on an empty log would be undefined, but googletest evaluates the streamed message on
    // failure alone, when the log has at least one entry.
    EXPECT_TRUE(result.log.empty()) << "the driver was loaded, first call: " << result.log.front().dump();
}

// help_after_dsn shows that an option is recognised after a data source name. Three arguments are
// the limit, so a fourth is an error. The version text is joined from adjacent literals, which
// needs VARNEL_VERSION to be a string literal macro.
INSTANTIATE_TEST_SUITE_P(
    VarnelInfo, CommandLine,
    testing::Values(command_line_case{"help_short", {"-h"}, 0, "Names the ODBC driver"},
                    command_line_case{"help_long", {"--help"}, 0, "Names the ODBC driver"},
                    command_line_case{"help_after_dsn", {"scripted", "--help"}, 0, "Names the ODBC driver"},
                    command_line_case{"version", {"--version"}, 0, "varnel-info " VARNEL_VERSION "\n"},
                    command_line_case{"four_arguments", {"scripted", "root", "pw", "extra"}, 2, nullptr},
                    command_line_case{"unknown_option", {"--bogus"}, 2, nullptr},
                    command_line_case{"unknown_short_option", {"-x"}, 2, nullptr}),
    [](const testing::TestParamInfo<command_line_case> &paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
} // namespace varnel_test
