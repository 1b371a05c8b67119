// What every output shows of a run beside its cells.
#include "judging/summary.h"
#include "judging/arrays.h"
#include "judging/column_types.h"
#include "judging/descriptions.h"
#include "judging/edges.h"
#include "judging/paths.h"
#include "judging/read_as.h"
#include "judging/sentinel_verdicts.h"

#include "reading/identity.h"
#include "reading/line_prefix.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace varnel_report {

namespace {

// Tests ASCII ranges only, so the result does not depend on the locale. An underscore, a hyphen
// and the bytes of a UTF-8 sequence all end a token.
bool word_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Where the label's last token "x64" or "x86" starts (a token: letters and
// digits between other characters), or npos.
size_t build_token_at(const std::string &label)
{
    // Works from the end of the label backwards, so the last build token wins when there are two:
    // "x64-to-x86" gives 7, not 0.
    size_t end = label.size();
    while (end > 0) {
        size_t begin = end;
        while (begin > 0 && word_character(label[begin - 1]))
            begin--;
        // With a separator just before end, begin equals end and the token is empty. It matches
        // nothing, and the scan moves on by one character.
        const std::string_view token = std::string_view(label).substr(begin, end - begin);
        if (token == "x64" || token == "x86")
            return begin;
        // Steps over the separator before the token. In "my-x64.txt" the first token is "txt" at
        // 7, end becomes 6, and the next token is "x64" at 3. A token that starts the label sets
        // end to 0 and ends the loop.
        end = begin > 0 ? begin - 1 : 0;
    }
    return std::string::npos;
}

} // namespace

// Gives "x64", "x86", or an empty string for a label without such a token. The pairing below
// compares the result with these exact strings.
std::string build_of(const std::string &label)
{
    const size_t at = build_token_at(label);
    // Both tokens are three characters long, hence the fixed length here and in
    // other_build_label().
    return at == std::string::npos ? std::string() : label.substr(at, 3);
}

// Swaps the build token in its own copy of the label and keeps the rest: "pg-x64-edges" becomes
// "pg-x86-edges". A label without a token comes back unchanged, so callers check build_of() first.
std::string other_build_label(std::string label)
{
    const size_t at = build_token_at(label);
    if (at != std::string::npos)
        label.replace(at, 3, label.compare(at, 3, "x64") == 0 ? "x86" : "x64");
    return label;
}

// The notes of a portable run, short enough for a table cell: the quote,
// how many column types the driver named, which types kept their fixed
// names and which answers were refused. The notes themselves stand whole
// in the JSON; a note of another form is shown as it is.
std::string dialect_text(const report &run)
{
    // A run without dialect notes gives "", while one whose notes all go unshown still gives
    // "portable" at the end.
    if (run.sqlDialect.empty())
        return {};
    std::vector<std::string> parts;
    std::vector<std::string> fixed;
    std::vector<std::string> refused;
    std::vector<std::string> others;
    int driverTypes = 0;
    for (const std::string &line : run.sqlDialect) {
        // Drops the prefix by its length. The min keeps substr from throwing on a line shorter
        // than the prefix.
        const std::string note = line.substr(std::min(line.size(), PORTABLE_SQL.size()));
        const auto [what, rest] = split_portable_note(line);
        // The order of these branches matters. Quote notes go to the front of parts, but a refused
        // quote must fall through to the refused list. The refusal test has no exception for "w",
        // so a refused "w" is listed while its other notes are left out.
        if (what == "quote" && rest.starts_with("as "))
            parts.insert(parts.begin(), "quote " + rest.substr(3));
        else if (what == "quote" && !rest.starts_with("refused: "))
            parts.insert(parts.begin(), note);
        else if (rest.starts_with("refused: "))
            refused.push_back(what);
        else if (rest.starts_with("as ") && what != "w")
            driverTypes++;
        else if (rest.starts_with("keeps ") && what != "w")
            fixed.push_back(what);
        else if (what != "w" && !note.empty())
            others.push_back(note);
    }
    // Parts are joined in a fixed order, whatever the order of the notes: quote, driver types,
    // fixed, refused, then the others. Two driver types and a fixed BIT give "portable: 2 driver
    // types; fixed: BIT".
    if (driverTypes > 0)
        parts.push_back(fmt::format("{} driver type{}", driverTypes, driverTypes == 1 ? "" : "s"));
    if (!fixed.empty())
        parts.push_back(fmt::format("fixed: {}", fmt::join(fixed, ", ")));
    if (!refused.empty())
        parts.push_back(fmt::format("refused: {}", fmt::join(refused, ", ")));
    parts.insert(parts.end(), others.begin(), others.end());
    return parts.empty() ? "portable" : fmt::format("portable: {}", fmt::join(parts, "; "));
}

