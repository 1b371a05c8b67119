// The password kept out of printed diagnostics: the one rule by which both
// varnel and varnel-info mask it.
#pragma once

#include <cstddef>

// Shorter secrets are not masked: "***" for every "ab" in a message would
// garble it more than it hides.
inline constexpr std::size_t SHORTEST_MASKED_SECRET = 4;

// Copies length bytes of text to out with every occurrence of secret
// (secretLength bytes) written "***", left to right without overlap, and
// returns the length written. A secret shorter than SHORTEST_MASKED_SECRET
// masks nothing. Masking never lengthens the text, so out needs length bytes.
std::size_t mask_secret(const char *text, std::size_t length, const char *secret, std::size_t secretLength, char *out);

// From now on masked_message masks this password (copied; cut to 512 bytes,
// beyond which none fits a message).
void mask_password_in_messages(const char *password);

// The message (NUL-terminated, at most 512 bytes) with the password
// masked, in storage that the next call overwrites.
const char *masked_message(const char *message);
