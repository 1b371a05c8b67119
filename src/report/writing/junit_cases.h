// The JUnit form of the sections beside the matrix (the edge values, the
// descriptions): one testsuite per run and section, one testcase per cell,
// written by junit.cpp for every such section alike.
#pragma once

#include "judging/summary.h"
#include "reading/model.h"
#include "writing/output.h"

#include <string>
#include <vector>

namespace varnel_report {

struct junit_totals {
    size_t tests = 0;
    size_t failures = 0;
    size_t skipped = 0;
};

// One judged cell of such a section, with the texts its testcase gives.
struct junit_section_cell {
    std::string where; // the cell's name in findings and baselines
    verdict result = verdict::not_reached;
    std::string finding;     // a deviation's finding: the failure's message
    std::string text;        // what came: the failure's body
    std::string conforming;  // a conforming cell's system-out
    std::string notDefined;  // the skipped message of a cell no rule covers
    std::string notMeasured; // that of a cell not measured; "" makes it "not reached"
};

// A testsuite "LABEL SECTION" of the cells: a deviation is a failure, as
// --check weighs it; a deviation the baseline names, a cell no rule
// covers, one not measured or not reached is skipped. Adds its counts to
// totals.
std::string junit_section_suite(const report &run, const std::string &section,
                                const std::vector<junit_section_cell> &cells, const baseline_findings &baseline,
                                junit_totals *totals);

} // namespace varnel_report
