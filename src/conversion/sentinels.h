// The read modes of a run: sentinels in the output buffers and guard bytes
// after the parameters (--sentinels), and columns bound with SQLBindCol
// instead of read with SQLGetData (--bindcol); the row line that says what
// a driver wrote.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>

#include <cstddef>
#include <cstdint>

// The byte that fills the value and name buffers and the guard bytes, and
// the one that fills the indicator.
inline constexpr unsigned char BUFFER_SENTINEL = 0xA5;
inline constexpr unsigned char INDICATOR_SENTINEL = 0x5A;

// The guard bytes that follow every buffer bound as parameter 2.
inline constexpr std::size_t GUARD_SIZE = 8;

// The guarded parameter slots: one per row of the C-type phase, and the
// one of the SQL-type phase after them.
inline constexpr int SQL_TYPE_SLOT = 10;

// A read-back stops after this many row lines.
inline constexpr int MAX_ROW_LINES = 1000;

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

// Prints one row line. Without sentinels: the name, the value's two bytes
// as a number and the indicator. With them, what kept its sentinel is
// said to be not written, a second byte or a half-written indicator named.
void print_row_line(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator);

// Copies size bytes of value into the guarded slot and arms the guard
// after them; returns the slot's buffer, to be bound in place of value. It
// stays valid for the process. A slot outside 0..SQL_TYPE_SLOT, or a size
// of 0 or beyond the largest C type's, gets value itself back, unguarded.
void *guarded_parameter(int slot, const void *value, std::size_t size);

// Prints "guard after <cTypeName> overwritten" when a byte of the slot's
// guard changed since guarded_parameter armed it; nothing else. Counts
// nothing: a changed guard is no failed call.
void check_guard(int slot, const char *cTypeName);

// The bytes of a C type's value as a parameter buffer holds them; 0 for a
// code it does not know.
std::size_t c_type_size(std::int32_t cType);
