// The sections of the terminal's and the page's result are walked once
// (write_sections); each format is a writer that puts what the walk hands
// it into its own markup.
#pragma once

#include "reading/model.h"
#include "writing/output.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel_report {

// One cell of a table: its text and, in the matrix, its verdict and the
// diagnostics behind it.
// On the page a cell of a finding links to it, and the finding back to the
// cell.
struct table_cell {
    std::string text;
    std::optional<verdict> result;
    bool known = false;               // a deviation the baseline names
    std::vector<std::string> details; // failures and stray rows, one text each
    std::string id = {};              // the page's anchor of the cell, or ""
    std::string finding = {};         // the id of the cell's finding, or ""
    std::string findingText = {};     // and what the finding says
    std::string key = {};             // the run's short name before the text, or ""
    std::string detailsName = {};     // what the page's details are called, or ""
};

struct table_spec {
    std::string id;   // "runs", "matrix", or "" for a table of no name of its own
    std::string kind; // what kind of table: "builds", or ""
    std::vector<std::string> header;
    std::vector<std::vector<table_cell>> rows;
    // The page heads a run's column with the run's short name and its label
    // as a tooltip: one per header, "" where the header is no run's.
    std::vector<std::string> headerKeys = {};
};

// The short name of run `index` (from 0) in the runs table: "1", "2", ...
inline std::string run_key(size_t index)
{
    return std::to_string(index + 1);
}

// A link from a list's entry to a place of the page.
struct list_link {
    std::string text;
    std::string target; // the id it goes to
};

// An entry of a list, with the items it stands for listed inside it.
// The findings of the list by the cells they stand for: for a run's label
// and a cell's index (a matrix row, an edge cell), the finding's text and
// its id on the page.
struct finding_places {
    std::map<std::pair<std::string, size_t>, list_link> matrix;
    std::map<std::pair<std::string, size_t>, list_link> edges;
};

// The page's ids of a matrix cell and an edge cell of run `index`.
inline std::string matrix_cell_id(size_t index, size_t row)
{
    return "cell-" + run_key(index) + "-" + std::to_string(row);
}

inline std::string edge_cell_id(size_t index, size_t cell)
{
    return "edge-" + run_key(index) + "-" + std::to_string(cell);
}

struct list_entry {
    std::string text;
    bool known = false;
    std::vector<std::string> items;
    std::string id = {};               // the page's anchor of the entry, or ""
    std::vector<list_link> links = {}; // the cells it stands for, on the page
};

struct legend_entry {
    std::optional<verdict> result; // none: the way the cell is read
    bool known = false;
    std::string name;
    std::string meaning;
};

// A count of the summary line: "138 cells".
struct summary_count {
    std::string key; // "runs", "cells", "conforming", ...
    size_t count = 0;
    std::string words;       // "runs", "cells", "conform", ...
    bool opensGroup = false; // the total of a mode's section, whose counts follow it
};

// What stands before count i of the summary: nothing first, ": " after
// the cells and after each section's total, ", " between the others; each
// section's total opens a line of its own, the line before it ending with
// a full stop. "2 runs, 152 cells: 134 conform, ....\n118 edge values: 12
// conform, ...".
inline const char *summary_separator(const std::vector<summary_count> &counts, size_t i)
{
    if (i == 0)
        return "";
    if (counts[i].opensGroup)
        return ".\n";
    return i == 2 || counts[i - 1].opensGroup ? ": " : ", ";
}

class writer {
public:
    writer() = default;
    writer(const writer &) = delete;
    writer &operator=(const writer &) = delete;
    virtual ~writer() = default;

    // The page holds everything; the terminal leaves out each failure's
    // diagnostics and the findings the baseline names.
    virtual bool detailed() const = 0;
    // Where the file names shown are relative to.
    virtual const std::filesystem::path &base() const = 0;
    virtual void heading(int level, std::string_view text) = 0;
    virtual void paragraph(std::string_view text) = 0;
    virtual void summary(const std::vector<summary_count> &counts, std::string_view builds) = 0;
    virtual void legend(std::string_view intro, const std::vector<legend_entry> &entries) = 0;
    virtual void table(const table_spec &table) = 0;
    virtual void list(std::string_view id, const std::vector<list_entry> &entries) = 0;
    virtual void preformatted(std::string_view text) = 0;
    virtual void input_errors(const std::vector<std::string> &errors) = 0;
    // The whole output.
    virtual std::string finish() = 0;
};

std::unique_ptr<writer> markdown_writer(const std::filesystem::path &base);
std::unique_ptr<writer> html_writer(const std::filesystem::path &base);

// Writes the runs, the summary, the matrix, the findings and the
// comparison of the builds to w.
void write_sections(writer &w, const std::vector<report> &runs, const baseline_findings &baseline,
                    const std::vector<absent_run> &absent);

} // namespace varnel_report