// Gives the path relative to base, for output that does not depend on where the tree lies. The
// work on the two absolute paths is purely lexical: symbolic links are not followed and the file
// need not exist.
std::string shown_path(const std::string &path, const std::filesystem::path &base)
{
    // A lone "-" is kept as it stands, since making it absolute would turn it into a file name in
    // the current directory.
    if (path == "-")
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    const std::filesystem::path from = std::filesystem::absolute(base, error).lexically_normal();
    std::filesystem::path relative = error ? std::filesystem::path() : absolute.lexically_relative(from);
    // No relative path exists between different roots, such as two Windows drives. The bare file
    // name is shown then.
    if (relative.empty())
        relative = std::filesystem::path(path).filename();
    // Forward slashes on every platform, so the same run gives the same text on each.
    return relative.generic_string();
}

// Shortens the run's file name where it opens the error text and leaves any other error alone. The
// colon is part of the test so that a longer file name with the same beginning does not match.
std::string shown_error(const report &run, const std::string &error, const std::filesystem::path &base)
{
    // An empty file name would make the prefix a bare ":", which could match an unrelated error.
    if (!run.file.empty() && error.starts_with(run.file + ":"))
        return shown_path(run.file, base) + error.substr(run.file.size());
    return error;
}

// Adds one verdict to the totals. The cell count rises with each call, so it stays the sum of the
// five verdict counts as long as each enumerator has its case here. The counts pointer must not be
// null.
void count_verdict(verdict result, verdict_counts *counts)
{
    counts->cells++;
    switch (result) {
    case verdict::conforming:
        counts->conforming++;
        break;
    case verdict::deviation:
        counts->deviation++;
        break;
    case verdict::not_defined:
        counts->notDefined++;
        break;
    case verdict::not_measured:
        counts->notMeasured++;
        break;
    case verdict::not_reached:
        counts->notReached++;
        break;
    }
}

// Counts the matrix cells alone. Edges, descriptions, arrays and "Read as" rows do not enter these
// totals.
verdict_counts count_verdicts(const std::vector<assessment> &judged)
{
    verdict_counts counts;
    counts.runs = judged.size();
    for (const assessment &a : judged) {
        for (const judgement &j : a.cells)
            count_verdict(j.result, &counts);
    }
    return counts;
}

namespace {

// The message of the first failure that a cell's finding names.
std::string message_behind(const judgement &j)
{
    // A judgement without a source cell has no failures to search, so it gets no message.
    if (j.source == nullptr)
        return {};
    for (const failure &f : j.source->failures) {
        // A failure counts as named when the finding holds its step and SQLSTATE side by side.
        // Records are checked for emptiness before front() is called, and a failure with an empty
        // first message is passed over for a later one.
        if (!f.records.empty() && !f.records.front().message.empty() &&
            j.finding.find(fmt::format("{} {}", f.step, f.sqlstate())) != std::string::npos)
            return f.records.front().message;
    }
    return {};
}

} // namespace

