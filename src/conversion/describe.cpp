// The describe calls of a run under --describe and the lines they print.
// Each line is printed only after all of its calls were made, so that the
// call check's report of a failed one stands before the line, never inside
// it. A field whose call failed prints "failed"; a field of which the
// driver wrote nothing, or only the low half of a 64-bit number, is
// decoded as the buffer layer decodes an indicator.
#include "conversion/describe.h"

#include "conversion/catalogues.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool describeOn = false;
bool describeParamSupported = false;

// A number as a describe call left it: its call's result and the value,
// armed with the indicator sentinel before the call.
struct described_number {
    bool read;
    SQLLEN value;
};

// An SQL type code prints as its header name, a code without one as its
// number.
void print_sql_type(long long code)
{
    const char *name = sql_type_header_name(static_cast<std::int32_t>(code));
    if (name != nullptr && code == static_cast<std::int32_t>(code))
        std::printf("%s", name);
    else
        std::printf("%lld", code);
}

// Whether the driver wrote the whole of a number armed with the indicator
// sentinel: one that kept it, or whose high half did, is left to
// print_indicator_field to name.
bool wholly_written(SQLLEN value)
{
    SQLLEN armed = 0;
    arm_indicator(&armed, true);
    if (value == armed)
        return false;
    if constexpr (sizeof(SQLLEN) == 8)
        return (static_cast<unsigned long long>(value) >> 32) != (static_cast<unsigned long long>(armed) >> 32);
    return true;
}

void print_number(const described_number &number, bool isType)
{
    if (!number.read)
        std::printf(LINE_DESCRIBE_FAILED);
    else if (isType && wholly_written(number.value))
        print_sql_type(number.value);
    else
        print_indicator_field(number.value, true);
}

// What SQLDescribeCol or SQLDescribeParam left of a type, its size, its
// decimal digits and its nullability, each armed with the buffer sentinel
// before the call, so that a field the driver never writes shows
// as "not written" rather than as a value of varnel's own.
struct described_type {
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
    SQLSMALLINT nullable;
};

void arm_described_type(described_type *described)
{
    arm_buffer(&described->type, sizeof described->type, true);
    arm_buffer(&described->size, sizeof described->size, true);
    arm_buffer(&described->digits, sizeof described->digits, true);
    arm_buffer(&described->nullable, sizeof described->nullable, true);
}

// A field armed with the buffer sentinel that the driver left alone.
template <typename Field> bool untouched(const Field &field)
{
    return all_bytes_are(&field, sizeof field, BUFFER_SENTINEL);
}

// A small number armed with the buffer sentinel: "not written" when the
// driver left it alone.
void print_small_field(SQLSMALLINT value)
{
    if (untouched(value))
        std::printf(LINE_NOT_WRITTEN);
    else
        std::printf("%d", static_cast<int>(value));
}

// A count of columns or parameters: "failed" after a failed call.
void print_count(bool read, SQLSMALLINT count)
{
    if (read)
        print_small_field(count);
    else
        std::printf(LINE_DESCRIBE_FAILED);
}

// " type T size N digits N nullable N" after its LINE_DESCRIBE_TYPE; every
// field "failed" when the call failed.
void print_described_type(const described_type &described, bool read)
{
    if (!read) {
        std::printf(LINE_DESCRIBE_FAILED LINE_DESCRIBE_SIZE LINE_DESCRIBE_FAILED LINE_DESCRIBE_DIGITS
                        LINE_DESCRIBE_FAILED LINE_DESCRIBE_NULLABLE LINE_DESCRIBE_FAILED);
        return;
    }
    if (untouched(described.type))
        std::printf(LINE_NOT_WRITTEN);
    else
        print_sql_type(described.type);
    std::printf(LINE_DESCRIBE_SIZE);
    if (untouched(described.size))
        std::printf(LINE_NOT_WRITTEN);
    else
        std::printf("%llu", static_cast<unsigned long long>(described.size));
    std::printf(LINE_DESCRIBE_DIGITS);
    print_small_field(described.digits);
    std::printf(LINE_DESCRIBE_NULLABLE);
    print_small_field(described.nullable);
}

// A text field: "<TEXT>" as print_text_field gives it, "failed" after a
// failed call.
void print_text(const char *text, std::size_t size, SQLLEN length, bool read)
{
    if (!read) {
        std::printf(LINE_DESCRIBE_FAILED);
        return;
    }
    print_text_field(text, size, length, SQL_SUCCESS, "");
}

bool same_type_name(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(ca) != lower(cb))
            return false;
    }
    return *a == *b;
}

