// The fault campaign: every call that the driver sees in a clean run is
// made to fail, once per run, with each kind of result, and the read-back's
// fetches and reads are made to stick on each. No run may hang, crash or
// end with another status, and every failure is counted once.
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace varnel_test {
namespace {

struct position {
    std::string call;
    long occurrence;
    int rc;
    bool stuck = false; // every call of it from this one on fails the same way
};

struct outcome {
    position at;
    run_result run;
    std::vector<std::string> lines;
};

// Every driver call of a clean run, as the script names it.
std::vector<std::pair<std::string, long>> calls_of_a_clean_run()
{
    scripted_result clean = run_scripted("campaign/clean", nlohmann::json::array());
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0 || call == "SQLGetInfo")
            continue;
        calls.emplace_back(call, ++seen[call]);
    }
    return calls;
}

// The calls of a portable run's lookups, before its first statement.
std::vector<std::pair<std::string, long>> lookups_of(const scripted_result &clean)
{
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        std::string call = entry.value("call", "");
        if (call == "SQLExecDirect")
            break;
        if (call == "SQLGetInfo" || call == "SQLGetTypeInfo" || call == "SQLFetch" || call == "SQLGetData" ||
            call == "SQLFreeStmt/CLOSE")
            calls.emplace_back(call, ++seen[call]);
    }
    return calls;
}

// One run per position, spread over as many workers as the machine has.
std::vector<outcome> run_campaign(const std::vector<position> &positions, const std::vector<std::string> &args = {})
{
    // Under AddressSanitizer the campaign looks for crashes, hangs and bad
    // counts; leaks are left to the other tests, whose runs end as a user's
    // do rather than with a release the script made fail.
    std::map<std::string, std::string> env;
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0:fast_unwind_on_malloc=1";
    std::vector<outcome> outcomes(positions.size());
    auto runOne = [&](size_t i) {
        const position &at = positions[i];
        nlohmann::json fault = fault_at(at.call, at.occurrence, at.rc,
                                        nlohmann::json::array({{{"state", "HY000"}, {"message", "campaign"}}}));
        if (at.stuck) {
            fault.erase("occurrence");
            fault["from"] = at.occurrence;
        }
        std::string modes;
        for (const std::string &arg : args)
            modes += arg.substr(2) + "_";
        std::string name = "campaign/" + modes + at.call + "_" + std::to_string(at.occurrence) + "_" +
                           std::to_string(at.rc) + (at.stuck ? "_stuck" : "");
        scripted_result result = run_scripted(name, nlohmann::json::array({fault}), args, env, false);
        outcomes[i] = {at, result.run, result.lines};
    };
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < std::max(2U, std::thread::hardware_concurrency()); w++) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < positions.size(); i = next++)
                runOne(i);
        });
    }
    for (std::thread &worker : pool)
        worker.join();
    return outcomes;
}

// Every way a call fails besides SQL_ERROR, and SQL_SUCCESS_WITH_INFO.
const int WAYS[] = {SQL_INVALID_HANDLE, SQL_NO_DATA, SQL_NEED_DATA, SQL_SUCCESS_WITH_INFO};

// Each call failing hard and every other way. Under the sanitizers, whose
// runs cost many times more and which look for what the error paths do to
// memory, each call fails hard and one in SANITIZED_SAMPLE of them one
// other way too, both drawn with a fixed seed (so that no period of the
// run's calls lines up with the draw); the full sweep is the other builds'.
constexpr unsigned SANITIZED_SAMPLE = 4;
constexpr std::uint32_t SANITIZED_SEED = 20261222;

std::vector<position> failing_every_way(const std::vector<std::pair<std::string, long>> &calls)
{
    const bool sanitized = std::getenv("ASAN_OPTIONS") != nullptr;
    std::mt19937 random(SANITIZED_SEED);
    std::vector<position> positions;
    for (const auto &[call, occurrence] : calls) {
        positions.push_back({call, occurrence, SQL_ERROR});
        if (!sanitized) {
            for (int way : WAYS)
                positions.push_back({call, occurrence, way});
        } else if (random() % SANITIZED_SAMPLE == 0) {
            positions.push_back({call, occurrence, WAYS[random() % std::size(WAYS)]});
        }
    }
    return positions;
}

// The text of the source line at a site, "file:line" from the source root.
std::string source_line(const std::string &site)
{
    const size_t colon = site.rfind(':');
    std::ifstream in(source_dir() / site.substr(0, colon));
    std::string line;
    for (int number = std::stoi(site.substr(colon + 1)); number > 0 && std::getline(in, line); number--) {
    }
    return line;
}

size_t count_prefix(const std::vector<std::string> &lines, const std::string &needle)
{
    size_t count = 0;
    for (const std::string &line : lines)
        count += line.find(needle) != std::string::npos ? 1U : 0U;
    return count;
}

