// The scripted ODBC driver's shared state: handles, their diagnostic
// records, the in-memory tables, the script of faults and the log.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scripted {

struct diag_record {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
    // The row of a parameter array or of a rowset the record is about,
    // from 1 (SQL_DIAG_ROW_NUMBER).
    SQLLEN row = SQL_ROW_NUMBER_UNKNOWN;
};

struct handle_base {
    SQLSMALLINT type = 0;
    std::vector<diag_record> diags;
};

struct env_handle : handle_base {
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
};

struct dbc_handle : handle_base {
    env_handle *env = nullptr;
    bool connected = false;
};

struct stmt_handle;

// A descriptor: one of a statement's four, which the driver manager asks
// for when it allocates the statement, or one the application allocated.
struct desc_handle : handle_base {
    stmt_handle *stmt = nullptr; // the statement whose descriptor it is; nullptr: allocated
    SQLINTEGER attribute = 0;    // which of them: SQL_ATTR_APP_PARAM_DESC, ...
};

// The precision an SQL_C_NUMERIC parameter has in the application's
// descriptor until the application sets it: all that the struct's 16
// bytes hold.
inline constexpr SQLSMALLINT DEFAULT_NUMERIC_PRECISION = 38;

// A parameter: its record of the application's descriptor (the C type,
// the value, its buffer length and indicator, and the precision and scale
// of SQL_C_NUMERIC) and of the implementation's (the SQL type, column
// size and decimal digits).
struct param_binding {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN columnSize;
    SQLSMALLINT decimalDigits;
    SQLPOINTER value;
    SQLLEN bufferLength;
    SQLLEN *indicator;
    SQLSMALLINT precision;
    SQLSMALLINT scale;
};

// A column bound with SQLBindCol: a fetch reads it into these buffers.
struct column_binding {
    SQLSMALLINT cType;
    SQLPOINTER target;
    SQLLEN bufferLength;
    SQLLEN *indicator;
};

struct row {
    std::optional<std::string> w;
    std::optional<double> x;
    std::optional<std::string> xText; // x stored from a text literal: its text, not x
};

// One row of SQLGetTypeInfo's result: its 19 columns as text, NULL empty.
using type_info_row = std::vector<std::optional<std::string>>;

struct stmt_handle : handle_base {
    dbc_handle *dbc = nullptr;
    std::map<SQLUSMALLINT, param_binding> params;
    std::map<SQLUSMALLINT, column_binding> columns;
    // What the script makes the execution under way do to parameter 2:
    // read this many bytes of it, write this many past its end.
    int readSize = 0;
    int writePast = 0;
    bool hasCursor = false;
    bool typeInfo = false;   // the cursor holds typeRows, not result
    std::string resultXType; // the column type of x in the selected table
    std::string prepared;    // the statement SQLPrepare was given, if any
    int resultColumns = 2;   // of result: w and x, or w, x and x again
    std::vector<row> result;
    std::vector<type_info_row> typeRows;
    size_t position = 0; // the current row is position - 1: the first of the last rowset
    size_t nextRow = 0;  // the row the next fetch starts at
    SQLLEN rowCount = -1;
    // The attributes of parameter arrays (bound column-wise) and of block
    // cursors (bound row-wise, or column-wise when rowBindType is
    // SQL_BIND_BY_COLUMN), as SQLSetStmtAttr set them.
    SQLULEN paramsetSize = 1;
    SQLUSMALLINT *paramStatus = nullptr;
    SQLULEN *paramsProcessed = nullptr;
    SQLULEN rowArraySize = 1;
    SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
    SQLULEN *rowsFetched = nullptr;
    SQLUSMALLINT *rowStatus = nullptr;
    desc_handle descs[4];
};

