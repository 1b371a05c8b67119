// The judge of the "Read as" reads of varnel --all-types: each C type and
// BufferLength a bit column is read as, held to "SQL to C: Bit" over every
// row of the C-type phase's TRUE pass.
#pragma once

#include "judging/catalogue.h"
#include "judging/summary.h"
#include "reading/model.h"

#include <string>
#include <vector>

namespace varnel_report {

struct read_as_judgement {
    verdict result = verdict::not_reached;
    std::string text;    // what came: "\"1\"/1 (19 rows)", "22003 (19 rows)", "01/1 ..."
    std::string finding; // for a deviation: each way the reads broke the rule, with their rows
    std::string pages;   // the page of the rule applied
};

// "read as / SQL_C_CHAR buffer 16": how findings and baselines name a row.
std::string read_as_where(const read_as_kind &kind);

// The row's judgement in this run: not reached where the run has no
// "Read as" reads (a run without --all-types, or one cut before them);
// not measured where the table held no row to read; else conforming or a
// deviation. Each read is held to the value the row's insert sent (NULL
// for the NULL row of an array); a row whose own read as SQL_C_BIT in the
// TRUE pass gave another value is left out: its insert stored it wrongly,
// which is the matrix's finding and not one of every read.
read_as_judgement judge_read_as(const report &run, const read_as_kind &kind);

// The run's judgements of every row, in the order of read_as_kinds().
std::vector<read_as_judgement> judge_reads_as(const report &run);

// The rule the rows are judged by, in words, with its page.
std::string read_as_rules_text();

// Over the runs with the reads; cells 0 when none has them.
verdict_counts count_reads_as(const std::vector<report> &runs);

} // namespace varnel_report
