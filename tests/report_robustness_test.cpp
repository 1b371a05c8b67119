// varnel-report on damaged reports: every prefix of each expected report
// and a fixed-seed set of byte flips and line swaps. Each is read, judged
// and written in every form without an exception (the sanitized build
// watches the memory), and through the binary a sample of them ends with
// status 0, 1 or 2, never with a signal.
#include "reading/model.h"
#include "support/report_run.h"
#include "writing/output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>

namespace varnel_test {
namespace {

// Under AddressSanitizer a parse costs a hundred times as much: there the
// prefixes are those after each line and one cut inside each line, and
// every tenth of those after a line is written out.
const bool SANITIZED = tree().sanitized;

constexpr std::uint32_t SEED = 20261222;
constexpr int DAMAGED_REPORTS = 300;
// One in this many of the damaged reports also goes through the binary.
constexpr int THROUGH_THE_BINARY = 30;

struct named_text {
    std::string name;
    std::string text;
};

// A report names itself in a test's name and its failure.
void PrintTo(const named_text &report, std::ostream *out)
{
    *out << report.name;
}

std::vector<named_text> expected_reports()
{
    std::vector<named_text> reports;
    for (const auto &entry : std::filesystem::directory_iterator(expected_dir())) {
        if (entry.path().extension() == ".txt")
            reports.push_back({entry.path().filename().string(), read_text(entry.path())});
    }
    std::sort(reports.begin(), reports.end(), [](const named_text &a, const named_text &b) { return a.name < b.name; });
    // The builds' reports of a mode are often the same text: each text once.
    std::vector<named_text> distinct;
    for (named_text &report : reports) {
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const named_text &other) { return other.text == report.text; }))
            distinct.push_back(std::move(report));
    }
    return distinct;
}

// Reads and judges the text; with `written`, writes it out in every form,
// the Markdown as both builds of one data source, so that the comparison
// of the builds runs too.
// Fails on an exception; nlohmann's dump throws on text that is no UTF-8.
testing::AssertionResult survives(const std::string &text, bool written)
{
    try {
        const varnel_report::report run = varnel_report::parse_report("r-x64", "r.txt", text);
        const varnel_report::assessment judged = varnel_report::assess(run);
        if (judged.cells.size() != varnel_report::matrix_rows().size())
            return testing::AssertionFailure() << "not every cell is judged";
        if (!written)
            return testing::AssertionSuccess();
        varnel_report::report other = run;
        other.label = "r-x86";
        const std::vector<varnel_report::report> runs = {run, other};
        const varnel_report::baseline_findings baseline;
        const std::string markdown = varnel_report::markdown(runs, baseline);
        const std::string page = varnel_report::html({run}, baseline, ".");
        const std::string junit = varnel_report::junit(runs, baseline);
        const std::string json = varnel_report::to_json({run}).dump(2, ' ', true);
        if (markdown.find("| phase | pass | type |") == std::string::npos || !page.ends_with("</html>\n") ||
            !json.ends_with("}") || !junit.ends_with("</testsuites>\n"))
            return testing::AssertionFailure() << "an output is incomplete";
    } catch (const std::exception &error) {
        return testing::AssertionFailure() << error.what();
    }
    return testing::AssertionSuccess();
}

std::string damaged(const std::vector<named_text> &reports, std::mt19937 *random, std::string *how)
{
    const named_text &base = reports[(*random)() % reports.size()];
    std::string text = base.text;
    *how = base.name;
    const unsigned changes = 1 + (*random)() % 4;
    for (unsigned i = 0; i < changes; i++) {
        if ((*random)() % 2 == 0) {
            const size_t at = (*random)() % text.size();
            const auto byte = static_cast<char>((*random)() % 256);
            *how += fmt::format(", byte {} to {}", at, static_cast<int>(static_cast<unsigned char>(byte)));
            text[at] = byte;
            continue;
        }
        std::vector<std::string> lines = split_lines(text);
        const size_t a = (*random)() % lines.size();
        const size_t b = (*random)() % lines.size();
        *how += fmt::format(", lines {} and {} swapped", a + 1, b + 1);
        std::swap(lines[a], lines[b]);
        text.clear();
        for (const std::string &line : lines)
            text += line + "\n";
    }
    return text;
}

