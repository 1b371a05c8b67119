// The entry points that the unixODBC driver manager looks up in the scripted
// driver. Each clears its handle's records, logs the call, asks the script
// whether to fault it and otherwise does the sound server's work.
#include "driver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace scripted;

namespace {

// Turns an ODBC text argument into a string: null gives an empty one. SQL_NTS is itself a negative
// number, so it has to be tested before the clamp below, which takes the other negative lengths as
// 0.
std::string text_of(const SQLCHAR *text, SQLSMALLINT length)
{
    if (text == nullptr)
        return {};
    if (length == SQL_NTS)
        return reinterpret_cast<const char *>(text);
    return std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)));
}

// These names end up after the slash in call names such as "SQLAllocHandle/STMT", which the log
// shows and match_fault compares with the script. Changing one changes which script entries catch
// the call.
const char *handle_type_name(SQLSMALLINT type)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        return "ENV";
    case SQL_HANDLE_DBC:
        return "DBC";
    case SQL_HANDLE_STMT:
        return "STMT";
    case SQL_HANDLE_DESC:
        return "DESC";
    default:
        return "OTHER";
    }
}

// The suffix of the call names SQLFreeStmt builds, such as "SQLFreeStmt/UNBIND". SQLCloseCursor
// goes through SQLFreeStmt too, so it appears as "SQLFreeStmt/CLOSE".
const char *free_option_name(SQLUSMALLINT option)
{
    switch (option) {
    case SQL_CLOSE:
        return "CLOSE";
    case SQL_DROP:
        return "DROP";
    case SQL_UNBIND:
        return "UNBIND";
    case SQL_RESET_PARAMS:
        return "RESET_PARAMS";
    default:
        return "OTHER";
    }
}

// Runs one call: the script's fault, when one catches it, sets the return
// code and the handle's records, and decides whether the sound work runs.
// `w` names the row the call is about, for entries that catch by it.
// `entry` is the call's line of the log, "call" first; `targetType` the C
// type SQLGetData reads as.
template <typename Work>
SQLRETURN scripted_call_on_row(handle_base *handle, log_fields entry, const std::string *statement, int column,
                               const std::string *w, Work &&work, int targetType = 0)
{
    // The records belong to the latest call, so the old ones go before the work can add its own.
    // The handle may be null: an environment is allocated from no input handle.
    if (handle != nullptr)
        handle->diags.clear();
    // The first pair must hold a string, or get_ref throws. The reference points into the list's
    // backing array, which outlives this call, whether the caller wrote the braces in place or
    // kept a named log_fields.
    const std::string &call = entry.begin()->second.get_ref<const std::string &>();
    // The entry goes to the log before the script is asked, so a call that then raises a signal or
    // sleeps has been logged by that time.
    log_entry(entry);
    // Matching also counts the call for the entries it passes, so it must happen once per call: a
    // second lookup would shift the `from` and `count` of the script's entries.
    const fault *caught = match_fault(call, statement, column, w, targetType);
    crash_if_told(caught, call);
    // The sleep comes before the work, so while it lasts the handle shows the state from before
    // the call. It gets a log line of its own, written before the wait starts.
    if (caught != nullptr && caught->sleepMs > 0) {
        log_entry({{"call", "sleep"}, {"in", call}, {"ms", caught->sleepMs}});
        std::this_thread::sleep_for(std::chrono::milliseconds(caught->sleepMs));
    }
    SQLRETURN rc = SQL_SUCCESS;
    // The fault goes to the work as well, because many of its fields change what the work writes
    // rather than replace it. With `perform` false and no `rc`, the call does nothing and still
    // answers SQL_SUCCESS.
    if (caught == nullptr || caught->perform)
        rc = work(caught);
    // This runs after the work so that the script's records replace those the work added. A fault
    // with an `rc` and no records empties the list: an error without a diagnostic. Since the
    // handle is written here, no work may delete it, which is why SQLFreeHandle and SQLFreeStmt
    // delete only after this function returns.
    if (caught != nullptr && handle != nullptr && (caught->rc || !caught->diags.empty()))
        handle->diags = caught->diags;
    // The code is replaced but the work's effects stay. An SQLDisconnect caught with `rc`
    // SQL_ERROR and `perform` true answers an error, yet the connection is marked as disconnected.
    if (caught != nullptr && caught->rc)
        rc = *caught->rc;
    return rc;
}

// For calls that are about no particular row: the null name keeps script entries that ask for `w`
// from matching, and the C type is left at 0.
template <typename Work>
SQLRETURN scripted_call(handle_base *handle, log_fields entry, const std::string *statement, int column, Work &&work)
{
    return scripted_call_on_row(handle, entry, statement, column, nullptr, std::forward<Work>(work));
}

// The caller names the concrete struct, and the same struct must be named again when the handle is
// deleted: handle_base has no virtual destructor, so deleting through it would not destroy the
// members of the derived struct.
template <typename Handle> Handle *new_handle(SQLSMALLINT type)
{
    auto *handle = new Handle();
    handle->type = type;
    return handle;
}

// Copies as much text as fits and terminates it. The length reported is that of the whole text
// without its NUL, even when the copy is cut: "scripted" into 4 bytes writes "scr" and a NUL and
// reports 8. A null target or a buffer of no bytes gets the length alone.
void copy_text(const std::string &text, SQLPOINTER target, SQLLEN bufferLength, SQLSMALLINT *length)
{
    if (length != nullptr)
        *length = static_cast<SQLSMALLINT>(text.size());
    if (target == nullptr || bufferLength <= 0)
        return;
    // The buffer has at least one byte here, so the subtraction cannot wrap around; the byte taken
    // off is the one for the NUL.
    size_t copied = std::min(text.size(), static_cast<size_t>(bufferLength) - 1);
    std::memcpy(target, text.data(), copied);
    static_cast<char *>(target)[copied] = '\0';
}

// The name of an SQLColAttribute field as the script and the log call it:
// the field after SQLColAttribute/.
const char *field_name(SQLUSMALLINT field)
{
    // Fields without a name here share "OTHER", so a script entry for "SQLColAttribute/OTHER"
    // catches them all. The log still tells them apart, as SQLColAttribute logs the field's number
    // beside the name.
    switch (field) {
    case SQL_DESC_CONCISE_TYPE:
        return "CONCISE_TYPE";
    case SQL_DESC_TYPE_NAME:
        return "TYPE_NAME";
    case SQL_DESC_OCTET_LENGTH:
        return "OCTET_LENGTH";
    case SQL_DESC_DISPLAY_SIZE:
        return "DISPLAY_SIZE";
    case SQL_DESC_LENGTH:
        return "LENGTH";
    case SQL_DESC_PRECISION:
        return "PRECISION";
    case SQL_DESC_SCALE:
        return "SCALE";
    case SQL_DESC_UNSIGNED:
        return "UNSIGNED";
    case SQL_DESC_NULLABLE:
        return "NULLABLE";
    default:
        return "OTHER";
    }
}