// The run ended by itself with status 0, counted each failure once and
// reported it from the place of a call check, which goes into seen.
void expect_ends_well(const outcome &o, const std::set<std::string> &sites, std::set<std::string> *seen)
{
    ASSERT_FALSE(o.run.timedOut) << "hung";
    ASSERT_EQ(o.run.signal, 0) << "crashed";
    ASSERT_EQ(o.run.exitStatus, 0);
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines.front(), "connecting to dorvane_test");

    int counted = expect_counter_lines_count_up(o.lines);
    EXPECT_EQ(count_prefix(o.lines, "check_error> "), static_cast<size_t>(std::max(counted, 0)));
    EXPECT_EQ(count_prefix(o.lines, "return code = "), static_cast<size_t>(std::max(counted, 0)));
    // A call that succeeded with information is never reported, whatever
    // the driver manager made of it on its own calls.
    EXPECT_EQ(count_prefix(o.lines, "SQL_SUCCESS_WITH_INFO"), 0U);
    EXPECT_EQ(count_prefix(o.lines, "return code = 1 "), 0U);
    bool budget = o.lines.back() == "max errors, exiting";
    EXPECT_TRUE(budget || o.lines.back() == "disconnecting" || o.lines.back().rfind("buffer: ", 0) == 0 ||
                o.lines.back().rfind("return code = ", 0) == 0)
        << "ends with: " << o.lines.back();
    if (budget) {
        EXPECT_GT(counted, 50);
    }

    for (const std::string &line : o.run.out.empty() ? std::vector<std::string>{} : split_lines(o.run.out)) {
        if (const std::optional<std::string> place = reported_location(line)) {
            EXPECT_TRUE(sites.count(*place)) << "no call check stands at " << *place;
            seen->insert(*place);
        }
    }
}

TEST(FaultCampaign, EveryCallFailingEveryWayEndsWellAndCountsEachFailureOnce)
{
    std::vector<std::pair<std::string, long>> calls = calls_of_a_clean_run();
    ASSERT_GT(calls.size(), 400U);
    // Every position fails every way (a sample of them under the sanitizers).
    std::vector<position> positions = failing_every_way(calls);
    // The read-back's calls also get stuck: from a chosen call on, every
    // fetch or every read fails the same way, in every build.
    std::map<std::string, long> callsOf;
    for (const auto &[call, occurrence] : calls)
        callsOf[call] = std::max(callsOf[call], occurrence);
    for (const char *call : {"SQLFetch", "SQLGetData"}) {
        long last = callsOf[call];
        ASSERT_GT(last, 2);
        for (long from : {1L, 2L, last / 2, last}) {
            positions.push_back({call, from, SQL_ERROR, true});
            for (int way : WAYS)
                positions.push_back({call, from, way, true});
        }
    }
    std::vector<outcome> outcomes = run_campaign(positions);

    std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + (o.at.stuck ? " stuck from " : " occurrence ") + std::to_string(o.at.occurrence) +
                     " rc " + std::to_string(o.at.rc));
        expect_ends_well(o, sites, &seen);
    }

    // Every check is seen to report from its own place, but for the three
    // on the environment, whose calls the driver manager answers alone,
    // those of the lookups, which only a portable run makes, the four of
    // the bound read-back, which only a --bindcol run makes, and those of
    // the edge phase, which only a run with --edges reaches, and those of
    // the describe calls, which only --describe makes (their own campaign),
    // the check of SQLPrepare, which only --prepare makes (its own), and
    // those of the array paths, which only --arrays makes (its own).
    std::set<std::string> portableSites = portable_check_sites();
    std::set<std::string> edgeSites = edge_check_sites();
    std::set<std::string> describeSites = describe_check_sites();
    std::set<std::string> prepareSites = prepare_check_sites();
    std::set<std::string> arraysSites = arrays_check_sites();
    std::set<std::string> readAsSites = read_as_check_sites();
    std::set<std::string> unseen;
    for (const std::string &site : sites) {
        if (!seen.count(site) && !portableSites.count(site) && !edgeSites.count(site) && !describeSites.count(site) &&
            !prepareSites.count(site) && !arraysSites.count(site) && !readAsSites.count(site))
            unseen.insert(site);
    }
    EXPECT_EQ(unseen.size(), 3U + 4U);
    size_t ofTheEnvironment = 0;
    for (const std::string &site : unseen) {
        ofTheEnvironment += site.rfind("src/harness/main.cpp:", 0) == 0 ? 1U : 0U;
        EXPECT_TRUE(site.rfind("src/harness/main.cpp:", 0) == 0 || site.rfind("src/conversion/readback.cpp:", 0) == 0)
            << site << " never reported a failure";
    }
    EXPECT_EQ(ofTheEnvironment, 3U);
}

