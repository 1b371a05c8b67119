// varnel --all-types through the scripted driver: a sound driver converts
// every C and SQL type the reference's bit tables list and reads the bit as
// each C type as "SQL to C: Bit" says, so that every "Read as" row of the
// judge conforms; each way a driver breaks that page is a row of one table,
// caught by the judge's row of that C type and BufferLength alone.
#include "judging/catalogue.h"
#include "judging/read_as.h"
#include "reading/model.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel_test {
namespace {

const std::vector<std::string> ALL_TYPES = {"--all-types"};

varnel_report::report run_all_types(const std::string &name, const nlohmann::json &faults,
                                    const std::vector<std::string> &args = ALL_TYPES)
{
    scripted_result made = run_scripted(name, faults, args, {}, false);
    expect_clean_exit(made.run);
    EXPECT_EQ(made.lines.back(), "disconnecting");
    return varnel_report::parse_report(name, "report.txt", made.run.out);
}

// "SQL_C_CHAR buffer 16" -> the judgement of that row.
std::map<std::string, varnel_report::read_as_judgement> reads_as(const varnel_report::report &run)
{
    std::map<std::string, varnel_report::read_as_judgement> rows;
    const std::vector<varnel_report::read_as_judgement> judged = varnel_report::judge_reads_as(run);
    for (size_t i = 0; i < judged.size(); i++) {
        const varnel_report::read_as_kind &kind = varnel_report::read_as_kinds()[i];
        rows[kind.cType + " buffer " + std::to_string(kind.bufferLength)] = judged[i];
    }
    return rows;
}

// The sound driver, in the modes whose reads go another way around it:
// every row conforms, each of the 19 C types and 19 SQL types has its
// cells, and no cell of the matrix deviates.
TEST(ScriptedAllTypes, ASoundDriverConformsInEveryRowAndCell)
{
    for (const std::vector<std::string> &args :
         {ALL_TYPES, {"--all-types", "--sentinels"}, {"--all-types", "--arrays"}, {"--all-types", "--portable"}}) {
        std::string label = "all_types_sound";
        for (const std::string &arg : args)
            label += "_" + arg.substr(2);
        SCOPED_TRACE(label);
        const varnel_report::report run = run_all_types(label, nlohmann::json::array(), args);
        EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        ASSERT_TRUE(run.readAs.present);
        EXPECT_TRUE(run.readAs.ended);
        for (const auto &[row, j] : reads_as(run))
            EXPECT_EQ(j.result, varnel_report::verdict::conforming) << row << ": " << j.text << " " << j.finding;
        const varnel_report::assessment a = varnel_report::assess(run);
        ASSERT_EQ(a.cells.size(), varnel_report::matrix_rows().size());
        EXPECT_EQ(varnel_report::c_type_names(true).size(), 19U);
        EXPECT_EQ(varnel_report::sql_type_names(true).size(), 19U);
        for (size_t i = 0; i < a.cells.size(); i++) {
            const varnel_report::matrix_row &row = varnel_report::matrix_rows()[i];
            EXPECT_NE(a.cells[i].result, varnel_report::verdict::deviation)
                << varnel_report::where_of(row) << ": " << a.cells[i].text;
            EXPECT_NE(a.cells[i].result, varnel_report::verdict::not_reached) << varnel_report::where_of(row);
        }
    }
}

// Each fault of "SQL to C: Bit" a driver shows, and the one row that
// catches it with the words of its finding.
struct read_fault {
    const char *label;
    nlohmann::json fault;       // one entry of the script
    const char *row;            // the judge's row that deviates
    const char *finding;        // what its finding says
    const char *also = nullptr; // the other row of the same C type it reaches, the 1-byte read's
};

const read_fault READ_FAULTS[] = {
    // MariaDB's driver: the bit's byte where the character belongs.
    {"byte_for_a_character",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_CHAR}, {"as_byte", true}},
     "SQL_C_CHAR buffer 16",
     "the byte 01 where the character \"1\" belongs",
     "SQL_C_CHAR buffer 1"},
    {"byte_for_a_wide_character",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_WCHAR}, {"as_byte", true}},
     "SQL_C_WCHAR buffer 16",
     "the byte 01 where the character \"1\" belongs",
     "SQL_C_WCHAR buffer 1"},
    // Every real driver here: the text cut with 01004 instead of 22003.
    {"no_22003_for_one_byte",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_CHAR}, {"no_22003", true}},
     "SQL_C_CHAR buffer 1",
     "rc 0 where 22003 belongs"},
    {"no_22003_for_one_wide_byte",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_WCHAR}, {"no_22003", true}},
     "SQL_C_WCHAR buffer 1",
     "where 22003 belongs"},
    {"narrow_text_for_wide",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_WCHAR}, {"narrow_text", true}},
     "SQL_C_WCHAR buffer 16",
     "narrow text \"1\"",
     "SQL_C_WCHAR buffer 1"},
    {"two_bytes_of_a_one_byte_type",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_UTINYINT}, {"write_bytes", 2}, {"value", 1}},
     "SQL_C_UTINYINT buffer 16",
     "2 bytes written, SQL_C_UTINYINT has 1"},
    {"two_bytes_of_binary",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_BINARY}, {"write_bytes", 2}, {"value", 1}},
     "SQL_C_BINARY buffer 16",
     "01 00 where the byte 01 belongs"},
    {"a_wrong_float",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_FLOAT}, {"write_bytes", 4}, {"value", 1}},
     "SQL_C_FLOAT buffer 16",
     "01 00 00 00 where 1 belongs"},
    {"no_indicator_of_a_short",
     {{"call", "SQLGetData"}, {"column", 2}, {"target_type", SQL_C_SSHORT}, {"indicator", 4}},
     "SQL_C_SSHORT buffer 16",
     "indicator 4 where 2 belongs"},
};