// One integer column of the type info's current row, as SQL_C_SLONG.
// NULL keeps the indicator's SQL_NULL_DATA.
struct info_number {
    bool read;
    SQLINTEGER value;
    SQLLEN indicator;
};

info_number read_info_number(SQLHSTMT hstmt, SQLUSMALLINT column)
{
    info_number number = {false, 0, 0};
    if (describe_budget_spent())
        return number;
    SQLRETURN rc = SQLGetData(hstmt, column, SQL_C_SLONG, &number.value, 0, &number.indicator);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    number.read = SQL_SUCCEEDED(rc);
    return number;
}

void print_info_number(const info_number &number, bool isType)
{
    if (!number.read)
        std::printf(LINE_DESCRIBE_FAILED);
    else if (number.indicator == SQL_NULL_DATA)
        std::printf(LINE_TEXT_NULL);
    else if (isType)
        print_sql_type(number.value);
    else
        std::printf("%ld", static_cast<long>(number.value));
}

// The rows of the open type info result, each printed when onlyName is
// nullptr or its TYPE_NAME is onlyName. The loop ends as the read-back's
// does: on anything but a row, or after MAX_ROW_LINES rows, and when the
// budget is spent, without that row's line. The cursor is closed all the
// same, the one call made after the budget: the statement is the run's.
void print_type_info_rows(SQLHSTMT hstmt, const char *onlyName)
{
    for (int rowLines = 0;;) {
        SQLRETURN rc = SQLFetch(hstmt);
        if (rc == SQL_NO_DATA)
            break;
        DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (!SQL_SUCCEEDED(rc) || describe_budget_spent())
            break;
        char typeName[130];
        arm_buffer(typeName, sizeof typeName, true);
        SQLLEN nameLength = 0;
        rc = SQLGetData(hstmt, 1, SQL_C_CHAR, typeName, sizeof typeName, &nameLength);
        DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        if (describe_budget_spent())
            break;
        const bool nameRead = SQL_SUCCEEDED(rc) && nameLength != SQL_NULL_DATA;
        if (nameRead)
            typeName[sizeof typeName - 1] = '\0';
        if (onlyName != nullptr && (!nameRead || !same_type_name(typeName, onlyName)))
            continue;
        const info_number dataType = read_info_number(hstmt, 2);
        const info_number columnSize = read_info_number(hstmt, 3);
        const info_number unsignedAttribute = read_info_number(hstmt, 10);
        const info_number sqlDataType = read_info_number(hstmt, 16);
        if (describe_budget_spent())
            break;

        std::printf(LINE_DESCRIBE_TYPE_ROW);
        print_text(typeName, sizeof typeName - 1, nameLength, SQL_SUCCEEDED(rc));
        std::printf(LINE_DESCRIBE_DATA_TYPE);
        print_info_number(dataType, true);
        std::printf(LINE_DESCRIBE_COLUMN_SIZE);
        print_info_number(columnSize, false);
        std::printf(LINE_DESCRIBE_UNSIGNED_ATTRIBUTE);
        print_info_number(unsignedAttribute, false);
        std::printf(LINE_DESCRIBE_SQL_DATA_TYPE);
        print_info_number(sqlDataType, true);
        std::printf("\n");
        if (row_lines_spent(++rowLines))
            break;
    }
    SQLRETURN rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

// A numeric field of x; not read once the budget is spent.
described_number column_attribute(SQLHSTMT hstmt, SQLUSMALLINT field)
{
    described_number number = {false, 0};
    if (describe_budget_spent())
        return number;
    arm_indicator(&number.value, true);
    SQLRETURN rc = SQLColAttribute(hstmt, 2, field, nullptr, 0, nullptr, &number.value);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    number.read = SQL_SUCCEEDED(rc);
    return number;
}

// The C type that the bytes of an SQL_C_DEFAULT read look like: text with
// its terminator (narrow or UTF-16), else a number of the indicator's
// size, or of the bytes written when the indicator says nothing of it: an
// integer when its value is small, as a bit's is, a float or double when
// not. Any other size is binary.
const char *implied_c_type(const default_read *read, std::size_t written)
{
    if (read->indicator == SQL_NULL_DATA)
        return LINE_TEXT_NULL;
    if (written == 0)
        return LINE_DEFAULT_NOTHING;
    std::size_t size = written;
    if (read->indicator >= 1 && read->indicator < static_cast<SQLLEN>(DEFAULT_BUFFER_SIZE))
        size = static_cast<std::size_t>(read->indicator);
    const unsigned char *bytes = read->bytes;
    const auto printable = [](unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; };
    // Text is printable characters up to a terminator the driver wrote,
    // whatever the indicator says.
    std::size_t narrow = 0;
    while (narrow < written && printable(bytes[narrow]))
        narrow++;
    if (narrow > 0 && narrow < written && bytes[narrow] == 0)
        return "SQL_C_CHAR";
    std::size_t wide = 0;
    while (wide + 1 < written && printable(bytes[wide]) && bytes[wide + 1] == 0)
        wide += 2;
    if (wide > 0 && wide + 1 < written && bytes[wide] == 0 && bytes[wide + 1] == 0)
        return "SQL_C_WCHAR";
    switch (size) {
    case 1:
        return bytes[0] <= 1 ? "SQL_C_BIT" : "SQL_C_TINYINT";
    case 2:
        return "SQL_C_SHORT";
    case 4: {
        // A float's bytes read as an integer are far beyond a bit's values.
        std::int32_t number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return number >= -65536 && number <= 65536 ? "SQL_C_LONG" : "SQL_C_FLOAT";
    }
    case 8: {
        std::int64_t number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return number >= -65536 && number <= 65536 ? "SQL_C_SBIGINT" : "SQL_C_DOUBLE";
    }
    default:
        return "SQL_C_BINARY";
    }
}

} // namespace