// Every call of the bound read-back (the select, the binds, each fetch,
// the unbind, the close) fails once per run, every way, and the fetch also gets stuck, under
// --bindcol --sentinels: each run ends well, and every check of the
// read-back reports from its own place.
TEST(FaultCampaign, EveryCallOfTheBoundReadBackFailingEveryWayEndsWell)
{
    const std::vector<std::string> args = {"--bindcol", "--sentinels"};
    scripted_result clean = run_scripted("campaign/bindcol_clean", nlohmann::json::array(), args);
    std::map<std::string, long> callsOf;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        std::string call = entry.value("call", "");
        long occurrence = ++callsOf[call];
        bool select = call == "SQLExecDirect" && entry.value("statement", "").starts_with("select");
        if (select || call == "SQLBindCol" || call == "SQLFetch" || call == "SQLFreeStmt/UNBIND" ||
            call == "SQLFreeStmt/CLOSE")
            calls.emplace_back(call, occurrence);
    }
    // Two binds and one unbind for each of 28 read-backs.
    ASSERT_EQ(callsOf["SQLBindCol"], 56);
    ASSERT_EQ(callsOf["SQLFreeStmt/UNBIND"], 28);
    std::vector<position> positions = failing_every_way(calls);
    long lastFetch = callsOf["SQLFetch"];
    for (long from : {1L, 2L, lastFetch / 2, lastFetch}) {
        positions.push_back({"SQLFetch", from, SQL_ERROR, true});
        for (int way : WAYS)
            positions.push_back({"SQLFetch", from, way, true});
    }
    std::vector<outcome> outcomes = run_campaign(positions, args);

    std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + (o.at.stuck ? " stuck from " : " occurrence ") + std::to_string(o.at.occurrence) +
                     " rc " + std::to_string(o.at.rc));
        expect_ends_well(o, sites, &seen);
    }
    // The read-back's checks but the two after SQLGetData, which a bound
    // read-back never calls.
    size_t unseen = 0;
    for (const std::string &site : sites)
        unseen += site.rfind("src/conversion/readback.cpp:", 0) == 0 && !seen.count(site) ? 1U : 0U;
    EXPECT_EQ(unseen, 2U);
}

// The summary of a portable run: its "portable SQL: " lines but the
// refusals.
std::vector<std::string> portable_choices(const std::vector<std::string> &lines)
{
    std::vector<std::string> choices;
    for (const std::string &line : lines) {
        if (line.rfind("portable SQL: ", 0) == 0 && line.find(" refused: ") == std::string::npos)
            choices.push_back(line);
    }
    return choices;
}

// Every call of a portable run's lookups fails, once per run, every way. The
// scripted driver names its types as the default run does, so whatever a
// lookup comes to, each type the run uses has its fixed name: a failed
// lookup keeps it, and none ever makes a statement of anything else.
TEST(FaultCampaign, EveryLookupFailingEveryWayEndsWellAndKeepsTheFixedName)
{
    scripted_result clean = run_scripted("campaign/portable_clean", nlohmann::json::array(), {"--portable"});
    std::vector<std::string> cleanChoices = portable_choices(clean.lines);
    ASSERT_EQ(cleanChoices.size(), 15U);
    std::vector<std::pair<std::string, long>> calls = lookups_of(clean);
    // The quote, then five calls for each of thirteen types.
    ASSERT_EQ(calls.size(), 1U + 5U * 13U);
    std::vector<position> positions = failing_every_way(calls);
    std::vector<outcome> outcomes = run_campaign(positions, {"--portable"});

    std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (size_t p = 0; p < outcomes.size(); p++) {
        const outcome &o = outcomes[p];
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence) + " rc " + std::to_string(o.at.rc));
        expect_ends_well(o, sites, &seen);
        std::vector<std::string> choices = portable_choices(o.lines);
        ASSERT_EQ(choices.size(), cleanChoices.size());
        for (size_t i = 0; i < choices.size(); i++) {
            std::string choice = choices[i];
            if (size_t keeps = choice.find(" keeps "); keeps != std::string::npos)
                choice.replace(keeps, 7, " as ");
            EXPECT_EQ(choice, cleanChoices[i]);
        }
        // The line of what the failed call looked up: the quote, or the type
        // of the lookup that the call belongs to.
        size_t call = 0;
        while (calls[call].first != o.at.call || calls[call].second != o.at.occurrence)
            call++;
        const std::string &hit = choices[call == 0 ? 0 : 1 + (call - 1) / 5];
        if (SQL_SUCCEEDED(o.at.rc))
            EXPECT_NE(hit.find(" as "), std::string::npos) << hit;
        else
            EXPECT_NE(hit.find(" keeps "), std::string::npos) << hit;
    }
    for (const std::string &site : portable_check_sites())
        EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// The edge phase's budget of 50 ends it at the 51st failure.
constexpr int MAX_EDGE_FAILURES_COUNTED = 51;

