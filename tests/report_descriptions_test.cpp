// varnel-report's Descriptions section on small hand-written --describe
// reports: every rule conforming and broken each way, fields that failed or
// were not written, a report whose every describe call failed (its matrix,
// findings and counts are those of the run without --describe), a report
// cut short, and the section's findings in --check's, the baseline's,
// JSON's, JUnit's and the page's forms.
#include "judging/descriptions.h"
#include "judging/summary.h"
#include "reading/model.h"
#include "support/report_run.h"
#include "writing/output.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace varnel_test {
namespace {

// The first of a run's reading errors, or "" for a run read cleanly.
std::string first_error(const varnel_report::report &run)
{
    return run.errors.empty() ? std::string() : run.errors.front();
}

using varnel_report::verdict;

// A --describe report of a conforming driver: the C-type phase's TRUE pass
// with one row, the SQL-type phase's SQL_BIT and SQL_TINYINT steps.
const std::string DESCRIBED = R"(connecting to dsn
Type info of SQL_BIT
Type info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE SQL_BIT
Type info of bit in SQL_ALL_TYPES
Type info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE SQL_BIT
Type info end

===Bool value is TRUE===
Described parameter 2: params 2 type SQL_BIT size 1 digits 0 nullable 1
Inserting c type SQL_C_BIT SQL type SQL_BIT orind 0 (0)
Fetching bool table
Fetching c type SQL_C_BIT SQL type SQL_BIT
Described x: columns 3 type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT TYPE_NAME <bit> OCTET_LENGTH 1 DISPLAY_SIZE 1 LENGTH 1 PRECISION 1 SCALE 0 UNSIGNED 1
SQL_C_BIT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT
EOD

Inserting and fetching into SQL_C_BIT from supported data types
---------------------------------------------------------------

===Bool value is TRUE===
Inserting c type SQL_C_BIT SQL val 1 type SQL_BIT orind 0 (0)
Described parameter 2: params 2 type SQL_BIT size 1 digits 0 nullable 1
Fetching c type SQL_C_BIT SQL type SQL_BIT
Described x: columns 3 type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT TYPE_NAME <bit> OCTET_LENGTH 1 DISPLAY_SIZE 1 LENGTH 1 PRECISION 1 SCALE 0 UNSIGNED 1
SQL_BIT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT
EOD
Inserting c type SQL_C_BIT SQL val 1 type SQL_TINYINT orind 0 (0)
Fetching c type SQL_C_BIT SQL type SQL_TINYINT
Described x: columns 3 type SQL_TINYINT size 3 digits 0 nullable 1 CONCISE_TYPE SQL_TINYINT TYPE_NAME <tinyint> OCTET_LENGTH 1 DISPLAY_SIZE 4 LENGTH 3 PRECISION 3 SCALE 0 UNSIGNED 0
SQL_TINYINT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT
EOD
disconnecting
)";

// The C-type phase's description and its row line, as DESCRIBED has them.
const std::string C_TYPE_X = "Described x: columns 3 type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT "
                             "TYPE_NAME <bit> OCTET_LENGTH 1 DISPLAY_SIZE 1 LENGTH 1 PRECISION 1 SCALE 0 UNSIGNED 1\n"
                             "SQL_C_BIT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT";
// This fragment starts at the type, because the SQL-type phase's Inserting line also holds "type
// SQL_TINYINT" but goes on with "orind". With "size 3" after it, the text occurs once in
// DESCRIBED, in the SQL_TINYINT step's description, so a replacement can't land elsewhere.
const std::string TINYINT_X = "type SQL_TINYINT size 3 digits 0 nullable 1 CONCISE_TYPE SQL_TINYINT";
// The SQL_TINYINT step's row line exactly as DESCRIBED has it. If DESCRIBED is edited, this,
// TINYINT_X and C_TYPE_X have to follow, or replaced_once no longer finds them.
const std::string TINYINT_ROW = "SQL_TINYINT: x is <1> with orind 1 default <01> with orind 1 as SQL_C_BIT";

