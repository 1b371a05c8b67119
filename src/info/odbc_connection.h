// One connection to an ODBC data source, for asking the driver manager and
// the driver about themselves: the text answers of SQLGetInfo and the first
// diagnostic record of a call that failed.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

namespace varnel_info {

// The first diagnostic record of a failed call; without one, sqlstate is
// empty and message says what failed and how.
struct diagnostic {
    std::string sqlstate;
    std::string message;
};

// What SQLGetInfo answered for one information type: the text, or none
// when the call failed, with the SQLSTATE of the failure when the handle
// holds a record.
struct info_answer {
    std::optional<std::string> value;
    std::optional<std::string> sqlstate;
};

// Owns the environment and connection handles; the destructor disconnects
// and frees whatever was allocated.
class odbc_connection {
public:
    odbc_connection() = default;
    ~odbc_connection();
    odbc_connection(const odbc_connection &) = delete;
    odbc_connection &operator=(const odbc_connection &) = delete;

    // Sets up an ODBC 3 environment and connects to the data source. Fails
    // with false and the first diagnostic record of the handle of the call
    // that failed.
    bool connect(std::string dsn, std::string user, std::string password, diagnostic *failure);

    // A character information type, read whole however long it is. A
    // driver that refuses it gives an answer without a value.
    info_answer text_info(SQLUSMALLINT infoType) const;

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

} // namespace varnel_info
