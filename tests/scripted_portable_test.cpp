// Portable runs through the scripted driver: the lookups of the quote and
// the types, the report lines that say what the run uses, and what the
// statements become when the driver answers oddly or not at all.
#include "support/expected_report.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel_test {
namespace {

// What a portable run against the scripted driver's sound answers prints
// after "connecting to": its SQL is the default run's.
const std::vector<std::string> SOUND_CHOICES = {
    "portable SQL: quote as `",
    "portable SQL: SQL_BIT as bit",
    "portable SQL: SQL_TINYINT as tinyint",
    "portable SQL: SQL_SMALLINT as smallint",
    "portable SQL: SQL_LONG as integer",
    "portable SQL: SQL_BIGINT as bigint",
    "portable SQL: SQL_FLOAT as double",
    "portable SQL: SQL_DOUBLE as double",
    "portable SQL: SQL_REAL as real",
    "portable SQL: SQL_NUMERIC as decimal(31, 10)",
    "portable SQL: SQL_CHAR as varchar(10)",
    "portable SQL: SQL_VARCHAR as varchar(10)",
    "portable SQL: SQL_LONGVARCHAR as long varchar",
    "portable SQL: SQL_LONGVARBINARY as long varchar",
    "portable SQL: w as varchar(20)",
};

// The SQL types looked up, in the order of the SQL-type phase: all that
// have a column type.
const int LOOKED_UP[] = {SQL_BIT,     SQL_TINYINT,     SQL_SMALLINT,     SQL_INTEGER, SQL_BIGINT,
                         SQL_FLOAT,   SQL_DOUBLE,      SQL_REAL,         SQL_NUMERIC, SQL_CHAR,
                         SQL_VARCHAR, SQL_LONGVARCHAR, SQL_LONGVARBINARY};

// The first report line when no settings are given: the same default data source name appears in
// the "alone" case of the argument tests. Blocks that must sit at the very start of a report begin
// with it.
const std::string CONNECTING = "connecting to dorvane_test";
// The compared lines carry # where the line number would stand, so moving code around in that
// source file doesn't upset the expected text. The path itself must match exactly.
const std::string PORTABLE_CPP = "reported from file: src/conversion/portable_sql.cpp, line: #";

// The report lines that begin with this text.
std::vector<std::string> lines_starting(const std::vector<std::string> &lines, const std::string &start)
{
    std::vector<std::string> found;
    // Searching backwards from position 0 can only match at the very start, so a line that holds
    // the text further in is not taken. The order of the report is kept, and an empty start would
    // take every line.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string &line) { return line.rfind(start, 0) == 0; });
    return found;
}

// The summary: the last 15 "portable SQL: " lines that say what the run
// uses, right before the first banner.
std::vector<std::string> choices_of(const std::vector<std::string> &lines)
{
    // Cutting at the banner keeps the later phases of the run out of the result. If the banner is
    // missing, find gives the end and the whole report is searched.
    auto banner = std::find(lines.begin(), lines.end(), "===Bool value is TRUE===");
    std::vector<std::string> before(lines.begin(), banner);
    std::vector<std::string> portable = lines_starting(before, "portable SQL: ");
    std::vector<std::string> choices;
    // What remains after the refusals are dropped are the "as", "keeps" and quote lines. No count
    // is enforced here, so callers compare the result with SOUND_CHOICES or check its size before
    // they index it.
    std::copy_if(portable.begin(), portable.end(), std::back_inserter(choices),
                 [](const std::string &line) { return line.find(" refused: ") == std::string::npos; });
    return choices;
}

// Scripts the driver's answer for one data type and leaves the other lookups to its sound answers.
// Rows is an array of objects with type_name and, where it matters, create_params; an empty array
// stands for a type the driver doesn't list.
nlohmann::json type_rows(int dataType, const nlohmann::json &rows)
{
    // The JSON library turns a brace list into an object when each element is a pair that starts
    // with a string, so this is one entry with three keys and not a nested array.
    return {{"call", "SQLGetTypeInfo"}, {"data_type", dataType}, {"rows", rows}};
}

// Scripts the driver's answer to the question for its identifier quote. The text goes in
// unchanged, so blanks, control characters and the empty string reach the run as a case spells
// them.
nlohmann::json quote_answer(const std::string &text)
{
    return {{"call", "SQLGetInfo"}, {"info_type", SQL_IDENTIFIER_QUOTE_CHAR}, {"text", text}};
}

// Two runs are needed because the report and the log are judged differently: the portable report
// is held against the stored expected text, while its statements and binds are held against those
// of a plain run made on the spot.
TEST(Portable, AgainstADriverWhoseSqlIsTheDefaultTheRunIsTheDefaultRun)
{
    scripted_result portable = run_scripted("portable_sound", nlohmann::json::array(), {"--portable"});
    scripted_result plain = run_scripted("portable_sound_default", nlohmann::json::array());
    expect_clean_exit(portable.run);
    EXPECT_EQ(portable.run.err, "");

    // The report: the default one with the summary right after its first line.
    std::vector<std::string> expected = split_lines(read_text(expected_dir() / "scripted.txt"));
    // The insertion below steps one past the first line, which would be undefined on an empty
    // vector, so an expected text without lines has to stop the test here.
    ASSERT_FALSE(expected.empty());
    expected.insert(expected.begin() + 1, SOUND_CHOICES.begin(), SOUND_CHOICES.end());
    // Comparing the whole report also catches an extra line, such as a refusal or a reported
    // error, that a search for single lines would let through.
    EXPECT_EQ(portable.lines, expected);

    // The same statements and the same binds, byte for byte.
    EXPECT_EQ(statements_of(portable.log), statements_of(plain.log));
    // Equal statements alone would not show a changed argument, so the logged parameters and the
    // bind calls are compared as well.
    EXPECT_EQ(log_calls(portable.log, "param"), log_calls(plain.log, "param"));
    EXPECT_EQ(log_calls(portable.log, "SQLBindParameter"), log_calls(plain.log, "SQLBindParameter"));
}

// The log is cut down to the calls a lookup can make and then read as a fixed pattern: one
// question for the quote, then five calls for each type, in the order of LOOKED_UP.
TEST(Portable, EachLookupIsClosedBeforeTheNextAndAllComeBeforeTheFirstStatement)
{
    scripted_result result = run_scripted("portable_lookups", nlohmann::json::array(), {"--portable"});
    expect_clean_exit(result.run);
    std::vector<nlohmann::json> lookups;
    // Stopping at the first statement keeps out the fetches and closes of the later phases. A
    // lookup made after that point would be missing from the list and fail the count below.
    for (const nlohmann::json &entry : result.log) {
        std::string call = entry.value("call", "");
        if (call == "SQLExecDirect")
            break;
        // Calls of other kinds, such as the connect, are skipped, so they may stand between the
        // lookups without shifting the pattern.
        if (call == "SQLGetInfo" || call == "SQLGetTypeInfo" || call == "SQLFetch" || call == "SQLGetData" ||
            call == "SQLFreeStmt/CLOSE")
            lookups.push_back(entry);
    }
    // With 13 types this is 1 + 5 * 13 = 66 calls. The check has to be an assertion because the
    // indexing below relies on that size.
    ASSERT_EQ(lookups.size(), 1 + 5 * std::size(LOOKED_UP));
    EXPECT_EQ(lookups[0]["info_type"], SQL_IDENTIFIER_QUOTE_CHAR);
    for (size_t i = 0; i < std::size(LOOKED_UP); i++) {
        SCOPED_TRACE("lookup " + std::to_string(i + 1));
        // Entry 0 is the quote, so the first type has entries 1 to 5 and the last, with i = 12,
        // entries 61 to 65.
        const nlohmann::json *calls = &lookups[1 + 5 * i];
        EXPECT_EQ(calls[0]["call"], "SQLGetTypeInfo");
        EXPECT_EQ(calls[0]["data_type"], LOOKED_UP[i]);
        // One fetch per type is all the pattern has room for: further rows are never read, and the
        // first row decides.
        EXPECT_EQ(calls[1]["call"], "SQLFetch");
        // In the result set of SQLGetTypeInfo column 1 is TYPE_NAME and column 6 is CREATE_PARAMS.
        // They are read in ascending order, which is what a driver may insist on for SQLGetData.
        EXPECT_EQ(calls[2]["column"], 1);
        EXPECT_EQ(calls[2]["target_type"], SQL_C_CHAR);
        EXPECT_EQ(calls[3]["column"], 6);
        EXPECT_EQ(calls[3]["target_type"], SQL_C_CHAR);
        // The close has to come before the next question, or the open cursor makes that one fail
        // with 24000, as AFailedCloseCostsTheNextLookupToo shows.
        EXPECT_EQ(calls[4]["call"], "SQLFreeStmt/CLOSE");
    }
    // No type is looked up that the phase never tests.
    for (const nlohmann::json &entry : log_calls(result.log, "SQLGetTypeInfo"))
        EXPECT_NE(entry["data_type"], SQL_VARBINARY);
}

// Covers the near misses of the option: one dash instead of two, the right word after "--" has
// ended the options, and other options without it. None of them may cause a lookup or a report
// line.
TEST(Portable, ADefaultRunAsksTheDriverNothing)
{
    // The first element names its type in full because a range-for can't deduce the list's type
    // from bare braces alone; the remaining elements then convert to the same vector.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"-portable"}, {"--", "--portable"}, {"--sentinels", "--bindcol"}}) {
        // Joins the arguments into a distinct name for each run, for instance
        // "--sentinels_--bindcol". An empty argument list would give an empty name and becomes
        // "none".
        std::string label;
        for (const std::string &arg : args)
            label += (label.empty() ? "" : "_") + arg;
        if (label.empty())
            label = "none";
        SCOPED_TRACE(label);
        scripted_result result = run_scripted("portable_not_asked_" + label, nlohmann::json::array(), args);
        expect_clean_exit(result.run);
        EXPECT_TRUE(log_calls(result.log, "SQLGetTypeInfo").empty());
        EXPECT_TRUE(log_calls(result.log, "SQLGetInfo").empty());
        // The text is searched without its colon, so a line that merely starts with these words
        // fails the test too.
        EXPECT_TRUE(lines_starting(result.lines, "portable SQL").empty());
    }
}

