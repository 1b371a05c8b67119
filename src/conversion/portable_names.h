// The forms of a portable run's SQL: which identifier quotes and type names
// varnel takes from a driver into its statements, the parameters it adds to
// a type, and whether a choice as a "portable SQL: " line prints it is one
// varnel makes. Free of ODBC calls and of <sql.h>, so that varnel-report
// holds a report's lines to the same rules before a repro program sends them.
#pragma once

#include <cstdint>

// TYPE_NAME is read into this many bytes, its NUL included.
inline constexpr int TYPE_NAME_SIZE = 128;

// The refusals of a TYPE_NAME or a quote that its buffer can't hold whole.
inline constexpr char TYPE_NAME_TOO_LONG[] = "TYPE_NAME is longer than 127 bytes";
inline constexpr char QUOTE_TOO_LONG[] = "it is longer than 3 bytes";

// The refusals of a type that would make a create statement too long: of
// x's type, of w's type.
inline constexpr char CREATE_TOO_LONG[] = "the create statement would be longer than 99 characters";
inline constexpr char ANY_CREATE_TOO_LONG[] = "a create statement would be longer than 99 characters";

// The parameters added to w's type when its CREATE_PARAMS asks for some.
inline constexpr char W_PARAMS[] = "(20)";

// Why varnel puts no such TYPE_NAME into a statement, in the words of its
// refusal line; nullptr when it does: 1 to 127 bytes, each an ASCII letter,
// a digit, '_' or a blank, so that no name ends the column's definition or
// the statement, nor opens a comment, a literal or a quoted name.
const char *type_name_refusal(const char *name);

// Why varnel quotes no identifier with this answer of the driver, in the
// words of its refusal line; nullptr when it does: 1 to 3 bytes, each '"'
// or '`'. An answer of blanks alone, which means none, is the caller's.
const char *quote_refusal(const char *quote);

// The parameters added to the TYPE_NAME of sqlType when its CREATE_PARAMS
// asks for some: a length for the character types, precision and scale for
// SQL_NUMERIC; "" for every other type, named alone.
const char *value_params_for(std::int32_t sqlType);

// Whether the create statement of a step with this quote, w's type and x's
// column type fits CREATE_STATEMENT_SIZE; for w's type (columnType
// nullptr), whether it does with every fixed column type.
bool step_create_fits(const char *quote, const char *wType, const char *columnType);

// Whether varnel can print this choice on a "portable SQL: WHAT as TEXT"
// (fromDriver) or "WHAT keeps TEXT" line: `what` is "quote", "w" or an SQL
// type's name as varnel prints it ("SQL_LONG"), `quote` and `wType` those
// of the run, as its lines name them, allTypes whether it ran with
// --all-types. Why not, in a few words; nullptr when it can.
const char *portable_choice_refusal(const char *what, bool fromDriver, const char *text, const char *quote,
                                    const char *wType, bool allTypes);
