// varnel-report --repro: the programs made from real reports of the SQLite
// driver and the scripted driver compile as C89 and, run against the same
// data source through the real driver manager, show what the report shows;
// report texts of any bytes stand in them escaped.
#include "repro/c_text.h"
#include "repro/repro.h"
#include "support/repro_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

// What a program says came is set beside the report's cell item by item;
// only the call may be one of those the report names.
TEST(ReproText, WhatCameIsSetBesideTheReportsCell)
{
    struct pair_case {
        const char *came;
        const char *reported;
        bool same;
    };
    for (const pair_case &p :
         std::vector<pair_case>{{"insert 22003", "insert 22003", true},
                                {"create HY000; insert 42S02", "create or bind HY000; insert 42S02", true},
                                {"bind HY000", "create or bind HY000", true},
                                {"drop HY000", "read-back, delete or drop HY000", true},
                                {"insert HY000", "insert 22003", false},
                                {"insert 22003", "bind 22003", false},
                                {"creat 22003", "create or bind 22003", false},
                                {"0/1 value 0", "1/1", false},
                                {"1/1", "1/1; 2 rows", false},
                                {"1/1; 2 rows", "1/1", false},
                                {"connect IM002", "insert 22003", false}})
        EXPECT_EQ(static_cast<bool>(shows_as_reported(p.came, p.reported)), p.same) << p.came << " | " << p.reported;
}

std::map<std::string, std::string> sqlite_env(const std::filesystem::path &dir)
{
    return write_odbc_config(dir, {sqlite_source(dir)});
}

// "sqlite" and the run's options: "sqlite-portable-bindcol".
std::string sqlite_label(const std::vector<std::string> &args)
{
    std::string label = "sqlite";
    for (const std::string &arg : args)
        label += "-" + arg.substr(2);
    return label;
}

// A run of varnel with these options against SQLite, each of whose
// findings' programs is made and run against the same database.
std::vector<reproduced> reproduce_sqlite_run(const std::string &label, const std::vector<std::string> &args)
{
    const std::filesystem::path dir = make_test_dir("repro_" + label);
    return reproduce_varnel_run(label, args, dir, sqlite_env(dir));
}

// Every finding of the SQLite driver's default and portable runs, and of
// its runs with sentinels and bound columns, comes back the same from its
// program: the insert of SQL_C_NUMERIC, 07009.
TEST(ReproSqlite, EveryFindingOfTheDefaultAndPortableRuns)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, std::vector<std::string>{"--portable"}, std::vector<std::string>{"--sentinels"},
          std::vector<std::string>{"--bindcol"}, std::vector<std::string>{"--portable", "--bindcol", "--sentinels"}}) {
        const std::string label = sqlite_label(args);
        const std::vector<reproduced> all = reproduce_sqlite_run(label, args);
        ASSERT_EQ(all.size(), 2U) << label;
        for (const reproduced &r : all)
            EXPECT_EQ(r.reported, "insert 07009") << r.where;
        expect_reproduced(all);
        // The portable run's program sends the driver's own SQL.
        if (!args.empty() && args.front() == "--portable") {
            EXPECT_NE(
                all.front().run.out.find("SQLExecDirect create table \"testbool\"( \"w\" varchar(20), \"x\" bit)\n"),
                std::string::npos)
                << all.front().run.out;
        }
    }
}

// Every value the SQLite driver takes where the reference wants an
// SQLSTATE (--edges) is taken again by its program, and stored alike; every
// value it reads from a column of another type without the SQLSTATE or
// value the reference wants is read alike by its program, whatever the
// run's read mode.
TEST(ReproSqlite, EveryEdgeValue)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--edges"}, std::vector<std::string>{"--edges", "--bindcol", "--sentinels"}}) {
        const std::string label = sqlite_label(args);
        const std::vector<reproduced> all = reproduce_sqlite_run(label, args);
        auto in_half = [&](const char *half) {
            return std::count_if(all.begin(), all.end(),
                                 [&](const reproduced &r) { return r.where.starts_with(half); });
        };
        EXPECT_EQ(in_half("edges / sending / "), 21) << label;
        // SQLite writes 0 into the value of a NULL and gives no 22002.
        EXPECT_EQ(in_half("edges / reading / "), 16 + 2) << label;
        expect_reproduced(all);
    }
}

// The SQLite driver never writes the parameter status array: each array
// that went in gets a program, which sends the array as varnel does,
// finds the status entries as the program left them, and reads back the
// three rows as varnel's block cursor did. Direct and prepared alike.
TEST(ReproSqlite, EveryArrayFinding)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--arrays"}, std::vector<std::string>{"--prepare", "--arrays"}}) {
        const std::string label = sqlite_label(args);
        const std::vector<reproduced> all = reproduce_sqlite_run(label, args);
        std::vector<reproduced> arrays;
        for (const reproduced &r : all) {
            if (r.where.starts_with("arrays / "))
                arrays.push_back(r);
        }
        // Nine C types went in; SQL_C_NUMERIC's insert failed, its array line is not defined.
        ASSERT_EQ(arrays.size(), 9U) << label;
        for (const reproduced &r : arrays) {
            SCOPED_TRACE(r.where);
            EXPECT_TRUE(r.where.ends_with(" / array"));
            EXPECT_EQ(r.reported, "processed 3, status not written");
            EXPECT_EQ(r.run.exitStatus, 1) << r.run.out;
            EXPECT_NE(r.run.out.find("came: processed 3; status 0 not written; status 1 not written; status 2 not "
                                     "written"),
                      std::string::npos)
                << r.run.out;
            EXPECT_NE(r.run.out.find(" FALSE 0/1; "), std::string::npos) << r.run.out;
            EXPECT_NE(r.run.out.find(" NULL indicator -1"), std::string::npos) << r.run.out;
            EXPECT_EQ(r.run.out.find("SQLPrepare") != std::string::npos, args.front() == "--prepare") << r.run.out;
        }
    }
}

