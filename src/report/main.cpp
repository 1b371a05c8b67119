// varnel-report: lays several varnel reports side by side, judges every
// conversion against the ODBC reference and, for CI, fails on findings
// that no reviewed baseline accepts. Exit status: 0 done, 1 --check found
// what the baseline does not name, 2 a usage error or input it can't read.
#include "judging/summary.h"
#include "reading/identity.h"
#include "reading/model.h"
#include "repro/repro.h"
#include "varnel_version.h"
#include "writing/output.h"
#include "writing/text.h"

#include <CLI/CLI.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

namespace {

using namespace varnel_report;

const char USAGE_HINT[] = "run varnel-report --help for usage";

#ifdef _WIN32
// Windows turns CRLF into LF unless a file is opened as binary, and has no
// close-on-exec.
constexpr int READ_FLAGS = O_RDONLY | O_BINARY;
#else
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC;
#endif

// Returns the status as well as printing, so that a caller can leave with `return
// usage_error(...)`; 2 is the status the help text gives for a usage error.
int usage_error(const std::string &what)
{
    std::cerr << "varnel-report: " << terminal_text(what) << '\n' << USAGE_HINT << '\n';
    return 2;
}

// The whole of a file, or of standard input for "-"; on failure the OS's
// reason, once.
std::optional<std::string> read_file(const std::string &path, std::string *reason)
{
    // `-` reads the descriptor the process already has. It is not opened here, so each exit below
    // closes fd only when it is not STDIN_FILENO.
    const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), READ_FLAGS);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    // On POSIX systems open() succeeds on a folder when reading, and only the later read() would
    // fail. Asking fstat first gives the same "is a directory" reason for a named folder and for
    // one redirected to standard input. A failed fstat is not an error here: the read loop then
    // decides.
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        *reason = std::strerror(EISDIR);
        if (fd != STDIN_FILENO)
            close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // One read() may give fewer bytes than asked for, as pipes and terminals do, so a short count
    // is not the end of the input. Only 0 ends the loop: a file of 70000 bytes may come as 65536,
    // 4464 and then 0.
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal that interrupts read() before any byte came has lost nothing, so the same read
        // is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // The reason is taken from errno before close() runs, because close() may set errno
        // itself. The text read so far is dropped: a caller gets the whole file or nothing.
        if (got < 0) {
            *reason = std::strerror(errno);
            if (fd != STDIN_FILENO)
                close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        // The count is passed because the buffer has no terminating zero and the input may hold
        // zero bytes of its own.
        text.append(buffer, static_cast<size_t>(got));
    }
    if (fd != STDIN_FILENO)
        close(fd);
    return text;
}

// Replaces the file's contents with text and prints its own message on failure, so callers only
// turn false into a status. An empty text succeeds and leaves an empty file. A failure partway
// leaves what was written so far; nothing removes it.
bool write_file(const std::string &path, const std::string &text)
{
    // Binary mode keeps "\n" as one byte on Windows too; "w" empties a file that already exists.
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::cerr << fmt::format("{}: cannot write: {}\n", terminal_text(path), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Kept before fclose, which may change errno and so hide why fwrite failed.
    const int saved = errno;
    // fwrite may only have filled the stream's buffer, so an error such as a full disk can first
    // show when fclose flushes it. The stream is closed even after a failed write, and the message
    // uses the errno of the step that failed first.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::cerr << fmt::format("{}: cannot write: {}\n", terminal_text(path), std::strerror(written ? errno : saved));
        return false;
    }
    return true;
}

// A baseline names reviewed findings, each with the reason it is accepted.
// A baseline that can't be read or is no baseline is named with where it
// goes wrong; false then.
bool load_baseline(const std::string &path, baseline_findings *baseline)
{
    std::string reason;
    std::optional<std::string> text = read_file(path, &reason);
    const std::string name = terminal_text(path);
    if (!text) {
        std::cerr << fmt::format("{}: cannot read the baseline: {}\n", name, reason);
        return false;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error &error) {
        std::cerr << fmt::format("{}:{}\n", name, terminal_text(json_error(*text, error)));
        return false;
    }
    // The order of the tests matters: operator[] is reached only once the value is known to be an
    // object that holds the key. An empty array passes and accepts nothing.
    if (!json.is_object() || !json.contains("deviations") || !json["deviations"].is_array()) {
        std::cerr << fmt::format("{}: not a baseline: want {{\"deviations\": [...]}}\n", name);
        return false;
    }
    // Raised before each entry is checked, so messages count from 1: the first entry of the array
    // is "deviation 1".
    size_t index = 0;
    for (const nlohmann::json &entry : json["deviations"]) {
        index++;
        // Gives "" for a key that is missing or is no string, instead of the exception
        // get<std::string>() would throw on another type. The reason check below relies on this to
        // treat a missing, non-text and empty reason alike.
        auto text_of = [&entry](const char *key) {
            return entry.is_object() && entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>()
                                                                                      : std::string();
        };
        // The three fields make up the finding_key, so each must be there as text. An empty string
        // passes this test; only the reason has to be non-empty.
        if (!entry.is_object() || !entry.contains("run") || !entry.contains("where") || !entry.contains("finding") ||
            !entry["run"].is_string() || !entry["where"].is_string() || !entry["finding"].is_string()) {
            std::cerr << fmt::format("{}: deviation {} lacks run, where or finding as text\n", name, index);
            return false;
        }
        if (text_of("reason").empty()) {
            std::cerr << fmt::format("{}: deviation {} ({}: {}) has no reason: write why it is accepted into its "
                                     "\"reason\"\n",
                                     name, index, terminal_text(text_of("run")), terminal_text(text_of("where")));
            return false;
        }
        baseline->emplace(finding_key{text_of("run"), text_of("where"), text_of("finding")}, text_of("reason"));
    }
    return true;
}

