// The judge of the edge phase: for every value varnel --edges sends or
// reads, what the ODBC reference expects and whether the run did that.
#pragma once

#include "reading/model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel_report {

enum class edge_half { sending, reading };

// One cell of the Edge values section: a type and a value in one half.
struct edge_cell {
    edge_half half;
    std::string name;              // as varnel names the row: "SQL_C_SHORT 2", "SQL_CHAR \"true\""
    std::int32_t typeCode = 0;     // the C type sent, or the SQL type of the column read
    std::string value;             // the value sent or stored, without quotes: "2", "true", " 1 ", "NULL"
    bool null = false;             // the value is the NULL of its half (EDGE_NULL)
    bool withoutIndicator = false; // a NULL read with a null indicator pointer
};

// The cells in the order varnel runs them: 24 sent, 18 read (the NULL
// stored twice, with and without an indicator).
const std::vector<edge_cell> &edge_cells();

// "sending" or "reading".
std::string edge_half_name(edge_half half);

// "edges / sending / SQL_C_SHORT 2", the form findings and build
// differences name a cell in.
std::string edge_where(const edge_cell &cell);

struct edge_judgement {
    verdict result = verdict::not_reached;
    std::string expected; // the reference's outcome: "22003", "01S07, 0", "1, no SQLSTATE", "not defined"
    std::string page;     // the page of the reference that says so: "C to SQL: Numeric"
    std::string text;     // what the run shows: "22003", "accepted, stored 1", "read 2 with SQL_SUCCESS"
    std::string finding;  // for a deviation: both SQLSTATEs, or what was accepted
    // For a deviation: the finding without the value, which the cells of one
    // cause share ("SQLSTATE 22001, expected 22003", "accepted, expected 22003").
    std::string cause;
};

// "sending / SQL_C_SHORT 2", as the section's list of deviations names a cell.
std::string edge_cell_text(const edge_cell &cell);

// The cell's judgement in this run, a cell of edge_cells(): its type and
// value say what the reference expects. Not reached when the run has no
// line of it (a run without --edges has none at all).
edge_judgement judge_edge(const report &run, const edge_cell &cell);

struct edge_counts {
    size_t cells = 0;
    size_t conforming = 0;
    size_t deviation = 0;
    size_t notDefined = 0;
    size_t notReached = 0;
};

// Over the runs that have an edge phase; cells 0 when none has.
edge_counts count_edges(const std::vector<report> &runs);

} // namespace varnel_report
