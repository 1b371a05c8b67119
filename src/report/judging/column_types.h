// The column type a run gave each SQL type of the SQL-type phase: a
// portable run's from its "portable SQL: " lines, any other run's varnel's
// own from the catalogue; and whether that column is binary, which decides
// whether reading it back as SQL_C_BIT is defined.
#pragma once

#include "reading/model.h"

#include <string>

namespace varnel_report {

// SQLGetData's answer to a conversion it does not support, and so the
// reference's to a binary column read as SQL_C_BIT ("SQL to C: Binary"
// lists no SQL_C_BIT).
inline constexpr const char *UNSUPPORTED_CONVERSION = "07006";

// One "portable SQL: " line split at its first blank: what it is of
// ("quote", "w", "SQL_REAL") and what it says of it ("as real", "keeps
// real", "refused: ...").
struct portable_note {
    std::string what;
    std::string says;
};

portable_note split_portable_note(const std::string &line);

struct column_choice {
    std::string name;        // "long varchar", "LONG VARBINARY"; "" for a type without one
    bool fromDriver = false; // the driver named it (a portable run's "as" line)
};

column_choice column_type_of(const report &run, const std::string &sqlType);

// Whether the run's column for this SQL type is binary: a binary SQL type
// whose column type the driver named for it, or varnel's own binary(5) and
// varbinary(5) of --all-types. varnel's own column type for
// SQL_LONGVARBINARY is long varchar, a character type, so a run without
// --portable, or one whose lookup kept that type, reads back a character
// column.
bool binary_column(const report &run, const std::string &sqlType);

// Whether a portable run left the step of this SQL type out, having no
// column type of the data source for it ("portable SQL: SQL_WCHAR left
// out: ...").
bool left_out_step(const report &run, const std::string &sqlType);

} // namespace varnel_report
