// The two phases through the scripted driver: the whole clean report, what
// the driver receives for every bind, and how failures inside a phase show.
#include "support/expected_report.h"
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel_test {
namespace {

TEST(ScriptedPhases, CleanRunReportsOnlyTheCreateThatMeetsTheTable)
{
    scripted_result result = run_scripted("phases_clean", nlohmann::json::array());
    expect_clean_exit(result.run);
    expect_report("scripted.txt", result.run.out, make_test_dir("phases_clean_diff"));
    EXPECT_EQ(std::count_if(result.lines.begin(), result.lines.end(),
                            [](const std::string &line) { return line.find("error counter: ") != std::string::npos; }),
              1);
}

} // namespace
} // namespace varnel_test