// The calls of the edge phase: those a clean --edges run makes beyond a
// clean run's, before its teardown.
std::vector<std::pair<std::string, long>> edge_calls()
{
    // A clean run of its own: the other tests' runs share their folders.
    std::map<std::string, long> plain;
    for (const nlohmann::json &entry : run_scripted("campaign/edges_plain", nlohmann::json::array()).log)
        plain[entry.value("call", "")]++;
    scripted_result clean = run_scripted("campaign/edges_clean", nlohmann::json::array(), {"--edges"});
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0 || call == "SQLGetInfo")
            continue;
        long occurrence = ++seen[call];
        if (occurrence > plain[call] && call != "SQLFreeHandle/STMT" && call != "SQLDisconnect" &&
            call != "SQLFreeStmt/DROP")
            calls.emplace_back(call, occurrence);
    }
    return calls;
}

// Every call of the edge phase fails, once per run, hard and every other
// way (a sample of them under the sanitizers). The edge phase counts
// each failure once on its own counter, the two phases' lines stay those
// of the clean run, and the run always disconnects.
TEST(FaultCampaign, EveryEdgeCallFailingEndsWellOnTheEdgePhasesOwnCounter)
{
    std::vector<std::pair<std::string, long>> calls = edge_calls();
    ASSERT_GT(calls.size(), 100U);
    scripted_result clean = run_scripted("campaign/edges_clean_report", nlohmann::json::array(), {"--edges"});
    auto banner = std::find(clean.lines.begin(), clean.lines.end(), "===Edge values===");
    ASSERT_NE(banner, clean.lines.end());
    const std::vector<std::string> twoPhases(clean.lines.begin(), banner);

    std::vector<position> positions = failing_every_way(calls);
    std::vector<outcome> outcomes = run_campaign(positions, {"--edges"});

    const std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence) + " rc " + std::to_string(o.at.rc));
        ASSERT_FALSE(o.run.timedOut) << "hung";
        ASSERT_EQ(o.run.signal, 0) << "crashed";
        ASSERT_EQ(o.run.exitStatus, 0);
        auto at = std::find(o.lines.begin(), o.lines.end(), "===Edge values===");
        ASSERT_NE(at, o.lines.end());
        EXPECT_EQ(std::vector<std::string>(o.lines.begin(), at), twoPhases);
        auto end = std::find(at, o.lines.end(), "Edge values end");
        ASSERT_NE(end, o.lines.end()) << "the edge phase did not end";
        // The read-back shared with the two phases has no cancel: when its
        // select waits for data, the teardown meets the statement still
        // waiting, as in the two phases. Every other run disconnects.
        const std::string waitingReadBack = "return code = 99 reported from file: src/conversion/readback.cpp";
        const bool readBackWaits =
            std::find_if(at, end, [&](const std::string &line) { return line.rfind(waitingReadBack, 0) == 0; }) != end;
        if (!readBackWaits) {
            EXPECT_EQ(end + 1, o.lines.end() - 1);
            EXPECT_EQ(o.lines.back(), "disconnecting");
        }
        int last = 0;
        size_t reports = 0;
        for (auto line = at; line != end; ++line) {
            static const std::string edgeCounter = "edge error counter: ";
            if (line->rfind(edgeCounter, 0) == 0 && line->size() > edgeCounter.size() &&
                line->find_first_not_of("0123456789", edgeCounter.size()) == std::string::npos) {
                const int value = std::stoi(line->substr(edgeCounter.size()));
                EXPECT_EQ(value, last + 1) << *line;
                last = value;
            }
            reports += line->rfind("check_error> ", 0) == 0 ? 1U : 0U;
            EXPECT_EQ(line->find("error counter: "),
                      line->rfind("edge error counter: ", 0) == 0 ? 5U : std::string::npos)
                << "a failure of the edge phase on the run's counter: " << *line;
        }
        for (const std::string &line : split_lines(o.run.out)) {
            if (const std::optional<std::string> place = reported_location(line)) {
                EXPECT_TRUE(sites.count(*place)) << "no call check stands at " << *place;
                seen.insert(*place);
            }
        }
        // Every failure is counted once, and a hard one is reported: the
        // run's phase never reports a success with information.
        EXPECT_EQ(reports, static_cast<size_t>(last));
        EXPECT_GT(last, 0);
        EXPECT_LE(last, MAX_EDGE_FAILURES_COUNTED);
    }
    // The cancel after an execution that waits for data succeeds here; its
    // failure has a test of its own (ScriptedEdges). The descriptor of a
    // scaled SQL_C_NUMERIC, which only --all-types sends, has its own too.
    std::set<std::string> unseen;
    for (const std::string &site : edge_check_sites()) {
        if (!seen.count(site) && source_line(site).find("SQL_HANDLE_DESC") == std::string::npos &&
            source_line(site).find("numeric") == std::string::npos)
            unseen.insert(site);
    }
    EXPECT_EQ(unseen.size(), 1U);
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// The calls of a clean --describe run that only --describe makes: the type
// info's, before the first statement, each description's, the insert's
// prepare and description and the close after it, and SQL_C_DEFAULT's
// reads (caught by their C type), as positions of their own counts.
struct describe_call {
    std::string call;
    long occurrence;
    bool asDefault; // an SQLGetData of SQL_C_DEFAULT, counted among those alone
};