// Keeps the first line of a message, cut to width characters, with an ellipsis when anything was
// dropped. The ellipsis comes on top of width, so a cut line is width + 1 characters long.
std::string one_line(const std::string &message, size_t width)
{
    // Without a newline, find gives npos and substr takes the whole message.
    std::string line = message.substr(0, message.find('\n'));
    const bool more = line.size() < message.size();
    // Cut at a character's start, never inside a UTF-8 sequence.
    size_t at = 0;
    // Counts code points, not bytes. With width 2, "héllo" takes "h" (at = 1), then both bytes of
    // "é" (at = 3), and gives "hé…".
    size_t characters = 0;
    while (at < line.size() && characters < width) {
        at++;
        // UTF-8 continuation bytes have the form 10xxxxxx, so they are taken along with the byte
        // that leads them.
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0U) == 0x80U)
            at++;
        characters++;
    }
    if (at < line.size() || more)
        return line.substr(0, at) + "…";
    return line;
}

// Gathers equal findings of one run into a group, so that a cause is shown once with the cells it
// touched. The keys of the groups hold the same single findings that findings_of() lists; a new
// kind of finding has to be added to both functions.
std::vector<finding_group> group_findings(const std::vector<assessment> &judged)
{
    std::vector<finding_group> groups;
    for (const assessment &a : judged) {
        const std::string &label = a.run->label;
        // Searches for a group start here, so findings of different runs are never merged, even
        // when their texts are equal.
        const size_t first = groups.size();
        // The run's own findings, each of its place; SQL not accepted
        // gathers the cells it left not measured.
        for (const run_finding &f : a.findings) {
            finding_group g{label, f.where, f.text, {}, false, {{label, f.where, f.text}}, {}, {}};
            // The message is set apart only when the text does not already quote it; otherwise it
            // would be shown twice.
            if (!f.message.empty() && f.text.find(f.message) == std::string::npos)
                g.message = f.message;
            groups.push_back(std::move(g));
        }
        // Finds the group of the refused SQL that left a cell unmeasured, or null when this run
        // has none. The pointer leads into groups, so it must be used before the next push_back,
        // which may move the elements.
        auto cause_group = [&](const failure *by) -> finding_group * {
            finding_group *firstCause = nullptr;
            for (size_t k = first; k < groups.size(); k++) {
                if (!groups[k].finding.starts_with("SQL not accepted: "))
                    continue;
                // Remembers the first refusal while the search goes on for one whose SQLSTATE and
                // message match exactly.
                firstCause = firstCause == nullptr ? &groups[k] : firstCause;
                if (by != nullptr && !by->records.empty() &&
                    groups[k].finding ==
                        fmt::format("SQL not accepted: {} {}", by->sqlstate(), by->records.front().message))
                    return &groups[k];
            }
            // A table missing after a refused create: the first refusal's.
            return firstCause;
        };
        // The index is shared: a.cells[i] is the judgement of matrix_rows()[i], and groups store i
        // alone.
        for (size_t i = 0; i < a.cells.size(); i++) {
            const judgement &j = a.cells[i];
            if (j.result == verdict::not_measured && !j.sqlNotAccepted.empty()) {
                if (finding_group *g = cause_group(j.notAcceptedBy)) {
                    g->cells.push_back(i);
                    // The flag keeps this group out of the search for equal findings below, and
                    // keeps the last loop from naming it after a single cell.
                    g->unmeasured = true;
                }
            }
            if (j.finding.empty())
                continue;
            const std::string where = where_of(matrix_rows()[i]);
            // Only groups without a place can take in more cells. One that has a place belongs to
            // a single finding, even if its text is the same.
            auto same = std::find_if(
                groups.begin() + static_cast<std::ptrdiff_t>(first), groups.end(),
                [&](const finding_group &g) { return !g.unmeasured && g.where.empty() && g.finding == j.finding; });
            if (same == groups.end()) {
                groups.push_back({label, {}, j.finding, {}, false, {}, message_behind(j), {}});
                // The push_back may have moved the elements, so the iterator is taken anew.
                same = groups.end() - 1;
            }
            same->cells.push_back(i);
            same->keys.push_back({label, where, j.finding});
        }
        // The edge deviations, by their cause without the value.
        const size_t firstEdge = groups.size();
        // Edge groups are searched from firstEdge on, so a cause that reads like a matrix finding
        // does not join that finding's group.
        const std::vector<edge_cell> &edges = edge_cells();
        // The presence test sits in the loop condition: a run without edges judges none of them.
        for (size_t e = 0; a.run->edges.present && e < edges.size(); e++) {
            const edge_judgement j = judge_edge(*a.run, edges[e]);
            if (j.result != verdict::deviation)
                continue;
            auto same = std::find_if(groups.begin() + static_cast<std::ptrdiff_t>(firstEdge), groups.end(),
                                     [&](const finding_group &g) { return g.finding == j.cause; });
            if (same == groups.end()) {
                groups.push_back({label, {}, j.cause, {}, false, {}, {}, {}});
                same = groups.end() - 1;
            }
            same->edgeCells.push_back(e);
            // The group carries the cause, while each key keeps the finding with its value, which
            // the last loop may need again.
            same->keys.push_back({label, edge_where(edges[e]), j.finding});
        }
        // The deviating descriptions, each of its place.
        if (a.run->describe.present) {
            // The judgements come in the order of description_rows(), so d finds the place of
            // each. Arrays and "Read as" rows below rely on the same pairing with their own lists.
            const std::vector<description_judgement> described = judge_descriptions(*a.run);
            for (size_t d = 0; d < described.size(); d++) {
                if (described[d].result != verdict::deviation)
                    continue;
                const std::string where = description_where(description_rows()[d]);
                groups.push_back(
                    {label, where, described[d].finding, {}, false, {{label, where, described[d].finding}}, {}, {}});
            }
        }
        // The deviating array rows, each of its place.
        if (a.run->arrays.present) {
            const std::vector<array_judgement> arrays = judge_arrays(*a.run);
            for (size_t r = 0; r < arrays.size(); r++) {
                if (arrays[r].result != verdict::deviation)
                    continue;
                const std::string where = array_where(array_section_rows()[r]);
                groups.push_back(
                    {label, where, arrays[r].finding, {}, false, {{label, where, arrays[r].finding}}, {}, {}});
            }
        }
        // The deviating "Read as" rows.
        if (a.run->readAs.present) {
            const std::vector<read_as_judgement> reads = judge_reads_as(*a.run);
            for (size_t r = 0; r < reads.size(); r++) {
                if (reads[r].result != verdict::deviation)
                    continue;
                const std::string where = read_as_where(read_as_kinds()[r]);
                groups.push_back(
                    {label, where, reads[r].finding, {}, false, {{label, where, reads[r].finding}}, {}, {}});
            }
        }
    }
    // The differences of the paths, each of its place, of the run on the
    // other path.
    for (const finding_key &f : path_findings(path_pairs(judged)))
        groups.push_back({f.run, f.where, f.finding, {}, false, {f}, {}, {}});
    // Runs last, when the groups have all their members: whether a group stands for one cell is
    // not known before.
    for (finding_group &g : groups) {
        // A group of one cell names its place, as a finding of one place does.
        if (g.where.empty() && g.cells.size() == 1 && !g.unmeasured)
            g.where = where_of(matrix_rows()[g.cells.front()]);
        // An edge value alone in its cause shows its own finding, value and all.
        if (g.where.empty() && g.edgeCells.size() == 1) {
            // One key was pushed with each edge cell, so the front key is that of the only cell.
            g.where = g.keys.front().where;
            g.finding = g.keys.front().finding;
        }
    }
    return groups;
}