// The name of a field of SQLSetDescField as the script and the log call
// it: the field after SQLSetDescField/.
const char *descriptor_field_name(SQLSMALLINT field)
{
    switch (field) {
    case SQL_DESC_TYPE:
        return "TYPE";
    case SQL_DESC_CONCISE_TYPE:
        return "CONCISE_TYPE";
    case SQL_DESC_PRECISION:
        return "PRECISION";
    case SQL_DESC_SCALE:
        return "SCALE";
    case SQL_DESC_DATA_PTR:
        return "DATA_PTR";
    case SQL_DESC_INDICATOR_PTR:
        return "INDICATOR_PTR";
    case SQL_DESC_OCTET_LENGTH_PTR:
        return "OCTET_LENGTH_PTR";
    case SQL_DESC_OCTET_LENGTH:
        return "OCTET_LENGTH";
    default:
        return "OTHER";
    }
}

// The name of a statement's descriptor as the log calls it.
const char *descriptor_name(const desc_handle *desc)
{
    // An allocated descriptor has no statement and is switched on as 0, which is none of the four
    // attributes, so it falls to the default.
    switch (desc->stmt == nullptr ? 0 : desc->attribute) {
    case SQL_ATTR_APP_ROW_DESC:
        return "ARD";
    case SQL_ATTR_APP_PARAM_DESC:
        return "APD";
    case SQL_ATTR_IMP_ROW_DESC:
        return "IRD";
    case SQL_ATTR_IMP_PARAM_DESC:
        return "IPD";
    default:
        return "allocated";
    }
}

// A numeric field of SQLColAttribute as described; nothing for a field
// that is not numeric or that the driver does not know.
std::optional<SQLLEN> numeric_field(const column_description &d, SQLUSMALLINT field)
{
    // SQL_DESC_TYPE_NAME is not here because SQLColAttribute answers it as text before it asks for
    // a number. An empty result becomes HY091 there, so a new numeric field needs a case here, and
    // one in field_name to be scripted by its own name.
    switch (field) {
    case SQL_DESC_CONCISE_TYPE:
        return d.sqlType;
    case SQL_DESC_OCTET_LENGTH:
        return d.octetLength;
    case SQL_DESC_DISPLAY_SIZE:
        return d.displaySize;
    case SQL_DESC_LENGTH:
        return d.length;
    case SQL_DESC_PRECISION:
        return d.precision;
    case SQL_DESC_SCALE:
        return d.scale;
    case SQL_DESC_UNSIGNED:
        return d.isUnsigned;
    case SQL_DESC_NULLABLE:
        return d.nullable;
    default:
        return std::nullopt;
    }
}

// SQLDescribeCol's and SQLDescribeParam's answer: the description, each
// field the script gives in its place; the script's write_nothing writes
// none of them.
void write_description(const column_description &d, const fault *caught, SQLSMALLINT *dataType, SQLULEN *size,
                       SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    // The application's variables keep whatever they held, while the call can still answer
    // success.
    if (caught != nullptr && caught->writeNothing)
        return;
    // Each field is decided alone, and each pointer may be null. If the script sets only
    // `columnSize` to 10, the size answered is 10 and the type, digits and nullability are the
    // described ones.
    if (dataType != nullptr)
        *dataType = caught != nullptr && caught->sqlType ? *caught->sqlType : d.sqlType;
    if (size != nullptr)
        *size = caught != nullptr && caught->columnSize ? static_cast<SQLULEN>(*caught->columnSize) : d.columnSize;
    if (digits != nullptr)
        *digits = caught != nullptr && caught->decimalDigits ? *caught->decimalDigits : d.decimalDigits;
    if (nullable != nullptr)
        *nullable = caught != nullptr && caught->nullable ? *caught->nullable : d.nullable;
}

// Whether the driver has the function: every entry point of this file,
// SQLDescribeParam as the script says.
bool has_function(SQLUSMALLINT functionId, const fault *caught)
{
    // Absent only when the caught fault sets `supported` to false; with no fault, or one that
    // leaves the field out, the function is there.
    if (functionId == SQL_API_SQLDESCRIBEPARAM)
        return caught == nullptr || !caught->supported || *caught->supported;
    // Kept by hand: an entry point added below has to be listed here too, or SQLGetFunctions
    // denies it. SQLDescribeParam is missing from the list because it was answered above.
    static const SQLUSMALLINT functions[] = {
        SQL_API_SQLALLOCHANDLE,  SQL_API_SQLFREEHANDLE,    SQL_API_SQLSETENVATTR,     SQL_API_SQLGETENVATTR,
        SQL_API_SQLCONNECT,      SQL_API_SQLDISCONNECT,    SQL_API_SQLEXECDIRECT,     SQL_API_SQLBINDPARAMETER,
        SQL_API_SQLBINDCOL,      SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLROWCOUNT,       SQL_API_SQLGETTYPEINFO,
        SQL_API_SQLFETCH,        SQL_API_SQLGETDATA,       SQL_API_SQLFREESTMT,       SQL_API_SQLCLOSECURSOR,
        SQL_API_SQLCANCEL,       SQL_API_SQLENDTRAN,       SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
        SQL_API_SQLSETSTMTATTR,  SQL_API_SQLGETSTMTATTR,   SQL_API_SQLGETINFO,        SQL_API_SQLGETDIAGREC,
        SQL_API_SQLGETDIAGFIELD, SQL_API_SQLGETFUNCTIONS,  SQL_API_SQLDESCRIBECOL,    SQL_API_SQLCOLATTRIBUTE,
        SQL_API_SQLPREPARE,      SQL_API_SQLNUMPARAMS,     SQL_API_SQLEXECUTE,        SQL_API_SQLSETDESCFIELD,
    };
    return std::find(std::begin(functions), std::end(functions), functionId) != std::end(functions);
}

// What the driver answers for the character information types it knows;
// nullptr for any other.
const char *info_answer(SQLUSMALLINT infoType)
{
    // These are all texts. Any other information type makes SQLGetInfo answer HY096, unless the
    // script supplies a text for it.
    switch (infoType) {
    case SQL_DRIVER_NAME:
        return "libvarnel_scripted_driver.so";
    case SQL_DRIVER_VER:
        return "01.00.0000";
    case SQL_DRIVER_ODBC_VER:
        return "03.80";
    case SQL_DBMS_NAME:
        return "scripted";
    case SQL_DBMS_VER:
        return "01.00.0000";
    case SQL_IDENTIFIER_QUOTE_CHAR:
        return "`";
    default:
        return nullptr;
    }
}