std::vector<describe_call> describe_calls()
{
    scripted_result clean = run_scripted("campaign/describe_clean", nlohmann::json::array(), {"--describe"});
    std::map<std::string, long> seen;
    long defaults = 0;
    bool statements = false;
    std::string previous;
    std::vector<describe_call> calls;
    for (const nlohmann::json &entry : clean.log) {
        const std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0)
            continue;
        const long occurrence = ++seen[call];
        statements = statements || call == "SQLExecDirect";
        const bool ownCall = call == "SQLGetTypeInfo" || call == "SQLNumResultCols" || call == "SQLDescribeCol" ||
                             call.rfind("SQLColAttribute/", 0) == 0 || call == "SQLPrepare" || call == "SQLNumParams" ||
                             call == "SQLDescribeParam";
        const bool ofTypeInfo =
            !statements && (call == "SQLFetch" || call == "SQLGetData" || call == "SQLFreeStmt/CLOSE");
        const bool closeAfterParameter = call == "SQLFreeStmt/CLOSE" && previous == "SQLDescribeParam";
        if (call == "SQLGetData" && entry.value("target_type", 0) == SQL_C_DEFAULT)
            calls.push_back({call, ++defaults, true});
        else if (ownCall || ofTypeInfo || closeAfterParameter)
            calls.push_back({call, occurrence, false});
        previous = call;
    }
    return calls;
}

// The numbers of one counter's lines, in order; `describe` picks the
// describe calls' counter, else the run's.
std::vector<int> counter_values(const std::vector<std::string> &lines, bool describe)
{
    static const std::string counter = "error counter: ";
    static const std::string ofDescribe = "describe error counter: ";
    std::vector<int> values;
    for (const std::string &line : lines) {
        const size_t at = line.find(counter);
        if (at == std::string::npos)
            continue;
        const bool isDescribe = line.rfind(ofDescribe, 0) == 0;
        if (isDescribe == describe)
            values.push_back(std::stoi(line.substr(at + counter.size())));
    }
    return values;
}

// Every describe call of a clean --describe run fails, once per run, hard
// and every other way, under each read path; and the connect fails, so that
// SQLGetFunctions, which the driver manager answers itself, fails too. No
// run hangs, crashes or ends another way; each counter counts up by one,
// every failure is reported once, a describe call's on the describe
// counter; and every check in describe.cpp reports from its own place.
TEST(FaultCampaign, EveryDescribeCallFailingEveryWayIsCountedOnTheDescribeCounter)
{
    std::vector<describe_call> calls = describe_calls();
    ASSERT_GT(calls.size(), 300U);
    const std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    std::map<std::string, std::string> env;
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0:fast_unwind_on_malloc=1";
    struct run_at {
        std::string label;
        nlohmann::json faults;
        std::vector<std::string> args;
        bool describeFails;
    };
    std::vector<run_at> runs;
    const bool sanitized = std::getenv("ASAN_OPTIONS") != nullptr;
    std::mt19937 random(SANITIZED_SEED);
    for (const describe_call &at : calls) {
        std::vector<int> ways = {SQL_ERROR};
        if (!sanitized)
            ways.insert(ways.end(), std::begin(WAYS), std::end(WAYS));
        else if (random() % SANITIZED_SAMPLE == 0)
            ways.push_back(WAYS[random() % std::size(WAYS)]);
        for (int way : ways) {
            nlohmann::json fault = fault_at(at.call, at.occurrence, way,
                                            nlohmann::json::array({{{"state", "HY000"}, {"message", "campaign"}}}));
            if (at.asDefault)
                fault["target_type"] = SQL_C_DEFAULT;
            std::string name = at.call;
            std::replace(name.begin(), name.end(), '/', '_');
            const std::string label = "campaign/describe_" + name + "_" + std::to_string(at.occurrence) +
                                      (at.asDefault ? "_default_" : "_") + std::to_string(way);
            for (const std::vector<std::string> &args :
                 {std::vector<std::string>{"--describe"}, std::vector<std::string>{"--describe", "--bindcol"}}) {
                if (args.size() > 1 && (way != SQL_ERROR || !at.asDefault))
                    continue; // the bound path differs only in its SQL_C_DEFAULT reads
                // A fetch with no data ends the type info's rows: no failure.
                const bool fails = !SQL_SUCCEEDED(way) && !(at.call == "SQLFetch" && way == SQL_NO_DATA);
                runs.push_back(
                    {label + (args.size() > 1 ? "_bindcol" : ""), nlohmann::json::array({fault}), args, fails});
            }
        }
    }
    runs.push_back({"campaign/describe_connect_fails",
                    nlohmann::json::array({fault_at("SQLConnect", 1, SQL_ERROR)}),
                    {"--describe"},
                    false});

    std::vector<scripted_result> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < std::max(2U, std::thread::hardware_concurrency()); w++) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < runs.size(); i = next++)
                results[i] = run_scripted(runs[i].label, runs[i].faults, runs[i].args, env, false);
        });
    }
    for (std::thread &worker : pool)
        worker.join();

    for (size_t i = 0; i < runs.size(); i++) {
        const scripted_result &r = results[i];
        SCOPED_TRACE(runs[i].label);
        ASSERT_FALSE(r.run.timedOut) << "hung";
        ASSERT_EQ(r.run.signal, 0) << "crashed";
        ASSERT_EQ(r.run.exitStatus, 0);
        const std::vector<int> describeCounts = counter_values(r.lines, true);
        const std::vector<int> runCounts = counter_values(r.lines, false);
        for (size_t n = 0; n < describeCounts.size(); n++)
            EXPECT_EQ(describeCounts[n], static_cast<int>(n + 1));
        for (size_t n = 0; n < runCounts.size(); n++)
            EXPECT_EQ(runCounts[n], static_cast<int>(n + 1));
        EXPECT_EQ(count_prefix(r.lines, "check_error> "), describeCounts.size() + runCounts.size());
        EXPECT_LE(describeCounts.size(), 51U);
        if (runs[i].describeFails) {
            EXPECT_GE(describeCounts.size(), 1U) << "the failure was not counted as a describe call's";
        }
        for (const std::string &line : split_lines(r.run.out)) {
            if (const std::optional<std::string> place = reported_location(line)) {
                EXPECT_TRUE(sites.count(*place)) << "no call check stands at " << *place;
                seen.insert(*place);
                if (line.find("describe.cpp") != std::string::npos) {
                    EXPECT_FALSE(describeCounts.empty());
                }
            }
        }
    }
    for (const std::string &site : describe_check_sites())
        EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// Every SQLPrepare and SQLExecute of a clean run's two phases, as
