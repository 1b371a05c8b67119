// The call check: counts every failed ODBC call, reports it with the
// handle's diagnostic records and ends the run once the error budget is spent.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include "conversion/report_lines.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Failed calls so far in this process; only CHECK_RC changes it.
extern int error_counter;

// Hard errors end the run once more than this many failures were counted.
inline constexpr int MAX_ERRORS = 50;

// Failed calls of the edge phase so far; only report_edge_failure changes it. The
// edge phase's failures are the expected ones: they never touch
// error_counter, and the run's budget stays as it is for the other phases.
extern int edge_error_counter;

// A hard error of the edge phase ends that phase, never the run, once more
// than this many of its failures were counted. A conforming driver fails
// thirty of its calls; one that fails every call fails about sixty.
inline constexpr int MAX_EDGE_ERRORS = 50;

// Whether the edge phase's budget is spent: the phase makes no more calls.
bool edge_budget_spent();

// Failed describe calls so far (--describe); only DESCRIBE_CHECK_RC changes
// it. Like the edge phase's, they never touch error_counter: a driver that
// fails every describe call leaves the rest of the run as it was.
extern int describe_error_counter;

// The describe calls stop, and the run goes on, once a hard error finds
// more than this many of their failures counted.
inline constexpr int MAX_DESCRIBE_ERRORS = 50;

// Whether the describe calls' budget is spent: no more of them are made.
bool describe_budget_spent();

// Counts a failed describe call, reports it with the handle's diagnostics,
// and spends the describe budget (said once) on a hard error that finds
// the counter above MAX_DESCRIBE_ERRORS.
void report_describe_failure(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file);

// Prints the line naming the return code, then the handle's diagnostics.
void check_error(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file);

// Prints where the check stands, then every diagnostic record of the handle.
// A record whose message does not fit the 512-character buffer ends the
// listing unprinted, as does any failure of SQLGetDiagRec itself.
void print_diag_records(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file);

// The SQLSTATEs of every diagnostic record of the handle, in order and
// joined by commas ("01000,01S07"), into states (size bytes); "none"
// without a record. Each is five characters: a byte that is neither a
// digit nor an upper-case letter, or one after an early NUL, shows as '?',
// and nothing after the fifth byte is read: the driver's text is never
// trusted to end. States that do not fit are left out.
void diag_sqlstates(SQLSMALLINT handleType, SQLHANDLE handle, char *states, std::size_t size);

// Whether the edge phase is under way: while it is, CHECK_RC counts and
// reports as EDGE_CHECK_RC does, so that the read-back it shares with the
// other phases spends the edge phase's budget, never the run's.
extern bool edge_phase_running;

// Counts a failed call of the edge phase, reports it with the handle's
// diagnostics, and spends the edge phase's budget (said once) on a hard
// error that finds the counter above MAX_EDGE_ERRORS.
void report_edge_failure(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file);

// Stands directly after an ODBC call. A success passes silently; any other
// result is counted and reported, and a hard error that finds the counter
// above MAX_ERRORS ends the process with status 0 without releasing anything.
// In the edge phase it is EDGE_CHECK_RC.
#define CHECK_RC(handleType, handle, rc)                                                                               \
    check_rc_at((handleType), (handle), static_cast<SQLRETURN>(rc), __LINE__, __FILE__)

// The call check of CHECK_RC, reporting line and file as its place: for a
// check that stands for a call made elsewhere on its caller's behalf.
void check_rc_at(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, int line, const char *file);

// In a child process that runs calls for its parent: from now on each
// failure counted stores the counter at `copy` too, as soon as its counter
// line is out, so that a child killed outright (SIGKILL) has handed back
// every failure it reported.
void copy_error_counter_to(volatile int *copy);

// The call check of the edge phase: counts into edge_error_counter and
// reports as CHECK_RC does; a hard error above MAX_EDGE_ERRORS ends the
// edge phase (edge_budget_spent), never the process.
#define EDGE_CHECK_RC(handleType, handle, rc)                                                                          \
    do {                                                                                                               \
        const int checkedRc = static_cast<SQLRETURN>(rc);                                                              \
        if ((checkedRc & ~1) != 0)                                                                                     \
            report_edge_failure((handleType), (handle), static_cast<SQLRETURN>(checkedRc), __LINE__, __FILE__);        \
    } while (0)

// The call check of the describe calls: counts into describe_error_counter
// and reports as CHECK_RC does, in every phase; a hard error above
// MAX_DESCRIBE_ERRORS ends the describe calls (describe_budget_spent).
#define DESCRIBE_CHECK_RC(handleType, handle, rc)                                                                      \
    do {                                                                                                               \
        const int checkedRc = static_cast<SQLRETURN>(rc);                                                              \
        if ((checkedRc & ~1) != 0)                                                                                     \
            report_describe_failure((handleType), (handle), static_cast<SQLRETURN>(checkedRc), __LINE__, __FILE__);    \
    } while (0)
