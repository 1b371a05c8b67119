// Judges each conversion of a run against the ODBC reference: a conforming
// driver takes every bound value without a failure and hands it back as
// SQL_C_BIT, one byte holding the pass's value, with indicator 1.
#include "report_model.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// The order of these two lists is the order of the matrix rows, and the spelling must equal the
// type in a run's cells, since find_cell compares the text exactly.
const char *const C_TYPES[] = {"SQL_C_BIT",   "SQL_C_TINYINT", "SQL_C_SHORT",   "SQL_C_LONG",    "SQL_C_SBIGINT",
                               "SQL_C_FLOAT", "SQL_C_DOUBLE",  "SQL_C_NUMERIC", "SQL_C_DEFAULT", "SQL_C_CHAR"};
const char *const SQL_TYPES[] = {"SQL_BIT",     "SQL_TINYINT",     "SQL_SMALLINT",     "SQL_LONG",    "SQL_BIGINT",
                                 "SQL_FLOAT",   "SQL_DOUBLE",      "SQL_REAL",         "SQL_NUMERIC", "SQL_CHAR",
                                 "SQL_VARCHAR", "SQL_LONGVARCHAR", "SQL_LONGVARBINARY"};

// The reference defines no conversion of SQL_C_BIT to a binary SQL type.
bool defined_by_reference(const matrix_row &row)
{
    return !(row.inPhase == phase::sql_type && row.type.find("BINARY") != std::string::npos);
}

std::string failure_text(const failure &f)
{
    // The first record's SQLSTATE names the failure, as in "insert HY003"; without one the return
    // code stands in, as in "insert rc=-1".
    if (!f.records.empty() && !f.records.front().sqlstate.empty())
        return fmt::format("{} {}", f.step, f.records.front().sqlstate);
    return fmt::format("{} rc={}", f.step, f.rc);
}

// The pointer leads into run.cells and is kept in judgement::source, so the run must outlive its
// judgements and its cells must not be changed. With duplicates the first cell wins.
const cell *find_cell(const report &run, const matrix_row &row)
{
    for (const cell &c : run.cells) {
        if (c.inPhase == row.inPhase && c.truePass == row.truePass && c.type == row.type)
            return &c;
    }
    return nullptr;
}

} // namespace

std::string phase_name(phase p)
{
    return p == phase::c_type ? "C type as SQL_BIT" : "SQL_C_BIT as SQL type";
}

// Gives 46 rows: ten C types for TRUE and then FALSE, followed by thirteen SQL types for TRUE and
// then FALSE.
std::vector<matrix_row> matrix_rows()
{
    std::vector<matrix_row> rows;
    for (bool truePass : {true, false}) {
        for (const char *type : C_TYPES)
            rows.push_back({phase::c_type, truePass, type});
    }
    for (bool truePass : {true, false}) {
        for (const char *type : SQL_TYPES)
            rows.push_back({phase::sql_type, truePass, type});
    }
    return rows;
}

// The checks run from the earliest step to the latest and the first that fails gives the verdict,
// so their order decides which problem is reported.
judgement judge(const report &run, const matrix_row &row)
{
    judgement j;
    const cell *c = find_cell(run, row);
    j.source = c;
    if (c == nullptr) {
        j.result = verdict::not_reached;
        j.text = "not reached";
        j.finding = "not reached";
        return j;
    }
    const bool defined = defined_by_reference(row);
    // A conversion that the reference leaves undefined never counts as a deviation, but its text
    // and finding are recorded all the same.
    auto deviate = [&](const std::string &text) {
        j.result = defined ? verdict::deviation : verdict::not_defined;
        j.text = text;
        j.finding = text;
        return j;
    };

    // The first create of the SQL-type phase meets the table the C-type
    // phase left: one failure before that step's insert is expected.
    std::vector<const failure *> failures;
    for (const failure &f : c->failures)
        failures.push_back(&f);
    const bool firstStep = row.inPhase == phase::sql_type && row.truePass && c->step == 1;
    // Only the leading failure is dropped, and only from this list; a second one before the insert
    // still counts, and the cell keeps them all.
    if (firstStep && !failures.empty() && failures.front()->step == "before insert")
        failures.erase(failures.begin());

    // A failed insert decides the result even if a row was read back.
    for (const failure *f : failures) {
        if (f->step == "before insert" || f->step == "insert")
            return deviate(failure_text(*f));
    }
    if (c->rows.empty()) {
        if (!failures.empty())
            return deviate(failure_text(*failures.front()));
        return deviate(c->readBack ? "no row read back" : "not read back");
    }
    // If several rows were read, the last one is judged.
    const readback_row &r = c->rows.back();
    const long expected = row.truePass ? 1 : 0;
    std::string shown = fmt::format("{}/{}", r.value, r.indicator);
    // This must precede the comparison with the expected value: 257 is 1 + 256, a right first byte
    // with a second one written, and deserves its own message.
    if (r.value > 1)
        return deviate(fmt::format("{} more than one byte written", shown));
    if (r.value != expected)
        return deviate(fmt::format("{} value {}", shown, r.value));
    if (r.indicator != 1)
        return deviate(fmt::format("{} indicator {}", shown, r.indicator));
    // Reached only when the value and indicator are right, so a failed read-back here is reported
    // next to a good "1/1".
    for (const failure *f : failures) {
        if (f->step == "read-back")
            return deviate(fmt::format("{} {}", shown, failure_text(*f)));
    }
    j.result = defined ? verdict::conforming : verdict::not_defined;
    j.text = shown;
    return j;
}

std::vector<std::string> run_findings(const report &run)
{
    std::vector<std::string> findings;
    // A single setup failure gives no finding; from two on, the first one is named.
    if (run.setup.size() >= 2)
        findings.push_back(fmt::format("connection failed: {}", failure_text(run.setup.front())));
    if (run.budgetEnded)
        findings.push_back("ended by the error budget");
    if (run.cut)
        findings.push_back(fmt::format("report cut short after line {}", run.lines));
    return findings;
}

} // namespace varnel_report
