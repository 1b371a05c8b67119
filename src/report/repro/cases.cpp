// Which findings get a program, what each program needs of its run and
// cell, and writing them into the folder that --repro names.
#include "judging/arrays.h"
#include "judging/descriptions.h"
#include "judging/edges.h"
#include "judging/paths.h"
#include "judging/read_as.h"
#include "judging/summary.h"
#include "reading/identity.h"
#include "reading/line_prefix.h"
#include "repro/repro.h"
#include "writing/text.h"

#include "conversion/portable_names.h"
#include "conversion/report_lines.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace varnel_report {

namespace {

// A label as part of a file name: letters, digits, '.', '_' and '-' as they
// are, anything else '_', so that no label names a path elsewhere.
std::string file_part(const std::string &label)
{
    std::string part;
    for (char c : label) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        part += plain ? c : '_';
    }
    return part.empty() || part == "." || part == ".." ? "run" + part : part;
}

} // namespace

std::optional<run_sql> sql_of(const report &run, std::string *refused)
{
    // One choice as a line names it: "WHAT as TEXT" (the driver's), "WHAT
    // keeps TEXT" (varnel's own) or "quote none".
    struct choice {
        std::string what;
        bool fromDriver = true;
        std::string text;
        const std::string *line = nullptr;
        bool none = false;
    };
    std::vector<choice> choices;
    auto refuse = [&](const std::string &line, const char *why) {
        *refused = fmt::format("its line \"{}\" is none that varnel prints: {}", line, why);
        return std::nullopt;
    };
    run_sql sql;
    for (const std::string &line : run.sqlDialect) {
        if (!line.starts_with(PORTABLE_SQL))
            return refuse(line, "it is no portable SQL line");
        const std::string rest = line.substr(PORTABLE_SQL.size());
        const size_t blank = rest.find(' ');
        choice c{rest.substr(0, blank), true, "", &line};
        // A refusal ("WHAT refused: WHY") is followed by the line of what
        // the run kept.
        if (blank != std::string::npos && rest.compare(blank, 10, " refused: ") == 0)
            continue;
        // A type left out has no step, so no program.
        if (blank != std::string::npos && rest.substr(blank) == LINE_PORTABLE_LEFT_OUT)
            continue;
        if (rest == "quote none")
            c.none = true;
        else if (blank != std::string::npos && rest.compare(blank, 4, " as ") == 0)
            c.text = rest.substr(blank + 4);
        else if (blank != std::string::npos && rest.compare(blank, 7, " keeps ") == 0)
            c = {c.what, false, rest.substr(blank + 7), &line};
        else
            return refuse(line, "it is neither a choice nor a refusal");
        if (std::any_of(choices.begin(), choices.end(), [&](const choice &other) { return other.what == c.what; }))
            return refuse(line, "another line names the same choice");
        if (c.what == "quote")
            sql.quote = c.text;
        else if (c.what == "w")
            sql.wType = c.text;
        else
            sql.columnTypes[c.what] = c.text;
        choices.push_back(std::move(c));
    }
    // Each choice by the rules varnel takes it by, with the run's quote and
    // w's type for the room of its create statement.
    for (const choice &c : choices) {
        const char *why = c.none ? nullptr
                                 : portable_choice_refusal(c.what.c_str(), c.fromDriver, c.text.c_str(),
                                                           sql.quote.c_str(), sql.wType.c_str(), run.allTypes);
        if (why != nullptr)
            return refuse(*c.line, why);
    }
    return sql;
}

namespace {

// What a case takes from its run, whose SQL its lines name in varnel's forms.
repro_case case_of_run(const report &run, const run_sql &sql)
{
    repro_case c;
    c.runLabel = run.label;
    c.reportFile = shown_path(run.file, ".");
    c.dataSource = run.dataSource;
    c.varnelVersion = run.identity.varnelVersion.text;
    c.build = run.identity.build.text;
    if (run.identity.known)
        c.driver = fmt::format("{}, {}", driver_text(run.identity), dbms_text(run.identity));
    c.sql = sql;
    c.sentinels = run.sentinels;
    c.readPath = run.readPath == "SQLBindCol" ? read_path::bind_col : read_path::get_data;
    c.prepared = run.executionPath != DIRECT_EXECUTION;
    return c;
}

// Whether a program can say what came of an edge value sent where the
// judge expects this: an SQLSTATE at the insert, or the bit stored without
// one ("1, no SQLSTATE"); not where the reference defines nothing.
bool sayable_sent(const std::string &expected)
{
    return (expected.size() == 5 && expected.find(' ') == std::string::npos) || expected == "1, no SQLSTATE" ||
           expected == "0, no SQLSTATE" || expected == "NULL, no SQLSTATE";
}

} // namespace

