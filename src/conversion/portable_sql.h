// A portable run: the data source's own SQL, its identifier quote and the
// names of its types, in place of the default run's MySQL-style texts.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

// Asks the driver for its identifier quote (SQLGetInfo) and, for every SQL
// type with a column type, for the first type it lists (SQLGetTypeInfo);
// builds the statements and column types of the run with them and prints
// which quote and types the run uses. A call that fails is reported by the
// call check and leaves the default's quote or the fixed type; so does an
// answer that cannot stand in a statement, reported on a line of its own.
// The cursor of each type lookup is closed before the next.
void use_portable_sql(SQLHDBC hdbc, SQLHSTMT hstmt);
