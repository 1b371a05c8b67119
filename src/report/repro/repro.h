// varnel-report --repro: for every finding of a cell, the smallest C program
// that makes that cell's one call sequence against the run's data source and
// prints what came back, ready to attach to a driver's bug report.
#pragma once

#include "reading/model.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// The SQL a run sent: varnel's own MySQL-style texts, or those its
// "portable SQL: " lines name.
struct run_sql {
    std::string quote = "`";
    std::string wType = "varchar(20)";
    std::map<std::string, std::string> columnTypes; // by SQL type name, as the report names it: "SQL_LONG"
};

// varnel's own SQL, or a portable run's from its lines; a type its lines
// leave out keeps varnel's fixed column type. Each line must be one that
// varnel prints, its quote and type names taken by varnel's own rules
// (portable_choice_refusal): any other leaves it empty, the line and why in
// *refused, so that no program sends what a report was made to hold.
std::optional<run_sql> sql_of(const report &run, std::string *refused);

// How the run read each row back.
enum class read_path { get_data, bind_col };

// Everything a program needs of its run and its cell.
struct repro_case {
    std::string fileName; // "mariadb-x64--c-type-true-SQL_C_NUMERIC.c"
    std::string runLabel;
    std::string reportFile; // as the terminal names it: relative to the current folder
    std::string dataSource;
    std::string varnelVersion; // from the run's sidecar, "" without one
    std::string build;         // "x64", "x86" from the sidecar, else ""
    std::string driver;        // "libmaodbc.so 03.01.0015, MariaDB 10.11.000019" from the sidecar, else ""
    run_sql sql;
    read_path readPath = read_path::get_data;
    // The run's inserts and selects were prepared, then executed (varnel
    // --prepare): the program runs its own so.
    bool prepared = false;
    bool sentinels = false; // guard bytes after the bound value, sentinels on the outputs
    phase inPhase = phase::c_type;
    bool truePass = true;
    std::string type;              // the cell's C type (C-type phase) or SQL type (SQL-type phase)
    std::string wName;             // what w holds: "" for the type's name; an edge cell's "SQL_C_SHORT 2"
    bool edge = false;             // varnel's buffers of the edge phase: a signed TINYINT, a SQL_NUMERIC_STRUCT
                                   // of precision 1, an 8-byte text
    bool readingEdge = false;      // an edge value of the reading half: `value` stored by a literal insert
                                   // into an x of the SQL type `type`, read back as varnel's edge phase reads
    bool withoutIndicator = false; // the NULL of the reading half read without an indicator pointer
    std::string value;    // what parameter 2 holds: "" for the pass's 1 or 0; an edge cell's "2", "0.5", "true",
                          // "NULL" (sent as SQL_NULL_DATA, or stored as the literal NULL)
    std::string expected; // what the reference expects: "" for the pass's "1/1" or "0/1"; an edge cell's
                          // as the report words it: "22003", "01S07, 0", "1, no SQLSTATE"
    // A description finding's program (--describe): what it describes, "" for
    // a cell's; the type info's rows of this type name ("" for SQLGetTypeInfo
    // of SQL_BIT); whether the driver lists x's column type for SQL_BIT.
    std::string describing; // "type info", "column", "default", "parameter"
    std::string finding;    // the description's finding
    std::string typeInfoName;
    bool listedForBit = false;
    // An array finding's program (--arrays): "array", "FALSE", "NULL" of
    // a C type's parameter array, "block" of a read-back's block cursor;
    // "" for any other.
    std::string arrays;
    // A Read as finding's program (--all-types): the C type and the
    // BufferLength the bit is read as; "" for any other.
    std::string readAsType;
    int readAsBufferLength = 0;
    std::string where;                 // "C type as SQL_BIT / TRUE / SQL_C_NUMERIC"
    std::string showed;                // the cell as the report shows it: "insert 22003"
    std::vector<std::string> messages; // the first diagnostic message of each failure of the cell
};

// One case for each cell of the runs whose verdict is a deviation, the
// edge values sent as SQL_BIT and those read as SQL_C_BIT among them,
// each deviating description of a --describe run, and each cell of the
// matrix in which a prepared run differs from its direct one (the prepared
// run's cell, named "paths / ..."); a
// finding of a run that no cell holds gives none, nor a run whose SQL
// sql_of refuses, said in a line of `refused` each. File names are unique.
std::vector<repro_case> repro_cases(const std::vector<report> &runs, std::vector<std::string> *refused = nullptr);