// Writes one line for each stretch of neighbouring cells of the same phase and pass. The cells
// must come in matrix order: a pass met again after another would get a second line.
std::vector<std::string> cells_by_pass(const std::vector<size_t> &cells)
{
    std::vector<std::string> lines;
    std::string pass;
    std::vector<std::string> types;
    auto flush = [&] {
        // With no types gathered there is nothing to write, which covers the first cell, where
        // pass is still empty, and an empty list.
        if (!types.empty())
            lines.push_back(fmt::format("{}: {}", pass, fmt::join(types, ", ")));
        types.clear();
    };
    for (size_t i : cells) {
        const matrix_row &row = matrix_rows()[i];
        std::string rowPass = fmt::format("{} / {}", phase_name(row.inPhase), pass_name(row.truePass));
        // The flush has to come before pass is overwritten, as it writes the gathered types under
        // the old name.
        if (rowPass != pass)
            flush();
        pass = rowPass;
        types.push_back(row.type);
    }
    flush();
    return lines;
}

// Does for the edges what cells_by_pass() does for the matrix, with a line for each stretch of one
// half.
std::vector<std::string> edge_cells_by_half(const std::vector<size_t> &edgeCells)
{
    std::vector<std::string> lines;
    std::vector<std::string> names;
    const edge_cell *last = nullptr;
    auto flush = [&] {
        // The test for names also guards last, which is null until the first cell has been taken.
        if (!names.empty())
            lines.push_back(fmt::format("edges / {}: {}", edge_half_name(last->half), fmt::join(names, ", ")));
        names.clear();
    };
    for (size_t e : edgeCells) {
        const edge_cell &cell = edge_cells()[e];
        if (last != nullptr && last->half != cell.half)
            flush();
        last = &cell;
        names.push_back(cell.name);
    }
    flush();
    return lines;
}

