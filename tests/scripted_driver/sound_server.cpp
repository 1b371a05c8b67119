// The sound server behind the scripted driver: tables kept in memory, and
// shared with the processes the driver's process forks, as a server's
// tables are with every client; the statements varnel sends, and the conversions of the ODBC reference for
// values sent as parameters and read back as SQL_C_BIT.
#include "driver.h"

#include "conversion/reference_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <regex>
#include <sys/mman.h>

#include <nlohmann/json.hpp>

namespace scripted {

namespace {

struct table {
    std::vector<row> rows;
    // The column type x was created with; cppcheck misses its reads
    // through the map's iterators.
    // cppcheck-suppress unusedStructMember
    std::string xType;
};

std::map<std::string, table> &tables()
{
    static std::map<std::string, table> all;
    return all;
}

// The tables as the last statement of any process of the tree left them:
// their JSON text in memory mapped shared, so that a child forked after
// the first statement (varnel's parameter arrays) and its parent see one
// server. The mapping is made by the first statement, in the parent.
struct shared_tables {
    unsigned long generation;
    std::size_t size;
    char text[1 << 20];
};

shared_tables *shared()
{
    static shared_tables *mapped = [] {
        // cppcheck-suppress invalidFunctionArg
        void *memory = mmap(nullptr, sizeof(shared_tables), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<shared_tables *>(memory);
    }();
    return mapped;
}

unsigned long seenGeneration = 0;

nlohmann::json optional_json(const std::optional<std::string> &value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Takes the shared tables when another process changed them since.
void take_shared_tables()
{
    shared_tables *from = shared();
    if (from == nullptr || from->generation == seenGeneration)
        return;
    std::map<std::string, table> all;
    const nlohmann::json doc = nlohmann::json::parse(std::string(from->text, from->size));
    for (auto it = doc.cbegin(); it != doc.cend(); ++it) {
        const nlohmann::json &entry = it.value();
        const std::string &name = it.key();
        table t{{}, entry.at("xType").get<std::string>()};
        for (const nlohmann::json &r : entry.at("rows")) {
            row one;
            if (!r.at("w").is_null())
                one.w = r.at("w").get<std::string>();
            if (!r.at("x").is_null())
                one.x = r.at("x").get<double>();
            if (!r.at("xText").is_null())
                one.xText = r.at("xText").get<std::string>();
            t.rows.push_back(one);
        }
        all[name] = t;
    }
    tables() = all;
    seenGeneration = from->generation;
}

// Leaves the tables for the other processes; tables too large for the
// mapping stay this process's own.
void share_tables()
{
    shared_tables *to = shared();
    if (to == nullptr)
        return;
    nlohmann::json all = nlohmann::json::object();
    for (const auto &[name, t] : tables()) {
        nlohmann::json rows = nlohmann::json::array();
        for (const row &r : t.rows) {
            nlohmann::json one = nlohmann::json::object();
            one["w"] = optional_json(r.w);
            one["x"] = r.x ? nlohmann::json(*r.x) : nlohmann::json(nullptr);
            one["xText"] = optional_json(r.xText);
            rows.push_back(one);
        }
        nlohmann::json entry = nlohmann::json::object();
        entry["xType"] = t.xType;
        entry["rows"] = rows;
        all[name] = entry;
    }
    const std::string text = all.dump();
    if (text.size() > sizeof to->text)
        return;
    std::memcpy(to->text, text.data(), text.size());
    to->size = text.size();
    seenGeneration = ++to->generation;
}

const char *const column_types[] = {"bit",  "tinyint", "smallint",        "integer",     "bigint",      "double",
                                    "real", "float",   "decimal(31, 10)", "varchar(10)", "long varchar"};

// Whether the server creates a column of this type: one of varnel's fixed
// column types, or decimal, binary, varbinary, nchar or nvarchar, each alone
// or with the parameters it takes, as a client composes them from the
// type info below.
bool known_column_type(const std::string &text)
{
    for (const char *type : column_types) {
        if (text == type)
            return true;
    }
    static const std::regex composed(R"(decimal(\(\d+(, ?\d+)?\))?|(binary|varbinary|nchar|nvarchar)(\(\d+\))?)");
    return std::regex_match(text, composed);
}

// The types the server lists in SQLGetTypeInfo, in the order of their
// DATA_TYPE, each named as the column types it takes: a client that creates
// its columns with the first type listed for each SQL type sends the same
// statements as varnel's default run. `family` is how the server converts
// a column of the type: "long varchar", its one long type, holds text
// whatever SQL type it is listed as. A row not `listed` only describes a
// column type: SQL_VARBINARY is a type the server creates and never
// lists, and SQL_WLONGVARCHAR has no row at all, so that a client meets SQL
// types without a column type.
struct sound_type {
    const char *name;
    const char *createParams; // nullptr: NULL
    long columnSize;
    int maximumScale;
    SQLSMALLINT dataType;
    conversion_family family;
    bool listed;
};

const sound_type sound_types[] = {
    {"nvarchar", "length", 255, 0, SQL_WVARCHAR, family_character, true},
    {"nchar", "length", 255, 0, SQL_WCHAR, family_character, true},
    {"bit", nullptr, 1, 0, SQL_BIT, family_bit, true},
    {"tinyint", nullptr, 3, 0, SQL_TINYINT, family_numeric, true},
    {"bigint", nullptr, 19, 0, SQL_BIGINT, family_numeric, true},
    {"long varchar", nullptr, 2147483647, 0, SQL_LONGVARBINARY, family_character, true},
    {"varbinary", "length", 255, 0, SQL_VARBINARY, family_binary, false},
    {"binary", "length", 255, 0, SQL_BINARY, family_binary, true},
    {"long varchar", nullptr, 2147483647, 0, SQL_LONGVARCHAR, family_character, true},
    {"varchar", "length", 255, 0, SQL_CHAR, family_character, true},
    {"decimal", "precision,scale", 31, 31, SQL_NUMERIC, family_numeric, true},
    {"decimal", "precision,scale", 31, 31, SQL_DECIMAL, family_numeric, true},
    {"integer", nullptr, 10, 0, SQL_INTEGER, family_numeric, true},
    {"smallint", nullptr, 5, 0, SQL_SMALLINT, family_numeric, true},
    {"double", nullptr, 15, 0, SQL_FLOAT, family_numeric, true},
    {"real", nullptr, 7, 0, SQL_REAL, family_numeric, true},
    {"double", nullptr, 15, 0, SQL_DOUBLE, family_numeric, true},
    {"varchar", "length", 255, 0, SQL_VARCHAR, family_character, true},
};

std::optional<std::string> number_text(long number)
{
    return std::to_string(number);
}

// The 19 columns of SQLGetTypeInfo for one type.
type_info_row type_info_row_of(const sound_type &type)
{
    const std::optional<std::string> null;
    const bool numeric = type.family == family_numeric;
    const bool character = type.family == family_character;
    const std::optional<std::string> prefix = character                      ? std::optional<std::string>("'")
                                              : type.family == family_binary ? std::optional<std::string>("0x")
                                                                             : null;
    return {type.name,
            number_text(type.dataType),
            number_text(type.columnSize),
            prefix,
            character ? std::optional<std::string>("'") : null,
            type.createParams != nullptr ? std::optional<std::string>(type.createParams) : null,
            number_text(SQL_NULLABLE),
            number_text(character ? SQL_TRUE : SQL_FALSE),
            number_text(character ? SQL_SEARCHABLE : SQL_PRED_BASIC),
            numeric ? number_text(SQL_FALSE) : null,
            number_text(SQL_FALSE),
            numeric ? number_text(SQL_FALSE) : null,
            null,
            numeric ? number_text(0) : null,
            numeric ? number_text(type.maximumScale) : null,
            number_text(type.dataType),
            null,
            numeric ? number_text(10) : null,
            null};
}

// The names of SQLGetTypeInfo's 19 columns, in order, as a script's row
// names them.
const char *const type_info_columns[] = {
    "type_name",        "data_type",         "column_size",     "literal_prefix",     "literal_suffix",
    "create_params",    "nullable",          "case_sensitive",  "searchable",         "unsigned_attribute",
    "fixed_prec_scale", "auto_unique_value", "local_type_name", "minimum_scale",      "maximum_scale",
    "sql_data_type",    "sql_datetime_sub",  "num_prec_radix",  "interval_precision",
};
static_assert(std::size(type_info_columns) == 19);

// The row of a script's entry: the sound row of the type asked for (or of
// varchar, with that DATA_TYPE, for a type the server has not), with the
// entry's columns, each named as in type_info_columns, a text, a number or
// null.
type_info_row scripted_type_row(SQLSMALLINT dataType, const nlohmann::json &entry)
{
    const sound_type *base = &sound_types[std::size(sound_types) - 1];
    for (const sound_type &type : sound_types) {
        if (type.listed && type.dataType == dataType) {
            base = &type;
            break;
        }
    }
    type_info_row columns = type_info_row_of(*base);
    columns[1] = columns[15] = number_text(dataType);
    for (size_t index = 0; index < std::size(type_info_columns); index++) {
        const char *key = type_info_columns[index];
        if (!entry.contains(key))
            continue;
        if (entry[key].is_null())
            columns[index].reset();
        else if (entry[key].is_number())
            columns[index] = std::to_string(entry[key].get<long long>());
        else
            columns[index] = entry[key].get<std::string>();
    }
    return columns;
}

// The outcome of a conversion: success, or the SQLSTATE of its failure.
struct converted {
    const char *state = nullptr;
    std::optional<double> value;
};

// How the server reads and writes a buffer of a C type: the kind of value
// it holds and its size; 0 for text and bytes, whose buffers are the
// buffer length long (and in an array the buffer length apart).
enum c_kind { c_bit, c_signed, c_unsigned, c_floating, c_numeric, c_char, c_wchar, c_binary };

struct c_type_form {
    SQLSMALLINT code;
    c_kind kind;
    size_t size;
};

const c_type_form c_type_forms[] = {
    {SQL_C_BIT, c_bit, 1},
    {SQL_C_TINYINT, c_signed, 1},
    {SQL_C_STINYINT, c_signed, 1},
    {SQL_C_UTINYINT, c_unsigned, 1},
    {SQL_C_SHORT, c_signed, 2},
    {SQL_C_SSHORT, c_signed, 2},
    {SQL_C_USHORT, c_unsigned, 2},
    {SQL_C_LONG, c_signed, 4},
    {SQL_C_SLONG, c_signed, 4},
    {SQL_C_ULONG, c_unsigned, 4},
    {SQL_C_SBIGINT, c_signed, 8},
    {SQL_C_UBIGINT, c_unsigned, 8},
    {SQL_C_FLOAT, c_floating, 4},
    {SQL_C_DOUBLE, c_floating, 8},
    {SQL_C_NUMERIC, c_numeric, sizeof(SQL_NUMERIC_STRUCT)},
    {SQL_C_CHAR, c_char, 0},
    {SQL_C_WCHAR, c_wchar, 0},
    {SQL_C_BINARY, c_binary, 0},
};

// The form of a C type; SQL_C_DEFAULT is SQL_BIT's default, SQL_C_BIT.
// nullptr for a C type the server does not convert.
const c_type_form *form_of(SQLSMALLINT cType)
{
    if (cType == SQL_C_DEFAULT)
        cType = SQL_C_BIT;
    for (const c_type_form &form : c_type_forms) {
        if (form.code == cType)
            return &form;
    }
    return nullptr;
}

template <typename T> double number_as(const void *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<double>(value);
}

// The number a buffer of a numeric or bit C type holds. A numeric struct
// is read with `scale`, the descriptor's, never with the struct's own
// precision and scale.
double number_in(const void *bytes, const c_type_form &form, int scale)
{
    switch (form.kind) {
    case c_signed:
        return form.size == 1   ? number_as<std::int8_t>(bytes)
               : form.size == 2 ? number_as<std::int16_t>(bytes)
               : form.size == 4 ? number_as<std::int32_t>(bytes)
                                : number_as<std::int64_t>(bytes);
    case c_unsigned:
    case c_bit:
        return form.size == 1   ? number_as<std::uint8_t>(bytes)
               : form.size == 2 ? number_as<std::uint16_t>(bytes)
               : form.size == 4 ? number_as<std::uint32_t>(bytes)
                                : number_as<std::uint64_t>(bytes);
    case c_floating:
        return form.size == 4 ? number_as<float>(bytes) : number_as<double>(bytes);
    default: {
        const auto *numeric = static_cast<const SQL_NUMERIC_STRUCT *>(bytes);
        double magnitude = 0;
        for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; i--)
            magnitude = magnitude * 256 + numeric->val[i];
        magnitude /= std::pow(10.0, scale);
        return numeric->sign == 1 ? magnitude : -magnitude;
    }
    }
}

// C to SQL_BIT as the reference's rule book has it for a value of this
// family and class; a value it leaves undefined (NaN) is refused as out of
// range. A negative zero is stored as 0.
converted to_bit(conversion_family family, value_class valueClass, double number)
{
    const reference_rule *rule = rule_for(c_to_sql, family, valueClass);
    if (rule->defined && rule->sqlstate[0] == '\0')
        return {nullptr, number + 0.0};
    return {rule->defined ? rule->sqlstate : "22003", std::nullopt};
}

converted to_bit(double number)
{
    return to_bit(family_numeric, class_of_number(number), number);
}

// The number a text holds, when it is a numeric literal, blanks around it
// ignored, as the rule book reads one.
std::optional<double> numeric_literal(const std::string &text)
{
    double value = 0.0;
    if (class_of_text(text.c_str(), &value) == value_not_numeric)
        return std::nullopt;
    return value;
}

// The text of a character parameter, as its indicator describes it.
// A length that no execution may take (HY090) reads as no text.
std::string char_parameter(const param_binding &param)
{
    const char *text = static_cast<const char *>(param.value);
    if (param.indicator == nullptr || *param.indicator == SQL_NTS)
        return text;
    if (*param.indicator < 0)
        return {};
    return std::string(text, static_cast<size_t>(*param.indicator));
}

// Whether a parameter's length/indicator is one an execution takes: a
// length, SQL_NTS or SQL_NULL_DATA; any other negative value is HY090.
bool valid_length(const param_binding &param)
{
    return param.indicator == nullptr || *param.indicator >= 0 || *param.indicator == SQL_NTS ||
           *param.indicator == SQL_NULL_DATA;
}

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR is UTF-16, as unixODBC has it");

// The UTF-16 units of a wide character parameter, as its indicator
// describes it: up to the first 0 unit (SQL_NTS, or no indicator), else a
// length in bytes, an odd last byte dropped.
std::u16string wchar_parameter(const param_binding &param)
{
    const auto *bytes = static_cast<const unsigned char *>(param.value);
    const bool terminated = param.indicator == nullptr || *param.indicator == SQL_NTS;
    const size_t count =
        terminated || *param.indicator < 0 ? 0 : static_cast<size_t>(*param.indicator) / sizeof(SQLWCHAR);
    std::u16string units;
    for (size_t i = 0; terminated || i < count; i++) {
        SQLWCHAR unit = 0;
        std::memcpy(&unit, bytes + i * sizeof unit, sizeof unit);
        if (terminated && unit == 0)
            break;
        units += static_cast<char16_t>(unit);
    }
    return units;
}

// The bytes of a binary parameter: its indicator's length, or with
// SQL_NTS or no indicator the bytes before the first 0, as the reference
// reads data whose length it is not given.
std::string binary_parameter(const param_binding &param)
{
    const char *bytes = static_cast<const char *>(param.value);
    if (param.indicator == nullptr || *param.indicator == SQL_NTS)
        return bytes;
    if (*param.indicator < 0)
        return {};
    return std::string(bytes, static_cast<size_t>(*param.indicator));
}

// Character data sent as an SQL type: as SQL_BIT, the rule book's
// "C to SQL: Character" on the numeric literal it holds; as any other type
// a numeric literal is stored, anything else is 22018.
converted from_text(const std::string &text, SQLSMALLINT sqlType)
{
    double number = 0.0;
    const value_class valueClass = class_of_text(text.c_str(), &number);
    if (sqlType == SQL_BIT)
        return to_bit(family_character, valueClass, number);
    if (valueClass == value_not_numeric)
        return {"22018", std::nullopt};
    return {nullptr, number};
}

// Reads the bound value of parameter 2 as its C type says, as the driver
// does at execution, and gives the bytes it read.
converted read_value(const param_binding &param, std::string *bytesHex)
{
    const c_type_form *form = form_of(param.cType);
    if (form == nullptr)
        return {"HY003", std::nullopt};
    switch (form->kind) {
    case c_char: {
        std::string text = char_parameter(param);
        *bytesHex = hex_of(text.data(), text.size());
        return from_text(text, param.sqlType);
    }
    case c_wchar: {
        // Text of ASCII characters alone can be a numeric literal: any
        // other character (U+0661, an Arabic-Indic digit) is none.
        std::u16string units = wchar_parameter(param);
        *bytesHex = hex_of(units.data(), units.size() * sizeof(char16_t));
        std::string text;
        for (char16_t unit : units)
            text += unit < 0x80 && unit != 0 ? static_cast<char>(unit) : '\x7f';
        return from_text(text, param.sqlType);
    }
    case c_binary: {
        // "C to SQL: Binary": the data's length must be the bit's, one
        // byte, which is then the value.
        std::string bytes = binary_parameter(param);
        *bytesHex = hex_of(bytes.data(), bytes.size());
        if (bytes.size() != 1)
            return to_bit(family_binary, value_out_of_range, 0);
        const double number = static_cast<unsigned char>(bytes[0]);
        return param.sqlType == SQL_BIT ? to_bit(number) : converted{nullptr, number};
    }
    default: {
        const double number = number_in(param.value, *form, param.scale);
        *bytesHex = hex_of(param.value, form->size);
        if (param.sqlType == SQL_BIT)
            return to_bit(number);
        return {nullptr, number};
    }
    }
}

// Logs a bound parameter as the execution finds it, with the bytes read;
// "param" for what an insert sends, another name for other reads.
void log_parameter(SQLUSMALLINT number, const param_binding &param, const std::string &bytesHex,
                   const char *call = "param", SQLULEN row = 0)
{
    if (!logging())
        return;
    nlohmann::json entry = {{"call", call},
                            {"number", number},
                            {"c_type", param.cType},
                            {"sql_type", param.sqlType},
                            {"column_size", param.columnSize},
                            {"decimal_digits", param.decimalDigits},
                            {"buffer_length", param.bufferLength},
                            {"bytes", bytesHex}};
    if (param.indicator != nullptr)
        entry["indicator"] = *param.indicator;
    if (param.cType == SQL_C_NUMERIC) {
        entry["precision"] = param.precision; // the application descriptor's
        entry["scale"] = param.scale;
    }
    if (row > 0)
        entry["row"] = row; // of a parameter array, from 1
    log_entry(entry);
}

// The bytes of a parameter buffer of this C type; 0 for text and bytes,
// whose buffer has no size of its own here.
size_t value_bytes(SQLSMALLINT cType)
{
    const c_type_form *form = form_of(cType);
    return form != nullptr ? form->size : 0;
}

// A faulty driver's read of parameter 2: size bytes (at most 8) taken as
// one little-endian integer, whatever its C type holds, as a driver that
// reads a 4-byte SQL_C_LONG into a 64-bit integer does.
converted read_too_many(const param_binding &param, int size, std::string *bytesHex)
{
    auto count = static_cast<size_t>(std::min(size, 8));
    unsigned long long wide = 0;
    std::memcpy(&wide, param.value, count);
    *bytesHex = hex_of(param.value, count);
    auto number_value = static_cast<double>(wide);
    if (param.sqlType == SQL_BIT)
        return to_bit(number_value);
    return {nullptr, number_value};
}

// A faulty driver's write of count 0 bytes just past parameter 2's value.
void write_past_value(const param_binding &param, int count)
{
    size_t size = value_bytes(param.cType);
    if (count > 0 && size > 0)
        std::memset(static_cast<unsigned char *>(param.value) + size, 0, static_cast<size_t>(count));
}

// Row `index` of a parameter bound column-wise: its value at the element
// of that row (the C type's size apart, or the buffer length for text) and
// its indicator the row's element of the indicator array.
param_binding parameter_row(const param_binding &param, SQLULEN index)
{
    param_binding rowBinding = param;
    if (index == 0)
        return rowBinding;
    size_t element = value_bytes(param.cType);
    if (element == 0)
        element = static_cast<size_t>(std::max<SQLLEN>(param.bufferLength, 0));
    if (param.value != nullptr)
        rowBinding.value = static_cast<unsigned char *>(param.value) + index * element;
    if (param.indicator != nullptr)
        rowBinding.indicator = param.indicator + index;
    return rowBinding;
}

bool is_null(const param_binding &param)
{
    return param.indicator != nullptr && *param.indicator == SQL_NULL_DATA;
}

// Converts one row of the insert's two parameters into *inserted: x from
// `value`, or as the script's accept_as says. `writePast` is how many bytes
// it writes past the value once read. `rowNumber` numbers the row in the log
// of a parameter array, 0 for a single row. A failure adds its record; a
// length/indicator no execution takes (as the rows past a single row's
// buffers may hold) is HY090 before either parameter is read.
SQLRETURN convert_row(stmt_handle *stmt, const param_binding &name, const param_binding &value, const fault *caught,
                      int writePast, SQLULEN rowNumber, row *inserted)
{
    for (const param_binding *param : {&name, &value}) {
        if (!valid_length(*param)) {
            log_parameter(param == &name ? 1 : 2, *param, "", "param", rowNumber);
            add_diag(stmt, "HY090", 0, "invalid string or buffer length: a length/indicator below 0");
            return SQL_ERROR;
        }
    }
    if (!is_null(name)) {
        if (name.cType != SQL_C_CHAR) {
            log_parameter(1, name, "", "param", rowNumber);
            add_diag(stmt, "07006", 0, "parameter 1 must be character data");
            return SQL_ERROR;
        }
        std::string text = char_parameter(name);
        log_parameter(1, name, hex_of(text.data(), text.size()), "param", rowNumber);
        if (text.size() > 20) {
            add_diag(stmt, "22001", 0, "string data, right truncated: w is varchar(20)");
            return SQL_ERROR;
        }
        inserted->w = text;
        // A driver that writes into its input, just past the name's NUL.
        if (caught != nullptr && caught->writeName > 0)
            std::memset(static_cast<char *>(name.value) + text.size() + 1, 'Z', static_cast<size_t>(caught->writeName));
    } else {
        log_parameter(1, name, "", "param", rowNumber);
    }
    if (!is_null(value) && value.value == nullptr) {
        // A record whose data pointer a descriptor field unbound.
        log_parameter(2, value, "", "param", rowNumber);
        add_diag(stmt, "07002", 0, "COUNT field incorrect: parameter 2 has no data pointer");
        return SQL_ERROR;
    }
    if (!is_null(value)) {
        std::string bytesHex;
        converted x =
            stmt->readSize > 0 ? read_too_many(value, stmt->readSize, &bytesHex) : read_value(value, &bytesHex);
        log_parameter(2, value, bytesHex, "param", rowNumber);
        write_past_value(value, writePast);
        if (caught != nullptr && caught->acceptAs)
            x = {nullptr, *caught->acceptAs};
        if (x.state != nullptr) {
            add_diag(stmt, x.state, 0, std::string("conversion of parameter 2 failed: ") + x.state);
            return SQL_ERROR;
        }
        inserted->x = x.value;
    } else {
        log_parameter(2, value, "", "param", rowNumber);
        // A driver that stores a value for a NULL sent.
        if (caught != nullptr && caught->acceptAs)
            inserted->x = *caught->acceptAs;
    }
    return SQL_SUCCESS;
}

// The status of a parameter row that ended with this code.
SQLUSMALLINT parameter_status(SQLRETURN rc)
{
    if (rc == SQL_ERROR)
        return SQL_PARAM_ERROR;
    return rc == SQL_SUCCESS_WITH_INFO ? SQL_PARAM_SUCCESS_WITH_INFO : SQL_PARAM_SUCCESS;
}

// What a whole array answers for the codes of its rows: SQL_ERROR when
// every row failed, SQL_SUCCESS_WITH_INFO when some row failed or warned,
// else SQL_SUCCESS; a single row answers its own code.
SQLRETURN array_code(size_t rows, size_t errors, size_t warnings)
{
    if (rows > 0 && errors == rows)
        return SQL_ERROR;
    return errors + warnings > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// The parameter array's status entries and count for an insert that fails
// before it uses any row: no row has a diagnostic of its own.
void fail_parameter_sets(stmt_handle *stmt, const fault *caught)
{
    if (stmt->paramStatus != nullptr && !(caught != nullptr && caught->statusUnwritten))
        std::fill_n(stmt->paramStatus, stmt->paramsetSize, static_cast<SQLUSMALLINT>(SQL_PARAM_DIAG_UNAVAILABLE));
    if (stmt->paramsProcessed != nullptr && !(caught != nullptr && caught->countUnwritten))
        *stmt->paramsProcessed = 0;
}

// Inserts each row of the parameters (SQL_ATTR_PARAMSET_SIZE of them, one
// by default), as a single insert converts its one: a row that fails is
// not stored and is SQL_PARAM_ERROR with its records, numbered by its row;
// every row is tried. A row is also caught by the script's param_row
// entries, by its name and its number from 1.
SQLRETURN insert_row(stmt_handle *stmt, table &target, const fault *caught)
{
    auto name = stmt->params.find(1);
    auto value = stmt->params.find(2);
    if (name == stmt->params.end() || value == stmt->params.end()) {
        add_diag(stmt, "07002", 0, "COUNT field incorrect: the insert has two parameters");
        fail_parameter_sets(stmt, caught);
        return SQL_ERROR;
    }
    const SQLULEN rows = stmt->paramsetSize;
    const bool array = rows > 1;
    size_t errors = 0;
    size_t warnings = 0;
    SQLRETURN single = SQL_SUCCESS;
    for (SQLULEN index = 0; index < rows; index++) {
        const param_binding nameRow = parameter_row(name->second, index);
        const bool repeat = caught != nullptr && caught->repeatFirstRow;
        const param_binding valueRow = parameter_row(value->second, repeat ? 0 : index);
        const int writePast = index + 1 == rows ? stmt->writePast : 0;
        const size_t recordsBefore = stmt->diags.size();
        const fault *rowFault = nullptr;
        if (array) {
            std::optional<std::string> rowName;
            if (!is_null(nameRow) && nameRow.cType == SQL_C_CHAR && nameRow.value != nullptr)
                rowName = char_parameter(nameRow);
            rowFault = match_fault("param_row", nullptr, static_cast<int>(index + 1), rowName ? &*rowName : nullptr);
            crash_if_told(rowFault, "param_row");
        }
        row inserted;
        SQLRETURN rc = SQL_SUCCESS;
        if (rowFault == nullptr || rowFault->perform)
            rc = convert_row(stmt, nameRow, valueRow, rowFault != nullptr && rowFault->acceptAs ? rowFault : caught,
                             writePast, array ? index + 1 : 0, &inserted);
        if (rowFault != nullptr)
            stmt->diags.insert(stmt->diags.end(), rowFault->diags.begin(), rowFault->diags.end());
        if (rowFault != nullptr && rowFault->rc)
            rc = *rowFault->rc;
        if (array) {
            for (size_t record = recordsBefore; record < stmt->diags.size(); record++)
                stmt->diags[record].row = static_cast<SQLLEN>(index + 1);
        }
        if (rc != SQL_ERROR)
            target.rows.push_back(inserted);
        errors += rc == SQL_ERROR ? 1U : 0U;
        warnings += rc == SQL_SUCCESS_WITH_INFO ? 1U : 0U;
        single = rc;
        if (stmt->paramStatus != nullptr && !(caught != nullptr && caught->statusUnwritten))
            stmt->paramStatus[index] = parameter_status(rc);
    }
    if (stmt->paramsProcessed != nullptr && !(caught != nullptr && caught->countUnwritten))
        *stmt->paramsProcessed = rows;
    if (errors < rows)
        stmt->rowCount = static_cast<SQLLEN>(rows - errors);
    return array ? array_code(rows, errors, warnings) : single;
}

// An insert of two literals, a text for w and a number, a text or NULL for x:
// the way values get into a column without a parameter's conversion.
SQLRETURN insert_literals(stmt_handle *stmt, table &target, const std::string &w, const std::string &x)
{
    row inserted;
    inserted.w = w;
    if (x.starts_with('\'')) {
        inserted.xText = x.substr(1, x.size() - 2);
    } else if (x != "NULL") {
        std::optional<double> number = numeric_literal(x);
        if (!number) {
            add_diag(stmt, "42000", 0, "syntax error: " + x);
            return SQL_ERROR;
        }
        inserted.x = number;
    }
    target.rows.push_back(inserted);
    stmt->rowCount = 1;
    return SQL_SUCCESS;
}

const std::regex &literal_insert()
{
    static const std::regex pattern(R"(Insert into ([`"]?)(\w+)\1 values \('([^']*)', ('[^']*'|[-0-9.]+|NULL)\))");
    return pattern;
}

} // namespace

