// The descriptions (--describe) through the scripted driver: what varnel's
// lines show when the driver describes the bit column, its type and the
// insert's parameter rightly or wrongly, writes SQL_C_DEFAULT as another
// type, or fails the describe calls; and that failed describe calls, or
// none, leave the rest of the run as it was.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel_test {
namespace {

// SQL_BIT as the reference describes it ("Column Size", "Decimal Digits",
// "Transfer Octet Length", "Display Size": 1, 0, 1, 1), a nullable column
// of the scripted server's type "bit", unsigned as every type that is not
// numeric; its default C type is SQL_C_BIT, one byte.
const std::string SOUND_COLUMN =
    "Described x: columns 3 type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT "
    "TYPE_NAME <bit> OCTET_LENGTH 1 DISPLAY_SIZE 1 LENGTH 1 PRECISION 1 SCALE 0 UNSIGNED 1";
// The x column is the second parameter of the insert, and "params 2" is the number of parameters
// that the driver reports for the whole statement.
const std::string SOUND_PARAMETER = "Described parameter 2: params 2 type SQL_BIT size 1 digits 0 nullable 1";
// The first value is x as the row's C type gives it, and the second is the bytes of the
// SQL_C_DEFAULT read in hexadecimal. A one therefore shows as <01> when read as a bit, but as <31
// 00> when read as text: the character 1 and its terminator.
const std::string SOUND_FIRST_ROW = "SQL_C_BIT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT";
// The bit row is expected twice, once when asking for SQL_BIT alone and once when picking it by
// name out of SQL_ALL_TYPES. The closing line is part of the block, so an extra row in the second
// listing would break it.
const std::vector<std::string> SOUND_TYPE_INFO = {
    "Type info of SQL_BIT",
    "Type info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE SQL_BIT",
    "Type info of bit in SQL_ALL_TYPES",
    "Type info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE SQL_BIT", "Type info end"};

// SQL_C_DEFAULT's read of the first row, caught by its row and C type.
nlohmann::json default_read(const nlohmann::json &answer)
{
    // All the keys have to match for the fault to apply. Without "w" it would hit the default read
    // of each row, but default_fails expects the next row, SQL_C_TINYINT, to be read as usual.
    nlohmann::json fault = {{"call", "SQLGetData"}, {"column", 3}, {"target_type", SQL_C_DEFAULT}, {"w", "SQL_C_BIT"}};
    // update() merges the answer into the matching keys, and a key present in both takes the
    // answer's value.
    fault.update(answer);
    return fault;
}

// The first description of x, made wrong in one field.
nlohmann::json attribute(const std::string &field, const nlohmann::json &answer)
{
    // The fault is tied to one field through the call name, for example "SQLColAttribute/SCALE",
    // and to the first time it is asked. Here x is column 2, while default_read catches its second
    // read at column 3.
    nlohmann::json fault = {{"call", "SQLColAttribute/" + field}, {"column", 2}, {"occurrence", 1}};
    fault.update(answer);
    return fault;
}

// Gives the sound line with one part replaced, so a case states just what changes. Only the first
// match is replaced, so the text has to be long enough to be unique: "LENGTH 1" would hit
// OCTET_LENGTH first, which is why length_wrong passes "LENGTH 1 PRECISION". Text that does not
// occur makes replace() throw std::out_of_range.
std::string column_line(const std::string &from, const std::string &to)
{
    std::string line = SOUND_COLUMN;
    line.replace(line.find(from), from.size(), to);
    return line;
}

// The record gives no native code, and the blocks that use it expect "Native Error Code: 0".
const nlohmann::json HY000 = nlohmann::json::array({{{"state", "HY000"}, {"message", "describe"}}});

// There is no last line to set here, unlike in the check cases: a describe failure must not end
// the run, so each case expects "disconnecting".
struct describe_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::string> block; // lines that stand one after the other
};

std::ostream &operator<<(std::ostream &out, const describe_case &c)
{
    return out << c.label;
}

