// Reads the edge phase of a varnel --edges report: its own result lines,
// the read-back of the values sent and their text, and the call check's
// reports, whose messages may run over several lines. Every field is read
// by the same rules as the phases' row lines.
#include "reading/edges.h"

#include "conversion/report_lines.h"
#include "reading/line_prefix.h"

#include <charconv>

namespace varnel_report {

namespace {

// "R SQLSTATE S,...", R a number and each S five characters, or "none";
// the rest after the states in *rest when rest is given, else nothing
// may follow them.
bool read_result(std::string_view text, int *rc, std::vector<std::string> *sqlstates, std::string_view *rest)
{
    constexpr std::string_view STATES = LINE_EDGE_STATES;
    size_t at = text.find(STATES);
    if (at == std::string_view::npos)
        return false;
    std::optional<int> code = parsed_number<int>(text.substr(0, at));
    std::string_view states = text.substr(at + STATES.size());
    if (rest != nullptr) {
        size_t blank = states.find(' ');
        if (blank == std::string_view::npos)
            return false;
        *rest = states.substr(blank);
        states = states.substr(0, blank);
    }
    std::optional<std::vector<std::string>> list = decode_sqlstates(states);
    if (!code || !list)
        return false;
    *rc = *code;
    *sqlstates = *list;
    return true;
}

// "NAME: insert rc R SQLSTATE S" or "NAME: bind rc ...", the name holding
// any text up to the last ": insert " or ": bind ".
bool read_sent(std::string_view text, edge_sent *sent)
{
    for (std::string_view step : {std::string_view(LINE_EDGE_INSERT), std::string_view(LINE_EDGE_BIND)}) {
        size_t at = text.rfind(step);
        if (at == std::string_view::npos)
            continue;
        sent->name = text.substr(0, at);
        sent->bindFailed = step == LINE_EDGE_BIND;
        if (!read_result(text.substr(at + step.size()), &sent->rc, &sent->sqlstates, nullptr))
            return false;
        return true;
    }
    return false;
}

// After "NAME: rc ": "R SQLSTATE S x is <V> with orind I stored FIELD", or
// for a read without an indicator "R SQLSTATE S x is <V> stored FIELD".
bool read_read_fields(std::string_view text, bool sentinels, edge_read *read)
{
    constexpr std::string_view VALUE = LINE_EDGE_READ_VALUE;
    constexpr std::string_view INDICATOR = LINE_ROW_INDICATOR;
    constexpr std::string_view STORED = LINE_EDGE_READ_STORED;
    std::string_view rest;
    if (!read_result(text, &read->rc, &read->sqlstates, &rest) || !consume(&rest, VALUE) || !rest.starts_with('<'))
        return false;
    // Without an indicator pointer there is no indicator to show: the
    // value runs up to the stored text, and the indicator reads as not
    // written.
    read->withoutIndicator = read->name.ends_with(LINE_EDGE_NO_INDICATOR);
    std::string_view value;
    std::string_view indicator = LINE_NOT_WRITTEN;
    if (read->withoutIndicator) {
        const size_t storedAt = rest.find(STORED);
        if (storedAt == std::string_view::npos)
            return false;
        value = rest.substr(1, storedAt - 1);
        rest = rest.substr(storedAt);
    } else {
        const size_t indicatorAt = rest.find(INDICATOR);
        if (indicatorAt == std::string_view::npos)
            return false;
        value = rest.substr(1, indicatorAt - 1);
        rest = rest.substr(indicatorAt + INDICATOR.size());
        const size_t storedAt = rest.find(STORED);
        if (storedAt == std::string_view::npos)
            return false;
        indicator = rest.substr(0, storedAt);
        rest = rest.substr(storedAt);
    }
    std::optional<decoded_fields> fields = decode_fields({}, value, indicator, true);
    std::optional<text_field> stored = decode_text_field(rest.substr(STORED.size()));
    if (!fields || !stored)
        return false;
    read->marks = fields->marks;
    read->marks.nameNotWritten = sentinels && (read->name == LINE_NAME_NOT_WRITTEN ||
                                               read->name == LINE_NAME_NOT_WRITTEN LINE_EDGE_NO_INDICATOR);
    read->value = fields->value & 0xFF;
    if (fields->marks.secondByte)
        read->secondByte = (fields->value >> 8) & 0xFF;
    read->indicator = fields->indicator;
    read->stored = *stored;
    return true;
}

// "NAME: rc R SQLSTATE S x is ...": the name ends at the first ": rc "
// after which the rest reads.
bool read_read(std::string_view text, bool sentinels, edge_read *read)
{
    constexpr std::string_view RC = LINE_EDGE_READ_RC;
    for (size_t at = text.find(RC); at != std::string_view::npos; at = text.find(RC, at + 1)) {
        read->name = text.substr(0, at);
        if (read_read_fields(text.substr(at + RC.size()), sentinels, read))
            return true;
    }
    return false;
}

// The value sent that a line names: the first by that name without what
// the line gives, or for a name the driver did not write, the first
// accepted one without it: a refused insert left no row to read.
edge_sent *sent_named(edge_run *run, std::string_view name, bool nameNotWritten, bool stored)
{
    for (edge_sent &sent : run->sent) {
        const bool open = stored ? !sent.stored : !sent.readBack;
        const bool accepted = !sent.bindFailed && (sent.rc == 0 || sent.rc == 1);
        if (open && (nameNotWritten ? accepted : sent.name == name))
            return &sent;
    }
    return nullptr;
}

// "NAME: x is <V> with orind I", the read-back of the values sent.
bool read_row(std::string_view line, bool sentinels, edge_run *run, std::optional<std::string> *failed)
{
    std::optional<parsed_row> row = split_row(line);
    if (!row)
        return false;
    std::optional<decoded_fields> fields = decode_fields(row->name, row->value, row->indicator, sentinels);
    if (!fields)
        return false;
    if (edge_sent *sent = sent_named(run, row->name, fields->marks.nameNotWritten, false)) {
        sent->readBack = fields->value;
        sent->readBackIndicator = fields->indicator;
        sent->readBackMarks = fields->marks;
        sent->readBackFailed = *failed;
    }
    // A row of no value sent is left to the cells of the values.
    failed->reset();
    return true;
}

// "NAME: FIELD", the text of a value sent. The name is one of those sent
// where one fits, else the text up to the first ": " after which a field
// reads.
bool read_stored(std::string_view text, bool sentinels, edge_run *run)
{
    constexpr std::string_view SEPARATOR = LINE_EDGE_STORED_TEXT;
    for (edge_sent &sent : run->sent) {
        std::string_view rest = text;
        if (!sent.stored && consume(&rest, sent.name) && consume(&rest, SEPARATOR)) {
            if (std::optional<text_field> field = decode_text_field(rest)) {
                sent.stored = *field;
                return true;
            }
        }
    }
    for (size_t at = text.find(SEPARATOR); at != std::string_view::npos; at = text.find(SEPARATOR, at + 1)) {
        std::optional<text_field> field = decode_text_field(text.substr(at + SEPARATOR.size()));
        if (!field)
            continue;
        const std::string_view name = text.substr(0, at);
        if (edge_sent *sent = sent_named(run, name, sentinels && name == LINE_NAME_NOT_WRITTEN, true))
            sent->stored = *field;
        return true;
    }
    return false;
}

} // namespace

bool edge_reader::read(std::string_view line, size_t lineNumber)
{
    std::string_view rest = line;
    // The call check's report, as the other phases print it.
    if (consume(&rest, LINE_EDGE_COUNTER)) {
        inMessage = false;
        if (std::optional<int> counter = parsed_number<int>(rest))
            run->failures = *counter;
        if (at == stage::read_back)
            failedSinceRow = "";
        return true;
    }
    if (consume(&rest, LINE_DIAG_STATE) && failedSinceRow && failedSinceRow->empty())
        *failedSinceRow = rest;
    for (std::string_view start : {LINE_CHECK, LINE_LOCATION, LINE_DIAG_STATE, LINE_DIAG_NATIVE, LINE_DIAG_LEFT_OUT}) {
        if (line.starts_with(start)) {
            inMessage = false;
            return true;
        }
    }
    if (line.starts_with(LINE_DIAG_MESSAGE)) {
        inMessage = true;
        return true;
    }
    if (line == LINE_EDGE_BANNER) {
        inMessage = false;
        run->present = true;
        return true;
    }
    const bool heading = line == LINE_EDGE_SENDING || line.starts_with(LINE_EDGE_READING) ||
                         line == LINE_EDGE_READ_END || line == LINE_FETCHING "SQL_BIT" ||
                         line == LINE_EDGE_STORED_HEADING;
    if (heading) {
        inMessage = false;
        at = line.starts_with("Fetching ")      ? stage::read_back
             : line == LINE_EDGE_STORED_HEADING ? stage::stored
                                                : stage::other;
        failedSinceRow.reset();
        return true;
    }
    if (line == LINE_EOD || line == STOPPED_LINE) {
        inMessage = false;
        run->stoppedAfterRows = run->stoppedAfterRows || line == STOPPED_LINE;
        at = stage::other;
        return true;
    }
    if (line == LINE_EDGE_END) {
        inMessage = false;
        run->ended = true;
        return true;
    }
    if (line == LINE_EDGE_BUDGET) {
        inMessage = false;
        run->budgetSpent = true;
        return true;
    }
    if (std::optional<std::string_view> guarded = guard_line_type(line); guarded && !run->sent.empty()) {
        for (auto sent = run->sent.rbegin(); sent != run->sent.rend(); ++sent) {
            if (sent->name == *guarded) {
                inMessage = false;
                sent->guardOverwritten = true;
                return true;
            }
        }
    }
    if (consume(&rest, LINE_EDGE_SEND)) {
        edge_sent sent;
        sent.reportLine = lineNumber;
        if (read_sent(rest, &sent)) {
            inMessage = false;
            run->sent.push_back(sent);
            return true;
        }
    }
    rest = line;
    if (consume(&rest, LINE_EDGE_READ)) {
        edge_read edgeRead;
        edgeRead.reportLine = lineNumber;
        if (read_read(rest, sentinels, &edgeRead)) {
            inMessage = false;
            run->read.push_back(edgeRead);
            return true;
        }
    }
    rest = line;
    if (at == stage::stored && consume(&rest, LINE_EDGE_STORED) && read_stored(rest, sentinels, run)) {
        inMessage = false;
        return true;
    }
    if (at == stage::read_back && read_row(line, sentinels, run, &failedSinceRow)) {
        inMessage = false;
        return true;
    }
    // A message runs on over lines of any text.
    return inMessage;
}

} // namespace varnel_report
