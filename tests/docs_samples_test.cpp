// The samples of README.md and docs/ held against the programs: each line
// of a report sample is one that varnel prints, with line numbers masked
// as in the expected reports, and each script, option and command that a
// sample or a code span names exists.
#include "support/report_run.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

using namespace varnel_test;

namespace {

// An indented code block of a page: its first line's number and its lines,
// their common indent taken off.
struct docs_block {
    std::string page;
    size_t line = 0;
    std::vector<std::string> lines;
};

std::vector<std::filesystem::path> docs_pages()
{
    std::vector<std::filesystem::path> pages = {source_dir() / "README.md"};
    for (const auto &entry : std::filesystem::directory_iterator(source_dir() / "docs")) {
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    }
    std::sort(pages.begin() + 1, pages.end());
    return pages;
}

std::vector<std::string> text_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

size_t indent_of(const std::string &line)
{
    return line.find_first_not_of(' ');
}

// The indented blocks of Markdown: after a blank line, each line indented
// by four blanks or more (or blank), outside fenced blocks.
std::vector<docs_block> docs_blocks(const std::filesystem::path &page)
{
    const std::vector<std::string> lines = text_lines(read_text(page));
    std::vector<docs_block> blocks;
    bool fenced = false;
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].starts_with("```"))
            fenced = !fenced;
        if (fenced || !lines[i].starts_with("    ") || (i > 0 && !lines[i - 1].empty())) {
            i++;
            continue;
        }
        docs_block block{page.filename().string(), i + 1, {}};
        for (; i < lines.size() && (lines[i].starts_with("    ") || lines[i].empty()); i++) {
            if (lines[i].find_first_not_of(' ') != std::string::npos)
                block.lines.push_back(lines[i]);
        }
        size_t indent = std::string::npos;
        for (const std::string &line : block.lines)
            indent = std::min(indent, indent_of(line));
        for (std::string &line : block.lines)
            line.erase(0, indent);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// A line as the comparison takes it: line numbers masked, and the data
// source a run connects to left out.
std::string sample_form(const std::string &line)
{
    if (line.starts_with("connecting to "))
        return "connecting to DSN";
    return mask_lines(line);
}

void add_printed(std::set<std::string> &printed, const std::string &report)
{
    for (const std::string &line : text_lines(report))
        printed.insert(sample_form(line));
}

// The first word of a line, up to its first blank.
std::string first_word(const std::string &line)
{
    return line.substr(0, line.find(' '));
}

} // namespace

// What varnel prints: the expected reports of the three drivers, and runs
// against the scripted driver in every mode and with the faults that only a
// faulty driver shows (a write into a name or past a value, a refused
// prepare). A line of a sample block that begins as some printed line
// begins ("Inserting", "SQL_C_SHORT:", "Edge", "portable", ...) must be one
// of them.
TEST(DocsSamples, EachReportLineOfASampleIsOneVarnelPrints)
{
    std::set<std::string> printed;
    for (const auto &entry : std::filesystem::directory_iterator(expected_dir()))
        add_printed(printed, read_text(entry.path()));
    struct scripted_case {
        const char *label;
        nlohmann::json faults;
        std::vector<std::string> args;
    };
    const std::vector<scripted_case> runs = {
        {"default", nlohmann::json::array(), {}},
        {"edges", nlohmann::json::array(), {"--edges", "--sentinels"}},
        {"describe", nlohmann::json::array(), {"--describe"}},
        {"prepare", nlohmann::json::array(), {"--prepare"}},
        {"arrays", nlohmann::json::array(), {"--arrays", "--sentinels"}},
        {"bindcol", nlohmann::json::array(), {"--bindcol"}},
        {"portable", nlohmann::json::array(), {"--portable"}},
        {"all_types", nlohmann::json::array(), {"--all-types", "--edges"}},
        {"write_into_a_name",
         nlohmann::json::array(
             {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 3}, {"write_name", 4}}}),
         {"--sentinels"}},
        {"write_past_a_short",
         nlohmann::json::array(
             {{{"call", "SQLExecDirect"}, {"statement", INSERT}, {"occurrence", 3}, {"write_past", 2}}}),
         {"--sentinels"}},
        {"prepare_refused", nlohmann::json::array({fault_at("SQLPrepare", 1, SQL_ERROR)}), {"--prepare"}},
    };
    for (const scripted_case &c : runs) {
        scripted_result run = run_scripted(std::string("docs_samples_") + c.label, c.faults, c.args, {}, false);
        ASSERT_EQ(run.run.exitStatus, 0) << c.label << ": " << run.run.err;
        add_printed(printed, run.run.out);
    }
    std::set<std::string> openers;
    for (const std::string &line : printed) {
        if (!line.empty())
            openers.insert(first_word(line));
    }
    size_t samples = 0;
    size_t checked = 0;
    for (const std::filesystem::path &page : docs_pages()) {
        for (const docs_block &block : docs_blocks(page)) {
            bool sample = false;
            for (const std::string &line : block.lines) {
                if (openers.count(first_word(line)) == 0)
                    continue;
                sample = true;
                checked++;
                EXPECT_EQ(printed.count(sample_form(line)), 1U)
                    << block.page << ":" << block.line << ": varnel prints no such line: " << line;
            }
            samples += sample ? 1U : 0U;
        }
    }
    // The docs' report samples: the first looks of README.md and
    // reading-the-report.md, and the lines of each mode's page.
    EXPECT_GE(samples, 20U);
    EXPECT_GE(checked, 60U);
}

