// What every output shows of a run beside its cells: the marks and names of
// the verdicts, how the run ended, how many calls failed, how many cells
// came to each verdict, the findings grouped by cause, and the cells and
// drivers in which the two builds of one data source differ.
#pragma once

#include "judging/finding_key.h"
#include "reading/model.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace varnel_report {

// The mark a verdict's cell carries in the terminal: "✗ ", "~ ", ...
std::string mark(verdict v);

// "conforming", "deviation", "not defined", "not measured", "not reached".
std::string verdict_name(verdict v);

// "complete", "error budget", "cut after line N", "not connected", "unreadable".
std::string run_end(const report &run);

size_t failure_count(const report &run);

// The SQL a run sent, from its "portable SQL: " lines: "portable: ...", or
// "" for varnel's own.
std::string dialect_text(const report &run);

// A file name as an output shows it: relative to `base` (a folder), never
// an absolute path of this machine; "-" stays "-".
std::string shown_path(const std::string &path, const std::filesystem::path &base);

// An input error with its file shown as shown_path shows it.
std::string shown_error(const report &run, const std::string &error, const std::filesystem::path &base);

std::vector<assessment> assess_all(const std::vector<report> &runs);

// Every finding of the judged runs: each run's own, then its cells', then
// its deviating edge cells', its deviating descriptions', its deviating
// array rows'; then the differences of the runs on another execution path
// from their direct runs (judging/paths.h).
std::vector<finding_key> findings_of(const std::vector<assessment> &judged);

// The same of runs not judged yet.
std::vector<finding_key> all_findings(const std::vector<report> &runs);

struct verdict_counts {
    size_t runs = 0;
    size_t cells = 0;
    size_t conforming = 0;
    size_t deviation = 0;
    size_t notDefined = 0;
    size_t notMeasured = 0;
    size_t notReached = 0;
};

verdict_counts count_verdicts(const std::vector<assessment> &judged);

// Counts one cell of this verdict (and the cell) into counts.
void count_verdict(verdict result, verdict_counts *counts);

// The findings of one run that share a cause: one text, found in one or
// more cells (a deviation's finding), or a finding of the run's own with
// the cells it left unmeasured (SQL not accepted).
struct finding_group {
    std::string run;
    std::string where;             // for a group of one place: where it was found
    std::string finding;           // the cause
    std::vector<size_t> cells;     // matrix rows, in order
    bool unmeasured = false;       // the cells are those the cause left not measured
    std::vector<finding_key> keys; // each finding of it, as a baseline names it
    std::string message;           // the first diagnostic message behind it, when the finding does not hold it
    // Edge cells, as indices of edge_cells(): the deviations of the edge phase
    // that share the cause.
    std::vector<size_t> edgeCells;
};

// A driver's message on one line: its first line, cut to `width` characters
// with "…" where it goes on.
std::string one_line(const std::string &message, size_t width = 100);

std::vector<finding_group> group_findings(const std::vector<assessment> &judged);

// "SQL_C_BIT as SQL type / TRUE: SQL_BIT, SQL_TINYINT", one per pass of a
// phase, for the cells of a group.
std::vector<std::string> cells_by_pass(const std::vector<size_t> &cells);

// "edges / sending: SQL_C_SHORT 2, SQL_C_LONG 2", one per half, for the
// edge cells of a group.
std::vector<std::string> edge_cells_by_half(const std::vector<size_t> &edgeCells);

struct build_difference {
    std::string where;
    std::string x64;
    std::string x86;
};

// One place at which two runs are laid side by side: a cell of the matrix,
// an edge cell or a description row, with each run's verdict and text there.
struct compared_cell {
    std::string where; // as findings name it: "phase / pass / type", "edges / ...", "describe / ..."
    verdict first = verdict::not_reached;
    std::string firstText;
    verdict second = verdict::not_reached;
    std::string secondText;
    bool differ() const
    {
        return first != second || firstText != secondText;
    }
};

// Every cell of the matrix, then the edge cells when either run has an
// edge phase and the description rows when either has descriptions, in
// the order of the sections, each with both runs' verdicts and texts.
std::vector<compared_cell> compared_cells(const assessment &first, const assessment &second);

struct build_pair {
    std::string title; // "LABEL against LABEL (data source)"
    std::vector<build_difference> differences;
    // Where the sidecars name another driver, DBMS or driver manager:
    // "driver: sqlite3odbc.so 0.9998 (x64) against libother.so 1.0 (x86)".
    std::vector<std::string> identityDifferences;
    bool measured = false; // a cell of either run was measured: only then can they agree
    bool agree() const
    {
        return differences.empty() && identityDifferences.empty();
    }
};

// The modes the run was made in, as varnel's options name them, in this
// order: "--portable" (it printed "portable SQL: " lines), "--sentinels",
// "--bindcol" (it read with SQLBindCol), "--edges" (it has an edge phase),
// "--describe" (it printed the type info of SQL_BIT), "--prepare" (it
// named the execution path), "--arrays" (it named the array paths); none
// for a default run. Only runs of the same modes are compared.
std::vector<std::string> run_modes(const report &run);

// Every mode run_modes knows, in its order, joined by ", ".
std::string all_modes_text();

// The modes as a text: "--portable --edges", or "no mode".
std::string modes_text(const report &run);

// Whether a cell of the run was measured: conforming, deviating or not defined.
bool measured_any(const assessment &a);

// The edge cells of both runs, added to compared (nothing when neither has
// an edge phase).
void append_edge_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared);

// The build a label names: its last token "x64" or "x86" (a token: letters
// and digits between other characters), so that "box-x64-x86" is the
// 32-bit run of "box-x64"; "" when it names none.
std::string build_of(const std::string &label);

// The label with its build's name turned into the other's: the label of
// the same run in the other build, when the labels follow one scheme; the
// label itself when it names no build.
std::string other_build_label(std::string label);

// Cell by cell, the differences between the two builds of one data source
// (runs whose labels' last token x64 or x86 names the build). A 64-bit run
// is laid beside the 32-bit run its label names in the other build, or,
// when no label does, beside each 32-bit run of its data source; either
// way only beside one of the same modes.
std::vector<build_pair> build_pairs(const std::vector<assessment> &judged);

// The 64-bit runs laid beside no run only because the 32-bit runs that
// build_pairs would take differ in their modes: "s-x64 (--edges) and s-x86
// (no mode)".
std::vector<std::string> unpaired_by_modes(const std::vector<assessment> &judged);

} // namespace varnel_report