std::optional<std::string> inserted_name(const stmt_handle *stmt, const std::string &text)
{
    std::smatch match;
    if (std::regex_match(text, match, literal_insert()))
        return match[3].str();
    auto name = stmt->params.find(1);
    if (!text.starts_with("Insert into ") || name == stmt->params.end() || name->second.cType != SQL_C_CHAR ||
        name->second.value == nullptr ||
        (name->second.indicator != nullptr && *name->second.indicator == SQL_NULL_DATA))
        return std::nullopt;
    return char_parameter(name->second);
}

std::optional<std::string> current_row_name(const stmt_handle *stmt)
{
    if (!stmt->hasCursor || stmt->typeInfo || stmt->position == 0 || stmt->position > stmt->result.size())
        return std::nullopt;
    return stmt->result[stmt->position - 1].w;
}

void read_bound_parameters(const stmt_handle *stmt)
{
    for (const auto &[number, param] : stmt->params) {
        std::string bytesHex;
        // A NULL, or a record whose data pointer a descriptor field unbound,
        // has no bytes to read.
        bool null = (param.indicator != nullptr && *param.indicator == SQL_NULL_DATA) || param.value == nullptr;
        if (!null && param.cType == SQL_C_CHAR) {
            std::string text = char_parameter(param);
            bytesHex = hex_of(text.data(), text.size());
        } else if (!null) {
            read_value(param, &bytesHex);
        }
        log_parameter(number, param, bytesHex, "bound_param");
    }
}