// The last value of the run's own error counter, which a line may hold
// after text of its own; the describe calls' counter is not it.
int run_counter(const std::vector<std::string> &lines)
{
    // This text is also found inside "describe error counter: ", so a match alone does not tell
    // which of the two counters a line holds.
    static const std::string counter = "error counter: ";
    static const std::string ofDescribe = "describe ";
    // The result is 0 when no line holds the run's counter.
    int last = 0;
    for (const std::string &line : lines) {
        const size_t at = line.find(counter);
        // In "describe error counter: 3" the match is at 9, and the nine characters before it are
        // "describe ", so the line is skipped. The size test comes first because a match at 0, as
        // in "error counter: 1", would make the unsigned subtraction wrap round.
        if (at == std::string::npos ||
            (at >= ofDescribe.size() && line.compare(at - ofDescribe.size(), ofDescribe.size(), ofDescribe) == 0))
            continue;
        // stoi reads the digits after the text: a line ending in " orind 0 error counter: 62"
        // gives 62. Later lines overwrite earlier ones, so the last counter wins.
        last = std::stoi(line.substr(at + counter.size()));
    }
    return last;
}

class Describe : public testing::TestWithParam<describe_case> {};

// Each case runs with --describe and its own faults, and its block must appear as consecutive
// lines. The counter is then compared with that of the stored default report, so a describe
// failure that leaked into the run's own count would be noticed even when the block is right.
TEST_P(Describe, LinesShowWhatTheDriverSays)
{
    const describe_case &c = GetParam();
    scripted_result result = run_scripted(std::string("describe_") + c.label, c.faults, {"--describe"});
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, c.block));
    // The run's own counter never counts a describe call: it counts what
    // it counts in the default run.
    const std::vector<std::string> plain = split_lines(read_text(expected_dir() / "scripted.txt"));
    EXPECT_EQ(run_counter(result.lines), run_counter(plain));
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// A 64-bit SQLLEN of which the driver wrote the low half keeps the
// sentinel's high half; a 32-bit one is whole.
std::string low_half(const std::string &value)
{
    // The expected text depends on the build, because a driver that writes 32 bits fills just half
    // of a 64-bit SQLLEN. For the value 1 the wide build expects "1 (low 32 bits only)" and the
    // other expects "1".
    return wide_sqllen() ? value + " (low 32 bits only)" : value;
}

