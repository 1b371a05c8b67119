// varnel-report's model of a varnel report: what each run bound, what failed
// where, what came back, and how each conversion is judged.
#pragma once

#include "reading/arrays.h"
#include "reading/describe.h"
#include "reading/edges.h"
#include "reading/read_as.h"
#include "reading/row_forms.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace varnel_report {

// The execution path of a run without an "execution path: " line.
inline constexpr const char DIRECT_EXECUTION[] = "SQLExecDirect";

struct diag_record {
    std::string sqlstate;
    std::optional<int> native; // none for a code out of range, which is an input error
    std::string message;
};

// A record's native code as the outputs write it.
inline std::string native_text(const diag_record &r)
{
    return r.native ? std::to_string(*r.native) : "out of range";
}

// The calls a failure may stand for. The report names a failure's place
// only by where its lines stand among the others, and some places hold
// several calls: a failure there may be any of those its position allows.
enum step_kind : unsigned {
    step_setup = 1U << 0U,     // the environment and the connection handle
    step_connect = 1U << 1U,   // SQLConnect
    step_statement = 1U << 2U, // the statement handle
    step_create = 1U << 3U,    // a create table statement, the set-up's or a step's
    step_bind = 1U << 4U,
    step_insert = 1U << 5U,
    step_read_back = 1U << 6U, // the select, a read of a column, the close
    step_delete = 1U << 7U,    // the delete ending a pass of the C-type phase
    step_drop = 1U << 8U,      // the drop ending a step of the SQL-type phase
    step_teardown = 1U << 9U,  // freeing the statement, disconnecting, freeing the rest
    step_lookup = 1U << 10U,   // a portable run's lookup of the quote or a type
};

// One failed call, as the call check reported it.
struct failure {
    int counter = 0;
    int rc = 0;
    std::string file;
    std::string line;   // "#" in reports whose line numbers were masked
    unsigned steps = 0; // the step_kind values it may be
    std::string step;   // those in words: "insert", "read-back or delete", ...
                        // a lookup: "portable lookup SQLGetTypeInfo(SQL_REAL)"
    std::vector<diag_record> records;
    std::string recordsLeftOut; // past the most varnel prints: "8", "unknown"; "" for none
    size_t reportLine = 0;
    // The statement's SQLPrepare (--prepare), followed by "prepare failed,
    // not executed": it keeps the statement's steps, and step says "prepare".
    bool prepare = false;

    // The SQLSTATE of the first record, or "" without one.
    std::string sqlstate() const;
    // Whether it says that the table exists: 42S01, PostgreSQL's 42P07, or
    // a message saying so.
    bool says_table_exists() const;
};

struct readback_row {
    std::string name;
    int value = 0;
    int indicator = 0;
    size_t reportLine = 0;
    row_marks marks;
};

enum class phase { c_type, sql_type };

// One type in one pass of one phase.
struct cell {
    phase inPhase = phase::c_type;
    bool truePass = true;
    std::string type;
    int step = 0; // 1-based position in its pass
    std::vector<failure> failures;
    std::vector<readback_row> rows;      // the rows read back under this type's name
    std::vector<readback_row> strayRows; // SQL-type phase: rows of other names this step read back
    bool readBack = false;               // its read-back began
    bool readBackEnded = false;          // and came to its end, not to the end of the report
    bool guardOverwritten = false;       // "guard after ... overwritten" after its insert
    bool stoppedAfterRows = false;       // SQL-type phase: its read-back printed "stopped after 1000 rows"
    size_t unreadableRow = 0;            // the report line of a row of it with a number out of range
};

// One pass of the C-type phase: what belongs to no single row of it.
struct pass {
    bool truePass = true;
    std::vector<failure> failures;       // the read-back's and the delete's, not tied to a row
    std::vector<readback_row> strayRows; // rows of a name no binding of the pass printed
    size_t rowsReadBack = 0;
    bool stoppedAfterRows = false; // its read-back printed "stopped after 1000 rows"
};

// One answer of varnel-info: the driver's text, or null with the SQLSTATE
// of its refusal (empty when the driver left none).
struct info_value {
    bool present = false; // the sidecar has the key with text
    bool refused = false; // or with null
    std::string text;
    std::string sqlstate;
};

// What varnel-info said of the data source a run reached, read from the
// run's sidecar (REPORT.info.json) or from --info.
struct run_identity {
    bool known = false; // a sidecar was read
    std::string file;
    info_value dsn, build, varnelVersion, date, host, dmVer, driverName, driverVer, driverOdbcVer, dbmsName, dbmsVer,
        identifierQuoteChar;
};

