// Report texts escaped for C source: string literals and comments.
#include "repro/c_text.h"

#include <fmt/format.h>

namespace varnel_report {

namespace {

// The longest piece of a literal, escapes counted, so that a line of
// source stays short.
constexpr size_t PIECE_LENGTH = 72;

std::string escaped_byte(unsigned char byte)
{
    switch (byte) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '?':
        return "\\?";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default:
        break;
    }
    // Always three digits, the most an octal escape takes: byte 7 followed by the text "1" gives
    // \0071, while \71 would be read as one other character.
    if (byte < 0x20 || byte >= 0x7F)
        return fmt::format("\\{:03o}", byte);
    return std::string(1, static_cast<char>(byte));
}

// A '/' after a '*' is written in octal, so that no literal holds the
// end of a comment: a program's text then has none that a report gave.
std::string escaped_at(std::string_view text, size_t i)
{
    if (text[i] == '/' && i > 0 && text[i - 1] == '*')
        return "\\057";
    return escaped_byte(static_cast<unsigned char>(text[i]));
}

} // namespace

std::string c_string_literal(std::string_view text)
{
    std::string literal = "\"";
    for (size_t i = 0; i < text.size(); i++)
        literal += escaped_at(text, i);
    return literal + "\"";
}

std::string c_string_pieces(std::string_view text, std::string_view indent)
{
    std::string pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); i++) {
        std::string escaped = escaped_at(text, i);
        if (piece.size() + escaped.size() > PIECE_LENGTH) {
            pieces += fmt::format("\"{}\"\n{}", piece, indent);
            piece.clear();
        }
        piece += escaped;
    }
    return pieces + fmt::format("\"{}\"", piece);
}

std::string c_comment_text(std::string_view text)
{
    std::string comment;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            comment += fmt::format("\\x{:02X}", byte);
            continue;
        }
        const char last = comment.empty() ? '\0' : comment.back();
        if ((last == '*' && c == '/') || (last == '/' && c == '*') || (last == '?' && c == '?'))
            comment += ' ';
        comment += c;
    }
    return comment;
}

} // namespace varnel_report
