// The column types of a run's SQL-type phase, as its report and varnel's
// catalogue name them.
#include "judging/column_types.h"

#include "judging/catalogue.h"
#include "reading/line_prefix.h"

#include <algorithm>

namespace varnel_report {

portable_note split_portable_note(const std::string &line)
{
    // The prefix is cut by length alone, so a line is expected to start with it; the min keeps
    // substr from throwing on a shorter line.
    const std::string note = line.substr(std::min(line.size(), PORTABLE_SQL.size()));
    const size_t blank = note.find(' ');
    if (blank == std::string::npos)
        return {note, {}};
    return {note.substr(0, blank), note.substr(blank + 1)};
}

column_choice column_type_of(const report &run, const std::string &sqlType)
{
    // The first "as" or "keeps" line for the type decides. A line that says something else, such
    // as a refusal, lets the search go on, at last to the catalogue's type.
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

bool left_out_step(const report &run, const std::string &sqlType)
{
    const std::string line = std::string(LINE_PORTABLE) + sqlType + LINE_PORTABLE_LEFT_OUT;
    return std::find(run.sqlDialect.begin(), run.sqlDialect.end(), line) != run.sqlDialect.end();
}

bool binary_column(const report &run, const std::string &sqlType)
{
    if (!binary_sql_type(sqlType))
        return false;
    const column_choice choice = column_type_of(run, sqlType);
    // A name from the driver counts as binary without being looked at, since the SQL type is
    // already known to be binary here.
    return choice.fromDriver || fixed_column_is_binary(sqlType, run.allTypes);
}

} // namespace varnel_report
