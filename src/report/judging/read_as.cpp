// The "Read as" judge: each read's answer, bytes and indicator against
// its row of "SQL to C: Bit" in the rule book, summed up over the rows of
// one C type and BufferLength.
#include "judging/read_as.h"

#include "conversion/catalogues.h"
#include "conversion/reference_rules.h"
#include "conversion/report_lines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace varnel_report {

namespace {

// What a row holds: the value its insert sent, 0 or 1, or NULL.
struct held_value {
    bool judged = true; // false: the TRUE pass's own read as SQL_C_BIT gave another value
    bool null = false;
    int value = 0;
};

// A row whose insert stored it wrongly is the matrix's finding, and no
// read of it is judged.
held_value read_as_expected(const report &run, const std::string &row)
{
    // NULL is settled first, so such a row is judged without a look at the run's cells.
    if (row.ends_with(LINE_ARRAY_ROW_NULL))
        return {true, true, 0};
    // A row without the FALSE suffix counts as having sent 1.
    const int sent = row.ends_with(LINE_ARRAY_ROW_FALSE) ? 0 : 1;
    // The row's name is matched against the C type of the TRUE pass's cells. One readback that
    // differs from the sent value takes the row out of judgement; with no matching cell, the sent
    // value stands.
    for (const cell &c : run.cells) {
        if (c.inPhase != phase::c_type || !c.truePass || c.type != row)
            continue;
        for (const readback_row &r : c.rows) {
            if (r.value != sent)
                return {false, false, 0};
        }
    }
    return {true, false, sent};
}

// The bytes in memory order, so 0x31 then 0x00 reads "31 00"; an empty buffer gets a word, to keep
// the finding's sentence whole.
std::string hex_bytes(const std::vector<std::uint8_t> &bytes)
{
    if (bytes.empty())
        return "nothing";
    std::vector<std::string> each;
    each.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        each.push_back(fmt::format("{:02X}", b));
    return fmt::format("{}", fmt::join(each, " "));
}

std::string indicator_text(const read_as_read &read)
{
    // Without a write the indicator field says nothing about the driver's answer, so its number is
    // not shown.
    if (!read.indicatorWritten)
        return "not written";
    return read.indicatorLow32 ? fmt::format("{} (low 32 bits only)", read.indicator) : std::to_string(read.indicator);
}

std::string answer_text(const read_as_read &read)
{
    return read.sqlstates.empty() ? fmt::format("rc {}", read.rc)
                                  : fmt::format("rc {} {}", read.rc, fmt::join(read.sqlstates, ","));
}

// The number the bytes of a numeric C type hold, little-endian.
std::optional<double> read_as_number(const read_as_kind &kind, const std::vector<std::uint8_t> &bytes)
{
    const c_value_form form = c_value_form_of(kind.code);
    // The byte count alone tells a float from a double, and a size that fits neither gives no
    // number. The copy through memcpy avoids reading a misaligned or wrongly typed object.
    if (form == c_form_float && bytes.size() == sizeof(float)) {
        float f = 0;
        std::memcpy(&f, bytes.data(), sizeof f);
        return f;
    }
    if (form == c_form_float && bytes.size() == sizeof(double)) {
        double d = 0;
        std::memcpy(&d, bytes.data(), sizeof d);
        return d;
    }
    if (form == c_form_float)
        return std::nullopt;
    if (form == c_form_numeric) {
        // precision, scale, sign (1 positive), then 16 bytes of the value.
        if (bytes.size() < 4)
            return std::nullopt;
        // The value bytes start at index 3 and are taken from the last down, since the least
        // significant comes first. With scale 1 and value bytes 0A 00 ..., the sum is 10 and the
        // result 1.
        double value = 0;
        for (size_t i = bytes.size(); i > 3; i--)
            value = value * 256 + bytes[i - 1];
        // The scale is a signed byte, so FF is -1 and the division below then multiplies by ten.
        const auto scale = static_cast<std::int8_t>(bytes[1]);
        value /= std::pow(10.0, scale);
        return bytes[2] == 0 ? -value : value;
    }
    if (bytes.empty())
        return std::nullopt;
    const bool isSigned = form == c_form_signed;
    unsigned long long raw = 0;
    for (size_t i = bytes.size(); i > 0; i--)
        raw = raw << 8U | bytes[i - 1];
    // Sign extension by hand for the narrower types: the single byte FF gives 255 - 256 = -1.
    // Eight bytes must stay out of this branch, as a shift by 64 is undefined; the cast below
    // already gives their sign.
    if (isSigned && bytes.size() < 8 && (bytes.back() & 0x80U) != 0)
        return static_cast<double>(static_cast<long long>(raw) - (1LL << (8 * bytes.size())));
    return isSigned ? static_cast<double>(static_cast<long long>(raw)) : static_cast<double>(raw);
}

// How one read breaks its rule; "" for a read as the rule says.
std::string read_as_problem(const read_as_kind &kind, const bit_read_rule &rule, const read_as_read &read,
                            std::optional<int> expected)
{
    // A negative BufferLength is taken as 0, since the cast to size_t would otherwise turn it into
    // a huge limit.
    const auto length = static_cast<size_t>(std::max(kind.bufferLength, 0));
    std::vector<std::string> problems;
    // Numbers are exempt because ODBC ignores BufferLength for fixed-length C types; their width
    // is held against rule.valueBytes further down.
    if (read.bytes.size() > length && rule.result != bit_read_number)
        problems.push_back(fmt::format("{} bytes written into a BufferLength of {}", read.bytes.size(), length));
    // A NULL is judged alike under each kind of rule, even one that refuses values: rc 0 and the
    // indicator -1, which is SQL_NULL_DATA. Written bytes are reported only once that answer is
    // right.
    if (!expected) {
        if (read.rc != 0 || !read.indicatorWritten || read.indicator != -1)
            problems.push_back(fmt::format("NULL read with {}, indicator {}", answer_text(read), indicator_text(read)));
        else if (!read.bytes.empty())
            problems.push_back(fmt::format("NULL read wrote {}", hex_bytes(read.bytes)));
        return fmt::format("{}", fmt::join(problems, ", "));
    }
    if (rule.result == bit_read_refused) {
        // The expected SQLSTATE may stand anywhere among the diagnostics, but rc must be -1,
        // SQL_ERROR; a warning with the same state does not count. The indicator of a refused read
        // is not judged.
        const bool refused = read.rc == -1 && std::find(read.sqlstates.begin(), read.sqlstates.end(), rule.sqlstate) !=
                                                  read.sqlstates.end();
        if (!refused)
            problems.push_back(fmt::format("{} where {} belongs", answer_text(read), rule.sqlstate));
        return fmt::format("{}", fmt::join(problems, ", "));
    }
    // Even SQL_SUCCESS_WITH_INFO, rc 1, is a problem here, and the data behind such an answer is
    // not examined further.
    if (read.rc != 0) {
        problems.push_back(answer_text(read));
        return fmt::format("{}", fmt::join(problems, ", "));
    }
    const int value = *expected;
    // The digit as text: value 1 becomes the byte 31, which the branches below tell apart from the
    // raw byte 01.
    const auto character = static_cast<std::uint8_t>('0' + value);
    const auto &b = read.bytes;
    switch (rule.result) {
    case bit_read_text: {
        const size_t unit = static_cast<size_t>(rule.valueBytes);
        const bool wide = unit == 2;
        // One character and its NUL take two units: 31 00 for narrow text, 31 00 00 00 for wide.
        // The size test must come first, as it keeps the index and the iterators inside the
        // buffer.
        const bool rightText = b.size() >= 2 * unit && b[0] == character &&
                               std::all_of(b.begin() + 1, b.begin() + static_cast<std::ptrdiff_t>(2 * unit),
                                           [](std::uint8_t x) { return x == 0; });
        if (!rightText) {
            // The likely mistakes get their own wording, the raw bit value before narrow text in a
            // wide buffer. For value 1 and a wide rule, 01 is the first, 31 00 the second, and
            // anything else falls to the general message.
            if (!b.empty() && b[0] == value)
                problems.push_back(fmt::format("the byte {:02X} where the character \"{}\" belongs", b[0], value));
            else if (wide && b.size() >= 2 && b[0] == character && b[1] == 0)
                problems.push_back(
                    fmt::format("narrow text \"{}\" ({}) where SQLWCHAR text belongs", value, hex_bytes(b)));
            else
                problems.push_back(
                    fmt::format("{} where the {}text \"{}\" belongs", hex_bytes(b), wide ? "wide " : "", value));
        }
        break;
    }
    case bit_read_number: {
        // Exactly the C type's size: fewer bytes leave the rest of the
        // value as the buffer held it (the sentinel here, garbage in an
        // application), more overwrite what follows.
        if (b.size() != static_cast<size_t>(rule.valueBytes))
            problems.push_back(fmt::format("{} byte{} written, {} has {}", b.size(), b.size() == 1 ? "" : "s",
                                           kind.cType, rule.valueBytes));
        // Surplus bytes are cut off so that width and value are judged apart: eight bytes 01 00
        // ... for a four-byte type are a wrong width but still the right value. The min keeps the
        // end iterator inside a short buffer.
        std::vector<std::uint8_t> own(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                 b.size(), static_cast<size_t>(rule.valueBytes))));
        std::optional<double> number = read_as_number(kind, own);
        // A short write is reported by its width alone, since its value is incomplete. The exact
        // comparison is sound because 0 and 1 have exact floating-point forms; a NaN compares
        // unequal and so is reported.
        if (b.size() >= static_cast<size_t>(rule.valueBytes) && (!number || *number != value))
            problems.push_back(fmt::format("{} where {} belongs", hex_bytes(b), value));
        break;
    }
    case bit_read_byte:
        if (b.size() != 1 || b[0] != value)
            problems.push_back(fmt::format("{} where the byte {:02X} belongs", hex_bytes(b), value));
        break;
    case bit_read_refused:
        break;
    }
    // Checked even when the data was wrong, so one read can report both. An indicator with only
    // its low 32 bits written fails even if its number matches.
    if (!read.indicatorWritten || read.indicatorLow32 || read.indicator != rule.indicator)
        problems.push_back(fmt::format("indicator {} where {} belongs", indicator_text(read), rule.indicator));
    return fmt::format("{}", fmt::join(problems, ", "));
}