void through_the_binary(const std::string &text, const std::string &how, const std::string &name)
{
    std::filesystem::path dir = make_test_dir("robustness_" + name);
    write_text(dir / "report.txt", text);
    run_result run =
        run_report({"r-x64=" + (dir / "report.txt").string(), "r-x86=" + (dir / "report.txt").string(), "--check",
                    "--json", (dir / "report.json").string(), "--html", (dir / "report.html").string()});
    EXPECT_FALSE(run.timedOut) << how;
    EXPECT_EQ(run.signal, 0) << how;
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1 || run.exitStatus == 2) << how << ": " << run.exitStatus;
    if (run.exitStatus != 2 || std::filesystem::exists(dir / "report.json")) {
        EXPECT_FALSE(nlohmann::json::parse(read_text(dir / "report.json"), nullptr, false).is_discarded()) << how;
    }
}

// The lengths of the prefixes to try: every length, or (sanitized) each
// line's end and a point inside each line.
std::vector<size_t> prefix_lengths(const std::string &text, std::mt19937 *random)
{
    std::vector<size_t> lengths;
    size_t start = 0;
    lengths.push_back(0);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (SANITIZED) {
            lengths.push_back(start + 1 + (*random)() % (end - start));
            lengths.push_back(end);
        } else {
            for (size_t length = start + 1; length <= end; length++)
                lengths.push_back(length);
        }
        start = end;
    }
    return lengths;
}

// Cut short anywhere; written out in every form when cut after a line.
// One test a report, so that the reports' prefixes, the longest work of
// the suite, spread over the machine's cores.
class ReportRobustnessPrefixes : public testing::TestWithParam<named_text> {};

TEST_P(ReportRobustnessPrefixes, EveryPrefixOfTheExpectedReport)
{
    const named_text &report = GetParam();
    std::mt19937 random(SEED);
    size_t inputs = 0;
    size_t linesWritten = 0;
    for (size_t length : prefix_lengths(report.text, &random)) {
        const bool afterALine = length == 0 || report.text[length - 1] == '\n';
        const bool written = afterALine && (!SANITIZED || linesWritten++ % 10 == 0);
        ASSERT_TRUE(survives(report.text.substr(0, length), written)) << report.name << " cut after byte " << length;
        inputs++;
    }
    const size_t half = report.text.size() / 2;
    through_the_binary(report.text.substr(0, half), report.name + " cut after byte " + std::to_string(half),
                       "prefix_" + report.name);
    // Every byte's prefix; sanitized, each line's end and one cut inside it.
    const auto lines = static_cast<size_t>(std::count(report.text.begin(), report.text.end(), '\n')) +
                       (report.text.ends_with('\n') ? 0U : 1U);
    EXPECT_EQ(inputs, SANITIZED ? 1 + 2 * lines : report.text.size() + 1) << report.name;
    EXPECT_GT(lines, 20U) << report.name;
}

INSTANTIATE_TEST_SUITE_P(Expected, ReportRobustnessPrefixes, testing::ValuesIn(expected_reports()),
                         [](const testing::TestParamInfo<named_text> &paramInfo) {
                             std::string name = paramInfo.param.name.substr(0, paramInfo.param.name.rfind('.'));
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             return name;
                         });

TEST(ReportRobustness, ByteFlipsAndLineSwaps)
{
    const std::vector<named_text> reports = expected_reports();
    ASSERT_FALSE(reports.empty());
    std::mt19937 random(SEED);
    for (int i = 0; i < DAMAGED_REPORTS; i++) {
        std::string how;
        const std::string text = damaged(reports, &random, &how);
        ASSERT_TRUE(survives(text, true)) << how;
        if (i % THROUGH_THE_BINARY == 0)
            through_the_binary(text, how, "damaged_" + std::to_string(i));
    }
}

} // namespace
} // namespace varnel_test
