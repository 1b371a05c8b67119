// varnel-report's Paths section on runs of the scripted driver made directly
// and with --prepare, one fault script for both: the SQLPrepare or
// SQLExecute of one row fails, which only the prepared path calls. A pair
// that agrees is one line and no finding; a pair that differs is a finding
// of the prepared run in the summary, --check, the baseline, JSON, JUnit and
// the page, and --repro writes the prepared form of its cell, which the
// scripted driver answers as the report showed; runs without a direct
// partner of their data source, build and other modes have no section.
#include "judging/paths.h"
#include "judging/summary.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "support/repro_run.h"
#include "support/scripted_run.h"
#include "writing/output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel_test {
namespace {

const std::string SHORT_TRUE = "C type as SQL_BIT / TRUE / SQL_C_SHORT";

// A fault of one call for the row named w, answered SQL_ERROR with state.
nlohmann::json row_call_fault(const char *call, const char *w, const char *state)
{
    return {{"call", call},
            {"w", w},
            {"occurrence", 1},
            {"rc", SQL_ERROR},
            {"diag", nlohmann::json::array({{{"state", state}, {"message", "refused on this path"}}})}};
}

// The report of a run against the scripted driver with these faults.
std::string scripted_report(const std::string &name, const nlohmann::json &faults, const std::vector<std::string> &args)
{
    const scripted_result made = run_scripted(name, faults, args);
    expect_clean_exit(made.run);
    return made.run.out;
}

// The direct run d-x64 and the prepared run p-x64 of one fault script.
std::vector<varnel_report::report> direct_and_prepared(const std::string &name, const nlohmann::json &faults,
                                                       const std::vector<std::string> &modes = {})
{
    std::vector<std::string> prepared = modes;
    prepared.insert(prepared.begin(), "--prepare");
    std::vector<varnel_report::report> runs = {
        varnel_report::parse_report("d-x64", "d.txt", scripted_report(name + "_direct", faults, modes)),
        varnel_report::parse_report("p-x64", "p.txt", scripted_report(name + "_prepared", faults, prepared))};
    for (const varnel_report::report &run : runs)
        EXPECT_TRUE(run.errors.empty()) << run.label << ": " << run.errors.front();
    return runs;
}

bool has_finding(const std::vector<varnel_report::finding_key> &findings, const varnel_report::finding_key &key)
{
    return std::any_of(findings.begin(), findings.end(), [&](const varnel_report::finding_key &f) {
        return f.run == key.run && f.where == key.where && f.finding == key.finding;
    });
}

size_t path_finding_count(const std::vector<varnel_report::finding_key> &findings)
{
    return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [](const varnel_report::finding_key &f) {
        return f.where.starts_with("paths / ");
    }));
}

// A sound driver converts alike on both paths: the section says so in one
// line, and no finding, no JUnit failure comes of the pair.
TEST(ReportPaths, APairThatAgreesIsOneLine)
{
    const std::vector<varnel_report::report> runs = direct_and_prepared("paths_agree", nlohmann::json::array());
    const std::vector<varnel_report::assessment> judged = varnel_report::assess_all(runs);
    const std::vector<varnel_report::path_pair> pairs = varnel_report::path_pairs(judged);
    ASSERT_EQ(pairs.size(), 1U);
    EXPECT_EQ(pairs[0].direct->run->label, "d-x64");
    EXPECT_EQ(pairs[0].other->run->label, "p-x64");
    EXPECT_TRUE(pairs[0].differences.empty());
    EXPECT_EQ(pairs[0].compared, varnel_report::matrix_rows().size());
    EXPECT_EQ(path_finding_count(varnel_report::all_findings(runs)), 0U);

    const std::string markdown = varnel_report::markdown(runs, {});
    const size_t section = markdown.find("## Paths\n\n");
    ASSERT_NE(section, std::string::npos) << markdown;
    const std::string body = markdown.substr(section + 10, markdown.find("\n## ", section + 1) - section - 10);
    EXPECT_EQ(body, "The paths agree in every place both runs reached: p-x64 (prepared) against d-x64 (direct), "
                    "dorvane_test.\n");
    EXPECT_NE(markdown.find(".\n1 pair of paths: 0 places differ by path"), std::string::npos) << markdown;

    const nlohmann::json json = varnel_report::to_json(runs);
    ASSERT_EQ(json["paths"].size(), 1U);
    EXPECT_EQ(json["paths"][0]["path"], "--prepare");
    EXPECT_EQ(json["paths"][0]["differences"], nlohmann::json::array());
    const std::string junit = varnel_report::junit(runs, {});
    EXPECT_NE(junit.find(fmt::format("<testsuite name=\"p-x64 paths against d-x64\" tests=\"{}\" failures=\"0\"",
                                     varnel_report::matrix_rows().size())),
              std::string::npos)
        << junit;
}

