// The read modes: the sentinels that show which bytes of the read-back's
// buffers a driver wrote, the guard bytes after every parameter buffer
// that show whether it read or wrote past the value, and the row line that
// decodes them.
#include "conversion/sentinels.h"

#include "conversion/edge_values.h"
#include "conversion/phases.h"
#include "conversion/report_lines.h"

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

guarded_slot slots[SLOT_COUNT];

// The room of a name slot: the longest edge value's name and its NUL.
constexpr std::size_t NAME_ROOM = EDGE_NAME_SIZE;

// A name bound as parameter 1, with its text kept to compare, and its guard.
struct name_slot {
    char bytes[NAME_ROOM + GUARD_SIZE];
    char copied[NAME_ROOM];
};

name_slot nameSlots[SLOT_COUNT];

bool slot_in_range(int slot)
{
    return slot >= 0 && slot < SLOT_COUNT;
}

} // namespace

bool all_bytes_are(const void *buffer, std::size_t size, unsigned char byte)
{
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    for (std::size_t i = 0; i < size; i++)
        if (bytes[i] != byte)
            return false;
    return true;
}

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
        // The indicator's fill, one pair of digits per byte of SQLLEN.
        char indicatorFill[2 * sizeof(SQLLEN) + 1] = "";
        for (std::size_t i = 0; i < sizeof(SQLLEN); i++)
            std::snprintf(indicatorFill + 2 * i, 3, "%02X", static_cast<unsigned>(INDICATOR_SENTINEL));
        std::printf(LINE_SENTINELS "value 0x%02X%02X, indicator 0x%s, name 0x%02X bytes, before every read; "
                                   "%d guard bytes 0x%02X after every parameter\n",
                    static_cast<unsigned>(BUFFER_SENTINEL), static_cast<unsigned>(BUFFER_SENTINEL), indicatorFill,
                    static_cast<unsigned>(BUFFER_SENTINEL), static_cast<int>(GUARD_SIZE),
                    static_cast<unsigned>(BUFFER_SENTINEL));
    }
    if (bindcolOn)
        std::printf(LINE_READ_PATH "SQLBindCol (w as SQL_C_CHAR, x as SQL_C_BIT), bound once after each select\n");
}

void arm_row_buffers(unsigned char *name, std::size_t nameSize, std::uint16_t *value, SQLLEN *indicator)
{
    arm_buffer(name, nameSize, sentinelsOn);
    arm_buffer(value, sizeof *value, sentinelsOn);
    arm_indicator(indicator, sentinelsOn);
}

void arm_buffer(void *buffer, std::size_t size, bool armed)
{
    if (armed)
        std::memset(buffer, BUFFER_SENTINEL, size);
}

void arm_indicator(SQLLEN *indicator, bool armed)
{
    if (armed)
        std::memset(indicator, INDICATOR_SENTINEL, sizeof *indicator);
}

void print_name_field(const unsigned char *name, std::size_t nameSize, bool decode)
{
    if (decode && all_bytes_are(name, nameSize, BUFFER_SENTINEL))
        std::printf(LINE_NAME_NOT_WRITTEN);
    else // a driver may fill all of the buffer without a terminator
        std::printf("%.*s", static_cast<int>(nameSize), reinterpret_cast<const char *>(name));
}

void print_value_field(std::uint16_t value, bool decode)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    if (!decode)
        std::printf("<%d>", static_cast<int>(value));
    else if (bytes[0] == BUFFER_SENTINEL && bytes[1] == BUFFER_SENTINEL)
        std::printf("<" LINE_NOT_WRITTEN ">");
    else if (bytes[1] == BUFFER_SENTINEL)
        std::printf("<%d>", static_cast<int>(bytes[0]));
    else
        std::printf("<%d>" LINE_TWO_BYTES, static_cast<int>(value));
}

