// The verdicts of the read modes: what a sentinel run's row line says the
// driver left alone, and, in a default run, the verdicts that may rest on
// what an earlier row left in the buffers.
#pragma once

#include "reading/model.h"

#include <string>
#include <vector>

namespace varnel_report {

// What the row's marks say: "name not written", "value not written",
// "second byte written", "indicator not written", "indicator: low 32
// bits only", in that order; none for a row without marks.
std::vector<std::string> sentinel_problems(const readback_row &r);

// The row as a cell shows it, value/indicator, "-" for a field the driver
// did not write: "1/1", "-/-", "1/-".
std::string marked_row_text(const readback_row &r);

// In a run without sentinels, why a row's verdict may rest on what an
// earlier row of the same read-back left (or on the buffers' first
// contents): a second byte after an earlier row, or, after a failed read
// of the row, an indicator or name the row before holds too. "" when
// nothing does, and always in a sentinel run.
std::string leftover_note(const report &run, const cell &c, const readback_row &r);

// How the run read its rows, for the runs table: "SQLGetData",
// "SQLBindCol", with ", sentinels" when it used them, "; " and the
// execution path in a run with --prepare, and "; arrays" in a run with
// --arrays.
std::string read_mode_text(const report &run);

} // namespace varnel_report