namespace {

SQLRETURN exec_statement_here(stmt_handle *stmt, const std::string &text, const fault *caught);

} // namespace

SQLRETURN exec_statement(stmt_handle *stmt, const std::string &text, const fault *caught)
{
    take_shared_tables();
    const SQLRETURN rc = exec_statement_here(stmt, text, caught);
    share_tables();
    return rc;
}

namespace {

// The statement on this process's tables.
SQLRETURN exec_statement_here(stmt_handle *stmt, const std::string &text, const fault *caught)
{
    // Identifiers in grave accents, in double quotes or bare, the same in
    // every place of a statement: the quote is group 1, the table group 2.
    static const std::regex drop(R"(drop table ([`"]?)(\w+)\1)");
    static const std::regex create(R"(create table ([`"]?)(\w+)\1\( ?\1w\1 ([a-z0-9(), ]+?), \1x\1 ([a-z0-9(), ]+)\))");
    static const std::regex insert(R"(Insert into ([`"]?)(\w+)\1 values \(\?, \?\))");
    static const std::regex select(R"(select \* from ([`"]?)(\w+)\1)");
    static const std::regex remove(R"(delete from +([`"]?)(\w+)\1)");
    static const std::regex selectEdge(R"(select ([`"]?)w\1, \1x\1, \1x\1(?:, \1x\1)? from \1(\w+)\1)");
    std::smatch match;
    stmt->rowCount = -1;

    if (stmt->hasCursor) {
        add_diag(stmt, "24000", 0, "invalid cursor state: a cursor is open");
        return SQL_ERROR;
    }
    if (std::regex_match(text, match, drop)) {
        if (tables().erase(match[2]) == 0) {
            add_diag(stmt, "42S02", 0, "base table or view not found: " + match[2].str());
            return SQL_ERROR;
        }
        return SQL_SUCCESS;
    }
    if (std::regex_match(text, match, create)) {
        for (const std::string &columnType : {match[3].str(), match[4].str()}) {
            if (!known_column_type(columnType) && columnType != "varchar(20)") {
                add_diag(stmt, "42000", 0, "syntax error: unknown column type " + columnType);
                return SQL_ERROR;
            }
        }
        if (tables().count(match[2])) {
            add_diag(stmt, "42S01", 0, "base table or view already exists: " + match[2].str());
            return SQL_ERROR;
        }
        tables()[match[2]] = table{{}, match[4].str()};
        return SQL_SUCCESS;
    }
    const bool literals = std::regex_match(text, match, literal_insert());
    const bool edgeSelect = !literals && std::regex_match(text, match, selectEdge);
    if (literals || edgeSelect || std::regex_match(text, match, insert) || std::regex_match(text, match, select) ||
        std::regex_match(text, match, remove)) {
        auto found = tables().find(match[2]);
        if (found == tables().end()) {
            add_diag(stmt, "42S02", 0, "base table or view not found: " + match[2].str());
            if (text[0] == 'I' && !literals)
                fail_parameter_sets(stmt, caught);
            return SQL_ERROR;
        }
        if (literals)
            return insert_literals(stmt, found->second, match[3].str(), match[4].str());
        if (text[0] == 'I')
            return insert_row(stmt, found->second, caught);
        if (text[0] == 's') {
            stmt->result = found->second.rows;
            // w and x, or w and x two or three times more (a comma each).
            stmt->resultColumns = edgeSelect ? static_cast<int>(std::count(text.begin(), text.end(), ',')) + 1 : 2;
            stmt->resultXType = found->second.xType;
            stmt->position = 0;
            stmt->nextRow = 0;
            stmt->hasCursor = true;
            stmt->typeInfo = false;
            return SQL_SUCCESS;
        }
        // A searched delete that matches no row has no data, as ODBC 3 says.
        stmt->rowCount = static_cast<SQLLEN>(found->second.rows.size());
        found->second.rows.clear();
        return stmt->rowCount == 0 ? SQL_NO_DATA : SQL_SUCCESS;
    }
    add_diag(stmt, "42000", 0, "syntax error or access violation: " + text);
    return SQL_ERROR;
}