class ScriptedReadFaults : public testing::TestWithParam<read_fault> {};

TEST_P(ScriptedReadFaults, DeviateInTheirOwnRowAlone)
{
    const read_fault &f = GetParam();
    const varnel_report::report run =
        run_all_types(std::string("all_types_") + f.label, nlohmann::json::array({f.fault}));
    for (const auto &[row, j] : reads_as(run)) {
        if (row == f.row) {
            EXPECT_EQ(j.result, varnel_report::verdict::deviation) << row << ": " << j.text;
            EXPECT_NE(j.finding.find(f.finding), std::string::npos) << row << ": " << j.finding;
        } else if (f.also == nullptr || row != f.also) {
            EXPECT_EQ(j.result, varnel_report::verdict::conforming) << row << ": " << j.text << " " << j.finding;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScriptedReadFaults, testing::ValuesIn(READ_FAULTS),
                         [](const testing::TestParamInfo<read_fault> &param) {
                             return std::string(param.param.label);
                         });

// The new C types sent as SQL_BIT: a driver that takes any value stores 2
// for one of them, and the matrix's cell of that C type alone deviates.
TEST(ScriptedAllTypes, AValueStoredWronglyIsTheMatrixsFindingNotEveryReads)
{
    nlohmann::json script =
        nlohmann::json::array({{{"call", "SQLExecDirect"}, {"w", "SQL_C_USHORT"}, {"accept_as", 0}}});
    const varnel_report::report run = run_all_types("all_types_stored_wrongly", script);
    const varnel_report::assessment a = varnel_report::assess(run);
    for (size_t i = 0; i < a.cells.size(); i++) {
        const varnel_report::matrix_row &row = varnel_report::matrix_rows()[i];
        const bool faulty = row.inPhase == varnel_report::phase::c_type && row.truePass && row.type == "SQL_C_USHORT";
        EXPECT_EQ(a.cells[i].result == varnel_report::verdict::deviation, faulty)
            << varnel_report::where_of(row) << ": " << a.cells[i].text;
    }
    // The row that holds 0 for a TRUE is left out of every read, which
    // says so, and no read deviates for it.
    for (const auto &[row, j] : reads_as(run)) {
        EXPECT_EQ(j.result, varnel_report::verdict::conforming) << row << ": " << j.finding;
        EXPECT_NE(j.text.find("1 stored wrongly left out"), std::string::npos) << row << ": " << j.text;
    }
}

} // namespace
} // namespace varnel_test
