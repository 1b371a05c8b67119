// The ODBC calls of varnel-info: connecting, SQLGetInfo with a buffer that
// grows to the answer, the first diagnostic record, and the handles freed
// in the reverse order of their allocation.
#include "odbc_connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace varnel_info {

namespace {

SQLCHAR *odbc_chars(std::string &text)
{
    return reinterpret_cast<SQLCHAR *>(text.data());
}

// A buffer for an answer of this many bytes and its NUL, as far as a
// SQLSMALLINT buffer length reaches.
size_t buffer_for(SQLSMALLINT length)
{
    return std::min<size_t>(static_cast<size_t>(length) + 1, std::numeric_limits<SQLSMALLINT>::max());
}

// The text of a buffer that the driver filled: as long as it says, but no
// further than its first NUL, whatever length a driver claims.
std::string text_in(const std::vector<char> &buffer, SQLLEN length)
{
    size_t terminated = strnlen(buffer.data(), buffer.size());
    size_t claimed = length < 0 ? terminated : static_cast<size_t>(length);
    return std::string(buffer.data(), std::min(terminated, claimed));
}

// The first diagnostic record of a handle, its message read whole; an
// empty SQLSTATE when there is none.
diagnostic first_record(SQLSMALLINT handleType, SQLHANDLE handle)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    std::vector<char> message(SQL_MAX_MESSAGE_LENGTH);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, 1, state, &native, reinterpret_cast<SQLCHAR *>(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.assign(buffer_for(length), '\0');
        rc = SQLGetDiagRec(handleType, handle, 1, state, &native, reinterpret_cast<SQLCHAR *>(message.data()),
                           static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return {};
    std::string sqlstate(reinterpret_cast<const char *>(state),
                         strnlen(reinterpret_cast<const char *>(state), sizeof state));
    return {sqlstate, text_in(message, length)};
}

// The failure of one call: its first record, or a message that names the
// call and its return code when the handle holds none.
diagnostic failure_of(const char *call, SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle)
{
    diagnostic record = handle != nullptr ? first_record(handleType, handle) : diagnostic{};
    if (record.sqlstate.empty())
        record.message = fmt::format("{} returned {} and left no diagnostic record", call, rc);
    return record;
}

} // namespace

odbc_connection::~odbc_connection()
{
    if (connected_)
        SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

bool odbc_connection::connect(std::string dsn, std::string user, std::string password, diagnostic *failure)
{
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    if (!SQL_SUCCEEDED(rc)) {
        env_ = SQL_NULL_HENV;
        *failure = failure_of("SQLAllocHandle", rc, SQL_HANDLE_ENV, nullptr);
        return false;
    }
    rc = SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc)) {
        *failure = failure_of("SQLSetEnvAttr", rc, SQL_HANDLE_ENV, env_);
        return false;
    }
    rc = SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    if (!SQL_SUCCEEDED(rc)) {
        dbc_ = SQL_NULL_HDBC;
        *failure = failure_of("SQLAllocHandle", rc, SQL_HANDLE_ENV, env_);
        return false;
    }
    rc = SQLConnect(dbc_, odbc_chars(dsn), SQL_NTS, odbc_chars(user), SQL_NTS, odbc_chars(password), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        *failure = failure_of("SQLConnect", rc, SQL_HANDLE_DBC, dbc_);
        return false;
    }
    connected_ = true;
    return true;
}

info_answer odbc_connection::text_info(SQLUSMALLINT infoType) const
{
    std::vector<char> buffer(256);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(dbc_, infoType, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(buffer.size())) {
        buffer.assign(buffer_for(length), '\0');
        rc = SQLGetInfo(dbc_, infoType, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) {
        diagnostic record = first_record(SQL_HANDLE_DBC, dbc_);
        info_answer refused;
        if (!record.sqlstate.empty())
            refused.sqlstate = record.sqlstate;
        return refused;
    }
    return {text_in(buffer, length), std::nullopt};
}

} // namespace varnel_info
