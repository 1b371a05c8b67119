// Reads a varnel report line by line into the model: the bindings, every
// failure with its records and the step it stood in, and the rows read back.
// A failure is tied to its step by where it stands among the report's own
// lines (banners, insert lines, headings, rows), never by the file its
// location line names. Lines end in LF or CRLF and may be of any length;
// anything varnel never prints is an error naming the file and line.
#include "conversion/report_lines.h"
#include "reading/line_prefix.h"
#include "reading/model.h"
#include "reading/row_forms.h"
#include "reading/sentinel_forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace varnel_report {

namespace {

// The longest message varnel prints: its buffer holds 512 characters.
constexpr size_t MAX_MESSAGE = 512;
// Unknown lines before any line of varnel's that make a file another
// program's output rather than a damaged report.
constexpr size_t UNKNOWN_LINES_OF_ANOTHER_PROGRAM = 3;
// Unknown lines named one by one; the rest are counted.
constexpr size_t UNKNOWN_LINES_NAMED = 10;

enum class number { ok, not_a_number, out_of_range };

number parse_int(std::string_view text, int *value)
{
    if (text.empty())
        return number::not_a_number;
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    auto [at, error] = std::from_chars(begin, end, *value);
    if (error == std::errc::result_out_of_range && at == end)
        return number::out_of_range;
    return error == std::errc() && at == end ? number::ok : number::not_a_number;
}

const std::string_view C_INSERT = LINE_C_INSERT;
const std::string_view C_INSERT_MIDDLE = LINE_C_INSERT_TYPE;
const std::string_view SQL_INSERT = LINE_SQL_INSERT;
const std::string_view SQL_TITLE = LINE_SQL_TITLE;
const std::string_view HEADING = LINE_FETCHING;
const std::string_view BANNER_TRUE = LINE_BANNER_TRUE;
const std::string_view BANNER_FALSE = LINE_BANNER_FALSE;
// The edge phase of varnel --edges, after the two phases: reading/edges.cpp
// reads its lines.
const std::string_view EDGE_BANNER = LINE_EDGE_BANNER;
// What varnel --portable prints after "connecting to": the SQL it sends.

// Whether a line can follow the last line of a diagnostic message: the
// start of any line varnel prints after one. An empty line counts only
// before a banner or the title of the SQL-type phase, which it precedes.
bool follows_a_message(const std::vector<std::string_view> &lines, size_t i)
{
    if (i >= lines.size())
        return true;
    std::string_view line = lines[i];
    if (line.empty())
        return i + 1 < lines.size() && (lines[i + 1].starts_with("===Bool value is ") || lines[i + 1] == SQL_TITLE ||
                                        lines[i + 1] == EDGE_BANNER);
    for (const std::string_view start : std::initializer_list<std::string_view>{
             LINE_COUNTER, LINE_DIAG_STATE, LINE_DIAG_LEFT_OUT, LINE_C_INSERT, "Inserting and fetching ", "Fetching ",
             "===Bool value is ", LINE_BUDGET, LINE_DISCONNECTING, LINE_EOD, PORTABLE_SQL}) {
        if (line.starts_with(start))
            return true;
    }
    for (std::string_view start :
         {SENTINELS_LINE, READ_PATH_LINE, GUARD_LINE, std::string_view(STOPPED_LINE),
          std::string_view(LINE_DESCRIBE_COUNTER), std::string_view(LINE_DESCRIBE_TYPE_ROW),
          std::string_view(LINE_DESCRIBE_COLUMN), std::string_view(LINE_DESCRIBE_PARAMETER),
          std::string_view(LINE_DESCRIBE_BUDGET), std::string_view(LINE_EXECUTION_PATH),
          std::string_view(LINE_PREPARE_FAILED), std::string_view(LINE_ARRAYS), std::string_view(LINE_ARRAY),
          std::string_view(LINE_BLOCK), std::string_view(LINE_READ_AS), std::string_view(LINE_READ_AS_HEADING)}) {
        if (line.starts_with(start))
            return true;
    }
    if (line.starts_with('(') && line.ends_with(')'))
        return true;
    return split_row(line).has_value();
}

// The signal of a crash line, "crashed: signal 11 during the last call".
std::optional<int> crash_signal(std::string_view line)
{
    if (!line.starts_with(LINE_CRASHED) || !line.ends_with(LINE_CRASHED_END))
        return std::nullopt;
    line.remove_prefix(std::string_view(LINE_CRASHED).size());
    line.remove_suffix(std::string_view(LINE_CRASHED_END).size());
    int number = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end != line.data() + line.size() || number <= 0)
        return std::nullopt;
    return number;
}

std::string step_words(unsigned steps)
{
    static const std::pair<unsigned, const char *> NAMES[] = {{step_setup, "setup"},
                                                              {step_connect, "connect"},
                                                              {step_statement, "statement handle"},
                                                              {step_create, "create"},
                                                              {step_bind, "bind"},
                                                              {step_insert, "insert"},
                                                              {step_read_back, "read-back"},
                                                              {step_delete, "delete"},
                                                              {step_drop, "drop"},
                                                              {step_teardown, "teardown"},
                                                              {step_lookup, "portable lookup"}};
    std::vector<std::string> names;
    for (const auto &[kind, name] : NAMES) {
        if ((steps & kind) != 0U)
            names.emplace_back(name);
    }
    if (names.empty())
        return "outside any call";
    std::string words = names.front();
    for (size_t i = 1; i < names.size(); i++)
        words += (i + 1 == names.size() ? " or " : ", ") + names[i];
    return words;
}

bool class_42(const failure &f)
{
    return f.sqlstate().starts_with("42");
}

// Hashes a name as a string or a view of one alike, so that a row's name is
// looked up without a copy.
struct name_hash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const
    {
        return std::hash<std::string_view>{}(name);
    }
};

// Where the parser stands: the calls whose failures the next lines report.
enum class region {
    before_connecting, // environment and connection handle
    after_connecting,  // connect, statement handle, the set-up's create
    no_call,           // between lines with no call between them
    c_binds,           // after a row's first piece: its two binds
    c_insert,          // after its indicator: the insert
    sql_before_insert, // after a step's first piece: create and two binds
    sql_insert,
    read_back, // after a read-back's heading
    teardown,  // after "disconnecting"
    ended,     // after "max errors, exiting"
};

// How a run of failures ends: the line that closes it decides which calls
// they can have been.
enum class closed_by { row, end_of_data, next_stage, end_of_run };