// Holds a command line and the data source name and user that SQLConnect must then receive. Where
// a case leaves a setting out, dsn or user holds the program's default.
struct argument_case {
    const char *label;
    std::vector<std::string> args;
    const char *dsn;
    const char *user;
};

// GoogleTest prints a failing parameter through this operator and finds it by the argument's
// namespace, so it must stay in the same namespace as the struct. Without it the report would show
// raw bytes in place of the label.
std::ostream &operator<<(std::ostream &out, const argument_case &c)
{
    return out << c.label;
}

// Empty on purpose: it only ties the parameter type to a suite name, which TEST_P and
// INSTANTIATE_TEST_SUITE_P below must both use.
class PortableArguments : public testing::TestWithParam<argument_case> {};

// --portable takes the place of no setting: the settings follow the options,
// whatever their order.
TEST_P(PortableArguments, TheSettingsFollowTheOption)
{
    const argument_case &c = GetParam();
    // The password comes from the environment, with a text distinctive enough to be searched for
    // in the output further down. Only the "fourth_ignored" case also passes a third setting on
    // the command line.
    scripted_result result = run_scripted(std::string("portable_args_") + c.label, nlohmann::json::array(), c.args,
                                          {{"VARNEL_PASSWORD", "pw-canary-77e1"}});
    expect_clean_exit(result.run);
    std::vector<nlohmann::json> connects = log_calls(result.log, "SQLConnect");
    // Exactly one connect is expected, and the entry is indexed right after, so a run that never
    // connected must stop here.
    ASSERT_EQ(connects.size(), 1U);
    EXPECT_EQ(connects[0]["dsn"], c.dsn);
    EXPECT_EQ(connects[0]["user"], c.user);
    // A full set of 13 lookups shows that the option took effect and was not merely swallowed,
    // wherever it stood among the arguments.
    EXPECT_EQ(log_calls(result.log, "SQLGetTypeInfo").size(), std::size(LOOKED_UP));
    EXPECT_EQ(result.run.out.find("pw-canary-77e1"), std::string::npos);
    // The newline at the end of the expected text makes the name match whole: without it
    // "scripted" would also accept a longer name that starts the same way.
    EXPECT_EQ(result.run.out.rfind(std::string("connecting to ") + c.dsn + "\n", 0), 0U);
}