// The prefix for a cell's text, with its trailing space. A conforming cell gets none, so its text
// stands alone; the default branch serves not_reached.
std::string mark(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "";
    case verdict::deviation:
        return "✗ ";
    case verdict::not_defined:
        return "~ ";
    case verdict::not_measured:
        return "○ ";
    default:
        return "– ";
    }
}

std::string verdict_name(verdict v)
{
    switch (v) {
    case verdict::conforming:
        return "conforming";
    case verdict::deviation:
        return "deviation";
    case verdict::not_defined:
        return "not defined";
    case verdict::not_measured:
        return "not measured";
    default:
        return "not reached";
    }
}

// The first condition that holds names the end, so the order is the precedence: a run that both
// crashed and was cut is reported as crashed.
std::string run_end(const report &run)
{
    if (run.unreadable)
        return "unreadable";
    if (never_connected(run))
        return "not connected";
    if (run.budgetEnded)
        return "error budget";
    if (run.crashed)
        return fmt::format("the driver crashed (signal {})", *run.crashed);
    if (run.cut)
        return fmt::format("cut after line {}", run.lines);
    return "complete";
}

// Sums the failures kept at each level: setup, teardown, those without a place, then those of the
// passes and of the cells.
size_t failure_count(const report &run)
{
    size_t count = run.setup.size() + run.teardown.size() + run.unplaced.size();
    for (const pass &p : run.passes)
        count += p.failures.size();
    for (const cell &c : run.cells)
        count += c.failures.size();
    return count;
}

std::vector<assessment> assess_all(const std::vector<report> &runs)
{
    std::vector<assessment> judged;
    judged.reserve(runs.size());
    // Set once for all the runs and before the first assess(): a single run with all types sets it
    // for every run, so cells at the same index can be compared between runs.
    use_all_types_rows(std::any_of(runs.begin(), runs.end(), [](const report &run) { return run.allTypes; }));
    for (const report &run : runs)
        judged.push_back(assess(run));
    return judged;
}

