// Judges each conversion of a run against the ODBC reference: a conforming
// driver takes every bound value without a failure and hands it back as
// SQL_C_BIT, one byte holding the pass's value, with indicator 1, in one
// row. Every failure of a run is a finding of its cell or of the run, but
// for two kinds that measure nothing about the driver: the first create
// of the SQL-type phase meeting the table the C-type phase left, and a
// create, insert or select that the data source does not take (SQLSTATE
// class 42), whose cells are "not measured" and whose cause is one finding
// of the run. A failed lookup of a portable run is a finding of the run.
#include "judging/catalogue.h"
#include "judging/column_types.h"
#include "judging/sentinel_verdicts.h"
#include "reading/model.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace varnel_report {

namespace {

constexpr unsigned MEASURING_STEPS = step_create | step_insert | step_read_back;
constexpr unsigned SENDING_STEPS = step_bind | step_insert;

// The reference's "C to SQL: Bit" names no binary SQL type: SQL_C_BIT sent
// as one is not defined, refused or accepted.
bool sends_binary(const matrix_row &row)
{
    return row.inPhase == phase::sql_type && binary_sql_type(row.type);
}

// "SQL to C: Binary" names no SQL_C_BIT: a binary column read as SQL_C_BIT
// is not defined either, and SQLGetData answers a conversion it does not
// support with 07006. A character column (varnel's own long varchar for
// SQL_LONGVARBINARY) reads back by the character conversion, which is
// defined.
bool reads_binary(const report &run, const matrix_row &row)
{
    return row.inPhase == phase::sql_type && binary_column(run, row.type);
}

// SQL that the data source does not take: a create, insert or select
// refused with a syntax error or access rule violation, but for a table
// that exists or is missing.
bool rejects_sql(const failure &f)
{
    const std::string state = f.sqlstate();
    return (f.steps & MEASURING_STEPS) != 0U && state.starts_with("42") && state != "42S02" && !f.says_table_exists();
}

// The failure that is expected: the first create of the SQL-type phase
// meeting the table the C-type phase left (42S01, 42P07 or a message
// saying so). Any other failure of that step is not.
const failure *expected_create_failure(const report &run)
{
    for (const cell &c : run.cells) {
        if (c.inPhase != phase::sql_type)
            continue;
        if (!c.truePass || c.step != 1 || c.failures.empty())
            return nullptr;
        const failure &f = c.failures.front();
        return (f.steps & step_create) != 0U && f.says_table_exists() ? &f : nullptr;
    }
    return nullptr;
}

std::string failure_text(const failure &f)
{
    if (!f.sqlstate().empty())
        return fmt::format("{} {}", f.step, f.sqlstate());
    return fmt::format("{} rc={}", f.step, f.rc);
}

std::string first_message(const failure &f)
{
    return f.records.empty() ? std::string() : f.records.front().message;
}

std::string failure_with_message(const failure &f)
{
    std::string text = failure_text(f);
    if (!f.records.empty() && !f.records.front().message.empty())
        text += " " + f.records.front().message;
    return text;
}

std::vector<const failure *> all_failures(const report &run)
{
    std::vector<const failure *> all;
    auto add = [&all](const std::vector<failure> &list) {
        for (const failure &f : list)
            all.push_back(&f);
    };
    add(run.setup);
    for (const pass &p : run.passes)
        add(p.failures);
    for (const cell &c : run.cells)
        add(c.failures);
    add(run.unplaced);
    add(run.teardown);
    std::sort(all.begin(), all.end(), [](const failure *a, const failure *b) { return a->reportLine < b->reportLine; });
    return all;
}

// What the whole run says about its failures.
struct run_context {
    explicit run_context(const report &run)
        : failures(all_failures(run)), notConnected(never_connected(run)), expectedCreate(expected_create_failure(run))
    {
        for (const failure *f : failures) {
            if (rejects_sql(*f)) {
                firstRejection = f->reportLine;
                break;
            }
        }
    }

    // Failed because the data source did not take varnel's SQL: refused
    // itself, or missing a table whose create was refused.
    bool not_accepted(const failure &f) const
    {
        return rejects_sql(f) || (f.sqlstate() == "42S02" && f.reportLine > firstRejection);
    }

