// The read modes of a run: sentinels in the output buffers and guard bytes
// after the parameters (--sentinels), and columns bound with SQLBindCol
// instead of read with SQLGetData (--bindcol); the row line that says what
// a driver wrote.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

#include "conversion/sentinel_bytes.h"

#include <cstddef>
#include <cstdint>

// The guarded parameter slots: one per row of the C-type phase (19 under
// --all-types), the one of the SQL-type phase after them, and the edge
// phase's.
inline constexpr int SQL_TYPE_SLOT = 19;
inline constexpr int EDGE_SLOT = 20;
inline constexpr int SLOT_COUNT = 21;

// Switches the modes on for the rest of the process; both are off until then.
void use_read_modes(bool sentinels, bool bindcol);
bool sentinels_on();
bool bindcol_on();

// The lines after "connecting to" that name the modes switched on; none
// in a default run.
void print_read_modes();

// Fills the read-back's buffers with their sentinels (under --sentinels;
// otherwise leaves them alone).
void arm_row_buffers(unsigned char *name, std::size_t nameSize, std::uint16_t *value, SQLLEN *indicator);

// Whether each of the size bytes at buffer is byte: a buffer that kept
// the sentinel it was armed with.
bool all_bytes_are(const void *buffer, std::size_t size, unsigned char byte);

// Fill one output buffer, or an indicator, with its sentinel when armed
// is true; leave it alone otherwise.
void arm_buffer(void *buffer, std::size_t size, bool armed);
void arm_indicator(SQLLEN *indicator, bool armed);

// The fields of a line that shows what a read wrote. Decoded, a field that
// kept its sentinel is "not written", a second byte or a half-written
// indicator is named; otherwise the value's two bytes print as a number
// ("<V>"), the indicator and the name as they are.
void print_value_field(std::uint16_t value, bool decode);
void print_indicator_field(SQLLEN indicator, bool decode);
void print_name_field(const unsigned char *name, std::size_t nameSize, bool decode);

// The text a read of x as SQL_C_CHAR gave, as "<TEXT>" with every byte
// outside printable ASCII (and the backslash) as \xNN, "NULL" for the null
// indicator, or "not read, rc R SQLSTATE S" for a read that failed
// (sqlstates as diag_sqlstates gives them).
void print_text_field(const char *text, std::size_t size, SQLLEN indicator, SQLRETURN rc, const char *sqlstates);

// Prints one row line, or (print_row_fields) all of it but its end of line.
// Without sentinels: the name, the value's two bytes
// as a number and the indicator. With them, what kept its sentinel is
// said to be not written, a second byte or a half-written indicator named.
void print_row_line(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator);
void print_row_fields(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator);

// Copies size bytes of value into the guarded slot and arms the guard
// after them; returns the slot's buffer, to be bound in place of value. It
// stays valid for the process. A slot outside 0..SLOT_COUNT-1, or a size
// of 0 or beyond the largest C type's, gets value itself back, unguarded.
void *guarded_parameter(int slot, const void *value, std::size_t size);

// Prints "guard after <cTypeName> overwritten" when a byte of the slot's
// guard changed since guarded_parameter armed it; nothing else. Counts
// nothing: a changed guard is no failed call.
void check_guard(int slot, const char *cTypeName);

// A writable copy of the name bound as parameter 1 in the slot, valid for
// the process: a driver that writes into it changes the copy, never the
// catalogue's text in read-only memory. Under --sentinels guard bytes
// follow it. A name longer than the slot's room is cut.
char *name_parameter(int slot, const char *name);

// Under --sentinels, prints "guard after the name of <cTypeName>
// overwritten" when the slot's name or its guard changed since
// name_parameter copied it; nothing else, and nothing without sentinels.
void check_name_guard(int slot, const char *cTypeName);

// The bytes of a C type's value as a parameter buffer holds them; 0 for a
// code it does not know.
std::size_t c_type_size(std::int32_t cType);
