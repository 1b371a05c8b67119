// The script and the log of the scripted driver. The script is a JSON file
// named by SCRIPTED_DRIVER_SCRIPT, the log a file of JSON lines named by
// SCRIPTED_DRIVER_LOG; README.md beside this file describes both.
#include "driver.h"

#include <csignal>

#include "conversion/catalogues.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace scripted {

namespace {

// The bytes that two hex digits each name; a digit that isn't one throws,
// which stops the process as for any bad script.
std::string bytes_of_hex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("text_hex has an odd number of digits");
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // The check comes before std::stoi because stoi is too lenient: it would skip a leading
        // space, take a sign, and read "4g" as 4. The cast to unsigned char keeps a negative char
        // out of isxdigit, where it would be undefined.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            throw std::invalid_argument("text_hex holds a character that is not a hex digit");
        // Each pair becomes one byte, high digit first: "c3a9" gives the two bytes 0xC3 and 0xA9.
        // A pair "00" gives a zero byte inside the string, which keeps its full length.
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The code of a C type the script names by its header name: one of
// varnel's C types, or another that the server converts; any other throws.
SQLSMALLINT c_type_named(const std::string &name)
{
    static const std::pair<const char *, SQLSMALLINT> others[] = {
        {"SQL_C_WCHAR", SQL_C_WCHAR},       {"SQL_C_BINARY", SQL_C_BINARY}, {"SQL_C_STINYINT", SQL_C_STINYINT},
        {"SQL_C_UTINYINT", SQL_C_UTINYINT}, {"SQL_C_SSHORT", SQL_C_SSHORT}, {"SQL_C_USHORT", SQL_C_USHORT},
        {"SQL_C_SLONG", SQL_C_SLONG},       {"SQL_C_ULONG", SQL_C_ULONG},   {"SQL_C_UBIGINT", SQL_C_UBIGINT},
    };
    // Both searches compare the whole name, case included, and this table is tried before c_types.
    for (const auto &[otherName, code] : others) {
        if (name == otherName)
            return code;
    }
    for (const type_entry &type : c_types) {
        if (name == type.codeName)
            return static_cast<SQLSMALLINT>(type.code);
    }
    throw std::invalid_argument("default_as names no C type: " + name);
}

// Turns each JSON entry into one fault, in script order, which match_fault later uses to settle
// ties. Only "call" is required; a key that is absent leaves the field at its default, and a value
// of the wrong JSON type throws. A key that isn't read here is ignored without a word, so a
// misspelt one has no effect.
std::vector<fault> read_faults(const nlohmann::json &script)
{
    std::vector<fault> faults;
    for (const nlohmann::json &entry : script) {
        fault f;
        f.call = entry.at("call").get<std::string>();
        // The conditions stay unset when absent, which match_fault takes as matching any call.
        // That is why they are not given a default: a column of 0 is a condition, no column is
        // none.
        if (entry.contains("statement"))
            f.statement = entry["statement"].get<std::string>();
        if (entry.contains("column"))
            f.column = entry["column"].get<int>();
        if (entry.contains("info_type"))
            f.infoType = entry["info_type"].get<int>();
        if (entry.contains("data_type"))
            f.dataType = entry["data_type"].get<int>();
        if (entry.contains("target_type"))
            f.targetType = entry["target_type"].get<int>();
        if (entry.contains("w"))
            f.w = entry["w"].get<std::string>();
        if (entry.contains("accept_as"))
            f.acceptAs = entry["accept_as"].get<double>();
        // The rows are kept as JSON; only the outer array is checked here, not what it holds.
        if (entry.contains("rows")) {
            f.rows = entry["rows"];
            if (!f.rows->is_array())
                throw std::invalid_argument("rows is not an array");
        }
        if (entry.contains("occurrence")) {
            f.from = entry["occurrence"].get<long>();
            f.count = 1;
        }
        // These follow "occurrence" because they use what it set as their defaults. An occurrence
        // of 3 alone means from 3, count 1, the third matching call; with a count of 2 beside it,
        // the third and fourth.
        f.from = entry.value("from", f.from);
        f.count = entry.value("count", f.count);
        if (entry.contains("rc"))
            f.rc = static_cast<SQLRETURN>(entry["rc"].get<int>());
        // A record may leave out any part: the state is then HY000, the native code 0 and the
        // message empty.
        for (const nlohmann::json &record :
             entry.value("diag", nlohmann::json::array()).get<std::vector<nlohmann::json>>())
            f.diags.push_back(
                {record.value("state", "HY000"), record.value("native", 0), record.value("message", std::string())});
        // Must come after rc is read, since the default depends on it: with no rc, or with
        // SQL_SUCCESS or SQL_SUCCESS_WITH_INFO, perform is true; with SQL_ERROR or SQL_NO_DATA it
        // is false. An explicit "perform" overrides either.
        f.perform = entry.value("perform", !f.rc || SQL_SUCCEEDED(*f.rc));
        f.null = entry.value("null", false);
        f.writeBytes = entry.value("write_bytes", 0);
        if (f.writeBytes < 0 || f.writeBytes > 8)
            throw std::invalid_argument("write_bytes is not between 0 and 8");
        f.value = entry.value("value", 0U);
        if (entry.contains("indicator"))
            f.indicator = static_cast<SQLLEN>(entry["indicator"].get<long long>());
        if (entry.contains("text"))
            f.text = entry["text"].get<std::string>();
        // Read after "text", so the hex form wins when an entry has both.
        if (entry.contains("text_hex"))
            f.text = bytes_of_hex(entry["text_hex"].get<std::string>());
        f.noNul = entry.value("no_nul", false);
        f.sleepMs = entry.value("sleep_ms", 0L);
        f.raiseSignal = entry.value("raise", 0);
        f.raiseOnce = entry.value("raise_once", false);
        f.readParams = entry.value("read_params", false);
        f.writeNothing = entry.value("write_nothing", false);
        f.indicatorLow32 = entry.value("indicator_low32", false);
        f.no22002 = entry.value("no_22002", false);
        if (entry.contains("null_value"))
            f.nullValue = entry["null_value"].get<unsigned>();
        f.readSize = entry.value("read_size", 0);
        f.writePast = entry.value("write_past", 0);
        f.writeName = entry.value("write_name", 0);
        if (entry.contains("sql_type"))
            f.sqlType = static_cast<SQLSMALLINT>(entry["sql_type"].get<int>());
        if (entry.contains("column_size"))
            f.columnSize = entry["column_size"].get<unsigned long long>();
        if (entry.contains("decimal_digits"))
            f.decimalDigits = static_cast<SQLSMALLINT>(entry["decimal_digits"].get<int>());
        if (entry.contains("nullable"))
            f.nullable = static_cast<SQLSMALLINT>(entry["nullable"].get<int>());
        if (entry.contains("number"))
            f.number = entry["number"].get<long long>();
        f.numberLow32 = entry.value("number_low32", false);
        if (entry.contains("supported"))
            f.supported = entry["supported"].get<bool>();
        // The name is resolved while loading, so an unknown one stops the process at the first use
        // of the script and not at the call it was meant for.
        if (entry.contains("default_as"))
            f.defaultAs = c_type_named(entry["default_as"].get<std::string>());
        f.statusUnwritten = entry.value("status_unwritten", false);
        f.countUnwritten = entry.value("count_unwritten", false);
        f.repeatFirstRow = entry.value("repeat_first_row", false);
        f.noIndicator = entry.value("no_indicator", false);
        f.asByte = entry.value("as_byte", false);
        f.no22003 = entry.value("no_22003", false);
        f.narrowText = entry.value("narrow_text", false);
        if (entry.contains("null_indicator"))
            f.nullIndicator = static_cast<SQLLEN>(entry["null_indicator"].get<long long>());
        faults.push_back(f);
    }
    return faults;
}

// A script that can't be read stops the process: a test must never pass on
// a script that did not say what it meant.
std::vector<fault> load_script()
{
    // An unset or empty variable is not an error: there are then no faults, and match_fault
    // returns null for every call.
    const char *path = std::getenv("SCRIPTED_DRIVER_SCRIPT");
    if (path == nullptr || *path == '\0')
        return {};
    try {
        std::ifstream in(path);
        // A file that can't be opened ends in the handler too: the parser finds no input and
        // throws, as at() does when "faults" is missing.
        return read_faults(nlohmann::json::parse(in).at("faults"));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scripted driver: bad script %s: %s\n", path, error.what());
        std::abort();
    }
}

// Loaded once, at the first call, and kept for the life of the process. The reference is not const
// because match_fault advances the counters in place. The vector must not grow or shrink after
// loading, as match_fault hands out pointers to its elements.
std::vector<fault> &script()
{
    static std::vector<fault> faults = load_script();
    return faults;
}

// Opened once, and the outcome is kept: null when the variable is unset or empty or the file can't
// be opened, which turns logging off for good. Append mode adds to what is there, so processes
// that name the same log don't truncate each other's lines.
std::FILE *log_file()
{
    static std::FILE *file = [] {
        const char *path = std::getenv("SCRIPTED_DRIVER_LOG");
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

} // namespace

void crash_if_told(const fault *caught, const std::string &call)
{
    if (caught == nullptr || caught->raiseSignal == 0)
        return;
    // Each process counts the calls on from what it inherited: a fault of
    // the third bind would crash every child of a parent at its third. The
    // file beside the script makes it the first one's alone.
    if (caught->raiseOnce) {
        const char *script = std::getenv("SCRIPTED_DRIVER_SCRIPT");
        if (script == nullptr)
            return;
        const std::string marker = std::string(script) + ".raised";
        // The "x" makes fopen fail if the file exists, so creating it and claiming the signal are
        // one step and only one process gets through. The marker is not removed here: while it
        // exists, no raise_once fault of this script raises again.
        std::FILE *file = std::fopen(marker.c_str(), "wx");
        if (file == nullptr)
            return;
        std::fclose(file);
    }
    // Logged before the signal, as the process may not outlive it; log_entry flushes the line.
    log_entry({{"call", "raise"}, {"in", call}, {"signal", caught->raiseSignal}});
    std::raise(caught->raiseSignal);
}

// Returns the first fault in script order that fits the call and is within its range, or null. The
// column argument is also what info_type and data_type are compared with, so callers pass the one
// number that suits the call. The pointer leads into the loaded script and stays valid.
const fault *match_fault(const std::string &call, const std::string *statement, int column, const std::string *w,
                         int targetType)
{
    const fault *caught = nullptr;
    // The loop goes on after a hit so that every fault that fits counts this call, even when an
    // earlier one is returned. Stopping early would shift the numbering of the later faults.
    for (fault &f : script()) {
        if (f.call != call || (f.statement && (statement == nullptr || *f.statement != *statement)) ||
            (f.w && (w == nullptr || *f.w != *w)) || (f.column && *f.column != column) ||
            (f.targetType && *f.targetType != targetType) || (f.infoType && *f.infoType != column) ||
            (f.dataType && *f.dataType != column))
            continue;
        f.seen++;
        // With from 3 and count 2 the fault holds when seen is 3 or 4, as 5 is no longer below 3 +
        // 2. A negative count has no end, and a count of 0 never holds.
        bool inRange = f.seen >= f.from && (f.count < 0 || f.seen < f.from + f.count);
        if (inRange && caught == nullptr)
            caught = &f;
    }
    return caught;
}

bool logging()
{
    return log_file() != nullptr;
}

void log_entry(const nlohmann::json &entry)
{
    if (std::FILE *file = log_file()) {
        // An indent of -1 keeps the entry on one line, as the log format needs. The replace
        // handler puts U+FFFD for bytes that are not valid UTF-8, where the default handler would
        // throw.
        std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(file, "%s\n", line.c_str());
        // Flushed line by line because a signal or an abort may end the process without writing
        // out what is buffered.
        std::fflush(file);
    }
}

// Builds an object from the fields and passes it to the overload above. With logging off it
// returns before building anything; a key given twice keeps its last value.
void log_entry(log_fields fields)
{
    if (!logging())
        return;
    nlohmann::json entry = nlohmann::json::object();
    for (const auto &[key, value] : fields)
        entry[key] = value;
    log_entry(entry);
}

// The reverse of bytes_of_hex, in lower case: the byte 0xA7 gives 'a' from its upper four bits
// (10) and '7' from its lower four. A size of 0 gives an empty string without reading data.
std::string hex_of(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; i++) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Appends after the records the handle already has and clears none; the handle must not be null.
void add_diag(handle_base *handle, const char *state, SQLINTEGER native, const std::string &message)
{
    handle->diags.push_back({state, native, message});
}

} // namespace scripted
