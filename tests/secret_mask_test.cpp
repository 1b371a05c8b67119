// The one masking rule of varnel and varnel-info: every occurrence of a
// password of 4 bytes or more becomes "***", left to right; a shorter one
// is left alone.
#include "harness/secret_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string masked(const std::string &text, const std::string &secret)
{
    std::string out(text.size(), '\0');
    out.resize(mask_secret(text.data(), text.size(), secret.data(), secret.size(), out.data()));
    return out;
}

struct mask_case {
    const char *label;
    std::string text;
    std::string secret;
    std::string expected;
};

class MaskSecret : public testing::TestWithParam<mask_case> {};

TEST_P(MaskSecret, FollowsTheRule)
{
    const mask_case &c = GetParam();
    EXPECT_EQ(masked(c.text, c.secret), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    SecretMask, MaskSecret,
    testing::Values(mask_case{"empty_secret", "Access denied", "", "Access denied"},
                    mask_case{"three_bytes_are_left_alone", "user ab3 password ab3", "ab3", "user ab3 password ab3"},
                    mask_case{"four_bytes_are_masked", "password s3cr)", "s3cr", "password ***)"},
                    mask_case{"every_occurrence", "pw=hunter2 again hunter2", "hunter2", "pw=*** again ***"},
                    mask_case{"left_to_right_without_overlap", "aaaaaaaaa", "aaaa", "******a"},
                    mask_case{"at_both_ends", "secretXsecret", "secret", "***X***"},
                    mask_case{"longer_than_the_text", "pw", "password", "pw"},
                    mask_case{"bytes_past_a_nul", std::string("a\0longsecret", 12), "longsecret",
                              std::string("a\0***", 5)}),
    [](const testing::TestParamInfo<mask_case> &paramInfo) { return std::string(paramInfo.param.label); });

// What varnel prints: a NUL-terminated message with the password set for
// the run, and a message of the longest length varnel reads.
TEST(SecretMask, MessagesMaskThePasswordOfTheRun)
{
    mask_password_in_messages("pw-canary-77");
    EXPECT_STREQ(masked_message("Access denied (password pw-canary-77)"), "Access denied (password ***)");
    std::string longest(512, 'x');
    longest.replace(500, 12, "pw-canary-77");
    std::string expected(500, 'x');
    expected += "***";
    EXPECT_EQ(std::string(masked_message(longest.c_str())), expected);
    mask_password_in_messages("ab");
    EXPECT_STREQ(masked_message("ab ab"), "ab ab");
}

} // namespace