// The SQL type of a column type the server creates: the first of its
// type info rows with that name, "float" as SQL_FLOAT.
const sound_type *sound_type_of(const std::string &columnType)
{
    std::string name = columnType.substr(0, columnType.find('('));
    if (name == "float")
        name = "double";
    for (const sound_type &type : sound_types) {
        if (name == type.name)
            return &type;
    }
    return nullptr;
}

// The family a column of this column type converts from, as the server
// holds it; text for a type it does not know.
conversion_family family_of_column(const std::string &columnType)
{
    const sound_type *type = sound_type_of(columnType);
    return type != nullptr ? type->family : family_character;
}

// What the rule book says of this field of a bit's description.
long bit_rule(description_field field)
{
    const description_rule *rule = description_rule_for(field, SQL_BIT);
    return rule != nullptr ? static_cast<long>(rule->value) : 0;
}

// A column of this column type as the server describes it. SQL_BIT is
// described as the reference's rule book has it; the other types, which
// the reference describes by rules the rule book does not hold, with their
// type info's DATA_TYPE and COLUMN_SIZE (or the size and scale the column
// type gives) standing also for every length, precision and display size.
column_description description_of_column(const std::string &name, const std::string &columnType)
{
    column_description d{name, SQL_VARCHAR, 20, 0, SQL_NULLABLE, "varchar", 20, 20, 20, 20, 0, SQL_TRUE};
    if (columnType == "bit") {
        const long size = bit_rule(describe_column_size);
        const long digits = bit_rule(describe_decimal_digits);
        return {name,
                SQL_BIT,
                static_cast<SQLULEN>(size),
                static_cast<SQLSMALLINT>(digits),
                SQL_NULLABLE,
                "bit",
                bit_rule(describe_octet_length),
                bit_rule(describe_display_size),
                size,
                size,
                digits,
                SQL_TRUE};
    }
    if (const sound_type *type = sound_type_of(columnType)) {
        long size = type->columnSize;
        long scale = 0;
        if (size_t open = columnType.find('('); open != std::string::npos) {
            size = std::strtol(columnType.c_str() + open + 1, nullptr, 10);
            if (size_t comma = columnType.find(',', open); comma != std::string::npos)
                scale = std::strtol(columnType.c_str() + comma + 1, nullptr, 10);
        }
        d.sqlType = type->dataType;
        d.columnSize = static_cast<SQLULEN>(size);
        d.decimalDigits = static_cast<SQLSMALLINT>(scale);
        d.typeName = type->name;
        d.octetLength = d.displaySize = d.length = d.precision = size;
        d.scale = scale;
        d.isUnsigned = type->family == family_numeric ? SQL_FALSE : SQL_TRUE;
    }
    return d;
}

} // namespace

