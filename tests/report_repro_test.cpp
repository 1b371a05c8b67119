// varnel-report --repro: the programs made from real reports of the SQLite
// driver and the scripted driver compile as C89 and, run against the same
// data source through the real driver manager, show what the report shows;
// report texts of any bytes stand in them escaped.
#include "repro/c_text.h"
#include "support/repro_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

namespace varnel_test {
namespace {

// Each text, as a literal of a C89 program (trigraphs on), prints exactly
// its bytes.
TEST(ReproText, AStringLiteralHoldsEveryByte)
{
    std::string everyByte;
    for (int byte = 1; byte < 256; byte++)
        everyByte += static_cast<char>(byte);
    const std::vector<std::string> texts = {
        "plain",
        "quote \" and backslash \\ at the end\\",
        "?\?/ ?\?= ?\?( ?\?) ?\?' ?\?< ?\?> ?\?! ?\?- ?\??",
        "*/ /* // */",
        "line\nbreak\r\n\ttab",
        "\xE9t\xC3\xA9 \x01\x7F\xFF 0\x01"
        "7",
        everyByte,
        std::string(700, 'x') + "?",
    };
    const std::filesystem::path dir = make_test_dir("repro_literal");
    std::string program = "#include <stdio.h>\n#include <string.h>\n"
                          "/* " +
                          varnel_report::c_comment_text(everyByte + "*/ ?\?/") +
                          " */\n"
                          "int main(void)\n{\n";
    for (const std::string &text : texts) {
        program += "    {\n        static const char text[] = " + varnel_report::c_string_pieces(text, "            ") +
                   ";\n        fwrite(text, 1, sizeof text - 1, stdout);\n        putchar('|');\n    }\n";
        program += "    fputs(" + varnel_report::c_string_literal(text.substr(0, 400)) + ", stdout);\n";
        program += "    putchar('|');\n";
    }
    program += "    return 0;\n}\n";
    write_text(dir / "literal.c", program);
    // A literal longer than C89's 509 bytes is what -pedantic refuses: the
    // long text above stands in pieces, joined by the compiler.
    std::vector<std::string> argv = {"/usr/bin/cc",
                                     "-std=c89",
                                     "-pedantic",
                                     "-Wall",
                                     "-Wextra",
                                     "-Werror",
                                     "-Wno-overlength-strings",
                                     "-o",
                                     (dir / "literal").string(),
                                     (dir / "literal.c").string()};
    run_result compiled = run_program(argv, {{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
    run_result ran = run_program({(dir / "literal").string()}, {});
    std::string expected;
    for (const std::string &text : texts)
        expected += text + "|" + text.substr(0, 400) + "|";
    EXPECT_EQ(ran.out, expected);
}

// A comment can't be ended early, nested or spliced by what it quotes.
TEST(ReproText, ACommentNeutralisesWhatWouldEndIt)
{
    struct comment_case {
        const char *text;
        const char *comment;
    };
    for (const comment_case &c : std::vector<comment_case>{{"a */ b", "a * / b"},
                                                           {"a /* b", "a / * b"},
                                                           {"**/", "** /"},
                                                           {"?\?/", "? ?/"},
                                                           {"line\nnext\t\xE9", "line\\x0Anext\\x09\\xE9"},
                                                           {"plain text", "plain text"}})
        EXPECT_EQ(varnel_report::c_comment_text(c.text), c.comment) << c.text;
}

std::map<std::string, std::string> sqlite_env(const std::filesystem::path &dir)
{
    return write_odbc_config(dir, {sqlite_source(dir)});
}

// Every finding of the SQLite driver's default and portable runs comes
// back the same from its program: the insert of SQL_C_NUMERIC, 07009.
TEST(ReproSqlite, EveryFindingOfTheDefaultAndPortableRuns)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"--portable"}}) {
        const std::string label = args.empty() ? "sqlite" : "sqlite-portable";
        const std::filesystem::path dir = make_test_dir("repro_" + label);
        const auto env = sqlite_env(dir);
        std::vector<std::string> argv = {varnel_binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        run_result run = run_program(argv, env);
        expect_clean_exit(run);
        std::vector<reproduced> all = reproduce_findings(label, run.out, dir, env);
        ASSERT_EQ(all.size(), 2U) << label;
        for (const reproduced &r : all)
            EXPECT_EQ(r.reported, "insert 07009") << r.where;
        expect_reproduced(all);
        // The portable run's program sends the driver's own SQL.
        if (!args.empty()) {
            EXPECT_NE(
                all.front().run.out.find("SQLExecDirect create table \"testbool\"( \"w\" varchar(20), \"x\" bit)\n"),
                std::string::npos)
                << all.front().run.out;
        }
    }
}

// A run that never connected has a finding of its own, in no cell: no
// program, and the summary says so.
TEST(ReproSqlite, ARunThatNeverConnectedGetsNoProgram)
{
    const std::filesystem::path dir = make_test_dir("repro_not_connected");
    run_result run = run_program({varnel_binary(), "nosuch_dsn"}, sqlite_env(dir));
    expect_clean_exit(run);
    EXPECT_TRUE(reproduce_findings("nosuch", run.out, dir, sqlite_env(dir)).empty());
}

// A folder that can't be made is an input error: exit status 2, named.
TEST(ReproSqlite, AFolderThatCannotBeMadeIsNamed)
{
    const std::filesystem::path dir = make_test_dir("repro_bad_folder");
    write_text(dir / "report.txt", read_text(expected_dir() / "sqlite.txt"));
    write_text(dir / "plain-file", "");
    run_result made =
        run_report({"s=" + (dir / "report.txt").string(), "--repro", (dir / "plain-file" / "x").string()});
    EXPECT_EQ(made.exitStatus, 2);
    EXPECT_NE(made.err.find("plain-file/x: cannot make the folder"), std::string::npos) << made.err;
}

struct scripted_case {
    const char *label;
    nlohmann::json varnelFault; // the fault at the cell's call of varnel's run
    nlohmann::json reproFault;  // the same fault at the program's one such call
    const char *where;
    const char *shown; // what the report shows, and the program too
};

std::ostream &operator<<(std::ostream &out, const scripted_case &c)
{
    return out << c.label;
}

const std::string INSERT = "Insert into `testbool` values (?, ?)";
const nlohmann::json FAILURE = nlohmann::json::array({{{"state", "HY000"}, {"native", 7}, {"message", "scripted"}}});

nlohmann::json read_answer(long occurrence, const nlohmann::json &answer)
{
    return read_fault(2, occurrence, answer);
}

class ReproScripted : public testing::TestWithParam<scripted_case> {};

// The finding of one cell, made by the scripted driver in varnel's run, is
// made again by its program through the real driver manager; the program
// binds parameter 2 byte for byte as varnel did. varnel's read-backs of
// column 2 come ten per pass of the C-type phase, then one per step of the
// SQL-type phase, thirteen per pass.
TEST_P(ReproScripted, TheProgramShowsTheFinding)
{
    const scripted_case &c = GetParam();
    scripted_result run =
        run_scripted(std::string("repro_scripted_") + c.label, nlohmann::json::array({c.varnelFault}));
    expect_clean_exit(run.run);
    scripted_setup repro =
        prepare_scripted(std::string("repro_scripted_") + c.label + "_program", nlohmann::json::array({c.reproFault}));
    std::vector<reproduced> all = reproduce_findings("scripted", run.run.out, repro.dir, repro.env);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all.front().where, c.where);
    EXPECT_EQ(all.front().reported, c.shown);
    expect_reproduced(all);

