// The C program of a "Read as" finding (--all-types): a fixed C89 template
// whose marks are filled in with the case's texts and with the rule of
// "SQL to C: Bit" that the rule book holds for its C type and BufferLength.
#include "conversion/catalogues.h"
#include "conversion/reference_rules.h"
#include "conversion/sentinel_bytes.h"
#include "judging/catalogue.h"
#include "repro/c_text.h"
#include "repro/repro.h"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace varnel_report {

namespace {

// The program: the bit 1 inserted as SQL_C_BIT, as varnel's first row is,
// then read with SQLGetData as the C type into a buffer armed with the
// sentinel, and the answer held to the page's rule.
const char READ_AS_TEMPLATE[] = R"C89(
@PREAMBLE@

@STATEMENTS@
/* The read: its C type and BufferLength, and what "SQL to C: Bit" gives it: RESULT 0 the text "1" and its NUL,
 * 1 the value in the C type, 2 the one byte, 3 nothing but SQLSTATE; the indicator and the value's bytes, of which
 * those MATTERS marks must be as WANTED has them (the numeric struct's precision may be any). */
#define C_TYPE @C_TYPE@
#define BUFFER_LENGTH @BUFFER_LENGTH@
#define RESULT @RESULT@
#define INDICATOR @INDICATOR@
static const size_t VALUE_BYTES = @VALUE_BYTES@;
static const char SQLSTATE[] = @SQLSTATE@;
static const unsigned char WANTED[] = {@WANTED@};
static const unsigned char MATTERS[] = {@MATTERS@};
#define SENTINEL 0x@SENTINEL@
#define PREPARED @PREPARED@
#define IND_SENTINEL 0x@IND_SENTINEL@
@CALL_HELPERS@
@RUN@

int main(int argc, char **argv)
{
    const char *user = argc > 1 ? argv[1] : "root", *dsn = argc > 2 ? argv[2] : DSN, *password = getenv("VARNEL_PASSWORD");
    static SQLCHAR name[] = "SQL_C_BIT";
    static unsigned char bit = 1;
    static SQLLEN nameInd = SQL_NTS, bitInd = 0;
    unsigned char buffer[@BUFFER_SIZE@], kept[sizeof(SQLLEN)];
    SQLLEN ind;
    SQLCHAR state[6] = "";
    SQLINTEGER native;
    SQLSMALLINT length;
    SQLRETURN rc;
    char text[200];
    size_t written, k;
    int wrong = 0;
@CONNECT@    run(DROP); /* the table may not be there yet */
    if (!run(CREATE)) {
        printf("ODBC reference: %s; came: create failed\n", EXPECTED);
        return 2;
    }
    CHECK(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 9, 0, name, 0, &nameInd), SQL_HANDLE_STMT);
    CHECK(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &bit, 0, &bitInd), SQL_HANDLE_STMT);
    run(INSERT);
    CHECK(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_HANDLE_STMT);
    if (run(SELECT) && CHECK(SQLFetch(stmt), SQL_HANDLE_STMT)) {
        memset(buffer, SENTINEL, sizeof buffer);
        memset(&ind, IND_SENTINEL, sizeof ind);
        memset(kept, IND_SENTINEL, sizeof kept);
        rc = SQLGetData(stmt, 2, C_TYPE, buffer, BUFFER_LENGTH, &ind);
        check("SQLGetData(stmt, 2, " @C_TYPE_NAME@ ", buffer, " @BUFFER_LENGTH_TEXT@ ", &ind)", rc, SQL_HANDLE_STMT);
        if (rc != SQL_SUCCESS)
            SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, (SQLCHAR *)text, 1, &length);
        for (written = sizeof buffer; written > 0 && buffer[written - 1] == SENTINEL; written--)
            ;
        sprintf(text, "rc %d %s, bytes", (int)rc, state[0] != '\0' ? (char *)state : "no SQLSTATE");
        for (k = 0; k < written && k < 24; k++)
            sprintf(text + strlen(text), " %02X", buffer[k]);
        sprintf(text + strlen(text), "%s, indicator %s", written == 0 ? " none" : "",
                memcmp(&ind, kept, sizeof ind) == 0 ? "not written" : len(ind));
        if (RESULT == 3) {
            wrong = rc != SQL_ERROR || strcmp((char *)state, SQLSTATE) != 0;
        } else {
            wrong = rc != SQL_SUCCESS || ind != INDICATOR || written < VALUE_BYTES;
            for (k = 0; !wrong && k < sizeof WANTED; k++)
                wrong = MATTERS[k] && buffer[k] != WANTED[k];
            /* A number or a byte is its C type's size; text may have anything after its NUL. */
            wrong = wrong || (RESULT != 0 && written > VALUE_BYTES);
        }
        wrong = wrong || written > BUFFER_LENGTH;
        note(text, wrong);
    } else {
        note("no row to read", 1);
    }
    CHECK(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT);
    run(DROP);