// Replaces the first occurrence only, so where a fragment stands in the text decides what a case
// breaks. "COLUMN_SIZE 1" occurs twice in DESCRIBED, and the first one belongs to the type info of
// SQL_BIT, so the bit column's own type info keeps its size.
std::string replaced_once(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    // A fragment that isn't found is a test failure that names it. Otherwise the text would come
    // back unchanged and a case meant to break a rule would judge the conforming report.
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE doesn't stop the function, and std::string::replace throws for a position past the
    // end, so the replacement needs its own check.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// DESCRIBED with the C-type phase's description, or row, changed.
std::string c_type_x(const std::string &from, const std::string &to)
{
    // The change is made in C_TYPE_X first and the result put into DESCRIBED, since short
    // fragments occur earlier in the whole report: "size 1 digits" is first met in parameter 2's
    // description. C_TYPE_X marks the C-type phase by its second line, for the SQL-type phase has
    // the same description of SQL_BIT but a row line starting "SQL_BIT: x is".
    return replaced_once(DESCRIBED, C_TYPE_X, replaced_once(C_TYPE_X, from, to));
}

// These names have to equal what description_where gives for a row, letter for letter, since
// judged_at compares whole strings. The "describe / " start also matters:
// judged_without_descriptions tells a description's finding from the others by it.
const std::string C_X = "describe / C type as SQL_BIT / TRUE / x";
// The judgement of what the same row's "default" part says, kept apart from C_X: a report with a
// wrong default is looked up here, one with a wrong size or type there.
const std::string C_DEFAULT = "describe / C type as SQL_BIT / TRUE / SQL_C_DEFAULT";
// Parameter 2 is described once in each phase, and each description has its own row. A plain
// replacement of "params 2 type SQL_BIT size 1" changes this one, as the C-type phase comes first.
const std::string C_PARAMETER = "describe / parameter 2 / C type as SQL_BIT";
// To reach this row a replacement has to include the end of the Inserting line before it: in the
// SQL-type phase the description follows that line, in the C-type phase it precedes it.
const std::string SQL_PARAMETER = "describe / parameter 2 / SQL_C_BIT as SQL type";
const std::string TINYINT = "describe / SQL_C_BIT as SQL type / TRUE / SQL_TINYINT / x";
const std::string TINYINT_DEFAULT = "describe / SQL_C_BIT as SQL type / TRUE / SQL_TINYINT / SQL_C_DEFAULT";
// Judged from the lines under "Type info of SQL_BIT"; COLUMN_TYPE_INFO is judged from those under
// "Type info of bit in SQL_ALL_TYPES". Each block has its own verdict, though DESCRIBED holds the
// same line in both.
const std::string TYPE_INFO = "describe / type info of SQL_BIT";
const std::string COLUMN_TYPE_INFO = "describe / type info of the bit column's type";
// The text of a column whose two types agree. It has no concise part; the cases where
// SQL_DESC_CONCISE_TYPE differs from the described type or failed expect "concise" and its value
// at the end.
const std::string BIT_X = "SQL_BIT size 1 digits 0 octet 1 display 1";
// The common end of the SQL_C_DEFAULT findings: the deviating cases differ only in what the driver
// gave, which stands before it. The value has to be <01>-like in all three respects: one byte, 0
// or 1, and an indicator of 1.
const std::string A_BIT = "the reference's is SQL_C_BIT: 1 byte, 0 to 1, with orind 1";

// One report and what the judge has to say of a single row of it. A deviation comes with a
// finding; the other verdicts in the table expect an empty one, while the text is expected
// whatever the verdict.
struct description_case {
    // Used three times: as the GoogleTest name of the case, as the run's name in parse_report, and
    // as the printed form of the case. As a test name it has to be unique in the table and made of
    // letters, digits and underscores.
    const char *label;
    // The whole report and not just the changed line, since a rule may weigh lines far apart: the
    // type info at the top decides whether a column described as SQL_TINYINT should have been
    // SQL_BIT.
    std::string report;
    std::string where; // a row's description_where
    verdict result;
    std::string text;
    std::string finding;
};

// GoogleTest prints a parameter with this operator when a case fails or is listed. Without it the
// struct would be shown as a dump of its bytes.
std::ostream &operator<<(std::ostream &out, const description_case &c)
{
    return out << c.label;
}

// Looks the row up by its name among all the rows the judge knows and judges the run for that row
// alone, so a case isn't disturbed by what the same change does to other rows.
varnel_report::description_judgement judged_at(const varnel_report::report &run, const std::string &where)
{
    for (const varnel_report::description_row &row : varnel_report::description_rows()) {
        if (varnel_report::description_where(row) == where)
            return varnel_report::judge_description(run, row);
    }
    // A name that matches no row fails the test and is printed. The empty judgement returned after
    // it only lets the caller finish; comparisons made with it mean nothing.
    ADD_FAILURE() << "no row " << where;
    return {};
}

class JudgesDescriptions : public testing::TestWithParam<description_case> {};

// Parses the case's report, judges the one row and compares verdict, text and finding separately,
// so that one run shows each part that differs.
TEST_P(JudgesDescriptions, ByTheRuleBookAndTheDriversOwnWord)
{
    const description_case &c = GetParam();
    const varnel_report::report run = varnel_report::parse_report(c.label, "report.txt", c.report);
    // Fatal, unlike the checks below: after a reading error the run may lack the line in question,
    // and the verdict would then tell of the reader and not of the rule.
    ASSERT_TRUE(run.errors.empty()) << first_error(run);
    EXPECT_TRUE(run.describe.present);
    const varnel_report::description_judgement j = judged_at(run, c.where);
    // The judgement's text and finding are printed with a wrong verdict, since the enum alone
    // doesn't show which rule was applied.
    EXPECT_EQ(j.result, c.result) << j.text << " / " << j.finding;
    EXPECT_EQ(j.text, c.text);
    EXPECT_EQ(j.finding, c.finding);
}

// Most cases change one fragment of DESCRIBED, so one rule breaks at a time; two_sizes changes two
// values and expects both findings, joined by "; " with the column size first. The cases named
// failed expect no finding: a call that failed says nothing about the value. When the type itself
// failed the row is not_measured, but when only the concise type of a SQL_TINYINT failed no rule
// is left to apply and it is not_defined. The lambda at the end names each test by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, JudgesDescriptions,
    testing::Values(
        // A column described as SQL_BIT: the sizes of Appendix D, each broken.
        description_case{"bit_column", DESCRIBED, C_X, verdict::conforming, BIT_X, ""},
        description_case{"column_size", c_type_x("size 1 digits", "size 2 digits"), C_X, verdict::deviation,
                         "SQL_BIT size 2 digits 0 octet 1 display 1",
                         "column size 2, the reference's is 1 (Column Size)"},
        description_case{"decimal_digits", c_type_x("digits 0", "digits 3"), C_X, verdict::deviation,
                         "SQL_BIT size 1 digits 3 octet 1 display 1",
                         "decimal digits 3, the reference's is 0 (Decimal Digits)"},
        description_case{"octet_length", c_type_x("OCTET_LENGTH 1", "OCTET_LENGTH 4"), C_X, verdict::deviation,
                         "SQL_BIT size 1 digits 0 octet 4 display 1",
                         "octet length 4, the reference's is 1 (Transfer Octet Length)"},
        description_case{"display_size", c_type_x("DISPLAY_SIZE 1", "DISPLAY_SIZE 5"), C_X, verdict::deviation,
                         "SQL_BIT size 1 digits 0 octet 1 display 5",
                         "display size 5, the reference's is 1 (Display Size)"},
        description_case{"two_sizes", c_type_x("size 1 digits 0", "size 5 digits 2"), C_X, verdict::deviation,
                         "SQL_BIT size 5 digits 2 octet 1 display 1",
                         "column size 5, the reference's is 1 (Column Size); decimal digits 2, the reference's is 0 "
                         "(Decimal Digits)"},
        // A field the driver left alone breaks its rule; one whose call
        // failed leaves the rule unapplied.
        description_case{"octet_not_written", c_type_x("OCTET_LENGTH 1", "OCTET_LENGTH not written"), C_X,
                         verdict::deviation, "SQL_BIT size 1 digits 0 octet not written display 1",
                         "octet length not written, the reference's is 1 (Transfer Octet Length)"},
        description_case{"octet_failed", c_type_x("OCTET_LENGTH 1", "OCTET_LENGTH failed"), C_X, verdict::conforming,
                         "SQL_BIT size 1 digits 0 octet failed display 1", ""},
        description_case{"described_failed",
                         c_type_x("type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT",
                                  "type failed size failed digits failed nullable failed CONCISE_TYPE failed"),
                         C_X, verdict::not_measured,
                         "failed size failed digits failed octet 1 display 1 concise failed", ""},
        // SQLDescribeCol and SQL_DESC_CONCISE_TYPE, of any type.
        description_case{"concise_agrees", DESCRIBED, TINYINT, verdict::conforming,
                         "SQL_TINYINT size 3 digits 0 octet 1 display 4", ""},
        description_case{
            "concise_differs",
            replaced_once(DESCRIBED, TINYINT_X,
                          "type SQL_TINYINT size 3 digits 0 nullable 1 CONCISE_TYPE SQL_SMALLINT"),
            TINYINT, verdict::deviation, "SQL_TINYINT size 3 digits 0 octet 1 display 4 concise SQL_SMALLINT",
            "SQLDescribeCol says SQL_TINYINT but SQL_DESC_CONCISE_TYPE says SQL_SMALLINT (SQLColAttribute)"},
        description_case{
            "concise_a_number",
            replaced_once(DESCRIBED, TINYINT_X, "type SQL_TINYINT size 3 digits 0 nullable 1 CONCISE_TYPE -25"),
            TINYINT, verdict::deviation, "SQL_TINYINT size 3 digits 0 octet 1 display 4 concise -25",
            "SQLDescribeCol says SQL_TINYINT but SQL_DESC_CONCISE_TYPE says -25 (SQLColAttribute)"},
        description_case{
            "no_rule",
            replaced_once(DESCRIBED, TINYINT_X, "type SQL_TINYINT size 3 digits 0 nullable 1 CONCISE_TYPE failed"),
            TINYINT, verdict::not_defined, "SQL_TINYINT size 3 digits 0 octet 1 display 4 concise failed", ""},
        // The type the driver lists for SQL_BIT, whatever its letters' case,
        // makes a column described as SQL_BIT.
        description_case{"listed",
                         c_type_x("type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT",
                                  "type SQL_TINYINT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_TINYINT"),
                         C_X, verdict::deviation, "SQL_TINYINT size 1 digits 0 octet 1 display 1",
                         "bit is listed as SQL_BIT but its column is described as SQL_TINYINT"},
        description_case{"listed_in_capitals",
                         replaced_once(c_type_x("type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT",
                                                "type SQL_TINYINT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_TINYINT"),
                                       "Type info <bit>", "Type info <BIT>"),
                         C_X, verdict::deviation, "SQL_TINYINT size 1 digits 0 octet 1 display 1",
                         "bit is listed as SQL_BIT but its column is described as SQL_TINYINT"},
        description_case{"not_listed",
                         replaced_once(c_type_x("type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT",
                                                "type SQL_TINYINT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_TINYINT"),
                                       "Type info <bit>", "Type info <boolean>"),
                         C_X, verdict::conforming, "SQL_TINYINT size 1 digits 0 octet 1 display 1", ""},
        description_case{
            "portable_listed",
            replaced_once(
                replaced_once(c_type_x("type SQL_BIT size 1 digits 0 nullable 1 CONCISE_TYPE SQL_BIT",
                                       "type SQL_VARCHAR size 5 digits 0 nullable 1 CONCISE_TYPE SQL_VARCHAR"),
                              "connecting to dsn\n", "connecting to dsn\nportable SQL: SQL_BIT as bool\n"),
                "Type info of bit in", "Type info of bool in"),
            C_X, verdict::deviation, "SQL_VARCHAR size 5 digits 0 octet 1 display 1",
            "bool is listed as SQL_BIT but its column is described as SQL_VARCHAR"},
        // SQL_C_DEFAULT on a column described as SQL_BIT gives a bit.
        description_case{"default_bit", DESCRIBED, C_DEFAULT, verdict::conforming, "<01> with orind 1 as SQL_C_BIT",
                         ""},
        description_case{
            "default_text",
            c_type_x("default <01> with orind 1 as SQL_C_BIT", "default <31 00> with orind 1 as SQL_C_CHAR"), C_DEFAULT,
            verdict::deviation, "<31 00> with orind 1 as SQL_C_CHAR",
            "SQL_C_DEFAULT of a column described as SQL_BIT gave <31 00> with orind 1 as SQL_C_CHAR, " + A_BIT},
        description_case{
            "default_two",
            c_type_x("default <01> with orind 1 as SQL_C_BIT", "default <02> with orind 1 as SQL_C_TINYINT"), C_DEFAULT,
            verdict::deviation, "<02> with orind 1 as SQL_C_TINYINT",
            "SQL_C_DEFAULT of a column described as SQL_BIT gave <02> with orind 1 as SQL_C_TINYINT, " + A_BIT},
        description_case{"default_indicator", c_type_x("default <01> with orind 1", "default <01> with orind 2"),
                         C_DEFAULT, verdict::deviation, "<01> with orind 2 as SQL_C_BIT",
                         "SQL_C_DEFAULT of a column described as SQL_BIT gave <01> with orind 2 as SQL_C_BIT, " +
                             A_BIT},
        description_case{
            "default_not_written",
            c_type_x("default <01> with orind 1 as SQL_C_BIT", "default not written with orind not written as nothing"),
            C_DEFAULT, verdict::deviation, "not written with orind not written as nothing",
            "SQL_C_DEFAULT of a column described as SQL_BIT gave not written with orind not written as "
            "nothing, " +
                A_BIT},
        description_case{
            "default_not_read",
            c_type_x("default <01> with orind 1 as SQL_C_BIT", "default not read, rc -1 SQLSTATE 07006,01000"),
            C_DEFAULT, verdict::deviation, "not read, rc -1 SQLSTATE 07006,01000",
            "SQL_C_DEFAULT of a column described as SQL_BIT gave not read, rc -1 SQLSTATE 07006,01000, " + A_BIT},
        description_case{
            "default_of_another_type",
            replaced_once(DESCRIBED, TINYINT_ROW,
                          "SQL_TINYINT: x is <1> with orind 1 default <01 00> with orind 2 as SQL_C_SHORT"),
            TINYINT_DEFAULT, verdict::not_defined, "<01 00> with orind 2 as SQL_C_SHORT", ""},
        // Parameter 2, bound as SQL_BIT.
        description_case{"parameter_bit", DESCRIBED, C_PARAMETER, verdict::conforming, "SQL_BIT size 1", ""},
        description_case{"parameter_varchar",
                         replaced_once(DESCRIBED, "params 2 type SQL_BIT size 1", "params 2 type SQL_VARCHAR size 5"),
                         C_PARAMETER, verdict::deviation, "SQL_VARCHAR size 5",
                         "parameter 2 is described as SQL_VARCHAR, the reference's is SQL_BIT (SQLDescribeParam); its "
                         "size 5 is none a bit can have, the reference's is 1 (Column Size)"},
        description_case{"parameter_size",
                         replaced_once(DESCRIBED,
                                       "SQL_BIT orind 0 (0)\nDescribed parameter 2: params 2 type SQL_BIT size 1",
                                       "SQL_BIT orind 0 (0)\nDescribed parameter 2: params 2 type SQL_BIT size 5"),
                         SQL_PARAMETER, verdict::deviation, "SQL_BIT size 5",
                         "its size 5 is none a bit can have, the reference's is 1 (Column Size)"},
        description_case{"parameter_not_supported",
                         replaced_once(DESCRIBED, "params 2 type SQL_BIT size 1 digits 0 nullable 1",
                                       "SQLDescribeParam not supported"),
                         C_PARAMETER, verdict::not_defined, "SQLDescribeParam not supported", ""},
        description_case{"parameter_not_prepared",
                         replaced_once(DESCRIBED, "params 2 type SQL_BIT size 1 digits 0 nullable 1", "not prepared"),
                         C_PARAMETER, verdict::not_measured, "not prepared", ""},
        description_case{"parameter_failed",
                         replaced_once(DESCRIBED, "params 2 type SQL_BIT size 1 digits 0 nullable 1",
                                       "params 2 type failed size failed digits failed nullable failed"),
                         C_PARAMETER, verdict::not_measured, "failed size failed", ""},
        // The type info: a row of SQL_BIT has COLUMN_SIZE 1.
        description_case{"type_info", DESCRIBED, TYPE_INFO, verdict::conforming, "bit: SQL_BIT size 1", ""},
        description_case{"type_info_size", replaced_once(DESCRIBED, "COLUMN_SIZE 1", "COLUMN_SIZE 5"), TYPE_INFO,
                         verdict::deviation, "bit: SQL_BIT size 5",
                         "bit: COLUMN_SIZE 5, the reference's is 1 (Column Size)"},
        description_case{"type_info_null", replaced_once(DESCRIBED, "COLUMN_SIZE 1", "COLUMN_SIZE NULL"), TYPE_INFO,
                         verdict::deviation, "bit: SQL_BIT size NULL",
                         "bit: COLUMN_SIZE NULL, the reference's is 1 (Column Size)"},
        description_case{"type_info_failed", replaced_once(DESCRIBED, "COLUMN_SIZE 1", "COLUMN_SIZE failed"), TYPE_INFO,
                         verdict::not_defined, "bit: SQL_BIT size failed", ""},
        description_case{"column_type_info_of_another_type",
                         replaced_once(DESCRIBED, "SQL_ALL_TYPES\nType info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1",
                                       "SQL_ALL_TYPES\nType info <bit> DATA_TYPE SQL_TINYINT COLUMN_SIZE 3"),
                         COLUMN_TYPE_INFO, verdict::not_defined, "bit: SQL_TINYINT size 3", ""},
        description_case{"type_info_no_rows",
                         replaced_once(DESCRIBED,
                                       "Type info of SQL_BIT\nType info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 "
                                       "UNSIGNED_ATTRIBUTE NULL SQL_DATA_TYPE SQL_BIT\n",
                                       "Type info of SQL_BIT\n"),
                         TYPE_INFO, verdict::not_defined, "no rows", ""}),
    [](const testing::TestParamInfo<description_case> &param) { return std::string(param.param.label); });