    std::vector<const failure *> failures; // in the order of the report
    bool notConnected;
    const failure *expectedCreate;
    size_t firstRejection = static_cast<size_t>(-1);
};

const cell *find_cell(const report &run, const matrix_row &row)
{
    for (const cell &c : run.cells) {
        if (c.inPhase == row.inPhase && c.truePass == row.truePass && c.type == row.type)
            return &c;
    }
    return nullptr;
}

// The pass of the C-type phase that a cell stands in, and the one before.
const pass *pass_of(const report &run, const cell &c, bool before)
{
    size_t index = 0;
    for (const pass &p : run.passes) {
        if (p.truePass == c.truePass) {
            if (!before)
                return &p;
            return index > 0 ? &run.passes[index - 1] : nullptr;
        }
        index++;
    }
    return nullptr;
}

bool pass_may_have_kept_rows(const pass *p)
{
    return p != nullptr && std::any_of(p->failures.begin(), p->failures.end(),
                                       [](const failure &f) { return (f.steps & step_delete) != 0U; });
}

std::string row_text(const readback_row &r)
{
    return marked_row_text(r);
}

// A row against the pass's value: "" when it conforms, else what deviates.
// varnel reads the two bytes of its buffer as one little-endian number: the
// low byte is the one a conforming driver writes, the high byte stays 0
// unless the driver wrote a second one. A field a sentinel run saw
// unwritten is judged by that alone.
std::string row_problem(const readback_row &r, bool truePass)
{
    const int expected = truePass ? 1 : 0;
    const int low = r.value & 0xFF;
    std::vector<std::string> problems = sentinel_problems(r);
    if (r.marks.valueNotWritten) {
    } else if (r.marks.secondByte) {
        if (low != expected)
            problems.push_back(fmt::format("wrong value {}", low));
    } else if (r.value < 0 || r.value > 0xFFFF)
        problems.push_back(fmt::format("value {}, not two bytes", r.value));
    else if (r.value > 0xFF)
        problems.emplace_back("second byte written");
    else if (low != expected && low >= 0x20 && low < 0x7F)
        problems.push_back(fmt::format("wrong value {}, the character '{}' (one byte)", low, static_cast<char>(low)));
    else if (low != expected)
        problems.push_back(fmt::format("wrong value {} (one byte)", low));
    if (!r.marks.indicatorNotWritten && r.indicator != 1)
        problems.push_back(fmt::format("indicator {}", r.indicator));
    return fmt::format("{}", fmt::join(problems, ", "));
}

struct item {
    size_t reportLine;
    std::string text;
};

std::string joined(std::vector<item> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const item &a, const item &b) { return a.reportLine < b.reportLine; });
    std::string text;
    for (const item &i : items)
        text += (text.empty() ? "" : "; ") + i.text;
    return text;
}

} // namespace

// The connect, the statement handle's allocation or everything after it
// found no handle.
bool never_connected(const report &run)
{
    return std::any_of(run.setup.begin(), run.setup.end(), [](const failure &f) {
        return f.rc == -2 || f.sqlstate() == "08003" || f.steps == step_connect;
    });
}

std::string phase_name(phase p)
{
    return p == phase::c_type ? "C type as SQL_BIT" : "SQL_C_BIT as SQL type";
}

std::string pass_name(bool truePass)
{
    return truePass ? "TRUE" : "FALSE";
}

std::string where_of(const matrix_row &row)
{
    return fmt::format("{} / {} / {}", phase_name(row.inPhase), pass_name(row.truePass), row.type);
}

namespace {

bool allTypesRows = false;

std::vector<matrix_row> rows_of(bool allTypes)
{
    std::vector<matrix_row> all;
    for (bool truePass : {true, false}) {
        for (const std::string &type : c_type_names(allTypes))
            all.push_back({phase::c_type, truePass, type});
    }
    for (bool truePass : {true, false}) {
        for (const std::string &type : sql_type_names(allTypes))
            all.push_back({phase::sql_type, truePass, type});
    }
    return all;
}

} // namespace

void use_all_types_rows(bool on)
{
    allTypesRows = on;
}

bool all_types_rows()
{
    return allTypesRows;
}

const std::vector<matrix_row> &matrix_rows()
{
    static const std::vector<matrix_row> rows = rows_of(false);
    static const std::vector<matrix_row> allRows = rows_of(true);
    return allTypesRows ? allRows : rows;
}