class parser {
public:
    parser(const std::string &label, const std::string &file)
    {
        run_.label = label;
        run_.file = file;
    }

    report parse(const std::string &text)
    {
        if (text.empty()) {
            error(1, "empty report");
            run_.cut = true;
            return run_;
        }
        if (size_t nul = text.find('\0'); nul != std::string::npos) {
            // Binary data that never began as a report (a program, an
            // archive) is no varnel report at all, rather than one cut
            // short with every cell not reached.
            if (!text.starts_with(LINE_CONNECTING))
                return unreadable_report(run_.label, run_.file,
                                         fmt::format("{}: not a varnel report: binary data", run_.file));
            error(line_of(text, nul), "not a text file: a NUL byte");
            run_.cut = true;
            return run_;
        }
        split(text);
        for (index_ = 0; index_ < lines_.size() && !notAReport_; index_++)
            read_line(lines_[index_]);
        if (notAReport_ || !recognised_)
            return unreadable_report(run_.label, run_.file, fmt::format("{}: not a varnel report", run_.file));

        close_failure();
        close_describe_failure();
        close_group(closed_by::end_of_run);
        name_lookups();
        run_.lines = lines_.size();
        if (unknownLines_ > UNKNOWN_LINES_NAMED)
            run_.errors.push_back(
                fmt::format("{}: {} more lines varnel never prints", run_.file, unknownLines_ - UNKNOWN_LINES_NAMED));
        if (!(run_.budgetEnded || run_.complete || run_.crashed) || !text.ends_with('\n') || cutInMessage_) {
            run_.cut = true;
            error(lines_.size(), "the report stops here, cut short");
        }
        return run_;
    }

private:
    static size_t line_of(const std::string &text, size_t offset)
    {
        return 1 +
               static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    }

    void split(const std::string &text)
    {
        lines_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        std::string_view rest = text;
        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }

    void error(size_t lineNumber, const std::string &what)
    {
        run_.errors.push_back(fmt::format("{}:{}: {}", run_.file, lineNumber, what));
    }

    size_t line_number() const
    {
        return index_ + 1;
    }

    void unknown(std::string_view line)
    {
        // A line whose number was out of range is named once, for that.
        if (rangeErrorLine_ == line_number())
            return;
        unknownLines_++;
        if (!recognised_ && unknownLines_ >= UNKNOWN_LINES_OF_ANOTHER_PROGRAM) {
            notAReport_ = true;
            return;
        }
        if (unknownLines_ <= UNKNOWN_LINES_NAMED)
            error(line_number(), fmt::format("varnel never prints this line: {}", line.substr(0, 80)));
    }

