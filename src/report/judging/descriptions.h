// The judge of the descriptions of a varnel --describe run: what the driver
// said a bit column, its type and the insert's parameter are, against the
// rule book's description rules and against the driver's own type info.
#pragma once

#include "judging/summary.h"
#include "reading/model.h"

#include <string>
#include <vector>

namespace varnel_report {

// What a row of the Descriptions section is of.
enum class description_aspect {
    type_info_bit,    // the rows of SQLGetTypeInfo(SQL_BIT)
    type_info_column, // the rows of SQLGetTypeInfo(SQL_ALL_TYPES) of the bit column's type
    column,           // the description of x after one select of the read-back
    default_read,     // the SQL_C_DEFAULT reads of that read-back's rows
    parameter,        // the description of the insert's parameter 2
};

// One row of the section: an aspect and, but for the type info, the read
// (or for a parameter, the phase) it is of.
struct description_row {
    description_aspect aspect = description_aspect::column;
    read_place place = read_place::c_type;
    bool truePass = true;
    std::string sqlType; // a step of the SQL-type phase: its SQL type
    std::string name;    // "C type as SQL_BIT / TRUE / x", "parameter 2 / SQL_C_BIT as SQL type"
};

// The rows in the order varnel makes the calls: the type info, then each
// phase's parameter and reads, then the edge phase's read.
const std::vector<description_row> &description_rows();

// "describe / C type as SQL_BIT / TRUE / x": how findings and baselines
// name a row.
std::string description_where(const description_row &row);

struct description_judgement {
    verdict result = verdict::not_reached;
    std::string text;    // what was described: "SQL_BIT size 1 digits 0 octet 1 display 1"
    std::string finding; // for a deviation: every rule broken, "; " between them
    std::string pages;   // the pages of the rules applied: "Column Size, Decimal Digits"
};

// The row's judgement in this run: not reached when the run has no line of
// it (a run without --describe has none); not measured when the calls that
// would say it failed; not defined when no rule applies (the column type
// of the row has none); else conforming or a deviation.
description_judgement judge_description(const report &run, const description_row &row);

// The rules the rows are judged by, in words, each with the rule book's
// value and page: "A column described as SQL_BIT has column size 1 (Column
// Size), ...".
std::string description_rules_text();

// The run's judgements of all rows, in the order of description_rows().
std::vector<description_judgement> judge_descriptions(const report &run);

// The column type x had in the row's read: the bit column's (the C-type
// phase, the edge phase, the parameters, the type info) or the step's.
std::string description_column_type(const report &run, const description_row &row);

// Whether the driver lists the column type for SQL_BIT: SQLGetTypeInfo(SQL_BIT)
// gave a row of that name, letter case aside, or a portable run took it
// from there ("portable SQL: SQL_BIT as T").
bool listed_for_bit(const report &run, const std::string &columnType);

// The description rows of both runs, added to compared (nothing when
// neither has --describe).
void append_description_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared);

// Over the runs with --describe (runs counts none); cells 0 when none has it.
verdict_counts count_descriptions(const std::vector<report> &runs);

} // namespace varnel_report
