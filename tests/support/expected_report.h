// Comparison of a report with a checked-in expected report.
#pragma once

#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

// The runs of a read mode that have an expected report each, and the name
// of that report for a data source: "<stem>-<mode>.txt", where both builds
// agree, and "<stem>-<mode>-x64.txt" or "-x86.txt" for the modes with
// sentinels, whose line names the indicator's pattern in the build's size.
struct read_mode_run {
    const char *mode;
    std::vector<std::string> args;
    bool perBuild;
};

inline const std::vector<read_mode_run> &read_mode_runs()
{
    static const std::vector<read_mode_run> runs = {
        {"sentinels", {"--sentinels"}, true},
        {"bindcol", {"--bindcol"}, false},
        {"bindcol-sentinels", {"--bindcol", "--sentinels"}, true},
    };
    return runs;
}

inline std::string read_mode_report(const std::string &stem, const read_mode_run &run)
{
    std::string name = stem + "-" + run.mode;
    if (run.perBuild)
        name += "-" + tree().build;
    return name + ".txt";
}

} // namespace varnel_test