    // A number of a line varnel prints; one out of range is an input error.
    // Either way the line is not read: a value of it that is not the one
    // printed would be judged as though the driver had given it.
    std::optional<int> number_in(std::string_view text)
    {
        int value = 0;
        switch (parse_int(text, &value)) {
        case number::ok:
            return value;
        case number::out_of_range:
            if (rangeErrorLine_ != line_number())
                error(line_number(), fmt::format("number out of range: {}", text.substr(0, 40)));
            rangeErrorLine_ = line_number();
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    cell *current_cell()
    {
        return cell_ < run_.cells.size() ? &run_.cells[cell_] : nullptr;
    }

    pass *current_pass()
    {
        return phase_ == phase::c_type && !run_.passes.empty() ? &run_.passes.back() : nullptr;
    }

    // The cell of this pass of the C-type phase that a row's name names:
    // the first binding of that name.
    cell *c_cell_named(std::string_view name)
    {
        const auto found = passCells_.find(name);
        return found == passCells_.end() ? nullptr : &run_.cells[found->second];
    }

    // A row whose name the driver did not write, in a sentinel run: the
    // cell of the pass after the one of the row before, when it has no row
    // yet; the rows come back in the order of the inserts.
    cell *cell_after_last_row()
    {
        size_t next = passStart_;
        for (size_t i = passStart_; i < run_.cells.size(); i++) {
            if (!run_.cells[i].rows.empty())
                next = i + 1;
        }
        return next < run_.cells.size() && run_.cells[next].rows.empty() ? &run_.cells[next] : nullptr;
    }

    void close_failure()
    {
        if (open_) {
            group_.push_back(std::move(*open_));
            open_.reset();
        }
    }

    // The failures of one place: the i-th of n among the calls `slots` can
    // be any of the slots from i to i + (slots - n), fewer when another of
    // them is known by what it says.
    void assign_steps(const std::vector<unsigned> &slots, std::vector<failure> *failures)
    {
        const size_t n = failures->size();
        const size_t k = slots.size();
        if (n == 0)
            return;
        if (k == 0 || n > k) {
            unsigned any = 0;
            for (unsigned s : slots)
                any |= s;
            for (failure &f : *failures) {
                f.steps = any;
                f.step = step_words(any);
            }
            if (k == 0)
                error((*failures)[0].reportLine, "a failure where varnel makes no call");
            name_prepares(failures);
            return;
        }
        std::vector<size_t> lo(n);
        std::vector<size_t> hi(n);
        for (size_t i = 0; i < n; i++) {
            lo[i] = i;
            hi[i] = k - n + i;
        }
        // A create says what it is: a table that exists, or SQL refused.
        for (size_t j = 0; j < n; j++) {
            const failure &f = (*failures)[j];
            if (!(class_42(f) || f.says_table_exists()))
                continue;
            for (size_t s = lo[j]; s <= hi[j]; s++) {
                if (slots[s] != step_create)
                    continue;
                for (size_t i = 0; i < n; i++) {
                    if (i < j)
                        hi[i] = std::min(hi[i], s - (j - i));
                    else if (i > j)
                        lo[i] = std::max(lo[i], s + (i - j));
                }
                lo[j] = hi[j] = s;
                break;
            }
        }
        for (size_t i = 0; i < n; i++) {
            unsigned steps = 0;
            for (size_t s = lo[i]; s <= hi[i] && s < k; s++)
                steps |= slots[s];
            (*failures)[i].steps = steps;
            (*failures)[i].step = step_words(steps);
        }
        name_prepares(failures);
    }

    // A failure that "prepare failed, not executed" followed is the
    // statement's SQLPrepare: it keeps the steps of its statement, and says
    // "prepare".
    static void name_prepares(std::vector<failure> *failures)
    {
        for (failure &f : *failures) {
            if (f.prepare)
                f.step = "prepare";
        }
    }

    // The calls of the read-back and after it, for failures that no row
    // line claimed: the rest of the read-back, then the delete or drop, and
    // after the last step the teardown's free of the statement.
    std::vector<unsigned> trailing_slots(closed_by how) const
    {
        std::vector<unsigned> slots;
        if (!endOfData_ && rowsRead_ == 0)
            slots.push_back(step_read_back); // the select
        slots.push_back(step_read_back);     // the close
        slots.push_back(phase_ == phase::c_type ? step_delete : step_drop);
        if (how == closed_by::end_of_run)
            slots.push_back(step_teardown);
        return slots;
    }

    void place_in_cell_or_pass(cell *c, failure &&f)
    {
        if (c != nullptr) {
            c->failures.push_back(std::move(f));
        } else if (pass *p = current_pass()) {
            p->failures.push_back(std::move(f));
        } else {
            run_.unplaced.push_back(std::move(f));
        }
    }

    static void append(std::vector<failure> *to, std::vector<failure> *from)
    {
        to->insert(to->end(), std::make_move_iterator(from->begin()), std::make_move_iterator(from->end()));
    }

    // Closes the failures of the place the parser is leaving: names the
    // calls each may be and hands it to its cell, pass, set-up or teardown.
    void close_group(closed_by how, cell *rowCell = nullptr)
    {
        close_failure();
        if (how == closed_by::next_stage)
            end_read_back();
        std::vector<failure> failures;
        failures.swap(group_);
        if (failures.empty())
            return;
        switch (region_) {
        case region::before_connecting:
            // No "connecting to": any call of the set-up.
            assign_steps({step_setup, step_setup, step_setup, step_connect, step_statement, step_create}, &failures);
            append(&run_.setup, &failures);
            return;
        case region::after_connecting: {
            // After the notes of a portable run only the set-up's create is left.
            std::vector<unsigned> slots = lookupsSeen_
                                              ? std::vector<unsigned>{step_create}
                                              : std::vector<unsigned>{step_connect, step_statement, step_create};
            if (how == closed_by::end_of_run)
                slots.push_back(step_teardown);
            assign_steps(slots, &failures);
            append(&run_.setup, &failures);
            return;
        }
        case region::c_binds:
            assign_steps({step_bind, step_bind}, &failures);
            break;
        case region::c_insert:
        case region::sql_insert:
            assign_steps({step_insert}, &failures);
            break;
        case region::sql_before_insert:
            assign_steps({step_create, step_bind, step_bind}, &failures);
            break;
        case region::read_back:
            if (how == closed_by::row || how == closed_by::end_of_data) {
                assign_steps(std::vector<unsigned>(rowsRead_ == 0 ? 3 : 2, step_read_back), &failures);
                cell *c = phase_ == phase::sql_type ? current_cell() : rowCell;
                for (failure &f : failures)
                    place_in_cell_or_pass(c, std::move(f));
                return;
            }
            assign_steps(trailing_slots(how), &failures);
            for (failure &f : failures) {
                if (f.steps == step_teardown)
                    run_.teardown.push_back(std::move(f));
                else
                    place_in_cell_or_pass(phase_ == phase::sql_type ? current_cell() : nullptr, std::move(f));
            }
            return;
        case region::teardown:
            assign_steps({step_teardown, step_teardown, step_teardown}, &failures);
            append(&run_.teardown, &failures);
            return;
        case region::no_call:
        case region::ended:
            assign_steps({}, &failures);
            append(&run_.unplaced, &failures);
            return;
        }
        for (failure &f : failures)
            place_in_cell_or_pass(current_cell(), std::move(f));
    }

    // The failures before a "portable SQL: " line: the lookups', and before
    // the first such line the connect's and the statement handle's too. A
    // run without a connection says so in the calls after them: the driver
    // manager answers 08003 for the connection, or an invalid handle for
    // the statement. The failures up to that answer (two at most) are the
    // connect and the statement handle; without one, every failure is a
    // lookup's.
    void close_lookups()
    {
        close_failure();
        std::vector<failure> failures;
        failures.swap(group_);
        size_t handleCalls = 0;
        if (!lookupsSeen_) {
            auto invalid = std::find_if(failures.begin(), failures.end(), [](const failure &f) { return f.rc == -2; });
            auto unconnected = std::find_if(failures.begin(), failures.end(),
                                            [](const failure &f) { return f.sqlstate() == "08003"; });
            if (invalid != failures.end())
                handleCalls = static_cast<size_t>(invalid - failures.begin());
            else if (unconnected != failures.end())
                handleCalls = static_cast<size_t>(unconnected - failures.begin()) + 1;
            handleCalls = std::min<size_t>(handleCalls, 2);
        }
        lookupsSeen_ = true;
        std::vector<failure> handles(
            std::make_move_iterator(failures.begin()),
            std::make_move_iterator(failures.begin() + static_cast<std::ptrdiff_t>(handleCalls)));
        assign_steps({step_connect, step_statement}, &handles);
        append(&run_.setup, &handles);
        for (size_t i = handleCalls; i < failures.size(); i++) {
            failures[i].steps = step_lookup;
            failures[i].step = step_words(step_lookup);
            run_.setup.push_back(std::move(failures[i]));
        }
    }

    // Names the call of each failed lookup, once the notes say which
    // lookups left their default: the quote's (one call) or a type's
    // (SQLGetTypeInfo and the calls reading its answer, then the close: at
    // most two failures each), in the order varnel looks them up. As many
    // failures as lookups that kept their default pair off one to one.
    // Otherwise (a type the driver lists no row for keeps its default
    // without a failure, a failed close costs the next lookup too) each
    // names every lookup that the order allows.
    void name_lookups()
    {
        struct candidate {
            std::string call;
            size_t failures; // at most
        };
        std::vector<candidate> candidates;
        for (const std::string &line : run_.sqlDialect) {
            std::string_view note = std::string_view(line).substr(PORTABLE_SQL.size());
            const size_t blank = note.find(' ');
            if (blank == std::string_view::npos || !note.substr(blank + 1).starts_with("keeps "))
                continue;
            const std::string_view what = note.substr(0, blank);
            const std::string refusal = fmt::format("{}{} refused: ", PORTABLE_SQL, what);
            if (what == "w" || std::any_of(run_.sqlDialect.begin(), run_.sqlDialect.end(),
                                           [&](const std::string &l) { return l.starts_with(refusal); }))
                continue;
            if (what == "quote")
                candidates.push_back({"SQLGetInfo(SQL_IDENTIFIER_QUOTE_CHAR)", 1});
            else
                candidates.push_back({fmt::format("SQLGetTypeInfo({})", what), 2});
        }
        std::vector<failure *> lookups;
        for (failure &f : run_.setup) {
            if (f.steps == step_lookup)
                lookups.push_back(&f);
        }
        const size_t n = lookups.size();
        const size_t k = candidates.size();
        if (n == 0 || k == 0)
            return;
        // capacity[j]: how many failures the lookups before j can hold.
        std::vector<size_t> capacity(k + 1, 0);
        for (size_t j = 0; j < k; j++)
            capacity[j + 1] = capacity[j] + candidates[j].failures;
        if (capacity[k] < n)
            return;
        for (size_t i = 0; i < n; i++) {
            std::vector<std::string> calls;
            for (size_t j = 0; j < k; j++) {
                // i failures before it fit up to j, the n - i - 1 after it from j on.
                const bool before = capacity[j + 1] >= i + 1;
                const bool after = capacity[k] - capacity[j] >= n - i;
                const bool exact = n != k || i == j;
                if (before && after && exact)
                    calls.push_back(candidates[j].call);
            }
            std::string words;
            for (size_t c = 0; c < calls.size(); c++)
                words += (c == 0 ? "" : c + 1 == calls.size() ? " or " : ", ") + calls[c];
            if (!words.empty())
                lookups[i]->step = fmt::format("{} {}", step_words(step_lookup), words);
        }
    }

    // The read-back under way came to its end: its rows are all there.
    void end_read_back()
    {
        if (region_ != region::read_back)
            return;
        if (phase_ == phase::sql_type) {
            if (cell *c = current_cell())
                c->readBackEnded = true;
            return;
        }
        for (size_t i = passStart_; i < run_.cells.size(); i++)
            run_.cells[i].readBackEnded = true;
    }

    void start_cell(phase inPhase, std::string_view type)
    {
        cell c;
        c.inPhase = inPhase;
        c.truePass = truePass_;
        c.type = type;
        c.step = ++stepInPass_;
        run_.cells.push_back(c);
        cell_ = run_.cells.size() - 1;
        if (inPhase == phase::c_type)
            passCells_.emplace(run_.cells.back().type, cell_);
        if (inPhase == phase::c_type && truePass_ && run_.arrays.present) {
            arrayOfCell_.emplace(cell_, run_.arrays.inserts.size());
            run_.arrays.inserts.push_back({std::string(type), cell_, {}, false, false, {}, {}, {}, {}});
        }
    }

    // A row of a parameter array, "NAME FALSE" or "NAME NULL" in the TRUE
    // pass of the C-type phase, where NAME is a C type the pass sent as an
    // array: false for another row.
    bool add_array_row(const readback_row &row)
    {
        if (!run_.arrays.present || !truePass_ || row.marks.nameNotWritten)
            return false;
        const std::optional<array_row_name> parted = split_array_row_name(row.name);
        cell *c = parted ? c_cell_named(parted->cType) : nullptr;
        array_insert *a = c != nullptr ? array_of(static_cast<size_t>(c - run_.cells.data())) : nullptr;
        if (a == nullptr)
            return false;
        (parted->row == 1 ? a->falseRows : a->nullRows)
            .push_back({row.name, row.value, row.indicator, row.reportLine, row.marks});
        return true;
    }

    // The rest of a line after a binding's first piece: the indicator in
    // parentheses, or the report of a failed call.
    void rest_of_first_piece(std::string_view rest)
    {
        if (rest.empty())
            return; // cut right after the first piece
        read_line(rest);
    }

    // "buffer: %s \n": the message may run over several lines and hold
    // blanks at their ends. It ends at the first line ending in the blank
    // varnel adds that a line of the report follows. Nothing ends it within
    // a message's length: either the report is cut inside it (at_end) or
    // the line is no message of varnel's.
    enum class message_end { found, at_end, none };

    message_end find_message_end(size_t *end) const
    {
        size_t length = 0;
        for (size_t i = index_; i < lines_.size(); i++) {
            std::string_view line = i == index_ ? lines_[i].substr(8) : lines_[i];
            length += line.size() + (i == index_ ? 0 : 1);
            if (i > index_ && length > MAX_MESSAGE + 1)
                return message_end::none;
            if (line.ends_with(' ') && follows_a_message(lines_, i + 1)) {
                *end = i;
                return message_end::found;
            }
        }
        *end = lines_.size() - 1;
        return message_end::at_end;
    }

    void read_message(failure *f, std::string_view line)
    {
        std::string &message = f->records.back().message;
        size_t end = index_;
        message_end found = lines_[index_] == line ? find_message_end(&end) : message_end::none;
        if (found == message_end::none) {
            message = line.substr(8);
            if (message.ends_with(' '))
                message.pop_back();
            else
                error(line_number(), "a message that does not end in the blank varnel prints after it");
            return;
        }
        for (size_t i = index_; i <= end; i++) {
            if (i > index_)
                message += '\n';
            message += i == index_ ? lines_[i].substr(8) : lines_[i];
        }
        if (found == message_end::found)
            message.pop_back();
        else
            cutInMessage_ = true;
        index_ = end;
    }

    // The lines of the report of the failure f, when there is one; false
    // when the line is none of them.
    bool read_failure_line(failure *f, std::string_view line)
    {
        if (f == nullptr)
            return false;
        std::string_view rest = line;
        if (consume(&rest, LINE_CHECK)) {
            if (rest == LINE_CHECK_ERROR)
                f->rc = -1;
            else if (rest == LINE_CHECK_INVALID_HANDLE)
                f->rc = -2;
            else if (rest == LINE_CHECK_WITH_INFO)
                f->rc = 1;
            else if (rest == LINE_CHECK_NO_DATA)
                f->rc = 100;
            else if (consume(&rest, LINE_CHECK_OTHER)) {
                std::optional<int> rc = number_in(rest);
                if (!rc)
                    return false;
                f->rc = *rc;
            } else {
                return false;
            }
            return true;
        }
        if (consume(&rest, LINE_LOCATION)) {
            size_t from = rest.find(LINE_LOCATION_FILE);
            size_t at = rest.rfind(LINE_LOCATION_LINE);
            if (from == std::string_view::npos || at == std::string_view::npos || at < from + 21)
                return false;
            std::string_view lineText = rest.substr(at + 8);
            if (lineText != "#" && (lineText.empty() || !std::all_of(lineText.begin(), lineText.end(),
                                                                     [](char c) { return c >= '0' && c <= '9'; })))
                return false;
            std::optional<int> rc = number_in(rest.substr(0, from));
            if (!rc)
                return false;
            f->rc = *rc;
            f->file = rest.substr(from + 21, at - from - 21);
            f->line = lineText;
            return true;
        }
        if (consume(&rest, LINE_DIAG_STATE)) {
            f->records.push_back({std::string(rest), 0, {}});
            return true;
        }
        if (f->records.empty())
            return false;
        if (consume(&rest, LINE_DIAG_NATIVE)) {
            // A code out of range is named as an input error, and left out.
            std::optional<int> native = number_in(rest);
            f->records.back().native = native;
            return native || rangeErrorLine_ == line_number();
        }
        if (line.starts_with(LINE_DIAG_MESSAGE)) {
            read_message(f, line);
            return true;
        }
        if (consume(&rest, LINE_DIAG_LEFT_OUT)) {
            if (!f->recordsLeftOut.empty() || (rest != "unknown" && !parsed_number<int>(rest)))
                return false;
            f->recordsLeftOut = rest;
            return true;
        }
        return false;
    }

    void read_line(std::string_view line)
    {
        if (line.empty())
            return;
        if (region_ == region::ended) {
            unknown(line);
            return;
        }
        if (read_describe_line(line))
            return;
        // A row line's read of x as SQL_C_DEFAULT, taken off: the rest is
        // the row line as a run without --describe prints it.
        if (run_.describe.present) {
            if (std::optional<split_default> parted = take_default_field(line)) {
                if (std::optional<parsed_row> row = split_row(parted->row)) {
                    parted->read.rowName = row->name;
                    parted->read.reportLine = line_number();
                    // The FALSE and NULL rows of the TRUE pass's parameter
                    // arrays are the Arrays section's, not the pass's.
                    const bool arrayRow =
                        run_.arrays.present && phase_ == phase::c_type && truePass_ &&
                        (row->name.ends_with(LINE_ARRAY_ROW_FALSE) || row->name.ends_with(LINE_ARRAY_ROW_NULL));
                    if (described_read *read = current_read(); read != nullptr && !arrayRow)
                        read->defaults.push_back(std::move(parted->read));
                    line = parted->row;
                }
            }
        }
        if (read_prepare_failed(line))
            return;
        if (line.starts_with(HEADING) && (phase_ || inEdges_))
            start_read(line.substr(HEADING.size()));
        if (run_.arrays.present && read_arrays_line(line))
            return;
        if (read_edge_line(line))
            return;
        if (read_as_line(line))
            return;
        std::string_view rest = line;
        if (consume(&rest, LINE_COUNTER)) {
            std::optional<int> counter = number_in(rest);
            // A counter out of range, named as an input error, still opens
            // its failure: the counter is no cell's value.
            if (counter || rangeErrorLine_ == line_number()) {
                recognised_ = true;
                close_failure();
                open_ = failure{};
                open_->counter = counter.value_or(0);
                open_->reportLine = line_number();
                return;
            }
        }
        if (read_failure_line(open_ ? &*open_ : nullptr, line)) {
            recognised_ = true;
            return;
        }
        // Anything else ends the report of a failure.
        close_failure();
        if (read_structure(line))
            recognised_ = true;
        else
            unknown(line);
    }

    // "prepare failed, not executed" in a run with --prepare: the failure
    // just reported was the statement's SQLPrepare. In the edge phase the
    // value's line that follows gives the prepare's result itself. False
    // when the line is not that one.
    bool read_prepare_failed(std::string_view line)
    {
        if (line != LINE_PREPARE_FAILED || run_.executionPath == DIRECT_EXECUTION)
            return false;
        recognised_ = true;
        if (inEdges_)
            return true;
        close_failure();
        if (!group_.empty())
            group_.back().prepare = true;
        return true;
    }

    // A read-back begins: the descriptions that follow are its own.
    void start_read(std::string_view sqlType)
    {
        readHeadings_++;
        readPlace_ = inEdges_                    ? read_place::edges
                     : phase_ == phase::sql_type ? read_place::sql_type
                                                 : read_place::c_type;
        readType_ = sqlType;
        if (run_.arrays.present)
            run_.arrays.reads.push_back({readPlace_, truePass_, std::string(sqlType), {}, false});
    }

    // The block read under way: after a heading, up to its EOD.
    block_read *open_block_read()
    {
        if (run_.arrays.reads.empty() || run_.arrays.reads.back().ended)
            return nullptr;
        if (!inEdges_ && region_ != region::read_back)
            return nullptr;
        return &run_.arrays.reads.back();
    }

    // The array of the cell under way, in the TRUE pass of the C-type phase.
    array_insert *array_of(size_t cellIndex)
    {
        const auto found = arrayOfCell_.find(cellIndex);
        return found == arrayOfCell_.end() ? nullptr : &run_.arrays.inserts[found->second];
    }

    // The lines of --arrays in the phases and the edge phase: the
    // "array:" line after a parameter array's insert and its guards, the
    // "block:" line of each fetch and the bit guard after a row. None of
    // them places the failures before it but the "array:" line, which ends
    // its insert's. The rows and the EOD of a block read are counted into
    // it and read on as ever: false for them, as for every other line.
    bool read_arrays_line(std::string_view line)
    {
        std::string_view rest = line;
        if (line == LINE_ARRAY_CHILD_NOT_CONNECTED && phase_ == phase::c_type && truePass_ &&
            !run_.arrays.childNotConnected) {
            // The failures before it are the child's set-up, which is the
            // pass's; its rows then go one by one.
            close_failure();
            std::vector<failure> failures;
            failures.swap(group_);
            assign_steps({step_setup, step_setup, step_setup, step_connect, step_statement}, &failures);
            if (pass *p = current_pass())
                append(&p->failures, &failures);
            else
                append(&run_.unplaced, &failures);
            run_.arrays.childNotConnected = true;
            return true;
        }
        if (consume(&rest, LINE_ARRAY_CHILD_LOST)) {
            array_insert *a = phase_ == phase::c_type && region_ == region::c_insert ? array_of(cell_) : nullptr;
            if (a == nullptr || a->line || a->crashed || a->childLost || rest.empty())
                return false;
            close_group(closed_by::next_stage);
            a->childLost = std::string(rest);
            return true;
        }
        if (consume(&rest, LINE_ARRAY)) {
            array_insert *a = phase_ == phase::c_type && region_ == region::c_insert ? array_of(cell_) : nullptr;
            std::optional<status_line> read = read_status_line(rest);
            if (a == nullptr || a->line || !read)
                return false;
            close_group(closed_by::next_stage);
            read->reportLine = line_number();
            a->line = std::move(*read);
            return true;
        }
        if (rest.starts_with(GUARD_LINE) && phase_ == phase::c_type && region_ == region::c_insert) {
            array_insert *a = array_of(cell_);
            std::optional<std::string_view> guarded = guard_line_type(line);
            if (a == nullptr || !a->line || !guarded || *guarded != a->cType)
                return false;
            close_group(closed_by::next_stage);
            (line.starts_with(LINE_GUARD LINE_GUARD_NAME) ? a->nameGuard : a->valuesGuard) = true;
            return true;
        }
        block_read *read = open_block_read();
        if (read == nullptr)
            return false;
        if (consume(&rest, LINE_BLOCK)) {
            std::optional<status_line> fetched = read_status_line(rest);
            if (!fetched)
                return false;
            close_failure();
            fetched->reportLine = line_number();
            read->fetches.push_back({std::move(*fetched), 0, {}});
            return true;
        }
        if (read->fetches.empty())
            return false;
        if (std::optional<std::string_view> name = bit_guard_name(line)) {
            close_failure();
            read->fetches.back().bitGuards.emplace_back(*name);
            return true;
        }
        if (line == LINE_EOD)
            read->ended = true;
        else if (split_row(line))
            read->fetches.back().rows++;
        return false;
    }

    // The descriptions of the read-back under way, begun on its first line
    // of them; null before any heading.
    described_read *current_read()
    {
        if (readHeadings_ == 0)
            return nullptr;
        if (describedHeading_ != readHeadings_) {
            described_read read;
            read.place = readPlace_;
            read.truePass = truePass_;
            read.sqlType = readType_;
            run_.describe.reads.push_back(std::move(read));
            describedHeading_ = readHeadings_;
        }
        return &run_.describe.reads.back();
    }

    void close_describe_failure()
    {
        if (describeOpen_) {
            describeOpen_->step = "describe";
            run_.describeFailures.push_back(std::move(*describeOpen_));
            describeOpen_.reset();
        }
    }

    // The lines of --describe: the describe calls' own failures, the type
    // info, the descriptions of x and of parameter 2. None of them ends or
    // places a failure of the run's other calls: those stay open across
    // them. False when the line is none of them.
    bool read_describe_line(std::string_view line)
    {
        std::string_view rest = line;
        if (connecting_ && consume(&rest, LINE_DESCRIBE_COUNTER)) {
            if (std::optional<int> counter = number_in(rest)) {
                close_failure();
                close_describe_failure();
                describeOpen_ = failure{};
                describeOpen_->counter = *counter;
                describeOpen_->reportLine = line_number();
                describe_run &d = run_.describe;
                d.failures = *counter;
                if (d.present && !d.typeInfoEnded && !phase_)
                    (d.allTypesListed ? d.columnTypeInfoFailed : d.bitTypeInfoFailed) = true;
                recognised_ = true;
                return true;
            }
            return false;
        }
        if (describeOpen_) {
            if (read_failure_line(&*describeOpen_, line))
                return true;
            close_describe_failure();
        }
        describe_run &d = run_.describe;
        if (connecting_ && line == LINE_DESCRIBE_BUDGET) {
            close_failure();
            d.budgetSpent = true;
            return true;
        }
        rest = line;
        // The type info, after the notes of the modes and before the phases.
        if (connecting_ && !phase_ && !inEdges_ && consume(&rest, LINE_DESCRIBE_TYPE_INFO)) {
            close_failure();
            if (!d.present && rest == "SQL_BIT") {
                d.present = true;
                return true;
            }
            if (d.present && !d.allTypesListed && rest.ends_with(LINE_DESCRIBE_TYPE_INFO_ALL)) {
                d.allTypesListed = true;
                rest.remove_suffix(std::string_view(LINE_DESCRIBE_TYPE_INFO_ALL).size());
                d.bitColumnType = rest;
                return true;
            }
            return false;
        }
        if (!d.present)
            return false;
        if (!phase_ && line == LINE_DESCRIBE_TYPE_INFO_END && !d.typeInfoEnded) {
            close_failure();
            d.typeInfoEnded = true;
            return true;
        }
        if (!phase_ && !d.typeInfoEnded && consume(&rest, LINE_DESCRIBE_TYPE_ROW)) {
            std::optional<type_info_row> row = read_type_info_row(rest);
            if (!row)
                return false;
            close_failure();
            row->reportLine = line_number();
            (d.allTypesListed ? d.columnTypeInfo : d.bitTypeInfo).push_back(std::move(*row));
            return true;
        }
        rest = line;
        if (consume(&rest, LINE_DESCRIBE_COLUMN)) {
            std::optional<described_read> description = read_column_description(rest);
            described_read *read = current_read();
            if (!description || read == nullptr || read->described)
                return false;
            close_failure();
            description->place = read->place;
            description->truePass = read->truePass;
            description->sqlType = read->sqlType;
            description->defaults = std::move(read->defaults);
            description->reportLine = line_number();
            *read = std::move(*description);
            return true;
        }
        rest = line;
        if (phase_ && !inEdges_ && consume(&rest, LINE_DESCRIBE_PARAMETER)) {
            std::optional<described_parameter> parameter = read_parameter_description(rest);
            std::optional<described_parameter> &slot = *phase_ == phase::c_type ? d.cTypeParameter : d.sqlTypeParameter;
            if (!parameter || slot)
                return false;
            close_failure();
            parameter->reportLine = line_number();
            slot = std::move(*parameter);
            return true;
        }
        return false;
    }

    // The edge phase runs from its banner, after the two phases, to
    // "disconnecting"; the call before it is the last step's drop.
    bool read_edge_line(std::string_view line)
    {
        if (!inEdges_ && line == EDGE_BANNER && phase_ == phase::sql_type && !run_.complete) {
            close_failure();
            close_group(closed_by::next_stage);
            region_ = region::no_call;
            inEdges_ = true;
            edges_.run = &run_.edges;
            edges_.sentinels = run_.sentinels;
        }
        if (!inEdges_ || line == LINE_DISCONNECTING)
            return false;
        recognised_ = true;
        if (!edges_.read(line, line_number()))
            unknown(line);
        return true;
    }

    // The "Read as" reads of --all-types, after the TRUE pass's read-back
    // of the C-type phase. A failure among them is left to the failure
    // lines, and belongs with the delete's after them to the pass.
    bool read_as_line(std::string_view line)
    {
        if (!run_.allTypes || phase_ != phase::c_type || !truePass_)
            return false;
        if (line == LINE_READ_AS_HEADING && !run_.readAs.present && !readAsOpen_) {
            recognised_ = true;
            run_.readAs.present = true;
            readAsOpen_ = true;
            return true;
        }
        if (!readAsOpen_ || !read_read_as_line(line, line_number(), run_.sentinels, &run_.readAs))
            return false;
        recognised_ = true;
        readAsOpen_ = !run_.readAs.ended;
        return true;
    }

    // The lines of the run's own course; false when the line is none.
    bool read_structure(std::string_view line)
    {
        std::string_view rest = line;
        if (consume(&rest, LINE_CONNECTING) && !connecting_ && phase_ == std::nullopt) {
            close_failure();
            std::vector<failure> failures;
            failures.swap(group_);
            assign_steps({step_setup, step_setup, step_setup}, &failures);
            append(&run_.setup, &failures);
            connecting_ = true;
            run_.dataSource = rest;
            region_ = region::after_connecting;
            return true;
        }
        // Notes on the SQL, kept as they are. The failures before one are
        // the lookups'.
        if (connecting_ && !phase_ && line.starts_with(PORTABLE_SQL)) {
            close_lookups();
            run_.sqlDialect.emplace_back(line);
            return true;
        }
        if (connecting_ && !phase_ && read_mode_line(line, &run_))
            return true;
        if (std::optional<std::string_view> guarded = guard_line_type(line);
            guarded && (region_ == region::c_insert || region_ == region::sql_insert)) {
            // The SQL-type phase guards its SQL_C_BIT value, and each phase
            // the name of its type.
            cell *c = current_cell();
            const bool sqlValue = c != nullptr && c->inPhase == phase::sql_type && *guarded == "SQL_C_BIT";
            if (c == nullptr || (c->type != *guarded && !sqlValue))
                return false;
            close_group(closed_by::next_stage);
            c->guardOverwritten = true;
            return true;
        }
        if (line == BANNER_TRUE || line == BANNER_FALSE) {
            close_group(closed_by::next_stage);
            if (!phase_)
                phase_ = phase::c_type;
            truePass_ = line == BANNER_TRUE;
            stepInPass_ = 0;
            cell_ = static_cast<size_t>(-1);
            passStart_ = run_.cells.size();
            passCells_.clear();
            if (phase_ == phase::c_type)
                run_.passes.push_back({truePass_, {}, {}, 0});
            region_ = region::no_call;
            return true;
        }
        if (line == SQL_TITLE) {
            close_group(closed_by::next_stage);
            phase_ = phase::sql_type;
            expectRule_ = true;
            region_ = region::no_call;
            return true;
        }
        if (expectRule_ && line == std::string(63, '-')) {
            expectRule_ = false;
            return true;
        }
        if (phase_ == phase::sql_type && consume(&rest, SQL_INSERT))
            return sql_first_piece(rest);
        if (phase_ == phase::c_type && consume(&rest, C_INSERT))
            return c_first_piece(rest);
        if (line.starts_with('(') && line.ends_with(')') &&
            (region_ == region::c_binds || region_ == region::sql_before_insert)) {
            if (!number_in(line.substr(1, line.size() - 2)))
                return false;
            close_group(closed_by::next_stage);
            region_ = region_ == region::c_binds ? region::c_insert : region::sql_insert;
            return true;
        }
        if (line == LINE_FETCHING_PASS && phase_ == phase::c_type && region_ == region::c_insert) {
            close_group(closed_by::next_stage);
            region_ = region::no_call;
            return true;
        }
        if (consume(&rest, HEADING) && phase_) {
            close_group(closed_by::next_stage);
            region_ = region::read_back;
            rowsRead_ = 0;
            endOfData_ = false;
            if (*phase_ == phase::sql_type) {
                if (cell *c = current_cell())
                    c->readBack = true;
            } else {
                for (size_t i = passStart_; i < run_.cells.size(); i++)
                    run_.cells[i].readBack = true;
            }
            return true;
        }
        if (region_ == region::read_back && !endOfData_) {
            if (std::optional<parsed_row> row = split_row(line))
                return add_row(*row);
            if (line == LINE_EOD) {
                close_group(closed_by::end_of_data);
                end_read_back();
                endOfData_ = true;
                return true;
            }
            if (line == STOPPED_LINE) {
                close_group(closed_by::end_of_data);
                end_read_back();
                endOfData_ = true;
                if (phase_ == phase::sql_type) {
                    if (cell *c = current_cell())
                        c->stoppedAfterRows = true;
                } else if (pass *p = current_pass()) {
                    p->stoppedAfterRows = true;
                }
                return true;
            }
        }
        if (std::optional<int> signalNumber = crash_signal(line)) {
            // In the TRUE pass of an arrays run the crash is the child's
            // that sent the array: the run goes on. Anywhere else it ended.
            array_insert *a = phase_ == phase::c_type && region_ == region::c_insert ? array_of(cell_) : nullptr;
            if (a != nullptr && !a->line && !a->crashed) {
                close_group(closed_by::next_stage);
                a->crashed = signalNumber;
                return true;
            }
            if (array_insert *next = child_crash_before_a_line(); next != nullptr) {
                close_group(closed_by::next_stage);
                next->crashed = signalNumber;
                return true;
            }
            // A crash in the child's connect, before any array.
            if (run_.arrays.present && phase_ == phase::c_type && truePass_ && index_ + 1 < lines_.size() &&
                lines_[index_ + 1] == LINE_ARRAY_CHILD_NOT_CONNECTED)
                return true;
            close_group(closed_by::end_of_run);
            run_.crashed = signalNumber;
            region_ = region::ended;
            return true;
        }
        if (line == LINE_BUDGET) {
            close_group(closed_by::end_of_run);
            run_.budgetEnded = true;
            region_ = region::ended;
            return true;
        }
        if (line == LINE_DISCONNECTING && !run_.complete) {
            end_read_back();
            close_group(closed_by::end_of_run);
            run_.complete = true;
            region_ = region::teardown;
            return true;
        }
        return false;
    }

    // A child's crash that no insert line stands before: a line it had
    // half printed went with it. Its array is the first, in the order the
    // children send them, after the last one that has its line or its
    // crash; none outside the TRUE pass of an --arrays run.
    array_insert *child_crash_before_a_line()
    {
        if (!run_.arrays.present || phase_ != phase::c_type || !truePass_ || run_.arrays.childNotConnected)
            return nullptr;
        std::vector<array_insert> &inserts = run_.arrays.inserts;
        size_t next = 0;
        for (size_t i = 0; i < inserts.size(); i++) {
            if (inserts[i].line || inserts[i].crashed || inserts[i].childLost)
                next = i + 1;
        }
        if (next >= inserts.size() || !run_.cells[inserts[next].cell].rows.empty())
            return nullptr;
        return &inserts[next];
    }

    bool c_first_piece(std::string_view rest)
    {
        size_t middle = rest.find(C_INSERT_MIDDLE);
        if (middle == std::string_view::npos)
            return false;
        std::string_view type = rest.substr(0, middle);
        std::string_view after = rest.substr(middle + C_INSERT_MIDDLE.size());
        size_t blank = after.find(' ');
        if (blank == std::string_view::npos || !number_in(after.substr(0, blank)))
            return false;
        close_group(closed_by::next_stage);
        start_cell(phase::c_type, type);
        region_ = region::c_binds;
        rest_of_first_piece(after.substr(blank + 1));
        return true;
    }

    bool sql_first_piece(std::string_view rest)
    {
        // "%d type %s orind %d "
        size_t typeAt = rest.find(" type ");
        size_t orindAt = rest.find(" orind ");
        if (typeAt == std::string_view::npos || orindAt == std::string_view::npos || orindAt < typeAt)
            return false;
        std::string_view after = rest.substr(orindAt + 7);
        size_t blank = after.find(' ');
        if (!number_in(rest.substr(0, typeAt)) || blank == std::string_view::npos || !number_in(after.substr(0, blank)))
            return false;
        close_group(closed_by::next_stage);
        start_cell(phase::sql_type, rest.substr(typeAt + 6, orindAt - typeAt - 6));
        region_ = region::sql_before_insert;
        rest_of_first_piece(after.substr(blank + 1));
        return true;
    }

    bool add_row(const parsed_row &parsed)
    {
        std::optional<row_fields> fields =
            decode_row_fields(parsed.name, parsed.value, parsed.indicator, run_.sentinels);
        if (!fields)
            return false;
        std::optional<int> value = fields->marks.valueNotWritten ? 0 : number_in(fields->value);
        std::optional<int> indicator = fields->marks.indicatorNotWritten ? 0 : number_in(fields->indicator);
        if ((!value || !indicator) && rangeErrorLine_ == line_number()) {
            // The row of a cell, whose numbers can't be read: the cell says
            // so, and holds no value the report did not give.
            cell *c = phase_ == phase::c_type ? c_cell_named(parsed.name) : current_cell();
            if (c != nullptr && c->type == parsed.name && c->unreadableRow == 0)
                c->unreadableRow = line_number();
            return true;
        }
        if (!value || !indicator)
            return false;
        readback_row row{std::string(parsed.name), *value, *indicator, line_number(), fields->marks};
        cell *owner = nullptr;
        if (phase_ == phase::c_type) {
            // A row whose name is unwritten finds its cell by the order of
            // the rows, which a pass of parameter arrays does not keep.
            const bool byOrder = row.marks.nameNotWritten && !(run_.arrays.present && truePass_);
            owner = byOrder ? cell_after_last_row() : row.marks.nameNotWritten ? nullptr : c_cell_named(parsed.name);
            close_group(closed_by::row, owner);
            if (pass *p = current_pass()) {
                p->rowsReadBack++;
                if (owner == nullptr && !add_array_row(row))
                    p->strayRows.push_back(row);
            }
        } else {
            close_group(closed_by::row);
            if (cell *c = current_cell()) {
                if (c->type == parsed.name)
                    owner = c;
                else
                    c->strayRows.push_back(row);
            }
        }
        if (owner != nullptr)
            owner->rows.push_back(row);
        rowsRead_++;
        return true;
    }

    report run_;
    std::vector<std::string_view> lines_;
    size_t index_ = 0;
    size_t rangeErrorLine_ = 0; // the line of the last number out of range
    bool connecting_ = false;
    std::optional<phase> phase_;
    bool truePass_ = true;
    bool expectRule_ = false;
    int stepInPass_ = 0;
    size_t cell_ = static_cast<size_t>(-1);
    size_t passStart_ = 0;
    // The cells of this pass of the C-type phase by type, the first of a
    // name (a row's name finds its cell in constant time).
    std::unordered_map<std::string, size_t, name_hash, std::equal_to<>> passCells_;
    bool lookupsSeen_ = false; // a "portable SQL: " line came
    region region_ = region::before_connecting;
    size_t rowsRead_ = 0;
    bool endOfData_ = false;
    std::optional<failure> open_;
    std::vector<failure> group_;
    bool recognised_ = false;
    bool notAReport_ = false;
    bool cutInMessage_ = false;
    size_t unknownLines_ = 0;
    bool inEdges_ = false;
    edge_reader edges_;
    bool readAsOpen_ = false; // after the "Read as" heading, up to its end
    // The read-backs' headings so far, and the last one's place: the
    // descriptions after a heading are its read-back's.
    size_t readHeadings_ = 0;
    size_t describedHeading_ = 0;
    read_place readPlace_ = read_place::c_type;
    std::string readType_;
    std::optional<failure> describeOpen_; // a failed describe call's report under way
    // The parameter array of each cell of the TRUE pass that has one.
    std::unordered_map<size_t, size_t> arrayOfCell_;
};

} // namespace

std::string failure::sqlstate() const
{
    return records.empty() ? std::string() : records.front().sqlstate;
}

bool failure::says_table_exists() const
{
    if (sqlstate() == "42S01" || sqlstate() == "42P07")
        return true;
    return std::any_of(records.begin(), records.end(),
                       [](const diag_record &r) { return r.message.find("already exists") != std::string::npos; });
}

report parse_report(const std::string &label, const std::string &file, const std::string &text)
{
    parser p(label, file);
    return p.parse(text);
}

report unreadable_report(const std::string &label, const std::string &file, const std::string &reason)
{
    report run;
    run.label = label;
    run.file = file;
    run.unreadable = true;
    run.errors.push_back(reason);
    return run;
}

} // namespace varnel_report