// The fields of each line as they are read: a type by its header's name
// or its number, NULL, "failed", "not written", the low 32 bits only, and
// a type's name holding what would be a label.
TEST(ReadsDescriptions, EveryFormOfAField)
{
    // Two replacements, so that one report holds every form: the inner one changes the C-type
    // phase's description and row, the outer one the first type info line. The doubled backslash
    // puts the four characters \x01 into the report, as an escape the reader has to turn into one
    // byte. The name between < and > holds "OCTET_LENGTH " so that a reader looking for labels
    // inside names would take the wrong field.
    const std::string text = replaced_once(
        replaced_once(DESCRIBED, C_TYPE_X,
                      "Described x: columns 3 type -25 size 1 digits 0 nullable 1 CONCISE_TYPE not written TYPE_NAME "
                      "<a OCTET_LENGTH \\x01> OCTET_LENGTH 1 (low 32 bits only) DISPLAY_SIZE failed LENGTH 1 "
                      "PRECISION 1 SCALE 0 UNSIGNED 1\n"
                      "SQL_C_BIT: x is <1> with orind 1 default <01 A5 00> with orind 1 (low 32 bits only) as "
                      "SQL_C_BINARY"),
        "Type info <bit> DATA_TYPE SQL_BIT COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE NULL",
        "Type info failed DATA_TYPE failed COLUMN_SIZE 1 UNSIGNED_ATTRIBUTE 0");
    const varnel_report::report run = varnel_report::parse_report("forms", "report.txt", text);
    // Fatal, because the checks below take elements by index and would mean nothing for a report
    // read in part.
    ASSERT_TRUE(run.errors.empty()) << first_error(run);
    using form = varnel_report::described_field::form;
    const varnel_report::describe_run &d = run.describe;
    // The count is asserted before element 0 is used. The same goes for the other lists below.
    ASSERT_EQ(d.bitTypeInfo.size(), 1U);
    // A failed name is printed without < and >, so it gets a flag of its own; a type whose name
    // really is "failed" stays distinct from it.
    EXPECT_TRUE(d.bitTypeInfo[0].nameFailed);
    EXPECT_EQ(d.bitTypeInfo[0].dataType.kind, form::failed);
    // An attribute of 0 and one of NULL are different answers: here the value is 0, while the bit
    // column's type info, left as it was in DESCRIBED, has the form null.
    EXPECT_EQ(d.bitTypeInfo[0].unsignedAttribute.value, 0);
    ASSERT_EQ(d.columnTypeInfo.size(), 1U);
    EXPECT_EQ(d.columnTypeInfo[0].unsignedAttribute.kind, form::null);
    // Taken from the heading "Type info of bit in SQL_ALL_TYPES" and not from a row, so it is
    // known even when the rows are empty or failed.
    EXPECT_EQ(d.bitColumnType, "bit");
    // One read for the C-type phase's row and two for the SQL-type phase's steps, in the report's
    // order. Parameter 2's descriptions aren't reads and don't count here.
    ASSERT_EQ(d.reads.size(), 3U);
    const varnel_report::described_read &read = d.reads[0];
    EXPECT_EQ(read.type.value, -25);
    // A type printed as a number keeps the number and has named false, so that a judgement's text
    // can show it as -25 again.
    EXPECT_FALSE(read.type.named);
    EXPECT_EQ(read.conciseType.kind, form::not_written);
    // The whole name up to its closing bracket, with the label-like word kept and the escape
    // turned into the byte 1. The next check shows that the true OCTET_LENGTH after the name was
    // still found.
    EXPECT_EQ(read.typeName, "a OCTET_LENGTH \x01");
    // The remark "(low 32 bits only)" becomes a flag beside the value and doesn't spoil the
    // number: the length still reads as 1.
    EXPECT_TRUE(read.octetLength.low32);
    EXPECT_EQ(read.octetLength.value, 1);
    EXPECT_EQ(read.displaySize.kind, form::failed);
    ASSERT_EQ(read.defaults.size(), 1U);
    // The bytes are read as pairs of hex digits, so "01 A5 00" gives three bytes. The zero at the
    // end has to stay, and A5 shows that values above 7F aren't taken as negative.
    EXPECT_EQ(read.defaults[0].bytes, (std::vector<unsigned char>{0x01, 0xA5, 0x00}));
    EXPECT_TRUE(read.defaults[0].indicator.low32);
    EXPECT_EQ(read.defaults[0].cType, "SQL_C_BINARY");
    // The default belongs to the row it was printed on, so it carries that row's name. It is
    // "SQL_C_BIT" here even though the value came back as SQL_C_BINARY.
    EXPECT_EQ(read.defaults[0].rowName, "SQL_C_BIT");
    // The first read of the SQL-type phase is placed there, although its Fetching line is the same
    // as the C-type phase's: the phase's heading decides.
    EXPECT_EQ(d.reads[1].place, varnel_report::read_place::sql_type);
    EXPECT_EQ(d.reads[2].sqlType, "SQL_TINYINT");
    // The row line itself reads as without --describe.
    EXPECT_EQ(judgements(run).at(where(varnel_report::phase::c_type, true, "SQL_C_BIT")).text, "1/1");
}

