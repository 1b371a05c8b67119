// The rules by which a portable run takes the driver's identifier quote and
// type names into its statements, and by which a printed choice is one of
// varnel's: the characters and lengths taken, the parameters added, and the
// room of the create statement.
#include "conversion/portable_names.h"

#include "conversion/catalogues.h"
#include "conversion/sql_texts.h"

#include <cstring>

namespace {

static_assert(TYPE_NAME_SIZE == 128 && QUOTE_SIZE == 4 && CREATE_STATEMENT_SIZE == 100,
              "the refusals name the longest name, quote and create statement taken");

// The parameters added to a type whose CREATE_PARAMS asks for some: a
// length for the value column of the character types and precision and
// scale for numeric. Every other type is named alone, its parameters left
// to the server's defaults, which fit a boolean.
struct params_entry {
    std::int32_t code;
    const char *params;
};

const params_entry value_params[] = {
    {SQL_CHAR, "(10)"},        {SQL_VARCHAR, "(10)"},      {SQL_LONGVARCHAR, "(10)"}, {SQL_NUMERIC, "(31, 10)"},
    {SQL_DECIMAL, "(31, 10)"}, {SQL_BINARY, "(5)"},        {SQL_VARBINARY, "(5)"},    {SQL_WCHAR, "(10)"},
    {SQL_WVARCHAR, "(10)"},    {SQL_WLONGVARCHAR, "(10)"},
};

bool has_control_character(const char *text)
{
    for (const char *c = text; *c != '\0'; c++) {
        auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

// The row of either table, sql_types then the rows --all-types adds.
const type_entry &any_sql_type(int row)
{
    return row < SQL_TYPE_COUNT ? sql_types[row] : more_sql_types[row - SQL_TYPE_COUNT];
}

// The longest fixed column type of any run: whatever type w takes, a
// create statement with any fixed type must still fit.
const char *longest_fixed_type()
{
    const char *longest = "";
    for (int row = 0; row < ALL_SQL_TYPE_COUNT; row++) {
        const char *fixed = ddl_type_in(any_sql_type(row).code, true);
        if (fixed != nullptr && std::strlen(fixed) > std::strlen(longest))
            longest = fixed;
    }
    return longest;
}

// The SQL type row that varnel prints this way and that has a column type
// in a run with or without --all-types; nullptr for any other name.
const type_entry *column_sql_type(const char *name, bool allTypes)
{
    for (int row = 0; row < (allTypes ? ALL_SQL_TYPE_COUNT : SQL_TYPE_COUNT); row++) {
        const type_entry &sqlType = any_sql_type(row);
        if (std::strcmp(sqlType.name, name) == 0 && ddl_type_in(sqlType.code, allTypes) != nullptr)
            return &sqlType;
    }
    return nullptr;
}

// Why text is no TYPE_NAME with, or without, these parameters added; for
// the name, in type_name_refusal's words.
const char *composed_type_refusal(const char *text, const char *params)
{
    char name[TYPE_NAME_SIZE] = "";
    const std::size_t length = std::strlen(text);
    const std::size_t paramsLength = std::strlen(params);
    const bool withParams =
        paramsLength > 0 && length > paramsLength && std::strcmp(text + length - paramsLength, params) == 0;
    const std::size_t nameLength = withParams ? length - paramsLength : length;
    if (nameLength >= sizeof name)
        return TYPE_NAME_TOO_LONG;
    std::memcpy(name, text, nameLength);
    return type_name_refusal(name);
}

} // namespace

const char *type_name_refusal(const char *name)
{
    if (name[0] == '\0')
        return "TYPE_NAME is empty";
    if (std::strlen(name) >= TYPE_NAME_SIZE)
        return TYPE_NAME_TOO_LONG;
    if (has_control_character(name))
        return "TYPE_NAME holds a control character";
    if (std::strspn(name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ") != std::strlen(name))
        return "TYPE_NAME holds a character other than a letter, a digit, '_' or a blank";
    return nullptr;
}

const char *quote_refusal(const char *quote)
{
    if (quote[0] == '\0')
        return "it is empty";
    if (std::strlen(quote) >= QUOTE_SIZE)
        return QUOTE_TOO_LONG;
    if (std::strchr(quote, ' ') != nullptr || has_control_character(quote))
        return "it holds a blank or a control character";
    if (std::strspn(quote, "\"`") != std::strlen(quote))
        return "it holds a character other than '\"' or '`'";
    return nullptr;
}

const char *value_params_for(std::int32_t sqlType)
{
    for (const params_entry &entry : value_params) {
        if (entry.code == sqlType)
            return entry.params;
    }
    return "";
}

bool step_create_fits(const char *quote, const char *wType, const char *columnType)
{
    const char *xType = columnType != nullptr ? columnType : longest_fixed_type();
    return step_create_length(quote, wType, xType) < static_cast<std::size_t>(CREATE_STATEMENT_SIZE);
}

const char *portable_choice_refusal(const char *what, bool fromDriver, const char *text, const char *quote,
                                    const char *wType, bool allTypes)
{
    if (std::strcmp(what, "quote") == 0) {
        if (!fromDriver)
            return std::strcmp(text, DEFAULT_QUOTE) == 0 ? nullptr : "varnel keeps no other quote than '`'";
        // An answer of blanks alone is printed as none.
        return std::strspn(text, " ") == std::strlen(text) ? "it holds a blank or a control character"
                                                           : quote_refusal(text);
    }
    if (std::strcmp(what, "w") == 0) {
        if (!fromDriver)
            return std::strcmp(text, DEFAULT_W_TYPE) == 0 ? nullptr
                                                          : "varnel keeps no other type of w than varchar(20)";
        if (const char *reason = composed_type_refusal(text, W_PARAMS))
            return reason;
        return step_create_fits(quote, text, nullptr) ? nullptr : ANY_CREATE_TOO_LONG;
    }
    const type_entry *sqlType = column_sql_type(what, allTypes);
    if (sqlType == nullptr)
        return "it names no SQL type with a column type";
    if (!fromDriver)
        return std::strcmp(text, ddl_type_in(sqlType->code, allTypes)) == 0 ? nullptr
                                                                            : "it is not the type that varnel keeps";
    if (const char *reason = composed_type_refusal(text, value_params_for(sqlType->code)))
        return reason;
    return step_create_fits(quote, wType, text) ? nullptr : CREATE_TOO_LONG;
}