// A path that only the prepared run takes fails for one row: the cell of
// that row differs, and nothing else does.
struct differing_case {
    const char *label;
    nlohmann::json fault;
    const char *prepared; // the prepared run's cell, as the matrix shows it
    size_t executed;      // the statements its program executes: the select, and the insert its prepare took
};

const differing_case DIFFERING[] = {
    {"execute", row_call_fault("SQLExecute", "SQL_C_SHORT", "22001"), "insert 22001", 2},
    {"prepare", row_call_fault("SQLPrepare", "SQL_C_SHORT", "HY000"), "prepare HY000", 1},
};

// The report with its data source renamed.
std::string replaced_source(std::string text)
{
    const std::string from = "connecting to dorvane_test\n";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, from.size(), "connecting to elsewhere\n");
    return text;
}

// The difference in every form: a finding of the prepared run that fails
// --check on its own, is written into a baseline and accepted from it, and
// shows in the JSON, JUnit and the page.
TEST(ReportPaths, APreparedInsertThatFailsIsAFinding)
{
    for (const differing_case &c : DIFFERING) {
        SCOPED_TRACE(c.label);
        const std::vector<varnel_report::report> runs =
            direct_and_prepared(std::string("paths_differ_") + c.label, nlohmann::json::array({c.fault}));
        const std::string finding = fmt::format("direct 1/1, prepared {}", c.prepared);
        const varnel_report::finding_key key{"p-x64", "paths / " + SHORT_TRUE, finding};
        const std::vector<varnel_report::finding_key> findings = varnel_report::all_findings(runs);
        EXPECT_TRUE(has_finding(findings, key));
        EXPECT_EQ(path_finding_count(findings), 1U);

        const std::string markdown = varnel_report::markdown(runs, {});
        EXPECT_NE(markdown.find("### p-x64 (prepared) against d-x64 (direct), dorvane_test"), std::string::npos);
        EXPECT_NE(markdown.find(fmt::format("| {} | 1/1 | ✗ {} |", SHORT_TRUE, c.prepared)), std::string::npos)
            << markdown;
        EXPECT_NE(markdown.find(fmt::format("- p-x64: paths / {}: {}", SHORT_TRUE, finding)), std::string::npos);
        EXPECT_NE(markdown.find(".\n1 pair of paths: 1 place differs by path"), std::string::npos);
        EXPECT_NE(varnel_report::html(runs, {}, ".").find("<h2 id=\"section-paths\">Paths</h2>"), std::string::npos);

        const nlohmann::json json = varnel_report::to_json(runs);
        ASSERT_EQ(json["paths"].size(), 1U);
        const nlohmann::json &differences = json["paths"][0]["differences"];
        ASSERT_EQ(differences.size(), 1U);
        EXPECT_EQ(differences[0]["where"], key.where);
        EXPECT_EQ(differences[0]["direct"], "1/1");
        EXPECT_EQ(differences[0]["prepared"], c.prepared);
        EXPECT_EQ(differences[0]["prepared_verdict"], "deviation");
        EXPECT_EQ(differences[0]["finding"], finding);
        const nlohmann::json &listed = json["runs"][1]["findings"];
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const nlohmann::json &f) {
            return f["where"] == key.where && f["finding"] == finding;
        }));

        const std::string junit = varnel_report::junit(runs, {});
        EXPECT_NE(junit.find("<testsuite name=\"p-x64 paths against d-x64\""), std::string::npos);
        EXPECT_NE(junit.find(fmt::format("<failure message=\"{}\" type=\"deviation\">", finding)), std::string::npos)
            << junit;

        // Through the binary: --check fails on the difference alone, once the
        // prepared run's own deviation is known; the baseline it writes holds
        // the difference, and --check takes that baseline as it is.
        const std::filesystem::path dir = make_test_dir(std::string("paths_check_") + c.label);
        write_text(dir / "d.txt",
                   scripted_report(std::string("paths_check_direct_") + c.label, nlohmann::json::array({c.fault}), {}));
        write_text(dir / "p.txt", scripted_report(std::string("paths_check_prepared_") + c.label,
                                                  nlohmann::json::array({c.fault}), {"--prepare"}));
        const std::string d = "d-x64=" + (dir / "d.txt").string();
        const std::string p = "p-x64=" + (dir / "p.txt").string();
        run_result written = run_report({d, p, "--check", "--write-baseline", (dir / "baseline.json").string()});
        EXPECT_EQ(written.exitStatus, 1) << written.err;
        nlohmann::json baseline = nlohmann::json::parse(read_text(dir / "baseline.json"));
        const nlohmann::json &entries = baseline["deviations"];
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const nlohmann::json &e) {
                                    return e["run"] == "p-x64" && e["where"] == key.where && e["finding"] == finding;
                                }),
                  1);
        EXPECT_EQ(run_report({d, p, "--check", "--baseline", (dir / "baseline.json").string()}).exitStatus, 0);

        nlohmann::json withoutPaths = {{"deviations", nlohmann::json::array()}};
        for (const nlohmann::json &e : entries) {
            if (!e["where"].get<std::string>().starts_with("paths / "))
                withoutPaths["deviations"].push_back(e);
        }
        ASSERT_EQ(withoutPaths["deviations"].size() + 1, entries.size());
        write_text(dir / "no-paths.json", withoutPaths.dump());
        run_result unknown = run_report({d, p, "--check", "--baseline", (dir / "no-paths.json").string()});
        EXPECT_EQ(unknown.exitStatus, 1);
        EXPECT_EQ(unknown.err, fmt::format("varnel-report: --check failed: 1 new finding, the first p-x64: {}: {}\n",
                                           key.where, finding));
        EXPECT_TRUE(varnel_report::in_baseline({{varnel_report::baseline_form(key), "reviewed"}}, key));
        const std::string knownJunit = varnel_report::junit(runs, {{varnel_report::baseline_form(key), "reviewed"}});
        EXPECT_NE(knownJunit.find("known deviation, in the baseline: reviewed (" + finding + ")"), std::string::npos);
    }
}

