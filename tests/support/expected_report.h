// Comparison of a report with a checked-in expected report.
#pragma once

#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel_test {

// Expects the masked report to equal tests/expected/<name>; on a mismatch
// prints the unified diff. With VARNEL_UPDATE_EXPECTED=1 in the test's
// environment it writes the file instead, for a person to review.
inline void expect_report(const std::string &name, const std::string &report, const std::filesystem::path &dir)
{
    std::string masked = mask_lines(report);
    std::filesystem::path file = expected_dir() / name;
    const char *update = std::getenv("VARNEL_UPDATE_EXPECTED");
    if (update != nullptr && std::string(update) == "1")
        write_text(file, masked);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::string diff = diff_texts(read_text(file), masked, dir);
    EXPECT_TRUE(diff.empty()) << "report differs from " << file << ":\n" << diff;
}

} // namespace varnel_test