// The cases keep three outcomes apart: "failed" for a call that returned an error, "not written"
// for a call that succeeded but left the field alone, and otherwise the driver's value, however
// wrong. Keys left out of a scripted type info row keep the sound answer: the first bad row still
// shows <bit>, and the second still shows SQL_BIT. The last case lists "BIT" and "bits" and
// expects only the first, so the name is matched without regard to case but as a whole.
INSTANTIATE_TEST_SUITE_P(
    Describe, Describe,
    testing::Values(
        describe_case{"conforming",
                      nlohmann::json::array(),
                      {SOUND_PARAMETER, "Inserting c type SQL_C_BIT SQL type SQL_BIT orind 0 (0)"}},
        describe_case{"conforming_column",
                      nlohmann::json::array(),
                      {"Fetching c type SQL_C_BIT SQL type SQL_BIT", SOUND_COLUMN, SOUND_FIRST_ROW}},
        describe_case{"conforming_type_info", nlohmann::json::array(), SOUND_TYPE_INFO},
        describe_case{"described_as_tinyint",
                      {{{"call", "SQLDescribeCol"}, {"occurrence", 1}, {"sql_type", SQL_TINYINT}, {"column_size", 3}}},
                      {column_line("type SQL_BIT size 1", "type SQL_TINYINT size 3")}},
        describe_case{"digits_and_nullable_wrong",
                      {{{"call", "SQLDescribeCol"}, {"occurrence", 1}, {"decimal_digits", 2}, {"nullable", 0}}},
                      {column_line("digits 0 nullable 1", "digits 2 nullable 0")}},
        describe_case{"concise_type_disagrees_with_describe_col",
                      {attribute("CONCISE_TYPE", {{"number", SQL_INTEGER}})},
                      {column_line("CONCISE_TYPE SQL_BIT", "CONCISE_TYPE SQL_INTEGER")}},
        describe_case{"concise_type_without_a_name",
                      {attribute("CONCISE_TYPE", {{"number", 4242}})},
                      {column_line("CONCISE_TYPE SQL_BIT", "CONCISE_TYPE 4242")}},
        describe_case{"type_name_wrong",
                      {attribute("TYPE_NAME", {{"text", "tinyint"}})},
                      {column_line("TYPE_NAME <bit>", "TYPE_NAME <tinyint>")}},
        describe_case{"octet_length_wrong",
                      {attribute("OCTET_LENGTH", {{"number", 2}})},
                      {column_line("OCTET_LENGTH 1", "OCTET_LENGTH 2")}},
        describe_case{"display_size_wrong",
                      {attribute("DISPLAY_SIZE", {{"number", 5}})},
                      {column_line("DISPLAY_SIZE 1", "DISPLAY_SIZE 5")}},
        describe_case{"length_wrong",
                      {attribute("LENGTH", {{"number", 8}})},
                      {column_line("LENGTH 1 PRECISION", "LENGTH 8 PRECISION")}},
        describe_case{
            "precision_wrong", {attribute("PRECISION", {{"number", 3}})}, {column_line("PRECISION 1", "PRECISION 3")}},
        describe_case{"scale_wrong", {attribute("SCALE", {{"number", -1}})}, {column_line("SCALE 0", "SCALE -1")}},
        describe_case{
            "unsigned_wrong", {attribute("UNSIGNED", {{"number", 0}})}, {column_line("UNSIGNED 1", "UNSIGNED 0")}},
        describe_case{"octet_length_in_its_low_32_bits",
                      {attribute("OCTET_LENGTH", {{"number_low32", true}})},
                      {column_line("OCTET_LENGTH 1", "OCTET_LENGTH " + low_half("1"))}},
        describe_case{"display_size_not_written",
                      {attribute("DISPLAY_SIZE", {{"write_nothing", true}})},
                      {column_line("DISPLAY_SIZE 1", "DISPLAY_SIZE not written")}},
        describe_case{"attribute_fails",
                      {attribute("SCALE", {{"rc", SQL_ERROR}, {"diag", HY000}})},
                      {"describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #", "SQLSTATE: HY000",
                       "Native Error Code: 0", "buffer: describe ", column_line("SCALE 0", "SCALE failed")}},
        describe_case{"describe_col_fails_without_a_record",
                      {{{"call", "SQLDescribeCol"}, {"occurrence", 1}, {"rc", SQL_ERROR}}},
                      {"describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #",
                       column_line("type SQL_BIT size 1 digits 0 nullable 1",
                                   "type failed size failed digits failed nullable failed")}},
        describe_case{"num_result_cols_invalid_handle",
                      {{{"call", "SQLNumResultCols"}, {"occurrence", 1}, {"rc", SQL_INVALID_HANDLE}}},
                      {"describe error counter: 1", "check_error> SQL_INVALID HANDLE ",
                       "return code = -2 reported from file: src/conversion/describe.cpp, line: #",
                       column_line("columns 3", "columns failed")}},
        describe_case{"default_as_a_short",
                      {default_read({{"default_as", "SQL_C_SHORT"}})},
                      {"SQL_C_BIT: x is <1> with orind 1 default <01 00> with orind 2 as SQL_C_SHORT"}},
        describe_case{"default_as_text",
                      {default_read({{"default_as", "SQL_C_CHAR"}})},
                      {"SQL_C_BIT: x is <1> with orind 1 default <31 00> with orind 1 as SQL_C_CHAR"}},
        describe_case{"default_in_two_bytes",
                      {default_read({{"write_bytes", 2}, {"value", 1}, {"indicator", 2}})},
                      {"SQL_C_BIT: x is <1> with orind 1 default <01 00> with orind 2 as SQL_C_SHORT"}},
        describe_case{"default_not_written",
                      {default_read({{"write_nothing", true}})},
                      {"SQL_C_BIT: x is <1> with orind 1 default not written with orind not written as nothing"}},
        describe_case{"default_fails",
                      {default_read({{"rc", SQL_ERROR}, {"diag", nlohmann::json::array({{{"state", "07006"}}})}})},
                      {"describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #", "SQLSTATE: 07006",
                       "Native Error Code: 0",
                       "buffer:  ", "SQL_C_BIT: x is <1> with orind 1 default not read, rc -1 SQLSTATE 07006",
                       "SQL_C_TINYINT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT"}},
        describe_case{"default_succeeds_with_information",
                      {default_read({{"rc", SQL_SUCCESS_WITH_INFO}})},
                      {"SQL_C_BIT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT"}},
        describe_case{"describe_param_unsupported",
                      {{{"call", "SQLGetFunctions"}, {"supported", false}}},
                      {"===Bool value is TRUE===", "Described parameter 2: SQLDescribeParam not supported"}},
        describe_case{"describe_param_fails",
                      {{{"call", "SQLDescribeParam"}, {"occurrence", 1}, {"rc", SQL_ERROR}, {"diag", HY000}}},
                      {"describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #", "SQLSTATE: HY000",
                       "Native Error Code: 0", "buffer: describe ",
                       "Described parameter 2: params 2 type failed size failed digits failed nullable failed"}},
        describe_case{
            "describe_param_wrong_type_and_size",
            {{{"call", "SQLDescribeParam"}, {"occurrence", 1}, {"sql_type", SQL_VARCHAR}, {"column_size", 255}}},
            {"===Bool value is TRUE===",
             "Described parameter 2: params 2 type SQL_VARCHAR size 255 digits 0 nullable 1"}},
        describe_case{"prepare_fails",
                      {{{"call", "SQLPrepare"}, {"occurrence", 1}, {"rc", SQL_ERROR}}},
                      {"describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #",
                       "Described parameter 2: not prepared"}},
        describe_case{"num_params_not_written",
                      {{{"call", "SQLNumParams"}, {"occurrence", 1}, {"write_nothing", true}}},
                      {"Described parameter 2: params not written type SQL_BIT size 1 digits 0 nullable 1"}},
        // A field the driver never writes is never shown as a value of
        // varnel's own.
        describe_case{"describe_param_not_written",
                      {{{"call", "SQLDescribeParam"}, {"occurrence", 1}, {"write_nothing", true}}},
                      {"Described parameter 2: params 2 type not written size not written digits not written nullable "
                       "not written"}},
        describe_case{"describe_col_not_written",
                      {{{"call", "SQLDescribeCol"}, {"occurrence", 1}, {"write_nothing", true}}},
                      {column_line("type SQL_BIT size 1 digits 0 nullable 1",
                                   "type not written size not written digits not written nullable not written")}},
        describe_case{"type_info_with_bad_rows",
                      {{{"call", "SQLGetTypeInfo"},
                        {"data_type", SQL_BIT},
                        {"rows",
                         {{{"data_type", SQL_INTEGER}, {"column_size", 10}, {"sql_data_type", SQL_VARCHAR}},
                          {{"type_name", nullptr}, {"column_size", nullptr}, {"unsigned_attribute", 1}}}}}},
                      {"Type info of SQL_BIT",
                       "Type info <bit> DATA_TYPE SQL_INTEGER COLUMN_SIZE 10 UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE "
                       "SQL_VARCHAR",
                       "Type info NULL DATA_TYPE SQL_BIT COLUMN_SIZE NULL UNSIGNED_ATTRIBUTE 1 SQL_DATA_TYPE SQL_BIT",
                       "Type info of bit in SQL_ALL_TYPES"}},
        describe_case{"type_info_without_rows",
                      {{{"call", "SQLGetTypeInfo"}, {"data_type", SQL_BIT}, {"rows", nlohmann::json::array()}}},
                      {"Type info of SQL_BIT", "Type info of bit in SQL_ALL_TYPES"}},
        describe_case{"type_info_fails",
                      {{{"call", "SQLGetTypeInfo"}, {"data_type", SQL_BIT}, {"rc", SQL_ERROR}}},
                      {"Type info of SQL_BIT", "describe error counter: 1", "check_error> SQL_ERROR",
                       "return code = -1 reported from file: src/conversion/describe.cpp, line: #",
                       "Type info of bit in SQL_ALL_TYPES"}},
        describe_case{"type_info_of_every_type_names_the_type_in_capitals",
                      {{{"call", "SQLGetTypeInfo"},
                        {"data_type", SQL_ALL_TYPES},
                        {"rows", {{{"type_name", "BIT"}}, {{"type_name", "bits"}}}}}},
                      {"Type info of bit in SQL_ALL_TYPES",
                       "Type info <BIT> DATA_TYPE SQL_UNKNOWN_TYPE COLUMN_SIZE 255 UNSIGNED_ATTRIBUTE NULL "
                       "SQL_DATA_TYPE SQL_UNKNOWN_TYPE",
                       "Type info end"}}),
    [](const testing::TestParamInfo<describe_case> &paramInfo) { return std::string(paramInfo.param.label); });

