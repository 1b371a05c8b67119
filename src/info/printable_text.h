// What a driver says, made safe to print in a message: kept on one line,
// and no password.
#pragma once

#include <string>

namespace varnel_info {

// The text on one line: each control character written as \n, \r, \t or
// \xNN, and the backslash as \\.
std::string one_line(const std::string &text);

// The text with every occurrence of the secret written "***"; as it is
// when the secret is shorter than 4 bytes (varnel's own rule, shared).
std::string without_secret(const std::string &text, const std::string &secret);

} // namespace varnel_info