// What a conforming read shows: the text, the value or the byte, then the
// indicator; the SQLSTATE of a refusal.
std::string read_as_shown(const bit_read_rule &rule, const read_as_read &read, std::optional<int> expected)
{
    // Called for reads without a problem. A held 1 shows as "1"/1 for narrow text, 1/4 for a
    // four-byte number and 01/1 for the byte.
    if (!expected)
        return "NULL";
    switch (rule.result) {
    case bit_read_text:
        return fmt::format("\"{}\"/{}", *expected, read.indicator);
    case bit_read_number:
        return fmt::format("{}/{}", *expected, read.indicator);
    case bit_read_byte:
        return fmt::format("{:02X}/{}", *expected, read.indicator);
    case bit_read_refused:
        return rule.sqlstate;
    }
    return {};
}

} // namespace

std::string read_as_where(const read_as_kind &kind)
{
    return fmt::format("read as / {} buffer {}", kind.cType, kind.bufferLength);
}

// Each read of this C type and BufferLength is held against one rule, and equal outcomes are
// gathered so that the verdict's text stays short. The early returns leave finding unset.
read_as_judgement judge_read_as(const report &run, const read_as_kind &kind)
{
    read_as_judgement j;
    if (!run.readAs.present || run.unreadable || never_connected(run))
        return j;
    // Looked up before the reads, so a kind without a rule is not defined whether or not the run
    // has reads of it.
    const bit_read_rule *rule = bit_read_rule_for(kind.code, kind.bufferLength);
    if (rule == nullptr) {
        j.result = verdict::not_defined;
        j.text = "no rule";
        return j;
    }
    j.pages = rule->page;
    // Each problem with the rows that show it, in the order first met.
    std::vector<std::pair<std::string, std::vector<std::string>>> problems;
    std::vector<std::string> shown;
    size_t reads = 0;
    size_t leftOut = 0;
    for (const read_as_read &read : run.readAs.reads) {
        if (read.cType != kind.cType || read.bufferLength != kind.bufferLength)
            continue;
        const held_value held = read_as_expected(run, read.row);
        if (!held.judged) {
            // Left out of reads as well, so the "of N rows" counts cover judged rows only.
            leftOut++;
            continue;
        }
        reads++;
        const std::optional<int> expected = held.null ? std::nullopt : std::optional<int>(held.value);
        const std::string problem = read_as_problem(kind, *rule, read, expected);
        if (problem.empty()) {
            const std::string text = read_as_shown(*rule, read, expected);
            // Equal texts are listed once: rows holding 1, 0 and NULL read as narrow text give
            // "1"/1, "0"/1, NULL however many rows there are.
            if (std::find(shown.begin(), shown.end(), text) == shown.end())
                shown.push_back(text);
            continue;
        }
        // The whole problem text is the key, and read_as_problem joins a read's faults into one
        // text, so each failing row is counted under exactly one problem.
        auto found = std::find_if(problems.begin(), problems.end(), [&](const auto &p) { return p.first == problem; });
        if (found == problems.end())
            problems.push_back({problem, {read.row}});
        else
            found->second.push_back(read.row);
    }
    // Also taken when every matching row was left out. Whether the section ended decides between a
    // kind with nothing to measure and a run that stopped early.
    if (reads == 0) {
        j.result = run.readAs.ended ? verdict::not_measured : verdict::not_reached;
        j.text = run.readAs.ended ? "no rows" : "not reached";
        return j;
    }
    // The leading comma lets this be appended straight after the row count inside the parentheses.
    const std::string others = leftOut == 0 ? "" : fmt::format(", {} stored wrongly left out", leftOut);
    if (problems.empty()) {
        j.result = verdict::conforming;
        j.text = fmt::format("{} ({} rows{})", fmt::join(shown, ", "), reads, others);
        return j;
    }
    j.result = verdict::deviation;
    std::vector<std::string> texts;
    // Up to three rows are named in full; with five of twelve, the text reads "5 of 12 rows" and
    // names the first three before the dots.
    for (const auto &[problem, rows] : problems) {
        const std::string named = rows.size() <= 3
                                      ? fmt::format("{}", fmt::join(rows, ", "))
                                      : fmt::format("{}, ... ", fmt::join(rows.begin(), rows.begin() + 3, ", "));
        texts.push_back(fmt::format("{} ({} of {} rows: {})", problem, rows.size(), reads, named));
    }
    j.finding = fmt::format("{}", fmt::join(texts, "; "));
    // The short text takes the problem met first, not the most frequent; finding carries them all.
    j.text = fmt::format("{} ({} of {} rows{})", problems.front().first, problems.front().second.size(), reads, others);
    return j;
}

