// The usage text and the version line. They go to standard output, since
// they are what was asked for; neither opens the ODBC environment.
#include "harness/usage.h"

#include "varnel_version.h"

#include <cstdio>
#include <cstring>

namespace {

const char USAGE_TEXT[] = "usage: varnel [DSN [USER [PASSWORD]]]\n"
                          "       varnel --portable [DSN [USER [PASSWORD]]]\n"
                          "       varnel -h | --help | --version\n"
                          "\n"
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
                          "By default the statements are MySQL's: identifiers in grave accents\n"
                          "and fixed column types (bit, tinyint, ..., long varchar). --portable\n"
                          "asks the driver instead: identifiers take its SQL_IDENTIFIER_QUOTE_CHAR\n"
                          "and each column the first type that SQLGetTypeInfo lists for the SQL\n"
                          "type; the report's \"portable SQL:\" lines, after its first line, say\n"
                          "which. Only as the first argument; DSN, USER and PASSWORD follow it.\n"
                          "\n"
                          "Every other first argument is a data source name, even one that starts\n"
                          "with '-'. varnel prints neither the user nor the password.\n"
                          "\n"
                          "The exit status is 0 on every run, complete or not: varnel judges\n"
                          "nothing itself, and a failed call is part of what it reports, not a\n"
                          "failure of varnel. Read the report on standard output; the section\n"
                          "\"Reading the report\" of README.md explains its lines.\n";

} // namespace

bool answer_command_line(int argc, char **argv)
{
    if (argc < 2)
        return false;
    const char *first = argv[1];
    if (std::strcmp(first, "-h") == 0 || std::strcmp(first, "--help") == 0) {
        std::fputs(USAGE_TEXT, stdout);
        return true;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("varnel %s\n", VARNEL_VERSION);
        return true;
    }
    return false;
}
