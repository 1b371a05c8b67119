// Report texts as C source can hold them. A report's texts are the bytes a
// driver or a person handed varnel: they may hold quotes, backslashes, line
// breaks, "*/", question marks that form trigraphs, or bytes that are not
// ASCII. None of them is ever pasted into C source as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One C89 string literal, quotes included, that holds exactly these bytes:
// '"', '\\' and '?' escaped (so no trigraph forms), every other byte
// outside printable ASCII as a three-digit octal escape.
std::string c_string_literal(std::string_view text);

// The text as adjacent such literals, each short enough for a line of
// source, separated by a line break and `indent`. The compiler joins them:
// a C89 compiler need take no string of more than 509 bytes, which no
// data source name (ODBC's are at most 32) or statement of a run reaches.
std::string c_string_pieces(std::string_view text, std::string_view indent);

// For a C comment: printable ASCII as it is but "*/", "/*" and "??" broken
// apart ("* /", "/ *", "? ?"), so the comment neither ends early, nests nor
// holds a trigraph; every other byte as \xHH.
std::string c_comment_text(std::string_view text);

} // namespace varnel_report
