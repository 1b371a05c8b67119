// Test support: process running with a timeout, private ODBC configuration
// files, and report comparison through diff(1).
#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace varnel_test {

namespace {

// Builds the null-terminated pointer array that execve and posix_spawn take. The pointers borrow
// the characters of `strings`, so that vector must outlive the result and stay unchanged while it
// is in use; the callers keep it in a local of its own for this reason.
std::vector<char *> c_strings(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv with envp; stdin is /dev/null, and stdout and stderr go to
// the descriptors or files given (a file is truncated first). posix_spawn
// instead of fork: a test program is large, and copying its page tables
// for every run was a quarter of a fault campaign's time. A program that
// can't be started, or a file that can't be opened, is a child that exited
// with 127, as the shell has it.
pid_t spawn(std::vector<char *> &argp, std::vector<char *> &envp, int outFd, int errFd, const char *outFile,
            const char *errFile)
{
    // The file actions run in the child before the program starts, so this process's own
    // descriptors 0, 1 and 2 are not touched.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFile != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (errFile != nullptr)
        posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    // argp[0] is taken as a path, with no search through PATH. A failure comes back as an error
    // number, not as -1, so zero is the one value that means started.
    int failed = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0)
        return pid;
    // Failed before the program ran: stand in a child that says so.
    pid = fork();
    if (pid == 0)
        _exit(127);
    // This is -1 when the fork failed too, which the callers turn into an exception.
    return pid;
}

} // namespace

// The environment of a child: exactly what the test gives, and the
// sanitizers' settings of the test run (the sanitized preset's preload
// among them), so that a sanitized build reports from every process.
static std::vector<std::string> child_environment(const std::map<std::string, std::string> &env)
{
    // Starts from the test's own variables and adds to them; PATH, HOME and the like are absent
    // unless the test gives them.
    std::map<std::string, std::string> full = env;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_PRELOAD"}) {
        // A setting the test gives itself wins over the one inherited from the test run.
        if (const char *value = std::getenv(name); value != nullptr && !full.count(name))
            full[name] = value;
    }
    std::vector<std::string> envStrings;
    envStrings.reserve(full.size());
    for (const auto &[key, value] : full) {
        std::string entry = key;
        entry += '=';
        entry += value;
        envStrings.push_back(std::move(entry));
    }
    return envStrings;
}

// Waits for the child and notes how it ended.
static void reap(pid_t pid, run_result *result)
{
    // WIFEXITED and WIFSIGNALED exclude each other, so one of the two fields is set and the other
    // keeps its default: a child killed by SIGKILL ends with exitStatus -1 and signal 9.
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result->exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result->signal = WTERMSIG(status);
}