// One entry of the script: which calls it catches and what they then do.
struct fault {
    std::string call;
    std::optional<std::string> statement;
    std::optional<int> column;
    std::optional<int> infoType;   // the information type of SQLGetInfo
    std::optional<int> dataType;   // the SQL type asked of SQLGetTypeInfo
    std::optional<std::string> w;  // the row's name: of the insert, or of the current row read
    std::optional<int> targetType; // the C type SQLGetData reads as
    long from = 1;
    long count = -1; // -1: every matching call from `from` on
    long seen = 0;
    std::optional<SQLRETURN> rc;
    std::vector<diag_record> diags;
    bool perform = true; // whether the call also does its sound work
    bool null = false;
    int writeBytes = 0;
    unsigned value = 0;
    std::optional<SQLLEN> indicator;
    std::optional<std::string> text;
    bool noNul = false;          // text fills the buffer without a terminating NUL
    long sleepMs = 0;            // how long the call sleeps before it answers
    int raiseSignal = 0;         // the signal the call raises, as a driver that crashes in it
    bool raiseOnce = false;      // in the first process that gets there only (a file beside the script says so)
    bool readParams = false;     // an execution reads every bound parameter first
    bool writeNothing = false;   // SQLGetData answers its code and writes nothing
    bool indicatorLow32 = false; // only the low 32 bits of the indicator are written
    // A read of a NULL that writes this byte into the value as well, as a
    // driver that converts NULL to 0; and one that answers a NULL read
    // without an indicator pointer with SQL_SUCCESS instead of 22002.
    std::optional<unsigned> nullValue;
    bool no22002 = false;
    int readSize = 0;  // the insert reads this many bytes of parameter 2
    int writePast = 0; // the insert writes this many 0 bytes past parameter 2's value
    int writeName = 0; // and this many 'Z' past parameter 1's text and its NUL
    // An insert that stores this x instead of converting its parameter, as
    // a driver that takes any value silently.
    std::optional<double> acceptAs;
    // The rows SQLGetTypeInfo answers instead of the sound ones: each an
    // object that may set any of its columns by name (text, number or null).
    std::optional<nlohmann::json> rows;
    // The description SQLDescribeCol or SQLDescribeParam answers instead
    // of the sound one, field by field.
    std::optional<SQLSMALLINT> sqlType;
    std::optional<unsigned long long> columnSize;
    std::optional<SQLSMALLINT> decimalDigits;
    std::optional<SQLSMALLINT> nullable;
    // The number SQLColAttribute answers for its field, written whole, or
    // under numberLow32 only its low 32 bits, as a driver that stores an
    // SQLINTEGER in an SQLLEN field does.
    std::optional<long long> number;
    bool numberLow32 = false;
    // What SQLGetFunctions says of SQLDescribeParam.
    std::optional<bool> supported;
    // The C type an SQL_C_DEFAULT read writes instead of the column's own
    // default, named in the script by its header name ("SQL_C_SHORT",
    // "SQL_C_CHAR", "SQL_C_WCHAR", ...).
    std::optional<SQLSMALLINT> defaultAs;
    // An execution of a parameter array, or a fetch of a rowset, that never
    // writes the status array, or the count of rows processed or fetched;
    // and one that takes row 0's x for every row, as a driver that ignores
    // the array's stride does.
    bool statusUnwritten = false;
    bool countUnwritten = false;
    bool repeatFirstRow = false;
    // A read that writes a value but not its indicator, as a driver that
    // writes the indicators of a rowset's NULLs only; and the indicator a
    // NULL answers instead of SQL_NULL_DATA.
    bool noIndicator = false;
    std::optional<SQLLEN> nullIndicator;
    // A read of a bit as text that writes the bit's byte (0x00 or 0x01)
    // instead of its character, as MariaDB's driver does; one into a buffer
    // too short that answers SQL_SUCCESS with as much of the answer as fits
    // instead of 22003; and a read as SQL_C_WCHAR that writes narrow text.
    bool asByte = false;
    bool no22003 = false;
    bool narrowText = false;
};

