// Reads the edge phase of a varnel --edges report: its own result lines,
// the read-back of the values sent, and the call check's reports, whose
// messages may run over several lines.
#include "reading/edges.h"
#include "reading/line_prefix.h"

#include <charconv>

namespace varnel_report {

namespace {

template <typename Number> std::optional<Number> number_of(std::string_view text)
{
    Number value = 0;
    auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || at != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "rc R SQLSTATE S", R a number and S five characters or "none".
bool read_result(std::string_view text, int *rc, std::string *sqlstate)
{
    if (!consume(&text, "rc "))
        return false;
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return false;
    std::optional<int> code = number_of<int>(text.substr(0, blank));
    std::string_view state = text.substr(blank);
    if (!code || !consume(&state, " SQLSTATE "))
        return false;
    *rc = *code;
    *sqlstate = state == "none" ? "" : std::string(state);
    return true;
}

// "NAME: insert rc R SQLSTATE S" or "NAME: bind rc ...", the name holding
// any text up to the last ": insert " or ": bind ".
bool read_sent(std::string_view text, edge_sent *sent)
{
    for (std::string_view step : {": insert ", ": bind "}) {
        size_t at = text.rfind(step);
        if (at == std::string_view::npos)
            continue;
        sent->name = text.substr(0, at);
        sent->bindFailed = step == ": bind ";
        return read_result(text.substr(at + step.size()), &sent->rc, &sent->sqlstate);
    }
    return false;
}

// "NAME: rc R SQLSTATE S x is <V> with orind I[ second byte <B>] stored <T>".
bool read_read(std::string_view text, edge_read *read)
{
    size_t at = text.find(": rc ");
    size_t x = text.find(" x is <");
    size_t orind = text.find("> with orind ");
    size_t stored = text.rfind(" stored ");
    if (at == std::string_view::npos || x == std::string_view::npos || orind == std::string_view::npos ||
        stored == std::string_view::npos || !(at < x && x < orind && orind < stored))
        return false;
    read->name = text.substr(0, at);
    if (!read_result(text.substr(at + 2, x - at - 2), &read->rc, &read->sqlstate))
        return false;
    std::optional<int> value = number_of<int>(text.substr(x + 7, orind - x - 7));
    std::string_view indicator = text.substr(orind + 13, stored - orind - 13);
    if (size_t second = indicator.find(" second byte <"); second != std::string_view::npos) {
        std::string_view byte = indicator.substr(second + 14);
        if (!byte.ends_with('>'))
            return false;
        read->secondByte = number_of<int>(byte.substr(0, byte.size() - 1));
        if (!read->secondByte)
            return false;
        indicator = indicator.substr(0, second);
    }
    std::optional<long long> ind = number_of<long long>(indicator);
    std::string_view storedText = text.substr(stored + 8);
    if (!value || !ind)
        return false;
    read->value = *value;
    read->indicator = *ind;
    if (storedText == "?")
        read->stored.reset();
    else if (storedText.size() >= 2 && storedText.starts_with('<') && storedText.ends_with('>'))
        read->stored = std::string(storedText.substr(1, storedText.size() - 2));
    else
        return false;
    return true;
}

// "NAME: x is <V> with orind I", the read-back of the values sent.
bool read_row(std::string_view line, edge_run *run, std::optional<std::string> *failed)
{
    size_t at = line.rfind(": x is <");
    size_t close = line.rfind("> with orind ");
    if (at == std::string_view::npos || close == std::string_view::npos || close < at)
        return false;
    std::optional<int> value = number_of<int>(line.substr(at + 8, close - at - 8));
    std::optional<int> indicator = number_of<int>(line.substr(close + 13));
    if (!value || !indicator)
        return false;
    std::string_view name = line.substr(0, at);
    for (edge_sent &sent : run->sent) {
        if (sent.name == name && !sent.readBack) {
            sent.readBack = *value;
            sent.readBackIndicator = *indicator;
            sent.readBackFailed = *failed;
            failed->reset();
            return true;
        }
    }
    failed->reset();
    return true; // a row of no value sent: left to the cells of the values
}

} // namespace

bool edge_reader::read(std::string_view line, size_t lineNumber)
{
    std::string_view rest = line;
    // The call check's report, as the other phases print it.
    if (consume(&rest, "edge error counter: ")) {
        inMessage = false;
        if (std::optional<int> counter = number_of<int>(rest))
            run->failures = *counter;
        if (inReadBack)
            failedSinceRow = "";
        return true;
    }
    if (consume(&rest, "SQLSTATE: ") && failedSinceRow && failedSinceRow->empty())
        *failedSinceRow = rest;
    for (std::string_view start : {"check_error> ", "return code = ", "SQLSTATE: ", "Native Error Code: "}) {
        if (line.starts_with(start)) {
            inMessage = false;
            return true;
        }
    }
    if (line.starts_with("buffer: ")) {
        inMessage = true;
        return true;
    }
    if (line == "===Edge values===") {
        inMessage = false;
        run->present = true;
        return true;
    }
    if (line == "Edge values sent as SQL_BIT" || line.starts_with("Edge values read as SQL_C_BIT from ") ||
        line == "Edge read end" || line == "Fetching c type SQL_C_BIT SQL type SQL_BIT") {
        inMessage = false;
        inReadBack = line.starts_with("Fetching ");
        failedSinceRow.reset();
        return true;
    }
    if (line == "EOD") {
        inMessage = false;
        inReadBack = false;
        return true;
    }
    if (line == "Edge values end") {
        inMessage = false;
        run->ended = true;
        return true;
    }
    if (line == "edge phase: max errors, the edge phase ends") {
        inMessage = false;
        run->budgetSpent = true;
        return true;
    }
    if (consume(&rest, "Edge send ")) {
        edge_sent sent;
        sent.reportLine = lineNumber;
        if (read_sent(rest, &sent)) {
            inMessage = false;
            run->sent.push_back(sent);
            return true;
        }
    }
    rest = line;
    if (consume(&rest, "Edge read ")) {
        edge_read edgeRead;
        edgeRead.reportLine = lineNumber;
        if (read_read(rest, &edgeRead)) {
            inMessage = false;
            run->read.push_back(edgeRead);
            return true;
        }
    }
    if (inReadBack && read_row(line, run, &failedSinceRow)) {
        inMessage = false;
        return true;
    }
    // A message runs on over lines of any text.
    return inMessage;
}

} // namespace varnel_report