// A prepared run beside no direct run of its data source, build and other
// modes gets no section, no count, no JSON key and no suite.
// The array path pairs the same way: MariaDB's block cursor never writes
// the indicator of a row that is not NULL, which its single-row SQLGetData
// path does; every cell the two read alike agrees, and the crashed
// SQL_C_CHAR array leaves its TRUE row unread.
TEST(ReportPaths, AnArraysRunPairsWithItsSingleRowRun)
{
    std::vector<varnel_report::report> runs;
    for (const char *file : {"mariadb.txt", "mariadb-arrays.txt"})
        runs.push_back(varnel_report::parse_report(file, file, read_text(expected_dir() / file)));
    const std::vector<varnel_report::path_pair> pairs = varnel_report::path_pairs(varnel_report::assess_all(runs));
    ASSERT_EQ(pairs.size(), 1U);
    EXPECT_EQ(std::string(pairs[0].kind->option), "--arrays");
    EXPECT_EQ(pairs[0].other->run->label, "mariadb-arrays.txt");
    std::map<std::string, std::string> findings;
    for (const varnel_report::path_difference &d : pairs[0].differences)
        findings[d.place] = d.finding;
    EXPECT_EQ(findings.at("C type as SQL_BIT / TRUE / SQL_C_SHORT"), "direct 1/1, on arrays 1/0 indicator 0");
    EXPECT_EQ(findings.at("C type as SQL_BIT / TRUE / SQL_C_CHAR"), "direct 1/1, on arrays no row read back");
    EXPECT_EQ(findings.at("SQL_C_BIT as SQL type / FALSE / SQL_BIT"), "direct 0/1, on arrays 0/0 indicator 0");
}