// The first fault of the script that catches this call, counting the call
// for every entry whose filters it passes; nullptr when none does. `column`
// is the number the call is about: the column of SQLGetData, the parameter
// of SQLBindParameter, the information type of SQLGetInfo, the SQL type of
// SQLGetTypeInfo.
// `w` is the name of the row the call is about, for the entries that ask
// for one: nullptr matches none of them. `targetType` is the C type of
// SQLGetData, 0 for any other call.
const fault *match_fault(const std::string &call, const std::string *statement = nullptr, int column = 0,
                         const std::string *w = nullptr, int targetType = 0);

// A fault that says "raise": logs it and raises its signal, as a driver that
// faults inside the call; nothing for any other fault, or none.
void crash_if_told(const fault *caught, const std::string &call);

// The name of the row a statement inserts: parameter 1's text, or the w
// literal of an insert of literals; empty for any other statement.
std::optional<std::string> inserted_name(const stmt_handle *stmt, const std::string &text);

// The name of the statement's current row, when it has one.
std::optional<std::string> current_row_name(const stmt_handle *stmt);

// The fields of one line of the log, "call" first. They become a JSON
// object only when the log is written: most runs write none, and making
// an object for each call of theirs was a tenth of a run's time.
using log_fields = std::initializer_list<std::pair<const char *, nlohmann::json>>;

// Whether the run writes a log (SCRIPTED_DRIVER_LOG).
bool logging();

// One line of the log, as JSON.
void log_entry(const nlohmann::json &entry);
void log_entry(log_fields fields);

// The bytes of a text as lower-case hex, for exact comparison in the log.
std::string hex_of(const void *data, size_t size);

void add_diag(handle_base *handle, const char *state, SQLINTEGER native, const std::string &message);

// The sound server's work for one call; each sets the handle's records.
// `caught` is the fault that caught the execution, or nullptr.
SQLRETURN exec_statement(stmt_handle *stmt, const std::string &text, const fault *caught = nullptr);
// Reads and logs every parameter bound on the statement, as an execution
// that uses them would, whatever the statement is.
void read_bound_parameters(const stmt_handle *stmt);
// SQLSetDescField on a record of the application's parameter descriptor,
// as the reference has it: a field other than the deferred ones unbinds
// the record's data pointer, and setting the data pointer checks that the
// record is consistent (HY021). Any other descriptor's fields are not
// kept (HYC00; the implementation row descriptor's HY016).
SQLRETURN set_descriptor_field(desc_handle *desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                               SQLINTEGER length);
// Opens the cursor of SQLGetTypeInfo on the types the server has of this
// SQL type (SQL_ALL_TYPES: all), or on the script's rows.
SQLRETURN type_info(stmt_handle *stmt, SQLSMALLINT dataType, const fault *override);
// The description of column `column` of the open result, as SQLDescribeCol
// and SQLColAttribute give it: false for a column the result has not.
struct column_description {
    std::string name;
    SQLSMALLINT sqlType;
    SQLULEN columnSize;
    SQLSMALLINT decimalDigits;
    SQLSMALLINT nullable;
    std::string typeName;
    SQLLEN octetLength;
    SQLLEN displaySize;
    SQLLEN length;
    SQLLEN precision;
    SQLLEN scale;
    SQLLEN isUnsigned;
};
bool describe_column(const stmt_handle *stmt, SQLUSMALLINT column, column_description *description);
// The description of parameter `number` of the prepared insert; false for
// a statement that is not one, or a parameter it has not.
bool describe_parameter(const stmt_handle *stmt, SQLUSMALLINT number, column_description *description);
// Moves the cursor to the next rowset (SQL_ATTR_ROW_ARRAY_SIZE rows, one by
// default) and reads every bound column of each of its rows as SQLGetData
// would, each caught by the script's SQLGetData entries of its column and
// row; writes the rows fetched and each row's status where the statement
// points. `caught` is the fault that caught the fetch, or nullptr.
SQLRETURN fetch_row(stmt_handle *stmt, const fault *caught = nullptr);
SQLRETURN get_data(stmt_handle *stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                   SQLLEN bufferLength, SQLLEN *indicator, const fault *override);

} // namespace scripted
