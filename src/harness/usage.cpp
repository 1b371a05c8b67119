// The command line: the options before the data source name, the usage
// text and the version line. Help and version go to standard output, since
// they are what was asked for; a usage error is one line on standard error.
// None of them opens the ODBC environment.
#include "harness/usage.h"

#include "varnel_version.h"

#include <cstdio>
#include <cstring>

namespace {

// The usage's first lines, with the name the program runs under.
const char USAGE_LINES[] = "usage: %s [OPTION...] [--] [DSN [USER [PASSWORD]]]\n"
                           "       %s -h | --help | --version\n";

// Printed with fputs, not as a format, so a percent sign here would need no doubling. The option
// names and the defaults for DSN and USER are repeated from MODE_OPTIONS and read_command_line, so
// a change there needs one here too.
const char USAGE_TEXT[] = "\n"
                          "Connects to the ODBC data source DSN and shows how its driver converts\n"
                          "boolean values: each of ten C types sent as SQL_BIT, and SQL_C_BIT sent\n"
                          "as each of thirteen SQL types, every row read back as SQL_C_BIT. It drops\n"
                          "and re-creates the table testbool in that data source.\n"
                          "\n"
                          "  DSN       the data source name (default: dorvane_test)\n"
                          "  USER      the user name (default: root)\n"
                          "  PASSWORD  the password (default: the environment variable\n"
                          "            VARNEL_PASSWORD, or empty when it is unset); prefer\n"
                          "            VARNEL_PASSWORD, since others can read a command line\n"
                          "\n"
                          "Options, in any order before DSN:\n"
                          "  --portable   ask the driver for its identifier quote\n"
                          "               (SQL_IDENTIFIER_QUOTE_CHAR) and, for each column, the\n"
                          "               first type SQLGetTypeInfo lists for the SQL type; the\n"
                          "               report's \"portable SQL:\" lines say which. Without it\n"
                          "               the statements are MySQL's: identifiers in grave accents\n"
                          "               and fixed column types (bit, tinyint, ..., long varchar)\n"
                          "  --sentinels  fill every output buffer with a known pattern before each\n"
                          "               read and guard every parameter, so the report tells what\n"
                          "               the driver wrote and read from what it left alone\n"
                          "  --bindcol    read rows back through SQLBindCol instead of SQLGetData\n"
                          "  --edges      after the two phases, send and read values a driver must\n"
                          "               refuse or truncate (2, -1, 0.5, \"true\", ...)\n"
                          "  --describe   also show what the driver says the bit column is:\n"
                          "               its type info (SQLGetTypeInfo), x's description after\n"
                          "               each select (SQLDescribeCol, SQLColAttribute), x read\n"
                          "               as SQL_C_DEFAULT, and the insert's parameter\n"
                          "               (SQLDescribeParam)\n"
                          "  --prepare    prepare every insert and select with SQLPrepare and run\n"
                          "               it with SQLExecute instead of SQLExecDirect, with the\n"
                          "               same bindings; the report's \"execution path:\" line\n"
                          "               says so\n"
                          "  --arrays     send each C type's TRUE as a parameter array of TRUE,\n"
                          "               FALSE and NULL, and read every table back through a\n"
                          "               block cursor of 4 rows bound row-wise; the report's\n"
                          "               \"array:\" and \"block:\" lines give the status arrays\n"
                          "               and the rows processed and fetched\n"
                          "  --all-types  also send the other C types that convert to a bit\n"
                          "               (SQL_C_STINYINT ... SQL_C_BINARY, SQL_C_WCHAR) and\n"
                          "               SQL_C_BIT as the other SQL types (SQL_DECIMAL, the\n"
                          "               binary and wide types), and read the first pass's\n"
                          "               rows as every C type a bit converts into; the\n"
                          "               \"Read as\" lines give the bytes each read wrote\n"
                          "  --           ends the options, for a DSN that starts with '-'\n"
                          "\n"
                          "An unknown option, or an option after DSN, is a usage error (exit\n"
                          "status 2). varnel prints neither the user nor the password.\n"
                          "\n"
                          "The exit status is 0 on every run, complete or not: varnel judges\n"
                          "nothing itself, and a failed call is part of what it reports, not a\n"
                          "failure of varnel. Read the report on standard output;\n"
                          "docs/reading-the-report.md (in /usr/share/doc/varnel/ when installed)\n"
                          "explains its lines.\n";

// The options that switch a mode on, and where each is kept.
struct mode_option {
    const char *name;
    // A pointer to member, so that one loop can set whichever flag of the caller's run_options a
    // row names.
    bool run_options::*flag;
};

// Both the parser and is_own_option walk this table, so a new row is at once accepted before the
// data source name and refused after it.
const mode_option MODE_OPTIONS[] = {
    {"--portable", &run_options::portable}, {"--sentinels", &run_options::sentinels},
    {"--bindcol", &run_options::bindcol},   {"--edges", &run_options::edges},
    {"--describe", &run_options::describe}, {"--prepare", &run_options::prepare},
    {"--arrays", &run_options::arrays},     {"--all-types", &run_options::allTypes},
};

bool is_help(const char *arg)
{
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
}

// Recognizes exact names only, and "--" isn't among them. After the data source name, an argument
// such as "--other" or "--" therefore passes as a user or password.
bool is_own_option(const char *arg)
{
    if (is_help(arg) || std::strcmp(arg, "--version") == 0)
        return true;
    for (const mode_option &mode : MODE_OPTIONS)
        if (std::strcmp(arg, mode.name) == 0)
            return true;
    return false;
}

// The name the program runs under, its path's last part without a
// Windows ".exe": varnel, or varnel32 as the 32-bit package installs it;
// "varnel" without one, or for one too long to be a program's name.
const char *program_name(const char *argv0)
{
    // Static because the returned pointer outlives the call; a later call overwrites it.
    static char name[32];
    if (argv0 == nullptr)
        return "varnel";
    // Both separators count on every platform. A path that ends in one leaves last at an empty
    // string, which the length test below turns into "varnel".
    const char *last = argv0;
    for (const char *c = argv0; *c != '\0'; c++) {
        if (*c == '/' || *c == '\\')
            last = c + 1;
    }
    std::size_t length = std::strlen(last);
    // "varnel32.exe" has 12 characters and keeps 8. Asking for more than 4 keeps the subtraction
    // inside the string and leaves a bare ".exe" whole. Only the all-lower and all-upper spellings
    // are cut.
    if (length > 4 && (std::strcmp(last + length - 4, ".exe") == 0 || std::strcmp(last + length - 4, ".EXE") == 0))
        length -= 4;
    // The buffer holds 31 characters and the NUL, so a name of 32 or more falls back.
    if (length == 0 || length >= sizeof name)
        return "varnel";
    std::memcpy(name, last, length);
    name[length] = '\0';
    return name;
}

// Returns the result code itself, so that a caller can print the line and leave in one statement.
// A null arg drops the part of the message that quotes the argument.
command_line_result usage_error(const char *program, const char *what, const char *arg)
{
    if (arg != nullptr)
        std::fprintf(stderr, "%s: %s: %s (see %s --help)\n", program, what, arg, program);
    else
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program, what, program);
    return COMMAND_LINE_USAGE_ERROR;
}

} // namespace

