// The bytes of the read modes, which varnel arms its buffers with and
// varnel-report and the programs of --repro look for: the sentinels, the
// guard's size and the most rows a read-back prints.
#pragma once

#include <cstddef>

// The byte that fills the value and name buffers and the guard bytes, and
// the one that fills the indicator.
inline constexpr unsigned char BUFFER_SENTINEL = 0xA5;
inline constexpr unsigned char INDICATOR_SENTINEL = 0x5A;

// The guard bytes that follow every buffer bound as a parameter.
inline constexpr std::size_t GUARD_SIZE = 8;

// A read-back stops after this many row lines.
inline constexpr int MAX_ROW_LINES = 1000;