// positions: those a clean --prepare run makes.
std::vector<std::pair<std::string, long>> prepared_calls(const std::string &name, const std::vector<std::string> &args)
{
    scripted_result clean = run_scripted(name, nlohmann::json::array(), args);
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    for (const nlohmann::json &entry : clean.log) {
        const std::string call = entry.value("call", "");
        if (call == "SQLPrepare" || call == "SQLExecute")
            calls.emplace_back(call, ++seen[call]);
    }
    return calls;
}

// Every SQLPrepare and SQLExecute of a --prepare run fails, once per run,
// hard and every other way: each run ends well and counts each failure
// once; a prepare that did not succeed is said to be not executed; and
// the check of SQLPrepare, and that of each statement's
// execution outside the edge phase and the array insert (which only
// --arrays makes), report from their own places.
TEST(FaultCampaign, EveryPrepareAndExecuteFailingEveryWayEndsWell)
{
    const std::vector<std::pair<std::string, long>> calls = prepared_calls("campaign/prepare_clean", {"--prepare"});
    // The C-type phase's 20 inserts and 2 selects, the SQL-type phase's 26 of each.
    ASSERT_EQ(calls.size(), 2U * 74U);
    std::vector<outcome> outcomes = run_campaign(failing_every_way(calls), {"--prepare"});

    const std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence) + " rc " + std::to_string(o.at.rc));
        expect_ends_well(o, sites, &seen);
        // Each failed prepare is reported, then said not executed, but for
        // one whose report spent the budget and ended the run. An execution
        // left waiting for data makes every later call on the statement a
        // function sequence error, the prepares too.
        const size_t notExecuted = count_prefix(o.lines, "prepare failed, not executed");
        const bool budgetEnded = o.lines.back() == "max errors, exiting";
        const size_t prepareReports = count_prefix(o.lines, "reported from file: src/conversion/execution.cpp");
        EXPECT_LE(notExecuted, prepareReports);
        EXPECT_GE(notExecuted + (budgetEnded ? 1U : 0U), prepareReports);
        if (o.at.call == "SQLPrepare" && !SQL_SUCCEEDED(o.at.rc)) {
            EXPECT_GE(notExecuted, 1U);
        } else if (o.at.rc != SQL_NEED_DATA) {
            EXPECT_EQ(notExecuted, 0U);
        }
        EXPECT_EQ(count_prefix(o.lines, "execution path: SQLPrepare, SQLExecute"), 1U);
    }
    for (const std::string &site : prepare_check_sites())
        EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
    for (const std::string &site : execution_check_sites()) {
        if (!edge_check_sites().count(site) && !arrays_check_sites().count(site) &&
            !read_as_check_sites().count(site)) {
            EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
        }
    }
}

