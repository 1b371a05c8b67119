// varnel-report's Read as section on small hand-written --all-types
// reports: one row of one C type read as a few C types, each read line
// changed the way a driver gets "SQL to C: Bit" wrong; a line varnel never
// prints is named; and the section's findings reach --check's list, the
// JSON and JUnit.
#include "judging/catalogue.h"
#include "judging/read_as.h"
#include "judging/summary.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "writing/output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace varnel_test {
namespace {

using varnel_report::verdict;

// A run of one C type, SQL_C_SHORT, whose TRUE row is read as SQL_C_CHAR
// (both BufferLengths), SQL_C_WCHAR, SQL_C_USHORT and SQL_C_BINARY.
struct read_as_fixture {
    std::string charRead = "rc 0 SQLSTATE none bytes 31 00 orind 1";
    std::string shortCharRead = "rc -1 SQLSTATE 22003 bytes none orind not written";
    std::string wcharRead = "rc 0 SQLSTATE none bytes 31 00 00 00 orind 2";
    std::string ushortRead = "rc 0 SQLSTATE none bytes 01 00 orind 2";
    std::string binaryRead = "rc 0 SQLSTATE none bytes 01 orind 1";
    std::string extraLine = "";
};

std::string report_text(const read_as_fixture &f)
{
    return fmt::format(R"(connecting to dsn
all types: 19 C types, 19 SQL types, read as 20

===Bool value is TRUE===
Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)
Fetching bool table
Fetching c type SQL_C_BIT SQL type SQL_BIT
SQL_C_SHORT: x is <1> with orind 1
EOD
Reading the table as every C type
Read as SQL_C_CHAR buffer 16, SQL_C_SHORT: {}
Read as SQL_C_CHAR buffer 1, SQL_C_SHORT: {}
Read as SQL_C_WCHAR buffer 16, SQL_C_SHORT: {}
Read as SQL_C_USHORT buffer 16, SQL_C_SHORT: {}
Read as SQL_C_BINARY buffer 16, SQL_C_SHORT: {}
{}Read as end

===Bool value is FALSE===
Inserting c type SQL_C_SHORT SQL type SQL_BIT orind 0 (0)
Fetching bool table
Fetching c type SQL_C_BIT SQL type SQL_BIT
SQL_C_SHORT: x is <0> with orind 1
EOD
disconnecting
)",
                       f.charRead, f.shortCharRead, f.wcharRead, f.ushortRead, f.binaryRead, f.extraLine);
}

std::map<std::string, varnel_report::read_as_judgement> rows_of(const varnel_report::report &run)
{
    std::map<std::string, varnel_report::read_as_judgement> all;
    const std::vector<varnel_report::read_as_judgement> judged = varnel_report::judge_reads_as(run);
    for (size_t i = 0; i < judged.size(); i++)
        all[varnel_report::read_as_where(varnel_report::read_as_kinds()[i])] = judged[i];
    return all;
}

struct read_as_case {
    const char *name;
    void (*change)(read_as_fixture *);
    std::string where;   // the one row that deviates; "" for none
    std::string finding; // what its finding says
};

std::ostream &operator<<(std::ostream &out, const read_as_case &c)
{
    return out << c.name;
}

const read_as_case READ_AS_CASES[] = {
    {"Sound", [](read_as_fixture *) {}, "", ""},
    // SQLite's driver pads the rest of the buffer with NULs: allowed.
    {"PaddedText", [](read_as_fixture *f) { f->charRead = "rc 0 SQLSTATE none bytes 31 00 00 00 00 orind 1"; }, "", ""},
    {"ByteForCharacter", [](read_as_fixture *f) { f->charRead = "rc 0 SQLSTATE none bytes 01 00 orind 1"; },
     "read as / SQL_C_CHAR buffer 16", "the byte 01 where the character \"1\" belongs"},
    {"TruncatedInsteadOf22003", [](read_as_fixture *f) { f->shortCharRead = "rc 1 SQLSTATE 01004 bytes 00 orind 1"; },
     "read as / SQL_C_CHAR buffer 1", "rc 1 01004 where 22003 belongs"},
    {"PastTheBufferLength",
     [](read_as_fixture *f) { f->shortCharRead = "rc -1 SQLSTATE 22003 bytes 31 00 orind not written"; },
     "read as / SQL_C_CHAR buffer 1", "2 bytes written into a BufferLength of 1"},
    {"NarrowTextForWide", [](read_as_fixture *f) { f->wcharRead = "rc 0 SQLSTATE none bytes 31 00 orind 1"; },
     "read as / SQL_C_WCHAR buffer 16", "narrow text \"1\""},
    {"WiderThanItsType", [](read_as_fixture *f) { f->ushortRead = "rc 0 SQLSTATE none bytes 01 00 00 00 orind 2"; },
     "read as / SQL_C_USHORT buffer 16", "4 bytes written, SQL_C_USHORT has 2"},
    // MariaDB's driver: the bit's one byte alone, the rest as the buffer was.
    {"OneByteOfAShort", [](read_as_fixture *f) { f->ushortRead = "rc 0 SQLSTATE none bytes 01 orind 2"; },
     "read as / SQL_C_USHORT buffer 16", "1 byte written, SQL_C_USHORT has 2"},
    {"IndicatorUnwritten",
     [](read_as_fixture *f) { f->ushortRead = "rc 0 SQLSTATE none bytes 01 00 orind not written"; },
     "read as / SQL_C_USHORT buffer 16", "indicator not written where 2 belongs"},
    {"TextForBinary", [](read_as_fixture *f) { f->binaryRead = "rc 0 SQLSTATE none bytes 31 orind 1"; },
     "read as / SQL_C_BINARY buffer 16", "31 where the byte 01 belongs"},
    {"RefusedRead", [](read_as_fixture *f) { f->binaryRead = "rc -1 SQLSTATE 07006 bytes none orind not written"; },
     "read as / SQL_C_BINARY buffer 16", "rc -1 07006"},
};

