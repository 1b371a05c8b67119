// varnel-report reading every report varnel can write (CRLF, any file name
// in the location lines, failures before the connection, messages over
// several lines with blanks at their ends, lines of any length) and naming
// input it can't read once, with exit status 2.
#include "reading/model.h"
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace varnel_test {
namespace {

using varnel_report::parse_report;
using varnel_report::phase;

// Both constants are built before main runs, so they are ready when gtest evaluates the cases'
// values further down. ONE_MIB is 1048576 letters on a single line, without a line end.
const std::string POSTGRESQL = read_text(expected_dir() / "postgresql.txt");
const std::string ONE_MIB(size_t{1} << 20U, 'x');

// Works on its own copy of the text and returns it unchanged when nothing matches, without any
// sign of it. A case whose search text no longer occurs in the expected report would therefore run
// on the unaltered report. The search text must not be empty, as an empty one matches at every
// position and the loop would not end.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the text just put in, which matters when the new text contains the
    // old. For crlf, "a\n" matches at 1 and becomes "a\r\n", and the next search starts at 3.
    // Starting at 2 would find the same line end again, without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text with a line put in before its line `number` (from 1).
std::string with_line(const std::string &text, size_t number, const std::string &line)
{
    // Each round moves to the start of the next line. For "a\nb\n" and number 2, one round gives
    // offset 2 and the result is "a\n", the new line, "b\n". The number must be that of a line in
    // the text: past the last line end, find returns npos, and npos + 1 is 0.
    size_t at = 0;
    for (size_t i = 1; i < number; i++)
        at = text.find('\n', at) + 1;
    return text.substr(0, at) + line + "\n" + text.substr(at);
}

// Expects text with bare line feeds. A text that already has CRLF would end up with two carriage
// returns per line.
std::string crlf(const std::string &text)
{
    return replaced(text, "\n", "\r\n");
}

// What a parse makes of a report: every cell's verdict and text, the run's
// findings and every failure's step.
std::vector<std::string> reading(const varnel_report::report &run)
{
    // Flattened to plain strings so that two reports compare with one EXPECT_EQ and a mismatch
    // shows the differing entries. The file and line of a failure's location are left out on
    // purpose of the comparison: the cases that rewrite the location lines still have to read as
    // the original.
    std::vector<std::string> all;
    for (const auto &[at, j] : judgements(run))
        all.push_back(fmt::format("{}: {} {}", at, static_cast<int>(j.result), j.text));
    for (const std::string &f : run_findings_text(run))
        all.push_back(f);
    // The report line is part of the entry, so reports compared this way must have their failures
    // on the same line numbers; changing line ends or names within a line keeps that. Of a
    // failure's records just the first message is compared, and a failure without records gives an
    // empty text.
    auto steps = [&all](const std::vector<varnel_report::failure> &failures) {
        for (const varnel_report::failure &f : failures)
            all.push_back(fmt::format("{}: {} {} {}", f.reportLine, f.step, f.sqlstate(),
                                      f.records.empty() ? "" : f.records[0].message));
    };
    // Failures are listed by where the parser filed them: setup, passes, cells, teardown. One
    // filed under the wrong owner changes its place in the list even if its own text is right,
    // unless the lists beside it are empty.
    steps(run.setup);
    for (const varnel_report::pass &p : run.passes)
        steps(p.failures);
    for (const varnel_report::cell &c : run.cells)
        steps(c.failures);
    steps(run.teardown);
    all.push_back(run.dataSource);
    return all;
}

// One input for the program and what must come of it. The input is a function, not a text, because
// some cases hand over a folder or a path where nothing exists.
struct parser_case {
    // Becomes the end of the gtest name and part of the test folder's name, so it must be unique
    // among the cases and consist of letters, digits and underscores.
    const char *label;
    // Writes the input into the folder and returns the path to hand over.
    std::function<std::string(const std::filesystem::path &dir)> input;
    int exitStatus;                  // without --check
    // Compared with the whole of stderr, in this order, so an additional message fails the case as
    // well as a lacking one.
    std::vector<std::string> errors; // stderr's lines, FILE standing for the path
    // Independent of the exit status: a report with some unreadable lines gives status 2 and still
    // has its matrix, while input that is no report at all has none. It also says whether
    // report.json is written.
    bool matrix;                     // the matrix is printed
    // Further checks on the run and on the report parsed in-process.
    std::function<void(const std::filesystem::path &dir, const run_result &run, const varnel_report::report &parsed)>
        check = nullptr;
};

// gtest finds this by the parameter's type and prints the label in its messages. Without it a
// parser_case would be shown as a dump of its bytes.
std::ostream &operator<<(std::ostream &out, const parser_case &c)
{
    return out << c.label;
}

std::function<std::string(const std::filesystem::path &)> text_file(const std::string &text)
{
    // The text is captured by value because the returned function is called long after the
    // argument, often a temporary, is gone.
    return [text](const std::filesystem::path &dir) {
        write_text(dir / "report.txt", text);
        return (dir / "report.txt").string();
    };
}

// The same for a text made when its case runs: every test of this program
// starts a process that makes the cases' values, and the reports of a
// mebibyte took most of its start.
std::function<std::string(const std::filesystem::path &)> text_file(std::string (*make)())
{
    // A lambda without captures converts to the function pointer and so selects this overload,
    // while a string selects the other. The makers below can use ONE_MIB without capturing it
    // because it is a variable at namespace scope; one that captured something would not compile
    // here.
    return [make](const std::filesystem::path &dir) {
        write_text(dir / "report.txt", make());
        return (dir / "report.txt").string();
    };
}

// The report reads as its original does: same verdicts, findings and steps.
std::function<void(const std::filesystem::path &, const run_result &, const varnel_report::report &)>
reads_as(const std::string &original)
{
    // The original is parsed when the check runs, under another run name and path. Neither may
    // show up in what reading() returns, or the two sides would differ for that reason alone.
    return [original](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
        EXPECT_EQ(reading(parsed), reading(parse_report("original", "original.txt", original)));
    };
}

class ReadsReports : public testing::TestWithParam<parser_case> {};

// Tests each input twice: through the program as a process of its own, for its exit status,
// streams and files, and then, if the case has a check, through parse_report in this process,
// where the parsed fields can be looked at.
TEST_P(ReadsReports, OrNamesWhatItCannotRead)
{
    const parser_case &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("parser_") + c.label);
    // Called once, since it creates the input as well as naming it. The same path is then given to
    // the program, put into the expected errors and read again for the check.
    const std::string path = c.input(dir);
    run_result run =
        run_report({"run=" + path, "--json", (dir / "report.json").string(), "--html", (dir / "report.html").string()});
    // These are EXPECT and not ASSERT, so after a timeout or a crash the later comparisons still
    // run and show what the program had printed up to then.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "crashed";
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    std::string errors;
    // The path depends on the test folder, so the cases write FILE and it is filled in here.
    // "FILE:18: ..." becomes the path followed by ":18: ..." and a line end.
    for (const std::string &line : c.errors)
        errors += replaced(line, "FILE", path) + "\n";
    EXPECT_EQ(run.err, errors);
    EXPECT_EQ(run.out.find("| phase | pass | type | run |") != std::string::npos, c.matrix) << run.out;
    // The JSON file must be absent when there is no matrix: input that is no report may not leave
    // an output file behind.
    EXPECT_EQ(std::filesystem::exists(dir / "report.json"), c.matrix);
    if (c.matrix) {
        // The last argument turns exceptions off, so broken JSON comes back as a discarded value
        // and is reported with the message below instead of ending the test by a throw.
        nlohmann::json json = nlohmann::json::parse(read_text(dir / "report.json"), nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << "the JSON does not parse";
    }
    if (c.check) {
        std::error_code error;
        // The overload with an error code does not throw. A path that is a folder or does not
        // exist gives false, and the check then gets the parse of an empty text.
        const bool readable = std::filesystem::is_regular_file(path, error);
        c.check(dir, run, parse_report("run", path, readable ? read_text(path) : std::string()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReadsReports,
    testing::Values(
        parser_case{"crlf", text_file(crlf(expected_sqlite_report())), 0, {}, true, reads_as(expected_sqlite_report())},
        parser_case{"crlf_with_failures_everywhere", text_file(crlf(POSTGRESQL)), 0, {}, true, reads_as(POSTGRESQL)},
        parser_case{"bare_file_names",
                    text_file(replaced(replaced(POSTGRESQL, "file: src/conversion/", "file: "), "file: src/harness/",
                                       "file: ")),
                    0,
                    {},
                    true,
                    reads_as(POSTGRESQL)},
        parser_case{"relative_file_names", text_file(replaced(POSTGRESQL, "file: src/", "file: ../../varnel/src/")), 0,
                    {}, true, reads_as(POSTGRESQL)},
        parser_case{"backslashed_file_names",
                    text_file(replaced(replaced(replaced(POSTGRESQL, "file: src/conversion/",
                                                         "file: C:\\build\\varnel, 2\\src\\conversion\\"),
                                                "file: src/harness/", "file: C:\\build\\varnel, 2\\src\\harness\\"),
                                       ", line: #", ", line: 77")),
                    0,
                    {},
                    true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        // The folder name contains ", ", the same characters that separate the
                        // file from "line:", so a parser that cut at the first comma would return
                        // a shortened name here.
                        EXPECT_EQ(parsed.setup.front().file, "C:\\build\\varnel, 2\\src\\harness\\main.cpp");
                        // The line is kept as text. The expected reports have "#" in this place,
                        // which could not be held as a number.
                        EXPECT_EQ(parsed.setup.front().line, "77");
                        EXPECT_EQ(reading(parsed), reading(parse_report("original", "original.txt", POSTGRESQL)));
                    }},
        // The environment's attribute fails before the connection.
        parser_case{"failure_before_connecting",
                    text_file("error counter: 1\ncheck_error> SQL_ERROR\nreturn code = -1 reported from file: "
                              "main.cpp, line: 40\nSQLSTATE: HY092\nNative Error Code: 0\nbuffer: attribute \n" +
                              expected_sqlite_report()),
                    0,
                    {},
                    true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        // An ASSERT, because the element is accessed next. The failure stands
                        // ahead of the whole ordinary report, and the data source must still be
                        // found after it.
                        ASSERT_EQ(parsed.setup.size(), 1U);
                        EXPECT_EQ(parsed.setup[0].step, "setup");
                        EXPECT_EQ(parsed.dataSource, "dorvane_test");
                        EXPECT_EQ(run_findings_text(parsed), std::vector<std::string>{"run: setup HY092"});
                    }},
        parser_case{"message_with_blanks_at_line_ends",
                    [](const std::filesystem::path &dir) {
                        // The report is the output of a scripted run rather than an edited file,
                        // so the blanks and the empty line are laid out as the writer really
                        // prints them. The first message has a blank before an empty line and two
                        // blanks at its end; the second consists of blanks alone.
                        scripted_result made = run_scripted(
                            "parser_blanks_made",
                            nlohmann::json::array({statement_fault(
                                "Insert into `testbool` values (?, ?)", 3, SQL_ERROR,
                                nlohmann::json::array({{{"state", "HY000"}, {"message", "first line \n\nsecond  "}},
                                                       {{"state", "01000"}, {"message", "  "}}}))}));
                        write_text(dir / "report.txt", made.run.out);
                        return (dir / "report.txt").string();
                    },
                    0,
                    {},
                    true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        // Kept in a variable because j below refers into it; a reference into the
                        // temporary result would dangle after the statement.
                        auto all = judgements(parsed);
                        const varnel_report::judgement &j = all[where(phase::c_type, true, "SQL_C_SHORT")];
                        // The cell's text is made of the failing step and the first record's
                        // SQLSTATE; the second record's 01000 does not appear.
                        EXPECT_EQ(j.text, "insert HY000");
                        ASSERT_NE(j.source, nullptr);
                        ASSERT_EQ(j.source->failures.size(), 1U);
                        ASSERT_EQ(j.source->failures[0].records.size(), 2U);
                        // A parser that trimmed lines, or took the empty line for the end of the
                        // message, would fail here.
                        EXPECT_EQ(j.source->failures[0].records[0].message, "first line \n\nsecond  ");
                        EXPECT_EQ(j.source->failures[0].records[1].message, "  ");
                        // The next type's cell is measured as usual, which shows that the
                        // message's odd lines did not swallow the rows after it.
                        EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_LONG")].text, "1/1");
                    }},
        // The line after a failed prepare says which call failed, in a run
        // that names its execution path; varnel prints it in no other.
        parser_case{"prepare_failed_names_the_prepare",
                    text_file([] {
                        return with_line(read_text(expected_dir() / "sqlite-prepare.txt"), 19,
                                         "prepare failed, not executed");
                    }),
                    0,
                    {},
                    true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        EXPECT_EQ(parsed.executionPath, "SQLPrepare, SQLExecute");
                        auto all = judgements(parsed);
                        // The inserted line changes the step of just the failure it follows: the
                        // true pass now says prepare, while the same type in the false pass,
                        // without such a line, still says insert.
                        EXPECT_EQ(all[where(phase::c_type, true, "SQL_C_NUMERIC")].text, "prepare 07009");
                        EXPECT_EQ(all[where(phase::c_type, false, "SQL_C_NUMERIC")].text, "insert 07009");
                    }},
        parser_case{"prepare_failed_without_the_execution_path",
                    text_file([] { return with_line(expected_sqlite_report(), 18, "prepare failed, not executed"); }),
                    2,
                    {"FILE:18: varnel never prints this line: prepare failed, not executed"},
                    true},
        parser_case{"line_of_one_mib",
                    text_file([] { return with_line(expected_sqlite_report(), 21, ONE_MIB); }),
                    2,
                    {"FILE:21: varnel never prints this line: " + ONE_MIB.substr(0, 80)},
                    true},
        parser_case{"data_source_of_one_mib",
                    text_file([] {
                        return replaced(expected_sqlite_report(), "connecting to dorvane_test", "connecting to " + ONE_MIB);
                    }),
                    0, {}, true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        // The name is kept whole. In contrast, the error for an unknown line of
                        // the same length, in the case further up, quotes no more than its first
                        // 80 characters.
                        EXPECT_EQ(parsed.dataSource, ONE_MIB);
                    }},
        parser_case{"message_of_one_mib",
                    text_file([] {
                        // The blank behind the message belongs to the report's layout. The parser
                        // has to drop that one blank, so the message expected below is ONE_MIB
                        // without it.
                        return replaced(expected_sqlite_report(), "buffer: [SQLite]unsupported parameter type ",
                                        "buffer: " + ONE_MIB + " ");
                    }),
                    0, {}, true,
                    [](const std::filesystem::path &, const run_result &, const varnel_report::report &parsed) {
                        // The whole chain stays within one statement, so the temporary that
                        // judgements() returns is still alive when the message is compared.
                        EXPECT_EQ(judgements(parsed)[where(phase::c_type, true, "SQL_C_NUMERIC")].source->failures[0].records[0].message, ONE_MIB);
                    }},
        parser_case{"counter_out_of_range",
                    text_file(replaced(expected_sqlite_report(), "error counter: 1\n", "error counter: 99999999999\n")),
                    2,
                    {"FILE:12: number out of range: 99999999999"},
                    true},
        parser_case{"value_out_of_range",
                    text_file(replaced(expected_sqlite_report(), "SQL_C_SHORT: x is <1> with orind 1", "SQL_C_SHORT: x is <1> with orind -2147483649")),
                    2,
                    {"FILE:24: number out of range: -2147483649"},
                    true},
        // Bytes of a driver's message that are not UTF-8.
        parser_case{"latin1_message",
                    text_file(replaced(POSTGRESQL, "syntax error at", "syntax \xe9rror \xff at")),
                    0,
                    {},
                    true,
                    [](const std::filesystem::path &dir, const run_result &run, const varnel_report::report &) {
                        const std::string raw = read_text(dir / "report.json");
                        EXPECT_NE(raw.find("syntax \\u00e9rror \\u00ff at"), std::string::npos);
                        nlohmann::json json = nlohmann::json::parse(raw);
                        EXPECT_EQ(json["runs"][0]["setup_failures"][0]["records"][0]["message"],
                                  "ERROR: syntax \u00e9rror \u00ff at or near \"`\";\nError while executing the query");
                        // The printed matrix shows such a byte as a visible escape of four
                        // characters, and the HTML page does the same inside a span of its own, so
                        // neither output carries the invalid byte.
                        EXPECT_NE(run.out.find("SQL not accepted: 42601 ERROR: syntax \\xE9rror \\xFF at or near"),
                                  std::string::npos)
                            << run.out;
                        const std::string page = read_text(dir / "report.html");
                        EXPECT_NE(page.find("syntax <span class=\"byte\">\\xE9</span>rror <span "
                                            "class=\"byte\">\\xFF</span> at"),
                                  std::string::npos);
                    }},
        parser_case{"many_lines_varnel_never_prints",
                    [](const std::filesystem::path &dir) {
                        std::string text = expected_sqlite_report();
                        for (int i = 0; i < 25; i++)
                            text = with_line(text, 21, "noise");
                        write_text(dir / "report.txt", text);
                        return (dir / "report.txt").string();
                    },
                    2,
                    {"FILE:21: varnel never prints this line: noise", "FILE:22: varnel never prints this line: noise",
                     "FILE:23: varnel never prints this line: noise", "FILE:24: varnel never prints this line: noise",
                     "FILE:25: varnel never prints this line: noise", "FILE:26: varnel never prints this line: noise",
                     "FILE:27: varnel never prints this line: noise", "FILE:28: varnel never prints this line: noise",
                     "FILE:29: varnel never prints this line: noise", "FILE:30: varnel never prints this line: noise",
                     "FILE: 15 more lines varnel never prints"},
                    true},
        parser_case{"cut_inside_a_message",
                    text_file(POSTGRESQL.substr(0, POSTGRESQL.find("Error while executing the query"))),
                    2,
                    {"FILE:7: the report stops here, cut short"},
                    true},
        parser_case{"directory",
                    [](const std::filesystem::path &dir) { return dir.string(); },
                    2,
                    {"FILE: cannot read: Is a directory"},
                    false},
        parser_case{"missing_file",
                    [](const std::filesystem::path &dir) { return (dir / "missing.txt").string(); },
                    2,
                    {"FILE: cannot read: No such file or directory"},
                    false},
        parser_case{"another_program",
                    [](const std::filesystem::path &dir) {
                        std::string text;
                        // None of these lines resembles a report. However many there are, the
                        // answer must be the one message that this is not a report, without a list
                        // of unknown lines.
                        for (int i = 0; i < 1492; i++)
                            text += fmt::format("drwxr-xr-x  2 root root 4096 Jan  1 00:00 folder{}\n", i);
                        write_text(dir / "listing.txt", text);
                        return (dir / "listing.txt").string();
                    },
                    2,
                    {"FILE: not a varnel report"},
                    false},
        parser_case{"a_line_of_another_program", text_file("Hello, world\n"), 2, {"FILE: not a varnel report"}, false}),
    [](const testing::TestParamInfo<parser_case> &paramInfo) { return std::string(paramInfo.param.label); });