// Every SQLPrepare and SQLExecute of the edge phase fails hard, once per
// run, under --prepare --edges: the edge phase counts it on its own
// counter and ends, the run disconnects, and the check of SQLPrepare and
// the edge phase's check of each execution report from their places.
TEST(FaultCampaign, EveryPrepareAndExecuteOfTheEdgePhaseFailingEndsWell)
{
    const std::vector<std::string> args = {"--prepare", "--edges"};
    const std::vector<std::pair<std::string, long>> twoPhases = prepared_calls("campaign/prepare_plain", {"--prepare"});
    std::map<std::string, long> ofTwoPhases;
    for (const auto &[call, occurrence] : twoPhases)
        ofTwoPhases[call] = std::max(ofTwoPhases[call], occurrence);
    std::vector<position> positions;
    for (const auto &[call, occurrence] : prepared_calls("campaign/prepare_edges_clean", args)) {
        if (occurrence > ofTwoPhases[call])
            positions.push_back({call, occurrence, SQL_ERROR});
    }
    ASSERT_GT(positions.size(), 80U);
    std::vector<outcome> outcomes = run_campaign(positions, args);

    const std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence));
        ASSERT_FALSE(o.run.timedOut) << "hung";
        ASSERT_EQ(o.run.signal, 0) << "crashed";
        ASSERT_EQ(o.run.exitStatus, 0);
        ASSERT_FALSE(o.lines.empty());
        EXPECT_EQ(o.lines.back(), "disconnecting");
        EXPECT_EQ(count_prefix(o.lines, "Edge values end"), 1U);
        EXPECT_EQ(count_prefix(o.lines, "prepare failed, not executed"), o.at.call == "SQLPrepare" ? 1U : 0U);
        for (const std::string &line : split_lines(o.run.out)) {
            if (const std::optional<std::string> place = reported_location(line)) {
                EXPECT_TRUE(sites.count(*place)) << "no call check stands at " << *place;
                seen.insert(*place);
            }
        }
    }
    for (const std::string &site : prepare_check_sites())
        EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
    for (const std::string &site : execution_check_sites()) {
        if (edge_check_sites().count(site)) {
            EXPECT_TRUE(seen.count(site)) << site << " never reported a failure";
        }
    }
}

} // namespace
} // namespace varnel_test

namespace varnel_test {
namespace {

// The calls of a clean run under these modes that the array paths make:
// every attribute they set, the binds and the execution of each parameter
// array (those between the array's first bind and its size set back to
// one), the binds of each block cursor, its fetches and its unbind; with
// `onlyColumn`, only the binds of that column.
std::vector<std::pair<std::string, long>> array_calls(const std::string &name, const std::vector<std::string> &args,
                                                      int onlyColumn = 0)
{
    scripted_result clean = run_scripted(name, nlohmann::json::array(), args);
    std::map<std::string, long> seen;
    std::vector<std::pair<std::string, long>> calls;
    bool inArray = false;
    for (const nlohmann::json &entry : clean.log) {
        const std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0)
            continue;
        const long occurrence = ++seen[call];
        // An array's name parameter has room for the longest of its names.
        if (call == "SQLBindParameter" && entry.value("number", 0) == 1)
            inArray = entry.value("buffer_length", 0) > 0;
        const bool attribute = call.rfind("SQLSetStmtAttr/", 0) == 0;
        const bool ofArray = inArray && (call == "SQLBindParameter" || call == "SQLExecDirect" || call == "SQLExecute");
        const bool ofBlock = call == "SQLBindCol" || call == "SQLFetch" || call == "SQLFreeStmt/UNBIND";
        if (onlyColumn != 0) {
            if (call == "SQLBindCol" && entry.value("column", 0) == onlyColumn)
                calls.emplace_back(call, occurrence);
        } else if (attribute || ofArray || ofBlock) {
            calls.emplace_back(call, occurrence);
        }
        if (call == "SQLSetStmtAttr/PARAMSET_SIZE" && entry.value("value", 0) == 1)
            inArray = false;
    }
    return calls;
}

// Every call of the array paths fails, once per run, hard and every other
// way, under --arrays, and the described read-back's bind of its third
// column under --arrays --describe: each run ends well and counts each
// failure once; a call that failed is reported (a fetch with no data ends
// its read-back instead); and every check in arrays.cpp reports from its
// own place.
TEST(FaultCampaign, EveryCallOfTheArrayPathsFailingEveryWayEndsWell)
{
    const std::vector<std::string> args = {"--arrays"};
    const std::vector<std::pair<std::string, long>> calls = array_calls("campaign/arrays_clean", args);
    // Ten arrays of two binds, an execution and six attributes; 28 block
    // cursors of two binds, eight attributes and an unbind, and their
    // fetches.
    std::map<std::string, size_t> callsOf;
    for (const auto &[call, occurrence] : calls)
        callsOf[call]++;
    ASSERT_EQ(callsOf["SQLBindParameter"], 20U);
    ASSERT_EQ(callsOf["SQLExecDirect"], 10U);
    ASSERT_EQ(callsOf["SQLSetStmtAttr/PARAMSET_SIZE"], 20U);
    ASSERT_EQ(callsOf["SQLBindCol"], 56U);
    ASSERT_EQ(callsOf["SQLSetStmtAttr/ROW_ARRAY_SIZE"], 56U);
    ASSERT_EQ(callsOf["SQLFreeStmt/UNBIND"], 28U);
    std::vector<outcome> outcomes = run_campaign(failing_every_way(calls), args);
    const std::vector<std::string> describeArgs = {"--arrays", "--describe"};
    const std::vector<std::pair<std::string, long>> thirdColumn =
        array_calls("campaign/arrays_describe_clean", describeArgs, 3);
    ASSERT_EQ(thirdColumn.size(), 28U);
    std::vector<position> describePositions;
    for (const auto &[call, occurrence] : thirdColumn)
        describePositions.push_back({call, occurrence, SQL_ERROR});
    for (outcome &o : run_campaign(describePositions, describeArgs))
        outcomes.push_back(std::move(o));
    // The connection of the child that sends the arrays: its connect and
    // its statement, the second of the run.
    std::vector<position> childPositions;
    for (const char *call : {"SQLConnect", "SQLAllocHandle/STMT"})
        childPositions.push_back({call, 2, SQL_ERROR});
    for (outcome &o : run_campaign(childPositions, args))
        outcomes.push_back(std::move(o));

    const std::set<std::string> sites = check_sites();
    std::set<std::string> seen;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence) + " rc " + std::to_string(o.at.rc));
        expect_ends_well(o, sites, &seen);
        const bool fails = !SQL_SUCCEEDED(o.at.rc) && !(o.at.call == "SQLFetch" && o.at.rc == SQL_NO_DATA);
        if (fails) {
            EXPECT_GE(count_prefix(o.lines, "check_error> "), 2U) << "the failure was not reported";
        } else if (o.at.rc == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(o.lines.back(), "disconnecting");
        }
    }
    // The child's environment and connection handles are the driver
    // manager's alone until the connect: no driver can fail them.
    std::set<std::string> managerOnly;
    for (const std::string &site : arrays_check_sites()) {
        if (source_line(site).find("SQL_HANDLE_ENV, henv") != std::string::npos)
            managerOnly.insert(site);
    }
    EXPECT_EQ(managerOnly.size(), 3U);
    for (const std::string &site : arrays_check_sites())
        EXPECT_TRUE(seen.count(site) || managerOnly.count(site)) << site << " never reported a failure";
}

