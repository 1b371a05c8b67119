// varnel-report's model of a varnel report: what each run bound, what failed
// where, what came back, and how each conversion is judged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varnel_report {

struct diag_record {
    std::string sqlstate;
    long native = 0;
    std::string message;
};

// One failed call, as the call check reported it.
struct failure {
    int counter = 0;
    int rc = 0;
    std::string file;
    std::string line; // "#" in reports whose line numbers were masked
    std::string step; // "setup", "before insert", "insert", "read-back", "delete", "drop", "teardown"
    std::vector<diag_record> records;
    size_t reportLine = 0;
};

struct readback_row {
    std::string name;
    long value = 0;
    long indicator = 0;
    size_t reportLine = 0;
};

enum class phase { c_type, sql_type };

// One type in one pass of one phase.
struct cell {
    phase inPhase = phase::c_type;
    bool truePass = true;
    std::string type;
    int step = 0; // 1-based position in its pass
    std::vector<failure> failures;
    std::vector<readback_row> rows;
    bool readBack = false;
};

struct report {
    std::string label;
    std::string file;
    std::string dataSource;
    std::vector<failure> setup;
    std::vector<failure> teardown;
    std::vector<failure> passFailures; // read-back and delete failures of the C-type phase not tied to a row
    std::vector<cell> cells;
    bool complete = false;    // "disconnecting" was reached
    bool budgetEnded = false; // "max errors, exiting"
    bool cut = false;         // neither: the report stops short
    size_t lines = 0;
    std::vector<std::string> errors; // "FILE:LINE: what is wrong"
};

// Parses the text of one report; errors name the file and line.
report parse_report(const std::string &label, const std::string &file, const std::string &text);

enum class verdict { conforming, deviation, not_defined, not_reached };

struct judgement {
    verdict result = verdict::not_reached;
    std::string text;    // what the cell shows: "1/1", "insert 07009", ...
    std::string finding; // for a deviation: what deviates, stable enough for a baseline
    const cell *source = nullptr;
};

// One row of the matrix: a type in a pass of a phase.
struct matrix_row {
    phase inPhase;
    bool truePass;
    std::string type;
};

// The rows of the matrix in the order varnel runs them.
std::vector<matrix_row> matrix_rows();

judgement judge(const report &run, const matrix_row &row);

// Deviations of a run as a whole: a failed connection, the early end, a cut.
std::vector<std::string> run_findings(const report &run);

std::string phase_name(phase p);

// A matrix row as "phase / pass / type", the form findings name it in.
std::string where_of(const matrix_row &row);

} // namespace varnel_report