TEST(ReportPaths, RunsWithoutAPartnerHaveNoSection)
{
    const nlohmann::json none = nlohmann::json::array();
    const std::string direct = scripted_report("paths_alone_direct", none, {});
    const std::string edges = scripted_report("paths_alone_edges", none, {"--edges"});
    const std::string prepared = scripted_report("paths_alone_prepared", none, {"--prepare"});
    const std::string other = replaced_source(direct);
    struct alone_case {
        const char *label;
        std::vector<varnel_report::report> runs;
    };
    const alone_case CASES[] = {
        {"other build",
         {varnel_report::parse_report("d-x86", "d.txt", direct),
          varnel_report::parse_report("p-x64", "p.txt", prepared)}},
        {"other modes",
         {varnel_report::parse_report("d-x64", "d.txt", edges),
          varnel_report::parse_report("p-x64", "p.txt", prepared)}},
        {"other data source",
         {varnel_report::parse_report("d-x64", "d.txt", other),
          varnel_report::parse_report("p-x64", "p.txt", prepared)}},
        {"both prepared",
         {varnel_report::parse_report("q-x64", "q.txt", prepared),
          varnel_report::parse_report("p-x64", "p.txt", prepared)}},
    };
    for (const alone_case &c : CASES) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(varnel_report::path_pairs(varnel_report::assess_all(c.runs)).empty());
        const std::string markdown = varnel_report::markdown(c.runs, {});
        EXPECT_EQ(markdown.find("Paths"), std::string::npos) << markdown;
        EXPECT_EQ(markdown.find("pair of paths"), std::string::npos);
        EXPECT_FALSE(varnel_report::to_json(c.runs).contains("paths"));
        EXPECT_EQ(varnel_report::junit(c.runs, {}).find(" paths against "), std::string::npos);
    }
}

// The program of a difference runs the prepared form of its cell: against
// the scripted driver with the same fault it prepares the insert and the
// select, executes each, and says what the prepared run's cell showed.
TEST(ReportPaths, ReproWritesThePreparedFormOfTheCell)
{
    for (const differing_case &c : DIFFERING) {
        SCOPED_TRACE(c.label);
        const nlohmann::json faults = nlohmann::json::array({c.fault});
        const std::filesystem::path dir = make_test_dir(std::string("paths_repro_") + c.label);
        write_text(dir / "d.txt", scripted_report(std::string("paths_repro_direct_") + c.label, faults, {}));
        write_text(dir / "p.txt",
                   scripted_report(std::string("paths_repro_prepared_") + c.label, faults, {"--prepare"}));
        run_result made = run_report({"d-x64=" + (dir / "d.txt").string(), "p-x64=" + (dir / "p.txt").string(),
                                      "--repro", (dir / "repro").string()});
        EXPECT_EQ(made.exitStatus, 0) << made.err;
        const std::filesystem::path source = dir / "repro" / "p-x64--paths-c-type-true-SQL_C_SHORT.c";
        const std::string program = read_text(source);
        ASSERT_FALSE(program.empty()) << made.err;
        EXPECT_LT(split_lines(program).size(), 170U);
        EXPECT_NE(program.find("report showed: direct 1/1, prepared " + std::string(c.prepared)), std::string::npos)
            << program;
        run_result compiled = compile_repro(source, dir / "paths");
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;

        scripted_setup scripted = prepare_scripted(std::string("paths_repro_run_") + c.label, faults);
        run_result ran = run_program({(dir / "paths").string()}, scripted.env);
        EXPECT_EQ(came_of(ran.out), c.prepared) << ran.out;
        EXPECT_EQ(reference_of(ran.out), "1/1");
        EXPECT_EQ(ran.exitStatus, 1);
        std::vector<nlohmann::json> log;
        for (const std::string &line : split_lines(read_text(scripted.dir / "log.jsonl")))
            log.push_back(nlohmann::json::parse(line));
        // The insert and the select are prepared; each is executed only when
        // its prepare took.
        std::vector<std::string> preparedTexts;
        for (const nlohmann::json &entry : log_calls(log, "SQLPrepare"))
            preparedTexts.push_back(entry["statement"]);
        EXPECT_EQ(preparedTexts, (std::vector<std::string>{INSERT, "select * from `testbool`"}));
        EXPECT_EQ(log_calls(log, "SQLExecute").size(), c.executed);
        for (const std::string &text : statements_of(log))
            EXPECT_FALSE(text.starts_with("Insert into ") || text.starts_with("select ")) << "run directly: " << text;

        // The direct run's cell of the same row conforms, and its run's own
        // programs are of the direct form.
        for (const auto &entry : std::filesystem::directory_iterator(dir / "repro")) {
            if (entry.path().filename().string().starts_with("d-x64--")) {
                EXPECT_EQ(read_text(entry.path()).find("SQLPrepare"), std::string::npos) << entry.path();
            }
        }
    }
}

} // namespace
} // namespace varnel_test
