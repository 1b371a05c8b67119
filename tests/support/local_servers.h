// The local MariaDB and PostgreSQL servers of scripts/servers as the server
// tests reach them: whether each runs, its port and the password, and the
// data sources of Debian's drivers for them, those of the build tree under
// test.
#pragma once

#include "support/varnel_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace varnel_test {

inline const std::filesystem::path SERVERS_DIR = tree().serversDir;

// The process id recorded for a server of scripts/servers, when it runs;
// 0 when it doesn't.
inline pid_t running_server(const std::filesystem::path &dir)
{
    std::string pidText = read_text(dir / "server.pid");
    if (pidText.empty())
        return 0;
    auto pid = static_cast<pid_t>(std::stol(pidText));
    return kill(pid, 0) == 0 ? pid : 0;
}

// What the servers were set up with: scripts/servers keeps it in the
// password file, whether it came from VARNEL_PASSWORD or was generated.
inline std::string server_password()
{
    return read_text(SERVERS_DIR / "password");
}

inline std::string server_port(const std::filesystem::path &dir)
{
    std::string port = read_text(dir / "port");
    return port.substr(0, port.find('\n'));
}

// A TCP port of 127.0.0.1 that nothing listens on now, as the kernel
// hands out for port 0: a server of a test's own takes it, so that two
// checks on one machine never meet on a fixed port. 0 when no socket
// could be had.
inline int free_local_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a sockaddr
    auto *generic = reinterpret_cast<sockaddr *>(&address);
    if (bind(fd, generic, size) == 0 && getsockname(fd, generic, &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// scripts/check sets VARNEL_REQUIRE_SERVERS=1: there a missing server fails
// the test instead of skipping it.
#define REQUIRE_SERVER(name)                                                                                           \
    do {                                                                                                               \
        if (running_server(SERVERS_DIR / (name)) == 0) {                                                               \
            const char *required = std::getenv("VARNEL_REQUIRE_SERVERS");                                              \
            if (required != nullptr && std::string(required) == "1")                                                   \
                FAIL() << (name) << " is not running: scripts/servers up";                                             \
            GTEST_SKIP() << (name) << " is not running: scripts/servers up";                                           \
        }                                                                                                              \
    } while (0)

inline data_source mariadb_source(const std::string &port)
{
    return {"mariadb", tree().mariadbDriver, {{"Server", "127.0.0.1"}, {"Port", port}, {"Database", "varnel"}}};
}

inline data_source postgresql_source(const std::string &port)
{
    return {
        "postgresql", tree().postgresqlDriver, {{"Servername", "127.0.0.1"}, {"Port", port}, {"Database", "varnel"}}};
}

// The PostgreSQL server through the same driver with BoolsAsChar=0, the
// option with which it describes bool as SQL_BIT.
inline data_source postgresql_bools_source(const std::string &port)
{
    data_source source = postgresql_source(port);
    source.name = "postgresql-bools";
    source.attributes["BoolsAsChar"] = "0";
    return source;
}

// The PostgreSQL server through psqlODBC's Unicode driver.
inline data_source postgresql_unicode_source(const std::string &port)
{
    data_source source = postgresql_source(port);
    source.name = "postgresql-unicode";
    source.driverPath = tree().postgresqlUnicodeDriver;
    return source;
}

// Both servers' data sources in dir, the password in VARNEL_PASSWORD.
inline std::map<std::string, std::string> servers_env(const std::filesystem::path &dir, const std::string &password)
{
    const std::string postgresqlPort = server_port(SERVERS_DIR / "postgresql");
    auto env =
        write_odbc_config(dir, {mariadb_source(server_port(SERVERS_DIR / "mariadb")), postgresql_source(postgresqlPort),
                                postgresql_bools_source(postgresqlPort), postgresql_unicode_source(postgresqlPort)});
    env["VARNEL_PASSWORD"] = password;
    return env;
}

} // namespace varnel_test