// A statement's text as the application passed it: NUL-terminated
// (SQL_NTS) or of the length given, a negative one taken as none.
std::string statement_text(const SQLCHAR *statementText, SQLINTEGER textLength)
{
    if (statementText == nullptr)
        return {};
    const auto *chars = reinterpret_cast<const char *>(statementText);
    // Tested before the clamp, since SQL_NTS is negative and would otherwise be read as a text of
    // no characters.
    if (textLength == SQL_NTS)
        return chars;
    return {chars, static_cast<size_t>(std::max<SQLINTEGER>(textLength, 0))};
}

// The name of a statement attribute of the arrays as the script and the
// log call it, after SQLSetStmtAttr/; nullptr for any other attribute.
const char *array_attribute_name(SQLINTEGER attribute)
{
    // The list also decides which attributes are handled at all. An attribute not named here is
    // accepted by SQLSetStmtAttr without a log line or a fault. Naming a new one requires a case
    // in SQLSetStmtAttr, whose default stores the value as the row status pointer, and one in
    // array_attribute, whose default answers the parameter bind type.
    switch (attribute) {
    case SQL_ATTR_PARAMSET_SIZE:
        return "PARAMSET_SIZE";
    case SQL_ATTR_PARAM_STATUS_PTR:
        return "PARAM_STATUS_PTR";
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        return "PARAMS_PROCESSED_PTR";
    case SQL_ATTR_PARAM_BIND_TYPE:
        return "PARAM_BIND_TYPE";
    case SQL_ATTR_ROW_ARRAY_SIZE:
        return "ROW_ARRAY_SIZE";
    case SQL_ATTR_ROW_BIND_TYPE:
        return "ROW_BIND_TYPE";
    case SQL_ATTR_ROWS_FETCHED_PTR:
        return "ROWS_FETCHED_PTR";
    case SQL_ATTR_ROW_STATUS_PTR:
        return "ROW_STATUS_PTR";
    default:
        return nullptr;
    }
}

// The value of an attribute of the arrays, a pointer as its number.
SQLULEN array_attribute(const stmt_handle *stmt, SQLINTEGER attribute)
{
    // Precondition: array_attribute_name knows the attribute. The default stands for the one
    // attribute of that list that has no field in the statement, because SQLSetStmtAttr accepts a
    // single value for it.
    switch (attribute) {
    case SQL_ATTR_PARAMSET_SIZE:
        return stmt->paramsetSize;
    case SQL_ATTR_PARAM_STATUS_PTR:
        return reinterpret_cast<SQLULEN>(stmt->paramStatus);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        return reinterpret_cast<SQLULEN>(stmt->paramsProcessed);
    case SQL_ATTR_ROW_ARRAY_SIZE:
        return stmt->rowArraySize;
    case SQL_ATTR_ROW_BIND_TYPE:
        return stmt->rowBindType;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        return reinterpret_cast<SQLULEN>(stmt->rowsFetched);
    case SQL_ATTR_ROW_STATUS_PTR:
        return reinterpret_cast<SQLULEN>(stmt->rowStatus);
    default: // SQL_ATTR_PARAM_BIND_TYPE
        return SQL_PARAM_BIND_BY_COLUMN;
    }
}

} // namespace

extern "C" {

SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE *outputHandle)
{
    // The cast from void pointer straight to the base works because each handle struct has
    // handle_base as its single, non-virtual base, placed at the start of the object. A handle
    // type with another base before it would break this here and in the diagnostic functions.
    auto *input = static_cast<handle_base *>(inputHandle);
    std::string call = std::string("SQLAllocHandle/") + handle_type_name(handleType);
    // The output handle is written inside the work, so a fault with `perform` false allocates
    // nothing and leaves the application's variable as it was.
    return scripted_call(input, {{"call", call}}, nullptr, 0, [&](const fault *) -> SQLRETURN {
        switch (handleType) {
        case SQL_HANDLE_ENV:
            *outputHandle = new_handle<env_handle>(SQL_HANDLE_ENV);
            return SQL_SUCCESS;
        case SQL_HANDLE_DBC: {
            auto *dbc = new_handle<dbc_handle>(SQL_HANDLE_DBC);
            dbc->env = static_cast<env_handle *>(inputHandle);
            *outputHandle = dbc;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            auto *stmt = new_handle<stmt_handle>(SQL_HANDLE_STMT);
            stmt->dbc = static_cast<dbc_handle *>(inputHandle);
            // The order is a contract with SQLGetStmtAttr, which answers these descriptors by
            // index: 0 for the application's row descriptor, 1 for its parameter descriptor, 2 and
            // 3 for the implementation's two.
            const SQLINTEGER attributes[] = {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC,
                                             SQL_ATTR_IMP_PARAM_DESC};
            // The descriptors are members of the statement, so their addresses hold as long as it
            // does and they are destroyed with it. Each points back to its statement and keeps the
            // attribute it answers to.
            for (size_t i = 0; i < std::size(stmt->descs); i++)
                stmt->descs[i] = {{SQL_HANDLE_DESC, {}}, stmt, attributes[i]};
            *outputHandle = stmt;
            return SQL_SUCCESS;
        }
        // The new descriptor keeps its null statement pointer, which is what marks it as allocated
        // by the application, for example in descriptor_name.
        case SQL_HANDLE_DESC:
            *outputHandle = new_handle<desc_handle>(SQL_HANDLE_DESC);
            return SQL_SUCCESS;
        default:
            add_diag(input, "HY092", 0, "invalid handle type");
            return SQL_ERROR;
        }
    });
}

SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::string call = std::string("SQLFreeHandle/") + handle_type_name(handleType);
    auto *base = static_cast<handle_base *>(handle);
    // The work only notes that the handle is to go. scripted_call may still write the fault's
    // records to it afterwards, so the delete has to wait until that has returned. Under a fault
    // with `perform` false the flag stays false and the handle lives on, whatever code is
    // answered.
    bool freed = false;
    SQLRETURN rc = scripted_call(base, {{"call", call}}, nullptr, 0, [&](const fault *) -> SQLRETURN {
        freed = true;
        return SQL_SUCCESS;
    });
    if (freed) {
        // The type argument picks the struct to destroy, so it must be the one the handle was
        // allocated with. The descriptor case is for those from SQLAllocHandle; a statement's own
        // four go with the statement. Deleting a null handle does nothing.
        switch (handleType) {
        case SQL_HANDLE_ENV:
            delete static_cast<env_handle *>(handle);
            break;
        case SQL_HANDLE_DBC:
            delete static_cast<dbc_handle *>(handle);
            break;
        case SQL_HANDLE_STMT:
            delete static_cast<stmt_handle *>(handle);
            break;
        case SQL_HANDLE_DESC:
            delete static_cast<desc_handle *>(handle);
            break;
        default:
            break;
        }
    }
    return rc;
}