class ReadAsCases : public testing::TestWithParam<read_as_case> {};

TEST_P(ReadAsCases, DeviateInTheirRowAlone)
{
    const read_as_case &c = GetParam();
    read_as_fixture f;
    c.change(&f);
    const varnel_report::report run = varnel_report::parse_report("r-x64", "r.txt", report_text(f));
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    ASSERT_TRUE(run.allTypes);
    ASSERT_TRUE(run.readAs.present && run.readAs.ended);
    ASSERT_EQ(run.readAs.reads.size(), 5U);
    for (const auto &[at, j] : rows_of(run)) {
        // The reads the fixture has no line of are not measured: no rows.
        if (j.result == verdict::not_measured)
            continue;
        if (at == c.where) {
            EXPECT_EQ(j.result, verdict::deviation) << at << ": " << j.text;
            EXPECT_NE(j.finding.find(c.finding), std::string::npos) << at << ": " << j.finding;
            EXPECT_EQ(j.pages, "SQL to C: Bit");
        } else {
            EXPECT_EQ(j.result, verdict::conforming) << at << ": " << j.text << " " << j.finding;
        }
    }
    // A deviation reaches the findings that --check and the baseline weigh.
    const std::vector<varnel_report::finding_key> findings = varnel_report::findings_of({varnel_report::assess(run)});
    const bool listed = std::any_of(findings.begin(), findings.end(),
                                    [&](const varnel_report::finding_key &k) { return k.where == c.where; });
    EXPECT_EQ(listed, !c.where.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadAsCases, testing::ValuesIn(READ_AS_CASES),
                         [](const testing::TestParamInfo<read_as_case> &param) { return param.param.name; });

// A line of the reads varnel never prints is named, and the read it would
// have been is not made up.
TEST(ReadAs, AMalformedLineIsNamedAndNotRead)
{
    read_as_fixture f;
    f.extraLine = "Read as SQL_C_CHAR buffer sixteen, SQL_C_SHORT: rc 0 SQLSTATE none bytes 31 00 orind 1\n";
    const varnel_report::report run = varnel_report::parse_report("r-x64", "r.txt", report_text(f));
    ASSERT_FALSE(run.errors.empty());
    EXPECT_NE(run.errors.front().find("varnel never prints this line"), std::string::npos) << run.errors.front();
    EXPECT_EQ(run.readAs.reads.size(), 5U);
}

// The section in the JSON and JUnit: each row with its verdict, a
// deviation a failing test case.
TEST(ReadAs, TheRowsReachJsonAndJunit)
{
    read_as_fixture f;
    f.charRead = "rc 0 SQLSTATE none bytes 01 00 orind 1";
    const std::vector<varnel_report::report> runs = {varnel_report::parse_report("r-x64", "r.txt", report_text(f))};
    const nlohmann::json json = varnel_report::to_json(runs);
    const nlohmann::json &rows = json["runs"][0]["reads_as"];
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), varnel_report::read_as_kinds().size());
    EXPECT_EQ(rows[0]["where"], "read as / SQL_C_CHAR buffer 16");
    EXPECT_EQ(rows[0]["verdict"], "deviation");
    EXPECT_EQ(json["reads_as"]["read-as-deviation"], 1);
    const std::string junit = varnel_report::junit(runs, {});
    EXPECT_NE(junit.find("r-x64 read as"), std::string::npos);
    EXPECT_NE(junit.find("read as / SQL_C_CHAR buffer 16"), std::string::npos);
}

} // namespace
} // namespace varnel_test
