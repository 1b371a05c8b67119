// Report text as each output can hold it. A report's texts are the bytes a
// driver handed varnel: they need not be UTF-8 and may hold control
// characters, C0 (and DEL) or C1 (U+0080 to U+009F). The terminal, the
// page and the JUnit file show such bytes as \xHH, each byte of a C1
// character's UTF-8 form alike; JSON, which must be UTF-8, takes each stray
// byte as its Latin-1 code point and escapes every control character.
#pragma once

#include <string>
#include <string_view>

namespace varnel_report {

// For a terminal or a Markdown table: stray bytes and control characters
// as \xHH, a line break as a blank and, in a table cell, '|' as "\|".
std::string terminal_text(std::string_view text, bool inTable = false);

// For an HTML page: the markup characters as entities, stray bytes and
// control characters as \xHH in a span of class "byte".
std::string html_text(std::string_view text);

// For XML text and attribute values: the markup characters and line ends
// as references, stray bytes and the control characters XML 1.0 can't
// hold (and U+FFFE, U+FFFF) as the text \xHH.
std::string xml_text(std::string_view text);

// Valid UTF-8 for a JSON string: each byte that starts no UTF-8 sequence
// becomes the character of its Latin-1 code point (0xE9 becomes U+00E9).
std::string json_text(std::string_view text);

} // namespace varnel_report
