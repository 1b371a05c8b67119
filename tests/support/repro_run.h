// Test support for the programs of varnel-report --repro: made from a real
// report by the real binary, compiled as strictly as C89 allows, and run
// against the data source of the report.
#pragma once

#include "judging/arrays.h"
#include "judging/edges.h"
#include "judging/read_as.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varnel_test {

// Compiles one program: C89 with every warning an error, for this build's
// width (-m32 in a 32-bit build), linked with the driver manager; with the
// sanitizers of a sanitized build.
inline run_result compile_repro(const std::filesystem::path &source, const std::filesystem::path &binary)
{
    std::vector<std::string> argv = {
        "/usr/bin/cc", "-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Wdeclaration-after-statement"};
    if (!wide_build())
        argv.emplace_back("-m32");
    if (!tree().reproSanitize.empty())
        argv.push_back(tree().reproSanitize);
    argv.insert(argv.end(), {"-o", binary.string(), source.string(), "-lodbc"});
    return run_program(argv, {{"PATH", "/usr/bin:/bin"}});
}

// What a program's last line says came: "insert 22003", "0/1 value 0".
inline std::string came_of(const std::string &out)
{
    std::vector<std::string> lines = split_lines(out);
    const std::string mark = "; came: ";
    if (lines.empty() || !lines.back().starts_with("ODBC reference: ") || lines.back().find(mark) == std::string::npos)
        return "(no last line: " + out + ")";
    return lines.back().substr(lines.back().find(mark) + mark.size());
}

// What a program's last line says the reference expects: "1/1", "22003".
inline std::string reference_of(const std::string &out)
{
    std::vector<std::string> lines = split_lines(out);
    const std::string start = "ODBC reference: ";
    if (lines.empty() || !lines.back().starts_with(start) || lines.back().find("; came: ") == std::string::npos)
        return "(no last line: " + out + ")";
    return lines.back().substr(start.size(), lines.back().find("; came: ") - start.size());
}

// The file --repro names a cell's program with: the label's letters,
// digits, '.', '_' and '-', anything else '_'.
inline std::string repro_file_name(const std::string &label, const varnel_report::matrix_row &row)
{
    std::string part;
    for (char c : label)
        part += std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-' ? c : '_';
    return part + "--" + (row.inPhase == varnel_report::phase::c_type ? "c-type-" : "sql-type-") +
           (row.truePass ? "true-" : "false-") + row.type + ".c";
}

// The file --repro names an edge cell's program with:
// LABEL--edges-HALF-TYPE-VALUE.c, the value's quotes left out and its
// other bytes but letters, digits, '.', '_' and '-' '_'.
inline std::string repro_edge_file_name(const std::string &label, const varnel_report::edge_cell &cell)
{
    const std::string cellFile = repro_file_name(label, varnel_report::matrix_rows().front());
    std::string value = cell.name.substr(cell.name.find(' ') + 1);
    if (value.size() >= 2 && value.front() == '"')
        value = value.substr(1, value.size() - 2);
    for (char &c : value)
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-' ? c : '_';
    return cellFile.substr(0, cellFile.find("--")) + "--edges-" + varnel_report::edge_half_name(cell.half) + "-" +
           cell.name.substr(0, cell.name.find(' ')) + "-" + value + ".c";
}

// The file --repro names an array row's program with:
// LABEL--arrays-ROW.c, the row's name with " / " and blanks as '-'
// ("SQL_C_SHORT / NULL": SQL_C_SHORT-NULL).
inline std::string repro_array_file_name(const std::string &label, const varnel_report::array_section_row &row)
{
    const std::string cellFile = repro_file_name(label, varnel_report::matrix_rows().front());
    std::string part;
    for (size_t at = 0; at < row.name.size(); at++) {
        if (row.name.compare(at, 3, " / ") == 0)
            at += 2;
        part += row.name[at] == ' ' || row.name[at] == '/' ? '-' : row.name[at];
    }
    return cellFile.substr(0, cellFile.find("--")) + "--arrays-" + part + ".c";
}

inline std::string repro_read_as_file_name(const std::string &label, const varnel_report::read_as_kind &kind)
{
    const std::string cellFile = repro_file_name(label, varnel_report::matrix_rows().front());
    return cellFile.substr(0, cellFile.find("--")) + "--read-as-" + kind.cType + "-" +
           std::to_string(kind.bufferLength) + ".c";
}

