// Every combination of the modes --portable, --sentinels, --bindcol,
// --edges, --describe, --prepare and --arrays (and --all-types added to no
// mode, to each one alone and to all of them), against SQLite and against the scripted
// driver with each of a set of its faults, and those without --prepare
// against MariaDB and PostgreSQL (its portable forms): varnel-report
// reads every report, and a cell's verdict stays what it is without the
// mode, but where the mode's own finding adds to it, as the lists below say.
#include "conversion/edge_values.h"
#include "judging/arrays.h"
#include "judging/catalogue.h"
#include "judging/descriptions.h"
#include "judging/edges.h"
#include "reading/model.h"
#include "support/local_servers.h"
#include "support/scripted_run.h"
#include "support/varnel_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace varnel_test {
namespace {

using varnel_report::verdict;

const char *const MODES[] = {"--portable", "--sentinels", "--bindcol", "--edges",
                             "--describe", "--prepare",   "--arrays",  "--all-types"};
constexpr unsigned PORTABLE = 1U;
constexpr unsigned SENTINELS = 2U;
constexpr unsigned BINDCOL = 4U;
constexpr unsigned EDGES = 8U;
constexpr unsigned DESCRIBE = 16U;
constexpr unsigned PREPARE = 32U;
constexpr unsigned ARRAYS = 64U;
constexpr unsigned MODE_COMBINATIONS = 128U;
// Added to a sample of the combinations above: the rows it adds are its
// own, and every other cell stays as it is.
constexpr unsigned ALL_TYPES = 128U;

// The combinations a source runs: every one of the first seven modes, and
// --all-types beside no mode, each mode alone and all of them.
std::vector<unsigned> combinations()
{
    std::vector<unsigned> all;
    for (unsigned modes = 0; modes < MODE_COMBINATIONS; modes++) {
        all.push_back(modes);
        if (modes == 0 || modes == MODE_COMBINATIONS - 1 || (modes & (modes - 1)) == 0)
            all.push_back(modes | ALL_TYPES);
    }
    return all;
}

std::vector<std::string> mode_args(unsigned modes)
{
    std::vector<std::string> args;
    for (unsigned bit = 0; bit < std::size(MODES); bit++) {
        if ((modes & (1U << bit)) != 0U)
            args.emplace_back(MODES[bit]);
    }
    return args;
}

std::string mode_label(unsigned modes)
{
    std::string label;
    for (const std::string &arg : mode_args(modes))
        label += (label.empty() ? "" : " ") + arg;
    return label.empty() ? "no mode" : label;
}

// Whether a sending row of the edge phase is one of those --all-types adds.
bool added_edge_value(const std::string &name)
{
    for (const edge_send &send : more_edge_sends) {
        char text[EDGE_NAME_SIZE] = "";
        format_send_name(text, sizeof text, send);
        if (name == text)
            return true;
    }
    return false;
}

// What the judge says of every cell of one run, by where it stands.
struct verdicts {
    std::map<std::string, verdict> cells;
    std::map<std::string, std::string> texts;
    bool budgetEnded = false; // the run ended on "max errors, exiting"
};

verdicts judged(const varnel_report::report &run)
{
    verdicts v;
    const varnel_report::assessment a = varnel_report::assess(run);
    for (size_t i = 0; i < a.cells.size(); i++) {
        // The rows of --all-types' types are its own.
        if (!run.allTypes && varnel_report::all_types_only(varnel_report::matrix_rows()[i].type))
            continue;
        const std::string where = varnel_report::where_of(varnel_report::matrix_rows()[i]);
        v.cells[where] = a.cells[i].result;
        v.texts[where] = a.cells[i].text;
    }
    if (run.edges.present) {
        for (const varnel_report::edge_cell &cell : varnel_report::edge_cells()) {
            // The values --all-types adds are its own.
            if (!run.allTypes && added_edge_value(cell.name))
                continue;
            const varnel_report::edge_judgement j = varnel_report::judge_edge(run, cell);
            v.cells[varnel_report::edge_where(cell)] = j.result;
            v.texts[varnel_report::edge_where(cell)] = j.text;
        }
    }
    // The descriptions: what the driver says is the same whatever else
    // the run does, but for the rows the other modes add (the edge phase's
    // read-back) and what only the sentinels' decoding can show.
    if (run.describe.present) {
        const std::vector<varnel_report::description_judgement> all = varnel_report::judge_descriptions(run);
        for (size_t i = 0; i < all.size(); i++) {
            if (!run.allTypes && varnel_report::all_types_only(varnel_report::description_rows()[i].sqlType))
                continue;
            const std::string where = varnel_report::description_where(varnel_report::description_rows()[i]);
            v.cells[where] = all[i].result;
            v.texts[where] = all[i].text;
        }
    }
    // The array rows: those of an array run held against the same run
    // with one more mode.
    if (run.arrays.present) {
        const std::vector<varnel_report::array_judgement> all = varnel_report::judge_arrays(run);
        for (size_t i = 0; i < all.size(); i++) {
            // The edge phase's block is read only with --edges.
            if (all[i].result == verdict::not_reached)
                continue;
            const varnel_report::array_section_row &row = varnel_report::array_section_rows()[i];
            if (!run.allTypes &&
                (varnel_report::all_types_only(row.cType) || varnel_report::all_types_only(row.sqlType)))
                continue;
            const std::string where = "arrays / " + varnel_report::array_section_rows()[i].name;
            v.cells[where] = all[i].result;
            v.texts[where] = all[i].text;
        }
    }
    return v;
}

// A verdict that a mode may change, and why: the mode's own finding.
struct allowed_change {
    const char *source; // "sqlite", "mariadb", "postgresql", "scripted FAULT"
    unsigned mode;      // the mode whose adding changes it
    const char *where;  // the cell, "*" for every cell of the run, "PREFIX*" for those it starts
    const char *reason;
    bool wideOnly = false; // a change that only a 64-bit SQLLEN can show
};

const allowed_change ALLOWED[] = {
    // MariaDB Connector/ODBC's SQLBindCol path never writes the indicator of
    // a bound bit column: the bound path's own finding, every row of it.
    {"mariadb", BINDCOL, "*", "MariaDB's bound path leaves the indicator unwritten", false},
    // Faults that only sentinels and guard bytes can see.
    {"scripted indicator_low32", SENTINELS, "*", "the indicator's high half kept its sentinel", true},
    {"scripted write_past", SENTINELS, "*", "the guard after parameter 2 was overwritten", false},
    // A row whose name the driver left unwritten is tied to its value sent
    // only when the name's sentinel shows it.
    {"scripted name_unwritten", SENTINELS, "*", "the name buffer kept its sentinel", false},
    // A driver that reads past the value sends 0 bytes that happen to follow
    // it in a plain run, and the guard's 0xA5 under sentinels.
    // The scripted driver hands its text without a NUL to SQLGetData alone;
    // a bound w gets the row's name.
    {"scripted name_without_nul", BINDCOL, "*", "the fault reaches SQLGetData, not the bound path", false},
    {"scripted reads_past_the_value", SENTINELS, "*", "the over-read takes the guard's bytes into the value", false},
    // A value the bound fetch refuses on its row (the guard's bytes read
    // past the value, a 2 the driver took): the scripted driver then has no
    // row for the SQL_C_DEFAULT read after the fetch.
    {"scripted reads_past_the_value", BINDCOL, "describe / *",
     "a bound fetch that failed on its row leaves SQL_C_DEFAULT no row to read", false},
    {"scripted accepts_anything", BINDCOL, "describe / *",
     "a bound fetch that failed on its row leaves SQL_C_DEFAULT no row to read", false},
    // The array paths. MariaDB's block cursor never writes the indicator
    // of a row that is not NULL, and its driver crashes on the array of
    // text sent as SQL_BIT: the array path's own findings, every row.
    {"mariadb", ARRAYS, "*", "MariaDB's block cursor leaves the indicator unwritten", false},
    // A parameter array's neighbours of a value are the other rows' values:
    // a driver that writes past the last value hits the array's guard (the
    // array's row shows it, not the TRUE cell), one that reads past a value
    // reads the next row's instead of the guard's bytes.
    {"scripted write_past", ARRAYS, "C type as SQL_BIT / TRUE / *",
     "the write past the last value of the array shows in the array's row", false},
    {"scripted reads_past_the_value", ARRAYS, "C type as SQL_BIT / TRUE / *",
     "an over-read of an array's value takes the next row's bytes", false},
    {"scripted reads_past_the_value", ARRAYS, "describe / *",
     "a block fetch that failed on a row leaves SQL_C_DEFAULT as the block holds it", false},
    // The block cursor binds its columns: as with --bindcol, the faults of
    // SQLGetData do not reach it.
    {"scripted name_without_nul", ARRAYS, "*", "the fault reaches SQLGetData, not the block's bound columns", false},
    {"scripted accepts_anything", ARRAYS, "describe / *",
     "a block fetch that failed on a row leaves SQL_C_DEFAULT as the block holds it", false},
    // A row whose name the driver left unwritten can't be told an array's
    // FALSE or NULL row: its SQL_C_DEFAULT read counts with the pass's.
    {"scripted name_unwritten", ARRAYS, "describe / *", "the name buffer kept its sentinel", false},
};

bool where_matches(const std::string &pattern, const std::string &where)
{
    if (pattern.ends_with('*'))
        return where.starts_with(pattern.substr(0, pattern.size() - 1));
    return where == pattern;
}

// The allowances a run used: each of the list must stand for a change
// that happens, or it hides nothing and goes.
std::set<const allowed_change *> usedAllowances;

const allowed_change *allowed(const std::string &source, unsigned mode, const std::string &where)
{
    for (const allowed_change &a : ALLOWED) {
        if (source == a.source && mode == a.mode && where_matches(a.where, where)) {
            usedAllowances.insert(&a);
            return &a;
        }
    }
    return nullptr;
}

// The runs of one source, every one read and judged, and each cell held
// against the run with one mode fewer.
void expect_composes(const std::string &source, const std::map<unsigned, varnel_report::report> &runs)
{
    std::map<unsigned, verdicts> all;
    for (const auto &[modes, run] : runs) {
        SCOPED_TRACE(source + ", " + mode_label(modes));
        EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        EXPECT_FALSE(run.unreadable);
        EXPECT_FALSE(run.cut) << "cut after line " << run.lines;
        // A fault that fails every insert spends the error budget before
        // the edge phase once --all-types sends nineteen C types.
        EXPECT_EQ(run.edges.present, (modes & EDGES) != 0U && !run.budgetEnded);
        EXPECT_EQ(run.describe.present, (modes & DESCRIBE) != 0U);
        EXPECT_TRUE(run.describeFailures.empty() || (modes & DESCRIBE) != 0U);
        EXPECT_EQ(run.sentinels, (modes & SENTINELS) != 0U);
        EXPECT_EQ(run.readPath, (modes & BINDCOL) != 0U ? "SQLBindCol" : "SQLGetData");
        EXPECT_EQ(run.executionPath, (modes & PREPARE) != 0U ? "SQLPrepare, SQLExecute" : "SQLExecDirect");
        EXPECT_EQ(run.arrays.present, (modes & ARRAYS) != 0U);
        EXPECT_EQ(run.allTypes, (modes & ALL_TYPES) != 0U);
        EXPECT_EQ(run.readAs.present, (modes & ALL_TYPES) != 0U);
        all[modes] = judged(run);
        all[modes].budgetEnded = run.budgetEnded;
    }
    for (const auto &[modes, shown] : all) {
        for (unsigned mode : {SENTINELS, BINDCOL, EDGES, DESCRIBE, PREPARE, ARRAYS, ALL_TYPES}) {
            if ((modes & mode) == 0U || all.count(modes & ~mode) == 0)
                continue;
            const verdicts &without = all.at(modes & ~mode);
            for (const auto &[where, result] : without.cells) {
                if (shown.cells.count(where) == 0 || shown.cells.at(where) == result)
                    continue;
                // More types, more failures: a fault that fails every
                // insert spends the budget sooner under --all-types, the
                // sooner the more the other modes fail, and the rest is
                // not reached.
                if ((modes & ALL_TYPES) != 0U &&
                    ((shown.budgetEnded && shown.cells.at(where) == verdict::not_reached) ||
                     (without.budgetEnded && result == verdict::not_reached)))
                    continue;
                // The edge phase's read-back is a row of the descriptions
                // only a run with the edge phase has.
                if (mode == EDGES && result == verdict::not_reached && where.starts_with("describe / edges /"))
                    continue;
                EXPECT_NE(allowed(source, mode, where), nullptr)
                    << source << ": " << where << " is " << without.texts.at(where) << " with "
                    << mode_label(modes & ~mode) << " but " << shown.texts.at(where) << " with " << mode_label(modes);
            }
        }
    }
}

// A real driver's data source through every combination of the modes;
// PostgreSQL's only in its portable forms, as its default run's grave
// accents are no SQL of PostgreSQL. The servers' runs are not yet made
// with --prepare: what their drivers' prepared paths change is still to
// be seen and allowed for.
struct real_source {
    const char *name;
    bool portableOnly;
    bool server;
    bool withPrepare;
};

void expect_source_composes(const real_source &source)
{
    SCOPED_TRACE(source.name);
    const std::filesystem::path dir = make_test_dir(std::string("composition_") + source.name);
    std::map<std::string, std::string> env;
    std::string dsn = source.name;
    if (source.server) {
        env = servers_env(dir, server_password());
    } else {
        env = write_odbc_config(dir, {sqlite_source(dir)});
        dsn = "dorvane_test";
    }
    std::map<unsigned, varnel_report::report> runs;
    size_t expected = 0;
    for (unsigned modes : combinations()) {
        if ((source.portableOnly && (modes & PORTABLE) == 0U) || (!source.withPrepare && (modes & PREPARE) != 0U))
            continue;
        expected++;
        std::vector<std::string> args = {varnel_binary()};
        for (const std::string &arg : mode_args(modes))
            args.push_back(arg);
        args.push_back(dsn);
        run_result made = run_program(args, env);
        expect_clean_exit(made);
        runs[modes] = varnel_report::parse_report(mode_label(modes), "report.txt", made.out);
        EXPECT_TRUE(runs[modes].complete) << mode_label(modes);
    }
    EXPECT_EQ(runs.size(), expected);
    EXPECT_GT(expected, MODE_COMBINATIONS / (source.portableOnly ? 2 : 1) / (source.withPrepare ? 1 : 2));
    expect_composes(source.name, runs);
}

// Every allowance of these sources stood for a change that happened.
void expect_allowances_used(const std::vector<std::string> &sources)
{
    for (const allowed_change &a : ALLOWED) {
        const bool ours = std::find(sources.begin(), sources.end(), a.source) != sources.end();
        if (ours && (wide_build() || !a.wideOnly)) {
            EXPECT_EQ(usedAllowances.count(&a), 1U) << a.source << ": " << a.reason << " never happened";
        }
    }
}

// SQLite's database is the test's own: it runs beside the others.
TEST(Composition, EveryModeComposesAgainstSqlite)
{
    expect_source_composes({"sqlite", false, false, true});
    expect_allowances_used({"sqlite"});
}

TEST(Composition, EveryModeComposesAgainstTheServers)
{
    for (const real_source &source :
         {real_source{"mariadb", false, true, true}, real_source{"postgresql", true, true, true}}) {
        REQUIRE_SERVER(source.name);
        expect_source_composes(source);
    }
    expect_allowances_used({"mariadb", "postgresql"});
}

// The scripted driver with one fault at a time, through every combination.
TEST(Composition, EveryModeComposesAgainstTheScriptedDriversFaults)
{
    struct scripted_fault {
        const char *label;
        nlohmann::json faults;
    };
    // A fault of the insert's execution catches it on either path.
    auto onEitherPath = [](nlohmann::json entry) {
        nlohmann::json prepared = entry;
        prepared["call"] = "SQLExecute";
        return nlohmann::json::array({entry, prepared});
    };
    const scripted_fault FAULTS[] = {
        {"sound", nlohmann::json::array()},
        {"write_nothing", {{{"call", "SQLGetData"}, {"column", 2}, {"write_nothing", true}}}},
        {"two_bytes", {{{"call", "SQLGetData"}, {"column", 2}, {"write_bytes", 2}, {"value", 257}}}},
        {"indicator_low32", {{{"call", "SQLGetData"}, {"column", 2}, {"indicator_low32", true}}}},
        {"name_unwritten", {{{"call", "SQLGetData"}, {"column", 1}, {"write_nothing", true}}}},
        {"write_past", onEitherPath({{"call", "SQLExecDirect"}, {"statement", INSERT}, {"write_past", 2}})},
        {"insert_refused",
         onEitherPath({{"call", "SQLExecDirect"}, {"w", "SQL_C_SHORT"}, {"rc", -1}, {"diag", {{{"state", "22003"}}}}})},
        {"read_null", {{{"call", "SQLGetData"}, {"column", 2}, {"null", true}}}},
        {"name_without_nul",
         {{{"call", "SQLGetData"},
           {"column", 1},
           {"w", "SQL_C_SHORT"},
           {"text", "SQL_C_SHORT_TWENTY_BYTES"},
           {"no_nul", true}}}},
        {"reads_past_the_value", onEitherPath({{"call", "SQLExecDirect"}, {"statement", INSERT}, {"read_size", 8}})},
        {"accepts_anything", onEitherPath({{"call", "SQLExecDirect"}, {"statement", INSERT}, {"accept_as", 2}})},
        // A type name that would change varnel's create statement.
        {"hostile_type_name",
         {{{"call", "SQLGetTypeInfo"}, {"data_type", SQL_BIT}, {"rows", {{{"type_name", "bit); drop table x; --"}}}}}}},
    };
    for (const scripted_fault &fault : FAULTS) {
        SCOPED_TRACE(fault.label);
        std::map<unsigned, varnel_report::report> runs;
        for (unsigned modes : combinations()) {
            scripted_result made = run_scripted(std::string("composition_") + fault.label + "_" + std::to_string(modes),
                                                fault.faults, mode_args(modes), {}, false);
            expect_clean_exit(made.run);
            runs[modes] = varnel_report::parse_report(mode_label(modes), "report.txt", made.run.out);
        }
        expect_composes(std::string("scripted ") + fault.label, runs);
    }
    std::vector<std::string> sources;
    for (const scripted_fault &fault : FAULTS)
        sources.push_back(std::string("scripted ") + fault.label);
    expect_allowances_used(sources);
}

} // namespace
} // namespace varnel_test
