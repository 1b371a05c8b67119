// The lines of a varnel report that its read modes add after
// "connecting to"; the row forms they give are in reading/row_forms.h.
#pragma once

#include "reading/model.h"
#include "reading/row_forms.h"

#include <string_view>

namespace varnel_report {

// Takes a line naming a read mode into the run; false for any other line.
bool read_mode_line(std::string_view line, report *run);

} // namespace varnel_report
