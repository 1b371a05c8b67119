// Reads a varnel report line by line into the model: the bindings, every
// failure with its records and the step it stood in, and the rows read back.
// Anything varnel never prints is an error naming the file and line.
#include "report_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>

namespace varnel_report {

namespace {

// How far the current binding has come, which place_failure uses to name the step of a failure. A
// binding line sets before_insert, the indicator in parentheses sets inserted, the lines that
// announce a fetch set reading, and "EOD" sets read.
enum class stage { before_insert, inserted, reading, read };

// A state machine over the lines of one report. A failure spans several lines, so it is collected
// in pending_ and filed by place_failure once a line shows that it is over. Where it goes depends
// on the phase, the stage and the source file it names. Read failures of the C-type phase wait in
// unplacedReads_ for the row they belong to. Nothing is reset between calls, so one object parses
// one report.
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
            size_t lineNumber =
                1 +
                static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
            error(lineNumber, "not a text file: a NUL byte");
            run_.cut = true;
            return run_;
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            lineNumber_++;
            // While a message is open its lines are taken as they are. Passed to read_line, an
            // empty line would be dropped and other text reported as unknown.
            if (inMessage_) {
                continue_message(line);
                continue;
            }
            read_line(line);
        }
        // The order matters: filing the last failure may put it among the waiting reads, and
        // flushing then moves it to the pass failures. The other way round it would be lost.
        place_failure();
        flush_reads();
        run_.lines = lineNumber_;
        bool ended = run_.budgetEnded || run_.complete;
        // getline returns a last line the same way with or without its line break, so the raw text
        // is checked. Even a report with a proper closing line counts as cut when that break is
        // absent.
        if (!ended || inMessage_ || text.back() != '\n') {
            run_.cut = true;
            error(lineNumber_, "the report stops here, cut short");
        }
        return run_;
    }

