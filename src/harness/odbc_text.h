// Statement and connection texts handed to ODBC, whose narrow entry points
// take non-const SQLCHAR pointers but never write through them.
#pragma once

#include <sql.h>

inline SQLCHAR *odbc_text(const char *text)
{
    return const_cast<SQLCHAR *>(reinterpret_cast<const SQLCHAR *>(text));
}