// A run that whoever called varnel-report could not make, and why (the
// option --not-run): the runs table and the JSON name it; it has no cells.
struct absent_run {
    std::string label;
    std::string why;
};

struct report {
    std::string label;
    std::string file;
    std::string dataSource;
    std::vector<std::string> sqlDialect; // "portable SQL: ..." lines after "connecting to", verbatim
    bool sentinels = false;              // a "sentinels: " line: buffers re-armed before every read
    std::string readPath = "SQLGetData"; // "SQLBindCol" after a "read path: SQLBindCol" line
    // How the inserts and selects ran: the text of an "execution path: "
    // line (--prepare), else DIRECT_EXECUTION.
    std::string executionPath = DIRECT_EXECUTION;
    run_identity identity;
    std::vector<failure> setup;
    std::vector<failure> teardown;
    std::vector<pass> passes; // the C-type phase's, in order
    std::vector<cell> cells;
    std::vector<failure> unplaced; // failures where varnel makes no call (an input error too)
    edge_run edges;                // the edge phase of a run with --edges
    describe_run describe;         // the descriptions of a run with --describe
    array_run arrays;              // the parameter arrays and block cursors of a run with --arrays
    bool allTypes = false;         // an "all types: " line: every C and SQL type, and the "Read as" reads
    read_as_run readAs;            // those reads, of a run with --all-types
    // The failed describe calls, on their own counter: none of them is a
    // failure of a cell, a pass or the run.
    std::vector<failure> describeFailures;
    bool unreadable = false;    // not read at all: the OS refused, or it is no varnel report
    bool complete = false;      // "disconnecting" was reached
    bool budgetEnded = false;   // "max errors, exiting"
    bool cut = false;           // neither: the report stops short
    std::optional<int> crashed; // "crashed: signal N during the last call" ended the run
    size_t lines = 0;
    std::vector<std::string> errors; // "FILE:LINE: what is wrong"
};

// Parses the text of one report; errors name the file and line.
report parse_report(const std::string &label, const std::string &file, const std::string &text);

// A report that could not be read: the reason names the file.
report unreadable_report(const std::string &label, const std::string &file, const std::string &reason);

enum class verdict { conforming, deviation, not_defined, not_measured, not_reached };

struct judgement {
    verdict result = verdict::not_reached;
    std::string text;                       // what the cell shows: "1/1", "insert 07009", ...
    std::string finding;                    // for a deviation or a cell not reached: stable enough for a baseline
    std::string sqlNotAccepted;             // the refused call that left the cell unmeasured: "insert 42601"
    const failure *notAcceptedBy = nullptr; // that call's failure
    const cell *source = nullptr;
};

// One row of the matrix: a type in a pass of a phase.
struct matrix_row {
    phase inPhase;
    bool truePass;
    std::string type;
};

// The rows of the matrix in the order varnel runs them: those of every
// run, and the rows of --all-types' types once use_all_types_rows(true)
// was called. assess_all calls it for the runs it judges, whether any of
// them ran with --all-types, and assess for a run that did; the writers
// then show the rows of the runs judged last.
const std::vector<matrix_row> &matrix_rows();
void use_all_types_rows(bool on);
bool all_types_rows();

judgement judge(const report &run, const matrix_row &row);

// A finding that no cell holds: where is "run" or "phase / pass".
struct run_finding {
    std::string where;
    std::string text;
    std::string message;    // the first diagnostic message of the failure behind it, or ""
    bool notJudged = false; // it kept the run from being judged: no connection, SQL
                            // not accepted, the error budget, a cut, a report not read
};

// Findings of a run beyond its cells: a failed connection, SQL the data
// source does not take, failures outside the cells, rows that belong to no
// cell, the early end, a cut.
std::vector<run_finding> run_findings(const report &run);

// The run never had a statement handle to work with: its connection, or
// the handle's allocation, failed, so nothing of the driver was measured.
bool never_connected(const report &run);

// Why cells of a run were not measured, or "" when all were.
std::string not_measured_reason(const report &run);

// Everything the judge says of one run, each piece worked out once.
struct assessment {
    const report *run = nullptr;
    std::vector<judgement> cells;      // one per matrix row, in the order of matrix_rows()
    std::vector<run_finding> findings; // the run's own, as run_findings gives them
    std::string notMeasured;           // as not_measured_reason gives it
};

assessment assess(const report &run);

std::string phase_name(phase p);

// "TRUE" or "FALSE": the pass as the report's banners name it.
std::string pass_name(bool truePass);

// A matrix row as "phase / pass / type", the form findings name it in.
std::string where_of(const matrix_row &row);

} // namespace varnel_report