// The cases leave out settings from the right, so "alone" falls back on both defaults and "dsn" on
// the default user. In "dash_dsn" a word with one dash is a setting and not an option, and in
// "fourth_ignored" the word after the password changes nothing. The labels become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Portable, PortableArguments,
    testing::Values(argument_case{"alone", {"--portable"}, "dorvane_test", "root"},
                    argument_case{"dsn", {"--portable", "scripted"}, "scripted", "root"},
                    argument_case{"dsn_user", {"--portable", "scripted", "someone"}, "scripted", "someone"},
                    argument_case{"dash_dsn", {"--portable", "-scripted"}, "-scripted", "root"},
                    argument_case{"among_others", {"--sentinels", "--portable", "--", "scripted"}, "scripted", "root"},
                    argument_case{"fourth_ignored", {"--portable", "scripted", "u", "p", "extra"}, "scripted", "u"}),
    [](const testing::TestParamInfo<argument_case> &paramInfo) { return std::string(paramInfo.param.label); });

// After "--" even --help is a data source name.
TEST(Portable, HelpAfterTheDashesIsADataSourceName)
{
    // No such data source exists, so the driver manager answers the connect with IM002. The run
    // reports that and still has to exit cleanly, which sets it apart from a run that printed its
    // usage text.
    scripted_result result =
        run_scripted("portable_help_as_dsn", nlohmann::json::array(), {"--portable", "--", "--help"});
    expect_clean_exit(result.run);
    EXPECT_EQ(result.run.out.find("usage:"), std::string::npos);
    // front() is undefined on an empty vector, so a run without output must end the test before
    // the next check.
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.front(), "connecting to --help");
    EXPECT_NE(result.run.out.find("SQLSTATE: IM002"), std::string::npos);
}

// Pairs the driver's raw answer with the report lines and the first two statements it must lead
// to. Report and statements are checked together so that a quote named in one can't differ from
// the quote used in the other.
struct quote_case {
    const char *label;
    std::string answer;
    std::vector<std::string> lines; // before the summary, and its quote line
    std::string drop;               // the statements the run then sends
    std::string setupCreate;
};

std::ostream &operator<<(std::ostream &out, const quote_case &c)
{
    return out << c.label;
}

class PortableQuote : public testing::TestWithParam<quote_case> {};

