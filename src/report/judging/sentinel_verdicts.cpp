// Judging the rows of a sentinel run by their marks, and pointing the
// verdicts of a default run that may rest on leftovers to --sentinels.
#include "judging/sentinel_verdicts.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace varnel_report {

namespace {

// The rows read back by the same read-back as c's: the whole pass's in
// the C-type phase, c's own in the SQL-type phase.
std::vector<const readback_row *> rows_of_read_back(const report &run, const cell &c)
{
    std::vector<const readback_row *> rows;
    for (const cell &other : run.cells) {
        const bool same =
            c.inPhase == phase::c_type ? other.inPhase == phase::c_type && other.truePass == c.truePass : &other == &c;
        if (!same)
            continue;
        for (const readback_row &r : other.rows)
            rows.push_back(&r);
        for (const readback_row &r : other.strayRows)
            rows.push_back(&r);
    }
    if (c.inPhase == phase::c_type) {
        for (const pass &p : run.passes) {
            if (p.truePass != c.truePass)
                continue;
            for (const readback_row &r : p.strayRows)
                rows.push_back(&r);
        }
    }
    return rows;
}

const readback_row *row_before(const report &run, const cell &c, const readback_row &r)
{
    const readback_row *before = nullptr;
    for (const readback_row *other : rows_of_read_back(run, c)) {
        if (other->reportLine < r.reportLine && (before == nullptr || other->reportLine > before->reportLine))
            before = other;
    }
    return before;
}

// A read of the row failed: a failure of the read-back reported after
// the row before's line and before this row's.
bool read_failed(const cell &c, const readback_row &r, const readback_row *before)
{
    const size_t after = before != nullptr ? before->reportLine : 0;
    for (const failure &f : c.failures) {
        if ((f.steps & step_read_back) != 0U && f.reportLine > after && f.reportLine < r.reportLine)
            return true;
    }
    return false;
}

// The buffer starts each read-back at 0, so a second byte can only be
// left over when an earlier row of the same read-back showed one.
bool earlier_second_byte(const report &run, const cell &c, const readback_row &r)
{
    for (const readback_row *other : rows_of_read_back(run, c)) {
        if (other->reportLine < r.reportLine && other->value > 0xFF)
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> sentinel_problems(const readback_row &r)
{
    std::vector<std::string> problems;
    if (r.marks.nameNotWritten)
        problems.emplace_back("name not written");
    if (r.marks.valueNotWritten)
        problems.emplace_back("value not written");
    if (r.marks.secondByte)
        problems.emplace_back("second byte written");
    if (r.marks.indicatorNotWritten)
        problems.emplace_back("indicator not written");
    if (r.marks.indicatorLow32)
        problems.emplace_back("indicator: low 32 bits only");
    return problems;
}

std::string marked_row_text(const readback_row &r)
{
    return fmt::format("{}/{}", r.marks.valueNotWritten ? "-" : std::to_string(r.value),
                       r.marks.indicatorNotWritten ? "-" : std::to_string(r.indicator));
}

std::string leftover_note(const report &run, const cell &c, const readback_row &r)
{
    if (run.sentinels)
        return {};
    std::vector<std::string> notes;
    const readback_row *before = row_before(run, c, r);
    if (r.value > 0xFF && earlier_second_byte(run, c, r))
        notes.emplace_back("the second byte may be an earlier row's");
    if (read_failed(c, r, before)) {
        if (before == nullptr && r.value == 0 && r.indicator == 0)
            notes.emplace_back("after a failed read, value and indicator may be the buffers' first 0");
        if (before != nullptr && before->indicator == r.indicator)
            notes.emplace_back("after a failed read, the indicator repeats the row before");
        if (before != nullptr && before->name == r.name)
            notes.emplace_back("after a failed read, the name repeats the row before");
    }
    if (notes.empty())
        return {};
    return fmt::format("{} (run with --sentinels)", fmt::join(notes, ", "));
}

std::string read_mode_text(const report &run)
{
    std::string read = run.sentinels ? run.readPath + ", sentinels" : run.readPath;
    if (run.executionPath != DIRECT_EXECUTION)
        read += "; " + run.executionPath;
    if (run.arrays.present)
        read += "; arrays";
    return read;
}

} // namespace varnel_report
