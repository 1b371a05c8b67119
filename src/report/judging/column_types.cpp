// The column types of a run's SQL-type phase, as its report and varnel's
// catalogue name them.
#include "judging/column_types.h"

#include "judging/catalogue.h"
#include "reading/line_prefix.h"

#include <algorithm>

namespace varnel_report {

portable_note split_portable_note(const std::string &line)
{
    const std::string note = line.substr(std::min(line.size(), PORTABLE_SQL.size()));
    const size_t blank = note.find(' ');
    if (blank == std::string::npos)
        return {note, {}};
    return {note.substr(0, blank), note.substr(blank + 1)};
}

column_choice column_type_of(const report &run, const std::string &sqlType)
{
    for (const std::string &line : run.sqlDialect) {
        const portable_note note = split_portable_note(line);
        if (note.what != sqlType)
            continue;
        if (note.says.starts_with("as "))
            return {note.says.substr(3), true};
        if (note.says.starts_with("keeps "))
            return {note.says.substr(6), false};
    }
    return {fixed_column_type(sqlType, run.allTypes), false};
}

bool binary_column(const report &run, const std::string &sqlType)
{
    return binary_sql_type(sqlType) && column_type_of(run, sqlType).fromDriver;
}

} // namespace varnel_report