// Every Read as finding of a run with --all-types against SQLite has its
// program, and each shows the same answer and fails as the report did:
// the 1-byte text reads' 01004, the binary read's text, the numeric
// struct's failed read.
TEST(ReproSqlite, EveryReadAsFinding)
{
    const std::vector<std::string> args = {"--all-types"};
    const std::vector<reproduced> all = reproduce_sqlite_run(sqlite_label(args), args);
    std::vector<reproduced> reads;
    for (const reproduced &r : all) {
        if (r.where.starts_with("read as / "))
            reads.push_back(r);
    }
    ASSERT_EQ(reads.size(), 4U);
    for (const reproduced &r : reads) {
        SCOPED_TRACE(r.where);
        EXPECT_EQ(r.run.exitStatus, 1) << r.run.out;
        EXPECT_NE(r.run.out.find("ODBC reference: "), std::string::npos) << r.run.out;
        if (r.where.ends_with(" buffer 1")) {
            EXPECT_NE(r.run.out.find("came: rc 1 01004"), std::string::npos) << r.run.out;
        }
        if (r.where == "read as / SQL_C_BINARY buffer 16") {
            EXPECT_NE(r.run.out.find("bytes 31 00"), std::string::npos) << r.run.out;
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

// A failure the scripted driver answers with.
const nlohmann::json FAILURE = nlohmann::json::array({{{"state", "HY000"}, {"native", 7}, {"message", "scripted"}}});

// varnel's insert, the same in every step.

// The read of x as SQL_C_BIT in the row whose w is this, every time.
nlohmann::json edge_read_answer(const std::string &w, const nlohmann::json &answer)
{
    nlohmann::json entry = {{"call", "SQLGetData"}, {"column", 2}, {"w", w}};
    entry.update(answer);
    return entry;
}

const nlohmann::json OUT_OF_RANGE = nlohmann::json::array({{{"state", "22003"}, {"native", 0}, {"message", "range"}}});
const nlohmann::json TRUNCATED = nlohmann::json::array({{{"state", "01S07"}, {"native", 0}, {"message", "truncated"}}});

// A case of the SQLite data source of a test, of a cell that conforms.
varnel_report::repro_case sqlite_case(varnel_report::phase p, bool truePass, const std::string &type)
{
    varnel_report::repro_case c;
    c.fileName = "form.c";
    c.runLabel = "sqlite-x64";
    c.reportFile = "sqlite.txt";
    c.dataSource = "dorvane_test";
    c.inPhase = p;
    c.truePass = truePass;
    c.type = type;
    c.where = varnel_report::where_of({p, truePass, type});
    c.showed = truePass ? "1/1" : "0/1";
    return c;
}

// Each read path, with and without sentinels, in each phase: the program
// compiles, reads the conforming cell back as it is and says so with exit
// status 0.
TEST(ReproForms, EveryReadPathWithAndWithoutSentinels)
{
    const std::filesystem::path dir = make_test_dir("repro_forms");
    const auto env = sqlite_env(dir);
    for (const varnel_report::read_path path :
         {varnel_report::read_path::get_data, varnel_report::read_path::bind_col}) {
        for (const bool sentinels : {false, true}) {
            for (const varnel_report::repro_case &cell :
                 {sqlite_case(varnel_report::phase::c_type, true, "SQL_C_SHORT"),
                  sqlite_case(varnel_report::phase::c_type, false, "SQL_C_DOUBLE"),
                  sqlite_case(varnel_report::phase::sql_type, false, "SQL_VARCHAR")}) {
                varnel_report::repro_case c = cell;
                c.readPath = path;
                c.sentinels = sentinels;
                c.messages = {std::string(512, '\xE9'), "and another"};
                const std::string name =
                    std::string(path == varnel_report::read_path::bind_col ? "bindcol" : "getdata") +
                    (sentinels ? "-sentinels-" : "-") + c.type + (c.truePass ? "-true" : "-false");
                const std::string source = varnel_report::c_program(c, "test");
                write_text(dir / (name + ".c"), source);
                EXPECT_LT(split_lines(source).size(), 170U) << name;
                run_result compiled = compile_repro(dir / (name + ".c"), dir / name);
                ASSERT_EQ(compiled.exitStatus, 0) << name << ":\n" << compiled.err;
                run_result ran = run_program({(dir / name).string()}, env);
                EXPECT_EQ(came_of(ran.out), c.showed) << name << ":\n" << ran.out;
                EXPECT_EQ(ran.exitStatus, 0) << name << ":\n" << ran.out;
                EXPECT_EQ(ran.out.find("SQLBindCol") != std::string::npos, path == varnel_report::read_path::bind_col)
                    << name;
                EXPECT_EQ(ran.out.find("guard") == std::string::npos, true) << name;
            }
        }
    }
}

// The longest forms, with the longest messages a report holds and the
// longest type names of the drivers at hand, stay under 170 lines and
// compile: each read path with and without sentinels, an edge value sent,
// and the reading half's program, whose column type here holds what would
// end a comment or a string.
TEST(ReproForms, TheLongestFormsStayShort)
{
    const std::filesystem::path dir = make_test_dir("repro_longest");
    struct form {
        const char *name;
        varnel_report::read_path path;
        bool sentinels;
        bool reading;
        bool sending = false; // an edge value sent
    };
    for (const form &f : std::vector<form>{{"getdata-sentinels", varnel_report::read_path::get_data, true, false},
                                           {"getdata", varnel_report::read_path::get_data, false, false},
                                           {"bindcol-sentinels", varnel_report::read_path::bind_col, true, false},
                                           {"bindcol", varnel_report::read_path::bind_col, false, false},
                                           {"reading", varnel_report::read_path::bind_col, true, true},
                                           {"sending", varnel_report::read_path::bind_col, true, false, true}}) {
        varnel_report::repro_case c = sqlite_case(varnel_report::phase::c_type, false, "SQL_C_NUMERIC");
        c.readPath = f.path;
        c.sentinels = f.sentinels;
        c.runLabel = "a-long-label-of-a-data-source-x64";
        c.reportFile = "build/compare/a-long-label-of-a-data-source-x64.txt";
        c.dataSource = std::string(32, 'd');
        c.varnelVersion = "0.1.0 (git 0123456-dirty)";
        c.build = "x64";
        c.driver = "libmaodbc.so 03.01.0015, MariaDB 10.11.000019";
        c.showed = "insert 22003; " + std::string(300, '\x01');
        c.messages = {std::string(512, '?'), std::string(512, '\xE9')};
        c.sql.quote = "\"";
        c.sql.wType = "character varying(20)";
        c.sql.columnTypes["SQL_BIT"] = "decimal(31, 10)";
        c.sql.columnTypes["SQL_CHAR"] = "character(10) \"*/\" ?\?= \\";
        if (f.sending) {
            c.edge = true;
            c.value = "2";
            c.wName = "SQL_C_NUMERIC 2";
            c.expected = "22003";
        }
        if (f.reading) {
            c.edge = true;
            c.readingEdge = true;
            c.type = "SQL_CHAR";
            c.value = " 1 ";
            c.wName = "SQL_CHAR \" 1 \"";
            c.expected = "1, no SQLSTATE";
            c.showed = "read 0 and a second byte 0 (the column holds " + std::string(300, '\x01') + ")";
        }
        const std::string source = varnel_report::c_program(c, "test");
        EXPECT_LT(split_lines(source).size(), f.sending ? 220U : 170U) << f.name;
        const std::string file = std::string("longest-") + f.name;
        write_text(dir / (file + ".c"), source);
        run_result compiled = compile_repro(dir / (file + ".c"), dir / file);
        EXPECT_EQ(compiled.exitStatus, 0) << f.name << ":\n" << compiled.err;

        // MinGW-w64 of this width takes it too, with Windows' own headers.
        const std::string mingw = !wide_build() ? "/usr/bin/i686-w64-mingw32-gcc" : "/usr/bin/x86_64-w64-mingw32-gcc";
        if (!std::filesystem::exists(mingw))
            GTEST_SKIP() << mingw << " is not installed (the windows purpose of scripts/lib.sh)";
        run_result windows = run_program({mingw, "-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-o",
                                          (dir / (file + ".exe")).string(), (dir / (file + ".c")).string(), "-lodbc32"},
                                         {{"PATH", "/usr/bin:/bin"}});
        EXPECT_EQ(windows.exitStatus, 0) << f.name << ":\n" << windows.err;
    }
}

// A description finding's program, each aspect: it compiles as C89 (with
// MinGW-w64 too), and against the SQLite driver says what came of the one
// description it is of, exit status 1 where SQLite describes against the
// rule book's rule (parameter 2 as SQL_LONGVARCHAR, SQL_BIGINT's concise
// type -25) and 0 where it describes as the rule says.
TEST(ReproDescriptions, EachAspectJudgesByTheRuleBook)
{
    const std::filesystem::path dir = make_test_dir("repro_descriptions");
    const auto env = sqlite_env(dir);
    struct aspect_case {
        const char *name;
        const char *describing;
        varnel_report::phase inPhase;
        const char *type;
        const char *typeInfoName;
        bool listed;
        int exitStatus;
        std::string came;
    };
    using varnel_report::phase;
    for (const aspect_case &a : std::vector<aspect_case>{
             {"type-info", "type info", phase::c_type, "SQL_BIT", "", false, 0, "bit: DATA_TYPE -7 COLUMN_SIZE 1"},
             {"type-info-column", "type info", phase::c_type, "SQL_BIT", "BIT", false, 0,
              "bit: DATA_TYPE -7 COLUMN_SIZE 1"},
             {"column-bit", "column", phase::c_type, "SQL_BIT", "", true, 0,
              "x is of SQL type -7; size 1; digits 0; concise type -7; octet length 1; display size 1"},
             {"column-bigint", "column", phase::sql_type, "SQL_BIGINT", "", false, 1,
              "x is of SQL type -5; size 20; digits 0; concise type -25; octet length 20; display size 20"},
             {"default-bit", "default", phase::c_type, "SQL_BIT", "", true, 0,
              "x is of SQL type -7; SQL_C_DEFAULT wrote 01; with length 1"},
             {"default-smallint", "default", phase::sql_type, "SQL_SMALLINT", "", false, 0,
              "x is of SQL type 5; SQL_C_DEFAULT wrote 01 00; with length 2"},
             {"parameter", "parameter", phase::c_type, "SQL_BIT", "", false, 1,
              "parameter 2 is of SQL type -1; size 65536"}}) {
        varnel_report::repro_case c = sqlite_case(a.inPhase, true, a.type);
        c.describing = a.describing;
        c.typeInfoName = a.typeInfoName;
        c.listedForBit = a.listed;
        c.where = std::string("describe / ") + a.name;
        c.showed = "what the report showed";
        c.finding = "what the judge found";
        const std::string name = std::string("describe-") + a.name;
        const std::string source = varnel_report::c_program(c, "test");
        write_text(dir / (name + ".c"), source);
        run_result compiled = compile_repro(dir / (name + ".c"), dir / name);
        ASSERT_EQ(compiled.exitStatus, 0) << name << ":\n" << compiled.err;
        run_result ran = run_program({(dir / name).string()}, env);
        EXPECT_EQ(came_of(ran.out), a.came) << name << ":\n" << ran.out;
        EXPECT_EQ(ran.exitStatus, a.exitStatus) << name << ":\n" << ran.out;
    }
}

// The description programs hold the report's texts of any bytes escaped:
// a column type, a label and a finding that would end a comment or a
// string, or form a trigraph, still compile, with MinGW-w64 too.
TEST(ReproDescriptions, HostileTextsCompile)
{
    const std::filesystem::path dir = make_test_dir("repro_descriptions_hostile");
    for (const char *describing : {"type info", "column", "default", "parameter"}) {
        varnel_report::repro_case c = sqlite_case(varnel_report::phase::sql_type, false, "SQL_CHAR");
        c.describing = describing;
        c.runLabel = "a \"*/ label ?\?= x64";
        c.typeInfoName = "bit */ \"?\?/\n";
        c.sql.quote = "\"";
        c.sql.columnTypes["SQL_CHAR"] = "character(10) \"*/\" ?\?= \\";
        c.showed = std::string(300, '\x01') + "*/";
        c.finding = "bool \"*/\" is listed as SQL_BIT but its column is described as SQL_VARCHAR ?\?)";
        const std::string file = std::string("hostile-") + (describing[0] == 't' ? "type-info" : describing);
        write_text(dir / (file + ".c"), varnel_report::c_program(c, "test"));
        run_result compiled = compile_repro(dir / (file + ".c"), dir / file);
        EXPECT_EQ(compiled.exitStatus, 0) << file << ":\n" << compiled.err;
        const std::string mingw = !wide_build() ? "/usr/bin/i686-w64-mingw32-gcc" : "/usr/bin/x86_64-w64-mingw32-gcc";
        if (!std::filesystem::exists(mingw))
            continue;
        run_result windows = run_program({mingw, "-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-o",
                                          (dir / (file + ".exe")).string(), (dir / (file + ".c")).string(), "-lodbc32"},
                                         {{"PATH", "/usr/bin:/bin"}});
        EXPECT_EQ(windows.exitStatus, 0) << file << ":\n" << windows.err;
    }
}

// A driver's text that looks like one of a program's marks is that text,
// never the mark's: a type name of "@SHOWED@" that the shown cell then
// filled would end its string, and the rest of the name would be code.
TEST(ReproDescriptions, ATextLikeAMarkStaysThatText)
{
    const std::filesystem::path dir = make_test_dir("repro_descriptions_marks");
    const std::string code = "*/ __attribute__((constructor)) static void f(void) { puts(\"INJ\" \"ECTED\"); } /*";
    for (const char *mark : {"@SHOWED@", "@EXPECTED@", "@DSN@", "@W@", "@TYPE_NAME@", "@HEADER@", "@CREATE@"}) {
        varnel_report::repro_case c = sqlite_case(varnel_report::phase::c_type, true, "SQL_C_BIT");
        c.describing = "type info";
        c.typeInfoName = std::string(mark) + code;
        c.showed = std::string("\"") + code;
        c.dataSource = std::string(mark) + "\"" + code;
        const std::string file = std::string("mark-") + std::string(mark).substr(1, std::strlen(mark) - 2);
        const std::string program = varnel_report::c_program(c, "test");
        write_text(dir / (file + ".c"), program);
        EXPECT_NE(program.find(mark), std::string::npos) << file << ": the text is gone";
        run_result compiled = compile_repro(dir / (file + ".c"), dir / file);
        ASSERT_EQ(compiled.exitStatus, 0) << file << ":\n" << compiled.err;
        run_result ran = run_program({(dir / file).string(), "root", "no_such_dsn"}, {});
        EXPECT_EQ(ran.out.find("INJECTED"), std::string::npos) << file << ":\n" << ran.out;
        EXPECT_NE(ran.out.find("connecting to no_such_dsn"), std::string::npos) << file << ":\n" << ran.out;
    }
}

// With sentinels a row says what the driver did not write and what it
// wrote beyond one byte; the scripted driver writes two bytes, or a wrong
// indicator, or both bytes of nothing but the value 0.
TEST(ReproForms, SentinelsNameWhatTheDriverWrote)
{
    struct sentinel_case {
        const char *label;
        nlohmann::json answer;
        const char *came;
    };
    for (const sentinel_case &s :
         std::vector<sentinel_case>{{"two_bytes", {{"write_bytes", 2}, {"value", 257}}, "257/1 second byte written"},
                                    {"high_byte_zero", {{"write_bytes", 2}, {"value", 1}}, "1/1 second byte written"},
                                    {"indicator", {{"indicator", 3}}, "1/3 indicator 3"},
                                    {"null", {{"null", true}}, "-/-1 value not written, indicator -1"}}) {
        scripted_setup scripted = prepare_scripted(std::string("repro_sentinels_") + s.label,
                                                   nlohmann::json::array({read_fault(2, 1, s.answer)}));
        varnel_report::repro_case c = sqlite_case(varnel_report::phase::c_type, true, "SQL_C_LONG");
        c.sentinels = true;
        write_text(scripted.dir / "form.c", varnel_report::c_program(c, "test"));
        run_result compiled = compile_repro(scripted.dir / "form.c", scripted.dir / "form");
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
        run_result ran = run_program({(scripted.dir / "form").string()}, scripted.env);
        EXPECT_EQ(came_of(ran.out), s.came) << s.label << ":\n" << ran.out;
        EXPECT_EQ(ran.exitStatus, 1) << s.label;
    }
}

// An edge cell's program sends its value and holds the outcome the
// reference expects, both in the words of the report's edge cell: the
// scripted driver, which converts as the reference says, gives each, and
// one that takes the value without a word and stores nothing does not.
TEST(ReproForms, AnEdgeValueIsJudgedByTheSqlstateExpected)
{
    struct edge_program {
        const char *type;
        const char *value;
        const char *expected;
        const char *sound; // what came from the scripted driver
    };
    for (const edge_program &e :
         std::vector<edge_program>{{"SQL_C_SHORT", "2", "22003", "22003"},
                                   {"SQL_C_TINYINT", "-1", "22003", "22003"},
                                   {"SQL_C_SBIGINT", "-1", "22003", "22003"},
                                   {"SQL_C_DOUBLE", "0.5", "22001", "22001"},
                                   {"SQL_C_FLOAT", "1.5", "22001", "22001"},
                                   {"SQL_C_NUMERIC", "2", "22003", "22003"},
                                   {"SQL_C_CHAR", "true", "22018", "22018"},
                                   {"SQL_C_CHAR", "0.5", "22001", "22001"},
                                   {"SQL_C_CHAR", " 1 ", "1, no SQLSTATE", "accepted, stored 1"}}) {
        for (const bool accepted : {false, true}) {
            // A driver that answers the insert with SQL_SUCCESS and does nothing.
            nlohmann::json silent = statement_fault(INSERT, 1, SQL_SUCCESS);
            silent["perform"] = false;
            const nlohmann::json faults = accepted ? nlohmann::json::array({silent}) : nlohmann::json::array();
            const std::string label = std::string(e.type) + "_" + e.value + (accepted ? "_accepted" : "");
            scripted_setup scripted =
                prepare_scripted("repro_edge_" + std::to_string(std::hash<std::string>{}(label)), faults);
            varnel_report::repro_case c = sqlite_case(varnel_report::phase::c_type, true, e.type);
            c.edge = true;
            c.value = e.value;
            c.wName = std::string(e.type) + (c.type == "SQL_C_CHAR" ? " \"" + c.value + "\"" : " " + c.value);
            c.expected = e.expected;
            write_text(scripted.dir / "edge.c", varnel_report::c_program(c, "test"));
            run_result compiled = compile_repro(scripted.dir / "edge.c", scripted.dir / "edge");
            ASSERT_EQ(compiled.exitStatus, 0) << label << ":\n" << compiled.err;
            run_result ran = run_program({(scripted.dir / "edge").string()}, scripted.env);
            EXPECT_EQ(reference_of(ran.out), e.expected) << label << ":\n" << ran.out;
            EXPECT_EQ(came_of(ran.out), accepted ? "accepted, no row read back" : e.sound) << label << ":\n" << ran.out;
            EXPECT_EQ(ran.exitStatus, accepted ? 1 : 0) << label;
        }
    }
}

// A program of an edge value read back expects what the reference says of
// the value its column holds, in the report's words: the scripted driver,
// which converts as the reference says, gives each outcome (exit status
// 0); one that answers SQL_SUCCESS with the byte 1 gives none, nor one
// that writes nothing ('true', which the read finds no number in), nor
// one that writes the second byte too. (A column that holds another value
// than its literal, as MariaDB's and PostgreSQL's integer columns hold 1.5
// as 2, is met in the tests against the servers.)
TEST(ReproForms, AnEdgeValueReadIsJudgedByWhatTheColumnHolds)
{
    struct read_case {
        const char *name; // the cell
        const char *expected;
        const char *sound; // what a driver that converts as the reference says gives
        const char *wrong; // what one that reads the byte 1 with SQL_SUCCESS gives
    };
    for (const read_case &r :
         std::vector<read_case>{{"SQL_SMALLINT 2", "22003", "22003", "read 1"},
                                {"SQL_INTEGER -1", "22003", "22003", "read 1"},
                                {"SQL_DOUBLE 0.5", "01S07, 0", "01S07, read 0", "read 1"},
                                {"SQL_SMALLINT 1.5", "01S07, 1", "01S07, read 1", "read 1"},
                                {"SQL_CHAR \"2\"", "22003", "22003", "read 1"},
                                {"SQL_CHAR \"0.5\"", "01S07, 0", "01S07, read 0", "read 1"},
                                {"SQL_CHAR \"true\"", "22018", "22018", "read 165"},
                                {"SQL_CHAR \" 1 \"", "1, no SQLSTATE", "read 1", "read 1 and a second byte 0"}}) {
        for (const bool wrong : {false, true}) {
            // The byte 1 with SQL_SUCCESS, or both bytes of 1 where the value is right.
            const bool blank = std::string(r.name).ends_with("\" 1 \"");
            const nlohmann::json answer = blank ? nlohmann::json{{"write_bytes", 2}, {"value", 1}}
                                                : nlohmann::json{{"rc", SQL_SUCCESS}, {"write_bytes", 1}, {"value", 1}};
            const std::string label = std::string(r.name) + (wrong ? " wrong" : "");
            scripted_setup scripted = prepare_scripted(
                "repro_edge_read_" + std::to_string(std::hash<std::string>{}(label)),
                wrong ? nlohmann::json::array({edge_read_answer(r.name, answer)}) : nlohmann::json::array());
            const auto &cells = varnel_report::edge_cells();
            const auto found = std::find_if(cells.begin(), cells.end(), [&](const varnel_report::edge_cell &e) {
                return e.half == varnel_report::edge_half::reading && e.name == r.name;
            });
            ASSERT_NE(found, cells.end()) << r.name;
            const varnel_report::edge_cell &cell = *found;
            varnel_report::repro_case c = sqlite_case(varnel_report::phase::c_type, true, "SQL_C_BIT");
            c.edge = true;
            c.readingEdge = true;
            c.type = cell.name.substr(0, cell.name.find(' '));
            c.value = cell.name.substr(cell.name.find(' ') + 1);
            if (c.value.starts_with('"'))
                c.value = c.value.substr(1, c.value.size() - 2);
            c.wName = cell.name;
            c.expected = r.expected;
            c.where = varnel_report::edge_where(cell);
            const std::string source = varnel_report::c_program(c, "test");
            EXPECT_LT(split_lines(source).size(), 170U) << label;
            write_text(scripted.dir / "read.c", source);
            run_result compiled = compile_repro(scripted.dir / "read.c", scripted.dir / "read");
            ASSERT_EQ(compiled.exitStatus, 0) << label << ":\n" << compiled.err;
            run_result ran = run_program({(scripted.dir / "read").string()}, scripted.env);
            EXPECT_EQ(reference_of(ran.out), r.expected) << label << ":\n" << ran.out;
            EXPECT_EQ(came_of(ran.out), wrong ? r.wrong : r.sound) << label << ":\n" << ran.out;
            EXPECT_EQ(ran.exitStatus, wrong ? 1 : 0) << label << ":\n" << ran.out;
        }
    }
}

// The reference defines no conversion of SQL_C_BIT to a binary SQL type:
// a driver that refuses it is no deviation there, and is one for any
// other SQL type.
TEST(ReproForms, ARefusedBinaryConversionIsNoDeviation)
{
    for (const char *type : {"SQL_LONGVARBINARY", "SQL_VARCHAR"}) {
        scripted_setup scripted =
            prepare_scripted(std::string("repro_binary_") + type,
                             nlohmann::json::array({statement_fault(INSERT, 1, SQL_ERROR, FAILURE)}));
        const varnel_report::repro_case c = sqlite_case(varnel_report::phase::sql_type, true, type);
        write_text(scripted.dir / "binary.c", varnel_report::c_program(c, "test"));
        run_result compiled = compile_repro(scripted.dir / "binary.c", scripted.dir / "binary");
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
        run_result ran = run_program({(scripted.dir / "binary").string()}, scripted.env);
        EXPECT_EQ(came_of(ran.out), "insert HY000") << ran.out;
        EXPECT_EQ(ran.exitStatus, std::string(type) == "SQL_VARCHAR" ? 1 : 0) << type << ":\n" << ran.out;
    }
}

struct scripted_case {
    const char *label;
    nlohmann::json varnelFault; // the fault at the cell's call of varnel's run
    nlohmann::json reproFault;  // the same fault at the program's one such call
    const char *where;
    const char *shown; // what the report shows, and the program too
    std::vector<std::string> args = {};
    // Whether varnel binds the cell's parameters with guard bytes after them
    // (sentinels.cpp, c_type_phase.cpp, sql_type_phase.cpp, edge_phase.cpp:
    // every phase under --sentinels, and never without).
    bool guarded = false;
};

std::ostream &operator<<(std::ostream &out, const scripted_case &c)
{
    return out << c.label;
}

// The create of one step, the same in varnel's run as in the program.
const nlohmann::json CREATE_FAULT =
    statement_fault("create table `testbool`(`w` varchar(20), `x` tinyint)", 1, SQL_ERROR, FAILURE);

nlohmann::json read_answer(long occurrence, const nlohmann::json &answer)
{
    return read_fault(2, occurrence, answer);
}

// Every select of the table reads the parameters still bound, as a driver
// that reads them at every execution does: the log then shows the binding
// that the read-back meets.
const nlohmann::json SELECT_READS_PARAMS = {
    {"call", "SQLExecDirect"}, {"statement", "select * from `testbool`"}, {"read_params", true}};

// The calls that reached the driver, in the order of its log: each entry
// point with its arguments, and each parameter an execution read, with its
// bytes.
std::vector<nlohmann::json> driver_calls(const std::filesystem::path &logFile)
{
    std::vector<nlohmann::json> calls;
    std::istringstream log(read_text(logFile));
    for (std::string line; std::getline(log, line);)
        calls.push_back(nlohmann::json::parse(line));
    return calls;
}

// Whether the program made only calls that varnel made, in varnel's order:
// each of its calls is one of varnel's after the one matched before it.
testing::AssertionResult makes_varnels_calls(const std::vector<nlohmann::json> &program,
                                             const std::vector<nlohmann::json> &varnel)
{
    size_t at = 0;
    for (const nlohmann::json &call : program) {
        while (at < varnel.size() && varnel[at] != call)
            at++;
        if (at == varnel.size())
            return testing::AssertionFailure() << "varnel made no " << call.dump() << " after the calls before it";
        at++;
    }
    return testing::AssertionSuccess();
}

class ReproScripted : public testing::TestWithParam<scripted_case> {};

// The finding of one cell, made by the scripted driver in varnel's run, is
// made again by its program through the real driver manager, with varnel's
// calls alone, in varnel's order: each bind, each parameter an execution
// reads byte for byte, the binding the read-back's select meets; guard
// bytes only where varnel has them. varnel's read-backs of column 2 come
// ten per pass of the C-type phase, then one per step of the SQL-type
// phase, thirteen per pass; its binds of parameter 2 likewise, then one
// per value of the edge phase.
TEST_P(ReproScripted, TheProgramShowsTheFindingWithVarnelsCalls)
{
    const scripted_case &c = GetParam();
    scripted_result run = run_scripted(std::string("repro_scripted_") + c.label,
                                       nlohmann::json::array({c.varnelFault, SELECT_READS_PARAMS}), c.args);
    expect_clean_exit(run.run);
    scripted_setup repro = prepare_scripted(std::string("repro_scripted_") + c.label + "_program",
                                            nlohmann::json::array({c.reproFault, SELECT_READS_PARAMS}));
    std::vector<reproduced> all = reproduce_findings("scripted", run.run.out, repro.dir, repro.env);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all.front().where, c.where);
    EXPECT_EQ(all.front().reported, c.shown);
    expect_reproduced(all);
    EXPECT_TRUE(makes_varnels_calls(driver_calls(repro.dir / "log.jsonl"), run.log)) << all.front().run.out;
    EXPECT_EQ(read_text(all.front().source).find("guard[9]") != std::string::npos, c.guarded) << all.front().source;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReproScripted,
    testing::Values(
        scripted_case{"c_type_insert_fails", statement_fault(INSERT, 4, SQL_ERROR, FAILURE),
                      statement_fault(INSERT, 1, SQL_ERROR, FAILURE), "C type as SQL_BIT / TRUE / SQL_C_LONG",
                      "insert HY000"},
        scripted_case{"c_type_wrong_value", read_answer(3, {{"write_bytes", 2}, {"value", 0}}),
                      read_answer(1, {{"write_bytes", 2}, {"value", 0}}), "C type as SQL_BIT / TRUE / SQL_C_SHORT",
                      "0/1 wrong value 0 (one byte)"},
        scripted_case{"c_type_indicator_left_at_0", read_answer(17, {{"indicator", 0}}),
                      read_answer(1, {{"indicator", 0}}), "C type as SQL_BIT / FALSE / SQL_C_DOUBLE",
                      "0/0 indicator 0"},
        scripted_case{"sql_type_insert_fails", statement_fault(INSERT, 23, SQL_ERROR, FAILURE),
                      statement_fault(INSERT, 1, SQL_ERROR, FAILURE), "SQL_C_BIT as SQL type / TRUE / SQL_SMALLINT",
                      "insert HY000"},
        scripted_case{"sql_type_create_fails", CREATE_FAULT, CREATE_FAULT, "SQL_C_BIT as SQL type / TRUE / SQL_TINYINT",
                      "create or bind HY000; insert 42S02; read-back 42S02; read-back or drop 42S02"},
        scripted_case{"c_type_nothing_written", read_answer(1, {{"write_nothing", true}}),
                      read_answer(1, {{"write_nothing", true}}), "C type as SQL_BIT / TRUE / SQL_C_BIT",
                      "0/0 wrong value 0 (one byte), indicator 0"},
        scripted_case{"sql_type_nothing_written_sentinels",
                      read_answer(25, {{"write_nothing", true}}),
                      read_answer(1, {{"write_nothing", true}}),
                      "SQL_C_BIT as SQL type / TRUE / SQL_BIGINT",
                      "-/- value not written, indicator not written",
                      {"--sentinels"},
                      true},
        scripted_case{"c_type_guard_overwritten_sentinels",
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 4}, {"write_past", 4}},
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 1}, {"write_past", 4}},
                      "C type as SQL_BIT / TRUE / SQL_C_LONG",
                      "guard overwritten; 1/1",
                      {"--sentinels"},
                      true},
        scripted_case{"sql_type_two_bytes", read_answer(30, {{"write_bytes", 2}, {"value", 257}}),
                      read_answer(1, {{"write_bytes", 2}, {"value", 257}}), "SQL_C_BIT as SQL type / TRUE / SQL_CHAR",
                      "257/1 second byte written"},
        scripted_case{"sql_type_indicator", read_answer(38, {{"indicator", 4}}), read_answer(1, {{"indicator", 4}}),
                      "SQL_C_BIT as SQL type / FALSE / SQL_BIGINT", "0/4 indicator 4"},
        // A read that fails and writes nothing: the row's first 0s.
        scripted_case{"c_type_read_fails", read_answer(1, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      read_answer(1, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      "C type as SQL_BIT / TRUE / SQL_C_BIT",
                      "read-back 22003; 0/0 wrong value 0 (one byte), indicator 0; after a failed read, value and "
                      "indicator may be the buffers' first 0 (run with --sentinels)"},
        // A bound column's conversion fails in the fetch, which writes
        // nothing: varnel reads the row on, and so does the program.
        scripted_case{"c_type_bound_fetch_fails",
                      read_answer(1, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      read_answer(1, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      "C type as SQL_BIT / TRUE / SQL_C_BIT",
                      "read-back 22003; 0/0 wrong value 0 (one byte), indicator 0; after a failed read, value and "
                      "indicator may be the buffers' first 0 (run with --sentinels)",
                      {"--bindcol"}},
        scripted_case{"sql_type_bound_fetch_fails_sentinels",
                      read_answer(21, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      read_answer(1, {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      "SQL_C_BIT as SQL type / TRUE / SQL_BIT",
                      "read-back 22003; -/- value not written, indicator not written",
                      {"--bindcol", "--sentinels"},
                      true},
        // The sending half of the edge values, whose cell the program words
        // as the report does: a value taken that the reference refuses,
        // under sentinels; a bind that fails, after which varnel inserts
        // nothing.
        scripted_case{"edge_sent_accepted_sentinels",
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}},
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"w", "SQL_C_SHORT 2"}, {"accept_as", 1}},
                      "edges / sending / SQL_C_SHORT 2",
                      "accepted, stored 1",
                      {"--edges", "--sentinels"},
                      true},
        scripted_case{
            "edge_sent_bind_fails",
            {{"call", "SQLBindParameter"}, {"column", 2}, {"occurrence", 47}, {"rc", SQL_ERROR}, {"diag", FAILURE}},
            {{"call", "SQLBindParameter"}, {"column", 2}, {"occurrence", 1}, {"rc", SQL_ERROR}, {"diag", FAILURE}},
            "edges / sending / SQL_C_TINYINT 2",
            "bind HY000",
            {"--edges", "--bindcol"}},
        // The reading half of the edge values: no SQLSTATE where the
        // reference has one, another SQLSTATE, the right one with a wrong
        // value; under --bindcol too, as the phase reads with SQLGetData.
        scripted_case{"edge_read_no_sqlstate",
                      edge_read_answer("SQL_INTEGER 2", {{"write_bytes", 1}, {"value", 2}}),
                      edge_read_answer("SQL_INTEGER 2", {{"write_bytes", 1}, {"value", 2}}),
                      "edges / reading / SQL_INTEGER 2",
                      "read 2",
                      {"--edges"}},
        scripted_case{"edge_read_wrong_sqlstate",
                      edge_read_answer("SQL_CHAR \"true\"", {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      edge_read_answer("SQL_CHAR \"true\"", {{"rc", SQL_ERROR}, {"diag", OUT_OF_RANGE}}),
                      "edges / reading / SQL_CHAR \"true\"",
                      "22003",
                      {"--edges", "--bindcol"}},
        scripted_case{
            "edge_read_wrong_value",
            edge_read_answer("SQL_DOUBLE 1.5",
                             {{"rc", SQL_SUCCESS_WITH_INFO}, {"diag", TRUNCATED}, {"write_bytes", 1}, {"value", 2}}),
            edge_read_answer("SQL_DOUBLE 1.5",
                             {{"rc", SQL_SUCCESS_WITH_INFO}, {"diag", TRUNCATED}, {"write_bytes", 1}, {"value", 2}}),
            "edges / reading / SQL_DOUBLE 1.5",
            "01S07, read 2",
            {"--edges", "--sentinels"}},
        // The NULLs: one sent that the driver stores as 0; one read that
        // writes 0 into the value, and one read without an indicator
        // pointer that answers without 22002.
        scripted_case{"edge_sent_null_stored",
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"w", "SQL_C_BIT NULL"}, {"accept_as", 0}},
                      {{"call", "SQLExecDirect"}, {"statement", INSERT}, {"w", "SQL_C_BIT NULL"}, {"accept_as", 0}},
                      "edges / sending / SQL_C_BIT NULL",
                      "accepted, stored 0",
                      {"--edges"}},
        scripted_case{"edge_read_null_value_written",
                      edge_read_answer("SQL_SMALLINT NULL", {{"null_value", 0}}),
                      edge_read_answer("SQL_SMALLINT NULL", {{"null_value", 0}}),
                      "edges / reading / SQL_SMALLINT NULL",
                      "read 0, indicator -1",
                      {"--edges", "--sentinels"}},
        scripted_case{"edge_read_null_without_22002",
                      edge_read_answer("SQL_SMALLINT NULL", {{"column", 4}, {"no_22002", true}}),
                      edge_read_answer("SQL_SMALLINT NULL", {{"column", 4}, {"no_22002", true}}),
                      "edges / reading / SQL_SMALLINT NULL without indicator",
                      "value not written",
                      {"--edges"}}),
    [](const testing::TestParamInfo<scripted_case> &paramInfo) { return std::string(paramInfo.param.label); });

// A report whose data source name and messages hold quotes, backslashes,
// "*/", trigraphs, line breaks and bytes that are not ASCII makes a program
// that compiles and prints each of them unchanged: the name as it connects,
// the message as the report showed it; the portable quote and type in the
// statements it sends (to the scripted data source, named on its command
// line).
TEST(ReproHostile, TheReportsTextsArePrintedUnchanged)
{
    const std::string dsn = "d\"s\\n*/ ?\?/ /*\xE9";
    const std::string type = "character varying";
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

// A portable report's lines are taken only in the forms varnel prints, by
// the rules varnel takes a driver's quote and type names by (portable_sql.cpp:
// names of letters, digits, '_' and blanks up to 127 bytes, the parameters it
// adds, a quote of '"' or '`' up to 3 bytes, a create statement below 100
// characters). Any other line makes no program for its run, and one line
// on standard error names the run, the line and why.
TEST(ReproHostile, APortableLineVarnelNeverPrintsMakesNoProgram)
{
    struct line_case {
        const char *label;
        std::vector<std::string> lines; // in place of the run's portable lines
        const char *why;                // "" for lines that varnel prints: the run's two programs
    };
    const std::string report = read_text(expected_dir() / "sqlite-portable.txt");
    std::vector<std::string> portable;
    for (const std::string &line : split_lines(report)) {
        if (line.starts_with("portable SQL: "))
            portable.push_back(line);
    }
    ASSERT_EQ(portable.size(), 15U);
    std::vector<std::string> twice = portable;
    twice.emplace_back("portable SQL: SQL_BIT as bit");
    const char *const LETTERS = "TYPE_NAME holds a character other than a letter, a digit, '_' or a blank";
    for (const line_case &c : std::vector<line_case>{
             {"statement_in_a_type", {"portable SQL: SQL_BIT as bit); drop table precious; --"}, LETTERS},
             {"parameters_varnel_adds_to_no_bit", {"portable SQL: SQL_BIT as bit(1)"}, LETTERS},
             {"a_quote_that_ends_a_statement", {"portable SQL: quote as ;"}, "'\"' or '`'"},
             {"a_quote_of_four_bytes", {"portable SQL: quote as \"\"\"\""}, "it is longer than 3 bytes"},
             {"a_create_too_long", {"portable SQL: SQL_REAL as " + std::string(54, 'z')}, "longer than 99 characters"},
             {"a_w_too_long_for_decimal",
              {"portable SQL: w as " + std::string(46, 'v') + "(20)"},
              "a create statement would be longer than 99 characters"},
             {"a_type_varnel_never_keeps", {"portable SQL: SQL_BIT keeps boolean"}, "not the type that varnel keeps"},
             {"a_type_with_no_column", {"portable SQL: SQL_VARBINARY as varbinary"}, "no SQL type with a column type"},
             {"no_choice", {"portable SQL: w varchar(20)"}, "neither a choice nor a refusal"},
             {"a_choice_twice", twice, "another line names the same choice"},
             {"as_varnel_prints_them", portable, ""},
             {"a_refusal_and_what_was_kept",
              {"portable SQL: SQL_BIT refused: TYPE_NAME holds a control character", "portable SQL: SQL_BIT keeps bit",
               "portable SQL: SQL_REAL as " + std::string(53, 'z'), "portable SQL: quote none"},
              ""}}) {
        std::string text;
        for (const std::string &line : split_lines(report)) {
            if (line.starts_with("connecting to ")) {
                text += line + "\n";
                for (const std::string &l : c.lines)
                    text += l + "\n";
            } else if (!line.starts_with("portable SQL: ")) {
                text += line + "\n";
            }
        }
        const std::filesystem::path dir = make_test_dir(std::string("repro_portable_") + c.label);
        write_text(dir / "report.txt", text);
        run_result made = run_report({"hostile=" + (dir / "report.txt").string(), "--repro", (dir / "repro").string()});
        EXPECT_EQ(made.exitStatus, 0) << c.label << ":\n" << made.err;
        size_t programs = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir / "repro"))
            programs += entry.path().extension() == ".c" ? 1U : 0U;
        const std::vector<std::string> err = split_lines(made.err);
        if (std::string(c.why).empty()) {
            EXPECT_EQ(programs, 2U) << c.label;
            EXPECT_EQ(err, std::vector<std::string>{"repro: 2 programs in " + (dir / "repro").string()}) << c.label;
            continue;
        }
        EXPECT_EQ(programs, 0U) << c.label;
        ASSERT_EQ(err.size(), 2U) << c.label << ":\n" << made.err;
        EXPECT_TRUE(err[0].starts_with("repro: no program for the run hostile: its line \"" + c.lines.back() + "\""))
            << c.label << ": " << err[0];
        EXPECT_NE(err[0].find(c.why), std::string::npos) << c.label << ": " << err[0];
        EXPECT_EQ(err[1], "repro: 0 programs in " + (dir / "repro").string()) << c.label;
    }
}

