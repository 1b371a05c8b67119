// Test support for varnel-report: the real binary with a private
// environment, and the judgements of a report parsed in-process.
#pragma once

#include "reading/model.h"
#include "support/varnel_run.h"

#include <map>
#include <string>
#include <vector>

namespace varnel_test {

inline std::string report_binary()
{
    return tree().varnelReport;
}

inline run_result run_report(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {report_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {{"PATH", "/usr/bin:/bin"}});
}

// The verdicts of a run by matrix row, as "phase / pass / type".
inline std::map<std::string, varnel_report::judgement> judgements(const varnel_report::report &run)
{
    std::map<std::string, varnel_report::judgement> all;
    for (const varnel_report::matrix_row &row : varnel_report::matrix_rows())
        all[varnel_report::where_of(row)] = varnel_report::judge(run, row);
    return all;
}

// The findings of a run beyond its cells, as "where: text".
inline std::vector<std::string> run_findings_text(const varnel_report::report &run)
{
    std::vector<std::string> findings;
    for (const varnel_report::run_finding &f : varnel_report::run_findings(run))
        findings.push_back(f.where + ": " + f.text);
    return findings;
}

inline std::string where(varnel_report::phase p, bool truePass, const std::string &type)
{
    return varnel_report::where_of({p, truePass, type});
}

// A sound driver's verdict of a matrix row, as the reference's pages have
// it: "C to SQL: Bit" lists no binary SQL type, so SQL_C_BIT sent as
// SQL_LONGVARBINARY is not defined, accepted or refused; every other cell
// conforms.
inline varnel_report::verdict sound_verdict(const varnel_report::matrix_row &row)
{
    const bool binary = row.inPhase == varnel_report::phase::sql_type && row.type == "SQL_LONGVARBINARY";
    return binary ? varnel_report::verdict::not_defined : varnel_report::verdict::conforming;
}

// After what a binary column (a portable run's, of the driver's type for
// SQL_LONGVARBINARY) handed back as SQL_C_BIT: "SQL to C: Binary" lists no
// SQL_C_BIT, and SQLGetData's page answers such a conversion with 07006.
inline const std::string BINARY_COLUMN_NOTE = "; a binary column, to which the reference answers 07006";

// The expected report of the SQLite driver's default run.
inline const std::string &expected_sqlite_report()
{
    static const std::string text = read_text(expected_dir() / "sqlite.txt");
    return text;
}

// The row of the terminal's runs table that starts with "| LABEL |"; ""
// without one.
inline std::string runs_row(const std::string &out, const std::string &label)
{
    const size_t at = out.find("\n| " + label + " |");
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

} // namespace varnel_test