// Each command that a sample or a code span gives (varnel, varnel32,
// varnel-report, varnel-info, scripts/NAME, tests/scripts/NAME): its
// program exists, and each option it is given is one the program's --help
// names; each subcommand of scripts/servers or scripts/fresh-root too.
TEST(DocsSamples, EachScriptOptionAndCommandNamedExists)
{
    const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
    std::map<std::string, std::string> helps;
    auto help_of = [&](const std::string &program) -> const std::string & {
        auto known = helps.find(program);
        if (known != helps.end())
            return known->second;
        std::vector<std::string> argv;
        if (program == "varnel" || program == "varnel32")
            argv = {varnel_binary(), "--help"};
        else if (program == "varnel-report")
            argv = {report_binary(), "--help"};
        else if (program == "varnel-info")
            argv = {tree().varnelInfo, "--help"};
        else
            argv = {"/bin/bash", (source_dir() / program).string(), "--help"};
        run_result run = run_program(argv, env);
        EXPECT_EQ(run.exitStatus, 0) << program << " --help: " << run.err;
        return helps.emplace(program, run.out + run.err).first->second;
    };
    // A command: an optional build path, the program, then its words up to
    // a comment, a pipe, a redirection or the next command.
    static const std::regex command(
        R"re((?:^|[\s`(])(?:build/x(?:64|86)/(?:src/(?:report|info)/)?)?((?:tests/)?scripts/[a-z0-9-]+(?:\.sh)?|varnel(?:32|-report|-info)?)\b([^`#|;&>]*))re");
    static const std::regex option(R"re((?:^|\s)(--[a-z][a-z0-9-]*))re");
    static const std::regex word(R"re(\S+)re");
    size_t commands = 0;
    size_t options = 0;
    for (const std::filesystem::path &page : docs_pages()) {
        std::vector<std::pair<size_t, std::string>> texts; // a line's number, a command's text
        const std::vector<std::string> lines = text_lines(read_text(page));
        for (const docs_block &block : docs_blocks(page)) {
            for (size_t k = 0; k < block.lines.size(); k++)
                texts.emplace_back(block.line + k, block.lines[k]);
        }
        static const std::regex span("`([^`]+)`");
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].starts_with("    "))
                continue;
            for (std::sregex_iterator it(lines[i].begin(), lines[i].end(), span), end; it != end; ++it)
                texts.emplace_back(i + 1, (*it)[1].str());
        }
        for (const auto &[number, text] : texts) {
            for (std::sregex_iterator it(text.begin(), text.end(), command), end; it != end; ++it) {
                const std::string program = (*it)[1];
                const std::string rest = (*it)[2];
                const std::string where = page.filename().string() + ":" + std::to_string(number) + ": ";
                if (program.find("scripts/") != std::string::npos) {
                    EXPECT_TRUE(std::filesystem::exists(source_dir() / program)) << where << "no " << program;
                    if (!std::filesystem::exists(source_dir() / program))
                        continue;
                }
                commands++;
                for (std::sregex_iterator o(rest.begin(), rest.end(), option); o != end; ++o) {
                    const std::string name = (*o)[1];
                    if (name == "--help")
                        continue; // every program's; help_of asks for it

                    options++;
                    if (program.starts_with("tests/"))
                        continue; // a test script takes no options of its own
                    EXPECT_NE(help_of(program).find(name), std::string::npos)
                        << where << program << " has no option " << name << ": " << text;
                }
                // scripts/servers up, scripts/fresh-root deb: the
                // subcommand is in the usage.
                if (program == "scripts/servers" || program == "scripts/fresh-root") {
                    std::smatch sub;
                    if (std::regex_search(rest, sub, word) && std::regex_match(sub.str(), std::regex("[a-z][a-z-]*"))) {
                        EXPECT_NE(help_of(program).find(sub.str()), std::string::npos)
                            << where << program << " has no command " << sub.str();
                    }
                }
            }
        }
    }
    EXPECT_GE(commands, 40U);
    EXPECT_GE(options, 30U);
}