TEST(Report, AFileItMayNotReadIsNamedWithTheReason)
{
    // The permission bits do not stop root from reading, so the failure tested here could not be
    // produced.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    std::filesystem::path dir = make_test_dir("parser_unreadable");
    write_text(dir / "report.txt", expected_sqlite_report());
    // If the mode could not be changed the file would stay readable and the expectations below
    // would mean nothing, hence the ASSERT.
    ASSERT_EQ(chmod((dir / "report.txt").c_str(), 0), 0);
    run_result run = run_report({"run=" + (dir / "report.txt").string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, (dir / "report.txt").string() + ": cannot read: Permission denied\n");
    EXPECT_EQ(run.out, "");
}

// A number of a report line beyond an int's range is an input error naming
// its line, and never a value of a cell: a row of such a number leaves its
// cell not measured, a record's native code is left out; either is said
// once.
TEST(Report, ANumberOutOfRangeIsAnErrorAndNeverAValue)
{
    // Twenty digits exceed even an unsigned 64-bit integer, whose largest value is
    // 18446744073709551615, so reading into a wider type before checking the range is not enough.
    // The cases above cover the nearer limits: 99999999999 fits 64 bits but no int, and
    // -2147483649 is one below the smallest int.
    const std::string HUGE_NUMBER = "99999999999999999999";
    struct range_case {
        const char *label;
        std::string from, to; // the first line from becomes to
        std::string shown;    // the number as the error names it
        std::string cellType; // "" where no cell's verdict changes
    };
    for (const range_case &c : std::vector<range_case>{
             {"row_value", "SQL_C_TINYINT: x is <0> with orind 1",
              "SQL_C_TINYINT: x is <" + HUGE_NUMBER + "> with orind 1", HUGE_NUMBER, "SQL_C_TINYINT"},
             {"row_indicator", "SQL_C_SHORT: x is <1> with orind 1", "SQL_C_SHORT: x is <1> with orind -" + HUGE_NUMBER,
              "-" + HUGE_NUMBER, "SQL_C_SHORT"},
             {"native_code", "Native Error Code: -1", "Native Error Code: " + HUGE_NUMBER, HUGE_NUMBER, ""}}) {
        std::string text = expected_sqlite_report();
        // The line end is part of the search so that the match must reach the end of its line:
        // "orind 1" does not match the start of "orind 12".
        const size_t at = text.find(c.from + "\n");
        ASSERT_NE(at, std::string::npos) << c.label;
        text.replace(at, c.from.size(), c.to);
        // Line ends before the match, plus one. With 23 of them the changed line is number 24. The
        // replacement starts at this offset, so the count is the same before and after it.
        const size_t line =
            static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
        const varnel_report::report parsed = parse_report("run", "run.txt", text);
        // Comparing the whole list also proves that the number is reported once and causes no
        // second error elsewhere.
        EXPECT_EQ(parsed.errors,
                  std::vector<std::string>{fmt::format("run.txt:{}: number out of range: {}", line, c.shown)})
            << c.label;
        auto all = judgements(parsed);
        if (!c.cellType.empty()) {
            // The value in the original row tells the pass: a row with <1> belongs to the true
            // pass and one with <0> to the false pass. Thus row_value looks at the false cell and
            // row_indicator at the true one.
            const bool truePass = c.from.find("<1>") != std::string::npos;
            const varnel_report::judgement &j = all[where(phase::c_type, truePass, c.cellType)];
            EXPECT_EQ(j.result, varnel_report::verdict::not_measured) << c.label;
            EXPECT_EQ(j.text, fmt::format("report line {} unreadable", line)) << c.label;
        } else {
            const varnel_report::judgement &j = all[where(phase::c_type, true, "SQL_C_NUMERIC")];
            ASSERT_NE(j.source, nullptr);
            ASSERT_FALSE(j.source->failures.empty());
            ASSERT_FALSE(j.source->failures[0].records.empty());
            // The code is absent rather than zero or a clipped number, which could be mistaken for
            // one that the driver gave. The cell's text stays as it was, since it rests on the
            // step and the SQLSTATE.
            EXPECT_FALSE(j.source->failures[0].records[0].native.has_value()) << c.label;
            EXPECT_EQ(j.text, "insert 07009") << c.label;
        }
    }
}

// A baseline file and the error it must cause. Empty content means that no file is written at all,
// which is how the case of the missing baseline is made.
struct bad_baseline {
    const char *label;
    std::string content;
    std::string error; // after "FILE"
};

std::ostream &operator<<(std::ostream &out, const bad_baseline &c)
{
    return out << c.label;
}

class BadBaseline : public testing::TestWithParam<bad_baseline> {};

// The report handed over is the expected one for sqlite, so the baseline is the input under test.
// Status 2 has to come with exactly one error line and an empty stdout: the matrix is not printed
// even though the report itself can be read.
TEST_P(BadBaseline, IsNamedWithWhereItGoesWrong)
{
    const bad_baseline &c = GetParam();
    std::filesystem::path dir = make_test_dir(std::string("parser_baseline_") + c.label);
    const std::string baseline = (dir / "baseline.json").string();
    if (!c.content.empty())
        write_text(baseline, c.content);
    run_result run =
        run_report({"sqlite=" + (expected_dir() / "sqlite.txt").string(), "--check", "--baseline", baseline});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, baseline + c.error + "\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Report, BadBaseline,
    testing::Values(
        bad_baseline{"missing", "", ": cannot read the baseline: No such file or directory"},
        bad_baseline{"not_json", "{\"deviations\": [\n  {\"run\": \"sqlite\",\n  }\n]}\n",
                     ":3:3: not JSON: syntax error while parsing object key - unexpected '}'; expected string literal"},
        bad_baseline{"not_utf8", "{\"deviations\": [\"\xe9\"]}",
                     ":1:19: not JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last "
                     "read: '\"\\xE9\"'"},
        bad_baseline{"no_list", "{\"known\": []}", ": not a baseline: want {\"deviations\": [...]}"},
        bad_baseline{"entry_of_numbers", "{\"deviations\": [{\"run\": 1, \"where\": 2, \"finding\": 3}]}",
                     ": deviation 1 lacks run, where or finding as text"}),
    [](const testing::TestParamInfo<bad_baseline> &paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
} // namespace varnel_test
