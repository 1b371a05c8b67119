// The array paths judged by the rule book's array rules: a parameter array
// that executed counts every set as processed and gives each the status
// of a set that went in; its FALSE row reads back as a single FALSE row
// does and its NULL row with the indicator of NULL data; a block cursor's
// fetch counts the rows of its rowset, gives each fetched row the status of
// a row fetched and each slot past the end that of no row.
#include "judging/arrays.h"

#include "conversion/reference_rules.h"
#include "conversion/report_lines.h"
#include "judging/catalogue.h"
#include "judging/sentinel_verdicts.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>

namespace varnel_report {

namespace {

// The step bits that belong to sending an array. sending_failure takes a failure when its steps
// hold at least one of these bits and no other, so a failure that also carries another step's bit
// does not count as one of sending.
constexpr unsigned ARRAY_SENDING_STEPS = step_bind | step_insert;

// Builds the section's rows in the order they are judged and reported. The first three kinds are
// told apart by cType, the block rows by place, pass and sqlType; a member that does not apply to
// a row is left empty or holds a placeholder. append_array_comparisons pairs two runs by index, so
// both must be judged against the same list.
std::vector<array_section_row> make_array_rows(bool allTypes)
{
    std::vector<array_section_row> rows;
    for (const std::string &type : c_type_names(allTypes)) {
        rows.push_back({array_aspect::false_row, type, read_place::c_type, true, {}, type + " / FALSE"});
        rows.push_back({array_aspect::null_row, type, read_place::c_type, true, {}, type + " / NULL"});
        rows.push_back({array_aspect::array_line, type, read_place::c_type, true, {}, type + " / array"});
    }
    // The C type read-backs differ in the pass alone; their SQL type is fixed to SQL_BIT, and
    // block_of needs that exact name to find the read.
    for (const bool truePass : {true, false})
        rows.push_back({array_aspect::block,
                        {},
                        read_place::c_type,
                        truePass,
                        "SQL_BIT",
                        fmt::format("{} / {} / block", phase_name(phase::c_type), pass_name(truePass))});
    // The pass is the outer loop, so the TRUE rows of all SQL types come before the first FALSE
    // row.
    for (const bool truePass : {true, false}) {
        for (const std::string &type : sql_type_names(allTypes))
            rows.push_back(
                {array_aspect::block,
                 {},
                 read_place::sql_type,
                 truePass,
                 type,
                 fmt::format("{} / {} / {} / block", phase_name(phase::sql_type), pass_name(truePass), type)});
    }
    // The edges have no TRUE or FALSE pass: the true here is a placeholder that block_of does not
    // compare.
    rows.push_back({array_aspect::block, {}, read_place::edges, true, "SQL_BIT", "edges / block"});
    return rows;
}

// The rules broken, and the pages of those applied.
struct array_breaches {
    // One phrase for each breach. Whether this list is empty decides the verdict in judged.
    std::vector<std::string> broken;
    // Kept in the order the rules were first applied, without duplicates.
    std::vector<std::string> pages;

    // Looks up the rule of a field and notes its page, whether or not the rule turns out to be
    // broken, so a conforming judgement cites its pages too. The result is used without a null
    // test, so a field passed here must have an entry in the rule table.
    const array_rule *apply(array_field field)
    {
        const array_rule *rule = array_rule_for(field);
        if (std::find(pages.begin(), pages.end(), rule->page) == pages.end())
            pages.emplace_back(rule->page);
        return rule;
    }