@TEARDOWN@}
)C89";

// The bytes the page wants the read to write for the bit 1, and which of
// them it fixes.
void wanted_bytes(const read_as_kind &kind, const bit_read_rule &rule, std::vector<unsigned> *wanted,
                  std::vector<unsigned> *matters)
{
    // For a text result valueBytes is the width of one character, while for the other results it
    // is the size of the whole value, so the same number is doubled in the text branch and used as
    // it stands below it.
    const auto size = static_cast<size_t>(rule.valueBytes);
    // A refused read has no bytes to compare. Both vectors stay as they came in, so the caller has
    // to pass them empty; the RESULT == 3 branch of the program looks at the return code and the
    // SQLSTATE and never at WANTED.
    if (rule.result == bit_read_refused)
        return;
    // With valueBytes 1 this gives 31 00, and with valueBytes 2 it gives 31 00 00 00: setting
    // index 0 alone is enough because the low byte comes first and the rest are zeros already.
    if (rule.result == bit_read_text) {
        // The character and its NUL, each in valueBytes bytes, little-endian.
        wanted->assign(2 * size, 0);
        (*wanted)[0] = '1';
        // The terminator counts as much as the character. The buffer is armed with the sentinel
        // beforehand, so a NUL that was never written shows up as a difference.
        matters->assign(2 * size, 1);
        return;
    }
    // Start from all zeros with every byte compared; the branches below then set just the bytes
    // that differ. They index without a check, so a numeric needs a size of at least 4 and the
    // last branch at least 1.
    wanted->assign(size, 0);
    matters->assign(size, 1);
    // The form picks the layout and the size tells a float from a double. For a numeric the result
    // starts 00 00 01 01 with MATTERS 00 01 01 01: the zero makes the program's loop skip the
    // precision byte, whatever the driver put there.
    const c_value_form form = c_value_form_of(kind.code);
    if (form == c_form_float && size == sizeof(float)) {
        // The bytes are copied from a real float and not spelled out, so they follow the machine
        // that makes the report: 00 00 80 3F on a little-endian IEEE one. The length stays equal
        // to size, which keeps matters in step with wanted.
        const float one = 1.0F;
        unsigned char bytes[sizeof one];
        std::memcpy(bytes, &one, sizeof one);
        wanted->assign(bytes, bytes + sizeof bytes);
    } else if (form == c_form_float && size == sizeof(double)) {
        // The same for eight bytes: 00 00 00 00 00 00 F0 3F on a little-endian IEEE machine.
        const double one = 1.0;
        unsigned char bytes[sizeof one];
        std::memcpy(bytes, &one, sizeof one);
        wanted->assign(bytes, bytes + sizeof bytes);
    } else if (form == c_form_numeric) {
        // precision any, scale 0, sign 1 (positive), val 1.
        (*matters)[0] = 0;
        (*wanted)[2] = 1;
        (*wanted)[3] = 1;
    } else {
        (*wanted)[0] = 1;
    }
}

// Writes the inside of a C array initializer, for example 0x31, 0x00 for the text "1" in
// single-byte characters.
std::string byte_list(const std::vector<unsigned> &bytes)
{
    // C89 allows neither an empty initializer list nor an array of no elements, so a refused read
    // still gets one element to let the program compile.
    if (bytes.empty())
        return "0";
    std::string text;
    for (unsigned b : bytes)
        text += fmt::format("{}0x{:02X}", text.empty() ? "" : ", ", b);
    return text;
}

} // namespace