TEST_P(PortableQuote, TheStatementsTakeTheQuoteTheReportNames)
{
    const quote_case &c = GetParam();
    scripted_result result = run_scripted(std::string("portable_quote_") + c.label,
                                          nlohmann::json::array({quote_answer(c.answer)}), {"--portable"});
    expect_clean_exit(result.run);
    // The expected start of the report is put together in three parts: the connecting line, the
    // case's own one or two lines, and the summary. An accepted quote gives 1 + 1 + 14 = 16 lines
    // and a refused one 17.
    std::vector<std::string> block = {CONNECTING};
    block.insert(block.end(), c.lines.begin(), c.lines.end());
    // The sound summary goes in without its first line, because the case already brings its own
    // line for the quote. The type lines must not change with the quote.
    block.insert(block.end(), SOUND_CHOICES.begin() + 1, SOUND_CHOICES.end());
    EXPECT_TRUE(has_block(result.lines, block));
    std::vector<std::string> statements = statements_of(result.log);
    // Both of the next checks index the list, so at least the drop and the create must have been
    // sent.
    ASSERT_GE(statements.size(), 2U);
    EXPECT_EQ(statements[0], c.drop);
    EXPECT_EQ(statements[1], c.setupCreate);
    // The server takes them all: only the first create of the SQL-type
    // phase fails, meeting the table.
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), 1);
    // This is the last line of a run that got through all its phases, so a run that stopped early
    // fails here even if its start was right.
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// An answer of blanks only, or of nothing, means no quoting; three blanks still fit the 3-byte
// limit. Four double quotes break only the length rule, and ";--" with its 3 bytes only the
// character rule. A newline or a blank beside a quote would break the character rule as well, but
// the report must name the blank or control character.
INSTANTIATE_TEST_SUITE_P(
    Portable, PortableQuote,
    testing::Values(quote_case{"double_quote",
                               "\"",
                               {"portable SQL: quote as \""},
                               "drop table \"testbool\"",
                               "create table \"testbool\"( \"w\" varchar(20), \"x\" bit)"},
                    quote_case{"blank",
                               " ",
                               {"portable SQL: quote none"},
                               "drop table testbool",
                               "create table testbool( w varchar(20), x bit)"},
                    quote_case{"three_blanks",
                               "   ",
                               {"portable SQL: quote none"},
                               "drop table testbool",
                               "create table testbool( w varchar(20), x bit)"},
                    quote_case{"empty",
                               "",
                               {"portable SQL: quote none"},
                               "drop table testbool",
                               "create table testbool( w varchar(20), x bit)"},
                    // Refused: the run keeps the grave accent.
                    quote_case{
                        "four_bytes",
                        "\"\"\"\"",
                        {"portable SQL: quote refused: it is longer than 3 bytes", "portable SQL: quote keeps `"},
                        "drop table `testbool`",
                        "create table `testbool`( `w` varchar(20), `x` bit)"},
                    quote_case{"control_character",
                               "\"\n",
                               {"portable SQL: quote refused: it holds a blank or a control character",
                                "portable SQL: quote keeps `"},
                               "drop table `testbool`",
                               "create table `testbool`( `w` varchar(20), `x` bit)"},
                    quote_case{"blank_beside_a_quote",
                               "\" ",
                               {"portable SQL: quote refused: it holds a blank or a control character",
                                "portable SQL: quote keeps `"},
                               "drop table `testbool`",
                               "create table `testbool`( `w` varchar(20), `x` bit)"},
                    // A quote that would end a statement or open a comment.
                    quote_case{"semicolon",
                               ";--",
                               {"portable SQL: quote refused: it holds a character other than '\"' or '`'",
                                "portable SQL: quote keeps `"},
                               "drop table `testbool`",
                               "create table `testbool`( `w` varchar(20), `x` bit)"}),
    [](const testing::TestParamInfo<quote_case> &paramInfo) { return std::string(paramInfo.param.label); });

// Checks every statement of the run, where the quote cases above look at the first two only.
TEST(Portable, ABlankQuoteLeavesEveryIdentifierBare)
{
    scripted_result result =
        run_scripted("portable_bare_statements", nlohmann::json::array({quote_answer(" ")}), {"--portable"});
    expect_clean_exit(result.run);
    std::vector<std::string> statements = statements_of(result.log);
    ASSERT_FALSE(statements.empty());
    for (const std::string &statement : statements) {
        // Both characters are searched for, since the default grave accent could slip in as easily
        // as a double quote.
        EXPECT_EQ(statement.find('`'), std::string::npos) << statement;
        EXPECT_EQ(statement.find('"'), std::string::npos) << statement;
    }
    // A run that lost its names would also pass the search for quotes, so a few statements are
    // matched whole. The match is exact: the capital in "Insert" and the two blanks after "from"
    // belong to the text.
    for (const char *statement : {"Insert into testbool values (?, ?)", "select * from testbool",
                                  "delete from  testbool", "create table testbool(w varchar(20), x decimal(31, 10))"})
        EXPECT_NE(std::find(statements.begin(), statements.end(), statement), statements.end()) << statement;
}

// Replaces the answer for dataType alone. A case lists just the summary lines that change; a case
// on SQL_VARCHAR lists two, because w follows that type.
struct type_case {
    const char *label;
    int dataType;
    nlohmann::json rows;
    std::vector<std::string> choices; // the summary lines that differ from the sound ones
};

std::ostream &operator<<(std::ostream &out, const type_case &c)
{
    return out << c.label;
}

class PortableTypes : public testing::TestWithParam<type_case> {};

// The summary for one type as the driver lists it: the name, with a length
// or precision only where CREATE_PARAMS asks for one, or the fixed name
// when the driver lists none. Nothing of this is a failure.
TEST_P(PortableTypes, TheSummaryNamesTheTypeTheRunUses)
{
    const type_case &c = GetParam();
    scripted_result result = run_scripted(std::string("portable_type_") + c.label,
                                          nlohmann::json::array({type_rows(c.dataType, c.rows)}), {"--portable"});
    expect_clean_exit(result.run);
    // Each case starts from the full sound summary and overwrites its own lines, so the comparison
    // at the end also shows that no other type was affected.
    std::vector<std::string> expected = SOUND_CHOICES;
    for (const std::string &choice : c.choices) {
        // Cuts the line after the name it is about. The search starts at position 14, past the
        // prefix, so "portable SQL: SQL_REAL keeps real" gives "portable SQL: SQL_REAL", whether
        // "as" or "keeps" follows.
        std::string what = choice.substr(0, choice.find(' ', std::string("portable SQL: ").size()));
        // The blank added to the name keeps SQL_LONG from matching the lines of SQL_LONGVARCHAR
        // and SQL_LONGVARBINARY.
        auto at = std::find_if(expected.begin(), expected.end(),
                               [&](const std::string &line) { return line.rfind(what + " ", 0) == 0; });
        // A misspelt name in a case finds no line, and writing through the end iterator would be
        // undefined, so the test stops and prints the line.
        ASSERT_NE(at, expected.end()) << choice;
        *at = choice;
    }
    EXPECT_EQ(choices_of(result.lines), expected);
    // An error report from the lookups would carry this source path, so a count of zero shows that
    // unlisted types and missing parameters are not treated as failed calls.
    EXPECT_EQ(std::count_if(result.lines.begin(), result.lines.end(),
                            [](const std::string &line) { return line.find(PORTABLE_CPP) != std::string::npos; }),
              0);
}