SQLRETURN SQLSetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    auto *env = static_cast<env_handle *>(environmentHandle);
    if (env == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(env, {{"call", "SQLSetEnvAttr"}, {"attribute", attribute}}, nullptr, 0,
                         [&](const fault *) -> SQLRETURN {
                             // The version travels in the pointer argument itself, not behind it.
                             // It goes through SQLLEN, which is as wide as a pointer, before it is
                             // narrowed to SQLINTEGER. Other attributes are logged and accepted
                             // without effect.
                             if (attribute == SQL_ATTR_ODBC_VERSION)
                                 env->odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
                             return SQL_SUCCESS;
                         });
}

// Answers directly, without scripted_call: no log line, no fault, and the handle's records stay as
// they were. Attributes other than the version read as 0.
SQLRETURN SQLGetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                        SQLINTEGER *length)
{
    auto *env = static_cast<env_handle *>(environmentHandle);
    if (env == nullptr)
        return SQL_INVALID_HANDLE;
    if (value != nullptr)
        *static_cast<SQLINTEGER *>(value) = attribute == SQL_ATTR_ODBC_VERSION ? env->odbcVersion : 0;
    if (length != nullptr)
        *length = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQLConnect(SQLHDBC connectionHandle, SQLCHAR *serverName, SQLSMALLINT nameLength1, SQLCHAR *userName,
                     SQLSMALLINT nameLength2, SQLCHAR *authentication, SQLSMALLINT nameLength3)
{
    auto *dbc = static_cast<dbc_handle *>(connectionHandle);
    if (dbc == nullptr)
        return SQL_INVALID_HANDLE;
    std::string dsn = text_of(serverName, nameLength1);
    std::string user = text_of(userName, nameLength2);
    std::string password = text_of(authentication, nameLength3);
    // The text arguments are logged twice: as text to read, and as hex so that the bytes and
    // lengths received can be compared exactly. The call is built as a named list because
    // scripted_call reads it by reference to the array, which lives as long as this variable.
    const log_fields entry = {{"call", "SQLConnect"},
                              {"dsn", dsn},
                              {"user", user},
                              {"password", password},
                              {"dsn_hex", hex_of(dsn.data(), dsn.size())},
                              {"user_hex", hex_of(user.data(), user.size())},
                              {"password_hex", hex_of(password.data(), password.size())}};
    // Any data source, user and password connect; a refused login has to come from the script, as
    // an `rc` with its records and `perform` false.
    return scripted_call(dbc, entry, nullptr, 0, [&](const fault *) -> SQLRETURN {
        dbc->connected = true;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLDisconnect(SQLHDBC connectionHandle)
{
    auto *dbc = static_cast<dbc_handle *>(connectionHandle);
    if (dbc == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(dbc, {{"call", "SQLDisconnect"}}, nullptr, 0, [&](const fault *) -> SQLRETURN {
        dbc->connected = false;
        return SQL_SUCCESS;
    });
}

namespace {

// Runs text as the call (SQLExecDirect, or SQLExecute of the prepared
// text) with the parameters bound now, as the script decides.
SQLRETURN execute_text(stmt_handle *stmt, const char *call, const std::string &text)
{
    // The name has to be known before the script is asked, since entries may catch an insert by
    // its row. It comes from the parameters as bound at this moment. The local keeps the string
    // alive for the pointer handed on below.
    std::optional<std::string> name = inserted_name(stmt, text);
    return scripted_call_on_row(stmt, {{"call", call}, {"statement", text}}, &text, 0, name ? &*name : nullptr,
                                [&](const fault *caught) {
                                    // This reading comes before the execution, so the parameters
                                    // are read and logged even when the statement then fails or
                                    // uses none of them.
                                    if (caught != nullptr && caught->readParams)
                                        read_bound_parameters(stmt);
                                    // These two reach exec_statement through the statement rather
                                    // than as arguments. They are set for this one execution and
                                    // put back to 0 after it, so that nothing that runs later on
                                    // the statement inherits a fault's sizes.
                                    stmt->readSize = caught != nullptr ? caught->readSize : 0;
                                    stmt->writePast = caught != nullptr ? caught->writePast : 0;
                                    SQLRETURN rc = exec_statement(stmt, text, caught);
                                    stmt->readSize = 0;
                                    stmt->writePast = 0;
                                    return rc;
                                });
}

} // namespace

SQLRETURN SQLExecDirect(SQLHSTMT statementHandle, SQLCHAR *statementText, SQLINTEGER textLength)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    return execute_text(stmt, "SQLExecDirect", statement_text(statementText, textLength));
}

// Runs the text SQLPrepare kept, as SQLExecDirect would; HY010 without one.
SQLRETURN SQLExecute(SQLHSTMT statementHandle)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // Answered before scripted_call, so this error is neither logged nor counted by the script.
    // The old records are therefore cleared by hand. An empty text handed to SQLPrepare ends here
    // as well.
    if (stmt->prepared.empty()) {
        stmt->diags.clear();
        add_diag(stmt, "HY010", 0, "function sequence error: no statement prepared");
        return SQL_ERROR;
    }
    // execute_text keeps a reference to the text for the whole call; the copy makes it independent
    // of anything that happens to `prepared` in the meantime.
    const std::string text = stmt->prepared;
    return execute_text(stmt, "SQLExecute", text);
}

SQLRETURN SQLBindParameter(SQLHSTMT statementHandle, SQLUSMALLINT parameterNumber, SQLSMALLINT inputOutputType,
                           SQLSMALLINT valueType, SQLSMALLINT parameterType, SQLULEN columnSize,
                           SQLSMALLINT decimalDigits, SQLPOINTER parameterValue, SQLLEN bufferLength,
                           SQLLEN *strLenOrInd)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    const log_fields entry = {{"call", "SQLBindParameter"},      {"number", parameterNumber},
                              {"io_type", inputOutputType},      {"c_type", valueType},
                              {"sql_type", parameterType},       {"column_size", columnSize},
                              {"decimal_digits", decimalDigits}, {"buffer_length", bufferLength}};
    return scripted_call(stmt, entry, nullptr, parameterNumber, [&](const fault *) -> SQLRETURN {
        // Parameters count from 1. The check is part of the work, so the rejected call is still
        // logged and the script can catch it.
        if (parameterNumber == 0) {
            add_diag(stmt, "07009", 0, "invalid descriptor index");
            return SQL_ERROR;
        }
        // The application's descriptor gets SQL_C_NUMERIC's default
        // precision and scale 0, as SQLBindParameter's page says.
        stmt->params[parameterNumber] = {valueType,
                                         parameterType,
                                         columnSize,
                                         decimalDigits,
                                         parameterValue,
                                         bufferLength,
                                         strLenOrInd,
                                         DEFAULT_NUMERIC_PRECISION,
                                         0};
        return SQL_SUCCESS;
    });
}

// Stores where fetches are to write, not any data: the target and the indicator must stay valid
// for as long as the column is bound and rows are fetched. Binding a column again replaces its
// earlier binding.
SQLRETURN SQLBindCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLSMALLINT targetType,
                     SQLPOINTER targetValue, SQLLEN bufferLength, SQLLEN *strLenOrInd)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    const log_fields entry = {
        {"call", "SQLBindCol"}, {"column", columnNumber}, {"target_type", targetType}, {"buffer_length", bufferLength}};
    return scripted_call(stmt, entry, nullptr, columnNumber, [&](const fault *) -> SQLRETURN {
        if (columnNumber == 0) {
            add_diag(stmt, "07009", 0, "invalid descriptor index: no bookmarks");
            return SQL_ERROR;
        }
        // Only both pointers null unbind the column; for a column not bound, the erase does
        // nothing. A null target with an indicator stays bound, so a fetch can still report the
        // length or NULL.
        if (targetValue == nullptr && strLenOrInd == nullptr)
            stmt->columns.erase(columnNumber);
        else
            stmt->columns[columnNumber] = {targetType, targetValue, bufferLength, strLenOrInd};
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLNumResultCols(SQLHSTMT statementHandle, SQLSMALLINT *columnCount)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // No cursor means no columns, so an application can tell an insert from a select. With a
    // cursor, the count is 19 for SQLGetTypeInfo's rows and otherwise the 2 or 3 columns of the
    // selected result.
    return scripted_call(stmt, {{"call", "SQLNumResultCols"}}, nullptr, 0, [&](const fault *) -> SQLRETURN {
        if (columnCount != nullptr)
            *columnCount = static_cast<SQLSMALLINT>(!stmt->hasCursor ? 0 : stmt->typeInfo ? 19 : stmt->resultColumns);
        return SQL_SUCCESS;
    });
}

// Neither logged nor open to faults. The value is the statement's stored count, which starts at
// -1.
SQLRETURN SQLRowCount(SQLHSTMT statementHandle, SQLLEN *rowCount)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    if (rowCount != nullptr)
        *rowCount = stmt->rowCount;
    return SQL_SUCCESS;
}

SQLRETURN SQLGetTypeInfo(SQLHSTMT statementHandle, SQLSMALLINT dataType)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // The SQL type asked for takes the place of the column number, which lets the script's
    // `dataType` entries match. The fault goes on to type_info because its `rows` may replace the
    // result.
    return scripted_call(stmt, {{"call", "SQLGetTypeInfo"}, {"data_type", dataType}}, nullptr, dataType,
                         [&](const fault *caught) { return type_info(stmt, dataType, caught); });
}

