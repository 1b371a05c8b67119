// The HTML writer: a self-contained page that works offline and prints
// readably, with the summary line on top, a legend of colour swatches, a
// matrix whose header row stays in view and whose cells hold every
// failure's diagnostics, and the findings grouped by cause.
#include "judging/summary.h"
#include "writing/text.h"
#include "writing/writer.h"

#include <fmt/format.h>

#include <cctype>

namespace varnel_report {

namespace {

// The constructor puts this text at the start of every page, and finish() later looks in it for
// the exact title element, so a change to that element has to be made in both places. The class
// names match what css_class() returns plus "known". The left offsets of the pinned columns are
// sums of the widths before them: 8.5em, then 8.5 + 4.5 = 13em, and the third column ends at 13 +
// 11.5 = 24.5em, just inside the 25em of scroll-padding. A changed width therefore moves the
// offsets after it and the padding, in the narrow layout too (5.5 + 3.6 = 9.1em).
const char PAGE_HEAD[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>varnel-report</title>
<style>
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin-bottom: 2em; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
thead th { position: sticky; top: 0; z-index: 2; box-shadow: 0 1px 0 #bbb; }
/* The runs table and the matrix scroll sideways in boxes of their own; the
   matrix also scrolls down in its box, its header row on top and its
   phase, pass and type columns on the left. */
.scroll { overflow: auto; max-width: 100%; margin-bottom: 2em; }
.scroll > table { margin-bottom: 0; }
#matrix-box { max-height: calc(100vh - 1em); }
/* A cell a link goes to stops right of the pinned columns, below the header. */
#matrix-box { scroll-padding: 3.2em 0 0 25em; }
#runs-box { max-height: 60vh; }
#matrix th:nth-child(-n+3), #matrix td:nth-child(-n+3), #runs th:first-child, #runs td:first-child {
  position: sticky; left: 0; z-index: 1; background: #f6f6f6; box-sizing: border-box; }
#matrix thead th:nth-child(-n+3), #runs thead th:first-child { z-index: 3; background: #eee; }
#matrix th:nth-child(1), #matrix td:nth-child(1) { width: 8.5em; min-width: 8.5em; max-width: 8.5em; }
#matrix th:nth-child(2), #matrix td:nth-child(2) { left: 8.5em; width: 4.5em; min-width: 4.5em; max-width: 4.5em; }
#matrix th:nth-child(3), #matrix td:nth-child(3) { left: 13em; width: 11.5em; min-width: 11.5em; max-width: 11.5em;
  box-shadow: 1px 0 0 #bbb; }
#runs td:nth-child(7), #runs td:nth-child(13) { min-width: 16em; }
/* A run's short name, in the runs table and atop its columns, where its
   label stands below it, cut short rather than broken. */
.run .key { display: inline-block; min-width: 1.1em; padding: 0 0.35em; margin-right: 0.4em; border-radius: 0.7em;
  background: #555; color: #fff; text-align: center; font-size: 0.85em; font-weight: bold; }
th.run .label { display: block; max-width: 9em; overflow: hidden; text-overflow: ellipsis; white-space: nowrap;
  font-size: 0.8em; font-weight: normal; }
td.run, #runs td:nth-child(12) { white-space: nowrap; }
a.to-finding { color: inherit; text-decoration: none; }
a.to-finding:hover { text-decoration: underline; }
:target { outline: 3px solid #36c; outline-offset: -3px; }
#findings .cells { font-size: 0.9em; }
/* Sticky cells keep their borders only when each cell has its own. */
#matrix, #runs { border-collapse: separate; border-spacing: 0; }
#matrix th, #matrix td, #runs th, #runs td { border-width: 0 1px 1px 0; }
#matrix tr > :first-child, #runs tr > :first-child { border-left-width: 1px; }
#matrix thead th, #runs thead th { border-top-width: 1px; }
/* A narrow window: the matrix in smaller type, its pinned columns no
   wider than their words, so that six runs show beside them. */
@media (max-width: 900px) {
  body { margin: 0.5em; }
  #matrix { font-size: 13px; }
  #matrix th, #matrix td { padding: 0.25em 0.3em; }
  #matrix th:nth-child(1), #matrix td:nth-child(1) { width: 5.5em; min-width: 5.5em; max-width: 5.5em; }
  #matrix th:nth-child(2), #matrix td:nth-child(2) { left: 5.5em; width: 3.6em; min-width: 3.6em; max-width: 3.6em; }
  #matrix th:nth-child(3), #matrix td:nth-child(3) { left: 9.1em; width: 10.2em; min-width: 10.2em; max-width: 10.2em;
    overflow-wrap: anywhere; }
  th.run .label { max-width: 6em; }
  #matrix-box { scroll-padding-left: 16em; }
}
.conforming { background: #d9f2d9; }
.deviation { background: #f8d0d0; }
td.deviation { font-weight: bold; }
.deviation.known { background: #f6e7c1; }
td.deviation.known { font-weight: normal; }
.not-defined { background: #e3e3f7; }
.not-measured { background: repeating-linear-gradient(135deg, #fff, #fff 6px, #d6e9f0 6px, #d6e9f0 12px); }
td.not-measured { color: #245; font-style: italic; }
.not-reached { background: #ddd; }
td.not-reached { color: #666; }
span.byte { background: #ffe08a; font-family: monospace; }
details { font-weight: normal; font-size: 0.85em; }
details.expected > summary { color: #476; }
#findings details { font-size: 1em; }
#findings li.known { color: #666; }
pre { white-space: pre-wrap; margin: 0.2em 0; }
#summary { font-size: 1.1em; padding: 0.5em 0.8em; background: #f4f4f4; border: 1px solid #ccc; display: inline-block; }
#legend ul { list-style: none; padding: 0; }
#legend li { margin: 0.2em 0; }
.swatch { display: inline-block; width: 1.4em; height: 1em; border: 1px solid #999; vertical-align: middle; margin-right: 0.4em; }
@media print {
  body { margin: 0; font-size: 8pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  thead { display: table-header-group; }
  thead th { position: static; box-shadow: none; }
  .scroll { overflow: visible; max-height: none; }
  #matrix th, #matrix td, #runs th, #runs td { position: static; }
  tr, li, pre { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
  details > summary { list-style: none; }
}
</style>
<script>
// Printed, every diagnostic shows: the closed ones open first.
addEventListener("beforeprint", function () {
  document.querySelectorAll("details").forEach(function (d) { d.open = true; });
});
</script>
</head><body>
)";

// Turns a verdict's name into one class of the style sheet by putting '-' for each space, as in
// "not-reached". With the space left in, the browser would read two classes and neither rule would
// match. The legend and the table cells both go through here, which keeps a swatch and its cells
// in the same colour.
std::string css_class(verdict v)
{
    std::string name = verdict_name(v);
    for (char &c : name)
        c = c == ' ' ? '-' : c;
    return name;
}

// Each attribute brings its own leading space, so the result can stand right after a tag's name:
// an empty id and kind leave a plain "<table>", and an id alone gives "<table id=...>". Both
// values are escaped here and must come in unescaped.
std::string attributes(std::string_view id, std::string_view kind)
{
    std::string out;
    if (!id.empty())
        out += fmt::format(" id=\"{}\"", html_text(id));
    if (!kind.empty())
        out += fmt::format(" class=\"{}\"", html_text(kind));
    return out;
}

// Builds the whole page in one string: each call appends to out_, so the order of the calls is the
// order on the page. Only the title and the contents depend on what comes later; title_ and
// sections_ collect them until finish() puts them in near the top.
class html_output final : public writer {
public:
    explicit html_output(std::filesystem::path base) : base_(std::move(base)), out_(PAGE_HEAD) {}

    bool detailed() const override
    {
        return true;
    }

    const std::filesystem::path &base() const override
    {
        return base_;
    }

    // The page's title is its first heading; each section's heading gets
    // an id, "section-" and its words in lower case joined by '-', which
    // the contents link to.
    void heading(int level, std::string_view text) override
    {
        // The first non-empty level 1 heading wins and later ones leave the title alone. It is
        // stored escaped, so finish() inserts it as it stands.
        if (level == 1 && title_.empty())
            title_ = html_text(text);
        // Headings of other levels get neither an id nor an entry in the contents.
        if (level != 2) {
            out_ += fmt::format("<h{0}>{1}</h{0}>\n", level, html_text(text));
            return;
        }
        // A run of other characters becomes a single '-', and the one that ends "section-" already
        // counts, so leading punctuation adds nothing. "Edge values" gives "section-edge-values",
        // while "Paths (2)" gives "section-paths-2-", its closing bracket leaving a dash at the
        // end.
        std::string id = "section-";
        for (char c : text) {
            // The casts matter for text beyond ASCII: a plain char may be negative there, and
            // isalnum and tolower are undefined for negative values other than EOF.
            if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (!id.ends_with('-'))
                id += '-';
        }
        // The heading is kept unescaped, since finish() escapes it when it writes the link. The id
        // has to be the same one as in the h2 below, or the link leads nowhere.
        sections_.emplace_back(id, std::string(text));
        out_ += fmt::format("<h2 id=\"{}\">{}</h2>\n", html_text(id), html_text(text));
    }

    void paragraph(std::string_view text) override
    {
        out_ += fmt::format("<p>{}</p>\n", html_text(text));
    }

    void summary(const std::vector<summary_count> &counts, std::string_view builds) override
    {
        // A line of its own for each section.
        out_ += "<p id=\"summary\">";
        for (size_t i = 0; i < counts.size(); i++) {
            // A separator that ends in a newline closes a section's line. HTML shows a bare
            // newline as a space, so it is swapped for a "<br>" and a newline; the characters
            // before it stay, and ";\n" would become ";<br>\n".
            std::string separator = summary_separator(counts, i);
            if (separator.ends_with('\n'))
                separator.replace(separator.size() - 1, 1, "<br>\n");
            // The key goes out twice, as a class and as the value of data-count; the number itself
            // is the text of the span. Whatever reads a count from the page finds the element by
            // its key and takes its text.
            out_ += fmt::format("{}<span class=\"count {}\" data-count=\"{}\">{}</span> {}", separator,
                                html_text(counts[i].key), html_text(counts[i].key), counts[i].count,
                                html_text(counts[i].words));
        }
        out_ += fmt::format(".<br>\n<span id=\"builds-agree\">{}</span></p>\n", html_text(builds));
    }

    void legend(std::string_view intro, const std::vector<legend_entry> &entries) override
    {
        out_ += fmt::format("<div id=\"legend\"><p>{}</p><ul>\n", html_text(intro));
        for (const legend_entry &e : entries) {
            // An entry without a verdict gets a swatch with no colour class. A known deviation
            // gets both "deviation" and "known", and the rule for the two together outweighs the
            // one for "deviation" alone.
            std::string cls = e.result ? css_class(*e.result) : "";
            if (e.known)
                cls += " known";
            out_ += fmt::format("<li><span class=\"swatch {}\"></span><b>{}</b>: {}</li>\n", cls, html_text(e.name),
                                html_text(e.meaning));
        }
        out_ += "</ul></div>\n";
    }

    // A table of a name of its own (the runs, the matrix) stands in a box
    // that scrolls, so that a wide one never widens the page.
    void table(const table_spec &t) override
    {
        // The box's id is the table's with "-box" added, which the style sheet (#matrix-box,
        // #runs-box) and the link to the runs in finish() count on. The div opened here is closed
        // at the end of this method under the same condition, so the two tests must stay alike.
        if (!t.id.empty())
            out_ += fmt::format("<div class=\"scroll\" id=\"{}-box\">", html_text(t.id));
        out_ += fmt::format("<table{}><thead><tr>", attributes(t.id, t.kind));
        // A run's column is headed by its short name; its label, never
        // broken, is cut short where the column is narrower, and whole in
        // the tooltip.
        for (size_t i = 0; i < t.header.size(); i++) {
            const std::string &h = t.header[i];
            // headerKeys may be shorter than header, or empty; the bounds test has to come first.
            // A column past its end, or with an empty key, gets a plain heading.
            if (i < t.headerKeys.size() && !t.headerKeys[i].empty())
                out_ += fmt::format("<th class=\"run\" title=\"{}\"><span class=\"key\">{}</span><span "
                                    "class=\"label\">{}</span></th>",
                                    xml_text(h), html_text(t.headerKeys[i]), html_text(h));
            else
                out_ += fmt::format("<th>{}</th>", html_text(h));
        }
        out_ += "</tr></thead><tbody>\n";
        for (const std::vector<table_cell> &row : t.rows) {
            out_ += "<tr>";
            for (const table_cell &c : row)
                out_ += cell(c);
            out_ += "</tr>\n";
        }
        out_ += t.id.empty() ? "</tbody></table>\n" : "</tbody></table></div>\n";
    }

    void list(std::string_view id, const std::vector<list_entry> &entries) override
    {
        out_ += fmt::format("<ul{}>\n", attributes(id, ""));
        for (const list_entry &e : entries) {
            out_ += fmt::format("<li{}>", attributes(e.id, e.known ? "known" : ""));
            // An entry without items is a single line. One with items becomes a group that opens
            // on a click, its links to cells after the items and inside the group, so they are
            // hidden with it until it is opened.
            if (e.items.empty()) {
                out_ += html_text(e.text) + cell_links(e.links) + "</li>\n";
                continue;
            }
            out_ += fmt::format("<details class=\"group\"><summary>{}</summary><ul>", html_text(e.text));
            for (const std::string &item : e.items)
                out_ += fmt::format("<li>{}</li>", html_text(item));
            out_ += "</ul>" + cell_links(e.links) + "</details></li>\n";
        }
        out_ += "</ul>\n";
    }

    void preformatted(std::string_view text) override
    {
        out_ += fmt::format("<pre>{}</pre>\n", html_text(text));
    }

    void input_errors(const std::vector<std::string> &errors) override
    {
        for (const std::string &e : errors)
            out_ += fmt::format("<p class=\"input-error\">{}</p>\n", html_text(e));
    }

    // Must be the last call and made once: it closes the page, fills in what only the finished
    // page can tell and moves the text out of the writer.
    std::string finish() override
    {
        out_ += "</body></html>\n";
        // The contents, after the title: the summary, the runs and each
        // section.
        if (const size_t title = out_.find("</h1>\n"); title != std::string::npos) {
            // Without a level 1 heading the page gets no contents. The first two links are fixed
            // and lead to the ids that summary() and table() write, the second one only for a
            // table whose id is "runs".
            std::string nav = "<nav id=\"contents\"><ul><li><a href=\"#summary\">Summary</a></li>"
                              "<li><a href=\"#runs-box\">Runs</a></li>";
            for (const auto &[id, text] : sections_)
                nav += fmt::format("<li><a href=\"#{}\">{}</a></li>", html_text(id), html_text(text));
            // "</h1>\n" is six characters long, so title + 6 is the place just after the line of
            // the heading.
            out_.insert(title + 6, nav + "</ul></nav>\n");
        }
        const std::string_view plain = "<title>varnel-report</title>";
        const size_t at = out_.find(plain);
        // The search runs after the contents went in, so its position is right for the text as it
        // now stands. A page without a title keeps the default one.
        if (!title_.empty() && at != std::string::npos)
            out_.replace(at, plain.size(), fmt::format("<title>{}</title>", title_));
        // A member is not moved by a plain return; without std::move the whole page would be
        // copied.
        return std::move(out_);
    }

private:
    // "cells: TRUE SQL_C_NUMERIC, FALSE SQL_C_NUMERIC", each a link to its
    // cell; nothing without links.
    static std::string cell_links(const std::vector<list_link> &links)
    {
        // Callers append the result without a test of their own, so no links must give an empty
        // string. Otherwise it starts with a space that parts it from the entry's text.
        if (links.empty())
            return "";
        std::string out = fmt::format(" <span class=\"cells\">{}: ", links.size() == 1 ? "cell" : "cells");
        for (size_t i = 0; i < links.size(); i++)
            out += fmt::format("{}<a href=\"#{}\">{}</a>", i == 0 ? "" : ", ", xml_text(links[i].target),
                               html_text(links[i].text));
        return out + "</span>";
    }

    // A cell of a finding says so in its tooltip, and its text links to
    // the finding.
    static std::string cell(const table_cell &c)
    {
        const std::string id = c.id.empty() ? "" : fmt::format(" id=\"{}\"", xml_text(c.id));
        // A cell without a verdict is plain: it gets its id, its text and perhaps a run's short
        // name, but no colour. Its finding and details are not looked at, as the return comes
        // before them.
        if (!c.result) {
            if (c.key.empty())
                return fmt::format("<td{}>{}</td>", id, html_text(c.text));
            return fmt::format("<td{} class=\"run\"><span class=\"key\">{}</span>{}</td>", id, html_text(c.key),
                               html_text(c.text));
        }
        std::string text = html_text(c.text);
        std::string title;
        // The text is already escaped at this point and goes into the link as it is; escaping it
        // again would show the entities themselves.
        if (!c.finding.empty()) {
            text = fmt::format("<a class=\"to-finding\" href=\"#{}\">{}</a>", xml_text(c.finding), text);
            title = fmt::format(" title=\"finding: {}\"", xml_text(c.findingText));
        }
        std::string out =
            fmt::format("<td class=\"{}{}\"{}{}>{}", css_class(*c.result), c.known ? " known" : "", title, id, text);
        if (!c.details.empty()) {
            // A conforming cell's details are what came with it, the
            // expected failure of a step ("expected: 42S01"): no finding.
            const std::string name = !c.detailsName.empty()             ? c.detailsName
                                     : *c.result == verdict::conforming ? "notes, no finding"
                                                                        : "diagnostics";
            // Details start closed to keep the matrix compact, and the script in PAGE_HEAD opens
            // them for printing. A name given by the cell goes before the two default ones, but
            // the "expected" class depends on the verdict alone.
            out += fmt::format("<details{}><summary>{}</summary>",
                               *c.result == verdict::conforming ? " class=\"expected\"" : "", html_text(name));
            for (const std::string &d : c.details)
                out += fmt::format("<pre>{}</pre>", html_text(d));
            out += "</details>";
        }
        return out + "</td>";
    }

    std::filesystem::path base_;
    std::string out_;
    std::string title_;
    std::vector<std::pair<std::string, std::string>> sections_; // id, heading
};

} // namespace

// The only way to the class from outside this file, since it sits in an unnamed namespace. The
// writer keeps its own copy of the path, so the caller's need not outlive it.
std::unique_ptr<writer> html_writer(const std::filesystem::path &base)
{
    return std::make_unique<html_output>(base);
}

} // namespace varnel_report
