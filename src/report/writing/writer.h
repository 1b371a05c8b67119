// The sections of the terminal's and the page's result are walked once
// (write_sections); each format is a writer that puts what the walk hands
// it into its own markup.
#pragma once

#include "reading/model.h"
#include "writing/output.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One cell of a table: its text and, in the matrix, its verdict and the
// diagnostics behind it.
struct table_cell {
    std::string text;
    std::optional<verdict> result;
    bool known = false;               // a deviation the baseline names
    std::vector<std::string> details; // failures and stray rows, one text each
};

struct table_spec {
    std::string id;   // "runs", "matrix", or "" for a table of no name of its own
    std::string kind; // what kind of table: "builds", or ""
    std::vector<std::string> header;
    std::vector<std::vector<table_cell>> rows;
};

// An entry of a list, with the items it stands for listed inside it.
struct list_entry {
    std::string text;
    bool known = false;
    std::vector<std::string> items;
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

// What stands before count i of a summary line: nothing first, ": " after
// the cells and after each section's total, "; " before each section's
// total, ", " between the others. "2 runs, 152 cells: 134 conform, ...;
// 118 edge values: 12 conform, ...".
inline const char *summary_separator(const std::vector<summary_count> &counts, size_t i)
{
    if (i == 0)
        return "";
    if (counts[i].opensGroup)
        return "; ";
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
void write_sections(writer &w, const std::vector<report> &runs, const baseline_findings &baseline);

} // namespace varnel_report