// In the expected lines "as" marks a name taken from the driver and "keeps" the fixed one. Any
// CREATE_PARAMS text in a character case adds (10), or (20) for w, and in the numeric case (31,
// 10); the wording doesn't matter, as "max. length" and "length" show. NULL and the empty string
// both add nothing.
INSTANTIATE_TEST_SUITE_P(
    Portable, PortableTypes,
    testing::Values(
        type_case{"no_rows", SQL_REAL, nlohmann::json::array(), {"portable SQL: SQL_REAL keeps real"}},
        type_case{"no_rows_for_varchar",
                  SQL_VARCHAR,
                  nlohmann::json::array(),
                  {"portable SQL: SQL_VARCHAR keeps varchar(10)", "portable SQL: w keeps varchar(20)"}},
        type_case{"first_row_counts",
                  SQL_REAL,
                  nlohmann::json::array({{{"type_name", "float"}}, {{"type_name", "real"}}}),
                  {"portable SQL: SQL_REAL as float"}},
        type_case{"char_with_a_length",
                  SQL_CHAR,
                  nlohmann::json::array({{{"type_name", "char"}, {"create_params", "max. length"}}}),
                  {"portable SQL: SQL_CHAR as char(10)"}},
        type_case{"char_without_parameters",
                  SQL_CHAR,
                  nlohmann::json::array({{{"type_name", "char"}, {"create_params", nullptr}}}),
                  {"portable SQL: SQL_CHAR as char"}},
        type_case{"char_with_empty_parameters",
                  SQL_CHAR,
                  nlohmann::json::array({{{"type_name", "char"}, {"create_params", ""}}}),
                  {"portable SQL: SQL_CHAR as char"}},
        type_case{"long_text_with_a_length",
                  SQL_LONGVARCHAR,
                  nlohmann::json::array({{{"type_name", "clob"}, {"create_params", "length"}}}),
                  {"portable SQL: SQL_LONGVARCHAR as clob(10)"}},
        type_case{"numeric",
                  SQL_NUMERIC,
                  nlohmann::json::array({{{"type_name", "numeric"}, {"create_params", "precision, scale"}}}),
                  {"portable SQL: SQL_NUMERIC as numeric(31, 10)"}},
        type_case{"numeric_without_parameters",
                  SQL_NUMERIC,
                  nlohmann::json::array({{{"type_name", "number"}, {"create_params", nullptr}}}),
                  {"portable SQL: SQL_NUMERIC as number"}},
        // The other types are named alone, whatever they take.
        type_case{"float_named_alone",
                  SQL_FLOAT,
                  nlohmann::json::array({{{"type_name", "float"}, {"create_params", "precision"}}}),
                  {"portable SQL: SQL_FLOAT as float"}},
        type_case{"binary_named_alone",
                  SQL_LONGVARBINARY,
                  nlohmann::json::array({{{"type_name", "blob"}, {"create_params", "length"}}}),
                  {"portable SQL: SQL_LONGVARBINARY as blob"}},
        type_case{"a_blank_in_the_name",
                  SQL_LONGVARCHAR,
                  nlohmann::json::array({{{"type_name", "character varying"}, {"create_params", "max length"}}}),
                  {"portable SQL: SQL_LONGVARCHAR as character varying(10)"}},
        // w takes the type of SQL_VARCHAR with its own length.
        type_case{"varchar_gives_w",
                  SQL_VARCHAR,
                  nlohmann::json::array({{{"type_name", "nvarchar"}, {"create_params", "length"}}}),
                  {"portable SQL: SQL_VARCHAR as nvarchar(10)", "portable SQL: w as nvarchar(20)"}},
        type_case{"varchar_without_a_length_gives_w",
                  SQL_VARCHAR,
                  nlohmann::json::array({{{"type_name", "text"}, {"create_params", nullptr}}}),
                  {"portable SQL: SQL_VARCHAR as text", "portable SQL: w as text"}}),
    [](const testing::TestParamInfo<type_case> &paramInfo) { return std::string(paramInfo.param.label); });

// Changes the quote and three types in a single run, to show that the answers combine and that the
// choices in the summary reach the statements of the different phases.
TEST(Portable, TheCTypeTableAndEveryStepTakeTheTypesTheSummaryNames)
{
    // SQL_REAL is left out on purpose of this list, so the create with real below shows an
    // untouched type beside a changed w and a changed quote.
    nlohmann::json faults = nlohmann::json::array(
        {quote_answer("\""), type_rows(SQL_BIT, {{{"type_name", "tinyint"}}}),
         type_rows(SQL_VARCHAR, {{{"type_name", "long varchar"}, {"create_params", nullptr}}}),
         type_rows(SQL_NUMERIC, {{{"type_name", "decimal"}, {"create_params", "precision, scale"}}})});
    scripted_result result = run_scripted("portable_statements", faults, {"--portable"});
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, {"portable SQL: SQL_BIT as tinyint"}));
    EXPECT_TRUE(has_block(result.lines, {"portable SQL: w as long varchar"}));
    std::vector<std::string> statements = statements_of(result.log);
    // The first text has a blank after each opening parenthesis, as the setup's create has, and
    // takes the type of SQL_BIT; the others are the creates of the SQL-type phase. The type of w
    // appears in all of them, so a step that still used varchar(20) would be missed here.
    for (const char *statement : {
             "create table \"testbool\"( \"w\" long varchar, \"x\" tinyint)",
             "create table \"testbool\"(\"w\" long varchar, \"x\" tinyint)",
             "create table \"testbool\"(\"w\" long varchar, \"x\" long varchar)",
             "create table \"testbool\"(\"w\" long varchar, \"x\" decimal(31, 10))",
             "create table \"testbool\"(\"w\" long varchar, \"x\" real)",
         })
        EXPECT_NE(std::find(statements.begin(), statements.end(), statement), statements.end()) << statement;
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// The longest step's create that still fits its 100 bytes: with the grave
// accent and varchar(20) for w, 45 bytes before x's type and one after it.
const size_t ROOM_FOR_X = 99 - 46;