bool describe_column(const stmt_handle *stmt, SQLUSMALLINT column, column_description *description)
{
    if (!stmt->hasCursor || stmt->typeInfo || column < 1 || column > stmt->resultColumns)
        return false;
    *description =
        column == 1 ? description_of_column("w", "varchar(20)") : description_of_column("x", stmt->resultXType);
    return true;
}

bool describe_parameter(const stmt_handle *stmt, SQLUSMALLINT number, column_description *description)
{
    std::smatch match;
    static const std::regex insert(R"(Insert into ([`"]?)(\w+)\1 values \(\?, \?\))");
    if (!std::regex_match(stmt->prepared, match, insert) || number < 1 || number > 2)
        return false;
    auto found = tables().find(match[2]);
    if (found == tables().end())
        return false;
    *description =
        number == 1 ? description_of_column("w", "varchar(20)") : description_of_column("x", found->second.xType);
    return true;
}

namespace {

// Whether a record of the application's parameter descriptor is one an
// execution can read: a C type the server converts, and for SQL_C_NUMERIC
// a precision of 1 to 38 and a scale from 0 to the precision.
bool consistent_record(const param_binding &param)
{
    if (form_of(param.cType) == nullptr)
        return false;
    return param.cType != SQL_C_NUMERIC || (param.precision >= 1 && param.precision <= DEFAULT_NUMERIC_PRECISION &&
                                            param.scale >= 0 && param.scale <= param.precision);
}

} // namespace

SQLRETURN set_descriptor_field(desc_handle *desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER)
{
    if (desc->stmt != nullptr && desc->attribute == SQL_ATTR_IMP_ROW_DESC) {
        add_diag(desc, "HY016", 0, "cannot modify an implementation row descriptor");
        return SQL_ERROR;
    }
    if (desc->stmt == nullptr || desc->attribute != SQL_ATTR_APP_PARAM_DESC) {
        add_diag(desc, "HYC00", 0, "optional feature not implemented: only the parameters' descriptor is kept");
        return SQL_ERROR;
    }
    if (record < 1) {
        add_diag(desc, "07009", 0, "invalid descriptor index: parameters are numbered from 1");
        return SQL_ERROR;
    }
    // A record that no SQLBindParameter made: its fields start unset.
    auto [found, made] = desc->stmt->params.try_emplace(
        static_cast<SQLUSMALLINT>(record), param_binding{SQL_C_DEFAULT, 0, 0, 0, nullptr, 0, nullptr, 0, 0});
    param_binding &param = found->second;
    const auto number = static_cast<SQLSMALLINT>(reinterpret_cast<SQLLEN>(value));
    switch (field) {
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE:
        param.cType = number;
        if (number == SQL_C_NUMERIC) {
            param.precision = DEFAULT_NUMERIC_PRECISION;
            param.scale = 0;
        }
        break;
    case SQL_DESC_PRECISION:
        param.precision = number;
        break;
    case SQL_DESC_SCALE:
        param.scale = number;
        break;
    case SQL_DESC_OCTET_LENGTH:
        param.bufferLength = reinterpret_cast<SQLLEN>(value);
        break;
    case SQL_DESC_INDICATOR_PTR:
    case SQL_DESC_OCTET_LENGTH_PTR:
        param.indicator = static_cast<SQLLEN *>(value);
        return SQL_SUCCESS;
    case SQL_DESC_DATA_PTR:
        if (value != nullptr && !consistent_record(param)) {
            add_diag(desc, "HY021", 0, "inconsistent descriptor information");
            return SQL_ERROR;
        }
        param.value = value;
        return SQL_SUCCESS;
    default:
        if (made)
            desc->stmt->params.erase(found);
        add_diag(desc, "HYC00", 0, "optional feature not implemented: descriptor field " + std::to_string(field));
        return SQL_ERROR;
    }
    param.value = nullptr; // any field but the deferred ones unbinds the record
    return SQL_SUCCESS;
}

SQLRETURN type_info(stmt_handle *stmt, SQLSMALLINT dataType, const fault *override)
{
    if (stmt->hasCursor) {
        add_diag(stmt, "24000", 0, "invalid cursor state: a cursor is open");
        return SQL_ERROR;
    }
    stmt->typeRows.clear();
    if (override != nullptr && override->rows) {
        for (const nlohmann::json &entry : *override->rows)
            stmt->typeRows.push_back(scripted_type_row(dataType, entry));
    } else {
        for (const sound_type &type : sound_types) {
            if (type.listed && (dataType == SQL_ALL_TYPES || type.dataType == dataType))
                stmt->typeRows.push_back(type_info_row_of(type));
        }
    }
    stmt->result.clear();
    stmt->position = 0;
    stmt->nextRow = 0;
    stmt->hasCursor = true;
    stmt->typeInfo = true;
    return SQL_SUCCESS;
}

namespace {

// Where row `index` of a rowset goes in a bound column: row-wise, the
// struct's size apart for the value and the indicator alike; column-wise,
// the C type's size (the buffer length for text) and one indicator apart.
column_binding rowset_row(const column_binding &bound, SQLULEN bindType, SQLULEN index)
{
    column_binding rowBinding = bound;
    if (index == 0)
        return rowBinding;
    size_t valueStep = bindType;
    size_t indicatorStep = bindType;
    if (bindType == SQL_BIND_BY_COLUMN) {
        valueStep = bound.cType == SQL_C_DEFAULT ? 0 : value_bytes(bound.cType);
        if (valueStep == 0)
            valueStep = static_cast<size_t>(std::max<SQLLEN>(bound.bufferLength, 0));
        indicatorStep = sizeof(SQLLEN);
    }
    if (bound.target != nullptr)
        rowBinding.target = static_cast<unsigned char *>(bound.target) + index * valueStep;
    if (bound.indicator != nullptr)
        rowBinding.indicator =
            reinterpret_cast<SQLLEN *>(reinterpret_cast<unsigned char *>(bound.indicator) + index * indicatorStep);
    return rowBinding;
}

// Reads every bound column of the current row into row `index` of the
// rowset, each column caught by the script's SQLGetData entries of its
// column (never by a row's name: those catch SQLGetData alone); `valueRow`, when it is not the current
// row, is where x comes from (the script's repeat_first_row). The records
// of a failure are numbered by the row in a rowset of more than one.
SQLRETURN read_bound_row(stmt_handle *stmt, SQLULEN index, size_t valueRow)
{
    const size_t current = stmt->position;
    const size_t recordsBefore = stmt->diags.size();
    SQLRETURN rc = SQL_SUCCESS;
    for (const auto &[column, bound] : stmt->columns) {
        log_entry({{"call", "bound_read"}, {"column", column}});
        const fault *caught = match_fault("SQLGetData", nullptr, column, nullptr, bound.cType);
        const column_binding target = rowset_row(bound, stmt->rowBindType, index);
        SQLRETURN columnRc = SQL_SUCCESS;
        if (caught == nullptr || caught->perform) {
            if (column != 1)
                stmt->position = valueRow;
            columnRc =
                get_data(stmt, column, target.cType, target.target, target.bufferLength, target.indicator, caught);
            stmt->position = current;
        }
        if (caught != nullptr && (caught->rc || !caught->diags.empty()))
            stmt->diags.insert(stmt->diags.end(), caught->diags.begin(), caught->diags.end());
        if (caught != nullptr && caught->rc)
            columnRc = *caught->rc;
        if (columnRc == SQL_ERROR || (columnRc == SQL_SUCCESS_WITH_INFO && rc == SQL_SUCCESS))
            rc = columnRc;
    }
    if (stmt->rowArraySize > 1) {
        for (size_t record = recordsBefore; record < stmt->diags.size(); record++)
            stmt->diags[record].row = static_cast<SQLLEN>(index + 1);
    }
    return rc;
}

SQLUSMALLINT row_status(SQLRETURN rc)
{
    if (rc == SQL_ERROR)
        return SQL_ROW_ERROR;
    return rc == SQL_SUCCESS_WITH_INFO ? SQL_ROW_SUCCESS_WITH_INFO : SQL_ROW_SUCCESS;
}

} // namespace