void use_describe(bool on)
{
    describeOn = on;
}

bool describe_on()
{
    return describeOn;
}

void describe_types(SQLHDBC hdbc, SQLHSTMT hstmt)
{
    if (!describeOn)
        return;
    SQLUSMALLINT supported = SQL_FALSE;
    SQLRETURN rc = SQLGetFunctions(hdbc, SQL_API_SQLDESCRIBEPARAM, &supported);
    DESCRIBE_CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
    describeParamSupported = SQL_SUCCEEDED(rc) && supported == SQL_TRUE;

    const char *bitType = column_type_for(SQL_BIT);
    std::printf(LINE_DESCRIBE_TYPE_INFO "SQL_BIT\n");
    if (describe_budget_spent())
        return;
    rc = SQLGetTypeInfo(hstmt, SQL_BIT);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (SQL_SUCCEEDED(rc))
        print_type_info_rows(hstmt, nullptr);
    if (describe_budget_spent())
        return;
    std::printf(LINE_DESCRIBE_TYPE_INFO "%s" LINE_DESCRIBE_TYPE_INFO_ALL "\n", bitType);
    rc = SQLGetTypeInfo(hstmt, SQL_ALL_TYPES);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (SQL_SUCCEEDED(rc))
        print_type_info_rows(hstmt, bitType);
    if (describe_budget_spent())
        return;
    std::printf(LINE_DESCRIBE_TYPE_INFO_END "\n");
}

void describe_result_column(SQLHSTMT hstmt)
{
    if (!describeOn || describe_budget_spent())
        return;
    SQLSMALLINT columnCount = 0;
    arm_buffer(&columnCount, sizeof columnCount, true);
    SQLRETURN rc = SQLNumResultCols(hstmt, &columnCount);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    const bool columnsCounted = SQL_SUCCEEDED(rc);
    if (describe_budget_spent())
        return;

    SQLCHAR columnName[64] = {};
    SQLSMALLINT nameLength = 0;
    described_type column = {};
    arm_described_type(&column);
    rc = SQLDescribeCol(hstmt, 2, columnName, sizeof columnName, &nameLength, &column.type, &column.size,
                        &column.digits, &column.nullable);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    const bool described = SQL_SUCCEEDED(rc);

    const described_number conciseType = column_attribute(hstmt, SQL_DESC_CONCISE_TYPE);
    char typeName[130];
    arm_buffer(typeName, sizeof typeName, true);
    SQLSMALLINT typeNameLength = 0;
    if (describe_budget_spent())
        return;
    rc = SQLColAttribute(hstmt, 2, SQL_DESC_TYPE_NAME, typeName, sizeof typeName - 1, &typeNameLength, nullptr);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    const bool typeNameRead = SQL_SUCCEEDED(rc);
    typeName[sizeof typeName - 1] = '\0';
    const described_number octetLength = column_attribute(hstmt, SQL_DESC_OCTET_LENGTH);
    const described_number displaySize = column_attribute(hstmt, SQL_DESC_DISPLAY_SIZE);
    const described_number length = column_attribute(hstmt, SQL_DESC_LENGTH);
    const described_number precision = column_attribute(hstmt, SQL_DESC_PRECISION);
    const described_number scale = column_attribute(hstmt, SQL_DESC_SCALE);
    const described_number isUnsigned = column_attribute(hstmt, SQL_DESC_UNSIGNED);
    // A budget spent on the way leaves the line unprinted, as the type
    // info's lines are.
    if (describe_budget_spent())
        return;

    std::printf(LINE_DESCRIBE_COLUMN);
    print_count(columnsCounted, columnCount);
    std::printf(LINE_DESCRIBE_TYPE);
    print_described_type(column, described);
    std::printf(LINE_DESCRIBE_CONCISE_TYPE);
    print_number(conciseType, true);
    std::printf(LINE_DESCRIBE_TYPE_NAME);
    print_text(typeName, sizeof typeName - 1, typeNameLength, typeNameRead);
    std::printf(LINE_DESCRIBE_OCTET_LENGTH);
    print_number(octetLength, false);
    std::printf(LINE_DESCRIBE_DISPLAY_SIZE);
    print_number(displaySize, false);
    std::printf(LINE_DESCRIBE_LENGTH);
    print_number(length, false);
    std::printf(LINE_DESCRIBE_PRECISION);
    print_number(precision, false);
    std::printf(LINE_DESCRIBE_SCALE);
    print_number(scale, false);
    std::printf(LINE_DESCRIBE_UNSIGNED);
    print_number(isUnsigned, false);
    std::printf("\n");
}