// A field that varnel never prints there is an input error.
TEST(ReadsDescriptions, AFieldVarnelNeverPrintsIsNamed)
{
    // Four ways for a line to be wrong: a word where a number belongs, a byte of one hex digit, a
    // label with no value after it, and a label that isn't known. Each has to be refused and not
    // read as failed or not written, which would hide a change of varnel's output behind a milder
    // verdict.
    for (const std::string &broken :
         {c_type_x("OCTET_LENGTH 1", "OCTET_LENGTH one"), c_type_x("default <01>", "default <1>"),
          replaced_once(DESCRIBED, "COLUMN_SIZE 1", "COLUMN_SIZE"),
          replaced_once(DESCRIBED, "params 2 type SQL_BIT", "params 2 kind SQL_BIT")}) {
        const varnel_report::report run = varnel_report::parse_report("broken", "report.txt", broken);
        // Fatal because front() may not be called on an empty list. It ends the test at the first
        // report that was read without an error and prints that report.
        ASSERT_FALSE(run.errors.empty()) << broken;
        EXPECT_NE(run.errors.front().find("varnel never prints this line"), std::string::npos) << run.errors.front();
    }
}

// A failed describe call's report, on the describe calls' counter.
std::string describe_failure(int counter, bool twoLines)
{
    // With twoLines the message itself holds a line break, so the reader has to go on past the end
    // of the "buffer:" line. The message ends in a space before the last line break, which the
    // message read back doesn't have.
    return fmt::format("describe error counter: {}\ncheck_error> SQL_ERROR\nreturn code = -1 reported from file: "
                       "src/conversion/describe.cpp, line: #\nSQLSTATE: HY000\nNative Error Code: 7\n{}\n",
                       counter, twoLines ? "buffer: [scripted]describe\nrefused " : "buffer: [scripted]refused ");
}

