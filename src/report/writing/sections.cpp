// The one walk over the sections of the terminal's and the page's result:
// the summary line, the runs with the driver each reached, the matrix and
// its legend, the findings grouped by cause, the sections beside the matrix
// (edge values, descriptions, paths), the comparison of the builds
// and the failures outside cells. The writer of each format marks it up.
#include "judging/catalogue.h"
#include "judging/column_types.h"
#include "judging/edges.h"
#include "judging/sentinel_verdicts.h"
#include "judging/summary.h"
#include "reading/identity.h"
#include "writing/array_section.h"
#include "writing/description_section.h"
#include "writing/edge_section.h"
#include "writing/output.h"
#include "writing/path_section.h"
#include "writing/read_as_section.h"
#include "writing/writer.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>

namespace varnel_report {

namespace {

// One failure with all its records, as the diagnostics show it.
std::string failure_details(const std::string &prefix, const failure &f)
{
    std::string out =
        fmt::format("{}{}: rc {} at {}:{} (error counter {})", prefix, f.step, f.rc, f.file, f.line, f.counter);
    for (const diag_record &r : f.records)
        out += fmt::format("\nSQLSTATE {} native {}: {}", r.sqlstate, native_text(r), r.message);
    if (!f.recordsLeftOut.empty())
        out += fmt::format("\n{} more records left out", f.recordsLeftOut);
    return out;
}

// The line in the report is given along with the values, so that a row that belongs to no cell can
// be found in the run's own file. Like failure_details, it takes a prefix that is empty where a
// matrix cell already says which run and pass it is.
std::string row_details(const std::string &prefix, const readback_row &r)
{
    return fmt::format("{}row {}: x is <{}> with orind {} (report line {})", prefix, r.name, r.value, r.indicator,
                       r.reportLine);
}

// A row of cells that are only text.
std::vector<table_cell> texts(std::vector<std::string> values)
{
    // Only `text` is filled in; the verdict, id and links of each cell keep their defaults. The
    // values are taken by copy so that they can be moved into the cells one by one.
    std::vector<table_cell> row(values.size());
    for (size_t i = 0; i < values.size(); i++)
        row[i].text = std::move(values[i]);
    return row;
}

std::string plural(size_t n, const char *one, const char *many)
{
    // Zero takes the plural: 0 gives "0 cells", 1 gives "1 cell".
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

// What the pairs of builds say: only a pair with measured cells can agree.
std::string builds_agreement(const std::vector<build_pair> &pairs, bool unpairedByModes, bool anyMeasured)
{
    // The tests go from the widest reason to the narrowest, since each later sentence assumes the
    // earlier ones do not apply. Runs unpaired by their modes matter here only when no pair was
    // formed at all; beside existing pairs, builds() lists them.
    if (!anyMeasured)
        return "Nothing measured.";
    if (pairs.empty() && unpairedByModes)
        return "No data source has runs of both builds in the same modes.";
    if (pairs.empty())
        return "No data source has runs of both builds.";
    // A pair without measured cells counts neither as agreeing nor as differing. Of three pairs
    // where one agrees, one differs and one measured nothing, measured is 2, differing 1 and
    // unmeasured 1: "The builds differ in 1 of 2 pairs. 1 pair measured nothing."
    size_t measured = 0;
    size_t differing = 0;
    size_t unmeasured = 0;
    for (const build_pair &p : pairs) {
        measured += p.measured ? 1U : 0U;
        unmeasured += p.measured ? 0U : 1U;
        differing += p.measured && !p.agree() ? 1U : 0U;
    }
    std::string text;
    if (measured > 0 && differing == 0)
        text = measured == 1 ? "The builds agree." : fmt::format("The builds agree in all {} pairs.", measured);
    else if (measured > 0)
        text = fmt::format("The builds differ in {} of {}.", differing, plural(measured, "pair", "pairs"));
    // "The pair" is used only when it is the sole one. No sentence precedes it then, so the
    // separating space is left out too.
    if (unmeasured > 0)
        text += fmt::format("{}{} measured nothing.", text.empty() ? "" : " ",
                            unmeasured == 1 ? std::string(pairs.size() == 1 ? "The pair" : "1 pair")
                                            : fmt::format("{} pairs", unmeasured));
    return text;
}

// The deviations that the baseline names.
size_t known_deviations(const std::vector<assessment> &judged, const baseline_findings &baseline)
{
    // Counts cells, not groups of findings, so that it compares with c.deviation in the summary
    // line. a.cells and matrix_rows() share their index: cell i is the judgement of matrix row i.
    size_t known = 0;
    for (const assessment &a : judged) {
        for (size_t i = 0; i < a.cells.size(); i++) {
            const judgement &j = a.cells[i];
            if (j.result == verdict::deviation &&
                in_baseline(baseline, {a.run->label, where_of(matrix_rows()[i]), j.finding}))
                known++;
        }
    }
    return known;
}

// Whether the baseline names every finding of the group.
bool known_group(const finding_group &g, const baseline_findings &baseline)
{
    // A single key that the baseline lacks makes the whole group new, so a known cause that
    // spreads to another cell shows up in the findings again.
    return std::all_of(g.keys.begin(), g.keys.end(), [&](const finding_key &k) { return in_baseline(baseline, k); });
}

// The cell counts come first, then the counts that the other sections gathered in modeCounts, and
// last the sentence on how the builds compare.
void summary(writer &w, const std::vector<assessment> &judged, const baseline_findings &baseline,
             const std::vector<build_pair> &pairs, const std::vector<std::string> &unpaired,
             const std::vector<summary_count> &modeCounts)
{
    const verdict_counts c = count_verdicts(judged);
    const size_t known = known_deviations(judged, baseline);
    std::vector<summary_count> counts = {
        {"runs", c.runs, c.runs == 1 ? "run" : "runs"}, {"cells", c.cells, c.cells == 1 ? "cell" : "cells"},
        {"conforming", c.conforming, "conform"},        {"deviation", c.deviation, "deviate"},
        {"not-defined", c.notDefined, "not defined"},   {"not-measured", c.notMeasured, "not measured"},
        {"not-reached", c.notReached, "not reached"},
    };
    // Position 4 is right behind "deviation", the fourth entry, because the wording "of those
    // deviations" refers to the count before it. Adding or reordering entries above means
    // adjusting this offset.
    if (known > 0)
        counts.insert(counts.begin() + 4, {"known", known, "of those deviations known to the baseline"});
    counts.insert(counts.end(), modeCounts.begin(), modeCounts.end());
    const bool anyMeasured = std::any_of(judged.begin(), judged.end(), measured_any);
    w.summary(counts, builds_agreement(pairs, !unpaired.empty(), anyMeasured));
}

// One row per judged run, then one per run that did not take place. The findings column counts
// what the baseline names as well, since `findings` is not filtered by it.
void runs_table(writer &w, const std::vector<assessment> &judged, const std::vector<finding_key> &findings,
                const std::vector<absent_run> &absent)
{
    // The header and the values given to texts() below match by position alone, 14 of each; a new
    // column needs its value at the same place in both.
    table_spec t{"runs",
                 "",
                 {"run", "data source", "file", "end", "failures", "findings", "not measured", "driver", "DBMS",
                  "driver manager", "build", "date", "SQL", "read"},
                 {}};
    for (size_t r = 0; r < judged.size(); r++) {
        const assessment &a = judged[r];
        const report &run = *a.run;
        size_t count = 0;
        for (const finding_key &f : findings)
            count += f.run == run.label ? 1U : 0U;
        t.rows.push_back(
            texts({run.label, run.dataSource, shown_path(run.file, w.base()), run_end(run),
                   std::to_string(failure_count(run)), std::to_string(count), a.notMeasured, driver_text(run.identity),
                   dbms_text(run.identity), dm_text(run.identity), build_text(run.identity), date_text(run.identity),
                   dialect_text(run), read_mode_text(run)}));
        // The key carries the run's position, and the columns of the matrix and of the per-run
        // sections are headed with the same run_key. Those sections number by `runs`, so `judged`
        // has to keep that order for the keys to name the same run.
        t.rows.back().front().key = run_key(r);
    }
    // Absent runs come after the judged ones and get no key, so they do not shift the numbering.
    // Only columns 0 (run) and 3 (end) are filled, the latter with the reason.
    for (const absent_run &run : absent) {
        std::vector<std::string> row(t.header.size());
        row[0] = run.label;
        row[3] = "not run: " + run.why;
        t.rows.push_back(texts(row));
    }
    w.table(t);
}

void legend(writer &w)
{
    // A known deviation is no verdict of its own: it is verdict::deviation with the flag set, the
    // same pair of values that matrix() puts in a cell. The two have to stay in step for the
    // legend to explain the marks.
    w.legend(
        "Each cell shows value/indicator, what varnel read back as SQL_C_BIT: 1/1 is the value 1 with the "
        "indicator 1 (one byte), 0/2 the value 0 with the indicator 2. A failed call shows its step and "
        "SQLSTATE: insert 07009.",
        {
            {verdict::conforming, false, "conforming",
             "1/1 in the TRUE pass, 0/1 in the FALSE pass, and no call "
             "of the cell failed"},
            {verdict::deviation, false, "deviation",
             "deviates from the ODBC reference (a failed call, another value or indicator, a missing or extra row)"},
            {verdict::deviation, true, "known deviation", "a deviation that the baseline names, with its reason"},
            {verdict::not_defined, false, "not defined",
             "a conversion that the ODBC reference does not define: SQL_C_BIT sent as a binary SQL type, accepted "
             "or refused, or a binary column read as SQL_C_BIT"},
            {verdict::not_measured, false, "not measured",
             "the run never connected, or the data source did not take varnel's SQL"},
            {verdict::not_reached, false, "not reached", "the run ended before the cell"},
        });
}

// On the page each cell links to its finding in `places`.
void matrix(writer &w, const std::vector<assessment> &judged, const baseline_findings &baseline,
            const finding_places &places)
{
    // The three empty header keys stand for the phase, pass and type columns, which belong to no
    // run. With them, headerKeys stays parallel to header while the loop below adds one of each
    // per run.
    table_spec t{"matrix", "", {"phase", "pass", "type"}, {}, {"", "", ""}};
    for (size_t r = 0; r < judged.size(); r++) {
        t.header.push_back(judged[r].run->label);
        t.headerKeys.push_back(run_key(r));
    }
    for (size_t i = 0; i < matrix_rows().size(); i++) {
        const matrix_row &row = matrix_rows()[i];
        std::vector<table_cell> cells = texts({phase_name(row.inPhase), pass_name(row.truePass), row.type});
        for (size_t r = 0; r < judged.size(); r++) {
            const assessment &a = judged[r];
            const judgement &j = a.cells[i];
            table_cell c{j.text, j.result, false, {}};
            // Built from the run's position and the row index, just as link_cells builds the
            // target of its links; a change to either argument on one side breaks the links from
            // the findings.
            c.id = matrix_cell_id(r, i);
            // A cell may have no place: it has no finding, or its finding is a known one that
            // finding_entries left out. It then stays without a link.
            if (const auto place = places.matrix.find({a.run->label, i}); place != places.matrix.end()) {
                c.finding = place->second.target;
                c.findingText = place->second.text;
            }
            c.known = j.result == verdict::deviation && in_baseline(baseline, {a.run->label, where_of(row), j.finding});
            // A judgement can lack a source, so the pointer is tested before its failures and
            // stray rows are read. Writers that are not detailed get the short cell text alone.
            if (j.source != nullptr && w.detailed()) {
                for (const failure &f : j.source->failures)
                    c.details.push_back(failure_details("", f));
                for (const readback_row &stray : j.source->strayRows)
                    c.details.push_back(row_details("", stray));
                // A conforming cell's failures are the ones its step
                // expects (42S01 of a table that is there already).
                if (j.result == verdict::conforming && !j.source->failures.empty()) {
                    // Each state is named once, in the order of first appearance, and a failure
                    // without an SQLSTATE is named by its step. Two failures with 42S01 and one
                    // without a state at the step insert give "expected: 42S01, insert".
                    std::vector<std::string> states;
                    for (const failure &f : j.source->failures) {
                        const std::string state = f.sqlstate().empty() ? f.step : f.sqlstate();
                        if (std::find(states.begin(), states.end(), state) == states.end())
                            states.push_back(state);
                    }
                    c.detailsName = fmt::format("expected: {}", fmt::join(states, ", "));
                }
            }
            cells.push_back(std::move(c));
        }
        t.rows.push_back(std::move(cells));
    }
    w.table(t);
}

// Beside the matrix, for each binary SQL type of it: which column each run
// measured it in, and so whether its read-back is judged. varnel's own
// column type for it is a character type; a portable run's is the
// driver's binary one.
void binary_columns_note(writer &w, const std::vector<assessment> &judged)
{
    // The name alone does not identify a column: runs are put together only if they also agree on
    // whether it is binary, since that decides which explanation they get.
    struct column_runs {
        std::string name;
        bool binary;
        std::vector<std::string> runs;
    };
    // A type can appear in several matrix rows, so each is taken once, in the order of the matrix.
    std::vector<std::string> types;
    for (const matrix_row &row : matrix_rows()) {
        if (row.inPhase == phase::sql_type && binary_sql_type(row.type) &&
            std::find(types.begin(), types.end(), row.type) == types.end())
            types.push_back(row.type);
    }
    for (const std::string &type : types) {
        // The columns in the order the runs first name them, each with its runs.
        std::vector<column_runs> columns;
        for (const assessment &a : judged) {
            // A run without measured cells says nothing about the column, so it is not named.
            if (!measured_any(a))
                continue;
            const std::string name = column_type_of(*a.run, type).name;
            const bool binary = binary_column(*a.run, type);
            auto same = std::find_if(columns.begin(), columns.end(),
                                     [&](const column_runs &c) { return c.name == name && c.binary == binary; });
            if (same == columns.end()) {
                columns.push_back({name, binary, {}});
                // push_back may move the elements and leave `same` invalid, so it is set again to
                // the new last element before the label is added.
                same = columns.end() - 1;
            }
            same->runs.push_back(a.run->label);
        }
        // Without a run that measured anything there is no column to name, and the type gets no
        // paragraph.
        if (columns.empty())
            continue;
        std::vector<std::string> said;
        for (const column_runs &c : columns) {
            const std::string what =
                c.binary ? fmt::format("the driver's binary type: reading it as SQL_C_BIT is not defined either, and "
                                       "the reference answers {}",
                                       UNSUPPORTED_CONVERSION)
                         : "a character type: reading it as SQL_C_BIT is the character conversion, which the "
                           "reference defines, and is judged";
            said.push_back(fmt::format("{} in {} ({})", c.name, fmt::join(c.runs, ", "), what));
        }
        w.paragraph(fmt::format("{}: the reference defines no conversion of SQL_C_BIT to it, so its cells are not "
                                "defined at best. Its column is {}.",
                                type, fmt::join(said, "; ")));
    }
}

// The findings list, grouped by cause, and the cells each entry stands
// for; the terminal leaves out those the baseline names, and counts them.
struct finding_list {
    std::vector<list_entry> entries;
    // Counts finding keys, not groups: a left-out group of three cells adds 3.
    size_t known = 0;
    finding_places places;
};

// Links entry `e`, whose id it gets, to the cells of group g, of run
// `index`, and those cells to it; `keyed` names the run in each link.
void link_cells(list_entry &e, const finding_group &g, size_t index, bool keyed, finding_places &places)
{
    // The prefix tells apart links of two runs under one merged entry. An entry of a single run
    // needs none, as its text already starts with the label.
    const std::string run = keyed ? run_key(index) + ": " : "";
    for (size_t row : g.cells) {
        const matrix_row &m = matrix_rows()[row];
        e.links.push_back({fmt::format("{}{} {}", run, pass_name(m.truePass), m.type), matrix_cell_id(index, row)});
        // The entry's text and id are copied here, so both must be final before this is called.
        // The key is the label of the group's own run, not the joined label of a merged entry,
        // because matrix() looks it up by a.run->label.
        places.matrix[{g.run, row}] = {e.text, e.id};
    }
    for (size_t cell : g.edgeCells) {
        e.links.push_back({run + edge_cell_text(edge_cells()[cell]), edge_cell_id(index, cell)});
        places.edges[{g.run, cell}] = {e.text, e.id};
    }
}

// Turns the groups of findings into list entries: merges the matching groups of the two builds,
// leaves out known ones unless the writer is detailed, words the rest and links them with their
// cells. The places it returns are what the matrix and the edge section use to link back.
finding_list finding_entries(const std::vector<assessment> &judged, const baseline_findings &baseline, bool detailed)
{
    finding_list list;
    std::vector<list_entry> &entries = list.entries;
    size_t &known = list.known;
    // Groups name their run by label, while cell ids need its position. emplace keeps the first
    // position if a label occurs twice.
    std::map<std::string, size_t> indexOf;
    for (size_t r = 0; r < judged.size(); r++)
        indexOf.emplace(judged[r].run->label, r);
    const std::vector<finding_group> groups = group_findings(judged);
    // A finding that the 32-bit run of the same data source makes alike,
    // in the same cells, is listed once, under both labels.
    std::vector<bool> listed(groups.size(), false);
    for (size_t i = 0; i < groups.size(); i++) {
        if (listed[i])
            continue;
        // A copy, because merging changes its run and keys. The original in `groups` stays as it
        // was and is used for the links below; `groups` is not modified, so the pointer to the
        // partner stays valid.
        finding_group g = groups[i];
        const bool groupKnown = known_group(g, baseline);
        const finding_group *partner = nullptr;
        // Only an x64 group looks for a partner, and only among later groups, so the merge relies
        // on the x64 group coming before its x86 counterpart.
        if (build_of(g.run) == "x64") {
            for (size_t k = i + 1; k < groups.size(); k++) {
                const finding_group &o = groups[k];
                // Everything the entry shows has to be equal, the cells included. Equal standing
                // in the baseline is required too: otherwise a merged entry would be marked known,
                // or left out, while one build's finding is new.
                if (!listed[k] && o.run == other_build_label(g.run) && o.where == g.where && o.finding == g.finding &&
                    o.cells == g.cells && o.edgeCells == g.edgeCells && o.unmeasured == g.unmeasured &&
                    o.message == g.message && known_group(o, baseline) == groupKnown) {
                    // Marked so that the outer loop skips the partner when it reaches it.
                    listed[k] = true;
                    partner = &o;
                    g.run += " and " + o.run;
                    g.keys.insert(g.keys.end(), o.keys.begin(), o.keys.end());
                    break;
                }
            }
        }
        if (groupKnown && !detailed) {
            // By now g.keys holds the partner's keys as well, so a merged pair with 3 keys in each
            // build adds 6.
            known += g.keys.size();
            continue;
        }
        list_entry e;
        e.known = groupKnown;
        // The order of the cases matters: an unmeasured group is worded as such whatever else it
        // holds, a place is named when the group has one, and only then do the numbers of edge
        // values or cells stand in for it.
        if (g.unmeasured)
            e.text = fmt::format("{}: {}: {} not measured", g.run, g.finding, plural(g.cells.size(), "cell", "cells"));
        else if (!g.where.empty())
            e.text = fmt::format("{}: {}: {}", g.run, g.where, g.finding);
        else if (!g.edgeCells.empty())
            e.text =
                fmt::format("{}: {}: {}", g.run, g.finding, plural(g.edgeCells.size(), "edge value", "edge values"));
        else
            e.text = fmt::format("{}: {}: {}", g.run, g.finding, plural(g.cells.size(), "cell", "cells"));
        if (!g.message.empty())
            e.text += " — " + one_line(g.message);
        if (groupKnown)
            e.text += " (known, in the baseline)";
        // A group of one cell gets no sub-list, except an unmeasured one, whose text gives only a
        // number and so has to name even a single cell.
        if (g.cells.size() > 1 || g.unmeasured)
            e.items = cells_by_pass(g.cells);
        else if (g.edgeCells.size() > 1)
            e.items = edge_cells_by_half(g.edgeCells);
        // Numbered by the entries kept so far, so groups left out or merged leave no gaps: the
        // first entry is finding-1 whatever was skipped before it.
        e.id = fmt::format("finding-{}", entries.size() + 1);
        const finding_group &first = groups[i];
        // Called once the text and id are set and before the entry is moved into the list. In a
        // merged entry both runs' links carry the run's key; the partner's cells are linked
        // separately because they have their own run position in their ids.
        link_cells(e, first, indexOf.at(first.run), partner != nullptr, list.places);
        if (partner != nullptr)
            link_cells(e, *partner, indexOf.at(partner->run), true, list.places);
        entries.push_back(std::move(e));
    }
    return list;
}

void findings_list(writer &w, const finding_list &list)
{
    const std::vector<list_entry> &entries = list.entries;
    const size_t known = list.known;
    // An empty list has two meanings, nothing found or nothing new, and the number of known
    // findings tells them apart. For a detailed writer that number stays 0, since finding_entries
    // leaves nothing out there.
    if (entries.empty())
        w.paragraph(known > 0 ? fmt::format("None new. {} known findings of the baseline are left out.", known)
                              : "None.");
    else
        w.list("findings", entries);
    if (!entries.empty() && known > 0)
        w.paragraph(fmt::format("{} known findings of the baseline are left out.", known));
}

// Baseline entries that match no finding of these runs: named, so that a
// stale entry or a label that changed is seen, but no failure.
void unused_baseline(writer &w, const std::vector<report> &runs, const std::vector<finding_key> &findings,
                     const baseline_findings &baseline)
{
    // Findings are brought into baseline_form before the comparison, because the baseline's keys
    // are looked up as they stand. The same is done with the run labels below; comparing a raw
    // label could report a used entry as unused.
    std::set<finding_key> made;
    for (const finding_key &f : findings)
        made.insert(baseline_form(f));
    std::vector<list_entry> unused;
    for (const auto &entry : baseline) {
        const finding_key &key = entry.first;
        if (made.count(key) != 0)
            continue;
        // Separates the two causes of a stale entry: the run is there but no longer makes the
        // finding, or no run has that label, as after a renaming.
        const bool labelled = std::any_of(runs.begin(), runs.end(), [&key](const report &r) {
            return baseline_form({r.label, "", ""}).run == key.run;
        });
        unused.push_back({fmt::format("unused: {}: {}: {} ({})", key.run, key.where, key.finding,
                                      labelled ? "no such finding" : "no run is labelled " + key.run),
                          false,
                          {}});
    }
    if (unused.empty())
        return;
    w.paragraph(
        fmt::format("{} of the baseline match no finding of these runs:", plural(unused.size(), "entry", "entries")));
    w.list("unused", unused);
}

// The runs of both builds that are not compared, since their modes differ.
void unpaired_list(writer &w, const std::vector<std::string> &unpaired, const std::string &intro)
{
    std::vector<list_entry> entries;
    entries.reserve(unpaired.size());
    for (const std::string &u : unpaired)
        entries.push_back({u, false, {}});
    w.paragraph(intro);
    w.list("", entries);
}

void builds(writer &w, const std::vector<build_pair> &pairs, const std::vector<std::string> &unpaired)
{
    // With no pairs there are two different explanations, and this one has to be tested first:
    // runs of both builds exist, but their modes kept them apart. The message after it would
    // wrongly blame the labels.
    if (pairs.empty() && !unpaired.empty()) {
        unpaired_list(w, unpaired,
                      fmt::format("No data source has runs of both builds in the same modes (varnel's options {}); "
                                  "not compared:",
                                  all_modes_text()));
        return;
    }
    if (pairs.empty()) {
        w.paragraph("No data source has runs of both builds (labels naming x64 and x86).");
        return;
    }
    for (const build_pair &pair : pairs) {
        w.heading(3, pair.title);
        // Written ahead of the cells, so that differences between them are read knowing that the
        // builds did not reach the same driver or DBMS.
        if (!pair.identityDifferences.empty()) {
            std::vector<list_entry> said;
            for (const std::string &d : pair.identityDifferences)
                said.push_back({d, false, {}});
            w.paragraph("The builds did not reach the same driver and DBMS:");
            w.list("", said);
        }
        // Tested before the differences: a pair that measured nothing may have an empty list of
        // them, which must not be read as agreement.
        if (!pair.measured) {
            w.paragraph("Nothing measured in either build.");
            continue;
        }
        if (pair.differences.empty()) {
            // The shorter sentence would contradict the identity differences just listed, so it is
            // narrowed to the cells when there are some.
            w.paragraph(pair.identityDifferences.empty() ? "No differences." : "No differences in the cells.");
            continue;
        }
        table_spec t{"", "builds", {"where", "x64", "x86"}, {}};
        for (const build_difference &d : pair.differences)
            t.rows.push_back(texts({d.where, d.x64, d.x86}));
        w.table(t);
    }
    // Reached only with at least one pair; the case without pairs returned above with its own
    // introduction.
    if (!unpaired.empty())
        unpaired_list(w, unpaired, "Not compared, since their modes differ:");
}

// Writes the failures and stray rows that are kept outside the cells, run by run: setup first,
// then each pass, then the unplaced ones and teardown. Each is prefixed with the run's label, as
// the section has no heading per run.
void other_failures(writer &w, const std::vector<report> &runs)
{
    for (const report &run : runs) {
        for (const failure &f : run.setup)
            w.preformatted(failure_details(run.label + ": ", f));
        for (const pass &p : run.passes) {
            const std::string prefix =
                fmt::format("{}: {} / {}: ", run.label, phase_name(phase::c_type), pass_name(p.truePass));
            for (const failure &f : p.failures)
                w.preformatted(failure_details(prefix, f));
            for (const readback_row &r : p.strayRows)
                w.preformatted(row_details(prefix, r));
        }
        for (const auto *list : {&run.unplaced, &run.teardown}) {
            for (const failure &f : *list)
                w.preformatted(failure_details(run.label + ": ", f));
        }
    }
}

bool has_other_failures(const std::vector<report> &runs)
{
    // Tests the same five lists that other_failures writes. A list added to one must be added to
    // the other, or its failures stay hidden or the heading stands over nothing.
    return std::any_of(runs.begin(), runs.end(), [](const report &run) {
        return !run.setup.empty() || !run.unplaced.empty() || !run.teardown.empty() ||
               std::any_of(run.passes.begin(), run.passes.end(),
                           [](const pass &p) { return !p.failures.empty() || !p.strayRows.empty(); });
    });
}

// "varnel-report: dorvane_test, mariadb": the data sources of the runs, each once.
std::string title(const std::vector<report> &runs)
{
    // Kept in the order of the runs; a run without a data source adds nothing, and if none has one
    // the title is the program's name alone.
    std::vector<std::string> sources;
    for (const report &run : runs) {
        if (!run.dataSource.empty() && std::find(sources.begin(), sources.end(), run.dataSource) == sources.end())
            sources.push_back(run.dataSource);
    }
    return sources.empty() ? "varnel-report" : fmt::format("varnel-report: {}", fmt::join(sources, ", "));
}

} // namespace

// Judges the runs once and hands the same results to every section, so that the counts, tables and
// lists agree with each other. The calls on the writer set the order of the output, which is the
// same for each format.
void write_sections(writer &w, const std::vector<report> &runs, const baseline_findings &baseline,
                    const std::vector<absent_run> &absent)
{
    const std::vector<assessment> judged = assess_all(runs);
    const std::vector<finding_key> findings = findings_of(judged);
    const std::vector<build_pair> pairs = build_pairs(judged);
    const std::vector<std::string> unpaired = unpaired_by_modes(judged);
    const std::vector<path_pair> paths = path_pairs(judged);
    w.heading(1, title(runs));
    // Gathered before anything but the title is written, because the summary line comes first and
    // already includes the counts of sections that follow much later.
    std::vector<summary_count> modeCounts = edge_summary_counts(runs, baseline);
    for (summary_count &c : description_summary_counts(runs, baseline))
        modeCounts.push_back(std::move(c));
    for (summary_count &c : path_summary_counts(paths, baseline))
        modeCounts.push_back(std::move(c));
    for (summary_count &c : array_summary_counts(runs, baseline))
        modeCounts.push_back(std::move(c));
    for (summary_count &c : read_as_summary_counts(runs, baseline))
        modeCounts.push_back(std::move(c));
    summary(w, judged, baseline, pairs, unpaired, modeCounts);
    runs_table(w, judged, findings, absent);
    // Made before the matrix although the list is written after it: the cells need the ids and
    // texts of their findings to link to them.
    const finding_list listed = finding_entries(judged, baseline, w.detailed());
    w.heading(2, "Conversions");
    legend(w);
    matrix(w, judged, baseline, listed.places);
    binary_columns_note(w, judged);
    w.heading(2, "Findings");
    findings_list(w, listed);
    edge_section(w, runs, baseline, listed.places);
    description_section(w, runs, baseline);
    path_section(w, paths, baseline);
    array_section(w, runs, baseline);
    read_as_section(w, runs, baseline);
    unused_baseline(w, runs, findings, baseline);
    w.heading(2, "64-bit against 32-bit");
    builds(w, pairs, unpaired);
    // A writer that is not detailed drops this section, heading included.
    if (w.detailed() && has_other_failures(runs)) {
        w.heading(2, "Other failures");
        other_failures(w, runs);
    }
    // Collected over all runs and handed over in one call at the end, so that errors in reading
    // the reports stand together; without any, the writer is not called.
    std::vector<std::string> errors;
    for (const report &run : runs) {
        for (const std::string &e : run.errors)
            errors.push_back(shown_error(run, e, w.base()));
    }
    if (!errors.empty())
        w.input_errors(errors);
}

std::string markdown(const std::vector<report> &runs, const baseline_findings &baseline,
                     const std::vector<absent_run> &absent)
{
    // The overload with an error code does not throw: if the working directory cannot be
    // determined, `here` is empty and the result is still written.
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    std::unique_ptr<writer> w = markdown_writer(here);
    write_sections(*w, runs, baseline, absent);
    return w->finish();
}

std::string html(const std::vector<report> &runs, const baseline_findings &baseline,
                 const std::filesystem::path &pageFolder, const std::vector<absent_run> &absent)
{
    // Takes its folder from the caller, where markdown() uses the working directory. The sections
    // reach a writer's folder through base() when they show file paths and errors.
    std::unique_ptr<writer> w = html_writer(pageFolder);
    write_sections(*w, runs, baseline, absent);
    return w->finish();
}

} // namespace varnel_report