void read_default_column(SQLHSTMT hstmt, default_read *read)
{
    read->made = describeOn && !describe_budget_spent();
    if (!read->made)
        return;
    arm_buffer(read->bytes, sizeof read->bytes, true);
    arm_indicator(&read->indicator, true);
    read->rc = SQLGetData(hstmt, 3, SQL_C_DEFAULT, read->bytes, sizeof read->bytes, &read->indicator);
    std::strcpy(read->sqlstates, LINE_EDGE_NO_STATE);
    if (!SQL_SUCCEEDED(read->rc))
        diag_sqlstates(SQL_HANDLE_STMT, hstmt, read->sqlstates, sizeof read->sqlstates);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, read->rc);
}

void print_default_field(const default_read *read)
{
    if (!read->made)
        return;
    std::printf(LINE_DEFAULT);
    if (!SQL_SUCCEEDED(read->rc)) {
        std::printf(LINE_TEXT_NOT_READ "%d" LINE_EDGE_STATES "%s", static_cast<int>(read->rc), read->sqlstates);
        return;
    }
    std::size_t written = DEFAULT_BUFFER_SIZE;
    while (written > 0 && read->bytes[written - 1] == BUFFER_SENTINEL)
        written--;
    if (written == 0) {
        std::printf(LINE_NOT_WRITTEN);
    } else {
        std::printf("<");
        for (std::size_t i = 0; i < written; i++)
            std::printf(i == 0 ? "%02X" : " %02X", static_cast<unsigned>(read->bytes[i]));
        std::printf(">");
    }
    std::printf(LINE_ROW_INDICATOR);
    print_indicator_field(read->indicator, true);
    std::printf(LINE_DEFAULT_AS "%s", implied_c_type(read, written));
}

void describe_insert_parameter(SQLHSTMT hstmt)
{
    if (!describeOn || describe_budget_spent())
        return;
    if (!describeParamSupported) {
        std::printf(LINE_DESCRIBE_PARAMETER LINE_DESCRIBE_NOT_SUPPORTED "\n");
        return;
    }
    SQLRETURN rc = SQLPrepare(hstmt, odbc_text(insert_statement()), SQL_NTS);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    if (!SQL_SUCCEEDED(rc)) {
        if (!describe_budget_spent())
            std::printf(LINE_DESCRIBE_PARAMETER LINE_DESCRIBE_NOT_PREPARED "\n");
        return;
    }
    SQLSMALLINT paramCount = 0;
    arm_buffer(&paramCount, sizeof paramCount, true);
    rc = SQLNumParams(hstmt, &paramCount);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    const bool paramsCounted = SQL_SUCCEEDED(rc);
    // The statement has no cursor to close when the budget ends the
    // calls here: the insert that follows prepares it anew.
    if (describe_budget_spent())
        return;

    described_type parameter = {};
    arm_described_type(&parameter);
    rc = SQLDescribeParam(hstmt, 2, &parameter.type, &parameter.size, &parameter.digits, &parameter.nullable);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    const bool described = SQL_SUCCEEDED(rc);
    if (describe_budget_spent())
        return;

    std::printf(LINE_DESCRIBE_PARAMETER LINE_DESCRIBE_PARAMS);
    print_count(paramsCounted, paramCount);
    std::printf(LINE_DESCRIBE_TYPE);
    print_described_type(parameter, described);
    std::printf("\n");
    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    DESCRIBE_CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}
