// Statement and connection texts handed to ODBC, whose narrow entry points
// take non-const SQLCHAR pointers but never write through them.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

inline SQLCHAR *odbc_text(const char *text)
{
    return const_cast<SQLCHAR *>(reinterpret_cast<const SQLCHAR *>(text));
}