// One program of a report's finding, compiled, and what its run printed.
struct reproduced {
    std::string where;
    std::string reported; // the cell as the report shows it
    std::filesystem::path source;
    run_result run;
    std::string expected = {}; // an edge value: the reference's outcome as the report words it
};

// Writes the report into dir, makes its programs with varnel-report
// --repro (with `secret` in its environment as VARNEL_PASSWORD, which it
// must never copy), and for every finding of a cell expects one program,
// under 170 lines (220 for an edge value sent or an array row), without the secret, that compiles; then runs each with
// `env` and `args`. One program per finding and no other file.
inline std::vector<reproduced> reproduce_findings(const std::string &label, const std::string &reportText,
                                                  const std::filesystem::path &dir,
                                                  const std::map<std::string, std::string> &env,
                                                  const std::string &secret = "",
                                                  const std::vector<std::string> &args = {})
{
    const std::filesystem::path reportFile = dir / "report.txt";
    const std::filesystem::path reproDir = dir / "repro";
    write_text(reportFile, reportText);
    std::map<std::string, std::string> reportEnv = {{"PATH", "/usr/bin:/bin"}};
    if (!secret.empty())
        reportEnv["VARNEL_PASSWORD"] = secret;
    run_result made =
        run_program({report_binary(), label + "=" + reportFile.string(), "--repro", reproDir.string()}, reportEnv);
    EXPECT_EQ(made.exitStatus, 0) << made.err;

    std::vector<reproduced> all;
    // The program of one finding: there, short, without the secret, and
    // compiled; then run.
    auto make = [&](reproduced r) {
        const std::string source = read_text(r.source);
        EXPECT_FALSE(source.empty()) << "no program " << r.source << " for " << r.where;
        // An edge value sent also words the edge judge's outcome; an array
        // row's program sends and judges three rows.
        EXPECT_LT(split_lines(source).size(),
                  r.where.starts_with("edges / sending / ") || r.where.starts_with("arrays / ") ? 220U : 170U)
            << r.source;
        if (!secret.empty()) {
            EXPECT_EQ(source.find(secret), std::string::npos) << "the password is in " << r.source;
        }
        const std::filesystem::path binary = r.source.parent_path() / r.source.stem();
        run_result compiled = compile_repro(r.source, binary);
        EXPECT_EQ(compiled.exitStatus, 0) << r.source << ":\n" << compiled.err;
        EXPECT_EQ(compiled.err, "") << r.source;
        std::vector<std::string> argv = {binary.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        r.run = run_program(argv, env);
        all.push_back(std::move(r));
    };
    const varnel_report::report run = varnel_report::parse_report(label, reportFile.string(), reportText);
    // The matrix has the rows of --all-types where the run has them, as
    // varnel-report's own judging of this one run does.
    varnel_report::use_all_types_rows(run.allTypes);
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows()) {
        const varnel_report::judgement j = varnel_report::judge(run, row);
        if (j.result == varnel_report::verdict::deviation && j.source != nullptr)
            make({varnel_report::where_of(row), j.text, reproDir / repro_file_name(label, row), {}});
    }
    // The edge values sent as SQL_BIT whose outcome a program can say, and
    // every edge value read back as SQL_C_BIT that deviates.
    for (const varnel_report::edge_cell &cell : varnel_report::edge_cells()) {
        const varnel_report::edge_judgement e = varnel_report::judge_edge(run, cell);
        const bool reading = cell.half == varnel_report::edge_half::reading;
        const bool sayable = reading || e.expected.size() == 5 || e.expected.ends_with(", no SQLSTATE");
        if (e.result == varnel_report::verdict::deviation && sayable)
            make({varnel_report::edge_where(cell),
                  e.text,
                  reproDir / repro_edge_file_name(label, cell),
                  {},
                  e.expected});
    }
    // Each deviating row of the array paths.
    if (run.arrays.present) {
        const std::vector<varnel_report::array_judgement> arrayed = varnel_report::judge_arrays(run);
        for (size_t a = 0; a < arrayed.size(); a++) {
            const varnel_report::array_section_row &row = varnel_report::array_section_rows()[a];
            if (arrayed[a].result == varnel_report::verdict::deviation)
                make({varnel_report::array_where(row),
                      arrayed[a].text,
                      reproDir / repro_array_file_name(label, row),
                      {}});
        }
    }
    // Each deviating row of the reads as every C type.
    if (run.readAs.present) {
        const std::vector<varnel_report::read_as_judgement> reads = varnel_report::judge_reads_as(run);
        for (size_t r = 0; r < reads.size(); r++) {
            const varnel_report::read_as_kind &kind = varnel_report::read_as_kinds()[r];
            if (reads[r].result == varnel_report::verdict::deviation)
                make({varnel_report::read_as_where(kind),
                      reads[r].text,
                      reproDir / repro_read_as_file_name(label, kind),
                      {}});
        }
    }
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(reproDir))
        files += entry.path().extension() == ".c" ? 1U : 0U;
    EXPECT_EQ(files, all.size()) << "programs in " << reproDir;
    // The count goes to standard error, beside the Markdown on standard output.
    EXPECT_NE(made.err.find("repro: " + std::to_string(all.size()) + " program"), std::string::npos) << made.err;
    EXPECT_EQ(made.out.find("repro: "), std::string::npos) << made.out;
    return all;
}