SQLRETURN SQLGetFunctions(SQLHDBC connectionHandle, SQLUSMALLINT functionId, SQLUSMALLINT *supported)
{
    auto *dbc = static_cast<dbc_handle *>(connectionHandle);
    if (dbc == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(dbc, {{"call", "SQLGetFunctions"}, {"function_id", functionId}}, nullptr, functionId,
                         [&](const fault *caught) -> SQLRETURN {
                             if (supported == nullptr)
                                 return SQL_SUCCESS;
                             // This form is a bitmap: 250 words of 16 bits cover the ids 0 to
                             // 3999, bit id % 16 of word id / 16. SQLAllocHandle, id 1001, is bit
                             // 9 of word 62.
                             if (functionId == SQL_API_ODBC3_ALL_FUNCTIONS) {
                                 // The bits below are set by OR, so the application's array has to
                                 // start out as zeros.
                                 std::fill_n(supported, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, 0);
                                 for (SQLUSMALLINT id = 0; id < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16; id++) {
                                     if (has_function(id, caught))
                                         supported[id >> 4] |= static_cast<SQLUSMALLINT>(1U << (id & 15));
                                 }
                             } else if (functionId == SQL_API_ALL_FUNCTIONS) {
                                 // The older form has one element per id and ends at 99. Functions
                                 // with higher ids, such as SQLAllocHandle, do not appear in it
                                 // and have to be asked for singly or through the bitmap.
                                 for (SQLUSMALLINT id = 0; id < 100; id++)
                                     supported[id] = has_function(id, caught) ? SQL_TRUE : SQL_FALSE;
                             } else {
                                 *supported = has_function(functionId, caught) ? SQL_TRUE : SQL_FALSE;
                             }
                             return SQL_SUCCESS;
                         });
}

SQLRETURN SQLDescribeCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLCHAR *columnName,
                         SQLSMALLINT bufferLength, SQLSMALLINT *nameLength, SQLSMALLINT *dataType, SQLULEN *columnSize,
                         SQLSMALLINT *decimalDigits, SQLSMALLINT *nullable)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(stmt, {{"call", "SQLDescribeCol"}, {"column", columnNumber}}, nullptr, columnNumber,
                         [&](const fault *caught) -> SQLRETURN {
                             // The numeric members have no values until describe_column fills
                             // them, so the description must not be read when it answers false.
                             // The same holds in SQLColAttribute and SQLDescribeParam.
                             column_description d;
                             if (!describe_column(stmt, columnNumber, &d)) {
                                 add_diag(stmt, "07009", 0, "invalid descriptor index");
                                 return SQL_ERROR;
                             }
                             // `writeNothing` withholds the name here and the other fields in
                             // write_description. The column was checked before, so a wrong number
                             // is still an error under such a fault.
                             if (!(caught != nullptr && caught->writeNothing))
                                 copy_text(d.name, columnName, bufferLength, nameLength);
                             write_description(d, caught, dataType, columnSize, decimalDigits, nullable);
                             return SQL_SUCCESS;
                         });
}