// Lists each finding on its own, run by run, with its label and place. The differences between
// paths come last, as they need all the runs together.
std::vector<finding_key> findings_of(const std::vector<assessment> &judged)
{
    std::vector<finding_key> findings;
    for (const assessment &a : judged) {
        for (const run_finding &f : a.findings)
            findings.push_back({a.run->label, f.where, f.text});
        for (size_t i = 0; i < a.cells.size(); i++) {
            if (!a.cells[i].finding.empty())
                findings.push_back({a.run->label, where_of(matrix_rows()[i]), a.cells[i].finding});
        }
        for (size_t e = 0; a.run->edges.present && e < edge_cells().size(); e++) {
            const edge_judgement j = judge_edge(*a.run, edge_cells()[e]);
            // Uses the finding with its value, not the cause by which group_findings() gathers
            // edges.
            if (j.result == verdict::deviation)
                findings.push_back({a.run->label, edge_where(edge_cells()[e]), j.finding});
        }
        if (a.run->describe.present) {
            const std::vector<description_judgement> described = judge_descriptions(*a.run);
            for (size_t d = 0; d < described.size(); d++) {
                if (described[d].result == verdict::deviation)
                    findings.push_back({a.run->label, description_where(description_rows()[d]), described[d].finding});
            }
        }
        if (a.run->arrays.present) {
            const std::vector<array_judgement> arrays = judge_arrays(*a.run);
            for (size_t r = 0; r < arrays.size(); r++) {
                if (arrays[r].result == verdict::deviation)
                    findings.push_back({a.run->label, array_where(array_section_rows()[r]), arrays[r].finding});
            }
        }
        if (a.run->readAs.present) {
            const std::vector<read_as_judgement> reads = judge_reads_as(*a.run);
            for (size_t r = 0; r < reads.size(); r++) {
                if (reads[r].result == verdict::deviation)
                    findings.push_back({a.run->label, read_as_where(read_as_kinds()[r]), reads[r].finding});
            }
        }
    }
    // The returned vector lives until the loop ends and is used nowhere else, so its elements can
    // be moved out.
    for (finding_key &f : path_findings(path_pairs(judged)))
        findings.push_back(std::move(f));
    return findings;
}

std::vector<finding_key> all_findings(const std::vector<report> &runs)
{
    return findings_of(assess_all(runs));
}

namespace {

// Whether b is a 32-bit run that may stand beside the 64-bit run a, its
// modes aside: the label that names a's in the other build, or else, when
// no label does, a run of the same data source.
bool mates(const assessment &a, const assessment &b, const std::vector<assessment> &judged)
{
    // Only b's build is tested here; the callers have already made sure that a is an x64 run.
    if (build_of(b.run->label) != "x86")
        return false;
    const std::string mate = other_build_label(a.run->label);
    const bool mateExists =
        std::any_of(judged.begin(), judged.end(), [&](const assessment &c) { return c.run->label == mate; });
    // Once the label's counterpart exists, it alone counts. For "pg-x64", a run "pg-x86" shuts out
    // other 32-bit runs of the same data source, even if its modes differ.
    if (mateExists)
        return b.run->label == mate;
    return b.run->dataSource == a.run->dataSource;
}

// Whether b is the 32-bit run to lay beside the 64-bit run a: a mate made
// in the same modes.
bool pairs_with(const assessment &a, const assessment &b, const std::vector<assessment> &judged)
{
    // Both lists follow the order of MODES, so comparing them as vectors compares the sets of
    // modes.
    return mates(a, b, judged) && run_modes(*a.run) == run_modes(*b.run);
}

// The modes of a run, one row each: a mode that varnel gains is a row here.
struct mode_row {
    const char *option;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    bool (*in)(const report &run);
};

// The order of the rows is the order in which modes appear in every text built from them. Each row
// reads the mode from what the report holds, for example a read path of "SQLBindCol" for
// --bindcol.
const mode_row MODES[] = {
    {"--portable", [](const report &run) { return !run.sqlDialect.empty(); }},
    {"--sentinels", [](const report &run) { return run.sentinels; }},
    {"--bindcol", [](const report &run) { return run.readPath == "SQLBindCol"; }},
    {"--edges", [](const report &run) { return run.edges.present; }},
    {"--describe", [](const report &run) { return run.describe.present; }},
    {"--prepare", [](const report &run) { return run.executionPath != DIRECT_EXECUTION; }},
    {"--arrays", [](const report &run) { return run.arrays.present; }},
    {"--all-types", [](const report &run) { return run.allTypes; }},
};

} // namespace

std::vector<std::string> run_modes(const report &run)
{
    std::vector<std::string> modes;
    for (const mode_row &m : MODES) {
        if (m.in(run))
            modes.emplace_back(m.option);
    }
    return modes;
}

std::string all_modes_text()
{
    std::vector<std::string> options;
    for (const mode_row &m : MODES)
        options.emplace_back(m.option);
    return fmt::format("{}", fmt::join(options, ", "));
}

// Unlike run_modes(), it names the empty case, so that a note never shows empty brackets.
std::string modes_text(const report &run)
{
    const std::vector<std::string> modes = run_modes(run);
    return modes.empty() ? "no mode" : fmt::format("{}", fmt::join(modes, " "));
}