// Carries a whole array of faults and not just rows, because one case has to spoil a single
// SQLGetData call. The refusal must be the first of the lines, since the test looks for that one
// right before the summary.
struct refusal_case {
    const char *label;
    nlohmann::json faults;
    std::vector<std::string> lines; // the refusal and the summary line of the type
};

std::ostream &operator<<(std::ostream &out, const refusal_case &c)
{
    return out << c.label;
}

class PortableRefusals : public testing::TestWithParam<refusal_case> {};

// A name that can't stand in a statement is reported on a line of its own,
// before the summary, and the type keeps its fixed name: no statement the
// run sends holds the name, whole or cut.
TEST_P(PortableRefusals, TheTypeKeepsItsFixedNameAndNoStatementIsCut)
{
    const refusal_case &c = GetParam();
    scripted_result result = run_scripted(std::string("portable_refused_") + c.label, c.faults, {"--portable"});
    expect_clean_exit(result.run);
    for (const std::string &line : c.lines)
        EXPECT_TRUE(has_block(result.lines, {line})) << line;
    // Despite its name this also holds the summary, so one refusal gives 1 + 15 = 16 lines. A
    // second refusal, or a missing summary line, changes the count.
    std::vector<std::string> refusals = lines_starting(result.lines, "portable SQL: ");
    EXPECT_EQ(refusals.size(), SOUND_CHOICES.size() + 1) << "one refusal, then the summary";
    // The quote line opens the summary, so finding the two together fixes the place of the refusal
    // as well as its text.
    EXPECT_TRUE(has_block(result.lines, {c.lines.front(), SOUND_CHOICES.front()}))
        << "the refusal comes right before the summary";
    // The server takes every statement: only the first create of the
    // SQL-type phase fails, meeting the table.
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), 1);
    EXPECT_EQ(result.lines.back(), "disconnecting");
    // Three z in a row stand in each name the cases make up and in no fixed type, so even a
    // cut-off piece of a refused name would be noticed.
    for (const std::string &statement : statements_of(result.log)) {
        EXPECT_EQ(statement.find("zzz"), std::string::npos) << statement;
        EXPECT_LE(statement.size(), 100U) << statement;
    }
}

// A name may have 127 bytes, so 128 is the first length refused, with or without a terminating
// NUL. For the create, 54 characters plus the 46 around them make 100, one too many; with a
// length, 50 characters and "(10)" come to the same 54. The remaining cases are short enough and
// are refused for their content alone.
INSTANTIATE_TEST_SUITE_P(
    Portable, PortableRefusals,
    testing::Values(
        refusal_case{
            "longer_than_the_buffer",
            nlohmann::json::array({type_rows(SQL_BIT, {{{"type_name", std::string(200, 'z')}}})}),
            {"portable SQL: SQL_BIT refused: TYPE_NAME is longer than 127 bytes", "portable SQL: SQL_BIT keeps bit"}},
        refusal_case{
            "exactly_the_buffer",
            nlohmann::json::array({type_rows(SQL_BIT, {{{"type_name", std::string(128, 'z')}}})}),
            {"portable SQL: SQL_BIT refused: TYPE_NAME is longer than 127 bytes", "portable SQL: SQL_BIT keeps bit"}},
        refusal_case{
            "filling_the_buffer_without_a_nul",
            nlohmann::json::array({{{"call", "SQLGetData"},
                                    {"column", 1},
                                    {"occurrence", 1},
                                    {"text", std::string(128, 'z')},
                                    {"no_nul", true}}}),
            {"portable SQL: SQL_BIT refused: TYPE_NAME is longer than 127 bytes", "portable SQL: SQL_BIT keeps bit"}},
        refusal_case{"too_long_for_the_create",
                     nlohmann::json::array({type_rows(SQL_REAL, {{{"type_name", std::string(ROOM_FOR_X + 1, 'z')}}})}),
                     {"portable SQL: SQL_REAL refused: the create statement would be longer than 99 characters",
                      "portable SQL: SQL_REAL keeps real"}},
        refusal_case{"too_long_with_its_length",
                     nlohmann::json::array({type_rows(SQL_CHAR, {{{"type_name", std::string(ROOM_FOR_X - 3, 'z')},
                                                                  {"create_params", "length"}}})}),
                     {"portable SQL: SQL_CHAR refused: the create statement would be longer than 99 characters",
                      "portable SQL: SQL_CHAR keeps varchar(10)"}},
        refusal_case{
            "null",
            nlohmann::json::array({type_rows(SQL_SMALLINT, {{{"type_name", nullptr}}})}),
            {"portable SQL: SQL_SMALLINT refused: TYPE_NAME is NULL", "portable SQL: SQL_SMALLINT keeps smallint"}},
        refusal_case{
            "empty",
            nlohmann::json::array({type_rows(SQL_SMALLINT, {{{"type_name", ""}}})}),
            {"portable SQL: SQL_SMALLINT refused: TYPE_NAME is empty", "portable SQL: SQL_SMALLINT keeps smallint"}},
        refusal_case{"a_newline",
                     nlohmann::json::array({type_rows(SQL_SMALLINT, {{{"type_name", "zzz\nsmallint"}}})}),
                     {"portable SQL: SQL_SMALLINT refused: TYPE_NAME holds a control character",
                      "portable SQL: SQL_SMALLINT keeps smallint"}},
        // A name that would end the column's definition and the statement.
        refusal_case{
            "a_statement",
            nlohmann::json::array({type_rows(SQL_SMALLINT, {{{"type_name", "zzz); drop table precious; --"}}})}),
            {"portable SQL: SQL_SMALLINT refused: TYPE_NAME holds a character other than a letter, a digit, "
             "'_' or a blank",
             "portable SQL: SQL_SMALLINT keeps smallint"}}),
    [](const testing::TestParamInfo<refusal_case> &paramInfo) { return std::string(paramInfo.param.label); });

