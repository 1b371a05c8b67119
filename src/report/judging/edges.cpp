// The edge values judged by the reference's rule book: what each value
// sent or stored must give, and whether the run's lines show that. A
// SQLSTATE counts wherever it stands among a call's records; one of class
// 22 counts only with SQL_ERROR, as an error that leaves no row.
#include "judging/edges.h"

#include "conversion/edge_values.h"
#include "conversion/reference_rules.h"
#include "conversion/report_lines.h"
#include "judging/summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace varnel_report {

namespace {

// Builds the cells in a fixed order: the sends first, then the columns' literals. Each cell's name
// is the key by which judge_edge finds the run's line, so the names have to be formatted exactly
// as the report names them. The name buffer is reused from cell to cell, which works because each
// cell keeps its own string.
std::vector<edge_cell> make_cells(bool allTypes)
{
    std::vector<edge_cell> cells;
    char name[EDGE_NAME_SIZE] = "";
    for (const edge_send &send : edge_sends) {
        format_send_name(name, sizeof name, send);
        cells.push_back({edge_half::sending, name, send.cType, send.value, edge_value_is_null(send.value)});
    }
    for (const edge_send &send : more_edge_sends) {
        // The further types go between the usual sends and the columns, so asking for them shifts
        // the reading cells back but leaves their names as they are.
        if (!allTypes)
            break;
        format_send_name(name, sizeof name, send);
        cells.push_back({edge_half::sending, name, send.cType, send.value, edge_value_is_null(send.value)});
    }
    for (const edge_column &column : edge_columns) {
        for (const char *literal : column.literals) {
            // A null pointer ends a column's literals early, so a column with fewer values than
            // the array holds adds no empty cells.
            if (literal == nullptr)
                break;
            char value[EDGE_NAME_SIZE] = "";
            literal_value(value, sizeof value, literal);
            format_edge_name(name, sizeof name, column.sqlName, value, edge_value_is_text(column.sqlType));
            const bool null = edge_value_is_null(literal);
            cells.push_back({edge_half::reading, name, column.sqlType, value, null});
            // A stored NULL is read twice and gives two cells with the same type and value. Only
            // the suffix on the name tells them apart, and without it judge_edge would take the
            // first line for both.
            if (null)
                cells.push_back({edge_half::reading, std::string(name) + LINE_EDGE_NO_INDICATOR, column.sqlType, value,
                                 true, true});
        }
    }
    return cells;
}

// What the reference expects of a value converted to a bit: the SQLSTATE
// ("" for none) and, where it passes or is truncated, the bit.
struct expectation {
    // When this is false, the judges stop at "not defined" and use neither the SQLSTATE nor the
    // bit.
    bool defined = true;
    std::string sqlstate;
    std::optional<int> bit;
    std::string page;
};

// Sorts the value into a class, looks up the rule for direction, family and class, and turns that
// rule into an expectation. The way the value is read depends on the family, because the same text
// means different things as a C number, as bytes and as characters.
expectation expect(conversion_direction direction, conversion_family family, const std::string &value)
{
    double number = 0.0;
    // A number sent is the C value its text stands for (NaN, the
    // infinities); binary data is judged by its length; anything else as
    // the reference reads character data.
    value_class valueClass = value_any;
    if (direction == c_to_sql && family == family_numeric) {
        number = std::strtod(value.c_str(), nullptr);
        valueClass = class_of_number(number);
    } else if (direction == c_to_sql && family == family_binary) {
        unsigned char bytes[8] = {};
        const std::size_t length = binary_edge_bytes(value.c_str(), bytes, sizeof bytes);
        valueClass = class_of_binary(length);
        // Only a value of exactly one byte has a number to compare. For any other length the
        // number stays 0 and the class, taken from the length, decides.
        number = length == 1 ? bytes[0] : 0;
    } else {
        valueClass = class_of_text(value.c_str(), &number);
    }
    // The rule is used without a null check, so the table has to hold one for every direction,
    // family and class that can come up here.
    const reference_rule *rule = rule_for(direction, family, valueClass);
    expectation e{rule->defined, rule->sqlstate, std::nullopt, rule->page};
    // The bit is set only where data arrives, either converted or truncated: 0.5 under a
    // truncating rule gives 0. Errors get no bit, which the judges use to tell an error from a
    // truncation. It also keeps the cast away from values that a rule refuses, since a NaN or an
    // infinity has no int value.
    if (rule->defined && (e.sqlstate.empty() || rule->truncates))
        e.bit = static_cast<int>(std::trunc(number));
    return e;
}

// The NULL rule of a NULL cell.
const null_rule *null_rule_of(const edge_cell &cell)
{
    // withoutIndicator counts only for the reading half, because the sending half is decided
    // first.
    return null_rule_for(cell.half == edge_half::sending ? null_sent
                         : cell.withoutIndicator         ? null_read_without_indicator
                                                         : null_read);
}

expectation expected_of(const edge_cell &cell)
{
    // The expectation of a NULL has no bit. expected_text would word it as "0, no SQLSTATE", so
    // judge_edge takes its words from null_expected_text instead.
    if (cell.null) {
        const null_rule *rule = null_rule_of(cell);
        return {true, rule->sqlstate, std::nullopt, rule->page};
    }
    // typeCode is a C type in the sending half and a SQL type in the reading half, so each half
    // must use its own family function.
    if (cell.half == edge_half::sending)
        return expect(c_to_sql, family_of_c_type(cell.typeCode), cell.value);
    return expect(sql_to_c, family_of_sql_type(cell.typeCode), cell.value);
}

// What a NULL cell expects, in the words of its rule: "NULL, no SQLSTATE"
// sent, "SQL_NULL_DATA, no SQLSTATE" read, "22002" read without an
// indicator.
std::string null_expected_text(const null_rule &rule)
{
    // A rule's SQLSTATE comes first; storesNull picks the words only for rules that have none.
    if (rule.sqlstate[0] != '\0')
        return rule.sqlstate;
    return rule.storesNull ? "NULL, no SQLSTATE" : "SQL_NULL_DATA, no SQLSTATE";
}

// Gives "22003" for an error, "01S07, 0" for a truncation and "1, no SQLSTATE" for a plain
// conversion. An undefined conversion is answered first, whatever its other fields hold.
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

bool has_state(const std::vector<std::string> &states, const std::string &state)
{
    // Looks through all the records, because a driver may put another SQLSTATE before the expected
    // one.
    return std::find(states.begin(), states.end(), state) != states.end();
}

// A call's answer in words where it left no SQLSTATE: its return code.
std::string answer_without_state(int rc)
{
    // The callers come here only with an empty list of SQLSTATEs, which is why the words for
    // SQL_ERROR and SQL_SUCCESS_WITH_INFO can say that none was given.
    switch (rc) {
    case -2:
        return "SQL_INVALID_HANDLE";
    case -1:
        return "SQL_ERROR without a SQLSTATE";
    case 0:
        return "SQL_SUCCESS";
    case 1:
        return "SQL_SUCCESS_WITH_INFO without a SQLSTATE";
    case 2:
        return "SQL_STILL_EXECUTING";
    case 99:
        return "SQL_NEED_DATA";
    case 100:
        return "SQL_NO_DATA";
    default:
        return fmt::format("rc {}", rc);
    }
}

// The SQLSTATEs of a call, joined: "22003", "01000 and 01S07"; or its
// answer where it has none.
std::string states_text(const std::vector<std::string> &states, int rc);

// "SQLSTATE 22003" or "SQLSTATEs 01000 and 01S07", or the answer without one.
std::string sqlstate_words(const std::vector<std::string> &states, int rc)
{
    // Tested here as well as in states_text, so that the word "SQLSTATE" is not put before the
    // name of a return code.
    if (states.empty())
        return answer_without_state(rc);
    return fmt::format("SQLSTATE{} {}", states.size() == 1 ? "" : "s", states_text(states, rc));
}

std::string states_text(const std::vector<std::string> &states, int rc)
{
    if (states.empty())
        return answer_without_state(rc);
    std::string text;
    // The last separator is " and ", the earlier ones ", ": three states give "A, B and C", two
    // give "A and B".
    for (size_t i = 0; i < states.size(); i++)
        text += (i == 0 ? "" : i + 1 == states.size() ? " and " : ", ") + states[i];
    return text;
}

std::string state_or_none(const std::string &sqlstate)
{
    return sqlstate.empty() ? "no SQLSTATE" : sqlstate;
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // A text of blanks alone has no first character to keep and becomes empty. Only blanks are
    // cut, so tabs and other control characters stay visible in the output.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// A text read of a column as its value: a number where it is a numeric
// literal, or where it is the one byte 0x00 or 0x01 that some drivers
// hand over for a bit read as text.
std::optional<double> number_in_text(const std::string &text)
{
    // Tested before class_of_text, which takes a C string and would see the byte 0x00 as an empty
    // text. The digit "0" is another byte and goes on to the numeric reading below.
    if (text.size() == 1 && (text[0] == '\0' || text[0] == '\1'))
        return text[0] == '\1' ? 1.0 : 0.0;
    double number = 0.0;
    if (class_of_text(text.c_str(), &number) == value_not_numeric)
        return std::nullopt;
    return number;
}

// A text as a cell shows it: printable, other bytes as \xNN.
std::string shown_text(const std::string &text)
{
    std::string shown;
    for (char c : text) {
        // Through unsigned char, a byte such as 0xE9 compares as 233 and not as a negative number,
        // and prints as \xE9.
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte > 0x7E ? fmt::format("\\x{:02X}", byte) : std::string(1, c);
    }
    return shown;
}

// What a text field says the column holds: "stored 2", "stored NULL",
// "its text not read (07006)".
std::string stored_words(const text_field &stored)
{
    switch (stored.kind) {
    case text_field::null:
        return "stored NULL";
    case text_field::not_read:
        return fmt::format("its text not read ({})", states_text(stored.sqlstates, stored.rc));
    default:
        if (std::optional<double> n = number_in_text(stored.value))
            return fmt::format("stored {}", *n);
        return fmt::format("stored '{}'", shown_text(stored.value));
    }
}

// The value sent's row as the run shows it: the column's text where it
// was read, else the SQL_C_BIT read-back; "" when no row came back.
std::string row_words(const edge_sent &sent)
{
    std::string words;
    if (sent.stored)
        words = stored_words(*sent.stored);
    else if (sent.readBack)
        words = fmt::format("read back {}", *sent.readBack);
    // A failed or empty read-back is added after the column's text where there is one, so the
    // row's words show both. The failure may have come without a SQLSTATE, which state_or_none
    // puts into words.
    if (sent.readBackFailed)
        words += fmt::format("{}its read-back failed with {}", words.empty() ? "" : ", ",
                             state_or_none(*sent.readBackFailed));
    else if (sent.readBack && sent.readBackMarks.valueNotWritten)
        words += fmt::format("{}its SQL_C_BIT read wrote no value", words.empty() ? "" : ", ");
    return words;
}

// The value the sent row holds: its text's number, else the bit read back.
std::optional<double> stored_value(const edge_sent &sent)
{
    // Once there is a text field it alone decides: NULL, an unread text or a text that is no
    // number gives no value, even if a bit was read back.
    if (sent.stored)
        return sent.stored->kind == text_field::text ? number_in_text(sent.stored->value) : std::nullopt;
    // The bit counts only if the driver wrote it and the read succeeded; otherwise the number is
    // not something the driver handed over.
    if (sent.readBack && !sent.readBackMarks.valueNotWritten && !sent.readBackFailed)
        return *sent.readBack;
    return std::nullopt;
}

bool row_came_back(const edge_sent &sent)
{
    // A row whose text could not be read still counts as a row, since judge_sent must know that
    // something was stored after an expected error. A failed read-back with neither field set does
    // not count.
    return sent.stored.has_value() || sent.readBack.has_value();
}

// The text of what happened is built first, so undefined conversions show it too. After that the
// order decides: not defined, then overwritten guard bytes, then a conversion expected to pass,
// then an expected error.
edge_judgement judge_sent(const edge_sent &sent, const expectation &e, const std::string &sentValue)
{
    edge_judgement j;
    j.expected = expected_text(e);
    j.page = e.page;
    // Only 0 (SQL_SUCCESS) and 1 (SQL_SUCCESS_WITH_INFO) count as accepted; 2, 99 and 100 are
    // failures here just as the negative codes are. A failed bind is a failure whatever rc holds.
    const bool failed = sent.bindFailed || sent.rc < 0 || sent.rc >= 2;
    const std::string states = states_text(sent.sqlstates, sent.rc);
    const std::string row = row_came_back(sent) ? row_words(sent) : "no row read back";
    if (sent.bindFailed)
        j.text = fmt::format("bind {}", states);
    else if (failed)
        j.text = row_came_back(sent) ? fmt::format("{}, but {}", states, row) : states;
    else
        j.text = sent.sqlstates.empty() ? fmt::format("accepted, {}", row)
                                        : fmt::format("{} with SQL_SUCCESS_WITH_INFO, accepted, {}", states, row);
    if (sent.guardOverwritten)
        j.text += ", guard overwritten";
    if (!e.defined) {
        j.result = verdict::not_defined;
        return j;
    }
    if (sent.guardOverwritten) {
        j.result = verdict::deviation;
        j.finding = fmt::format("{}: a parameter's guard bytes overwritten", j.text);
        j.cause = "guard overwritten";
        return j;
    }
    // To conform, the call has to succeed without any SQLSTATE and the stored number has to equal
    // the bit. An empty stored_value never equals the expected one, so a row that is missing, NULL
    // or not a number deviates. With 1 expected, a column holding 2 deviates too.
    if (e.sqlstate.empty()) {
        // Converted: the row must be stored with the bit.
        if (!failed && sent.sqlstates.empty() && stored_value(sent) == std::optional<double>(e.bit.value_or(0))) {
            j.result = verdict::conforming;
            return j;
        }
        j.result = verdict::deviation;
        if (failed) {
            j.finding = fmt::format("refused with {}, expected it stored as {}", states, e.bit.value_or(0));
            j.cause = j.finding;
        } else {
            // The finding names the value sent and the row seen, while the cause leaves both out
            // so that cells failing in the same way share one cause.
            j.finding = fmt::format("accepted {}, {}, expected {}", sentValue, row, e.bit.value_or(0));
            j.cause = sent.sqlstates.empty() ? fmt::format("accepted, not stored as {}", e.bit.value_or(0))
                                             : fmt::format("accepted with {}, expected no SQLSTATE", states);
        }
        return j;
    }
    // An error of class 22: SQL_ERROR, the SQLSTATE among the records, no row.
    if (!sent.bindFailed && sent.rc == -1 && has_state(sent.sqlstates, e.sqlstate) && !row_came_back(sent)) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    // Accepted where an error was due. A warning that carries the right SQLSTATE ends here as
    // well, because the row was still stored.
    if (!failed) {
        j.finding =
            sent.sqlstates.empty()
                ? fmt::format("accepted {}, {}; expected {}", sentValue, row, e.sqlstate)
                : fmt::format("{} with SQL_SUCCESS_WITH_INFO, the row accepted ({}); expected {} with SQL_ERROR",
                              states, row, e.sqlstate);
        j.cause = sent.sqlstates.empty()
                      ? fmt::format("accepted, expected {}", e.sqlstate)
                      : fmt::format("{} with SQL_SUCCESS_WITH_INFO, expected {} with SQL_ERROR", states, e.sqlstate);
    } else if (row_came_back(sent) && has_state(sent.sqlstates, e.sqlstate)) {
        // The refusal gave the right SQLSTATE, but a row exists all the same, and an error of this
        // kind must leave none.
        j.finding = fmt::format("refused with {}, yet a row came back ({})", states, row);
        j.cause = fmt::format("refused with {}, yet a row stored", e.sqlstate);
    } else {
        // A refusal at the bind deviates even with the expected SQLSTATE, because the error
        // belongs to the insert; the words say where it came.
        j.finding = sent.bindFailed
                        ? fmt::format("bind refused with {}, expected {} at the insert", states, e.sqlstate)
                        : fmt::format("{}, expected {}", sqlstate_words(sent.sqlstates, sent.rc), e.sqlstate);
        j.cause = j.finding;
    }
    return j;
}

// What the column's text says of the literal stored in it: nothing
// (explained, the same value), another value its type explains (an
// integer column rounds 0.5), or a value it can't explain.
struct column_holds {
    bool explained = true;
    std::optional<double> otherValue; // the value it holds, where the type explains another
    std::string shown;                // the text, trimmed and printable
};

// Compares the column's own text with the literal, so that judge_read can tell a wrong read from a
// column that never held the value. Character columns are compared as text, the others as numbers.
column_holds what_the_column_holds(const edge_cell &cell, const text_field &stored)
{
    column_holds holds;
    // A NULL or an unread text says nothing against the literal, so the result stays explained and
    // the read is judged by the literal itself.
    if (stored.kind != text_field::text)
        return holds;
    const std::string text =
        family_of_sql_type(cell.typeCode) == family_character ? stored.value : trimmed(stored.value);
    holds.shown = shown_text(trimmed(text));
    if (family_of_sql_type(cell.typeCode) == family_character) {
        // A CHAR column pads with blanks; anything else is another text.
        std::string unpadded = text;
        // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased. Leading blanks are kept: " 1 " matches " 1" but not "1".
        unpadded.erase(unpadded.find_last_not_of(' ') + 1);
        std::string literal = cell.value;
        literal.erase(literal.find_last_not_of(' ') + 1);
        holds.explained = unpadded == literal;
        return holds;
    }
    double literal = 0.0;
    const bool literalIsNumber = class_of_text(cell.value.c_str(), &literal) != value_not_numeric;
    std::optional<double> held = number_in_text(text);
    // Outside the character columns both sides must be numbers; if either is not, there is nothing
    // to compare and the column is unexplained.
    if (!held || !literalIsNumber) {
        holds.explained = false;
        return holds;
    }
    if (*held == literal)
        return holds;
    // An integer column may round either way, so 1.5 may be held as 1 or 2. For a whole literal
    // floor and ceil are the literal itself, so a 3 held for 2 is not explained.
    if (integer_sql_type(cell.typeCode) && (*held == std::floor(literal) || *held == std::ceil(literal))) {
        holds.otherValue = *held;
        return holds;
    }
    holds.explained = false;
    return holds;
}

edge_judgement judge_read(const edge_read &read, const edge_cell &cell)
{
    edge_judgement j;
    const expectation literal = expected_of(cell);
    // Worked out before the expectation, which depends on it. If 0.5 went into an integer column
    // that now shows 1, the read is judged as a read of 1 and no truncation is expected of it.
    const column_holds holds = what_the_column_holds(cell, read.stored);
    // A column that holds another value its type explains is read as that.
    const expectation e =
        holds.otherValue ? expect(sql_to_c, family_of_sql_type(cell.typeCode), fmt::format("{}", *holds.otherValue))
                         : literal;
    j.expected = expected_text(e);
    j.page = e.page;
    // The note goes into the text and the finding but not into the cause, so that cells with
    // different contents can still share a cause.
    std::string note;
    if (holds.otherValue)
        note = fmt::format(" (the column holds {})", holds.shown);
    else if (!holds.explained)
        note = fmt::format(" (the column holds '{}')", holds.shown);
    else if (read.stored.kind == text_field::not_read)
        note = fmt::format(" (its text not read: {})", states_text(read.stored.sqlstates, read.stored.rc));
    else if (read.stored.kind == text_field::null)
        note = " (the column holds NULL)";
    const bool failed = read.rc < 0 || read.rc >= 2;
    std::string value;
    if (read.marks.valueNotWritten)
        value = "value not written";
    else
        value = fmt::format("read {}{}", read.value,
                            read.secondByte ? fmt::format(" and a second byte {}", *read.secondByte) : "");
    if (read.marks.indicatorNotWritten)
        value += ", indicator not written";
    else if (read.marks.indicatorLow32)
        value += fmt::format(", indicator {} in its low 32 bits only", read.indicator);
    const std::string states = states_text(read.sqlstates, read.rc);
    // For a failed call the value and indicator are left out of the text, because an expected
    // error is judged by its return code and SQLSTATE alone.
    if (failed)
        j.text = states;
    else if (read.sqlstates.empty())
        j.text = value;
    else
        j.text = fmt::format("{}, {}", states, value);
    j.text += note;
    if (!e.defined) {
        j.result = verdict::not_defined;
        return j;
    }
    // The value is right only if one byte was written, it equals the bit, and the whole indicator
    // was written as 1, the length of that byte. A correct bit with a second byte or a
    // half-written indicator does not pass.
    const bool valueRight = !read.marks.valueNotWritten && !read.secondByte && !read.marks.indicatorNotWritten &&
                            !read.marks.indicatorLow32 && e.bit && read.value == *e.bit && read.indicator == 1;
    // There are three ways to be right. "1, no SQLSTATE" needs success, no records and the value;
    // "01S07, 0" needs rc 1, that SQLSTATE and the value; "22003" needs rc -1 and that SQLSTATE,
    // whatever the buffer holds.
    bool answerRight = false;
    if (e.sqlstate.empty())
        answerRight = !failed && read.sqlstates.empty() && valueRight;
    else if (e.bit) // truncated: SQL_SUCCESS_WITH_INFO with the data
        answerRight = read.rc == 1 && has_state(read.sqlstates, e.sqlstate) && valueRight;
    else
        answerRight = read.rc == -1 && has_state(read.sqlstates, e.sqlstate);
    // A right answer is not enough if the column holds something its type does not explain,
    // because the read was then not a read of this cell's value.
    if (answerRight && holds.explained) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    if (!holds.explained) {
        // The type is the cell's name up to its first blank, so a name starting "SQL_CHAR " gives
        // "SQL_CHAR". This branch returns before the note is added below, since j.text already
        // contains it.
        j.finding = fmt::format("the column holds '{}', which a {} column does not make of {}; {}", holds.shown,
                                cell.name.substr(0, cell.name.find(' ')), cell.value, j.text);
        j.cause = fmt::format("the column holds another value than was stored");
        return j;
    }
    // Empty for other return codes, but the branches that print it run only when the call did not
    // fail, which leaves 0 and 1.
    const std::string rcName = read.rc == 0 ? "SQL_SUCCESS" : read.rc == 1 ? "SQL_SUCCESS_WITH_INFO" : "";
    // True when the return code and SQLSTATE fit the expectation, so that what is wrong must be
    // the value or the indicator.
    const bool rightAnswer =
        e.sqlstate.empty() ? read.sqlstates.empty() : e.bit && read.rc == 1 && has_state(read.sqlstates, e.sqlstate);
    if (!failed && rightAnswer) {
        j.finding = fmt::format("{} with indicator {}, expected {}", value, read.indicator, j.expected);
        j.cause = read.sqlstates.empty() ? fmt::format("read another value, expected {}", j.expected)
                                         : fmt::format("{}, read another value, expected {}", states, j.expected);
    } else if (!failed && has_state(read.sqlstates, e.sqlstate)) {
        j.finding = fmt::format("{} with {}, {}; expected {} with SQL_ERROR", states, rcName, value, e.sqlstate);
        j.cause = fmt::format("{} with {}, expected {} with SQL_ERROR", states, rcName, e.sqlstate);
    } else if (!failed && read.sqlstates.empty()) {
        // Success without any record where a SQLSTATE was due, as in "read 2 with SQL_SUCCESS".
        j.finding = fmt::format("{} with {}, expected {}", value, rcName, j.expected);
        j.cause = fmt::format("read with {}, expected {}", rcName, state_or_none(e.sqlstate));
    } else {
        // What is left are failed calls and successes with a SQLSTATE other than the expected one.
        j.finding = fmt::format("{}, expected {}", sqlstate_words(read.sqlstates, read.rc), j.expected);
        j.cause = fmt::format("{}, expected {}", sqlstate_words(read.sqlstates, read.rc), state_or_none(e.sqlstate));
    }
    j.finding += note;
    return j;
}

// The words of a SQL_C_BIT read's value and indicator: "value not
// written", "read 0", and the indicator unless the read had none.
std::string null_read_words(const edge_read &read)
{
    std::string words = read.marks.valueNotWritten ? "value not written" : fmt::format("read {}", read.value);
    if (read.secondByte)
        words += fmt::format(" and a second byte {}", *read.secondByte);
    // Such a read passed no indicator pointer, so there is nothing to say about one.
    if (read.withoutIndicator)
        return words;
    if (read.marks.indicatorNotWritten)
        return words + ", indicator not written";
    return words +
           fmt::format(", indicator {}{}", read.indicator, read.marks.indicatorLow32 ? " in its low 32 bits only" : "");
}

// A NULL sent as SQL_NULL_DATA: accepted with no SQLSTATE, its row NULL
// (its text read NULL, or where that was not read, its SQL_C_BIT read's
// indicator SQL_NULL_DATA).
edge_judgement judge_null_sent(const edge_sent &sent, const null_rule &rule)
{
    edge_judgement j;
    j.expected = null_expected_text(rule);
    j.page = rule.page;
    const bool failed = sent.bindFailed || sent.rc < 0 || sent.rc >= 2;
    const std::string states = states_text(sent.sqlstates, sent.rc);
    const std::string row = row_came_back(sent) ? row_words(sent) : "no row read back";
    if (sent.bindFailed)
        j.text = fmt::format("bind {}", states);
    else if (failed)
        j.text = states;
    else
        j.text = sent.sqlstates.empty() ? fmt::format("accepted, {}", row)
                                        : fmt::format("{} with SQL_SUCCESS_WITH_INFO, accepted, {}", states, row);
    if (sent.guardOverwritten)
        j.text += ", guard overwritten";
    // The column's text decides where there is one. Otherwise the read-back must have succeeded
    // and written its indicator, which is compared with the one the rule for reading a NULL names.
    const bool storedNull = sent.stored
                                ? sent.stored->kind == text_field::null
                                : sent.readBack && !sent.readBackFailed && !sent.readBackMarks.indicatorNotWritten &&
                                      sent.readBackIndicator == null_rule_for(null_read)->indicator;
    if (!failed && sent.sqlstates.empty() && storedNull == rule.storesNull && !sent.guardOverwritten) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    // Overwritten guard bytes are named before anything else, even if the NULL was also refused or
    // stored wrongly.
    if (sent.guardOverwritten) {
        j.finding = fmt::format("{}: a parameter's guard bytes overwritten", j.text);
        j.cause = "guard overwritten";
    } else if (failed) {
        j.finding =
            fmt::format("{} refused with {}, expected it stored as NULL", sent.bindFailed ? "bind" : "NULL", states);
        j.cause = j.finding;
    } else if (!sent.sqlstates.empty()) {
        j.finding = fmt::format("NULL accepted with {}, expected no SQLSTATE", states);
        j.cause = j.finding;
    } else {
        j.finding = fmt::format("NULL accepted, {}; expected NULL", row);
        j.cause = "a NULL sent not stored as NULL";
    }
    return j;
}

// A stored NULL read as SQL_C_BIT. With an indicator: no SQLSTATE, the
// indicator SQL_NULL_DATA, the value left alone. Without one: 22002 with
// SQL_ERROR, the value left alone.
edge_judgement judge_null_read(const edge_read &read, const null_rule &rule)
{
    edge_judgement j;
    j.expected = null_expected_text(rule);
    j.page = rule.page;
    const bool failed = read.rc < 0 || read.rc >= 2;
    const std::string states = states_text(read.sqlstates, read.rc);
    const std::string value = null_read_words(read);
    std::string note;
    if (read.stored.kind == text_field::text)
        note = fmt::format(" (the column holds '{}')", shown_text(trimmed(read.stored.value)));
    // A failed read that left the value alone shows only its SQLSTATEs; a number written despite
    // the failure is shown too. The test relies on the opening words of null_read_words, so the
    // two must change together.
    if (failed)
        j.text = value.starts_with("value not written") ? states : fmt::format("{}, {}", states, value);
    else
        j.text = read.sqlstates.empty() ? value : fmt::format("{}, {}", states, value);
    j.text += note;
    const bool valueAlone = read.marks.valueNotWritten && !read.secondByte;
    // Gathers everything wrong, since one read can fail on both the value and the answer. The part
    // about the value must come first, because the cause below cuts wrong[0] off.
    std::vector<std::string> wrong;
    if (!valueAlone && !rule.writesValue)
        wrong.push_back(read.marks.valueNotWritten
                            ? "wrote a second byte into the value of a NULL"
                            : fmt::format("wrote {} into the value of a NULL, expected it left alone", read.value));
    // With no SQLSTATE due, a failed call is reported only as failed. For a successful one the
    // records and the indicator are checked separately and may each add a part.
    if (rule.sqlstate[0] == '\0') {
        if (failed)
            wrong.push_back(fmt::format("{}, expected SQL_NULL_DATA", sqlstate_words(read.sqlstates, read.rc)));
        else if (!read.sqlstates.empty())
            wrong.push_back(
                fmt::format("{} with a NULL, expected no SQLSTATE", sqlstate_words(read.sqlstates, read.rc)));
        if (!failed &&
            (read.marks.indicatorNotWritten || read.marks.indicatorLow32 || read.indicator != rule.indicator))
            wrong.push_back(read.marks.indicatorNotWritten
                                ? "no indicator written for a NULL, expected SQL_NULL_DATA (-1)"
                                : fmt::format("indicator {} for a NULL, expected SQL_NULL_DATA ({})", read.indicator,
                                              rule.indicator));
    } else if (read.rc != -1 || !has_state(read.sqlstates, rule.sqlstate)) {
        const std::string rcName = read.rc == 0 ? "SQL_SUCCESS" : read.rc == 1 ? "SQL_SUCCESS_WITH_INFO" : "";
        if (!failed && has_state(read.sqlstates, rule.sqlstate))
            wrong.push_back(
                fmt::format("{} with {}, expected {} with SQL_ERROR", rule.sqlstate, rcName, rule.sqlstate));
        else if (!failed && read.sqlstates.empty())
            wrong.push_back(fmt::format("{} without an indicator pointer, expected {}", rcName, rule.sqlstate));
        else
            wrong.push_back(fmt::format("{}, expected {}", sqlstate_words(read.sqlstates, read.rc), rule.sqlstate));
    }
    if (wrong.empty()) {
        j.result = verdict::conforming;
        return j;
    }
    j.result = verdict::deviation;
    for (const std::string &part : wrong) {
        j.finding += (j.finding.empty() ? "" : "; ") + part;
    }
    // The cause: the finding without the value or indicator written.
    j.cause = valueAlone          ? j.finding
              : wrong.size() == 1 ? "wrote the value of a NULL"
                                  : "wrote the value of a NULL; " + j.finding.substr(wrong[0].size() + 2);
    j.finding += note;
    return j;
}

} // namespace

// Both lists are built on the first call and last as long as the program, so references to them
// stay valid. Which one is returned follows the switch at the time of the call, and assess turns
// it on when it meets a run with all types.
const std::vector<edge_cell> &edge_cells()
{
    static const std::vector<edge_cell> cells = make_cells(false);
    static const std::vector<edge_cell> allCells = make_cells(true);
    return all_types_rows() ? allCells : cells;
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

// Finds the run's line by the cell's name within its half, and the first match is judged. NULL
// cells go to judges of their own, because their rules speak of indicators and untouched values
// and not of a bit.
edge_judgement judge_edge(const report &run, const edge_cell &cell)
{
    if (cell.half == edge_half::sending) {
        for (const edge_sent &sent : run.edges.sent) {
            if (sent.name == cell.name)
                return cell.null ? judge_null_sent(sent, *null_rule_of(cell))
                                 : judge_sent(sent, expected_of(cell), cell.value);
        }
    } else {
        for (const edge_read &read : run.edges.read) {
            if (read.name == cell.name)
                return cell.null ? judge_null_read(read, *null_rule_of(cell)) : judge_read(read, cell);
        }
    }
    // No line matched. The result keeps its default of not_reached, and the expectation is still
    // filled in so that the cell can show what was due.
    edge_judgement j;
    const expectation e = expected_of(cell);
    j.expected = cell.null ? null_expected_text(*null_rule_of(cell)) : expected_text(e);
    j.page = e.page;
    j.text = "not reached";
    return j;
}

edge_counts count_edges(const std::vector<report> &runs)
{
    edge_counts c;
    for (const report &run : runs) {
        // A run without the phase is passed over; otherwise all its cells would count as not
        // reached.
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

void append_edge_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared)
{
    // If only one run has the phase, its cells are still listed, with the other side shown as "not
    // reached". Rows are added for equal results too, after whatever the vector already holds.
    if (!first.edges.present && !second.edges.present)
        return;
    for (const edge_cell &cell : edge_cells()) {
        const edge_judgement a = judge_edge(first, cell);
        const edge_judgement b = judge_edge(second, cell);
        compared->push_back({edge_where(cell), a.result, a.text, b.result, b.text});
    }
}

} // namespace varnel_report