// A run of varnel with these options and `env`, which must end cleanly,
// and the programs of its findings made and run with the same `env`, as
// reproduce_findings makes them.
inline std::vector<reproduced> reproduce_varnel_run(const std::string &label, const std::vector<std::string> &args,
                                                    const std::filesystem::path &dir,
                                                    const std::map<std::string, std::string> &env,
                                                    const std::string &secret = "")
{
    std::vector<std::string> argv = {varnel_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const run_result run = run_program(argv, env);
    expect_clean_exit(run);
    return reproduce_findings(label, run.out, dir, env, secret);
}

// Whether what a program says came is what the report shows: the same
// items in the same order, each row's value and indicator alike, each
// failure's SQLSTATE alike and its call one of those the report names (a
// report can't always tell which of the calls at one place failed: "create
// or bind HY000", where the program knows "create HY000").
inline testing::AssertionResult shows_as_reported(const std::string &came, const std::string &reported)
{
    auto items = [](const std::string &text) {
        std::vector<std::string> all;
        for (size_t start = 0;;) {
            const size_t end = text.find("; ", start);
            all.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                return all;
            start = end + 2;
        }
    };
    const std::vector<std::string> ours = items(came);
    const std::vector<std::string> theirs = items(reported);
    bool same = ours.size() == theirs.size();
    for (size_t i = 0; same && i < ours.size(); i++) {
        const size_t ourBlank = ours[i].rfind(' ');
        const size_t theirBlank = theirs[i].rfind(' ');
        if (ours[i] == theirs[i])
            continue;
        if (ourBlank == std::string::npos || theirBlank == std::string::npos ||
            std::isdigit(static_cast<unsigned char>(ours[i][0])) != 0 ||
            ours[i].substr(ourBlank) != theirs[i].substr(theirBlank)) {
            same = false;
            break;
        }
        std::string steps = theirs[i].substr(0, theirBlank);
        for (const std::string separator : {", ", " or "}) {
            for (size_t at = steps.find(separator); at != std::string::npos; at = steps.find(separator))
                steps.replace(at, separator.size(), "|");
        }
        same = ("|" + steps + "|").find("|" + ours[i].substr(0, ourBlank) + "|") != std::string::npos;
    }
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the program says \"" << came << "\" came, the report shows \"" << reported
                                       << "\"";
}

// Every program printed what its cell shows in the report (an edge value
// word for word, with the reference's outcome as the report words it), and
// said so with exit status 1: what came is not what the reference expects.
inline void expect_reproduced(const std::vector<reproduced> &all)
{
    for (const reproduced &r : all) {
        // An edge value: the cell's words, and the reference's.
        if (!r.expected.empty()) {
            EXPECT_EQ(came_of(r.run.out), r.reported) << r.where << " (" << r.source << "):\n" << r.run.out;
            EXPECT_EQ(reference_of(r.run.out), r.expected) << r.where << " (" << r.source << "):\n" << r.run.out;
        } else {
            EXPECT_TRUE(shows_as_reported(came_of(r.run.out), r.reported)) << r.where << " (" << r.source << "):\n"
                                                                           << r.run.out << r.run.err;
        }
        EXPECT_EQ(r.run.exitStatus, 1) << r.where << ":\n" << r.run.out;
    }
}

} // namespace varnel_test