// Works in two stages that share the index next: a loop over the options, then one over up to
// three settings. The defaults are written first, so *options is fully set on every return. Their
// initializer goes by position, eight flags and then three strings, and must follow the order of
// the fields in run_options.
command_line_result read_command_line(int argc, char **argv, const char *defaultPassword, run_options *options)
{
    *options =
        run_options{false, false, false, false, false, false, false, false, "dorvane_test", "root", defaultPassword};
    // argc can be 0 and argv[0] null; program_name answers both with "varnel".
    const char *program = program_name(argc > 0 ? argv[0] : nullptr);
    int next = 1;
    for (; next < argc; next++) {
        const char *arg = argv[next];
        if (std::strcmp(arg, "--") == 0) {
            // Steps past "--" so that next stands on the data source name, as it does after the
            // break at the loop's end.
            next++;
            break;
        }
        // Arguments are judged from left to right and help returns at once: "--help --bogus"
        // prints the usage, while "--bogus --help" is a usage error.
        if (is_help(arg)) {
            std::printf(USAGE_LINES, program, program);
            std::fputs(USAGE_TEXT, stdout);
            return COMMAND_LINE_ANSWERED;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", program, VARNEL_VERSION);
            return COMMAND_LINE_ANSWERED;
        }
        // Carries the match out of the inner loop, where a continue would only move on to the next
        // table row.
        bool known = false;
        for (const mode_option &mode : MODE_OPTIONS)
            if (std::strcmp(arg, mode.name) == 0) {
                options->*mode.flag = true;
                known = true;
            }
        if (known)
            continue;
        // A bare "--" was dealt with above, so only longer arguments match here.
        if (std::strncmp(arg, "--", 2) == 0)
            return usage_error(program, "unknown option", arg);
        break; // the data source name, even one that starts with a single '-'
    }
    // Filled in this order from what is left: "varnel sales" sets dataSource and leaves user and
    // password at their defaults. The pointers go into argv, which must outlive *options.
    const char **settings[] = {&options->dataSource, &options->user, &options->password};
    // Taken before the loop below moves next. For "varnel --edges -- --edges", next is 3 and
    // argv[2] is "--", so the second "--edges" becomes the data source name. The next > 1 test
    // keeps argv[0] from being taken for the separator.
    const bool afterDashes = next > 1 && std::strcmp(argv[next - 1], "--") == 0;
    for (const char **setting : settings) {
        if (next >= argc)
            break;
        // Checked for each setting, so "varnel sales --edges" is refused instead of connecting as
        // a user called "--edges". After "--" the check is off for all three.
        if (!afterDashes && is_own_option(argv[next]))
            return usage_error(program, "options come before the data source name", argv[next]);
        *setting = argv[next++];
    }
    return COMMAND_LINE_RUN;
}