// The report of the same run with --describe, every describe call failing:
// the calls varnel makes after the lines of the modes, at each heading of
// a read-back and on each row, and parameter 2's in each phase, until the
// budget ends them.
std::string every_describe_call_failed(const std::string &plain)
{
    // Copies the plain report line by line and adds the describe lines around them. The flags keep
    // what was already added: the type info and each phase's parameter come once, the columns and
    // defaults at each read-back and row until the budget is spent.
    std::istringstream in(plain);
    std::ostringstream out;
    std::string line;
    int counter = 0;
    bool budgetSpent = false;
    bool typeInfo = false;
    bool cParameter = false;
    bool sqlParameter = false;
    bool sqlPhase = false;
    // Writes the next failed call and tells the caller whether to write the line that goes with
    // it. It returns false once the budget is spent, and also for the call that spends it. Each
    // call has a side effect, so it may be made only where varnel would describe something.
    auto fail = [&] {
        if (budgetSpent)
            return false;
        counter++;
        // Calls with an even number get the message of two lines, so both forms occur in each
        // report; the second failure is the first of them.
        out << describe_failure(counter, counter % 2 == 0);
        // Calls 1 to 50 return true. Call 51 still writes its failure, then the line that ends the
        // describe calls, so the report holds 51 failures in all, the number the test expects.
        if (counter > 50) {
            out << "describe: max errors, no more describe calls\n";
            budgetSpent = true;
            return false;
        }
        return true;
    };
    while (std::getline(in, line)) {
        // Mode lines stand at the top, and the type info has to come after the last of them. As it
        // is written before the first line that isn't a mode line, any number of modes will do.
        const bool modeLine = line.starts_with("connecting to ") || line.starts_with("portable SQL: ") ||
                              line.starts_with("sentinels: ") || line.starts_with("read path: ");
        if (!modeLine && !typeInfo) {
            typeInfo = true;
            // The three results here are ignored, as the headings and the end line are written
            // whether or not the calls fail. These are calls 1 to 3, far from the budget.
            fail();
            out << "Type info of SQL_BIT\n";
            fail();
            out << "Type info of bit in SQL_ALL_TYPES\n";
            fail();
            out << "Type info end\n";
        }
        // Stays true once the heading was met. The Fetching line looked for below occurs in the
        // C-type phase too, so without this flag parameter 2 of the SQL-type phase could be placed
        // in the wrong phase.
        sqlPhase = sqlPhase || line == "Inserting and fetching into SQL_C_BIT from supported data types";
        // Done before the Fetching line is copied, which puts parameter 2 between the Inserting
        // and the Fetching line, where DESCRIBED has it.
        if (sqlPhase && !sqlParameter && line == "Fetching c type SQL_C_BIT SQL type SQL_BIT") {
            sqlParameter = true;
            if (fail())
                out << "Described parameter 2: not prepared\n";
        }
        // A row line is known by ": x is <" with " with orind " somewhere after it. The last ": x
        // is <" is taken, and the second search starts from there, so nothing earlier on the line
        // can complete the match.
        const size_t value = line.rfind(": x is <");
        if (value != std::string::npos && line.find(" with orind ", value) != std::string::npos) {
            // The failure is written before the row, and the row then ends in what its default
            // gave. After the budget is spent fail() is false and the row is copied below as it
            // was.
            if (fail()) {
                out << line << " default not read, rc -1 SQLSTATE HY000\n";
                // The row was just written with its default; going on would write it a second time
                // and give the cell two rows.
                continue;
            }
        }
        out << line << '\n';
        // Here the heading is copied first and parameter 2 follows it, as in DESCRIBED's C-type
        // phase. The flag is needed because the same heading comes again in the SQL-type phase.
        if (line == "===Bool value is TRUE===" && !cParameter) {
            cParameter = true;
            if (fail())
                out << "Described parameter 2: not prepared\n";
        }
        // The test of the line has to come before fail(): in the other order each line of the
        // report would write a failed call and use up the budget.
        if (line.starts_with("Fetching c type SQL_C_BIT SQL type ") && fail())
            out << "Described x: columns failed type failed size failed digits failed nullable failed CONCISE_TYPE "
                   "failed TYPE_NAME failed OCTET_LENGTH failed DISPLAY_SIZE failed LENGTH failed PRECISION failed "
                   "SCALE failed UNSIGNED failed\n";
    }
    return out.str();
}

