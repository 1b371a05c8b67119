// The judge's view of varnel's type catalogues. Compiled apart from the
// rest of varnel-report, so that the ODBC headers' macros (and windows.h's
// on Windows) reach no other file.
#include "judging/catalogue.h"

#include "conversion/catalogues.h"

#include <algorithm>

namespace varnel_report {

namespace {

const type_entry *sql_type_named(const std::string &name)
{
    const auto found = std::find_if(std::begin(sql_types), std::end(sql_types),
                                    [&name](const type_entry &t) { return name == t.name; });
    return found == std::end(sql_types) ? nullptr : found;
}

} // namespace

const std::vector<std::string> &c_type_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const type_entry &t : c_types)
            all.emplace_back(t.name);
        return all;
    }();
    return names;
}

const std::vector<std::string> &sql_type_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const type_entry &t : sql_types) {
            if (ddl_type_for(t.code) != nullptr)
                all.emplace_back(t.name);
        }
        return all;
    }();
    return names;
}

std::string fixed_column_type(const std::string &sqlType)
{
    const type_entry *t = sql_type_named(sqlType);
    const char *column = t == nullptr ? nullptr : ddl_type_for(t->code);
    return column == nullptr ? std::string() : std::string(column);
}

std::string sql_type_code_name(const std::string &sqlType)
{
    const type_entry *t = sql_type_named(sqlType);
    return t == nullptr ? std::string() : std::string(t->codeName);
}

int sql_type_column_size(const std::string &sqlType)
{
    const type_entry *t = sql_type_named(sqlType);
    return t == nullptr ? 0 : value_column_size(t->code);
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
    return name != nullptr ? std::string(name) : std::to_string(code);
}

std::string c_type_name_of(std::int32_t code)
{
    const auto found =
        std::find_if(std::begin(c_types), std::end(c_types), [code](const type_entry &t) { return t.code == code; });
    return found == std::end(c_types) ? std::string() : std::string(found->name);
}

} // namespace varnel_report
