// The JSON form of the result: every run's parsed records, the driver its
// sidecar names, its verdicts and its findings. Every text is valid UTF-8 (see json_text) and is written
// with \u escapes for all that is not ASCII. Objects are filled key by key:
// nlohmann's initializer lists copy every value they hold.
#include "judging/summary.h"
#include "reading/identity.h"
#include "writing/array_section.h"
#include "writing/description_section.h"
#include "writing/edge_section.h"
#include "writing/output.h"
#include "writing/path_section.h"
#include "writing/read_as_section.h"
#include "writing/text.h"

namespace varnel_report {

namespace {

// Gives a json value rather than a std::string, so callers can put it in a conditional beside a
// null json. Text from a report goes through here because nlohmann's dump() throws by default on
// invalid UTF-8, and one bad byte would then cost the whole document.
nlohmann::json text(std::string_view value)
{
    return json_text(value);
}

// Builds the object for one failure, its diagnostic records nested in the order the report holds
// them. The setup, teardown, unplaced, pass and cell failures all get this shape through
// failures_json.
nlohmann::json failure_json(const failure &f)
{
    nlohmann::json records = nlohmann::json::array();
    for (const diag_record &r : f.records) {
        nlohmann::json record = nlohmann::json::object();
        record["sqlstate"] = text(r.sqlstate);
        // A record without a native code gets null, which keeps it apart from a record whose
        // native code is 0.
        record["native"] = r.native ? nlohmann::json(*r.native) : nlohmann::json(nullptr);
        record["message"] = text(r.message);
        records.push_back(std::move(record));
    }
    nlohmann::json out = nlohmann::json::object();
    out["counter"] = f.counter;
    out["rc"] = f.rc;
    out["file"] = text(f.file);
    out["line"] = text(f.line);
    out["step"] = f.step;
    out["records"] = std::move(records);
    out["report_line"] = f.reportLine;
    return out;
}

// Starts from an explicit array so that an empty list is written as [] and not as null, which a
// default-made json value would give.
nlohmann::json failures_json(const std::vector<failure> &failures)
{
    nlohmann::json out = nlohmann::json::array();
    for (const failure &f : failures)
        out.push_back(failure_json(f));
    return out;
}

// Serves both the rows of a cell and the stray rows of cells and passes, so a change of keys here
// shows in each of those places.
nlohmann::json rows_json(const std::vector<readback_row> &rows)
{
    nlohmann::json out = nlohmann::json::array();
    for (const readback_row &r : rows) {
        nlohmann::json row = nlohmann::json::object();
        row["name"] = text(r.name);
        row["value"] = r.value;
        row["indicator"] = r.indicator;
        row["report_line"] = r.reportLine;
        out.push_back(std::move(row));
    }
    return out;
}

// Writes the cells as parsed, without a verdict; those are in judgements_json, whose entries
// follow the matrix rows instead of this list.
nlohmann::json cells_json(const report &run)
{
    nlohmann::json cells = nlohmann::json::array();
    for (const cell &c : run.cells) {
        nlohmann::json out = nlohmann::json::object();
        out["phase"] = phase_name(c.inPhase);
        out["pass"] = pass_name(c.truePass);
        out["type"] = text(c.type);
        out["step"] = c.step;
        out["failures"] = failures_json(c.failures);
        out["rows"] = rows_json(c.rows);
        out["stray_rows"] = rows_json(c.strayRows);
        cells.push_back(std::move(out));
    }
    return cells;
}

nlohmann::json passes_json(const report &run)
{
    nlohmann::json passes = nlohmann::json::array();
    for (const pass &p : run.passes) {
        nlohmann::json out = nlohmann::json::object();
        // A pass holds no phase that is read here, so the phase is fixed; the key lets passes and
        // cells be matched on the same phase and pass pair.
        out["phase"] = phase_name(phase::c_type);
        out["pass"] = pass_name(p.truePass);
        out["failures"] = failures_json(p.failures);
        out["stray_rows"] = rows_json(p.strayRows);
        out["rows_read_back"] = p.rowsReadBack;
        passes.push_back(std::move(out));
    }
    return passes;
}

nlohmann::json judgements_json(const assessment &judged)
{
    nlohmann::json judgements = nlohmann::json::array();
    // The index ties two lists together: cells[i] is the judgement of matrix_rows()[i], so
    // cells[0] takes its name from row 0. Filtering or reordering one list alone would put
    // verdicts under the wrong names.
    for (size_t i = 0; i < judged.cells.size(); i++) {
        const judgement &j = judged.cells[i];
        nlohmann::json out = nlohmann::json::object();
        out["where"] = where_of(matrix_rows()[i]);
        out["verdict"] = verdict_name(j.result);
        out["text"] = text(j.text);
        out["finding"] = text(j.finding);
        judgements.push_back(std::move(out));
    }
    return judgements;
}

// An absent value becomes null, while one that is present but empty stays an empty string.
nlohmann::json value_json(const info_value &v)
{
    return v.present ? text(v.text) : nlohmann::json();
}

// The sidecar as the runs table shows it, and each of its answers; null
// without one.
nlohmann::json identity_json(const run_identity &id, const std::filesystem::path &base)
{
    if (!id.known)
        return nullptr;
    nlohmann::json out = nlohmann::json::object();
    out["file"] = text(shown_path(id.file, base));
    out["driver"] = text(driver_text(id));
    out["dbms"] = text(dbms_text(id));
    out["driver_manager"] = text(dm_text(id));
    // Each entry pairs a JSON key with a pointer to a member of run_identity, so an entry added to
    // that table is written here without further code.
    for (const auto &[key, field] : IDENTITY_KEYS) {
        const info_value &value = id.*field;
        out[key] = value_json(value);
        // The extra key appears only for a refused value: a key "k" refused with state HY000 adds
        // "k_sqlstate": "HY000", and one refused without a state adds null. A missing "_sqlstate"
        // key therefore means the value was not refused.
        if (value.refused)
            out[std::string(key) + "_sqlstate"] = value.sqlstate.empty() ? nlohmann::json() : text(value.sqlstate);
    }
    return out;
}

// The run with its findings, those of the pairs it is on another path in
// among them.
nlohmann::json run_json(const assessment &judged, const std::vector<finding_key> &allFindings,
                        const std::filesystem::path &base)
{
    const report &run = *judged.run;
    nlohmann::json findings = nlohmann::json::array();
    // The list covers all the runs, so it is filtered by label; the labels are compared as they
    // stand, before text() makes them valid UTF-8.
    for (const finding_key &f : allFindings) {
        if (f.run != run.label)
            continue;
        nlohmann::json out = nlohmann::json::object();
        out["where"] = text(f.where);
        out["finding"] = text(f.finding);
        findings.push_back(std::move(out));
    }
    nlohmann::json errors = nlohmann::json::array();
    for (const std::string &e : run.errors)
        errors.push_back(text(shown_error(run, e, base)));
    // nlohmann::json keeps object keys sorted, so the order of these assignments does not show in
    // the output.
    nlohmann::json out = nlohmann::json::object();
    out["label"] = text(run.label);
    out["file"] = text(shown_path(run.file, base));
    out["data_source"] = text(run.dataSource);
    nlohmann::json dialect = nlohmann::json::array();
    for (const std::string &line : run.sqlDialect)
        dialect.push_back(text(line));
    out["sql_dialect"] = std::move(dialect);
    out["read_path"] = json_text(run.readPath);
    out["sentinels"] = run.sentinels;
    // The key is left out for a direct run, so a reader must take its absence as direct execution.
    if (run.executionPath != DIRECT_EXECUTION)
        out["execution_path"] = json_text(run.executionPath);
    out["modes"] = run_modes(run);
    out["info"] = identity_json(run.identity, base);
    out["end"] = run_end(run);
    out["not_measured"] = text(judged.notMeasured);
    out["complete"] = run.complete;
    out["budget_ended"] = run.budgetEnded;
    out["cut"] = run.cut;
    out["lines"] = run.lines;
    out["setup_failures"] = failures_json(run.setup);
    out["passes"] = passes_json(run);
    out["unplaced_failures"] = failures_json(run.unplaced);
    out["teardown_failures"] = failures_json(run.teardown);
    out["cells"] = cells_json(run);
    out["judgements"] = judgements_json(judged);
    // Each optional section is written only when the run has it; a missing key says the section
    // was not run, which an empty one would not.
    if (run.edges.present)
        out["edges"] = edges_json(run);
    if (run.describe.present)
        out["descriptions"] = descriptions_json(run);
    if (run.arrays.present)
        out["arrays"] = arrays_json(run);
    if (run.readAs.present)
        out["reads_as"] = reads_as_json(run);
    out["findings"] = std::move(findings);
    out["errors"] = std::move(errors);
    return out;
}

} // namespace

// Judges all the runs together before writing any, since the findings include those from comparing
// pairs of runs, which no single run could give.
nlohmann::json to_json(const std::vector<report> &runs, const std::vector<absent_run> &absent)
{
    // The error_code overload does not throw: if the current directory cannot be read, the base is
    // an empty path and the result is still written.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    nlohmann::json all = nlohmann::json::array();
    const std::vector<assessment> judged = assess_all(runs);
    const std::vector<finding_key> findings = findings_of(judged);
    for (const assessment &a : judged)
        all.push_back(run_json(a, findings, here));
    nlohmann::json out = nlohmann::json::object();
    out["runs"] = std::move(all);
    if (!absent.empty()) {
        nlohmann::json notRun = nlohmann::json::array();
        for (const absent_run &run : absent)
            notRun.push_back({{"label", run.label}, {"why", run.why}});
        out["not_run"] = std::move(notRun);
    }
    // These top-level sections hold counts over all the runs. "descriptions", "arrays" and
    // "reads_as" are also keys inside a run, where they hold that run's own rows, so the two
    // levels differ in shape under the same name.
    if (any_edges(runs))
        out["edge_values"] = edge_counts_json(runs);
    if (any_descriptions(runs))
        out["descriptions"] = description_counts_json(runs);
    // The pairs are made from the assessments already at hand, and the key is left out when there
    // are none.
    if (const std::vector<path_pair> pairs = path_pairs(judged); !pairs.empty())
        out["paths"] = paths_json(pairs);
    if (any_arrays(runs))
        out["arrays"] = array_counts_json(runs);
    if (any_reads_as(runs))
        out["reads_as"] = read_as_counts_json(runs);
    return out;
}

} // namespace varnel_report