// Every describe call failing: each of the calls above, every time.
nlohmann::json every_describe_call_fails()
{
    // These faults carry no occurrence, so they hold each time the call is made. That is what lets
    // the test spend the whole describe budget.
    nlohmann::json faults = nlohmann::json::array();
    for (const char *call :
         {"SQLGetTypeInfo", "SQLNumResultCols", "SQLDescribeCol", "SQLColAttribute/CONCISE_TYPE",
          "SQLColAttribute/TYPE_NAME", "SQLColAttribute/OCTET_LENGTH", "SQLColAttribute/DISPLAY_SIZE",
          "SQLColAttribute/LENGTH", "SQLColAttribute/PRECISION", "SQLColAttribute/SCALE", "SQLColAttribute/UNSIGNED",
          "SQLPrepare", "SQLNumParams", "SQLDescribeParam"})
        faults.push_back({{"call", call}, {"rc", SQL_ERROR}, {"diag", HY000}});
    // Only reads with SQL_C_DEFAULT may fail. The other SQLGetData calls belong to the run itself,
    // and failing them would change the lines that have to stay the same.
    faults.push_back({{"call", "SQLGetData"}, {"target_type", SQL_C_DEFAULT}, {"rc", SQL_ERROR}, {"diag", HY000}});
    // The driver manager asks the driver's functions once, while
    // connecting; it asks each alone when that fails.
    faults.push_back({{"call", "SQLGetFunctions"}, {"occurrence", 1}, {"rc", SQL_ERROR}});
    return faults;
}