namespace {

judgement judge_cell(const report &run, const run_context &context, const matrix_row &row)
{
    judgement j;
    if (run.unreadable) {
        j.text = "not read";
        return j;
    }
    if (context.notConnected) {
        j.result = verdict::not_measured;
        j.text = "not run";
        return j;
    }
    if (!run.allTypes && all_types_only(row.type)) {
        j.result = verdict::not_measured;
        j.text = "without --all-types";
        return j;
    }
    if (row.inPhase == phase::sql_type && left_out_step(run, row.type)) {
        j.result = verdict::not_measured;
        j.text = "left out: no column type";
        return j;
    }
    const cell *c = find_cell(run, row);
    j.source = c;
    if (c == nullptr) {
        j.result = verdict::not_reached;
        j.text = "not reached";
        // The early end or the cut is the run's finding; a complete run
        // missing a cell is this cell's.
        if (!run.budgetEnded && !run.cut)
            j.finding = j.text;
        return j;
    }

    if (c->unreadableRow != 0) {
        j.result = verdict::not_measured;
        j.text = fmt::format("report line {} unreadable", c->unreadableRow);
        return j;
    }
    std::vector<item> items;
    bool deviates = false;
    // A cell that sends SQL_C_BIT as a binary type is at best not defined.
    const bool undefined = sends_binary(row);
    const bool binaryColumn = reads_binary(run, row);
    bool answered = false; // the read-back met the reference's answer to a binary column
    bool insertFailed = false;
    std::string notAccepted;
    const failure *notAcceptedBy = nullptr;
    for (const failure &f : c->failures) {
        if (&f == context.expectedCreate)
            continue;
        if (context.not_accepted(f)) {
            if ((f.steps & MEASURING_STEPS) != 0U && notAccepted.empty()) {
                notAccepted = failure_text(f);
                notAcceptedBy = &f;
            }
            continue;
        }
        insertFailed = insertFailed || f.steps == step_insert;
        const bool refusedSend =
            undefined && (f.steps & SENDING_STEPS) != 0U && (f.steps & ~(SENDING_STEPS | step_create)) == 0U;
        const bool refusedRead =
            binaryColumn && (f.steps & step_read_back) != 0U && f.sqlstate() == UNSUPPORTED_CONVERSION;
        answered = answered || refusedRead;
        deviates = deviates || !(refusedSend || refusedRead);
        items.push_back({f.reportLine, failure_text(f)});
    }
    // A pass of the C-type phase whose read-back was refused read no row.
    if (c->inPhase == phase::c_type && c->rows.empty() && notAccepted.empty()) {
        if (const pass *p = pass_of(run, *c, false); p != nullptr && p->rowsReadBack == 0) {
            for (const failure &f : p->failures) {
                if ((f.steps & step_read_back) != 0U && context.not_accepted(f)) {
                    notAccepted = failure_text(f);
                    notAcceptedBy = &f;
                    break;
                }
            }
        }
    }

    // Rows of the pass before, which a failed delete left in the table.
    size_t leftOver = 0;
    const pass *before = c->inPhase == phase::c_type ? pass_of(run, *c, true) : nullptr;
    if (pass_may_have_kept_rows(before)) {
        const size_t own = insertFailed || !notAccepted.empty() ? 0 : 1;
        leftOver = c->rows.size() > own ? c->rows.size() - own : 0;
    }
    for (size_t i = 0; i < c->rows.size(); i++) {
        const readback_row &r = c->rows[i];
        if (i < leftOver) {
            items.push_back(
                {r.reportLine, fmt::format("{} left by the {} pass", row_text(r), pass_name(before->truePass))});
            deviates = true;
            continue;
        }
        // What a binary column hands back as SQL_C_BIT is not judged.
        std::string problem = binaryColumn ? std::string() : row_problem(r, row.truePass);
        if (std::string note = binaryColumn ? std::string() : leftover_note(run, *c, r); !note.empty())
            problem += (problem.empty() ? "" : "; ") + note;
        items.push_back({r.reportLine, problem.empty() ? row_text(r) : row_text(r) + " " + problem});
        deviates = deviates || !problem.empty();
    }
    const size_t own = c->rows.size() - leftOver;
    const size_t end = static_cast<size_t>(-1);
    if (binaryColumn && own > 0 && !answered)
        items.push_back(
            {end, fmt::format("a binary column, to which the reference answers {}", UNSUPPORTED_CONVERSION)});
    if (own > 1) {
        items.push_back({end, fmt::format("{} rows", own)});
        deviates = true;
    }
    // A read-back that the end of the report cut off was not reached.
    bool cutOff = false;
    if (own == 0 && !insertFailed && notAccepted.empty()) {
        cutOff = !c->readBackEnded && (run.budgetEnded || run.cut);
        if (!cutOff) {
            items.push_back({end, c->readBack ? "no row read back" : "not read back"});
            deviates = true;
        }
    }
    for (const readback_row &r : c->strayRows) {
        items.push_back({r.reportLine, fmt::format("row {} {} not inserted by this step", r.name, row_text(r))});
        deviates = true;
    }
    if (c->guardOverwritten) {
        items.push_back({0, "guard overwritten"});
        deviates = true;
    }
    if (c->stoppedAfterRows) {
        items.push_back({end, STOPPED_LINE});
        deviates = true;
    }

    if (cutOff && !deviates) {
        j.result = verdict::not_reached;
        j.text = "not reached";
        return j;
    }
    std::string text = joined(items);
    j.sqlNotAccepted = notAccepted;
    j.notAcceptedBy = notAcceptedBy;
    if (!notAccepted.empty()) {
        std::string why = fmt::format("not measured: SQL not accepted ({})", notAccepted);
        if (!deviates) {
            j.result = verdict::not_measured;
            j.text = why;
            return j;
        }
        text = why + "; " + text;
    }
    j.text = text;
    if (deviates) {
        j.result = verdict::deviation;
        j.finding = text;
    } else {
        j.result = undefined ? verdict::not_defined : verdict::conforming;
    }
    return j;
}

std::vector<run_finding> findings_of_run(const report &run, const run_context &context)
{
    if (run.unreadable)
        return {{"run", "not read", {}, true}};
    if (context.notConnected)
        return {{"run", "not connected: " + failure_with_message(run.setup.front()), first_message(run.setup.front()),
                 true}};

    std::vector<run_finding> findings;
    // One finding for each thing said in refusing varnel's SQL.
    std::vector<std::pair<std::string, std::string>> causes;
    for (const failure *f : context.failures) {
        if (!rejects_sql(*f))
            continue;
        std::pair<std::string, std::string> cause(f->sqlstate(), f->records.front().message);
        if (std::find(causes.begin(), causes.end(), cause) == causes.end())
            causes.push_back(cause);
    }
    findings.reserve(causes.size());
    for (const auto &[state, message] : causes)
        findings.push_back({"run", fmt::format("SQL not accepted: {} {}", state, message), message, true});

    auto add_failures = [&](const std::string &where, const std::vector<failure> &list) {
        for (const failure &f : list) {
            if (!context.not_accepted(f))
                findings.push_back({where, failure_text(f), first_message(f)});
        }
    };
    add_failures("run", run.setup);
    for (const pass &p : run.passes) {
        const std::string where = fmt::format("{} / {}", phase_name(phase::c_type), pass_name(p.truePass));
        for (const failure &f : p.failures) {
            // A searched delete of an empty table finds no row, as ODBC 3
            // has it: what left the pass without rows is named already.
            const bool emptyTable = f.rc == 100 && f.records.empty() && (f.steps & step_delete) != 0U;
            if (!context.not_accepted(f) && !(emptyTable && p.rowsReadBack == 0))
                findings.push_back({where, failure_text(f), first_message(f)});
        }
        for (const readback_row &r : p.strayRows)
            findings.push_back(
                {where, fmt::format("row {} {} not inserted in this pass", r.name, row_text(r)), {}, false});
        if (p.stoppedAfterRows)
            findings.push_back({where, STOPPED_LINE, {}, false});
    }
    add_failures("run", run.unplaced);
    add_failures("run", run.teardown);
    if (run.budgetEnded)
        findings.push_back({"run", "ended by the error budget", {}, true});
    if (run.cut)
        findings.push_back({"run", fmt::format("report cut short after line {}", run.lines), {}, true});
    return findings;
}

std::string reason_not_measured(const report &run, const run_context &context, const std::vector<judgement> &cells)
{
    if (run.unreadable)
        return "not read";
    if (context.notConnected)
        return "not connected: " + failure_with_message(run.setup.front());
    const auto count =
        std::count_if(cells.begin(), cells.end(), [](const judgement &j) { return !j.sqlNotAccepted.empty(); });
    if (count == 0)
        return {};
    std::vector<std::string> states;
    for (const failure *f : context.failures) {
        if (rejects_sql(*f) && std::find(states.begin(), states.end(), f->sqlstate()) == states.end())
            states.push_back(f->sqlstate());
    }
    // The default run's SQL is MySQL's: a run that did not ask the data
    // source for its own is told how to.
    return fmt::format("SQL not accepted ({}) in {} cell{}{}", fmt::join(states, ", "), count, count == 1 ? "" : "s",
                       run.sqlDialect.empty() ? "; varnel --portable takes the data source's own SQL" : "");
}

} // namespace

judgement judge(const report &run, const matrix_row &row)
{
    return judge_cell(run, run_context(run), row);
}

std::vector<run_finding> run_findings(const report &run)
{
    return findings_of_run(run, run_context(run));
}

std::string not_measured_reason(const report &run)
{
    return assess(run).notMeasured;
}

assessment assess(const report &run)
{
    const run_context context(run);
    if (run.allTypes)
        use_all_types_rows(true);
    assessment a;
    a.run = &run;
    a.cells.reserve(matrix_rows().size());
    for (const matrix_row &row : matrix_rows())
        a.cells.push_back(judge_cell(run, context, row));
    a.findings = findings_of_run(run, context);
    a.notMeasured = reason_not_measured(run, context, a.cells);
    return a;
}

} // namespace varnel_report
