// The Markdown writer, whose result reads as plain text in a terminal:
// headings, tables with a verdict's mark before each cell's text, and
// lists. Blocks stand apart by one empty line.
#include "judging/summary.h"
#include "writing/text.h"
#include "writing/writer.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

namespace {

// Headers and cells of a table go through here, so both get the second argument of terminal_text,
// which headings, paragraphs and lists leave out.
std::string cell_text(std::string_view text)
{
    return terminal_text(text, true);
}

class markdown_output final : public writer {
public:
    explicit markdown_output(std::filesystem::path base) : base_(std::move(base)) {}

    bool detailed() const override
    {
        return false;
    }

    const std::filesystem::path &base() const override
    {
        return base_;
    }

    // The level is the number of # signs, so 2 gives "## " before the text. It must be positive,
    // since the cast would turn a negative level into a huge count.
    void heading(int level, std::string_view text) override
    {
        block(fmt::format("{} {}\n", std::string(static_cast<size_t>(level), '#'), terminal_text(text)));
    }

    void paragraph(std::string_view text) override
    {
        block(terminal_text(text) + "\n");
    }

    void summary(const std::vector<summary_count> &counts, std::string_view builds) override
    {
        std::string line;
        for (size_t i = 0; i < counts.size(); i++) {
            line += fmt::format("{}{} {}", summary_separator(counts, i), counts[i].count, counts[i].words);
        }
        block(fmt::format("{}.\n{}\n", line, terminal_text(builds)));
    }

    void legend(std::string_view intro, const std::vector<legend_entry> &entries) override
    {
        std::string out = terminal_text(intro);
        // An entry without a verdict is passed over before its result is dereferenced, so that
        // test has to stay ahead of the comparison. Conforming entries get no explanation either.
        for (const legend_entry &e : entries) {
            // The terminal has no mark of its own for known deviations.
            if (e.known || !e.result || *e.result == verdict::conforming)
                continue;
            out += fmt::format(" {}{}: {}.", mark(*e.result), terminal_text(e.name), terminal_text(e.meaning));
        }
        block(out + "\n");
    }

    void table(const table_spec &t) override
    {
        std::string out = "|";
        for (const std::string &h : t.header)
            out += fmt::format(" {} |", cell_text(h));
        out += "\n|";
        // A Markdown table needs as many delimiter cells as header cells: two headers give
        // "|---|---|". Rows are written at their own length, so the caller keeps them as wide as
        // the header.
        for (size_t i = 0; i < t.header.size(); i++)
            out += "---|";
        out += '\n';
        for (const std::vector<table_cell> &row : t.rows) {
            out += '|';
            for (const table_cell &c : row)
                out += fmt::format(" {}{} |", c.result ? mark(*c.result) : "", cell_text(c.text));
            out += '\n';
        }
        block(out);
    }

    void list(std::string_view, const std::vector<list_entry> &entries) override
    {
        std::string out;
        for (const list_entry &e : entries) {
            out += fmt::format("- {}\n", terminal_text(e.text));
            for (const std::string &item : e.items)
                out += fmt::format("  - {}\n", terminal_text(item));
        }
        block(out);
    }

    void preformatted(std::string_view text) override
    {
        std::string out = "```\n";
        // Splitting first keeps the line breaks out of terminal_text. The bound is <= so that the
        // text after a last newline still counts as a line: "a\nb" gives two lines, "a\n" gives
        // "a" and an empty one, and an empty text gives one empty line.
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            out += terminal_text(text.substr(start, end - start)) + "\n";
            start = end + 1;
        }
        block(out + "```\n");
    }

    void input_errors(const std::vector<std::string> &errors) override
    {
        std::string out;
        for (const std::string &e : errors)
            out += fmt::format("> {}\n", terminal_text(e));
        block(out);
    }

    // Moves the collected text out, so this is the last call on a writer.
    std::string finish() override
    {
        return std::move(out_);
    }

private:
    // The empty line goes before a block, not after it, so the result neither starts nor ends with
    // one. This relies on each block ending in its own newline.
    void block(const std::string &text)
    {
        if (!out_.empty())
            out_ += '\n';
        out_ += text;
    }

    std::filesystem::path base_;
    std::string out_;
};

} // namespace

std::unique_ptr<writer> markdown_writer(const std::filesystem::path &base)
{
    return std::make_unique<markdown_output>(base);
}

} // namespace varnel_report