// Finds the kind and its rule for the case, turns the rule into the bytes and texts to expect, and
// fills the template with them. Throws std::invalid_argument when either lookup finds nothing, so
// no half-filled program comes out.
std::string read_as_program(const repro_case &c, const std::string &reportVersion)
{
    const read_as_kind *kind = nullptr;
    // Type and length must both match, since the rule is looked up by both. The pointer is used
    // long after the loop, so the list has to outlive it; on duplicates the last match wins.
    for (const read_as_kind &k : read_as_kinds()) {
        if (k.cType == c.readAsType && k.bufferLength == c.readAsBufferLength)
            kind = &k;
    }
    // An unknown kind is passed on as a null rule, which leaves one check for both failures.
    const bit_read_rule *rule = kind == nullptr ? nullptr : bit_read_rule_for(kind->code, kind->bufferLength);
    if (rule == nullptr)
        throw std::invalid_argument(fmt::format("no program for the read as {}", c.readAsType));
    const std::string &indent = REPRO_INDENT;
    std::vector<unsigned> wanted;
    std::vector<unsigned> matters;
    wanted_bytes(*kind, *rule, &wanted, &matters);
    // Indexed by the enumerator's number, so the order of the results in the enum must agree with
    // the template's RESULT: 0 text, 1 value, 2 byte, 3 refused. A new result needs an entry here
    // and a branch there.
    static const char *const RESULTS[] = {"0", "1", "2", "3"};
    // The sentence the program prints as the reference's answer. A text result with indicator 1
    // reads: the text "1" with indicator 1, then the page in brackets; a refusal names the
    // SQLSTATE and the BufferLength instead.
    const std::string expected =
        rule->result == bit_read_refused
            ? fmt::format("{} with a BufferLength of {} ({})", rule->sqlstate, kind->bufferLength, rule->page)
            : fmt::format("{} with indicator {} ({})",
                          rule->result == bit_read_text   ? "the text \"1\""
                          : rule->result == bit_read_byte ? "the byte 01"
                                                          : "the value 1 in the C type's size",
                          rule->indicator, rule->page);
    // The quoted finding is cut to its first 120 bytes to keep the header short; a shorter one is
    // taken whole.
    const std::string head = c_comment_text(fmt::format(
        "The bit read as {} with a BufferLength of {} ({}). Made by varnel-report {} --repro from the run {} ({}), "
        "whose report showed: {}.",
        kind->cType, kind->bufferLength, c.where, reportVersion, c.runLabel, case_origin(c), c.showed.substr(0, 120)));
    // Keys are the template's marks without their @ signs. Type and length appear twice, once as
    // code for the macros and once as string literals that the compiler joins into the call's
    // text. The sentinels are bare hex digits because the template already has the 0x.
    std::map<std::string, std::string> m = {
        {"HEADER", head},
        {"CALL_HELPERS", REPRO_CALL_HELPERS},
        {"CONNECT", REPRO_CONNECT},
        {"TEARDOWN", REPRO_TEARDOWN},
        {"BUILD", build_line(c)},
        {"C_FILE", c_comment_text(c.fileName)},
        {"PREPARED", c.prepared ? "1" : "0"},
        {"EXPECTED", c_string_pieces(expected, indent)},
        {"C_TYPE", kind->cType},
        {"C_TYPE_NAME", c_string_literal(kind->cType)},
        {"BUFFER_LENGTH", std::to_string(kind->bufferLength)},
        {"BUFFER_LENGTH_TEXT", c_string_literal(std::to_string(kind->bufferLength))},
        {"BUFFER_SIZE", std::to_string(read_as_buffer_size())},
        {"RESULT", RESULTS[static_cast<int>(rule->result)]},
        {"INDICATOR", std::to_string(rule->indicator)},
        {"VALUE_BYTES", std::to_string(rule->valueBytes)},
        {"SQLSTATE", c_string_literal(rule->sqlstate)},
        {"WANTED", byte_list(wanted)},
        {"MATTERS", byte_list(matters)},
        {"SENTINEL", fmt::format("{:02X}", BUFFER_SENTINEL)},
        {"IND_SENTINEL", fmt::format("{:02X}", INDICATOR_SENTINEL)},
    };
    // merge keeps the entries already in the map, so where program_marks has a key that is set
    // above, the value above stands.
    m.merge(program_marks(c, "SQL_BIT", 1));
    // The + 1 skips the newline right after the raw string's opening bracket. The shared pieces go
    // in before the marks are filled, so marks inside those pieces are filled as well.
    return filled_marks(with_shared_pieces(READ_AS_TEMPLATE + 1), m);
}

} // namespace varnel_report