std::vector<repro_case> repro_cases(const std::vector<report> &runs, std::vector<std::string> *refused)
{
    std::vector<repro_case> cases;
    std::set<std::string> names;
    auto add = [&](repro_case c, const std::string &base) {
        c.fileName = base + ".c";
        for (int n = 2; !names.insert(c.fileName).second; n++)
            c.fileName = fmt::format("{}-{}.c", base, n);
        cases.push_back(std::move(c));
    };
    for (const report &run : runs) {
        if (run.unreadable)
            continue;
        std::string why;
        const std::optional<run_sql> sql = sql_of(run, &why);
        if (!sql) {
            if (refused != nullptr)
                refused->push_back(fmt::format("repro: no program for the run {}: {}", run.label, why));
            continue;
        }
        const assessment judged = assess(run);
        const std::string label = file_part(run.label);
        for (size_t i = 0; i < judged.cells.size(); i++) {
            const judgement &j = judged.cells[i];
            if (j.result != verdict::deviation || j.source == nullptr)
                continue;
            const matrix_row &row = matrix_rows()[i];
            repro_case c = case_of_run(run, *sql);
            c.inPhase = row.inPhase;
            c.truePass = row.truePass;
            c.type = row.type;
            c.where = where_of(row);
            c.showed = j.text;
            for (const failure &f : j.source->failures) {
                if (!f.records.empty() && !f.records.front().message.empty())
                    c.messages.push_back(f.records.front().message);
            }
            const std::string base =
                fmt::format("{}--{}-{}-{}", label, row.inPhase == phase::c_type ? "c-type" : "sql-type",
                            row.truePass ? "true" : "false", row.type);
            add(std::move(c), base);
        }
        // The edge values sent as SQL_BIT, each into the set-up's table
        // with its name in w, as the C-type phase sends its own; and those
        // stored as literals and read as SQL_C_BIT, each in its column type.
        for (const edge_cell &cell : edge_cells()) {
            const bool reading = cell.half == edge_half::reading;
            const edge_judgement e = judge_edge(run, cell);
            if (e.result != verdict::deviation || (!reading && !sayable_sent(e.expected)))
                continue;
            repro_case c = case_of_run(run, *sql);
            c.edge = true;
            c.readingEdge = reading;
            // A NULL read without an indicator is the row of the NULL read.
            const std::string row = cell.withoutIndicator
                                        ? cell.name.substr(0, cell.name.size() - std::strlen(LINE_EDGE_NO_INDICATOR))
                                        : cell.name;
            c.withoutIndicator = cell.withoutIndicator;
            c.type = row.substr(0, row.find(' '));
            c.value = row.substr(row.find(' ') + 1);
            if (c.value.size() >= 2 && c.value.front() == '"' && c.value.back() == '"')
                c.value = c.value.substr(1, c.value.size() - 2);
            c.wName = row;
            c.expected = e.expected;
            c.where = edge_where(cell);
            c.showed = e.text;
            const std::string base =
                fmt::format("{}--edges-{}-{}-{}", label, edge_half_name(cell.half), c.type,
                            file_part(cell.withoutIndicator ? c.value + LINE_EDGE_NO_INDICATOR : c.value));
            add(std::move(c), base);
        }
        // The deviating rows of the array paths: a C type's parameter
        // array, or a read-back's block cursor.
        if (run.arrays.present) {
            const std::vector<array_judgement> arrayed = judge_arrays(run);
            for (size_t a = 0; a < arrayed.size(); a++) {
                const array_section_row &row = array_section_rows()[a];
                if (arrayed[a].result != verdict::deviation)
                    continue;
                static const char *const ASPECTS[] = {"FALSE", "NULL", "array", "block"};
                repro_case c = case_of_run(run, *sql);
                c.arrays = ASPECTS[static_cast<int>(row.aspect)];
                c.inPhase = row.place == read_place::sql_type ? phase::sql_type : phase::c_type;
                c.truePass = row.truePass;
                c.type = row.aspect == array_aspect::block ? row.sqlType : row.cType;
                c.where = array_where(row);
                c.showed = arrayed[a].text;
                c.finding = arrayed[a].finding;
                std::string part;
                for (size_t at = 0; at < row.name.size(); at++) {
                    if (row.name.compare(at, 3, " / ") == 0)
                        at += 2;
                    part += row.name[at] == ' ' || row.name[at] == '/' ? '-' : row.name[at];
                }
                add(std::move(c), fmt::format("{}--arrays-{}", label, file_part(part)));
            }
        }
        // The deviating rows of the reads as every C type.
        if (run.readAs.present) {
            const std::vector<read_as_judgement> reads = judge_reads_as(run);
            for (size_t r = 0; r < reads.size(); r++) {
                if (reads[r].result != verdict::deviation)
                    continue;
                const read_as_kind &kind = read_as_kinds()[r];
                repro_case c = case_of_run(run, *sql);
                c.readAsType = kind.cType;
                c.readAsBufferLength = kind.bufferLength;
                c.where = read_as_where(kind);
                c.showed = reads[r].text;
                c.finding = reads[r].finding;
                add(std::move(c), fmt::format("{}--read-as-{}-{}", label, file_part(kind.cType), kind.bufferLength));
            }
        }
        // The deviating descriptions, each in the column type and phase of
        // its row.
        if (!run.describe.present)
            continue;
        const std::vector<description_judgement> described = judge_descriptions(run);
        for (size_t d = 0; d < described.size(); d++) {
            const description_row &row = description_rows()[d];
            const description_judgement &j = described[d];
            if (j.result != verdict::deviation)
                continue;
            repro_case c = case_of_run(run, *sql);
            static const char *const ASPECTS[] = {"type info", "type info", "column", "default", "parameter"};
            c.describing = ASPECTS[static_cast<int>(row.aspect)];
            c.inPhase = row.place == read_place::sql_type ? phase::sql_type : phase::c_type;
            c.truePass = row.truePass;
            c.type = row.place == read_place::sql_type && !row.sqlType.empty() ? row.sqlType : "SQL_BIT";
            c.typeInfoName =
                row.aspect == description_aspect::type_info_column ? description_column_type(run, row) : "";
            c.listedForBit = listed_for_bit(run, description_column_type(run, row));
            c.where = description_where(row);
            c.showed = j.text;
            c.finding = j.finding;
            std::string part;
            for (size_t at = 0; at < row.name.size(); at++) {
                if (row.name.compare(at, 3, " / ") == 0)
                    at += 2;
                part += row.name[at] == ' ' || row.name[at] == '/' ? '-' : row.name[at];
            }
            add(std::move(c), fmt::format("{}--describe-{}", label, file_part(part)));
        }
    }
    // The cells of the matrix in which a run on another path differs from
    // its direct run: the other run's cell, on its own path.
    const std::vector<assessment> judged = assess_all(runs);
    for (const path_pair &pair : path_pairs(judged)) {
        if (!pair.kind->cellPrograms)
            continue;
        const report &run = *pair.other->run;
        std::string why;
        const std::optional<run_sql> sql = sql_of(run, &why);
        if (!sql)
            continue; // named above, with the run's own cases
        for (const path_difference &d : pair.differences) {
            const auto row = std::find_if(matrix_rows().begin(), matrix_rows().end(),
                                          [&](const matrix_row &r) { return where_of(r) == d.place; });
            if (row == matrix_rows().end())
                continue;
            const judgement &j = pair.other->cells[static_cast<size_t>(row - matrix_rows().begin())];
            repro_case c = case_of_run(run, *sql);
            c.inPhase = row->inPhase;
            c.truePass = row->truePass;
            c.type = row->type;
            c.where = d.where;
            c.showed = d.finding;
            for (size_t k = 0; j.source != nullptr && k < j.source->failures.size(); k++) {
                const failure &f = j.source->failures[k];
                if (!f.records.empty() && !f.records.front().message.empty())
                    c.messages.push_back(f.records.front().message);
            }
            add(std::move(c), fmt::format("{}--paths-{}-{}-{}", file_part(run.label),
                                          row->inPhase == phase::c_type ? "c-type" : "sql-type",
                                          row->truePass ? "true" : "false", row->type));
        }
    }
    return cases;
}