// Tells from a log entry whether --describe caused the call. SQLGetData is the one call that both
// kinds of run make, so its target type decides; an entry without one counts as 0, which is not
// SQL_C_DEFAULT. SQLGetFunctions is left out although it is scripted to fail, because the driver
// manager asks it while connecting.
bool is_describe_call(const std::string &call, const nlohmann::json &entry)
{
    return call == "SQLGetTypeInfo" || call == "SQLNumResultCols" || call == "SQLDescribeCol" ||
           call.rfind("SQLColAttribute/", 0) == 0 || call == "SQLPrepare" || call == "SQLNumParams" ||
           call == "SQLDescribeParam" || (call == "SQLGetData" && entry.value("target_type", 0) == SQL_C_DEFAULT);
}

// The report without what --describe adds: its lines, the row lines'
// default field, and each describe failure's block.
std::vector<std::string> without_describe(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    // True while the lines read belong to a describe failure's block. The run's own failures print
    // lines with the same beginnings, and those have to be kept, so the beginning of a line is not
    // enough to drop it.
    bool inFailure = false;
    // The line is taken by value because the row lines are shortened below.
    for (std::string line : lines) {
        // Both lines open a block or continue one. The budget line is handled here too, so that
        // record lines standing after it would still be dropped.
        if (line.rfind("describe error counter: ", 0) == 0 || line == "describe: max errors, no more describe calls") {
            inFailure = true;
            continue;
        }
        // After "describe error counter: 1" the lines "check_error> SQL_ERROR" and "SQLSTATE:
        // HY000" are dropped. After the run's own "error counter: 1" the same lines are kept,
        // because that line has already cleared the flag.
        if (inFailure && (line.rfind("check_error> ", 0) == 0 || line.rfind("return code = ", 0) == 0 ||
                          line.rfind("SQLSTATE: ", 0) == 0 || line.rfind("Native Error Code: ", 0) == 0 ||
                          line.rfind("buffer: ", 0) == 0))
            continue;
        // The first line that is not part of the block ends it, and that line still goes through
        // the tests below.
        inFailure = false;
        // These lines exist only with --describe and go as a whole, including the headings and
        // "Type info end".
        if (line.rfind("Type info", 0) == 0 || line.rfind("Described ", 0) == 0)
            continue;
        // A row line exists in both runs, so only its default field is cut off: "SQL_C_BIT: x is
        // <1> with orind 1 default not read, rc -1" becomes "SQL_C_BIT: x is <1> with orind 1".
        // The second search starts at the first match, so the same word earlier in the line is not
        // taken for the field.
        if (size_t at = line.find(": x is "); at != std::string::npos) {
            if (size_t field = line.find(" default ", at); field != std::string::npos)
                line.erase(field);
        }
        kept.push_back(line);
    }
    return kept;
}

// The parameter is the list of options that both runs share; the test adds --describe to one of
// them.
class EveryDescribeCallFailing : public testing::TestWithParam<std::vector<std::string>> {};