SQLRETURN fetch_row(stmt_handle *stmt, const fault *caught)
{
    if (!stmt->hasCursor) {
        add_diag(stmt, "24000", 0, "invalid cursor state: no cursor");
        return SQL_ERROR;
    }
    const bool writeStatus = stmt->rowStatus != nullptr && !(caught != nullptr && caught->statusUnwritten);
    const bool writeCount = stmt->rowsFetched != nullptr && !(caught != nullptr && caught->countUnwritten);
    const size_t rows = stmt->typeInfo ? stmt->typeRows.size() : stmt->result.size();
    if (stmt->nextRow >= rows) {
        stmt->position = rows + 1;
        stmt->nextRow = rows;
        if (writeCount)
            *stmt->rowsFetched = 0;
        return SQL_NO_DATA;
    }
    const size_t first = stmt->nextRow;
    const size_t fetched = std::min<size_t>(stmt->rowArraySize, rows - first);
    stmt->nextRow = first + fetched;
    size_t errors = 0;
    size_t warnings = 0;
    SQLRETURN single = SQL_SUCCESS;
    for (size_t index = 0; index < fetched; index++) {
        stmt->position = first + index + 1;
        SQLRETURN rc = SQL_SUCCESS;
        if (!stmt->typeInfo) {
            const bool repeat = caught != nullptr && caught->repeatFirstRow;
            rc = read_bound_row(stmt, index, repeat ? first + 1 : stmt->position);
        }
        errors += rc == SQL_ERROR ? 1U : 0U;
        warnings += rc == SQL_SUCCESS_WITH_INFO ? 1U : 0U;
        single = rc;
        if (writeStatus)
            stmt->rowStatus[index] = row_status(rc);
    }
    stmt->position = first + 1;
    if (writeStatus)
        std::fill(stmt->rowStatus + fetched, stmt->rowStatus + stmt->rowArraySize,
                  static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
    if (writeCount)
        *stmt->rowsFetched = fetched;
    return stmt->rowArraySize > 1 ? array_code(fetched, errors, warnings) : single;
}

namespace {

// A column of SQLGetTypeInfo's current row, as text or as a number; a
// script's text stands in for the column it caught.
SQLRETURN get_type_info_data(stmt_handle *stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN *indicator, const fault *override)
{
    if (column < 1 || column > 19) {
        add_diag(stmt, "07009", 0, "invalid descriptor index");
        return SQL_ERROR;
    }
    std::optional<std::string> value = stmt->typeRows[stmt->position - 1][column - 1];
    if (override != nullptr && override->text)
        value = override->text;
    if (!value || (override != nullptr && override->null)) {
        if (indicator != nullptr)
            *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    switch (targetType) {
    case SQL_C_CHAR: {
        if (indicator != nullptr)
            *indicator = static_cast<SQLLEN>(value->size());
        if (bufferLength <= 0)
            return SQL_SUCCESS_WITH_INFO;
        const std::string &text = *value;
        if (override != nullptr && override->noNul) {
            std::memcpy(target, text.data(), std::min(static_cast<size_t>(bufferLength), text.size()));
            return SQL_SUCCESS;
        }
        size_t copied = std::min(static_cast<size_t>(bufferLength) - 1, text.size());
        std::memcpy(target, text.data(), copied);
        static_cast<char *>(target)[copied] = '\0';
        if (copied < text.size()) {
            add_diag(stmt, "01004", 0, "string data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    }
    case SQL_C_SHORT:
    case SQL_C_SSHORT: {
        auto number = static_cast<SQLSMALLINT>(std::strtol(value->c_str(), nullptr, 10));
        std::memcpy(target, &number, sizeof number);
        if (indicator != nullptr)
            *indicator = sizeof number;
        return SQL_SUCCESS;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG: {
        auto number = static_cast<SQLINTEGER>(std::strtol(value->c_str(), nullptr, 10));
        std::memcpy(target, &number, sizeof number);
        if (indicator != nullptr)
            *indicator = sizeof number;
        return SQL_SUCCESS;
    }
    default:
        add_diag(stmt, "07006", 0, "restricted data type attribute violation");
        return SQL_ERROR;
    }
}

// A NULL read: SQL_NULL_DATA in the indicator and nothing in the value;
// with a null indicator pointer 22002, as SQLGetData's page says. The
// script's entry may write null_value into the value's byte, answer its
// indicator instead, or leave out the 22002.
SQLRETURN null_data(stmt_handle *stmt, SQLLEN *indicator, SQLPOINTER target, const fault *override = nullptr)
{
    if (override != nullptr && override->nullValue && target != nullptr)
        *static_cast<unsigned char *>(target) = static_cast<unsigned char>(*override->nullValue);
    if (indicator == nullptr) {
        if (override != nullptr && override->no22002)
            return SQL_SUCCESS;
        add_diag(stmt, "22002", 0, "indicator variable required but not supplied");
        return SQL_ERROR;
    }
    *indicator = override != nullptr && override->indicator ? *override->indicator : SQL_NULL_DATA;
    return SQL_SUCCESS;
}

// A NULL's indicator: SQL_NULL_DATA, or the script's null_indicator.
void write_null(SQLLEN *indicator, const fault *override)
{
    if (indicator != nullptr)
        *indicator = override != nullptr && override->nullIndicator ? *override->nullIndicator : SQL_NULL_DATA;
}

// Whether a read writes the indicator of a value that is not NULL.
bool writes_indicator(const SQLLEN *indicator, const fault *override)
{
    return indicator != nullptr && !(override != nullptr && override->noIndicator);
}

// Writes the length/indicator, or under the script's indicator_low32 only
// its low 32 bits, as a driver that stores an SQLINTEGER there does;
// under no_indicator nothing.
void set_indicator(SQLLEN *indicator, SQLLEN value, const fault *override)
{
    if (!writes_indicator(indicator, override))
        return;
    if (override != nullptr && override->indicatorLow32) {
        auto low = static_cast<SQLINTEGER>(value);
        std::memcpy(indicator, &low, sizeof low);
        return;
    }
    *indicator = value;
}

// The length/indicator of a read of x as this C type that is no NULL: the
// script's, or the size of the C type (of text and bytes: 1 for
// SQL_C_CHAR and SQL_C_BINARY, a character for SQL_C_WCHAR).
SQLLEN sound_length(const c_type_form &form, const fault *override)
{
    if (override != nullptr && override->indicator)
        return *override->indicator;
    if (form.kind == c_wchar)
        return sizeof(SQLWCHAR);
    return form.size > 0 ? static_cast<SQLLEN>(form.size) : 1;
}

// Text into a buffer of SQL_C_CHAR (`unit` 1) or SQL_C_WCHAR (`unit` 2,
// each byte of the text a UTF-16 unit): as much as fits before its
// terminating NUL, 01004 when it is cut, the indicator the whole text's
// length in bytes; a buffer of no unit answers SQL_SUCCESS_WITH_INFO and
// writes nothing. `plain`: the indicator is the length alone, whatever
// the script's indicator and indicator_low32 say.
SQLRETURN write_text(stmt_handle *stmt, const std::string &text, size_t unit, SQLPOINTER target, SQLLEN bufferLength,
                     SQLLEN *indicator, const fault *override, bool plain)
{
    const auto length = static_cast<SQLLEN>(text.size() * unit);
    if (plain && writes_indicator(indicator, override))
        *indicator = length;
    else if (!plain)
        set_indicator(indicator, override != nullptr && override->indicator ? *override->indicator : length, override);
    const size_t room = bufferLength > 0 ? static_cast<size_t>(bufferLength) / unit : 0;
    if (room == 0)
        return SQL_SUCCESS_WITH_INFO;
    const size_t copied = std::min(room - 1, text.size());
    auto *bytes = static_cast<unsigned char *>(target);
    for (size_t i = 0; i <= copied; i++) {
        const auto character = static_cast<char16_t>(i < copied ? static_cast<unsigned char>(text[i]) : 0);
        if (unit == 1)
            bytes[i] = static_cast<unsigned char>(character);
        else
            std::memcpy(bytes + i * unit, &character, unit);
    }
    if (copied < text.size()) {
        add_diag(stmt, "01004", 0, "string data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// Whether x holds a bit's value: a number 0 or 1 in a bit column, not a
// text a literal put there.
bool holds_bit(conversion_family family, const row &current)
{
    return family == family_bit && !current.xText && current.x && (*current.x == 0.0 || *current.x == 1.0);
}

// A bit read as text, "SQL to C: Bit": the character "0" or "1" and its
// NUL when the buffer holds both, the indicator the character's bytes;
// else 22003 and nothing written. The script's as_byte writes the bit's
// byte and a NUL byte after it where there is room, with the indicator 1;
// its no_22003 answers a buffer too short with SQL_SUCCESS, as many bytes
// of the character as it holds and the whole character's length.
SQLRETURN bit_as_text(stmt_handle *stmt, double x, size_t unit, SQLPOINTER target, SQLLEN bufferLength,
                      SQLLEN *indicator, const fault *override, bool plain)
{
    const auto answer_length = [&](SQLLEN length) {
        if (plain && writes_indicator(indicator, override))
            *indicator = length;
        else if (!plain)
            set_indicator(indicator, override != nullptr && override->indicator ? *override->indicator : length,
                          override);
    };
    auto *target_bytes = static_cast<unsigned char *>(target);
    if (override != nullptr && override->asByte) {
        if (bufferLength >= 1)
            target_bytes[0] = x == 1.0 ? 1 : 0;
        if (bufferLength >= 2)
            target_bytes[1] = 0;
        answer_length(1);
        return SQL_SUCCESS;
    }
    const char16_t answer[2] = {x == 1.0 ? u'1' : u'0', 0};
    unsigned char bytes[2 * sizeof(char16_t)] = {};
    for (size_t i = 0; i < 2; i++) {
        if (unit == 1)
            bytes[i] = static_cast<unsigned char>(answer[i]);
        else
            std::memcpy(bytes + i * unit, &answer[i], unit);
    }
    if (bufferLength < static_cast<SQLLEN>(2 * unit)) {
        if (override == nullptr || !override->no22003) {
            add_diag(stmt, "22003", 0, "numeric value out of range: the buffer holds no character and its NUL");
            return SQL_ERROR;
        }
        std::memcpy(target, bytes, std::min(static_cast<size_t>(std::max<SQLLEN>(bufferLength, 0)), unit));
        answer_length(static_cast<SQLLEN>(unit));
        return SQL_SUCCESS;
    }
    std::memcpy(target, bytes, 2 * unit);
    answer_length(static_cast<SQLLEN>(unit));
    return SQL_SUCCESS;
}

// x as text: a bit's "0" or "1" by the rule above; a binary column's
// byte as two hex digits ("SQL to C: Binary"); else the literal's text,
// or the number as %g writes it, cut to the buffer as write_text does.
SQLRETURN get_x_as_text(stmt_handle *stmt, const row &current, conversion_family family, size_t unit, SQLPOINTER target,
                        SQLLEN bufferLength, SQLLEN *indicator, const fault *override, bool plain)
{
    if (holds_bit(family, current))
        return bit_as_text(stmt, *current.x, unit, target, bufferLength, indicator, override, plain);
    std::string text = current.xText ? *current.xText : "";
    if (!current.xText) {
        char number[32] = "";
        if (family == family_binary)
            std::snprintf(number, sizeof number, "%02X", static_cast<unsigned>(std::trunc(*current.x)) & 0xffU);
        else
            std::snprintf(number, sizeof number, "%g", *current.x);
        text = number;
    }
    return write_text(stmt, text, unit, target, bufferLength, indicator, override, plain);
}

template <typename T> void store_as(unsigned char *bytes, T value)
{
    std::memcpy(bytes, &value, sizeof value);
}

// x in a numeric C type, into bytes: the value of a bit ("SQL to C:
// Bit"), or of any number, its fraction cut (*truncated, 01S07) for the
// integer types and SQL_C_NUMERIC; a value out of the C type's range is
// 22003. SQL_C_NUMERIC holds the whole number with precision its digits,
// scale 0 and sign 1 for a value of 0 and more.
const char *number_to_c(double x, const c_type_form &form, unsigned char *bytes, bool *truncated)
{
    const double whole = std::trunc(x);
    *truncated = form.kind != c_floating && whole != x;
    const auto bits = static_cast<int>(8 * form.size);
    switch (form.kind) {
    case c_signed:
        if (!(whole >= -std::ldexp(1.0, bits - 1) && whole < std::ldexp(1.0, bits - 1)))
            return "22003";
        if (form.size == 1)
            store_as(bytes, static_cast<std::int8_t>(whole));
        else if (form.size == 2)
            store_as(bytes, static_cast<std::int16_t>(whole));
        else if (form.size == 4)
            store_as(bytes, static_cast<std::int32_t>(whole));
        else
            store_as(bytes, static_cast<std::int64_t>(whole));
        return nullptr;
    case c_unsigned:
        if (!(whole > -1.0 && whole < std::ldexp(1.0, bits)))
            return "22003";
        if (form.size == 1)
            store_as(bytes, static_cast<std::uint8_t>(whole));
        else if (form.size == 2)
            store_as(bytes, static_cast<std::uint16_t>(whole));
        else if (form.size == 4)
            store_as(bytes, static_cast<std::uint32_t>(whole));
        else
            store_as(bytes, static_cast<std::uint64_t>(whole));
        return nullptr;
    case c_floating:
        if (form.size == 4) {
            if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
                return "22003";
            store_as(bytes, static_cast<float>(x));
        } else {
            store_as(bytes, x);
        }
        return nullptr;
    default: {
        double magnitude = std::fabs(whole);
        if (!(magnitude < 1e38))
            return "22003";
        SQL_NUMERIC_STRUCT numeric{};
        numeric.precision = 1;
        for (double rest = magnitude; rest >= 10.0; rest /= 10.0)
            numeric.precision++;
        numeric.scale = 0;
        numeric.sign = whole < 0 ? 0 : 1;
        for (size_t i = 0; i < SQL_MAX_NUMERIC_LEN && magnitude > 0; i++) {
            const double next = std::floor(magnitude / 256);
            numeric.val[i] = static_cast<SQLCHAR>(magnitude - next * 256);
            magnitude = next;
        }
        std::memcpy(bytes, &numeric, sizeof numeric);
        return nullptr;
    }
    }
}

// x as SQL_C_BINARY: the byte of a bit or of a binary column ("SQL to C:
// Bit" and "SQL to C: Binary"), which a buffer of no byte can't hold
// (22003 for the bit, 01004 and nothing written for binary data); of any
// other column the bytes of its text, cut with 01004 for a character
// column and 22003 for a number.
SQLRETURN get_x_as_binary(stmt_handle *stmt, const row &current, conversion_family family, SQLPOINTER target,
                          SQLLEN bufferLength, SQLLEN *indicator, const fault *override)
{
    const SQLLEN room = std::max<SQLLEN>(bufferLength, 0);
    if ((family == family_bit || family == family_binary) && !current.xText) {
        if (room == 0 && family == family_bit && (override == nullptr || !override->no22003)) {
            add_diag(stmt, "22003", 0, "numeric value out of range: the buffer holds no byte");
            return SQL_ERROR;
        }
        if (room == 0 && family == family_bit) {
            set_indicator(indicator, override->indicator.value_or(1), override);
            return SQL_SUCCESS;
        }
        set_indicator(indicator, override != nullptr && override->indicator ? *override->indicator : 1, override);
        if (room == 0) {
            add_diag(stmt, "01004", 0, "string data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        *static_cast<unsigned char *>(target) = static_cast<unsigned char>(std::trunc(*current.x));
        return SQL_SUCCESS;
    }
    std::string text = current.xText ? *current.xText : "";
    if (!current.xText) {
        char number[32] = "";
        std::snprintf(number, sizeof number, "%g", *current.x);
        text = number;
    }
    const auto length = static_cast<SQLLEN>(text.size());
    const bool no22003 = override != nullptr && override->no22003;
    if (length > room && family != family_character && !no22003) {
        add_diag(stmt, "22003", 0, "numeric value out of range: the buffer holds not the whole number");
        return SQL_ERROR;
    }
    set_indicator(indicator, override != nullptr && override->indicator ? *override->indicator : length, override);
    std::memcpy(target, text.data(), static_cast<size_t>(std::min(length, room)));
    if (length > room && family == family_character) {
        add_diag(stmt, "01004", 0, "string data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// The script's write_bytes: that many bytes of its value, little-endian,
// whatever the C type holds (a 2-byte write of a 1-byte type), or one byte
// of its choosing, as a driver that converts wrongly; the indicator the
// script's or the C type's.
SQLRETURN write_value_bytes(const c_type_form &form, SQLPOINTER target, SQLLEN *indicator, const fault *override)
{
    const unsigned long long wide = override->value;
    std::memcpy(target, &wide, static_cast<size_t>(override->writeBytes));
    const SQLLEN length = sound_length(form, override);
    if (override->writeBytes >= 2)
        set_indicator(indicator, length, override);
    else if (writes_indicator(indicator, override))
        *indicator = length;
    return SQL_SUCCESS;
}

// x as SQL_C_BIT, by the rule book: 0 and 1 pass, between them 01S07
// with the fraction cut, the rest 22003.
SQLRETURN get_x_as_bit(stmt_handle *stmt, double x, SQLPOINTER target, SQLLEN *indicator, const fault *override)
{
    SQLRETURN rc = SQL_SUCCESS;
    const reference_rule *rule = rule_for(sql_to_c, family_numeric, class_of_number(x));
    if (rule->truncates) {
        add_diag(stmt, rule->sqlstate, 0, "fractional truncation");
        rc = SQL_SUCCESS_WITH_INFO;
    } else if (!rule->defined || rule->sqlstate[0] != '\0') {
        add_diag(stmt, rule->defined ? rule->sqlstate : "22003", 0, "numeric value out of range");
        return SQL_ERROR;
    }
    *static_cast<unsigned char *>(target) = static_cast<unsigned char>(std::trunc(x));
    set_indicator(indicator, override && override->indicator ? *override->indicator : 1, override);
    return rc;
}

// x in a numeric C type, as number_to_c makes it: the indicator the C
// type's size.
SQLRETURN get_x_as_number(stmt_handle *stmt, double x, const c_type_form &form, SQLPOINTER target, SQLLEN *indicator,
                          const fault *override)
{
    unsigned char bytes[sizeof(SQL_NUMERIC_STRUCT)] = {};
    bool truncated = false;
    if (const char *state = number_to_c(x, form, bytes, &truncated)) {
        add_diag(stmt, state, 0, "numeric value out of range");
        return SQL_ERROR;
    }
    std::memcpy(target, bytes, form.size);
    set_indicator(indicator, sound_length(form, override), override);
    if (truncated) {
        add_diag(stmt, "01S07", 0, "fractional truncation");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

} // namespace

SQLRETURN get_data(stmt_handle *stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                   SQLLEN bufferLength, SQLLEN *indicator, const fault *override)
{
    size_t rows = stmt->typeInfo ? stmt->typeRows.size() : stmt->result.size();
    if (!stmt->hasCursor || stmt->position == 0 || stmt->position > rows) {
        add_diag(stmt, "24000", 0, "invalid cursor state: no current row");
        return SQL_ERROR;
    }
    if (stmt->typeInfo)
        return get_type_info_data(stmt, column, targetType, target, bufferLength, indicator, override);
    // Nothing written, but the script's indicator where it gives one.
    if (override != nullptr && override->writeNothing) {
        if (override->indicator && indicator != nullptr)
            *indicator = *override->indicator;
        return SQL_SUCCESS;
    }
    const row &current = stmt->result[stmt->position - 1];
    if (column == 1) {
        std::optional<std::string> w = override && override->text ? override->text : current.w;
        if (!w || (override && override->null)) {
            write_null(indicator, override);
            return SQL_SUCCESS;
        }
        if (targetType != SQL_C_CHAR) {
            add_diag(stmt, "07006", 0, "restricted data type attribute violation: w is character data");
            return SQL_ERROR;
        }
        if (writes_indicator(indicator, override))
            *indicator = static_cast<SQLLEN>(w->size());
        if (bufferLength <= 0)
            return SQL_SUCCESS_WITH_INFO;
        // A faulty driver's answer: as much of the text as the buffer holds,
        // without a terminator, as though it had fitted.
        if (override != nullptr && override->noNul) {
            size_t written = std::min(static_cast<size_t>(bufferLength), w->size());
            std::memcpy(target, w->data(), written);
            return SQL_SUCCESS;
        }
        size_t room = static_cast<size_t>(bufferLength) - 1;
        size_t copied = std::min(room, w->size());
        std::memcpy(target, w->data(), copied);
        static_cast<char *>(target)[copied] = '\0';
        if (copied < w->size()) {
            add_diag(stmt, "01004", 0, "string data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    }
    if (column < 2 || column > stmt->resultColumns) {
        add_diag(stmt, "07009", 0, "invalid descriptor index");
        return SQL_ERROR;
    }
    const conversion_family family = family_of_column(stmt->resultXType);
    // SQL_C_DEFAULT reads x as the C type the script names, else as its
    // column type's default: the rule book's for bit, SQL_C_BINARY for
    // binary data, text for the others.
    if (targetType == SQL_C_DEFAULT) {
        long defaultType = SQL_C_CHAR;
        if (override != nullptr && override->defaultAs)
            defaultType = *override->defaultAs;
        else if (stmt->resultXType == "bit")
            defaultType = bit_rule(describe_default_c_type);
        else if (family == family_binary)
            defaultType = SQL_C_BINARY;
        targetType = static_cast<SQLSMALLINT>(defaultType);
    }
    // A faulty driver's text of x: the script's instead of the column's.
    row shown = current;
    if (override != nullptr && override->text)
        shown.xText = override->text;
    // x as SQL_C_CHAR, in any column: a NULL by SQL_NULL_DATA or the
    // script's null_indicator alone.
    if (targetType == SQL_C_CHAR) {
        if (!shown.x && !shown.xText) {
            if (override != nullptr && override->nullIndicator) {
                write_null(indicator, override);
                return SQL_SUCCESS;
            }
            return null_data(stmt, indicator, nullptr);
        }
        // The script's write_bytes reaches a text read only by an entry
        // that names SQL_C_CHAR, so that an entry for the bit's reads of a
        // column leaves the text read of that column alone.
        if (override != nullptr && override->writeBytes >= 1 && override->targetType == SQL_C_CHAR)
            return write_value_bytes(*form_of(SQL_C_CHAR), target, indicator, override);
        return get_x_as_text(stmt, shown, family, 1, target, bufferLength, indicator, override, true);
    }
    const c_type_form *form = form_of(targetType);
    const bool numericTarget = form == nullptr || (form->kind != c_wchar && form->kind != c_binary);
    std::optional<double> number = current.x;
    if (current.xText && numericTarget) {
        number = numeric_literal(*current.xText);
        if (!number && !(override && override->null)) {
            add_diag(stmt, "22018", 0, "invalid character value for cast specification");
            return SQL_ERROR;
        }
    }
    if (override && override->null) {
        write_null(indicator, override);
        return SQL_SUCCESS;
    }
    if (!(current.x || current.xText) && override != nullptr && override->nullIndicator) {
        write_null(indicator, override);
        return SQL_SUCCESS;
    }
    if (!(current.x || current.xText))
        return null_data(stmt, indicator, target, override);
    if (form == nullptr) {
        add_diag(stmt, "07006", 0, "restricted data type attribute violation: no conversion to that C type");
        return SQL_ERROR;
    }
    // "SQL to C: Binary" has text and bytes alone: SQLGetData's 07006.
    if (family == family_binary && numericTarget) {
        add_diag(stmt, rule_for(sql_to_c, family_binary, value_any)->sqlstate, 0,
                 "restricted data type attribute violation: binary data is no number");
        return SQL_ERROR;
    }
    if (override && override->writeBytes >= 1)
        return write_value_bytes(*form, target, indicator, override);
    switch (form->kind) {
    case c_bit:
        return get_x_as_bit(stmt, *number, target, indicator, override);
    case c_wchar: {
        // The script's narrow_text: SQL_C_WCHAR written as SQL_C_CHAR.
        const size_t unit = override != nullptr && override->narrowText ? 1 : sizeof(SQLWCHAR);
        return get_x_as_text(stmt, shown, family, unit, target, bufferLength, indicator, override, false);
    }
    case c_binary:
        return get_x_as_binary(stmt, current, family, target, bufferLength, indicator, override);
    default:
        return get_x_as_number(stmt, *number, *form, target, indicator, override);
    }
}

} // namespace scripted