// What the judge makes of a run beyond its descriptions: each cell's
// verdict, text and finding, each edge cell's, the run's findings, every
// failure's step, SQLSTATE and message, and the count of failures.
std::vector<std::string> judged_without_descriptions(const varnel_report::report &run)
{
    // Everything is turned into strings so that two runs can be compared as lists and GoogleTest
    // can print the entries that differ.
    std::vector<std::string> all;
    for (const auto &[at, j] : judgements(run))
        all.push_back(fmt::format("{}: {} {} {}", at, static_cast<int>(j.result), j.text, j.finding));
    for (const varnel_report::finding_key &f : varnel_report::all_findings({run})) {
        // Findings of descriptions are left out, since only a run with --describe can have them.
        // All others have to be the same in both runs.
        if (!f.where.starts_with("describe / "))
            all.push_back(fmt::format("finding {}: {}", f.where, f.finding));
    }
    // The counter is part of the entry, so a describe failure that took a number from the ordinary
    // failures would show as a difference, even with every message right. A failure with no
    // records gets an empty message.
    auto steps = [&all](const std::vector<varnel_report::failure> &failures) {
        for (const varnel_report::failure &f : failures)
            all.push_back(fmt::format("{} {} {} {}", f.counter, f.step, f.sqlstate(),
                                      f.records.empty() ? "" : f.records[0].message));
    };
    // Setup, passes, cells, unplaced and teardown are listed by where the reader put the failure,
    // so one moved to another place changes the order or the count. run.describeFailures isn't
    // listed, as it differs between the two runs by design.
    steps(run.setup);
    for (const varnel_report::pass &p : run.passes)
        steps(p.failures);
    for (const varnel_report::cell &c : run.cells)
        steps(c.failures);
    steps(run.unplaced);
    steps(run.teardown);
    // The total has to leave describe failures out: with 51 of them in the described run, counting
    // even one would make the two lists differ.
    all.push_back(fmt::format("{} failures, end {}", varnel_report::failure_count(run), varnel_report::run_end(run)));
    return all;
}