// Today's date in UTC as YYYY-MM-DD.
std::string today()
{
    return fmt::format("{:%Y-%m-%d}", fmt::gmtime(std::time(nullptr)));
}

// Today's findings as a baseline that --baseline takes as it is: each
// entry's reason says that it was seen, not reviewed, until someone who
// reviewed it writes why it is accepted.
std::string baseline_text(const std::vector<finding_key> &findings)
{
    // nlohmann::json reads a list of pairs that start with a string as an object, so this is
    // {"deviations": []}. Without findings it stays that way, which load_baseline takes.
    nlohmann::json out = {{"deviations", nlohmann::json::array()}};
    // Made once, before the loop, so that all entries carry the same date even when the run passes
    // midnight. The text is not empty, which load_baseline demands of a reason.
    const std::string reason = fmt::format("seen on {}, not reviewed", today());
    for (const finding_key &f : findings) {
        finding_key key = baseline_form(f);
        out["deviations"].push_back(
            {{"run", key.run}, {"where", key.where}, {"finding", key.finding}, {"reason", reason}});
    }
    // The third argument escapes non-ASCII characters, and the replace handler puts U+FFFD for
    // bytes that are not valid UTF-8. With the default handler dump() would throw on such bytes,
    // which can come from a driver's message.
    return out.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

// --check: 1 when a finding is new to the baseline, with one line on
// standard error that counts them and names the first; else 0.
int check_status(const std::vector<finding_key> &findings, const baseline_findings &baseline)
{
    size_t fresh = 0;
    const finding_key *first = nullptr;
    for (const finding_key &f : findings) {
        if (in_baseline(baseline, f))
            continue;
        fresh++;
        // Set by the first new finding and then kept, so it also tells below whether there was
        // one. It points into findings, which outlives its use.
        first = first == nullptr ? &f : first;
    }
    if (first == nullptr)
        return 0;
    std::cerr << terminal_text(fmt::format("varnel-report: --check failed: {} new finding{}, the first {}: {}: {}",
                                           fresh, fresh == 1 ? "" : "s", first->run, first->where, first->finding))
              << '\n';
    return 1;
}

// The sidecar scripts/compare keeps beside a report: FILE.info.json for
// FILE.txt, or FILE.info.json beside any other FILE; "" when there is none.
std::string sidecar_of(const std::string &path)
{
    // Standard input has no file name for a sidecar to lie beside; its run can still get one
    // through --info.
    if (path == "-")
        return {};
    std::vector<std::string> candidates;
    // The 4 characters of ".txt" are cut off: for "a.txt" the candidates are "a.info.json" and
    // then "a.txt.info.json", and the first that exists wins. For "a.log" only "a.log.info.json"
    // is tried.
    if (path.ends_with(".txt"))
        candidates.push_back(path.substr(0, path.size() - 4) + ".info.json");
    candidates.push_back(path + ".info.json");
    for (const std::string &candidate : candidates) {
        // F_OK asks only whether the file exists. One that exists but can't be read is still
        // returned, so that load_identity warns about it instead of it being passed over in
        // silence.
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate;
    }
    return {};
}

// Reads a run's sidecar into it. A sidecar that is no varnel-info JSON is
// named, with where it goes wrong, and false then. One that can't be read,
// or is empty (what a shell's redirection leaves of a varnel-info that
// failed), leaves the run without identity, with one warning: the report
// is still worth its page.
bool load_identity(const std::string &path, report *run)
{
    // The result says whether the program may go on, not whether an identity was loaded: the two
    // warning cases return true.
    std::string reason;
    std::optional<std::string> text = read_file(path, &reason);
    if (!text) {
        std::cerr << fmt::format("varnel-report: warning: {}: cannot read the sidecar of {}: {}; its run has no "
                                 "identity\n",
                                 terminal_text(path), terminal_text(run->label), reason);
        return true;
    }
    // Blanks and line ends alone count as empty, so a file that holds a single newline gets the
    // warning and not a JSON error.
    if (text->find_first_not_of(" \t\r\n") == std::string::npos) {
        std::cerr << fmt::format("varnel-report: warning: {}: the sidecar of {} is empty (did varnel-info fail?); its "
                                 "run has no identity\n",
                                 terminal_text(path), terminal_text(run->label));
        return true;
    }
    std::string error;
    if (!parse_identity(path, *text, &run->identity, &error)) {
        std::cerr << terminal_text(error) << '\n';
        return false;
    }
    return true;
}

// LABEL=FILE into its parts; false when either is empty.
bool split_labelled(const std::string &input, std::string *label, std::string *path)
{
    // Splits at the first "=", so a path may hold more of them: "a=b=c" gives label "a" and path
    // "b=c". Without any "=" the whole input is both label and path: "x.txt" is the run "x.txt"
    // read from x.txt. "=f" and "a=" give false.
    const size_t equals = input.find('=');
    *label = equals == std::string::npos ? input : input.substr(0, equals);
    *path = equals == std::string::npos ? input : input.substr(equals + 1);
    return !label->empty() && !path->empty();
}

// Works in stages, each of which can end the program with 2: the options are checked in full
// before any file is read, then the reports, their sidecars and the baseline are read, and only
// then is output written. The status of --check comes last.
int run(int argc, char **argv)
{
    CLI::App app{"Lays varnel reports side by side and judges each conversion against the ODBC reference.\n"
                 "Exit status: 0 done; 1 with --check, a finding the baseline does not name; 2 a usage error or "
                 "a report or baseline that can't be read."};
    std::vector<std::string> inputs;
    std::string htmlFile;
    std::string jsonFile;
    std::string baselineFile;
    std::string writeBaselineFile;
    std::string junitFile;
    std::string reproDir;
    std::vector<std::string> infos;
    std::vector<std::string> notRun;
    bool check = false;
    app.add_option("reports", inputs, "LABEL=FILE for each report (FILE - is standard input)")
        ->required()
        ->type_name("LABEL=FILE");
    app.add_option("--html", htmlFile, "write a self-contained HTML page of the matrix")->type_name("FILE");
    app.add_option("--json", jsonFile, "write the parsed records and judgements as JSON")->type_name("FILE");
    app.add_option("--junit", junitFile, "write JUnit XML: a testsuite per run, a testcase per cell")
        ->type_name("FILE");
    app.add_option("--repro", reproDir,
                   "write DIR/RUN--PHASE-PASS-TYPE.c, a minimal C program for each finding of a cell")
        ->type_name("DIR");
    app.add_option("--info", infos,
                   "LABEL=FILE: varnel-info's JSON for the run LABEL (by default FILE.info.json beside FILE.txt)")
        ->type_name("LABEL=FILE");
    app.add_option("--not-run", notRun,
                   "LABEL=WHY: a run that could not be made, and why: a row of the runs table, without cells")
        ->type_name("LABEL=WHY");
    app.add_flag("--check", check, "exit with status 1 when a finding is made that the baseline does not name");
    app.add_option("--baseline", baselineFile, "known, reviewed findings, each with its reason")->type_name("FILE");
    app.add_option("--write-baseline", writeBaselineFile, "write today's findings as a starting baseline")
        ->type_name("FILE");
    app.set_version_flag("--version", std::string("varnel-report ") + VARNEL_VERSION);
    // CLI11 reports --help and --version by exceptions derived from ParseError. Their handlers
    // have to stand before the one for ParseError, which would otherwise turn them into usage
    // errors with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion &) {
        std::cout << app.version() << '\n';
        return 0;
    } catch (const CLI::ParseError &error) {
        return usage_error(error.what());
    }

    // A vector and not a map, because it keeps the order of the command line, which becomes the
    // order of the runs. Labels must be unique since --info finds its run by label.
    std::vector<std::pair<std::string, std::string>> named;
    for (const std::string &input : inputs) {
        std::string label;
        std::string path;
        if (!split_labelled(input, &label, &path))
            return usage_error(fmt::format("{}: want LABEL=FILE", input));
        for (const auto &[other, otherPath] : named) {
            if (other == label)
                return usage_error(fmt::format("the label {} is given twice ({} and {})", label, otherPath, path));
        }
        named.emplace_back(label, path);
    }

    std::map<std::string, std::string> sidecars;
    for (const std::string &input : infos) {
        std::string label;
        std::string path;
        if (!split_labelled(input, &label, &path))
            return usage_error(fmt::format("--info {}: want LABEL=FILE", input));
        // A label without a report is refused, so that a mistyped one does not leave its sidecar
        // unused without a word.
        if (std::none_of(named.begin(), named.end(), [&](const auto &n) { return n.first == label; }))
            return usage_error(fmt::format("--info {}: no report is labelled {}", input, label));
        if (!sidecars.emplace(label, path).second)
            return usage_error(fmt::format("--info: the label {} is given twice", label));
    }

    std::vector<absent_run> absent;
    for (const std::string &input : notRun) {
        std::string label;
        std::string why;
        // The "=" is asked for here because split_labelled accepts an input without one and would
        // make the label its own reason.
        if (input.find('=') == std::string::npos || !split_labelled(input, &label, &why))
            return usage_error(fmt::format("--not-run {}: want LABEL=WHY", input));
        // A label is either a run with a report or one that was not made, so it is looked for
        // among both.
        if (std::any_of(named.begin(), named.end(), [&](const auto &n) { return n.first == label; }) ||
            std::any_of(absent.begin(), absent.end(), [&](const absent_run &a) { return a.label == label; }))
            return usage_error(fmt::format("--not-run {}: the label {} is given twice", input, label));
        absent.push_back({label, why});
    }

    // Two degrees of bad input. An unreadable report ends the program before any output; errors in
    // a report that could still be parsed let all outputs be written and then make the status 2.
    bool badInput = false;
    bool unreadable = false;
    std::vector<report> runs;
    for (const auto &[label, path] : named) {
        std::string reason;
        std::optional<std::string> text = read_file(path, &reason);
        // A file that can't be read still becomes a run with an error, so the loop goes on and the
        // errors of all reports are printed in one go.
        runs.push_back(text ? parse_report(label, path, *text)
                            : unreadable_report(label, path, fmt::format("{}: cannot read: {}", path, reason)));
        for (const std::string &error : runs.back().errors)
            std::cerr << terminal_text(error) << '\n';
        badInput = badInput || !runs.back().errors.empty();
        unreadable = unreadable || runs.back().unreadable;
    }
    if (unreadable)
        return 2;
    for (report &each : runs) {
        const auto given = sidecars.find(each.label);
        // --info takes precedence over a sidecar found beside the report. A path given by --info
        // is not checked for existence here; if it can't be opened, load_identity warns and the
        // run goes on without identity.
        const std::string sidecar = given != sidecars.end() ? given->second : sidecar_of(each.file);
        if (!sidecar.empty() && !load_identity(sidecar, &each))
            return 2;
    }

    // Loaded before the first output, so a faulty baseline leaves standard output empty. Without
    // --baseline it stays empty.
    baseline_findings baseline;
    if (!baselineFile.empty() && !load_baseline(baselineFile, &baseline))
        return 2;

    // The markdown goes to standard output whatever files are asked for. It comes before them, so
    // it has been handed to the stream even when a later file can't be written.
    std::cout << markdown(runs, baseline, absent);
    // html() is also given the folder the page goes to; for a bare file name such as "out.html"
    // that path is empty.
    if (!htmlFile.empty() &&
        !write_file(htmlFile, html(runs, baseline, std::filesystem::path(htmlFile).parent_path(), absent)))
        return 2;
    if (!junitFile.empty() && !write_file(junitFile, junit(runs, baseline)))
        return 2;
    // Dumped with the settings of baseline_text, so bytes that are not UTF-8 are replaced and do
    // not throw.
    if (!jsonFile.empty() &&
        !write_file(jsonFile,
                    to_json(runs, absent).dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n"))
        return 2;
    if (!reproDir.empty() && !write_repro_programs(runs, reproDir, VARNEL_VERSION, std::cerr))
        return 2;
    std::vector<finding_key> findings = all_findings(runs);
    // Holds all findings of these runs, including those the given baseline already accepts. That
    // baseline was read in full above, so both options may name the same file.
    if (!writeBaselineFile.empty() && !write_file(writeBaselineFile, baseline_text(findings)))
        return 2;
    // Comes before --check, so 2 outranks 1: findings from a report with errors are not given a
    // pass or fail.
    if (badInput)
        return 2;
    // Without --check, findings leave the status at 0 however many there are.
    return check ? check_status(findings, baseline) : 0;
}

} // namespace

// Whatever goes wrong inside is reported, never a crash.
int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "varnel-report: " << terminal_text(error.what()) << '\n';
    } catch (...) {
        std::cerr << "varnel-report: unexpected failure\n";
    }
    // Reached only from the handlers above. An unexpected failure shares status 2 with unusable
    // input, so it can't be taken for a --check result.
    return 2;
}
