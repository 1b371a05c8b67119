// Report text as each output can hold it: UTF-8 sequences are kept, other
// bytes are escaped or taken as Latin-1.
#include "writing/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace varnel_report {

namespace {

bool continuation(std::string_view text, size_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte
// there starts none (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short).
size_t utf8_length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80U)
        return 1;
    size_t length = 0;
    unsigned low = 0x80U;
    unsigned high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        low = lead == 0xE0U ? 0xA0U : 0x80U;
        high = lead == 0xEDU ? 0x9FU : 0xBFU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        low = lead == 0xF0U ? 0x90U : 0x80U;
        high = lead == 0xF4U ? 0x8FU : 0xBFU;
    } else {
        return 0;
    }
    if (at + 1 >= text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        if (!continuation(text, at + i))
            return 0;
    }
    return length;
}

bool control(unsigned char c)
{
    return c < 0x20U || c == 0x7FU;
}

// A C1 control character, U+0080 to U+009F, in its UTF-8 form (0xC2 then
// 0x80 to 0x9F): a terminal takes U+009B as CSI, as it takes ESC [.
bool c1_control(std::string_view text, size_t at, size_t length)
{
    return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2U &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9FU;
}

std::string hex_byte(unsigned char c)
{
    return fmt::format("\\x{:02X}", static_cast<unsigned>(c));
}

std::string hex_bytes(std::string_view text, size_t at, size_t length)
{
    std::string out;
    for (size_t k = 0; k < length; k++)
        out += hex_byte(static_cast<unsigned char>(text[at + k]));
    return out;
}

// The entity the page and XML write for a character markup must escape,
// the apostrophe as the format spells it; nullptr for any other.
const char *markup_entity(unsigned char c, const char *apostrophe)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return apostrophe;
    default:
        return nullptr;
    }
}

} // namespace

std::string terminal_text(std::string_view text, bool inTable)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8_length(text, i);
        if (c == '\n') {
            out += ' ';
        } else if (c1_control(text, i, length)) {
            out += hex_bytes(text, i, length);
            i += length;
            continue;
        } else if (length == 0 || control(c)) {
            out += hex_byte(c);
        } else if (c == '|' && inTable) {
            out += "\\|";
        } else {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        i++;
    }
    return out;
}

std::string html_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8_length(text, i);
        if (c1_control(text, i, length)) {
            out += "<span class=\"byte\">" + hex_bytes(text, i, length) + "</span>";
            i += length;
            continue;
        }
        if (length == 0 || (control(c) && c != '\n')) {
            out += "<span class=\"byte\">" + hex_byte(c) + "</span>";
            i++;
            continue;
        }
        if (const char *entity = markup_entity(c, "&#39;"))
            out += entity;
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string xml_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8_length(text, i);
        const bool nonCharacter = length == 3 && c == 0xEFU && static_cast<unsigned char>(text[i + 1]) == 0xBFU &&
                                  static_cast<unsigned char>(text[i + 2]) >= 0xBEU;
        if (length == 0 || nonCharacter || c1_control(text, i, length) ||
            (control(c) && c != '\n' && c != '\r' && c != '\t')) {
            out += hex_bytes(text, i, std::max<size_t>(length, 1));
            i += std::max<size_t>(length, 1);
            continue;
        }
        if (const char *entity = markup_entity(c, "&apos;"))
            out += entity;
        else if (c == '\n' || c == '\r' || c == '\t') // kept apart in an attribute
            out += fmt::format("&#{};", static_cast<int>(c));
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string json_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_length(text, i);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        out += static_cast<char>(0xC0U | (c >> 6U));
        out += static_cast<char>(0x80U | (c & 0x3FU));
        i++;
    }
    return out;
}

} // namespace varnel_report