// Explains why a 64-bit run has no pair although a 32-bit counterpart exists: their modes differ.
// A note reads "pg-x64 (--edges) and pg-x86 (no mode)".
std::vector<std::string> unpaired_by_modes(const std::vector<assessment> &judged)
{
    std::vector<std::string> notes;
    for (const assessment &a : judged) {
        if (build_of(a.run->label) != "x64")
            continue;
        std::vector<std::string> others;
        bool paired = false;
        for (const assessment &b : judged) {
            paired = paired || pairs_with(a, b, judged);
            if (mates(a, b, judged))
                others.push_back(fmt::format("{} ({})", b.run->label, modes_text(*b.run)));
        }
        // A run without any counterpart is passed over, as modes are not what keeps it alone.
        if (!paired && !others.empty())
            notes.push_back(fmt::format("{} ({}) and {}", a.run->label, modes_text(*a.run), fmt::join(others, ", ")));
    }
    return notes;
}

// A not defined verdict counts as measured, since a value did come; not measured and not reached
// do not.
bool measured_any(const assessment &a)
{
    return std::any_of(a.cells.begin(), a.cells.end(), [](const judgement &j) {
        return j.result == verdict::conforming || j.result == verdict::deviation || j.result == verdict::not_defined;
    });
}

std::vector<compared_cell> compared_cells(const assessment &first, const assessment &second)
{
    std::vector<compared_cell> compared;
    // Stops at the shorter list, so every index is valid in both assessments and names the same
    // matrix row.
    for (size_t i = 0; i < first.cells.size() && i < second.cells.size(); i++) {
        const judgement &a = first.cells[i];
        const judgement &b = second.cells[i];
        compared.push_back({where_of(matrix_rows()[i]), a.result, a.text, b.result, b.text});
    }
    append_edge_comparisons(*first.run, *second.run, &compared);
    append_description_comparisons(*first.run, *second.run, &compared);
    append_array_comparisons(*first.run, *second.run, &compared);
    return compared;
}

// Lays each 64-bit run beside every 32-bit run that pairs_with() accepts. Matching by data source
// can give one run several pairs. A pair without differences is kept too.
std::vector<build_pair> build_pairs(const std::vector<assessment> &judged)
{
    std::vector<build_pair> pairs;
    for (const assessment &a : judged) {
        if (build_of(a.run->label) != "x64")
            continue;
        for (const assessment &b : judged) {
            if (!pairs_with(a, b, judged))
                continue;
            // The last field is true when either side measured something, so that an empty list of
            // differences can be told from two runs that measured nothing.
            build_pair pair{fmt::format("{} against {} ({})", a.run->label, b.run->label, a.run->dataSource),
                            {},
                            {},
                            measured_any(a) || measured_any(b)};
            for (const compared_cell &c : compared_cells(a, b)) {
                // The marks are put before the texts, so cells with equal text but different
                // verdicts still show how they differ.
                if (c.differ())
                    pair.differences.push_back({c.where, mark(c.first) + c.firstText, mark(c.second) + c.secondText});
            }
            const run_identity &ia = a.run->identity;
            const run_identity &ib = b.run->identity;
            // Identities are compared only when both are known; otherwise each unknown one would
            // show up as a difference.
            if (ia.known && ib.known) {
                const std::pair<const char *, std::string (*)(const run_identity &)> SAID[] = {
                    {"driver", driver_text}, {"DBMS", dbms_text}, {"driver manager", dm_text}};
                for (const auto &[what, text_of] : SAID) {
                    // Compares the texts that would be shown, so a difference is reported only
                    // where the reader can see it.
                    if (text_of(ia) != text_of(ib))
                        pair.identityDifferences.push_back(fmt::format("{}: {} ({}) against {} ({})", what, text_of(ia),
                                                                       a.run->label, text_of(ib), b.run->label));
                }
            }
            pairs.push_back(pair);
        }
    }
    return pairs;
}

} // namespace varnel_report