// A driver that fails every describe call gives the matrix, findings and
// counts of the same run without --describe, in every mode.
TEST(ReadsDescriptions, EveryDescribeCallFailedLeavesTheRunAsItWas)
{
    for (const char *name : {"sqlite.txt", "mariadb.txt", "mariadb-edges.txt", "postgresql-portable-edges.txt",
                             "sqlite-bindcol-sentinels-x64.txt"}) {
        const std::string plain = read_text(expected_dir() / name);
        // The described report is made from the plain one, so the two differ only in the describe
        // lines and any other difference found below comes from reading or judging them.
        const std::string described = every_describe_call_failed(plain);
        const varnel_report::report without = varnel_report::parse_report(name, "report.txt", plain);
        const varnel_report::report with = varnel_report::parse_report(name, "report.txt", described);
        // Fatal, so that a describe line the reader doesn't know is reported by itself and not as
        // a long difference between the two lists.
        ASSERT_TRUE(with.errors.empty()) << name << ": " << first_error(with);
        EXPECT_EQ(judged_without_descriptions(with), judged_without_descriptions(without)) << name;
        EXPECT_TRUE(with.describe.present) << name;
        EXPECT_TRUE(with.describe.budgetSpent) << name;
        // 50 failures within the budget and the one that ends it. Each of these reports therefore
        // has to hold enough rows and read-backs to make 51 describe calls.
        EXPECT_EQ(with.describe.failures, 51) << name;
        EXPECT_EQ(with.describeFailures.size(), 51U) << name;
        // Element 1 is call 2, the first with an even number, so its message has two lines. The
        // line break is kept and the space at the end is gone.
        EXPECT_EQ(with.describeFailures[1].records.at(0).message, "[scripted]describe\nrefused") << name;
        // Nothing was described, so no description is judged.
        for (const varnel_report::description_judgement &j : varnel_report::judge_descriptions(with))
            EXPECT_TRUE(j.result == verdict::not_measured || j.result == verdict::not_reached)
                << name << ": " << j.text;
        // The mode is known from the report's own lines, although no call gave a description, and
        // stands last after the run's other modes.
        EXPECT_EQ(varnel_report::run_modes(with).back(), "--describe") << name;
    }
}

// A report cut in a description or in a describe call's report is cut
// short; what came before it is read.
TEST(ReadsDescriptions, ACutReport)
{
    // The first "DISPLAY_SIZE 1" is in the C-type phase's description of x, so the first report
    // ends in the middle of that line.
    const size_t at = DESCRIBED.find("DISPLAY_SIZE 1");
    // The second report ends inside a describe call's failure. "Fetching bool table" and its line
    // break are 20 characters, so 60 leaves 40 of the failure: its counter line takes 26 and the
    // last 14 are "check_error> S". The offset is looked up in the unchanged DESCRIBED, which
    // holds because the insertion comes after it.
    for (const std::string &cut :
         {DESCRIBED.substr(0, at),
          replaced_once(DESCRIBED, "Fetching bool table\n", "Fetching bool table\n" + describe_failure(1, false))
              .substr(0, DESCRIBED.find("Fetching bool table") + 60)}) {
        const varnel_report::report run = varnel_report::parse_report("cut", "report.txt", cut);
        // Being cut is a state of the run of its own, and the rows are still judged: those before
        // the cut by their rules, those after it as not_reached.
        EXPECT_TRUE(run.cut);
        EXPECT_TRUE(run.describe.present);
        EXPECT_EQ(judged_at(run, TYPE_INFO).result, verdict::conforming);
        // Parameter 2 of the C-type phase is described before both cuts, so it is judged as in the
        // whole report. The SQL_TINYINT step lies after both.
        EXPECT_EQ(judged_at(run, C_PARAMETER).result, verdict::conforming);
        EXPECT_EQ(judged_at(run, TINYINT).result, verdict::not_reached);
    }
}