private:
    void error(size_t lineNumber, const std::string &what)
    {
        run_.errors.push_back(fmt::format("{}:{}: {}", run_.file, lineNumber, what));
    }

    cell *current_cell()
    {
        // The cell is held as an index because adding cells can move the vector and leave a
        // pointer dangling. The start value is the largest size_t, which is never below the size
        // and so means no cell.
        return cell_ < run_.cells.size() ? &run_.cells[cell_] : nullptr;
    }

    // Read failures of the C-type phase that no row line claimed.
    void flush_reads()
    {
        for (const failure &f : unplacedReads_)
            run_.passFailures.push_back(f);
        unplacedReads_.clear();
    }

    void start_cell(phase inPhase, const std::string &type)
    {
        // Reads still waiting belong to what came before this binding, so they are filed before a
        // later row could claim them.
        flush_reads();
        cell c;
        c.inPhase = inPhase;
        c.truePass = truePass_;
        c.type = type;
        // The count is raised before use, so the first type of a pass gets step 1.
        c.step = ++stepInPass_;
        run_.cells.push_back(c);
        cell_ = run_.cells.size() - 1;
        stage_ = stage::before_insert;
    }

    // The rest of a line after a binding's first piece: the indicator in
    // parentheses, or the report of a failed call.
    void rest_of_insert_line(const std::string &rest)
    {
        if (rest.empty())
            return; // cut right after the first piece
        // For a line ending in "orind 4 (4)" the rest is "(4)", which is read like a line of its
        // own and marks the cell as inserted. The line number stays the same, so errors still name
        // the right line.
        read_line(rest);
    }

    failure *open_failure()
    {
        // The pointer is good only until place_failure empties pending_.
        return pending_ ? &*pending_ : nullptr;
    }

    void place_failure()
    {
        if (!pending_)
            return;
        // The failure is copied out first, because the reset destroys the one held.
        failure f = *pending_;
        pending_.reset();
        const bool inMain = f.file.ends_with("harness/main.cpp");
        // Before the first banner there is no phase, and any failure counts as setup. Once a phase
        // is known, failures from the main file belong to the teardown.
        if (inMain || phase_ == std::nullopt) {
            f.step = phase_ ? "teardown" : "setup";
            (phase_ ? run_.teardown : run_.setup).push_back(f);
            return;
        }
        cell *c = current_cell();
        const bool inReadback = f.file.ends_with("conversion/readback.cpp");
        // The source file decides before the stage does, so a failure from the read-back code is
        // named so even if the stage says otherwise.
        if (inReadback) {
            f.step = "read-back";
        } else if (stage_ == stage::before_insert) {
            f.step = "before insert";
        } else if (stage_ == stage::inserted) {
            f.step = "insert";
        } else {
            f.step = *phase_ == phase::c_type ? "delete" : "drop";
        }
        // In the C-type phase the rows are fetched for a whole pass, so the current cell is merely
        // the last one bound. Read and delete failures must not be charged to it.
        if (*phase_ == phase::c_type && (inReadback || f.step == "delete")) {
            // Tied to the row whose line follows, if one does.
            if (inReadback && stage_ == stage::reading) {
                unplacedReads_.push_back(f);
            } else {
                // Earlier waiting reads go first, which keeps the failures in the order of the
                // report.
                flush_reads();
                run_.passFailures.push_back(f);
            }
            return;
        }
        // A failure after a banner but before any binding has no cell and is kept with the pass.
        if (c != nullptr)
            c->failures.push_back(f);
        else
            run_.passFailures.push_back(f);
    }

    void continue_message(const std::string &line)
    {
        // getline removed the line break, so it is put back. The lines "a" and "b " after an open
        // message add "a" and "b" on lines of their own, and the closing blank is dropped.
        message_ += '\n';
        if (line.ends_with(' ')) {
            message_ += line.substr(0, line.size() - 1);
            finish_message();
        } else {
            message_ += line;
        }
    }

    void finish_message()
    {
        if (failure *f = open_failure(); f != nullptr && !f->records.empty())
            f->records.back().message = message_;
        message_.clear();
        inMessage_ = false;
    }

    // The lines that make up a failure are tested first and return early. Whatever is left closes
    // the open failure and is then tested as normal output. A line such as "SQLSTATE: ..." with no
    // failure open falls through all tests and ends as an error.
    void read_line(const std::string &line)
    {
        static const std::regex connecting(R"(connecting to (.*))");
        static const std::regex banner(R"(===Bool value is (TRUE|FALSE)===)");
        static const std::regex cInsert(R"(Inserting c type (\S+) SQL type SQL_BIT orind (-?[0-9]+) (.*))");
        static const std::regex sqlInsert(
            R"(Inserting c type SQL_C_BIT SQL val ([0-9]+) type (\S+) orind (-?[0-9]+) (.*))");
        static const std::regex indicator(R"(\((-?[0-9]+)\))");
        static const std::regex counter(R"(error counter: ([0-9]+))");
        // The odd blanks in two of these names are part of the printed text. The comparisons that
        // set rc repeat them and must change together with this pattern.
        static const std::regex checkError(
            R"(check_error> (SQL_ERROR|SQL_INVALID HANDLE | SQL_SUCCESS_WITH_INFO|SQL_NO_DATA_FOUND|Received rc from api rc=(-?[0-9]+)))");
        static const std::regex location(R"(return code = (-?[0-9]+) reported from file: (.*), line: (#|[0-9]+))");
        static const std::regex sqlstate(R"(SQLSTATE: (.*))");
        static const std::regex native(R"(Native Error Code: (-?[0-9]+))");
        static const std::regex heading(R"(Fetching c type SQL_C_BIT SQL type (\S+))");
        static const std::regex rowLine(R"((.*): x is <([0-9]+)> with orind (-?[0-9]+))");
        std::smatch m;

        if (line.empty())
            return;
        // The connecting line counts only as the very first line; anywhere else it is reported as
        // unknown.
        if (lineNumber_ == 1 && std::regex_match(line, m, connecting)) {
            run_.dataSource = m[1];
            return;
        }
        // A new report of a failure closes the one before it.
        if (std::regex_match(line, m, counter)) {
            // The open failure must be filed first, or the assignment below would overwrite it.
            place_failure();
            pending_ = failure{};
            pending_->counter = std::stoi(m[1]);
            pending_->reportLine = lineNumber_;
            return;
        }
        if (std::regex_match(line, m, checkError)) {
            if (failure *f = open_failure()) {
                const std::string what = m[1];
                // Only the last alternative has a number of its own, so m[2] is read only there:
                // "Received rc from api rc=99" gives 99. A location line that follows replaces
                // this value with its own return code.
                f->rc = what == "SQL_ERROR"                ? -1
                        : what == "SQL_INVALID HANDLE "    ? -2
                        : what == " SQL_SUCCESS_WITH_INFO" ? 1
                        : what == "SQL_NO_DATA_FOUND"      ? 100
                                                           : std::stoi(m[2]);
                return;
            }
        }
        if (std::regex_match(line, m, location)) {
            if (failure *f = open_failure()) {
                f->rc = std::stoi(m[1]);
                f->file = m[2];
                f->line = m[3];
                return;
            }
        }
        if (std::regex_match(line, m, sqlstate)) {
            if (failure *f = open_failure()) {
                // Each SQLSTATE opens a new record, and the native code and message lines after it
                // fill in the latest one. Without a record they have nowhere to go and are treated
                // as unknown lines.
                f->records.push_back({m[1], 0, {}});
                return;
            }
        }
        if (std::regex_match(line, m, native)) {
            if (failure *f = open_failure(); f != nullptr && !f->records.empty()) {
                f->records.back().native = std::stol(m[1]);
                return;
            }
        }
        if (line.starts_with("buffer: ")) {
            if (failure *f = open_failure(); f != nullptr && !f->records.empty()) {
                std::string text = line.substr(8);
                // The closing blank shows that the message is complete on this line, so "buffer:
                // text " stores "text" without it.
                if (text.ends_with(' ')) {
                    f->records.back().message = text.substr(0, text.size() - 1);
                } else {
                    // The message goes on over the next lines, up to the
                    // one that ends in the report's closing blank.
                    message_ = text;
                    inMessage_ = true;
                }
                return;
            }
        }
        // Anything else ends the report of a failure.
        place_failure();

        if (std::regex_match(line, m, banner)) {
            flush_reads();
            // Banners also appear in the second phase, so only the first one sets the phase; later
            // ones change just the pass.
            if (!phase_)
                phase_ = phase::c_type;
            truePass_ = m[1] == "TRUE";
            stepInPass_ = 0;
            // No cell is current until the next binding, so nothing is added to the last type of
            // the previous pass.
            cell_ = static_cast<size_t>(-1);
            return;
        }
        if (line == "Inserting and fetching into SQL_C_BIT from supported data types") {
            phase_ = phase::sql_type;
            expectRule_ = true;
            return;
        }
        // The rule of 63 dashes is accepted once after the heading of the second phase. A second
        // one is an error.
        if (expectRule_ && line == std::string(63, '-')) {
            expectRule_ = false;
            return;
        }
        // The pattern and the phase must both fit; a binding printed in the wrong phase ends as an
        // unknown line.
        if (std::regex_match(line, m, sqlInsert) && phase_ == phase::sql_type) {
            start_cell(phase::sql_type, m[2]);
            rest_of_insert_line(m[4]);
            return;
        }
        if (std::regex_match(line, m, cInsert) && phase_ == phase::c_type) {
            start_cell(phase::c_type, m[1]);
            rest_of_insert_line(m[3]);
            return;
        }
        if (std::regex_match(line, m, indicator) && current_cell() != nullptr) {
            stage_ = stage::inserted;
            return;
        }
        if (line == "Fetching bool table" && phase_ == phase::c_type) {
            stage_ = stage::reading;
            return;
        }
        if (std::regex_match(line, m, heading) && phase_) {
            stage_ = stage::reading;
            // In the SQL-type phase each type is read back by itself, so the heading concerns the
            // current cell alone.
            if (cell *c = current_cell(); c != nullptr && *phase_ == phase::sql_type)
                c->readBack = true;
            if (*phase_ == phase::c_type) {
                // In the C-type phase one fetch covers the pass, so all its cells are marked. A
                // cell marked but without rows was looked for, unlike one whose pass never got to
                // reading.
                for (cell &c : run_.cells)
                    c.readBack = c.readBack || (c.inPhase == phase::c_type && c.truePass == truePass_);
            }
            return;
        }
        if (std::regex_match(line, m, rowLine) && stage_ == stage::reading) {
            add_row({m[1], std::stol(m[2]), std::stol(m[3]), lineNumber_});
            return;
        }
        if (line == "EOD" && stage_ == stage::reading) {
            // After the end of the data no row can claim the waiting reads. Later failures outside
            // the read-back code are then named as delete or drop.
            flush_reads();
            stage_ = stage::read;
            return;
        }
        if (line == "max errors, exiting") {
            run_.budgetEnded = true;
            return;
        }
        if (line == "disconnecting") {
            run_.complete = true;
            return;
        }
        // The line is shortened to 80 characters to keep the error readable.
        error(lineNumber_, "varnel never prints this line: " + line.substr(0, 80));
    }

    // A row goes to the cell of its name in the pass being read back.
    void add_row(const readback_row &row)
    {
        // The search runs from the newest cell back, so a type bound twice in a pass gets the row
        // on its latest binding. The phase is known to be set here, because rows are accepted only
        // after a fetch was announced.
        for (auto it = run_.cells.rbegin(); it != run_.cells.rend(); ++it) {
            if (it->inPhase == *phase_ && it->truePass == truePass_ && it->type == row.name) {
                it->rows.push_back(row);
                it->readBack = true;
                // Failures printed before a row line belong to that row, so the waiting ones move
                // to its cell.
                for (failure &f : unplacedReads_)
                    it->failures.push_back(f);
                unplacedReads_.clear();
                return;
            }
        }
        // A name that no binding of this pass printed (cut, or from
        // another pass): kept with the pass.
        failure stray;
        // The row is stored in the form of a failure, with its values as the message of a record
        // without SQLSTATE, so it shows up among the pass failures.
        stray.step = "read-back";
        stray.reportLine = row.reportLine;
        stray.records.push_back(
            {"", 0, fmt::format("row {}: x is <{}> with orind {}", row.name, row.value, row.indicator)});
        run_.passFailures.push_back(stray);
    }

    report run_;
    size_t lineNumber_ = 0;
    // Empty until the first banner or the heading of the second phase; this is what tells setup
    // from teardown.
    std::optional<phase> phase_;
    bool truePass_ = true;
    bool expectRule_ = false;
    int stepInPass_ = 0;
    size_t cell_ = static_cast<size_t>(-1);
    stage stage_ = stage::read;
    // At most one failure is open at a time. It is filed by the next failure, by a line that is
    // not part of it, or by the end of the report.
    std::optional<failure> pending_;
    std::vector<failure> unplacedReads_;
    std::string message_;
    bool inMessage_ = false;
};

} // namespace

report parse_report(const std::string &label, const std::string &file, const std::string &text)
{
    // Each report gets a new parser, so no phase, cell or open failure carries over from one file
    // to the next.
    parser p(label, file);
    return p.parse(text);
}

} // namespace varnel_report