// One judgement per kind in the order of read_as_kinds(), so a position in the result matches the
// same position there.
std::vector<read_as_judgement> judge_reads_as(const report &run)
{
    std::vector<read_as_judgement> judged;
    judged.reserve(read_as_kinds().size());
    for (const read_as_kind &kind : read_as_kinds())
        judged.push_back(judge_read_as(run, kind));
    return judged;
}

// Fixed prose, not built from the rule table, so a changed rule has to be carried over here by
// hand.
std::string read_as_rules_text()
{
    return "\"SQL to C: Bit\": SQL_C_CHAR and SQL_C_WCHAR get the character \"0\" or \"1\" and its NUL, the "
           "indicator the text's bytes (1, or 2 for one SQLWCHAR), and 22003 with a BufferLength of 1; every numeric "
           "C type and SQL_C_BIT the value in the C type's size, the indicator that size; SQL_C_BINARY the one byte, "
           "indicator 1; a NULL the indicator SQL_NULL_DATA and nothing written.";
}

verdict_counts count_reads_as(const std::vector<report> &runs)
{
    verdict_counts c;
    for (const report &run : runs) {
        // Without this, a run lacking the section would add a default verdict for each kind to the
        // counts.
        if (!run.readAs.present)
            continue;
        for (const read_as_judgement &j : judge_reads_as(run))
            count_verdict(j.result, &c);
    }
    return c;
}

} // namespace varnel_report