void print_indicator_field(SQLLEN indicator, bool decode)
{
    if (!decode) {
        std::printf("%lld", static_cast<long long>(indicator));
        return;
    }
    if (all_bytes_are(&indicator, sizeof indicator, INDICATOR_SENTINEL)) {
        std::printf(LINE_NOT_WRITTEN);
        return;
    }
    if constexpr (sizeof(SQLLEN) == 8) {
        // Little-endian: the high half is the second four bytes.
        const auto *bytes = reinterpret_cast<const unsigned char *>(&indicator);
        if (all_bytes_are(bytes + 4, 4, INDICATOR_SENTINEL)) {
            std::int32_t low = 0;
            std::memcpy(&low, bytes, sizeof low);
            std::printf("%ld" LINE_LOW_32_BITS, static_cast<long>(low));
            return;
        }
    }
    std::printf("%lld", static_cast<long long>(indicator));
}

void print_text_field(const char *text, std::size_t size, SQLLEN indicator, SQLRETURN rc, const char *sqlstates)
{
    if (!SQL_SUCCEEDED(rc)) {
        std::printf(LINE_TEXT_NOT_READ "%d" LINE_EDGE_STATES "%s", static_cast<int>(rc), sqlstates);
        return;
    }
    if (indicator == SQL_NULL_DATA) {
        std::printf(LINE_TEXT_NULL);
        return;
    }
    // The indicator gives the text's length, so that a NUL byte of the
    // data shows; one the driver did not write (negative) leaves the NUL.
    std::size_t length = 0;
    if (indicator >= 0)
        length = static_cast<std::size_t>(indicator) < size ? static_cast<std::size_t>(indicator) : size;
    else
        while (length < size && text[length] != '\0')
            length++;
    std::printf("<");
    for (std::size_t i = 0; i < length; i++) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte > 0x7E || byte == '\\')
            std::printf("\\x%02X", static_cast<unsigned>(byte));
        else
            std::printf("%c", static_cast<char>(byte));
    }
    std::printf(">");
}

void print_row_fields(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator)
{
    print_name_field(name, nameSize, sentinelsOn);
    std::printf(LINE_ROW_VALUE);
    print_value_field(value, sentinelsOn);
    std::printf(LINE_ROW_INDICATOR);
    print_indicator_field(indicator, sentinelsOn);
}

void print_row_line(const unsigned char *name, std::size_t nameSize, std::uint16_t value, SQLLEN indicator)
{
    print_row_fields(name, nameSize, value, indicator);
    std::printf("\n");
}

void *guarded_parameter(int slot, const void *value, std::size_t size)
{
    if (!slot_in_range(slot))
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
    if (!slot_in_range(slot))
        return;
    const guarded_slot &guarded = slots[slot];
    if (guarded.armed && !all_bytes_are(guarded.bytes + guarded.size, GUARD_SIZE, BUFFER_SENTINEL))
        std::printf(LINE_GUARD "%s" LINE_GUARD_END "\n", cTypeName);
}

char *name_parameter(int slot, const char *name)
{
    name_slot &named = nameSlots[slot_in_range(slot) ? slot : 0];
    std::snprintf(named.copied, sizeof named.copied, "%s", name);
    std::memcpy(named.bytes, named.copied, sizeof named.copied);
    std::memset(named.bytes + NAME_ROOM, BUFFER_SENTINEL, GUARD_SIZE);
    return named.bytes;
}

void check_name_guard(int slot, const char *cTypeName)
{
    if (!sentinelsOn || !slot_in_range(slot))
        return;
    const name_slot &named = nameSlots[slot];
    if (std::memcmp(named.bytes, named.copied, sizeof named.copied) != 0 ||
        !all_bytes_are(named.bytes + NAME_ROOM, GUARD_SIZE, BUFFER_SENTINEL))
        std::printf(LINE_GUARD LINE_GUARD_NAME "%s" LINE_GUARD_END "\n", cTypeName);
}

std::size_t c_type_size(std::int32_t cType)
{
    switch (cType) {
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BINARY:  // one byte
    case SQL_C_DEFAULT: // bound on boolVal, as SQL_BIT's default C type
        return 1;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_WCHAR:
        return sizeof c_type_values{}.more.wcharVal;
    case SQL_C_NUMERIC:
        return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_CHAR:
        return sizeof(c_type_values::strVal);
    default:
        return 0;
    }
}