// A length or indicator is printed whole, wider than 32 bits too, in
// decimal and in hex, where a long would cut it (Win64): the scripted
// driver answers the read with indicators of 2^32 + 1 and -(2^32 + 1).
TEST(ReproForms, AnIndicatorIsPrintedWhole)
{
    if (!wide_sqllen())
        GTEST_SKIP() << "SQLLEN has 32 bits in this build";
    struct wide_case {
        long long indicator;
        const char *decimal;
        const char *hex;
    };
    for (const bool sentinels : {false, true}) {
        for (const wide_case &w : std::vector<wide_case>{{4294967297LL, "4294967297", "100000001"},
                                                         {-4294967297LL, "-4294967297", "FFFFFFFEFFFFFFFF"}}) {
            const std::string label = std::string(sentinels ? "sentinels_" : "") + w.decimal;
            scripted_setup scripted = prepare_scripted(
                "repro_wide_" + label, nlohmann::json::array({read_fault(2, 1, {{"indicator", w.indicator}})}));
            varnel_report::repro_case c = sqlite_case(varnel_report::phase::sql_type, true, "SQL_SMALLINT");
            c.sentinels = sentinels;
            write_text(scripted.dir / "wide.c", varnel_report::c_program(c, "test"));
            run_result compiled = compile_repro(scripted.dir / "wide.c", scripted.dir / "wide");
            ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
            run_result ran = run_program({(scripted.dir / "wide").string()}, scripted.env);
            EXPECT_EQ(came_of(ran.out), std::string("1/") + w.decimal + " indicator " + w.decimal) << label << ":\n"
                                                                                                   << ran.out;
            EXPECT_NE(ran.out.find(std::string("with indicator ") + w.decimal + " (0x" + w.hex + ")\n"),
                      std::string::npos)
                << label << ":\n"
                << ran.out;
        }
    }
}

} // namespace
} // namespace varnel_test