// The C89 program of one case, plus <sql.h> and <sqlext.h>; `reportVersion`
// names the varnel-report that made it. Every text of the report stands in
// it as an escaped literal or a comment that can't end early.
std::string c_program(const repro_case &c, const std::string &reportVersion);

// The head comment's build command of a program: with -m32 for a finding
// of a 32-bit run (its sidecar's build, or a label ending in "-x86"), and
// the other builds' in words.
std::string build_line(const repro_case &c);

// Where a program's case comes from, for its head comment: the report
// file, then varnel's version, the build and the driver where known.
std::string case_origin(const repro_case &c);

// The program of a description finding (c.describing): the table made of
// x's column type, a row inserted as varnel's phase inserts it, and the one
// description the finding is of, compared with the rule book's rules.
std::string description_program(const repro_case &c, const std::string &reportVersion);

// A template with each @MARK@ replaced by its text, in one pass that never
// reads again what it put in; a mark it is not
// given stays, which a compiler refuses.
std::string filled_marks(const std::string &text, const std::map<std::string, std::string> &marks);

// How far a C string of a program's marks is indented past its first line.
extern const std::string REPRO_INDENT;

// The marks that the array, read-as and description programs fill alike:
// DSN and SHOWED of the case, and its statements as varnel's phase has
// them for the SQL type: DROP and CREATE of testbool (w, and x of the run's
// column type for it), INSERT, and SELECT of w and x, xColumns times.
std::map<std::string, std::string> program_marks(const repro_case &c, const std::string &sqlType, int xColumns);

// A program's template with the pieces all programs share in place: at
// @PREAMBLE@ the head comment (@HEADER@, @BUILD@) and the includes; and in
// the array and read-as programs, at @STATEMENTS@ the C strings of
// program_marks' texts and EXPECTED, and at @RUN@ run(), which runs a
// statement directly or, when PREPARED, prepares and executes the insert
// and the select. The pieces' own marks are then the template's to fill.
std::string with_shared_pieces(std::string_view programTemplate);

// The C89 helpers that the description and array programs share: the
// handles, what came (`came`, `deviates`), CHECK and check() that print a
// call's return code and diagnostics, note() and len().
extern const char REPRO_CALL_HELPERS[];

// Their connect, which ends the program with status 2 when it fails, and
// their end: the statement, the connection and the environment freed,
// what came printed beside what the reference expects (EXPECTED), and the
// status 1 for a deviation.
extern const char REPRO_CONNECT[];
extern const char REPRO_TEARDOWN[];

// The program of an array finding (c.arrays): a C type's parameter array
// of TRUE, FALSE and NULL sent as varnel sends it, its count and status
// array, and its rows read back one by one; or three rows read back
// through varnel's block cursor, each fetch's count, row status and rows,
// all against the rule book's array rules.
std::string array_program(const repro_case &c, const std::string &reportVersion);

// The program of a Read as finding (c.readAsType): the bit 1 inserted as
// SQL_C_BIT, read with SQLGetData as that C type and BufferLength into a
// buffer armed with the sentinel, and held to the rule book's row of "SQL
// to C: Bit".
std::string read_as_program(const repro_case &c, const std::string &reportVersion);

// How varnel's C-type phase holds a C type, for the programs: the
// declaration of its buffer `value` ("SQLSMALLINT value", "char
// value[10]"), the statements that give `target` a value, and the
// indicator it binds it with ("0", "SQL_NTS"). Throw for a type varnel
// never sends.
std::string buffer_declaration(const std::string &cType);
std::string buffer_init(const std::string &cType, const std::string &value, const std::string &target);
std::string buffer_indicator(const std::string &cType);

// Writes one program per case into dir, made if need be, and says on `err`
// (standard error: standard output may be the Markdown) why a run gets none
// and how many were written where; false, with the reason, when a file
// can't be written.
bool write_repro_programs(const std::vector<report> &runs, const std::string &dir, const std::string &reportVersion,
                          std::ostream &err);

} // namespace varnel_report
