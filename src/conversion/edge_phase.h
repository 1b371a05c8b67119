// The edge phase: values a driver must refuse or truncate, sent as SQL_BIT
// parameters and read as SQL_C_BIT from columns that hold them.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

// Sends each edge value of a C type as SQL_BIT into a fresh bit table and
// reads the table back, then, for each SQL type of the reading half, stores
// edge values as SQL literals and reads each as SQL_C_BIT. Every call goes
// through EDGE_CHECK_RC; once its budget is spent the phase makes no more
// calls and returns, leaving whatever table it stood at in place. Starts
// with testbool dropped (the SQL-type phase drops it) and ends so again.
void run_edge_phase(SQLHSTMT hstmt);