run_result run_program(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                       int timeoutSeconds)
{
    // These copies own the characters that argp and envp point into; c_strings needs mutable
    // strings, and the parameters are const.
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = child_environment(env);
    std::vector<char *> argp = c_strings(args);
    std::vector<char *> envp = c_strings(envStrings);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends out of programs started at the same time from other
    // threads. A write end held open there would delay the end of file this run waits for. The
    // copies that dup2 makes on 1 and 2 do not carry the flag, so the child keeps its output.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = spawn(argp, envp, outPipe[1], errPipe[1], nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The parent must give up its write ends: a pipe reports end of file once every write end is
    // closed, and the loop below ends on that.
    close(outPipe[1]);
    close(errPipe[1]);

    run_result result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Both pipes are watched in one loop because a child that fills one pipe blocks until it is
    // read; draining stdout to its end before stderr could leave both sides waiting.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // The time left is worked out anew on each pass, so steady output cannot push the deadline
        // back. Less than a full millisecond left counts as none.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A wait cut short by a signal starts over with the remaining time. A wait that runs out
        // returns 0, finds no revents below, and meets the deadline check on the next pass.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0)
            continue;
        for (int i = 0; i < 2; i++) {
            // A pipe that is finished has descriptor -1, which poll skips, so the index into sinks
            // stays the same for the other one.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[65536];
            ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(got));
            } else {
                // End of file and a read error both finish this pipe; the loop ends when the two
                // are finished.
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    // After a timeout, pipes may still be open here; those that reached their end were closed in
    // the loop and hold -1.
    for (const pollfd &fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    reap(pid, &result);
    return result;
}

run_result run_in_terminal(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                           const std::string &trigger, const std::function<void(pid_t)> &onTrigger, int timeoutSeconds)
{
    std::vector<std::string> args = argv;
    // Prepared before the fork, so that the child has nothing left to do but execve or _exit.
    std::vector<std::string> envStrings = child_environment(env);
    std::vector<char *> argp = c_strings(args);
    std::vector<char *> envp = c_strings(envStrings);

    // Raw mode turns off the terminal's output processing, which would otherwise make "\r\n" of
    // each "\n", and its echo. Standard output and error both go to this terminal, so result.out
    // holds them mixed and result.err stays empty.
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }

    run_result result;
    bool triggered = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd = {master, POLLIN, 0};
        // A timeout and an interrupted wait are treated alike: go round again and let the deadline
        // check decide.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[65536];
        ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break; // EIO: the program and its terminal are gone
        result.out.append(chunk, static_cast<size_t>(got));
        // The search covers the whole output so far, not just the new chunk, so a trigger split
        // between two reads is still found. The flag limits onTrigger to one call, even though the
        // trigger stays in the text.
        if (!triggered && result.out.find(trigger) != std::string::npos) {
            triggered = true;
            // Runs on this thread: nothing is read from the terminal until it returns, and the
            // time it takes counts against the deadline.
            onTrigger(pid);
        }
    }
    close(master);
    reap(pid, &result);
    return result;
}

run_result run_to_file(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                       const std::filesystem::path &out, const std::function<bool()> &killNow, int timeoutSeconds)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = child_environment(env);
    std::vector<char *> argp = c_strings(args);
    std::vector<char *> envp = c_strings(envStrings);
    // Stands beside the output file: "report.txt" gets "report.txt.stderr".
    std::filesystem::path errFile = out.string() + ".stderr";

    pid_t pid = spawn(argp, envp, -1, -1, out.c_str(), errFile.c_str());
    if (pid < 0)
        throw std::runtime_error("fork failed");

    run_result result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    bool killed = false;
    // With WNOHANG, 0 means the child is still running. When it ends by itself, this call has
    // already collected it and filled in status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // Asked after the deadline check, about every 5 ms plus the time killNow itself takes.
        if (killNow()) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A killed child still has to be collected. One that ended by itself was collected by the
    // loop, so a second wait would have no child to wait for.
    if (killed)
        waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // Read once the child is gone, so output still in its own buffers at a SIGKILL is not in the
    // file.
    result.out = read_text(out);
    result.err = read_text(errFile);
    return result;
}