// The rest of the run is the run without --describe, line for line; the
// describe budget is spent once, and no describe call follows it.
TEST_P(EveryDescribeCallFailing, LeavesTheRestOfTheRunAsItWas)
{
    // This is a copy, because --describe is inserted into it later and the parameter itself is
    // const.
    std::vector<std::string> args = GetParam();
    // The label keeps the runs of different parameters apart. The two leading dashes are dropped,
    // so {"--sentinels", "--bindcol"} would give "sentinels_bindcol_", and no options give an
    // empty label.
    std::string label;
    for (const std::string &arg : args)
        label += arg.substr(2) + "_";
    // The plain run has to come before the insert below, or it would be started with --describe as
    // well.
    scripted_result plain = run_scripted("describe_failing_plain_" + label, nlohmann::json::array(), args);
    args.insert(args.begin(), "--describe");
    scripted_result failing = run_scripted("describe_failing_" + label, every_describe_call_fails(), args);
    expect_clean_exit(failing.run);
    // Once the additions are removed, the two reports must agree in every line and in their order,
    // the run's own error numbers included.
    EXPECT_EQ(without_describe(failing.lines), plain.lines);

    const std::string budget = "describe: max errors, no more describe calls";
    EXPECT_EQ(std::count(failing.lines.begin(), failing.lines.end(), budget), 1);
    // Counts the describe failures and at the same time requires their numbers to run 1, 2, 3
    // without a gap or a repeat.
    int counted = 0;
    size_t lastCounter = 0;
    for (size_t i = 0; i < failing.lines.size(); i++) {
        if (failing.lines[i].rfind("describe error counter: ", 0) == 0) {
            EXPECT_EQ(failing.lines[i], "describe error counter: " + std::to_string(++counted));
            lastCounter = i;
        }
    }
    auto spent = std::find(failing.lines.begin(), failing.lines.end(), budget);
    // An ASSERT, since the position computed from the iterator below means nothing when the line
    // is absent.
    ASSERT_NE(spent, failing.lines.end());
    // The budget line must stand after the last counter line, so no failure is counted once the
    // budget is spent.
    EXPECT_GT(spent - failing.lines.begin(), static_cast<std::ptrdiff_t>(lastCounter));
    // Every describe call fails and is counted: as many calls as counts,
    // so none came after the budget was spent. The 51st failure spends it.
    long calls = 0;
    // The log shows what reached the driver, whatever the report says. A describe call made after
    // the budget was spent would raise this number above the count in the report.
    for (const nlohmann::json &entry : failing.log)
        calls += is_describe_call(entry.value("call", ""), entry) ? 1 : 0;
    EXPECT_EQ(calls, counted);
    // Fifty describe failures are survived and the fifty-first spends the budget, the same limit
    // as for the run's own errors. Fixing the number also keeps the comparison above from passing
    // with 0 on both sides.
    EXPECT_EQ(counted, 51);
}

// No option, each option alone and then all three together, since every option changes which lines
// the plain run prints and where the describe calls fall among them.
INSTANTIATE_TEST_SUITE_P(Describe, EveryDescribeCallFailing,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--sentinels"},
                                         std::vector<std::string>{"--bindcol"}, std::vector<std::string>{"--edges"},
                                         std::vector<std::string>{"--sentinels", "--bindcol", "--edges"}));

// Without --describe the driver sees no describe call, and the report is
// the default run's, byte for byte.
TEST(Describe, TheDefaultRunMakesNoDescribeCall)
{
    scripted_result result = run_scripted("describe_default_run", nlohmann::json::array());
    expect_clean_exit(result.run);
    // The log is checked as well as the report, because a describe call that succeeded and printed
    // nothing would leave the report as it was.
    for (const nlohmann::json &entry : result.log) {
        const std::string call = entry.value("call", "");
        EXPECT_FALSE(is_describe_call(call, entry)) << entry.dump();
        // Column 3 is read only for the default field, so the default run must not touch it with
        // any target type. The check above would miss such a read if it asked for a type other
        // than SQL_C_DEFAULT.
        EXPECT_NE(entry.value("column", 0) == 3 && call == "SQLGetData", true) << entry.dump();
    }
    // The raw output is compared after masking, not lines joined again, so a missing newline at
    // the end would also count as a difference.
    EXPECT_EQ(diff_texts(read_text(expected_dir() / "scripted.txt"), mask_lines(result.run.out),
                         make_test_dir("describe_default_run_diff")),
              "");
}

} // namespace
} // namespace varnel_test