    std::vector<nlohmann::json> programParams;
    std::istringstream log(read_text(repro.dir / "log.jsonl"));
    for (std::string line; std::getline(log, line);) {
        nlohmann::json entry = nlohmann::json::parse(line);
        if (entry.value("call", "") == "param" && entry.value("number", 0) == 2)
            programParams.push_back(entry);
    }
    std::vector<nlohmann::json> varnelParams = log_calls(run.log, "param");
    for (const nlohmann::json &param : programParams)
        EXPECT_NE(std::find(varnelParams.begin(), varnelParams.end(), param), varnelParams.end())
            << "varnel never bound " << param.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReproScripted,
    testing::Values(scripted_case{"c_type_insert_fails", statement_fault(INSERT, 4, SQL_ERROR, FAILURE),
                                  statement_fault(INSERT, 1, SQL_ERROR, FAILURE),
                                  "C type as SQL_BIT / TRUE / SQL_C_LONG", "insert HY000"},
                    scripted_case{"c_type_wrong_value", read_answer(3, {{"write_bytes", 2}, {"value", 0}}),
                                  read_answer(1, {{"write_bytes", 2}, {"value", 0}}),
                                  "C type as SQL_BIT / TRUE / SQL_C_SHORT", "0/1 value 0"},
                    scripted_case{"c_type_indicator_left_at_0", read_answer(17, {{"indicator", 0}}),
                                  read_answer(1, {{"indicator", 0}}), "C type as SQL_BIT / FALSE / SQL_C_DOUBLE",
                                  "0/0 indicator 0"},
                    scripted_case{"sql_type_insert_fails", statement_fault(INSERT, 23, SQL_ERROR, FAILURE),
                                  statement_fault(INSERT, 1, SQL_ERROR, FAILURE),
                                  "SQL_C_BIT as SQL type / TRUE / SQL_SMALLINT", "insert HY000"},
                    scripted_case{"sql_type_two_bytes", read_answer(30, {{"write_bytes", 2}, {"value", 257}}),
                                  read_answer(1, {{"write_bytes", 2}, {"value", 257}}),
                                  "SQL_C_BIT as SQL type / TRUE / SQL_CHAR", "257/1 more than one byte written"},
                    scripted_case{"sql_type_indicator", read_answer(38, {{"indicator", 4}}),
                                  read_answer(1, {{"indicator", 4}}), "SQL_C_BIT as SQL type / FALSE / SQL_BIGINT",
                                  "0/4 indicator 4"}),
    [](const testing::TestParamInfo<scripted_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A report whose data source name, messages and portable type names hold
// quotes, backslashes, "*/", trigraphs, line breaks and bytes that are not
// ASCII makes a program that compiles and prints each of them unchanged:
// the name as it connects, the message as the report showed it, the types
// in the statements it sends (to the scripted data source, named on its
// command line).
TEST(ReproHostile, TheReportsTextsArePrintedUnchanged)
{
    const std::string dsn = "d\"s\\n*/ ?\?/ /*\xE9";
    const std::string type = "bit \"*/\" \\ ?\?= \xC3\xA9";
    const std::string message = "it said \"*/\" \\ ?\?/\nand went on: /* \xE9 %s %n";
    std::string report = read_text(expected_dir() / "scripted.txt");
    report.replace(0, report.find('\n'),
                   "connecting to " + dsn + "\nportable SQL: quote as \"\nportable SQL: SQL_BIT as " + type +
                       "\nportable SQL: w as varchar(20)");
    const std::string numeric = "Inserting c type SQL_C_NUMERIC SQL type SQL_BIT orind 0 (0)\n";
    const size_t at = report.find(numeric);
    ASSERT_NE(at, std::string::npos);
    report.insert(at + numeric.size(), "error counter: 1\ncheck_error> SQL_ERROR\nreturn code = -1 reported from "
                                       "file: src/conversion/c_type_phase.cpp, line: #\nSQLSTATE: 22003\nNative Error "
                                       "Code: 0\nbuffer: " +
                                           message + " \n");
    const std::string row = "SQL_C_NUMERIC: x is <1> with orind 1\n";
    ASSERT_NE(report.find(row), std::string::npos);
    report.erase(report.find(row), row.size());
    // The counter lines after it count one more.
    for (size_t pos = report.find("error counter: ", at + numeric.size() + 20); pos != std::string::npos;
         pos = report.find("error counter: ", pos + 1)) {
        const size_t end = report.find('\n', pos);
        const int n = std::stoi(report.substr(pos + 15, end - pos - 15));
        report.replace(pos + 15, end - pos - 15, std::to_string(n + 1));
    }

    scripted_setup scripted = prepare_scripted("repro_hostile", nlohmann::json::array());
    std::vector<reproduced> all = reproduce_findings("we*/ird\"label", report, scripted.dir, scripted.env);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all.front().reported, "insert 22003");
    EXPECT_EQ(all.front().source.filename(), "we__ird_label--c-type-true-SQL_C_NUMERIC.c");
    const std::string &out = all.front().run.out;
    EXPECT_NE(out.find("report: insert 22003 | " + message + "\nconnecting to " + dsn + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(all.front().run.exitStatus, 2) << "no data source of that name:\n" << out;

    run_result named =
        run_program({(all.front().source.parent_path() / all.front().source.stem()).string(), "root", "dorvane_test"},
                    scripted.env);
    EXPECT_NE(named.out.find("connecting to dorvane_test\n"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("SQLExecDirect create table \"testbool\"( \"w\" varchar(20), \"x\" " + type + ")\n"),
              std::string::npos)
        << named.out;
}

} // namespace
} // namespace varnel_test
