// Reading the lines that --arrays adds: the mode line, the counts and
// status arrays after a parameter array's execute and after each fetch of
// a block cursor, the names of an array's rows and the bit guard.
#include "reading/arrays.h"

#include "conversion/report_lines.h"
#include "reading/line_prefix.h"

namespace varnel_report {

namespace {

// The numbers of a status array: each one, or LINE_ARRAY_ENTRY_KEPT.
std::optional<std::vector<std::optional<unsigned>>> read_entries(std::string_view text)
{
    std::vector<std::optional<unsigned>> entries;
    while (!text.empty()) {
        // With no blank left, substr takes the rest of the text, so the last entry goes through
        // the same checks as the others.
        const size_t blank = text.find(' ');
        const std::string_view entry = text.substr(0, blank);
        if (entry == LINE_ARRAY_ENTRY_KEPT) {
            // An empty optional marks an entry that kept its pattern, which keeps it apart from a
            // written 0.
            entries.emplace_back();
        } else if (std::optional<unsigned> n = parsed_number<unsigned>(entry)) {
            entries.emplace_back(*n);
        } else {
            return std::nullopt;
        }
        if (blank == std::string_view::npos)
            break;
        text.remove_prefix(blank + 1);
        // A blank must be followed by another entry: "0 0 " ends here with nothing left and is
        // rejected whole.
        if (text.empty())
            return std::nullopt;
    }
    if (entries.empty())
        return std::nullopt;
    return entries;
}

} // namespace

// Splits the text at the status marker: the count stands before it, the entries after it.
// reportLine stays 0 here, so a caller that needs it has to set it.
std::optional<status_line> read_status_line(std::string_view rest)
{
    const size_t at = rest.find(LINE_ARRAY_STATUS);
    if (at == std::string_view::npos)
        return std::nullopt;
    status_line line;
    const std::string_view count = rest.substr(0, at);
    // A count that was not written leaves line.count empty and is valid; a count that is no number
    // rejects the whole line.
    if (count != LINE_NOT_WRITTEN) {
        line.count = parsed_number<unsigned long long>(count);
        if (!line.count)
            return std::nullopt;
    }
    const std::string_view status = rest.substr(at + std::string_view(LINE_ARRAY_STATUS).size());
    // The whole array kept its pattern: statusWritten stays false and status empty, yet the line
    // itself is well formed.
    if (status == LINE_NOT_WRITTEN)
        return line;
    std::optional<std::vector<std::optional<unsigned>>> entries = read_entries(status);
    if (!entries)
        return std::nullopt;
    line.statusWritten = true;
    line.status = std::move(*entries);
    return line;
}

std::optional<array_sizes> read_arrays_mode(std::string_view rest)
{
    if (!consume(&rest, LINE_ARRAYS_PARAMETERS) || !rest.ends_with(LINE_ARRAYS_END))
        return std::nullopt;
    rest.remove_suffix(std::string_view(LINE_ARRAYS_END).size());
    const size_t at = rest.find(LINE_ARRAYS_BLOCKS);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> parameters = parsed_number<int>(rest.substr(0, at));
    const std::optional<int> blocks = parsed_number<int>(rest.substr(at + std::string_view(LINE_ARRAYS_BLOCKS).size()));
    // Zero and negative sizes are refused, so a returned array_sizes holds at least one row of
    // each kind.
    if (!parameters || !blocks || *parameters < 1 || *blocks < 1)
        return std::nullopt;
    return array_sizes{*parameters, *blocks};
}

// The returned cType is a view into name, so the caller's text must outlive it.
std::optional<array_row_name> split_array_row_name(std::string_view name)
{
    constexpr std::string_view FALSE_ROW = LINE_ARRAY_ROW_FALSE;
    constexpr std::string_view NULL_ROW = LINE_ARRAY_ROW_NULL;
    // The strict size comparison refuses a name that is only the suffix, so cType is never empty.
    if (name.size() > FALSE_ROW.size() && name.ends_with(FALSE_ROW))
        return array_row_name{name.substr(0, name.size() - FALSE_ROW.size()), 1};
    if (name.size() > NULL_ROW.size() && name.ends_with(NULL_ROW))
        return array_row_name{name.substr(0, name.size() - NULL_ROW.size()), 2};
    return std::nullopt;
}

// Returns a view into the caller's text, cut at both ends without a copy.
std::optional<std::string_view> bit_guard_name(std::string_view line)
{
    if (!consume(&line, LINE_GUARD LINE_GUARD_BIT) || !line.ends_with(LINE_GUARD_END))
        return std::nullopt;
    line.remove_suffix(std::string_view(LINE_GUARD_END).size());
    return line;
}

} // namespace varnel_report