bool write_repro_programs(const std::vector<report> &runs, const std::string &dir, const std::string &reportVersion,
                          std::ostream &err)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        err << fmt::format("{}: cannot make the folder: {}\n", terminal_text(dir), error.message());
        return false;
    }
    std::vector<std::string> refused;
    const std::vector<repro_case> cases = repro_cases(runs, &refused);
    for (const std::string &line : refused)
        err << terminal_text(line) << '\n';
    size_t written = 0;
    for (const repro_case &c : cases) {
        // A finding no program can stand for yet is named, and the others
        // are still written.
        std::string text;
        try {
            text = c_program(c, reportVersion);
        } catch (const std::invalid_argument &why) {
            err << terminal_text(fmt::format("repro: no program for {} of {}: {}", c.where, c.runLabel, why.what()))
                << '\n';
            continue;
        }
        const std::filesystem::path file = std::filesystem::path(dir) / c.fileName;
        std::ofstream program(file, std::ios::binary | std::ios::trunc);
        program << text;
        program.close();
        written++;
        if (!program) {
            err << fmt::format("{}: cannot write: {}\n", terminal_text(file.string()), std::strerror(errno));
            return false;
        }
    }
    err << fmt::format("repro: {} program{} in {}\n", written, written == 1 ? "" : "s", terminal_text(dir));
    return true;
}

} // namespace varnel_report