// Every call of the reads as every C type (--all-types) fails hard, once
// per run: the select, the fetches, the name reads and the close of the
// first read and of the last. The read of x is on its line, never checked.
TEST(FaultCampaign, EveryCallOfTheReadsAsEveryCTypeFailingEndsWell)
{
    const std::vector<std::string> args = {"--all-types"};
    scripted_result clean = run_scripted("campaign/all_types_clean", nlohmann::json::array(), args);
    std::map<std::string, long> seen;
    std::vector<std::vector<position>> reads;
    bool inReads = false;
    for (const nlohmann::json &entry : clean.log) {
        const std::string call = entry.value("call", "");
        if (call.rfind("SQL", 0) != 0)
            continue;
        const long occurrence = ++seen[call];
        const std::string statement = entry.value("statement", "");
        // Each read is one select; the delete of the TRUE pass ends them.
        if (call == "SQLExecDirect" && statement.rfind("select", 0) == 0 && inReads) {
            reads.emplace_back();
        } else if (call == "SQLExecDirect" && statement.rfind("delete", 0) == 0 && inReads) {
            break;
        } else if (call == "SQLGetData" && entry.value("column", 0) == 2 &&
                   entry.value("target_type", 0) != SQL_C_BIT && !inReads) {
            // The first read as another C type: its select came before.
            inReads = true;
            reads.push_back({{"SQLExecDirect", seen["SQLExecDirect"], SQL_ERROR}});
        }
        if (inReads && !reads.empty() &&
            (call == "SQLExecDirect" || call == "SQLFetch" || call == "SQLFreeStmt/CLOSE" ||
             (call == "SQLGetData" && entry.value("column", 0) == 1)))
            reads.back().push_back({call, occurrence, SQL_ERROR});
    }
    ASSERT_EQ(reads.size(), 20U) << "one select for each C type and BufferLength";
    std::vector<position> positions = reads.front();
    positions.insert(positions.end(), reads.back().begin(), reads.back().end());
    std::vector<outcome> outcomes = run_campaign(positions, args);

    const std::set<std::string> sites = check_sites();
    std::set<std::string> reported;
    for (const outcome &o : outcomes) {
        SCOPED_TRACE(o.at.call + " occurrence " + std::to_string(o.at.occurrence));
        expect_ends_well(o, sites, &reported);
        EXPECT_GE(count_prefix(o.lines, "check_error> "), 1U) << "the failure was not reported";
        EXPECT_EQ(count_prefix(o.lines, "Read as end"), 1U) << "the reads went on to their end";
    }
    for (const std::string &site : read_as_check_sites())
        EXPECT_TRUE(reported.count(site)) << site << " never reported a failure";
}

} // namespace
} // namespace varnel_test