// A --describe run stands beside the other build's only when that is one
// too.
TEST(ReadsDescriptions, RunsPairByTheirModes)
{
    // The same plain report serves for both builds, so the modes are the only thing that can keep
    // the runs from pairing.
    const std::string plain = expected_sqlite_report();
    const std::vector<varnel_report::report> runs = {
        varnel_report::parse_report("s-x64", "s-x64.txt", every_describe_call_failed(plain)),
        varnel_report::parse_report("s-x86", "s-x86.txt", plain)};
    const std::vector<varnel_report::assessment> judged = varnel_report::assess_all(runs);
    // Not pairing isn't silent: the runs have to be named with their modes in unpaired_by_modes,
    // where a run without any is given as "no mode".
    EXPECT_TRUE(varnel_report::build_pairs(judged).empty());
    EXPECT_EQ(varnel_report::unpaired_by_modes(judged),
              std::vector<std::string>{"s-x64 (--describe) and s-x86 (no mode)"});
    // The first run is used again and only the second gets --describe, which shows that it was the
    // mode that kept them apart above.
    const std::vector<varnel_report::report> both = {
        runs[0], varnel_report::parse_report("s-x86", "s-x86.txt", every_describe_call_failed(plain))};
    EXPECT_EQ(varnel_report::build_pairs(varnel_report::assess_all(both)).size(), 1U);
}

// A deviating description is a finding as any other: --check and the
// baseline weigh it, and JSON, JUnit, the page and Markdown show it.
TEST(DescriptionOutputs, AFindingInEveryForm)
{
    // The same text is looked for in each output below, so a form that shortened or reworded it
    // would fail here.
    const std::string finding = "column size 2, the reference's is 1 (Column Size)";
    const std::vector<varnel_report::report> runs = {
        varnel_report::parse_report("d", "d.txt", c_type_x("size 1 digits", "size 2 digits"))};
    const std::vector<varnel_report::finding_key> findings = varnel_report::all_findings(runs);
    const varnel_report::finding_key key{"d", C_X, finding};
    // Compared field by field: the run's name, the row and the text of the finding all have to be
    // right. Other findings may stand beside it in the list.
    EXPECT_NE(std::find_if(findings.begin(), findings.end(),
                           [&](const varnel_report::finding_key &f) {
                               return f.run == key.run && f.where == key.where && f.finding == key.finding;
                           }),
              findings.end());

    const nlohmann::json json = varnel_report::to_json(runs);
    // Changing the column size breaks one rule of one row, so the total over all runs is 1. A
    // second deviation would mean that the change reached another row.
    EXPECT_EQ(json["descriptions"]["description-deviation"], 1);
    // The rows carry each description's verdict and pages, whether it deviates or not. The run's
    // list of findings is checked apart from it, as a reader of the JSON may use either.
    const nlohmann::json &rows = json["runs"][0]["descriptions"]["rows"];
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const nlohmann::json &r) {
        return r["where"] == C_X && r["verdict"] == "deviation" && r["finding"] == finding &&
               r["pages"] == "SQLColAttribute, Column Size, Decimal Digits, Transfer Octet Length, Display Size, "
                             "SQLGetTypeInfo";
    }));
    const nlohmann::json &listed = json["runs"][0]["findings"];
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [&](const nlohmann::json &f) { return f["where"] == C_X && f["finding"] == finding; }));

    // An empty baseline, so the deviation is a failure. The descriptions have a test suite of
    // their own, named after the run.
    const std::string junit = varnel_report::junit(runs, {});
    EXPECT_NE(junit.find("<testsuite name=\"d descriptions\""), std::string::npos);
    // The apostrophe of "reference's" is written as &apos; in the XML attribute, so the finding's
    // plain text wouldn't be found here.
    EXPECT_NE(junit.find("<failure message=\"column size 2, the reference&apos;s is 1 (Column Size)\""),
              std::string::npos)
        << junit;
    const std::string markdown = varnel_report::markdown(runs, {});
    EXPECT_NE(markdown.find("## Descriptions"), std::string::npos);
    // In the section's table the row's name goes without "describe / ", as the heading already
    // says it. The list of findings below has the full name, since it mixes descriptions with
    // other findings.
    EXPECT_NE(markdown.find("| C type as SQL_BIT / TRUE / x | ✗ SQL_BIT size 2 digits 0 octet 1 display 1 |"),
              std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("- d: " + C_X + ": " + finding), std::string::npos) << markdown;
    EXPECT_NE(varnel_report::html(runs, {}, ".").find("Descriptions"), std::string::npos);

    // Known to the baseline: skipped in JUnit, left out of the terminal's findings.
    const varnel_report::baseline_findings baseline = {{varnel_report::baseline_form(key), "reviewed"}};
    // The baseline holds the finding in the form baseline_form gives it, with a note as the value.
    // The lookup goes by that form, so a size of 3 instead of 2 would be a new finding.
    EXPECT_TRUE(varnel_report::in_baseline(baseline, key));
    const std::string knownJunit = varnel_report::junit(runs, baseline);
    // Only the start of the failure element is looked for: the finding may still be named
    // elsewhere in the JUnit report, but no longer as a failure.
    EXPECT_EQ(knownJunit.find("<failure message=\"column size 2"), std::string::npos);
    // The baseline's note is shown after the reason, so "reviewed" here is the value given above
    // and not a fixed word.
    EXPECT_NE(knownJunit.find("known deviation, in the baseline: reviewed"), std::string::npos);
    EXPECT_NE(varnel_report::markdown(runs, baseline).find("(known, in the baseline)"), std::string::npos);
}

} // namespace
} // namespace varnel_test
