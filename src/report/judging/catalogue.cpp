// The judge's view of varnel's type catalogues. Compiled apart from the
// rest of varnel-report, so that the ODBC headers' macros (and windows.h's
// on Windows) reach no other file.
#include "judging/catalogue.h"

#include "conversion/catalogues.h"

#include <algorithm>

namespace varnel_report {

namespace {

// Searches the basic table first and the additional one after it, so a name in both resolves to
// the basic entry. The result points into the table itself and is null for an unknown name.
const type_entry *sql_type_named(const std::string &name)
{
    const auto found = std::find_if(std::begin(sql_types), std::end(sql_types),
                                    [&name](const type_entry &t) { return name == t.name; });
    if (found != std::end(sql_types))
        return found;
    const auto more = std::find_if(std::begin(more_sql_types), std::end(more_sql_types),
                                   [&name](const type_entry &t) { return name == t.name; });
    return more == std::end(more_sql_types) ? nullptr : more;
}

// The basic types always come first, so the long list begins with the short one and the additional
// types follow.
std::vector<std::string> c_names(bool allTypes)
{
    std::vector<std::string> all;
    for (const type_entry &t : c_types)
        all.emplace_back(t.name);
    for (const type_entry &t : more_c_types) {
        if (allTypes)
            all.emplace_back(t.name);
    }
    return all;
}

// Keeps only the types for which ddl_type_in knows a column type, as the others could have no
// column to read from. That lookup is given allTypes too, so it can affect the basic types as well
// as the additional ones.
std::vector<std::string> sql_names(bool allTypes)
{
    std::vector<std::string> all;
    for (const type_entry &t : sql_types) {
        if (ddl_type_in(t.code, allTypes) != nullptr)
            all.emplace_back(t.name);
    }
    for (const type_entry &t : more_sql_types) {
        if (allTypes && ddl_type_in(t.code, allTypes) != nullptr)
            all.emplace_back(t.name);
    }
    return all;
}

} // namespace

const std::vector<std::string> &c_type_names(bool allTypes)
{
    // The first call builds both lists, whichever was asked for; callers may keep the reference.
    static const std::vector<std::string> names = c_names(false);
    static const std::vector<std::string> allNames = c_names(true);
    return allTypes ? allNames : names;
}

const std::vector<std::string> &sql_type_names(bool allTypes)
{
    static const std::vector<std::string> names = sql_names(false);
    static const std::vector<std::string> allNames = sql_names(true);
    return allTypes ? allNames : names;
}

bool all_types_only(const std::string &type)
{
    auto holds = [&type](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), type) != names.end();
    };
    // True for a name found in one of the long lists and in neither short one. An unknown name is
    // in no list and gives false.
    return (holds(c_type_names(true)) || holds(sql_type_names(true))) && !holds(c_type_names()) &&
           !holds(sql_type_names());
}

const std::vector<read_as_kind> &read_as_kinds()
{
    // The lambda runs once, on the first call, and copies the table into a type that callers can
    // use without the ODBC headers.
    static const std::vector<read_as_kind> kinds = [] {
        std::vector<read_as_kind> all;
        for (const read_as_entry &entry : read_as_types)
            all.push_back({entry.name, entry.code, entry.bufferLength});
        return all;
    }();
    return kinds;
}

int read_as_buffer_size()
{
    return READ_AS_BUFFER_SIZE;
}

std::string fixed_column_type(const std::string &sqlType, bool allTypes)
{
    const type_entry *t = sql_type_named(sqlType);
    // Two cases end in an empty string: an unknown name, and a known type without a column type.
    // The null check is needed because a std::string must not be built from a null pointer.
    const char *column = t == nullptr ? nullptr : ddl_type_in(t->code, allTypes);
    return column == nullptr ? std::string() : std::string(column);
}

std::string sql_type_code_name(const std::string &sqlType)
{
    const type_entry *t = sql_type_named(sqlType);
    return t == nullptr ? std::string() : std::string(t->codeName);
}

// Asks about the column type made for the SQL type, whereas binary_sql_type looks at the SQL
// type's own code.
bool fixed_column_is_binary(const std::string &sqlType, bool allTypes)
{
    const type_entry *t = sql_type_named(sqlType);
    return t != nullptr && ddl_type_is_binary(t->code, allTypes);
}

int sql_type_column_size(const std::string &sqlType, bool allTypes)
{
    const type_entry *t = sql_type_named(sqlType);
    // The 0 stands for an unknown name.
    return t == nullptr ? 0 : value_column_size_in(t->code, allTypes);
}

bool binary_sql_type(const std::string &sqlType)
{
    const type_entry *t = sql_type_named(sqlType);
    return t != nullptr && (t->code == SQL_BINARY || t->code == SQL_VARBINARY || t->code == SQL_LONGVARBINARY);
}

std::optional<std::int32_t> header_sql_type_code(const std::string &name)
{
    return sql_type_header_code(name.c_str());
}

std::string header_sql_type_text(std::int32_t code)
{
    const char *name = sql_type_header_name(code);
    // A code without a name is shown as its number, so the text is never empty for that reason.
    return name != nullptr ? std::string(name) : std::to_string(code);
}

// Several names may share a code; the first entry wins, with the basic table ahead of the
// additional one. An unknown code gives an empty string, not the number.
std::string c_type_name_of(std::int32_t code)
{
    const auto found =
        std::find_if(std::begin(c_types), std::end(c_types), [code](const type_entry &t) { return t.code == code; });
    if (found != std::end(c_types))
        return found->name;
    const auto more = std::find_if(std::begin(more_c_types), std::end(more_c_types),
                                   [code](const type_entry &t) { return t.code == code; });
    return more == std::end(more_c_types) ? std::string() : std::string(more->name);
}

} // namespace varnel_report
