// The reference's rules for the edge values (Appendix D of the ODBC
// Programmer's Reference: "C to SQL: Numeric", "C to SQL: Character", "SQL
// to C: Numeric", "SQL to C: Character"), applied to each cell.
#include "judging/edges.h"

#include "judging/summary.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace varnel_report {

namespace {

// The cells as varnel --edges prints their names; a change there is a
// change here.
std::vector<edge_cell> make_cells()
{
    std::vector<edge_cell> cells;
    auto sent = [&](const char *type, std::initializer_list<const char *> values, bool text) {
        for (const char *value : values)
            cells.push_back(
                {edge_half::sending, text ? fmt::format("{} \"{}\"", type, value) : fmt::format("{} {}", type, value)});
    };
    for (const char *type : {"SQL_C_TINYINT", "SQL_C_SHORT", "SQL_C_LONG", "SQL_C_SBIGINT"})
        sent(type, {"2", "-1"}, false);
    for (const char *type : {"SQL_C_FLOAT", "SQL_C_DOUBLE"})
        sent(type, {"2", "-1", "0.5", "1.5"}, false);
    sent("SQL_C_NUMERIC", {"2"}, false);
    sent("SQL_C_CHAR", {"2", "-1", "0.5", "true", " 1 "}, true);
    sent("SQL_C_BIT", {"2"}, false);
    for (const char *type : {"SQL_SMALLINT", "SQL_INTEGER", "SQL_DOUBLE"}) {
        for (const char *value : {"2", "-1", "0.5", "1.5"})
            cells.push_back({edge_half::reading, fmt::format("{} {}", type, value)});
    }
    for (const char *value : {"2", "0.5", "true", " 1 "})
        cells.push_back({edge_half::reading, fmt::format("SQL_CHAR \"{}\"", value)});
    return cells;
}

// The value part of a cell's name: after the type, without the quotes of
// a text.
std::string value_of(const std::string &name, bool *text)
{
    std::string value = name.substr(name.find(' ') + 1);
    *text = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return *text ? value.substr(1, value.size() - 2) : value;
}

// A numeric literal, blanks around it ignored, as the reference reads
// character data that stands for a number.
std::optional<double> numeric_literal(const std::string &text)
{
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    std::string number = text.substr(first, last - first + 1);
    char *end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What the reference expects of a number converted to a bit: the SQLSTATE
// ("" for none) and, where it passes or is truncated, the bit.
struct expectation {
    bool defined = true;
    std::string sqlstate;
    std::optional<int> bit;
};

expectation for_number(double n, bool reading)
{
    if (n == 0.0 || n == 1.0)
        return {true, "", static_cast<int>(n)};
    if (n > 0.0 && n < 2.0)
        return reading ? expectation{true, "01S07", static_cast<int>(std::trunc(n))} : expectation{true, "22001", {}};
    return {true, "22003", {}};
}

expectation expected_of(const report &, const edge_cell &cell, const edge_read *read)
{
    bool text = false;
    const std::string value = value_of(cell.name, &text);
    if (cell.half == edge_half::sending) {
        if (cell.name.starts_with("SQL_C_BIT "))
            return {false, "", {}};
        std::optional<double> n = numeric_literal(value);
        if (!n)
            return {true, "22018", {}};
        return for_number(*n, false);
    }
    // A column holds what the server made of the literal: an integer
    // column may hold 0.5 rounded. The stored text, where it was read,
    // is the value the read converts.
    const std::string stored = read != nullptr && read->stored ? *read->stored : value;
    std::optional<double> n = numeric_literal(stored);
    if (!n)
        return {true, "22018", {}};
    return for_number(*n, true);
}

std::string expected_text(const expectation &e)
{
    if (!e.defined)
        return "not defined";
    if (e.sqlstate.empty())
        return fmt::format("{}, no SQLSTATE", e.bit.value_or(0));
    if (e.bit)
        return fmt::format("{}, {}", e.sqlstate, *e.bit);
    return e.sqlstate;
}

std::string state_or_none(const std::string &sqlstate)
{
    return sqlstate.empty() ? "no SQLSTATE" : sqlstate;
}

edge_judgement judge_sent(const edge_sent &sent, const expectation &e)
{
    edge_judgement j;
    j.expected = expected_text(e);
    const bool failed = sent.bindFailed || sent.rc < 0 || sent.rc >= 2;
    std::string stored = sent.readBack ? fmt::format("stored {}", *sent.readBack) : "no row read back";
    if (sent.readBackFailed)
        stored = fmt::format("its read-back failed with {}",
                             sent.readBackFailed->empty() ? "no SQLSTATE" : *sent.readBackFailed);
    if (sent.bindFailed)
        j.text = fmt::format("bind {}", state_or_none(sent.sqlstate));
    else if (failed)
        j.text = state_or_none(sent.sqlstate);
    else
        j.text = sent.sqlstate.empty() ? fmt::format("accepted, {}", stored)
                                       : fmt::format("{}, accepted, {}", sent.sqlstate, stored);
    if (!e.defined) {
        j.result = verdict::not_defined;
        return j;
    }
    bool value = false;
    const std::string sentValue = value_of(sent.name, &value);
    if (e.sqlstate.empty()) {
        // Converted: the row must be stored with the bit.
        if (!failed && sent.sqlstate.empty() && sent.readBack == e.bit && !sent.readBackFailed) {
            j.result = verdict::conforming;
            return j;
        }
        j.result = verdict::deviation;
        if (failed) {
            j.finding = fmt::format("refused with {}, expected it stored as {}", state_or_none(sent.sqlstate),
                                    e.bit.value_or(0));
            j.cause = j.finding;
        } else {
            j.finding = fmt::format("accepted {}, {}, expected {}", sentValue, stored, e.bit.value_or(0));
            j.cause = sent.sqlstate.empty() ? fmt::format("accepted, not stored as {}", e.bit.value_or(0))
                                            : fmt::format("accepted with {}, expected no SQLSTATE", sent.sqlstate);
        }
        return j;
    }
    if (sent.sqlstate == e.sqlstate && !sent.bindFailed) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    if (!failed) {
        j.finding = fmt::format("accepted {}, {}; expected {}", sentValue, stored, e.sqlstate);
        j.cause = sent.sqlstate.empty() ? fmt::format("accepted, expected {}", e.sqlstate)
                                        : fmt::format("accepted with {}, expected {}", sent.sqlstate, e.sqlstate);
    } else {
        j.finding = sent.bindFailed ? fmt::format("bind refused with {}, expected {} at the insert",
                                                  state_or_none(sent.sqlstate), e.sqlstate)
                                    : fmt::format("SQLSTATE {}, expected {}", state_or_none(sent.sqlstate), e.sqlstate);
        j.cause = j.finding;
    }
    return j;
}

// The stored text trimmed, when it is not the value the literal wrote:
// the server made something else of it (an integer column rounds 0.5).
std::string stored_otherwise(const edge_read &read, const std::string &literal)
{
    if (!read.stored)
        return "";
    const std::string &stored = *read.stored;
    size_t first = stored.find_first_not_of(' ');
    size_t last = stored.find_last_not_of(' ');
    std::string trimmed = first == std::string::npos ? "" : stored.substr(first, last - first + 1);
    std::optional<double> a = numeric_literal(trimmed);
    std::optional<double> b = numeric_literal(literal);
    if ((a && b && *a == *b) || trimmed == literal || stored == literal)
        return "";
    return trimmed;
}

edge_judgement judge_read(const edge_read &read, const expectation &e, const std::string &literal)
{
    edge_judgement j;
    j.expected = expected_text(e);
    const std::string held = stored_otherwise(read, literal);
    const std::string heldText = held.empty() ? "" : fmt::format(" (the column holds {})", held);
    const bool failed = read.rc < 0 || read.rc >= 2;
    const std::string second = read.secondByte ? fmt::format(" and a second byte {}", *read.secondByte) : "";
    const char *rcName = read.rc == 0 ? "SQL_SUCCESS" : read.rc == 1 ? "SQL_SUCCESS_WITH_INFO" : "";
    if (failed)
        j.text = state_or_none(read.sqlstate);
    else if (read.sqlstate.empty())
        j.text = fmt::format("read {}{}", read.value, second);
    else
        j.text = fmt::format("{}, read {}{}", read.sqlstate, read.value, second);
    j.text += heldText;
    const bool valueRight = !read.secondByte && e.bit && read.value == *e.bit && read.indicator == 1;
    if (read.sqlstate == e.sqlstate && (failed ? !e.bit : valueRight)) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    if (!failed && read.sqlstate == e.sqlstate) {
        j.finding =
            fmt::format("read {}{} with indicator {}, expected {}", read.value, second, read.indicator, j.expected);
        j.cause = read.sqlstate.empty() ? fmt::format("read another value, expected {}", j.expected)
                                        : fmt::format("{}, read another value, expected {}", read.sqlstate, j.expected);
    } else if (!failed && read.sqlstate.empty()) {
        j.finding = fmt::format("read {}{} with {}, expected {}", read.value, second, rcName, j.expected);
        j.cause = fmt::format("read with {}, expected {}", rcName, state_or_none(e.sqlstate));
    } else {
        j.finding = fmt::format("SQLSTATE {}, expected {}", state_or_none(read.sqlstate), j.expected);
        j.cause = fmt::format("SQLSTATE {}, expected {}", state_or_none(read.sqlstate), state_or_none(e.sqlstate));
    }
    j.finding += heldText;
    return j;
}

} // namespace

const std::vector<edge_cell> &edge_cells()
{
    static const std::vector<edge_cell> cells = make_cells();
    return cells;
}

std::string edge_half_name(edge_half half)
{
    return half == edge_half::sending ? "sending" : "reading";
}

std::string edge_cell_text(const edge_cell &cell)
{
    return fmt::format("{} / {}", edge_half_name(cell.half), cell.name);
}

std::string edge_where(const edge_cell &cell)
{
    return fmt::format("edges / {} / {}", edge_half_name(cell.half), cell.name);
}

edge_judgement judge_edge(const report &run, const edge_cell &cell)
{
    if (cell.half == edge_half::sending) {
        for (const edge_sent &sent : run.edges.sent) {
            if (sent.name == cell.name)
                return judge_sent(sent, expected_of(run, cell, nullptr));
        }
    } else {
        for (const edge_read &read : run.edges.read) {
            if (read.name == cell.name) {
                bool text = false;
                return judge_read(read, expected_of(run, cell, &read), value_of(cell.name, &text));
            }
        }
    }
    edge_judgement j;
    j.expected = expected_text(expected_of(run, cell, nullptr));
    j.text = "not reached";
    return j;
}

edge_counts count_edges(const std::vector<report> &runs)
{
    edge_counts c;
    for (const report &run : runs) {
        if (!run.edges.present)
            continue;
        for (const edge_cell &cell : edge_cells()) {
            c.cells++;
            switch (judge_edge(run, cell).result) {
            case verdict::conforming:
                c.conforming++;
                break;
            case verdict::deviation:
                c.deviation++;
                break;
            case verdict::not_defined:
                c.notDefined++;
                break;
            default:
                c.notReached++;
                break;
            }
        }
    }
    return c;
}

} // namespace varnel_report
namespace varnel_report {

void append_edge_differences(const report &x64, const report &x86, std::vector<build_difference> *differences)
{
    if (!x64.edges.present && !x86.edges.present)
        return;
    for (const edge_cell &cell : edge_cells()) {
        const edge_judgement a = judge_edge(x64, cell);
        const edge_judgement b = judge_edge(x86, cell);
        if (a.text != b.text || a.result != b.result)
            differences->push_back({edge_where(cell), mark(a.result) + a.text, mark(b.result) + b.text});
    }
}

} // namespace varnel_report