std::filesystem::path make_test_dir(const std::string &name)
{
    // The name may contain slashes, as in "windows/info". Making a folder removes what is below
    // it, so a parent folder has to be made before the ones nested in it.
    std::filesystem::path dir = tree().workDir / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::map<std::string, std::string> write_odbc_config(const std::filesystem::path &dir,
                                                     const std::vector<data_source> &sources)
{
    std::ostringstream drivers;
    std::ostringstream dsns;
    // Under the sanitizers the drivers stay loaded to the end, so that what
    // they leak is named after them and not after whatever took their place.
    const char *keepLoaded = std::getenv("VARNEL_TEST_DONT_DLCLOSE");
    bool dontDlclose = keepLoaded != nullptr && std::string(keepLoaded) == "1";
    for (const data_source &source : sources) {
        // Each source gets a driver entry of its own, "NAME driver", and its odbc.ini section
        // refers to the driver by that name instead of by path.
        drivers << "[" << source.name << " driver]\nDriver=" << source.driverPath << "\n";
        if (dontDlclose)
            drivers << "DontDLClose=1\n";
        drivers << "\n";
        dsns << "[" << source.name << "]\nDriver=" << source.name << " driver\n";
        for (const auto &[key, value] : source.attributes)
            dsns << key << "=" << value << "\n";
        dsns << "\n";
    }
    write_text(dir / "odbcinst.ini", drivers.str());
    write_text(dir / "odbc.ini", dsns.str());
    // ODBCSYSINI names the folder that holds odbcinst.ini, while ODBCINI names the odbc.ini file
    // itself.
    return {{"ODBCSYSINI", dir.string()}, {"ODBCINI", (dir / "odbc.ini").string()}, {"HOME", dir.string()}};
}

data_source sqlite_source(const std::filesystem::path &dir, const std::string &name)
{
    return {name, tree().sqliteDriver, {{"Database", (dir / (name + ".db")).string()}}};
}

namespace {

const std::string LOCATION_OPENING = "reported from file: ";
const std::string LOCATION_LINE = ", line: ";

size_t digits_end(const std::string &text, size_t from)
{
    // Returns `from` unchanged when no digit stands there, which the callers use to tell a missing
    // number.
    while (from < text.size() && text[from] >= '0' && text[from] <= '9')
        from++;
    return from;
}

// Where a "reported from file: F, line: N" stands: F (no comma, no line
// end) and N's digits.
struct location_at {
    // Offsets into the searched text, each end one past the last character. For "reported from
    // file: a.cpp, line: 42" they are 20, 25, 33 and 35.
    size_t file;
    size_t fileEnd;
    size_t digits;
    size_t digitsEnd;
};

// The first such location at or after `from`, into *found; false when
// there is none.
bool next_location(const std::string &text, size_t from, location_at *found)
{
    for (size_t at = text.find(LOCATION_OPENING, from); at != std::string::npos;
         at = text.find(LOCATION_OPENING, at + 1)) {
        const size_t file = at + LOCATION_OPENING.size();
        const size_t fileEnd = text.find_first_of(",\n", file);
        // The npos test must come first, since compare throws for a position beyond the text. A
        // name cut off by a line end fails the comparison, so a location never spans two lines.
        if (fileEnd == std::string::npos || text.compare(fileEnd, LOCATION_LINE.size(), LOCATION_LINE) != 0)
            continue;
        const size_t digits = fileEnd + LOCATION_LINE.size();
        const size_t digitsEnd = digits_end(text, digits);
        // Without a digit after ", line: " this is no location, and the search goes on from the
        // next opening.
        if (digitsEnd > digits) {
            *found = {file, fileEnd, digits, digitsEnd};
            return true;
        }
    }
    return false;
}

} // namespace

std::string mask_lines(const std::string &report)
{
    std::string masked;
    masked.reserve(report.size());
    // Everything before `copied` is already in masked or was replaced by '#'. Each round appends
    // the text up to the digits and skips them, so ", line: 42" and ", line: 7" both become ",
    // line: #".
    size_t copied = 0;
    location_at at{};
    for (size_t from = 0; next_location(report, from, &at); from = at.digitsEnd) {
        masked.append(report, copied, at.digits - copied);
        masked += '#';
        copied = at.digitsEnd;
    }
    masked.append(report, copied, std::string::npos);
    return masked;
}

std::optional<std::string> reported_location(const std::string &line)
{
    location_at at{};
    for (size_t from = 0; next_location(line, from, &at); from = at.file) {
        // A location with an empty file name is passed over in favour of a later one, although
        // mask_lines does mask its number.
        if (at.fileEnd > at.file)
            return line.substr(at.file, at.fileEnd - at.file) + ":" + line.substr(at.digits, at.digitsEnd - at.digits);
    }
    return std::nullopt;
}

std::optional<int> counter_value(const std::string &line)
{
    static const std::string opening = "error counter: ";
    for (size_t at = line.find(opening); at != std::string::npos; at = line.find(opening, at + 1)) {
        size_t digits = at + opening.size();
        const bool negative = digits < line.size() && line[digits] == '-';
        // The digits are looked for after a minus sign, but the text converted below starts at the
        // sign: "error counter: -3" gives -3, and a lone "-" counts as no number.
        const size_t after = digits_end(line, digits + (negative ? 1 : 0));
        if (after > digits + (negative ? 1 : 0))
            return std::stoi(line.substr(digits, after - digits));
    }
    return std::nullopt;
}

std::string read_text(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // Binary mode and rdbuf copy the bytes as they stand, line ends included. A file that can't be
    // opened gives an empty text.
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::filesystem::path &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string diff_texts(const std::string &expected, const std::string &actual, const std::filesystem::path &dir)
{
    // Equal texts return before anything is written; dir matters only for a difference, and must
    // exist then, as an ofstream creates no folders.
    if (expected == actual)
        return {};
    write_text(dir / "expected.txt", expected);
    write_text(dir / "actual.txt", actual);
    // The full path is needed because run_program does not search PATH.
    run_result diff =
        run_program({"/usr/bin/diff", "-u", (dir / "expected.txt").string(), (dir / "actual.txt").string()},
                    {{"PATH", "/usr/bin:/bin"}});
    return diff.out;
}

std::string varnel_binary()
{
    return tree().varnel;
}

std::filesystem::path source_dir()
{
    return tree().sourceDir;
}

std::filesystem::path expected_dir()
{
    return source_dir() / "tests" / "expected";
}

namespace {

// The places in src/ (FILE:LINE) of every line of a .cpp file that holds
// marker, but for a macro's definition.
std::set<std::string> lines_marked(const std::string &marker)
{
    std::set<std::string> sites;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(source_dir() / "src")) {
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path());
        int lineNumber = 0;
        for (std::string line; std::getline(in, line);) {
            // Counted before the test, so that the first line is 1, as compilers and editors
            // number it.
            lineNumber++;
            if (line.find(marker) != std::string::npos && line.find("#define") == std::string::npos)
                sites.insert(std::filesystem::relative(entry.path(), source_dir()).string() + ":" +
                             std::to_string(lineNumber));
        }
    }
    return sites;
}

} // namespace