// The counterpart of "too_long_for_the_create": one character less, and the name must be used in
// full.
TEST(Portable, ANameThatJustFitsTheCreateIsTakenWhole)
{
    // 53 characters, which with the 46 around them fill the 99 the statement may have.
    const std::string name(ROOM_FOR_X, 'y');
    scripted_result result = run_scripted(
        "portable_just_fits", nlohmann::json::array({type_rows(SQL_REAL, {{{"type_name", name}}})}), {"--portable"});
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, {"portable SQL: SQL_REAL as " + name}));
    std::vector<std::string> statements = statements_of(result.log);
    const std::string create = "create table `testbool`(`w` varchar(20), `x` " + name + ")";
    // Checks the arithmetic behind ROOM_FOR_X: if the wording of the create changes, this fails
    // and shows that the limit cases no longer sit on the limit.
    EXPECT_EQ(create.size(), 99U);
    EXPECT_NE(std::find(statements.begin(), statements.end(), create), statements.end());
}

// With its length w would take 46 + 4 = 50 characters where varchar(20) takes 11, so the create
// around x grows from 46 to 85. The 15 of decimal(31, 10) then make 100, one too many. For
// SQL_VARCHAR itself the sum is 46 + 50 = 96, which fits.
TEST(Portable, AWTypeThatLeavesNoRoomForTheFixedTypesIsRefused)
{
    // With this w, the create with decimal(31, 10) would not fit; SQL_VARCHAR
    // itself, beside the fixed varchar(20) of w, still does.
    const std::string name(46, 'v');
    scripted_result result = run_scripted(
        "portable_w_refused",
        nlohmann::json::array({type_rows(SQL_VARCHAR, {{{"type_name", name}, {"create_params", "length"}}})}),
        {"--portable"});
    expect_clean_exit(result.run);
    // The refusal of w also stands right before the summary, although it depends on a type that
    // was accepted.
    EXPECT_TRUE(
        has_block(result.lines, {"portable SQL: w refused: a create statement would be longer than 99 characters",
                                 SOUND_CHOICES.front()}));
    EXPECT_TRUE(has_block(result.lines, {"portable SQL: SQL_VARCHAR as " + name + "(10)"}));
    EXPECT_EQ(result.lines[result.lines.size() - 1], "disconnecting");
    EXPECT_TRUE(has_block(result.lines, {"portable SQL: w keeps varchar(20)"}));
    // Only the form with (20) is ruled out, because the same name with (10) is the accepted type
    // of SQL_VARCHAR and does appear in a create.
    for (const std::string &statement : statements_of(result.log))
        EXPECT_EQ(statement.find(name + "(20)"), std::string::npos) << statement;
}

// Describes one failing call and its traces: the error report at the start, the summary line that
// falls back to "keeps", and the number of failures in the whole run.
struct lookup_failure_case {
    const char *label;
    nlohmann::json fault;
    std::vector<std::string> block; // the report of the failure, then the next lines
    std::string choice;             // the summary line of what the lookup was for
    // A case that leaves this out gets 2. The value -1 suits a failure whose after-effects reach
    // into the statements, where the number of further errors is not fixed here.
    int failures = 2;               // the lookup's and the first create's of the SQL-type phase; -1: not counted
};

std::ostream &operator<<(std::ostream &out, const lookup_failure_case &c)
{
    return out << c.label;
}

class PortableLookupFailures : public testing::TestWithParam<lookup_failure_case> {};

// A failed lookup is reported like every other failed call, from the place
// of its own check, and what it was for keeps the default's quote or type.
TEST_P(PortableLookupFailures, AreReportedAndKeepTheFixedName)
{
    const lookup_failure_case &c = GetParam();
    scripted_result result =
        run_scripted(std::string("portable_lookup_fails_") + c.label, nlohmann::json::array({c.fault}), {"--portable"});
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, c.block));
    std::vector<std::string> choices = choices_of(result.lines);
    EXPECT_NE(std::find(choices.begin(), choices.end(), c.choice), choices.end()) << c.choice;
    // A failed lookup must still give its line in the summary, so the count stays at 15 whatever
    // failed.
    EXPECT_EQ(choices.size(), SOUND_CHOICES.size());
    // Called even when the number is not compared, because it also checks that the error counters
    // in the report go up in order.
    int counted = expect_counter_lines_count_up(result.lines);
    if (c.failures >= 0) {
        EXPECT_EQ(counted, c.failures);
    }
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

// Turns the description of a call into a fault that makes the call fail with the given SQLSTATE.
// The entry is taken by value, so the additions stay in the returned copy.
nlohmann::json failing(nlohmann::json entry, const std::string &state)
{
    entry["rc"] = SQL_ERROR;
    // The native code 5 and the message are repeated in failure_report, so the two must be changed
    // together.
    entry["diag"] = nlohmann::json::array({{{"state", state}, {"native", 5}, {"message", "lookup refused"}}});
    return entry;
}