    // Turns the collected breaches into a judgement. A finding given by the caller replaces the
    // joined breaches, but it is dropped when nothing is broken, so a conforming judgement carries
    // no finding from here.
    array_judgement judged(std::string text, std::string finding = {}) const
    {
        array_judgement j;
        j.text = std::move(text);
        j.pages = fmt::format("{}", fmt::join(pages, ", "));
        j.result = broken.empty() ? verdict::conforming : verdict::deviation;
        if (!broken.empty())
            j.finding = finding.empty() ? fmt::format("{}", fmt::join(broken, "; ")) : std::move(finding);
        return j;
    }
};

// The first insert of this C type, or null when the report has none. The pointer reaches into run,
// so it must not outlive it.
const array_insert *insert_of(const report &run, const std::string &cType)
{
    for (const array_insert &a : run.arrays.inserts) {
        if (a.cType == cType)
            return &a;
    }
    return nullptr;
}

// The failed bind or insert of the array, which its cell of the matrix
// shows; null when the array went in.
const failure *sending_failure(const report &run, const array_insert &a)
{
    // An insert whose cell index lies outside the matrix has no failures to look through and
    // counts as one that did not fail.
    if (a.cell >= run.cells.size())
        return nullptr;
    for (const failure &f : run.cells[a.cell].failures) {
        // Two tests on the mask: at least one sending bit is set, and none outside it. Bind alone,
        // insert alone or both together pass; bind with some further step does not.
        if ((f.steps & ARRAY_SENDING_STEPS) != 0U && (f.steps & ~ARRAY_SENDING_STEPS) == 0U)
            return &f;
    }
    return nullptr;
}

// The step with its SQLSTATE, or with the return code when no SQLSTATE was reported, as in "rc=-1"
// after the step.
std::string failure_words(const failure &f)
{
    return f.sqlstate().empty() ? fmt::format("{} rc={}", f.step, f.rc) : fmt::format("{} {}", f.step, f.sqlstate());
}

// Repacks an array row as the row type that sentinel_problems and marked_row_text take, so that
// array rows are checked and worded like single ones. The members are filled by position.
readback_row as_row(const array_row &r)
{
    return {r.name, r.value, r.indicator, r.reportLine, r.marks};
}

// "processed 3, status 0 0 0" as the line printed it.
std::string status_text(const char *count, const status_line &line)
{
    // An entry the driver left alone has no number and is shown by the kept mark. The list is used
    // only when the status array was written at all; count and array can be missing independently
    // of each other.
    std::vector<std::string> entries;
    for (const std::optional<unsigned> &e : line.status)
        entries.push_back(e ? std::to_string(*e) : std::string(LINE_ARRAY_ENTRY_KEPT));
    return fmt::format("{} {}{}{}", count, line.count ? std::to_string(*line.count) : std::string(LINE_NOT_WRITTEN),
                       LINE_ARRAY_STATUS,
                       line.statusWritten ? fmt::format("{}", fmt::join(entries, " ")) : std::string(LINE_NOT_WRITTEN));
}

// The preliminaries of an array's rows: not reached without the array,
// not measured when it did not go in. True when the rows are to be judged.
// What an array's rows and line show where no child connected to send it.
constexpr const char NO_CHILD_CONNECTED[] = "not sent: the child could not connect";

// The order of the tests matters: a crash is named before a lost child, and a lost child before a
// failed bind or insert. When a is null, *j stays as the caller made it. A true result means that
// a is not null, which the callers rely on when they go on to dereference it.
bool array_sent(const report &run, const array_insert *a, array_judgement *j)
{
    if (a == nullptr)
        return false;
    // An array the driver crashed on, or that no child sent, has rows that
    // never went in: theirs is no verdict of the driver's conversions.
    if (a->crashed) {
        j->result = verdict::not_measured;
        j->text = fmt::format("not sent: the driver crashed (signal {})", *a->crashed);
        return false;
    }
    // Once the array's own line was printed, a child lost later takes nothing away from it, so
    // these two reasons hold only without the line. If both apply, the failed connection is the
    // one named.
    if (!a->line && (run.arrays.childNotConnected || a->childLost)) {
        j->result = verdict::not_measured;
        j->text = run.arrays.childNotConnected ? NO_CHILD_CONNECTED : "the child's status is lost";
        return false;
    }
    if (const failure *f = sending_failure(run, *a)) {
        j->result = verdict::not_measured;
        j->text = fmt::format("not sent: {}", failure_words(*f));
        return false;
    }
    return true;
}

// The rows read back of one array row: none, or more than one, is a
// deviation of its own; the end of the report before the read-back, not
// reached.
bool one_row(const report &run, const array_insert &a, const std::vector<array_row> &rows, array_judgement *j)
{
    // Exactly one row is what a single row sent must give; from here on there are none or several.
    if (rows.size() == 1)
        return true;
    const cell &c = run.cells[a.cell];
    // No row is the driver's doing only if the read-back had its chance. When the budget ended or
    // the report was cut before the read-back ended, *j is left untouched. Several rows are a
    // deviation even then.
    if (rows.empty() && !c.readBackEnded && (run.budgetEnded || run.cut))
        return false;
    j->result = verdict::deviation;
    // With no rows, the text tells a read-back that ran and found nothing from one that did not
    // take place.
    j->text = rows.empty() ? std::string(c.readBack ? "no row read back" : "not read back")
                           : fmt::format("{} rows", rows.size());
    j->finding = j->text;
    return false;
}

// Judges value and indicator of the array's FALSE row, then looks at the same C type's single
// FALSE row to word the finding. That second look changes the finding alone, not the verdict.
array_judgement judge_false_row(const report &run, const array_section_row &row)
{
    array_judgement j;
    const array_insert *a = insert_of(run, row.cType);
    // The order of the two calls is needed: array_sent returns false for a null a, and the short
    // circuit then keeps one_row from dereferencing it.
    if (!array_sent(run, a, &j) || !one_row(run, *a, a->falseRows, &j))
        return j;
    const readback_row r = as_row(a->falseRows.front());
    array_breaches b;
    // Both rules are applied before anything is checked, so their pages are cited in a conforming
    // judgement as well.
    const array_rule *value = b.apply(array_false_value);
    const array_rule *indicator = b.apply(array_false_indicator);
    // This assigns the list and does not append to it, so it has to come before the checks that
    // push their own breaches.
    b.broken = sentinel_problems(r);
    // A value the driver did not write says nothing about its conversion, so it is not compared.
    if (!r.marks.valueNotWritten) {
        // Only the low byte is compared with the rule, because SQL_C_BIT is one byte. A value of
        // 256 (0x100) has the low byte 0, so it is compared as 0; being above 0xFF, it is then
        // reported as a second byte written, unless the marks already say so.
        if ((r.value & 0xFF) != value->value)
            b.broken.push_back(fmt::format("wrong value {}", r.value & 0xFF));
        if (r.value > 0xFF && !r.marks.secondByte)
            b.broken.emplace_back("second byte written");
    }
    if (!r.marks.indicatorNotWritten && r.indicator != indicator->value)
        b.broken.push_back(fmt::format("indicator {}", r.indicator));
    const std::string text = marked_row_text(r);
    if (b.broken.empty())
        return b.judged(text);
    // The single row of the FALSE pass, sent alone, names the path at fault.
    const judgement single = judge(run, {phase::c_type, false, row.cType});
    // Joined by commas, since the problems stand inside one sentence here; judged would separate
    // them by semicolons.
    const std::string problems = fmt::format("{}", fmt::join(b.broken, ", "));
    // When the single row conforms, the fault shows only on the array path, and the finding sets
    // both texts side by side. Otherwise the finding names the row's problems without blaming the
    // array.
    if (single.result == verdict::conforming)
        return b.judged(text, fmt::format("array row {} {} where the single row gives {}: {} ({})", r.name, text,
                                          single.text, problems, value->page));
    return b.judged(text, fmt::format("{} {} ({})", text, problems, value->page));
}

// Judges the name and the indicator. The value is not compared, since for NULL data the indicator
// carries the answer.
array_judgement judge_null_row(const report &run, const array_section_row &row)
{
    array_judgement j;
    const array_insert *a = insert_of(run, row.cType);
    if (!array_sent(run, a, &j) || !one_row(run, *a, a->nullRows, &j))
        return j;
    const readback_row r = as_row(a->nullRows.front());
    array_breaches b;
    const array_rule *rule = b.apply(array_null_indicator);
    if (r.marks.nameNotWritten)
        b.broken.emplace_back("name not written");
    // At most one indicator problem is reported. An indicator marked as written in its low 32 bits
    // only is a breach even if the number read equals the rule's.
    if (r.marks.indicatorNotWritten)
        b.broken.push_back(fmt::format("indicator not written, the reference's is {} ({})", rule->value, rule->page));
    else if (r.indicator != rule->value || r.marks.indicatorLow32)
        b.broken.push_back(fmt::format("indicator {}{}, the reference's is {} for NULL data ({})", r.indicator,
                                       r.marks.indicatorLow32 ? " (low 32 bits only)" : "", rule->value, rule->page));
    return b.judged(marked_row_text(r));
}

// Judges the count and the status array that the array's execution left behind. Unlike the rows
// read back, for which a crash means not measured, this line holds the crash itself as a
// deviation, so it is counted here once for the C type.
array_judgement judge_array_line(const report &run, const array_section_row &row)
{
    array_judgement j;
    const array_insert *a = insert_of(run, row.cType);
    if (a != nullptr && a->crashed) {
        j.result = verdict::deviation;
        j.text = fmt::format("crashed (signal {})", *a->crashed);
        j.finding = fmt::format("the driver crashed (signal {}) executing the array", *a->crashed);
        return j;
    }
    // As in array_sent, a printed line outweighs a child that did not connect or was lost; the
    // line is then judged as it stands.
    if (a != nullptr && run.arrays.childNotConnected && !a->line) {
        j.result = verdict::not_measured;
        j.text = NO_CHILD_CONNECTED;
        return j;
    }
    if (a != nullptr && a->childLost && !a->line) {
        // varnel lost its child's end: nothing the driver did is known.
        j.result = verdict::not_measured;
        j.text = fmt::format("the child's status is lost ({})", *a->childLost);
        return j;
    }
    // With no insert or no line, and no reason known for it, the default judgement is returned.
    if (a == nullptr || !a->line)
        return j;
    const status_line &line = *a->line;
    const std::string text = status_text("processed", line);
    array_breaches b;
    // The guard checks come before the test for a failed bind or insert, because writing outside a
    // buffer is a deviation whether or not the call succeeded.
    if (a->valuesGuard)
        b.broken.push_back(
            fmt::format("the driver wrote past the array's values ({}{}{})", LINE_GUARD, row.cType, LINE_GUARD_END));
    if (a->nameGuard)
        b.broken.push_back(fmt::format("the driver wrote into the array's names ({}{}{}{})", LINE_GUARD,
                                       LINE_GUARD_NAME, row.cType, LINE_GUARD_END));
    // With a guard broken, the deviation is returned and the failure is not mentioned; otherwise
    // the result is not defined, and the text keeps what was printed together with the failure.
    if (const failure *f = sending_failure(run, *a)) {
        // After a failed execute the reference leaves the count and the
        // status array undefined; the failure is the matrix's.
        if (!b.broken.empty())
            return b.judged(text);
        j.result = verdict::not_defined;
        j.text = fmt::format("{} (after {})", text, failure_words(*f));
        return j;
    }
    const array_rule *processed = b.apply(array_rows_processed);
    const long long rows = run.arrays.parameterRows;
    // A rule marked ofSize expects the number of rows sent: with 3 parameter rows, processed must
    // be 3. Otherwise the rule's own value is expected.
    const long long expected = processed->ofSize ? rows : processed->value;
    if (!line.count)
        b.broken.push_back(fmt::format("processed not written, the reference's is {} ({})", expected, processed->page));
    else if (static_cast<long long>(*line.count) != expected)
        b.broken.push_back(
            fmt::format("processed {}, the reference's is {} ({})", *line.count, expected, processed->page));
    // The whole array missing gives one breach; a written array is checked entry by entry, and
    // each bad entry gives its own.
    const array_rule *status = b.apply(array_parameter_status);
    if (!line.statusWritten) {
        b.broken.push_back(fmt::format("the status array was not written, the reference's is {} for each row ({})",
                                       status->value, status->page));
    } else {
        // Rows are numbered from 1 in the findings, so index 0 is reported as row 1. An entry left
        // alone is told apart from one with a wrong status.
        for (size_t i = 0; i < line.status.size(); i++) {
            if (!line.status[i])
                b.broken.push_back(fmt::format("status of row {} not written ({})", i + 1, status->page));
            else if (static_cast<long long>(*line.status[i]) != status->value)
                b.broken.push_back(fmt::format("status of row {} is {}, the reference's is {} ({})", i + 1,
                                               *line.status[i], status->value, status->page));
        }
    }
    return b.judged(text);
}

// Finds the read by place and SQL type, then by pass. For the edges the pass is ignored, so the
// first read with that place and type is taken.
const block_read *block_of(const report &run, const array_section_row &row)
{
    for (const block_read &read : run.arrays.reads) {
        if (read.place != row.place || read.sqlType != row.sqlType)
            continue;
        if (row.place == read_place::edges || read.truePass == row.truePass)
            return &read;
    }
    return nullptr;
}

// A fetch's status entries in one word: "0003", "-" for an entry kept,
// "none" for an array not written.
std::string status_word(const status_line &line)
{
    if (!line.statusWritten)
        return "none";
    std::string word;
    // One entry above 9 is enough to put commas between all of them: 0 and 3 give "03", but 0 and
    // 10 give "0,10", as "010" could be read in more than one way.
    const bool wide = std::any_of(line.status.begin(), line.status.end(),
                                  [](const std::optional<unsigned> &e) { return e && *e > 9; });
    for (size_t i = 0; i < line.status.size(); i++) {
        if (wide && i > 0)
            word += ",";
        word += line.status[i] ? std::to_string(*line.status[i]) : std::string(LINE_ARRAY_ENTRY_KEPT);
    }
    return word;
}

// Judges all the fetches of one block cursor together. The text lists their counts and status
// words in order; the breaches are gathered by wording first, so a problem that recurs in many
// fetches makes one line of the finding.
array_judgement judge_block(const report &run, const array_section_row &row)
{
    array_judgement j;
    const block_read *read = block_of(run, row);
    if (read == nullptr)
        return j;
    std::vector<std::string> counts;
    std::vector<std::string> words;
    for (const block_fetch &f : read->fetches) {
        counts.push_back(f.line.count ? std::to_string(*f.line.count) : std::string(LINE_ARRAY_ENTRY_KEPT));
        words.push_back(status_word(f.line));
    }
    const std::string text = read->fetches.empty()
                                 ? std::string("no rows fetched")
                                 : fmt::format("fetched {}, status {}", fmt::join(counts, " "), fmt::join(words, " "));
    // No fetch is not held against the driver: a read that ended is not measured, one that did not
    // end was not reached.
    if (read->fetches.empty()) {
        j.result = read->ended ? verdict::not_measured : verdict::not_reached;
        j.text = text;
        return j;
    }
    array_breaches b;
    const array_rule *fetched = b.apply(array_rows_fetched);
    const array_rule *success = b.apply(array_row_status_fetched);
    // Looked up without apply, so its page is not added to those cited: this status is an accepted
    // alternative, not the one expected.
    const array_rule *warned = array_rule_for(array_row_status_warned);
    const array_rule *noRow = b.apply(array_row_status_past_end);
    const unsigned long long blockRows = static_cast<unsigned long long>(run.arrays.blockRows);
    // Each problem once, with the fetches it was found in.
    std::vector<std::pair<std::string, std::vector<size_t>>> problems;
    // Adds the fetch number to a problem already met with the same wording, or starts a new one.
    // The order of first appearance is kept, which a map sorted by text would lose.
    auto add = [&problems](const std::string &problem, size_t fetch) {
        auto same = std::find_if(problems.begin(), problems.end(), [&](const auto &p) { return p.first == problem; });
        if (same == problems.end())
            problems.push_back({problem, {fetch}});
        else
            same->second.push_back(fetch);
    };
    for (size_t i = 0; i < read->fetches.size(); i++) {
        const block_fetch &f = read->fetches[i];
        // Every rowset but the last is full; the last holds what is left.
        const bool last = i + 1 == read->fetches.size();
        // The driver's own count when it wrote one, otherwise the rows the report shows for this
        // fetch. With a rowset of 4, counts of 4, 4 and 2 pass; 4, 3 and 2 break the rule at fetch
        // 2, and a last fetch of 0 or 5 breaks it too.
        const unsigned long long held = f.line.count ? *f.line.count : f.rows;
        if (!f.line.count)
            add(fmt::format("rows fetched not written ({})", fetched->page), i + 1);
        else if (!last && held != blockRows)
            add(fmt::format("fetched {} before the end, the reference's is the rowset's {} ({})", held, blockRows,
                            fetched->page),
                i + 1);
        else if (held == 0 || held > blockRows)
            add(fmt::format("fetched {}, the reference's is 1 to {} ({})", held, blockRows, fetched->page), i + 1);
        if (!f.line.statusWritten) {
            add(fmt::format("the row status array was not written ({})", success->page), i + 1);
        } else {
            // held splits the slots: with 2 rows held in a rowset of 4, entries 0 and 1 must have
            // the status of a fetched row, entries 2 and 3 that of no row. A count that is wrong
            // therefore moves this boundary as well. The status of a row fetched with a warning is
            // accepted below held, but not past it.
            for (size_t e = 0; e < f.line.status.size(); e++) {
                const long long expected = e < held ? success->value : noRow->value;
                const char *what = e < held ? "a fetched row" : "a slot past the end";
                if (!f.line.status[e])
                    add(fmt::format("status of row {} not written, the reference's is {} for {} ({})", e + 1, expected,
                                    what, success->page),
                        i + 1);
                else if (static_cast<long long>(*f.line.status[e]) != expected &&
                         !(e < held && static_cast<long long>(*f.line.status[e]) == warned->value))
                    add(fmt::format("status of row {} is {}, the reference's is {} for {} ({})", e + 1,
                                    *f.line.status[e], expected, what, success->page),
                        i + 1);
            }
        }
        // Checked for each fetch, whatever its count and status were, and numbered like the other
        // problems.
        for (const std::string &name : f.bitGuards)
            add(fmt::format("the driver wrote past the bit of {} (SQL_C_BIT is one byte)", name), i + 1);
    }
    // Puts the fetch numbers before the problem, as "fetch 2: ..." for one and "fetches 1, 3: ..."
    // for several.
    for (const auto &[problem, fetches] : problems)
        b.broken.push_back(
            fmt::format("{} {}: {}", fetches.size() == 1 ? "fetch" : "fetches", fmt::join(fetches, ", "), problem));
    return b.judged(text);
}

} // namespace

// Both lists are built on the first call and live until the program ends, so the reference stays
// valid. The choice between them is made anew on each call; it must not change between judging and
// using the judgements by index.
const std::vector<array_section_row> &array_section_rows()
{
    static const std::vector<array_section_row> rows = make_array_rows(false);
    static const std::vector<array_section_row> allRows = make_array_rows(true);
    return all_types_rows() ? allRows : rows;
}

// The name under which a row of this section appears among the compared cells.
std::string array_where(const array_section_row &row)
{
    return "arrays / " + row.name;
}

// Sends a row to the judge of its aspect. The default judgement comes back for a run that has no
// array section, can't be read or never connected.
array_judgement judge_array(const report &run, const array_section_row &row)
{
    if (!run.arrays.present || run.unreadable || never_connected(run))
        return {};
    // A run made without all types never tried the additional ones, so their rows are not judged.
    // A row has one of the two type names empty or SQL_BIT, hence the test of both.
    if (!run.allTypes && (all_types_only(row.cType) || all_types_only(row.sqlType)))
        return {};
    switch (row.aspect) {
    case array_aspect::false_row:
        return judge_false_row(run, row);
    case array_aspect::null_row:
        return judge_null_row(run, row);
    case array_aspect::array_line:
        return judge_array_line(run, row);
    case array_aspect::block:
        return judge_block(run, row);
    }
    return {};
}

// Gives one judgement for each section row, in the same order, so that an index means the same row
// in both lists.
std::vector<array_judgement> judge_arrays(const report &run)
{
    std::vector<array_judgement> judged;
    judged.reserve(array_section_rows().size());
    for (const array_section_row &row : array_section_rows())
        judged.push_back(judge_array(run, row));
    return judged;
}

// Words the rules with the values and pages of the rule table, so the text follows the table that
// the judges use.
std::string array_rules_text()
{
    const array_rule *processed = array_rule_for(array_rows_processed);
    const array_rule *status = array_rule_for(array_parameter_status);
    const array_rule *fetched = array_rule_for(array_rows_fetched);
    const array_rule *success = array_rule_for(array_row_status_fetched);
    const array_rule *noRow = array_rule_for(array_row_status_past_end);
    const array_rule *null = array_rule_for(array_null_indicator);
    const array_rule *value = array_rule_for(array_false_value);
    const array_rule *indicator = array_rule_for(array_false_indicator);
    // The arguments fill the placeholders by position, so a change to the sentence needs the same
    // change in their order. The last page cited is that of the fetched status and stands for all
    // three row statuses.
    return fmt::format(
        "A parameter array that executed counts every row as processed ({}) and gives each the status {} ({}); "
        "its FALSE row reads back as {} with indicator {}, as the single row does ({}), and its NULL row with "
        "the indicator {} ({}). Every fetch of a block cursor but the last holds a full rowset, the last what is "
        "left, and counts them ({}); a row fetched has the status {} ({} with a warning), a slot past the end {} "
        "({}).",
        processed->page, status->value, status->page, value->value, indicator->value, value->page, null->value,
        null->page, fetched->page, success->value, array_rule_for(array_row_status_warned)->value, noRow->value,
        success->page);
}

// One run with arrays is enough to list the rows; the other then shows the default judgement in
// each. Nothing is added when neither has them.
void append_array_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared)
{
    if (!first.arrays.present && !second.arrays.present)
        return;
    const std::vector<array_judgement> a = judge_arrays(first);
    const std::vector<array_judgement> b = judge_arrays(second);
    // The index serves both runs and the section rows at once, which holds because all three come
    // from the same list.
    for (size_t i = 0; i < a.size(); i++)
        compared->push_back({array_where(array_section_rows()[i]), a[i].result, a[i].text, b[i].result, b[i].text});
}

// Adds up the verdicts over the runs. A run without arrays is skipped, since judging it would add
// a default verdict for each section row.
verdict_counts count_arrays(const std::vector<report> &runs)
{
    verdict_counts c;
    for (const report &run : runs) {
        if (!run.arrays.present)
            continue;
        for (const array_judgement &j : judge_arrays(run))
            count_verdict(j.result, &c);
    }
    return c;
}

} // namespace varnel_report