SQLRETURN SQLColAttribute(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLUSMALLINT fieldIdentifier,
                          SQLPOINTER characterAttribute, SQLSMALLINT bufferLength, SQLSMALLINT *stringLength,
                          SQLLEN *numericAttribute)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // The field is part of the call's name, so the script can fault one field of a column and
    // leave the others sound.
    std::string call = std::string("SQLColAttribute/") + field_name(fieldIdentifier);
    const log_fields entry = {{"call", call}, {"column", columnNumber}, {"field", fieldIdentifier}};
    return scripted_call(stmt, entry, nullptr, columnNumber, [&](const fault *caught) -> SQLRETURN {
        column_description d;
        if (!describe_column(stmt, columnNumber, &d)) {
            add_diag(stmt, "07009", 0, "invalid descriptor index");
            return SQL_ERROR;
        }
        if (caught != nullptr && caught->writeNothing)
            return SQL_SUCCESS;
        if (fieldIdentifier == SQL_DESC_TYPE_NAME) {
            std::string text = caught != nullptr && caught->text ? *caught->text : d.typeName;
            copy_text(text, characterAttribute, bufferLength, stringLength);
            // The buffer must be longer than the text to hold the NUL too. A type name of 7
            // characters in 7 bytes is cut to 6 and answers 01004; in 8 bytes it fits. A null
            // buffer only asks for the length and is no truncation.
            if (characterAttribute != nullptr &&
                static_cast<size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) <= text.size()) {
                add_diag(stmt, "01004", 0, "String data, right truncated");
                return SQL_SUCCESS_WITH_INFO;
            }
            return SQL_SUCCESS;
        }
        // The field is checked before the script's `number` is looked at, so a scripted number
        // replaces a known field's value but does not make an unknown field valid.
        std::optional<SQLLEN> number = numeric_field(d, fieldIdentifier);
        if (!number) {
            add_diag(stmt, "HY091", 0, "invalid descriptor field identifier");
            return SQL_ERROR;
        }
        if (caught != nullptr && caught->number)
            number = static_cast<SQLLEN>(*caught->number);
        if (numericAttribute == nullptr)
            return SQL_SUCCESS;
        // Copies four bytes and leaves the rest of the application's SQLLEN as it was. On a 64-bit
        // little-endian machine, -1 written over a variable that held 0 reads back as 4294967295.
        if (caught != nullptr && caught->numberLow32) {
            auto low = static_cast<SQLINTEGER>(*number);
            std::memcpy(numericAttribute, &low, sizeof low);
        } else {
            *numericAttribute = *number;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLPrepare(SQLHSTMT statementHandle, SQLCHAR *statementText, SQLINTEGER textLength)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    std::string text = statement_text(statementText, textLength);
    // Uses the parameters bound at the time of the prepare. If parameter 1 is bound later, a
    // script entry that asks for a row name can match the execution but not this call.
    std::optional<std::string> name = inserted_name(stmt, text);
    stmt->prepared.clear(); // a failed prepare leaves nothing to execute
    return scripted_call_on_row(stmt, {{"call", "SQLPrepare"}, {"statement", text}}, &text, 0, name ? &*name : nullptr,
                                [&](const fault *) -> SQLRETURN {
                                    // The earlier text is already cleared at this point, so after
                                    // this error SQLExecute answers HY010 until a prepare
                                    // succeeds.
                                    if (stmt->hasCursor) {
                                        add_diag(stmt, "24000", 0, "invalid cursor state: a cursor is open");
                                        return SQL_ERROR;
                                    }
                                    stmt->prepared = text;
                                    return SQL_SUCCESS;
                                });
}

SQLRETURN SQLNumParams(SQLHSTMT statementHandle, SQLSMALLINT *paramCount)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // The count is the number of '?' characters in the prepared text: 2 for "values (?, ?)", and 0
    // when nothing is prepared.
    return scripted_call(stmt, {{"call", "SQLNumParams"}}, nullptr, 0, [&](const fault *caught) -> SQLRETURN {
        if (paramCount != nullptr && !(caught != nullptr && caught->writeNothing))
            *paramCount = static_cast<SQLSMALLINT>(std::count(stmt->prepared.begin(), stmt->prepared.end(), '?'));
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLDescribeParam(SQLHSTMT statementHandle, SQLUSMALLINT parameterNumber, SQLSMALLINT *dataType,
                           SQLULEN *parameterSize, SQLSMALLINT *decimalDigits, SQLSMALLINT *nullable)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(stmt, {{"call", "SQLDescribeParam"}, {"number", parameterNumber}}, nullptr, parameterNumber,
                         [&](const fault *caught) -> SQLRETURN {
                             column_description d;
                             if (!describe_parameter(stmt, parameterNumber, &d)) {
                                 add_diag(stmt, "07009", 0, "invalid descriptor index");
                                 return SQL_ERROR;
                             }
                             write_description(d, caught, dataType, parameterSize, decimalDigits, nullable);
                             return SQL_SUCCESS;
                         });
}

SQLRETURN SQLFetch(SQLHSTMT statementHandle)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // The fault goes to fetch_row as well, which applies fields such as `countUnwritten` and
    // `statusUnwritten` to the rowset.
    return scripted_call(stmt, {{"call", "SQLFetch"}}, nullptr, 0,
                         [&](const fault *caught) { return fetch_row(stmt, caught); });
}

SQLRETURN SQLGetData(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber, SQLSMALLINT targetType,
                     SQLPOINTER targetValue, SQLLEN bufferLength, SQLLEN *strLenOrInd)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    const log_fields entry = {
        {"call", "SQLGetData"}, {"column", columnNumber}, {"target_type", targetType}, {"buffer_length", bufferLength}};
    // Taken before the script is asked, so an entry can catch the read of one named row. After a
    // fetch of several rows, the current row is the first of the rowset.
    std::optional<std::string> name = current_row_name(stmt);
    return scripted_call_on_row(
        stmt, entry, nullptr, columnNumber, name ? &*name : nullptr,
        [&](const fault *caught) {
            return get_data(stmt, columnNumber, targetType, targetValue, bufferLength, strLenOrInd, caught);
        },
        targetType);
}

