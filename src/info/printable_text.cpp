// The text conversions of varnel-info for its messages: control
// characters escaped, a password masked.
#include "printable_text.h"

#include "harness/secret_mask.h"

#include <cstdio>

namespace varnel_info {

std::string one_line(const std::string &text)
{
    std::string line;
    line.reserve(text.size());
    for (char signedByte : text) {
        // Through unsigned char a byte of 0x80 or more stays above the control range. As a signed
        // char, 0xC3 would be -61, fall below 0x20 and be escaped, breaking up UTF-8 text.
        auto byte = static_cast<unsigned char>(signedByte);
        switch (byte) {
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\\':
            line += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                // The literal's size counts its terminating null, so the buffer holds exactly one
                // escape: byte 0x1b becomes \x1b.
                char escaped[sizeof "\\xff"];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                line += escaped;
            } else {
                line += static_cast<char>(byte);
            }
        }
    }
    return line;
}

std::string without_secret(const std::string &text, const std::string &secret)
{
    // What gets masked is at least 4 bytes long and "***" is 3, so the text's own size is room
    // enough; resize then cuts to the length returned.
    std::string masked(text.size(), '\0');
    masked.resize(mask_secret(text.data(), text.size(), secret.data(), secret.size(), masked.data()));
    return masked;
}

} // namespace varnel_info
