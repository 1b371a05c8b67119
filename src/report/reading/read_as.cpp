// Reads the "Read as" lines of a varnel --all-types report: one read's C
// type, BufferLength, row, answer, bytes and indicator, in the forms of
// conversion/report_lines.h.
#include "reading/read_as.h"

#include "reading/line_prefix.h"
#include "reading/row_forms.h"

namespace varnel_report {

namespace {

// "31 00 A5": two hex digits each, one blank between; "none" for none.
std::optional<std::vector<std::uint8_t>> decode_bytes(std::string_view text)
{
    // An empty result and a failed one differ here: "none" and an empty text both give an empty
    // vector, while nullopt means that the text breaks the form and makes the caller refuse the
    // whole line.
    std::vector<std::uint8_t> bytes;
    if (text == LINE_EDGE_NO_STATE)
        return bytes;
    while (!text.empty()) {
        unsigned value = 0;
        // The parse window is capped at two characters, so a lone "A" stops one short and fails
        // the length check below. With "310", 31 is taken first and the leftover "0" then fails
        // for want of a blank.
        const auto [at, error] =
            std::from_chars(text.data(), text.data() + std::min<size_t>(2, text.size()), value, 16);
        if (error != std::errc() || at != text.data() + 2)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
        text.remove_prefix(2);
        // A blank must have another byte after it, so "31 " is refused, just as "31  00" fails at
        // its second blank.
        if (!text.empty() && (text.front() != ' ' || text.size() == 1))
            return std::nullopt;
        if (!text.empty())
            text.remove_prefix(1);
    }
    return bytes;
}

// The indicator field: a number, "not written", or "N (low 32 bits only)".
bool decode_indicator(std::string_view text, read_as_read *read)
{
    if (text == LINE_NOT_WRITTEN) {
        read->indicatorWritten = false;
        return true;
    }
    // The suffix has to come off before the parse, since parsed_number accepts nothing after the
    // digits: "8 (low 32 bits only)" becomes 8 with indicatorLow32 set.
    if (take_suffix(&text, LINE_LOW_32_BITS))
        read->indicatorLow32 = true;
    std::optional<long long> number = parsed_number<long long>(text);
    if (!number)
        return false;
    read->indicator = *number;
    return true;
}

} // namespace

// Cuts the line from left to right at its fixed marks and collects the parts in a local read. The
// run changes only on success, so after false the caller can offer the same line to another
// reader.
bool read_read_as_line(std::string_view line, size_t lineNumber, bool sentinels, read_as_run *run)
{
    if (line == LINE_READ_AS_END) {
        run->ended = true;
        return true;
    }
    std::string_view rest = line;
    if (!consume(&rest, LINE_READ_AS))
        return false;
    read_as_read read;
    const size_t buffer = rest.find(LINE_READ_AS_BUFFER);
    if (buffer == std::string_view::npos)
        return false;
    read.cType = std::string(rest.substr(0, buffer));
    rest.remove_prefix(buffer + std::string_view(LINE_READ_AS_BUFFER).size());
    const size_t comma = rest.find(LINE_READ_AS_ROW);
    // When the mark is missing, comma is npos and substr takes all the rest; the check below
    // covers that case before comma is used as an offset.
    std::optional<int> length = parsed_number<int>(rest.substr(0, comma));
    if (comma == std::string_view::npos || !length)
        return false;
    read.bufferLength = *length;
    rest.remove_prefix(comma + std::string_view(LINE_READ_AS_ROW).size());
    // The row's name may hold any text: the answer is found from the end.
    const size_t answer = rest.rfind(LINE_EDGE_READ_RC);
    if (answer == std::string_view::npos)
        return false;
    std::string_view name = rest.substr(0, answer);
    // Without sentinels the same text is an ordinary name. Either way it is also kept in row.
    if (sentinels && name == LINE_NAME_NOT_WRITTEN)
        read.rowNameWritten = false;
    read.row = std::string(name);
    rest.remove_prefix(answer + std::string_view(LINE_EDGE_READ_RC).size());

    // In "0 SQLSTATE none bytes 31 00 orind 1" the three marks delimit rc 0, no states, bytes 0x31
    // and 0x00, and indicator 1. Marks that are missing or out of order are refused before any
    // length is computed as a difference of their positions.
    const size_t states = rest.find(LINE_EDGE_STATES);
    const size_t bytes = rest.find(LINE_READ_AS_BYTES);
    const size_t indicator = rest.find(LINE_READ_AS_INDICATOR);
    if (states == std::string_view::npos || bytes == std::string_view::npos || indicator == std::string_view::npos ||
        !(states < bytes && bytes < indicator))
        return false;
    std::optional<int> rc = parsed_number<int>(rest.substr(0, states));
    const size_t statesStart = states + std::string_view(LINE_EDGE_STATES).size();
    std::optional<std::vector<std::string>> sqlstates = decode_sqlstates(rest.substr(statesStart, bytes - statesStart));
    const size_t bytesStart = bytes + std::string_view(LINE_READ_AS_BYTES).size();
    std::optional<std::vector<std::uint8_t>> written = decode_bytes(rest.substr(bytesStart, indicator - bytesStart));
    if (!rc || !sqlstates || !written ||
        !decode_indicator(rest.substr(indicator + std::string_view(LINE_READ_AS_INDICATOR).size()), &read))
        return false;
    read.rc = *rc;
    read.sqlstates = std::move(*sqlstates);
    read.bytes = std::move(*written);
    read.reportLine = lineNumber;
    run->reads.push_back(std::move(read));
    return true;
}

} // namespace varnel_report
