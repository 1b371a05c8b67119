// The judge of the array paths of a varnel --arrays run: each C type's
// parameter array (its FALSE and NULL rows read back, its count and status
// array) and every read-back's block cursor (the rows fetched and the row
// status of each fetch), against the rule book's array rules.
#pragma once

#include "judging/summary.h"
#include "reading/model.h"

#include <string>
#include <vector>

namespace varnel_report {

// What a row of the Arrays section is of.
enum class array_aspect {
    false_row,  // the FALSE row of a C type's parameter array, read back
    null_row,   // its NULL row
    array_line, // its "array:" line: rows processed, the status array, the guards
    block,      // the "block:" lines of one read-back
};

// One row of the section: a C type's array, or a read-back's block cursor.
struct array_section_row {
    array_aspect aspect = array_aspect::block;
    std::string cType; // an array's C type
    read_place place = read_place::c_type;
    bool truePass = true;
    std::string sqlType; // a step of the SQL-type phase: its SQL type
    std::string name;    // "SQL_C_SHORT / NULL", "C type as SQL_BIT / TRUE / block"
};

// The rows: each C type's FALSE row, NULL row and array line, in the
// phase's order, then each read-back's block cursor in the order varnel
// makes them, the edge phase's last.
const std::vector<array_section_row> &array_section_rows();

// "arrays / SQL_C_SHORT / NULL": how findings and baselines name a row.
std::string array_where(const array_section_row &row);

struct array_judgement {
    verdict result = verdict::not_reached;
    std::string text;    // what came: "0/-1", "processed 3, status 0 0 0", "fetched 4 4 1, status 0000 0000 0333"
    std::string finding; // for a deviation: every rule broken, "; " between them
    std::string pages;   // the pages of the rules applied
};

// The row's judgement in this run: not reached where the run has no line
// of it (a run without --arrays has none); not measured where the insert
// of the array failed (the matrix names that failure) or the read-back
// fetched no row; not defined for the counts after a failed execute, which
// the reference leaves undefined; else conforming or a deviation.
array_judgement judge_array(const report &run, const array_section_row &row);

// The run's judgements of all rows, in the order of array_section_rows().
std::vector<array_judgement> judge_arrays(const report &run);

// The rules the rows are judged by, in words, each with its page.
std::string array_rules_text();

// The rows of two runs laid side by side, added to compared (nothing when
// neither has --arrays).
void append_array_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared);

// Over the runs with --arrays (runs counts none); cells 0 when none has it.
verdict_counts count_arrays(const std::vector<report> &runs);

} // namespace varnel_report