// Expects the counter at 1, so it only fits the first failure of a run. The return code -1 is
// SQL_ERROR, and the blank at the end of the last line is part of the report.
std::vector<std::string> failure_report(const std::string &state)
{
    return {"error counter: 1",   "check_error> SQL_ERROR", "return code = -1 " + PORTABLE_CPP,
            "SQLSTATE: " + state, "Native Error Code: 5",   "buffer: lookup refused "};
}

// Joins two pieces of an expected report. The first is taken by value and returned, so calls can
// be nested to build a longer block, as the "close" case does.
std::vector<std::string> then(std::vector<std::string> lines, const std::vector<std::string> &more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Occurrences count only the calls that match the entry, so they follow the order of LOOKED_UP:
// the second fetch belongs to SQL_TINYINT, the ninth read of column 1 to SQL_NUMERIC, the eleventh
// read of column 6 to SQL_VARCHAR and the thirteenth close to SQL_LONGVARBINARY. Adding or moving
// a type there shifts these numbers.
INSTANTIATE_TEST_SUITE_P(
    Portable, PortableLookupFailures,
    testing::Values(
        lookup_failure_case{"quote",
                            failing({{"call", "SQLGetInfo"}, {"info_type", SQL_IDENTIFIER_QUOTE_CHAR}}, "HYC00"),
                            then({CONNECTING}, failure_report("HYC00")), "portable SQL: quote keeps `"},
        lookup_failure_case{"type_info", failing({{"call", "SQLGetTypeInfo"}, {"data_type", SQL_BIT}}, "HY004"),
                            then({CONNECTING}, failure_report("HY004")), "portable SQL: SQL_BIT keeps bit"},
        lookup_failure_case{"fetch", failing({{"call", "SQLFetch"}, {"occurrence", 2}}, "HY000"),
                            then({CONNECTING}, failure_report("HY000")), "portable SQL: SQL_TINYINT keeps tinyint"},
        lookup_failure_case{"type_name", failing({{"call", "SQLGetData"}, {"column", 1}, {"occurrence", 9}}, "HY000"),
                            then({CONNECTING}, failure_report("HY000")),
                            "portable SQL: SQL_NUMERIC keeps decimal(31, 10)"},
        lookup_failure_case{"create_params",
                            failing({{"call", "SQLGetData"}, {"column", 6}, {"occurrence", 11}}, "HY000"),
                            then({CONNECTING}, failure_report("HY000")), "portable SQL: SQL_VARCHAR keeps varchar(10)"},
        // The last close: its type keeps the fixed name even though it was
        // read. The driver manager then holds the cursor open, whatever the
        // driver did, and refuses the statements after it for a while.
        lookup_failure_case{"close",
                            failing({{"call", "SQLFreeStmt/CLOSE"}, {"occurrence", 13}, {"perform", true}}, "HY000"),
                            then({CONNECTING}, then(failure_report("HY000"), {SOUND_CHOICES.front()})),
                            "portable SQL: SQL_LONGVARBINARY keeps long varchar", -1}),
    [](const testing::TestParamInfo<lookup_failure_case> &paramInfo) { return std::string(paramInfo.param.label); });

// SQL_SUCCESS_WITH_INFO is a success code in ODBC, so the row must be used. The first fetch
// belongs to SQL_BIT; its line stays "as bit", and the one failure counted is the create that
// meets the table.
TEST(Portable, AFetchWithInformationStillReadsTheRow)
{
    nlohmann::json fault = {{"call", "SQLFetch"}, {"occurrence", 1}, {"rc", SQL_SUCCESS_WITH_INFO}};
    scripted_result result = run_scripted("portable_fetch_with_info", nlohmann::json::array({fault}), {"--portable"});
    expect_clean_exit(result.run);
    EXPECT_EQ(choices_of(result.lines), SOUND_CHOICES);
    EXPECT_EQ(expect_counter_lines_count_up(result.lines), 1);
}

// One failed close leads to two fallbacks: SQL_BIT loses the name it had already read, and
// SQL_TINYINT can't be asked for because of the open cursor.
TEST(Portable, AFailedCloseCostsTheNextLookupToo)
{
    nlohmann::json fault = failing({{"call", "SQLFreeStmt/CLOSE"}, {"occurrence", 1}}, "HY000");
    scripted_result result = run_scripted("portable_close_fails", nlohmann::json::array({fault}), {"--portable"});
    expect_clean_exit(result.run);
    EXPECT_TRUE(has_block(result.lines, then({CONNECTING}, failure_report("HY000"))));
    // The cursor is still open when the next lookup starts.
    EXPECT_TRUE(has_block(result.lines, {"error counter: 2", "check_error> SQL_ERROR",
                                         "return code = -1 " + PORTABLE_CPP, "SQLSTATE: 24000"}));
    std::vector<std::string> choices = choices_of(result.lines);
    // The next checks use fixed positions: 0 is the quote, 1 is SQL_BIT and 2 is SQL_TINYINT.
    ASSERT_EQ(choices.size(), SOUND_CHOICES.size());
    EXPECT_EQ(choices[1], "portable SQL: SQL_BIT keeps bit");
    EXPECT_EQ(choices[2], "portable SQL: SQL_TINYINT keeps tinyint");
    // From SQL_SMALLINT on the summary must be the sound one again, so the trouble ends with the
    // second type.
    EXPECT_EQ(std::vector<std::string>(choices.begin() + 3, choices.end()),
              std::vector<std::string>(SOUND_CHOICES.begin() + 3, SOUND_CHOICES.end()));
    EXPECT_EQ(result.lines.back(), "disconnecting");
}

} // namespace
} // namespace varnel_test