SQLRETURN SQLFreeStmt(SQLHSTMT statementHandle, SQLUSMALLINT option)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    std::string call = std::string("SQLFreeStmt/") + free_option_name(option);
    // As in SQLFreeHandle, the statement is deleted only after scripted_call is done with its
    // records; `drop` carries the decision out of the work.
    bool drop = false;
    SQLRETURN rc = scripted_call(stmt, {{"call", call}}, nullptr, 0, [&](const fault *) -> SQLRETURN {
        switch (option) {
        // Closing discards the rows and the position but keeps the prepared text, the parameters
        // and the bound columns, so the statement can be executed again at once. It succeeds with
        // no cursor open too.
        case SQL_CLOSE:
            stmt->hasCursor = false;
            stmt->typeInfo = false;
            stmt->result.clear();
            stmt->typeRows.clear();
            stmt->position = 0;
            stmt->nextRow = 0;
            break;
        case SQL_RESET_PARAMS:
            stmt->params.clear();
            break;
        case SQL_UNBIND:
            stmt->columns.clear();
            break;
        case SQL_DROP:
            drop = true;
            break;
        default:
            break;
        }
        return SQL_SUCCESS;
    });
    if (drop)
        delete stmt;
    return rc;
}

// The call is logged and matched as "SQLFreeStmt/CLOSE"; a script entry for "SQLCloseCursor"
// catches nothing. Without an open cursor it answers success, as SQL_CLOSE does.
SQLRETURN SQLCloseCursor(SQLHSTMT statementHandle)
{
    return SQLFreeStmt(statementHandle, SQL_CLOSE);
}

// There is nothing to interrupt, so the sound work is empty. The call still goes through
// scripted_call so that it is logged and the script can make it fail.
SQLRETURN SQLCancel(SQLHSTMT statementHandle)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    return scripted_call(stmt, {{"call", "SQLCancel"}}, nullptr, 0,
                         [&](const fault *) -> SQLRETURN { return SQL_SUCCESS; });
}

// Answers success without looking at the handle, for commit and rollback alike: no data changes
// here. It is not logged and no fault reaches it.
SQLRETURN SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

// Every attribute reads as a 32-bit 0, whatever its real type, and SQLSetConnectAttr keeps nothing
// that could be read back.
SQLRETURN SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER *length)
{
    if (value != nullptr)
        *static_cast<SQLUINTEGER *>(value) = 0;
    if (length != nullptr)
        *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQLSetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    const char *name = array_attribute_name(attribute);
    if (name == nullptr)
        return SQL_SUCCESS; // any other attribute is taken and has no effect
    // The argument is an integer for some attributes and an address for others; as a number both
    // can be logged in the same way.
    const auto number = reinterpret_cast<SQLULEN>(value);
    const log_fields entry = {{"call", std::string("SQLSetStmtAttr/") + name}, {"value", number}};
    return scripted_call(stmt, entry, nullptr, 0, [&](const fault *) -> SQLRETURN {
        switch (attribute) {
        case SQL_ATTR_PARAMSET_SIZE:
        case SQL_ATTR_ROW_ARRAY_SIZE:
            // A size of 0 is refused before anything is stored, so the previous size stays in
            // force.
            if (number == 0) {
                add_diag(stmt, "HY024", 0, "invalid attribute value: an array of no rows");
                return SQL_ERROR;
            }
            (attribute == SQL_ATTR_PARAMSET_SIZE ? stmt->paramsetSize : stmt->rowArraySize) = number;
            return SQL_SUCCESS;
        // Column-wise binding is the one value accepted, so there is nothing to store, and
        // array_attribute answers the constant.
        case SQL_ATTR_PARAM_BIND_TYPE:
            if (number != SQL_PARAM_BIND_BY_COLUMN) {
                add_diag(stmt, "HYC00", 0, "optional feature not implemented: parameters are bound column-wise");
                return SQL_ERROR;
            }
            return SQL_SUCCESS;
        // Either SQL_BIND_BY_COLUMN or the size in bytes of the application's row structure, taken
        // as given.
        case SQL_ATTR_ROW_BIND_TYPE:
            stmt->rowBindType = number;
            return SQL_SUCCESS;
        // From here on the addresses themselves are kept and written to by later executions or
        // fetches, so the application's variables must outlive those. A null address stores as
        // null, which is also the initial state.
        case SQL_ATTR_PARAM_STATUS_PTR:
            stmt->paramStatus = static_cast<SQLUSMALLINT *>(value);
            return SQL_SUCCESS;
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
            stmt->paramsProcessed = static_cast<SQLULEN *>(value);
            return SQL_SUCCESS;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            stmt->rowsFetched = static_cast<SQLULEN *>(value);
            return SQL_SUCCESS;
        default: // SQL_ATTR_ROW_STATUS_PTR
            stmt->rowStatus = static_cast<SQLUSMALLINT *>(value);
            return SQL_SUCCESS;
        }
    });
}

SQLRETURN SQLGetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                         SQLINTEGER *length)
{
    auto *stmt = static_cast<stmt_handle *>(statementHandle);
    if (stmt == nullptr)
        return SQL_INVALID_HANDLE;
    // The array attributes are integers or pointers, and both are handed back through one SQLULEN,
    // the type array_attribute converts them to.
    if (array_attribute_name(attribute) != nullptr) {
        if (value != nullptr)
            *static_cast<SQLULEN *>(value) = array_attribute(stmt, attribute);
        if (length != nullptr)
            *length = sizeof(SQLULEN);
        return SQL_SUCCESS;
    }
    // For an attribute that is neither of the arrays nor a descriptor, the answer is a null of
    // pointer size, so the application's variable must have room for a pointer.
    SQLPOINTER answer = nullptr;
    switch (attribute) {
    case SQL_ATTR_APP_ROW_DESC:
        // The index follows the attribute order in SQLAllocHandle. The address points into the
        // statement and ends with it.
        answer = &stmt->descs[0];
        break;
    case SQL_ATTR_APP_PARAM_DESC:
        answer = &stmt->descs[1];
        break;
    case SQL_ATTR_IMP_ROW_DESC:
        answer = &stmt->descs[2];
        break;
    case SQL_ATTR_IMP_PARAM_DESC:
        answer = &stmt->descs[3];
        break;
    default:
        break;
    }
    if (value != nullptr)
        *static_cast<SQLPOINTER *>(value) = answer;
    if (length != nullptr)
        *length = sizeof(SQLPOINTER);
    return SQL_SUCCESS;
}

SQLRETURN SQLSetDescField(SQLHDESC descriptorHandle, SQLSMALLINT recNumber, SQLSMALLINT fieldIdentifier,
                          SQLPOINTER value, SQLINTEGER bufferLength)
{
    auto *desc = static_cast<desc_handle *>(descriptorHandle);
    if (desc == nullptr)
        return SQL_INVALID_HANDLE;
    // The value may be a small integer or an address depending on the field, so it is logged as a
    // plain number. The record number serves as the column the script matches.
    const log_fields entry = {{"call", std::string("SQLSetDescField/") + descriptor_field_name(fieldIdentifier)},
                              {"descriptor", descriptor_name(desc)},
                              {"record", recNumber},
                              {"field", fieldIdentifier},
                              {"value", reinterpret_cast<SQLULEN>(value)}};
    return scripted_call(desc, entry, nullptr, recNumber, [&](const fault *) -> SQLRETURN {
        return set_descriptor_field(desc, recNumber, fieldIdentifier, value, bufferLength);
    });
}

