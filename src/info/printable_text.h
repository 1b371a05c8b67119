// What a driver says, made safe to print: text that is valid UTF-8 for the
// JSON whatever bytes came, messages kept on one line, and no password.
#pragma once

#include <string>

namespace varnel_info {

// The text as it is when it is valid UTF-8; otherwise each byte read as
// the Latin-1 character of that code point, so that nothing is lost or
// refused and the bytes can still be told apart.
std::string utf8_text(const std::string &bytes);

// The text on one line: each control character written as \n, \r, \t or
// \xNN, and the backslash as \\.
std::string one_line(const std::string &text);

// The text with every occurrence of the secret written "***"; as it is
// when the secret is shorter than 4 bytes (varnel's own rule, shared).
std::string without_secret(const std::string &text, const std::string &secret);

} // namespace varnel_info
