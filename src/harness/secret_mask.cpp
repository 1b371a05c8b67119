// The password masked in printed diagnostic messages.
#include "harness/secret_mask.h"

#include <cstring>

namespace {

// Replaces a stored password with "***" in messages. mask_password_in_messages stores it without a
// NUL, so passwordLength alone marks its end, and zero masks nothing. masked_message then runs
// each message through mask_secret into one static buffer.
char password[513];
std::size_t passwordLength = 0;
char masked[513];

} // namespace

std::size_t mask_secret(const char *text, std::size_t length, const char *secret, std::size_t secretLength, char *out)
{
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < length) {
        // The remaining-length test comes before memcmp, which would otherwise read past text.
        if (secretLength >= SHORTEST_MASKED_SECRET && length - at >= secretLength &&
            std::memcmp(text + at, secret, secretLength) == 0) {
            static const char MASK[] = "***";
            for (std::size_t i = 0; i + 1 < sizeof MASK; i++)
                out[written++] = MASK[i];
            at += secretLength;
        } else {
            out[written++] = text[at++];
        }
    }
    return written;
}

void mask_password_in_messages(const char *secret)
{
    passwordLength = std::strlen(secret);
    if (passwordLength >= sizeof password)
        passwordLength = sizeof password - 1;
    std::memcpy(password, secret, passwordLength);
}

const char *masked_message(const char *message)
{
    std::size_t length = std::strlen(message);
    if (length >= sizeof masked)
        length = sizeof masked - 1;
    // At most 512 bytes come back, which leaves room for the NUL.
    masked[mask_secret(message, length, password, passwordLength, masked)] = '\0';
    return masked;
}