SQLRETURN SQLGetInfo(SQLHDBC connectionHandle, SQLUSMALLINT infoType, SQLPOINTER infoValue, SQLSMALLINT bufferLength,
                     SQLSMALLINT *stringLength)
{
    auto *dbc = static_cast<dbc_handle *>(connectionHandle);
    if (dbc == nullptr)
        return SQL_INVALID_HANDLE;
    const log_fields entry = {{"call", "SQLGetInfo"}, {"info_type", infoType}, {"buffer_length", bufferLength}};
    return scripted_call(dbc, entry, nullptr, infoType, [&](const fault *caught) -> SQLRETURN {
        const char *answer = info_answer(infoType);
        // A text from the script is enough to answer a type that info_answer does not know, so the
        // error needs both to be missing. After this check, `answer` is used only when it is not
        // null.
        if (answer == nullptr && !(caught != nullptr && caught->text)) {
            add_diag(dbc, "HY096", 0, "Information type out of range");
            return SQL_ERROR;
        }
        std::string text = caught != nullptr && caught->text ? *caught->text : answer;
        copy_text(text, infoValue, bufferLength, stringLength);
        // The length passed on is that of the whole text, so the application can retry with a
        // larger buffer. "scripted" in 8 bytes becomes "scripte" with 01004 and length 8; 9 bytes
        // hold it all.
        if (infoValue != nullptr && static_cast<size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) <= text.size()) {
            add_diag(dbc, "01004", 0, "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT recNumber, SQLCHAR *sqlstate,
                        SQLINTEGER *nativeError, SQLCHAR *messageText, SQLSMALLINT bufferLength,
                        SQLSMALLINT *textLength)
{
    // This function and SQLGetDiagField must not go through scripted_call, which clears the
    // handle's records first: there would be nothing left to read.
    auto *base = static_cast<handle_base *>(handle);
    if (base == nullptr)
        return SQL_INVALID_HANDLE;
    // Records count from 1, and SQL_NO_DATA past the last one is what ends an application's loop
    // over them.
    if (recNumber < 1 || static_cast<size_t>(recNumber) > base->diags.size())
        return SQL_NO_DATA;
    const diag_record &record = base->diags[static_cast<size_t>(recNumber - 1)];
    // The application's buffer is taken to hold six bytes, five characters and the NUL. The cut to
    // five keeps a longer state from the script within that; a shorter one is copied with its NUL.
    if (sqlstate != nullptr) {
        std::string state = record.state.substr(0, 5);
        std::memcpy(sqlstate, state.c_str(), state.size() + 1);
    }
    if (nativeError != nullptr)
        *nativeError = record.native;
    copy_text(record.message, messageText, bufferLength, textLength);
    // Success needs room for the message and its NUL. A buffer length of 0 therefore answers
    // SQL_SUCCESS_WITH_INFO, even for an empty message, and no record is added for the truncation,
    // as that would alter the list being read.
    return static_cast<size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) > record.message.size() ? SQL_SUCCESS
                                                                                               : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT recNumber, SQLSMALLINT diagIdentifier,
                          SQLPOINTER diagInfo, SQLSMALLINT bufferLength, SQLSMALLINT *stringLength)
{
    auto *base = static_cast<handle_base *>(handle);
    if (base == nullptr)
        return SQL_INVALID_HANDLE;
    // Record 0 is the header, which describes the call as a whole. Only the number of records is
    // taken from the handle; the other fields have fixed answers.
    if (recNumber == 0) {
        switch (diagIdentifier) {
        case SQL_DIAG_NUMBER:
            *static_cast<SQLINTEGER *>(diagInfo) = static_cast<SQLINTEGER>(base->diags.size());
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            *static_cast<SQLRETURN *>(diagInfo) = SQL_SUCCESS;
            return SQL_SUCCESS;
        // A fixed 0, whatever was executed; the statement's count is answered by SQLRowCount.
        case SQL_DIAG_CURSOR_ROW_COUNT:
        case SQL_DIAG_ROW_COUNT:
            *static_cast<SQLLEN *>(diagInfo) = 0;
            return SQL_SUCCESS;
        case SQL_DIAG_DYNAMIC_FUNCTION:
            copy_text("", diagInfo, bufferLength, stringLength);
            return SQL_SUCCESS;
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            *static_cast<SQLINTEGER *>(diagInfo) = SQL_DIAG_UNKNOWN_STATEMENT;
            return SQL_SUCCESS;
        default:
            return SQL_ERROR;
        }
    }
    // The header was handled above, so this leaves the records from 1 to the size of the list, and
    // the subtraction below gives a valid index.
    if (recNumber < 0 || static_cast<size_t>(recNumber) > base->diags.size())
        return SQL_NO_DATA;
    const diag_record &record = base->diags[static_cast<size_t>(recNumber - 1)];
    switch (diagIdentifier) {
    case SQL_DIAG_SQLSTATE:
        copy_text(record.state.substr(0, 5), diagInfo, bufferLength, stringLength);
        return SQL_SUCCESS;
    case SQL_DIAG_NATIVE:
        *static_cast<SQLINTEGER *>(diagInfo) = record.native;
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        copy_text(record.message, diagInfo, bufferLength, stringLength);
        return static_cast<size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) > record.message.size()
                   ? SQL_SUCCESS
                   : SQL_SUCCESS_WITH_INFO;
    // States that begin with "IM" are ODBC's own, the rest are credited to the ISO standard:
    // "IM002" gives "ODBC 3.0" and "07009" gives "ISO 9075".
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        copy_text(record.state.rfind("IM", 0) == 0 ? "ODBC 3.0" : "ISO 9075", diagInfo, bufferLength, stringLength);
        return SQL_SUCCESS;
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        copy_text("", diagInfo, bufferLength, stringLength);
        return SQL_SUCCESS;
    // Written as an SQLLEN, unlike the column number below, which is an SQLINTEGER; the
    // application's variable must match. The row is SQL_ROW_NUMBER_UNKNOWN unless the record was
    // given one.
    case SQL_DIAG_ROW_NUMBER:
        *static_cast<SQLLEN *>(diagInfo) = record.row;
        return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
        *static_cast<SQLINTEGER *>(diagInfo) = SQL_COLUMN_NUMBER_UNKNOWN;
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

} // extern "C"
