// The text conversions of varnel-info: UTF-8 as nlohmann/json checks it,
// Latin-1 when that fails, control characters escaped, a password masked.
#include "printable_text.h"

#include "harness/secret_mask.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace varnel_info {

std::string utf8_text(const std::string &bytes)
{
    // The JSON writer's own check decides, so that what passes here is
    // exactly what it writes without complaint.
    try {
        (void)nlohmann::json(bytes).dump();
        return bytes;
    } catch (const nlohmann::json::type_error &) {
    }
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char signedByte : bytes) {
        auto byte = static_cast<unsigned char>(signedByte);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

std::string one_line(const std::string &text)
{
    std::string line;
    line.reserve(text.size());
    for (char signedByte : text) {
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
            if (byte < 0x20 || byte == 0x7f)
                line += fmt::format("\\x{:02x}", byte);
            else
                line += static_cast<char>(byte);
        }
    }
    return line;
}

std::string without_secret(const std::string &text, const std::string &secret)
{
    std::string masked(text.size(), '\0');
    masked.resize(mask_secret(text.data(), text.size(), secret.data(), secret.size(), masked.data()));
    return masked;
}

} // namespace varnel_info