std::set<std::string> check_sites()
{
    // A plain substring search, so it also finds RUN_STATEMENT_CHECK_RC(, which ends in the same
    // characters. That is what makes execution_check_sites a subset of this set.
    return lines_marked("CHECK_RC(");
}

namespace {

// The uses of the call check in one source file.
std::set<std::string> check_sites_in(const std::string &file)
{
    std::set<std::string> sites;
    for (const std::string &site : check_sites()) {
        // rfind at position 0 tests for a prefix. The colon ends the file name, so a longer path
        // that begins with the same characters does not match.
        if (site.rfind(file + ":", 0) == 0)
            sites.insert(site);
    }
    return sites;
}

} // namespace

std::set<std::string> portable_check_sites()
{
    return check_sites_in("src/conversion/portable_sql.cpp");
}

std::set<std::string> edge_check_sites()
{
    return check_sites_in("src/conversion/edge_phase.cpp");
}

std::set<std::string> describe_check_sites()
{
    return check_sites_in("src/conversion/describe.cpp");
}

std::set<std::string> prepare_check_sites()
{
    return check_sites_in("src/conversion/execution.cpp");
}

std::set<std::string> arrays_check_sites()
{
    return check_sites_in("src/conversion/arrays.cpp");
}

std::set<std::string> read_as_check_sites()
{
    return check_sites_in("src/conversion/read_as.cpp");
}

std::set<std::string> execution_check_sites()
{
    return lines_marked("RUN_STATEMENT_CHECK_RC(");
}

void expect_clean_exit(const run_result &run)
{
    // These checks don't stop the test, so one bad run can report several: a run killed by a
    // signal has exitStatus -1 and fails the last two.
    EXPECT_FALSE(run.timedOut) << "varnel hung";
    EXPECT_EQ(run.signal, 0) << "varnel was killed by a signal";
    EXPECT_EQ(run.exitStatus, 0);
}

std::string hex_of(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char signedChar : text) {
        // Where char is signed, the byte 0xc3 would be -61 and give a negative index. As unsigned
        // it is 195, whose halves 12 and 3 give "c3".
        auto byte = static_cast<unsigned char>(signedChar);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A newline at the end adds no empty last line, while empty lines in between are kept:
    // "a\n\nb\n" gives "a", "" and "b". A carriage return stays part of its line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace varnel_test
