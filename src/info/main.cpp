// varnel-info: connects to one ODBC data source and prints, as one JSON
// object, what a report of varnel needs beside it to be filed: the build,
// the driver manager, the driver and the DBMS with their versions, varnel's
// version, the date and the host. Exit status 0 when it printed that, 1
// when it could not connect, 2 for a usage error.
#include "odbc_connection.h"
#include "printable_text.h"

#include "varnel_version.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

using varnel_info::info_answer;

// The text as it is when it is valid UTF-8; otherwise each byte read as
// the Latin-1 character of that code point, so that nothing is lost or
// refused and the bytes can still be told apart. The JSON writer's own
// check decides, so that what passes here is exactly what it writes
// without complaint.
std::string utf8_text(const std::string &bytes)
{
    try {
        (void)nlohmann::ordered_json(bytes).dump();
        return bytes;
    } catch (const nlohmann::ordered_json::type_error &) {
    }
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char signedByte : bytes) {
        auto byte = static_cast<unsigned char>(signedByte);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

// The information types asked, under the key each has in the output.
struct info_item {
    const char *key;
    SQLUSMALLINT infoType;
};

const info_item INFO_ITEMS[] = {
    {"dm_ver", SQL_DM_VER},
    {"driver_name", SQL_DRIVER_NAME},
    {"driver_ver", SQL_DRIVER_VER},
    {"driver_odbc_ver", SQL_DRIVER_ODBC_VER},
    {"dbms_name", SQL_DBMS_NAME},
    {"dbms_ver", SQL_DBMS_VER},
    {"identifier_quote_char", SQL_IDENTIFIER_QUOTE_CHAR},
};

const char FOOTER[] = "Prints one JSON object that names the build, the driver manager, the driver\n"
                      "and the DBMS that DSN reaches, with their versions, varnel's version, the\n"
                      "date and time (UTC) and the host name; docs/varnel-info.md (in\n"
                      "/usr/share/doc/varnel/ when installed) explains its keys. It prints\n"
                      "neither the user nor the password, and masks the password where a\n"
                      "driver's message quotes it; prefer VARNEL_PASSWORD, since others can\n"
                      "read a command line.\n"
                      "A DSN that starts with '-' follows \"--\".\n"
                      "\n"
                      "Exit status: 0 when it printed the object, 1 when it could not connect\n"
                      "(one line on standard error with the first diagnostic), 2 for a usage\n"
                      "error.";

// The build, from the pointer size: the two builds of the presets.
const char *build_name()
{
    return sizeof(void *) == 8 ? "x64" : "x86";
}

// Now in UTC as ISO 8601 to the second; null when the clock can't be read.
nlohmann::ordered_json utc_now()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32];
#ifdef _WIN32
    const bool converted = gmtime_s(&parts, &now) == 0;
#else
    const bool converted = gmtime_r(&now, &parts) != nullptr;
#endif
    if (now == static_cast<std::time_t>(-1) || !converted ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
        return nullptr;
    return text;
}

// The host name; null when the system won't tell it.
nlohmann::ordered_json host_name()
{
#ifdef _WIN32
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (GetComputerNameA(name, &size) == 0)
        return nullptr;
#else
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return nullptr;
#endif
    return utf8_text(name);
}

// The JSON object of a connected data source. A refused information type
// is null, with "<key>_sqlstate" beside it: the SQLSTATE of the refusal,
// or null when the driver left no record.
nlohmann::ordered_json describe(const varnel_info::odbc_connection &connection, const std::string &dsn)
{
    nlohmann::ordered_json info;
    info["dsn"] = utf8_text(dsn);
    info["build"] = build_name();
    info["varnel_version"] = VARNEL_VERSION;
    info["date"] = utc_now();
    info["host"] = host_name();
    for (const info_item &item : INFO_ITEMS) {
        info_answer answer = connection.text_info(item.infoType);
        if (answer.value) {
            info[item.key] = utf8_text(*answer.value);
            continue;
        }
        info[item.key] = nullptr;
        std::string stateKey = std::string(item.key) + "_sqlstate";
        if (answer.sqlstate)
            info[stateKey] = utf8_text(*answer.sqlstate);
        else
            info[stateKey] = nullptr;
    }
    return info;
}

int run(int argc, char **argv)
{
    CLI::App app{"Names the ODBC driver, driver manager and DBMS that a data source reaches.", "varnel-info"};
    std::string dsn = "dorvane_test";
    std::string user = "root";
    std::string password;
    app.add_option("DSN", dsn, "the data source name (default: dorvane_test)");
    app.add_option("USER", user, "the user name (default: root)");
    app.add_option("PASSWORD", password, "the password (default: VARNEL_PASSWORD, or empty when it is unset)")
        ->envname("VARNEL_PASSWORD");
    app.set_version_flag("--version", fmt::format("varnel-info {}", VARNEL_VERSION));
    app.footer(FOOTER);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // Help and the version are what was asked for; anything else is a
        // usage error of one line that names the program, as varnel's and
        // varnel-report's are.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        std::cerr << "varnel-info: " << error.what() << "\nrun varnel-info --help for usage\n";
        return 2;
    }

    varnel_info::odbc_connection connection;
    varnel_info::diagnostic failure;
    if (!connection.connect(dsn, user, password, &failure)) {
        // A driver may quote what it was given; the password is masked in
        // its message, the user is left as the driver names it.
        std::string message = varnel_info::without_secret(failure.message, password);
        std::string said = failure.sqlstate.empty() ? message : failure.sqlstate + " " + message;
        std::cerr << varnel_info::one_line(fmt::format("varnel-info: cannot connect to {}: {}", dsn, said)) << '\n';
        return 1;
    }
    std::cout << describe(connection, dsn).dump(2) << '\n' << std::flush;
    if (!std::cout) {
        std::cerr << "varnel-info: cannot write to standard output\n";
        return 1;
    }
    return 0;
}

} // namespace

// Whatever goes wrong inside is reported on one line, never a crash.
int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "varnel-info: " << varnel_info::one_line(error.what()) << '\n';
    } catch (...) {
        std::cerr << "varnel-info: unexpected failure\n";
    }
    return 1;
}
