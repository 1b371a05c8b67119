// The read modes: the sentinels that show which bytes of the read-back's
// buffers a driver wrote, the guard bytes after every parameter buffer
// that show whether it read or wrote past the value, and the row line that
// decodes them.
#include "conversion/sentinels.h"

#include "conversion/phases.h"

#include <cstdio>
#include <cstring>

namespace {

bool sentinelsOn = false;
bool bindcolOn = false;

// The largest parameter buffer: SQL_NUMERIC_STRUCT.
constexpr std::size_t LARGEST_VALUE = sizeof(SQL_NUMERIC_STRUCT);

// A parameter's value followed by its guard, aligned for any C type.
struct guarded_slot {
    std::size_t size;
    alignas(8) unsigned char bytes[LARGEST_VALUE + GUARD_SIZE];
    bool armed; // the slot is bound, not the caller's own buffer
};

guarded_slot slots[SQL_TYPE_SLOT + 1];

bool all_bytes_are(const void *buffer, std::size_t size, unsigned char byte)
{
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    for (std::size_t i = 0; i < size; i++)
        if (bytes[i] != byte)
            return false;
    return true;
}

void print_name(const unsigned char *name, std::size_t nameSize)
{
    if (sentinelsOn && all_bytes_are(name, nameSize, BUFFER_SENTINEL))
        std::printf("(name not written)");
    else // a driver may fill all of the buffer without a terminator
        std::printf("%.20s", reinterpret_cast<const char *>(name));
}

void print_value(std::uint16_t value)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    if (!sentinelsOn)
        std::printf("<%d>", static_cast<int>(value));
    else if (bytes[0] == BUFFER_SENTINEL && bytes[1] == BUFFER_SENTINEL)
        std::printf("<not written>");
    else if (bytes[1] == BUFFER_SENTINEL)
        std::printf("<%d>", static_cast<int>(bytes[0]));
    else
        std::printf("<%d> (2 bytes written)", static_cast<int>(value));
}

void print_indicator(SQLLEN indicator)
{
    if (!sentinelsOn) {
        std::printf("%lld", static_cast<long long>(indicator));
        return;
    }
    if (all_bytes_are(&indicator, sizeof indicator, INDICATOR_SENTINEL)) {
        std::printf("not written");
        return;
    }
    if constexpr (sizeof(SQLLEN) == 8) {
        // Little-endian: the high half is the second four bytes.
        const auto *bytes = reinterpret_cast<const unsigned char *>(&indicator);
        if (all_bytes_are(bytes + 4, 4, INDICATOR_SENTINEL)) {
            std::int32_t low = 0;
            std::memcpy(&low, bytes, sizeof low);
            std::printf("%ld (low 32 bits only)", static_cast<long>(low));
            return;
        }
    }
    std::printf("%lld", static_cast<long long>(indicator));
}

} // namespace

void use_read_modes(bool sentinels, bool bindcol)
{
    sentinelsOn = sentinels;
    bindcolOn = bindcol;
}

bool sentinels_on()
{
    return sentinelsOn;
}

bool bindcol_on()
{
    return bindcolOn;
}

void print_read_modes()
{
    if (sentinelsOn) {
        if constexpr (sizeof(SQLLEN) == 8)
            std::printf("sentinels: value 0xA5A5, indicator 0x5A5A5A5A5A5A5A5A, name 0xA5 bytes, before every read; "
                        "8 guard bytes 0xA5 after every parameter\n");
        else
            std::printf("sentinels: value 0xA5A5, indicator 0x5A5A5A5A, name 0xA5 bytes, before every read; "
                        "8 guard bytes 0xA5 after every parameter\n");
    }
    if (bindcolOn)
        std::printf("read path: SQLBindCol (w as SQL_C_CHAR, x as SQL_C_BIT), bound once after each select\n");
}

void arm_row_buffers(unsigned char *name, std::size_t nameSize, std::uint16_t *value, SQLLEN *indicator)
{
    if (!sentinelsOn)
        return;
    std::memset(name, BUFFER_SENTINEL, nameSize);
    std::memset(value, BUFFER_SENTINEL, sizeof *value);
    std::memset(indicator, INDICATOR_SENTINEL, sizeof *indicator);
}

void print_row_line(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator)
{
    print_name(name, nameSize);
    std::printf(": x is ");
    print_value(value);
    std::printf(" with orind ");
    print_indicator(indicator);
    std::printf("\n");
}

void *guarded_parameter(int slot, const void *value, std::size_t size)
{
    if (slot < 0 || slot > SQL_TYPE_SLOT)
        return const_cast<void *>(value);
    guarded_slot &guarded = slots[slot];
    guarded.armed = size > 0 && size <= LARGEST_VALUE;
    if (!guarded.armed)
        return const_cast<void *>(value);
    std::memcpy(guarded.bytes, value, size);
    std::memset(guarded.bytes + size, BUFFER_SENTINEL, GUARD_SIZE);
    guarded.size = size;
    return guarded.bytes;
}

void check_guard(int slot, const char *cTypeName)
{
    if (slot < 0 || slot > SQL_TYPE_SLOT)
        return;
    const guarded_slot &guarded = slots[slot];
    if (guarded.armed && !all_bytes_are(guarded.bytes + guarded.size, GUARD_SIZE, BUFFER_SENTINEL))
        std::printf("guard after %s overwritten\n", cTypeName);
}

std::size_t c_type_size(std::int32_t cType)
{
    switch (cType) {
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_DEFAULT: // bound on boolVal, as SQL_BIT's default C type
        return 1;
    case SQL_C_SHORT:
        return 2;
    case SQL_C_LONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_NUMERIC:
        return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_CHAR:
        return sizeof(c_type_values::strVal);
    default:
        return 0;
    }
}
