// The C-type phase: a boolean held in each of the ten C types of c_types
// (nineteen under --all-types) is bound as an SQL_BIT parameter and
// inserted into the bit column of testbool; each pass reads the rows back
// and deletes them. Under --arrays the TRUE pass sends each C type as a
// parameter array of TRUE, FALSE and NULL instead; under --all-types the
// TRUE pass's rows are read once more as every C type, before the delete.
#include "conversion/arrays.h"
#include "conversion/catalogues.h"
#include "conversion/describe.h"
#include "conversion/execution.h"
#include "conversion/phases.h"
#include "conversion/read_as.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstring>

namespace {

// The indicator of the row's value parameter.
SQLLEN *indicator_of(c_type_values *values, int row)
{
    return row < C_TYPE_COUNT ? &values->orind[row] : &values->more.orind[row - C_TYPE_COUNT];
}

// The buffer bound as parameter 2 for a row's C type, with the indicator
// value stored for it. Rows that share a one-byte C type share boolVal.
SQLPOINTER value_buffer_for(c_type_values *values, std::int32_t cType, SQLLEN *indicator)
{
    *indicator = 0;
    switch (cType) {
    case SQL_C_STINYINT:
        return &values->more.stinyVal;
    case SQL_C_UTINYINT:
        return &values->more.utinyVal;
    case SQL_C_SSHORT:
        return &values->more.sshortVal;
    case SQL_C_USHORT:
        return &values->more.ushortVal;
    case SQL_C_SLONG:
        return &values->more.slongVal;
    case SQL_C_ULONG:
        return &values->more.ulongVal;
    case SQL_C_UBIGINT:
        return &values->more.ubigVal;
    case SQL_C_BINARY:
        *indicator = 1; // the byte length of SQL_BIT's data
        return &values->more.binaryVal;
    case SQL_C_WCHAR:
        *indicator = SQL_NTS;
        return values->more.wcharVal;
    case SQL_C_SHORT:
        return &values->shortVal;
    case SQL_C_LONG:
        return &values->intVal;
    case SQL_C_SBIGINT:
        return &values->bigVal;
    case SQL_C_FLOAT:
        return &values->floatVal;
    case SQL_C_DOUBLE:
        return &values->doubleVal;
    case SQL_C_NUMERIC:
        values->nsStruct.precision = 0;
        values->nsStruct.scale = 0;
        values->nsStruct.sign = 1;
        return &values->nsStruct;
    case SQL_C_CHAR:
        *indicator = SQL_NTS;
        return values->strVal;
    default: // SQL_C_BIT, SQL_C_TINYINT, SQL_C_DEFAULT
        return &values->boolVal;
    }
}

// Gives the C types that --all-types adds this value, 0 or 1.
void set_more_values(c_type_values *values, unsigned value)
{
    values->more.stinyVal = static_cast<std::int8_t>(value);
    values->more.utinyVal = static_cast<std::uint8_t>(value);
    values->more.sshortVal = static_cast<std::int16_t>(value);
    values->more.ushortVal = static_cast<std::uint16_t>(value);
    values->more.slongVal = static_cast<std::int32_t>(value);
    values->more.ulongVal = value;
    values->more.ubigVal = value;
    values->more.binaryVal = static_cast<std::uint8_t>(value);
    values->more.wcharVal[0] = static_cast<SQLWCHAR>(u'0' + (value == 0 ? 0U : 1U));
    values->more.wcharVal[1] = 0;
}

void set_false_values(c_type_values *values)
{
    values->boolVal = 0;
    values->shortVal = 0;
    values->intVal = 0;
    values->bigVal = 0;
    values->floatVal = 0.0F;
    values->doubleVal = 0.0;
    std::strcpy(values->strVal, "0");
    std::memset(&values->nsStruct, 0, sizeof values->nsStruct);
    values->nsStruct.sign = 1;
    set_more_values(values, 0);
}

// One C type's insert as a parameter array of the values of the TRUE
// pass, then of the FALSE pass, then NULL.
void insert_as_parameter_array(SQLHSTMT hstmt, int row, c_type_values *values)
{
    const type_entry &cType = c_type_at(row);
    c_type_values falseValues = *values;
    set_false_values(&falseValues);
    SQLLEN *orind = indicator_of(values, row);
    SQLLEN falseIndicator = 0;
    const void *trueValue = value_buffer_for(values, cType.code, orind);
    const void *falseValue = value_buffer_for(&falseValues, cType.code, &falseIndicator);
    insert_parameter_array(hstmt, cType.name, static_cast<SQLSMALLINT>(cType.code), trueValue, falseValue,
                           c_type_size(cType.code), *orind);
}

// One C type's parameter array, on the statement run_parameter_arrays
// gives it.
void send_parameter_array(SQLHSTMT hstmt, int row, void *context)
{
    insert_as_parameter_array(hstmt, row, static_cast<c_type_values *>(context));
}

void run_c_type_pass(SQLHSTMT hstmt, c_type_values *values, bool arrays, bool truePass)
{
    // Where no child could send the arrays, the pass's rows go one by one.
    if (arrays)
        arrays = run_parameter_arrays(hstmt, c_type_count(), send_parameter_array, values);
    for (int row = 0; row < c_type_count() && !arrays; row++) {
        const type_entry &cType = c_type_at(row);
        const SQLULEN columnSize = 1;
        const SQLSMALLINT decimalDigits = 0;
        SQLLEN *orind = indicator_of(values, row);
        SQLPOINTER buffer = value_buffer_for(values, cType.code, orind);
        if (sentinels_on())
            buffer = guarded_parameter(row, buffer, c_type_size(cType.code));

        std::printf(LINE_C_INSERT "%s" LINE_C_INSERT_TYPE "%lld ", cType.name, static_cast<long long>(*orind));
        values->strInd = SQL_NTS;
        SQLRETURN rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(cType.name), 0,
                                        name_parameter(row, cType.name), 0, &values->strInd);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, static_cast<SQLSMALLINT>(cType.code), SQL_BIT, columnSize,
                              decimalDigits, buffer, 0, orind);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        std::printf("(%lld)\n", static_cast<long long>(*orind));

        RUN_STATEMENT_CHECK_RC(hstmt, insert_statement());
        if (sentinels_on())
            check_guard(row, cType.name);
        check_name_guard(row, cType.name);
    }

    std::printf(LINE_FETCHING_PASS "\n");
    fetch_testbool(hstmt, SQL_BIT);
    if (truePass && all_types_on())
        read_table_as_every_c_type(hstmt);

    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(delete_statement()), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

} // namespace

void set_true_values(c_type_values *values)
{
    *values = c_type_values{};
    values->boolVal = 1;
    values->shortVal = 1;
    values->intVal = 1;
    values->bigVal = 1;
    values->floatVal = 1.0F;
    values->doubleVal = 1.0;
    std::strcpy(values->strVal, "1");
    values->nsStruct.sign = 1;
    values->nsStruct.val[0] = 1;
    values->strInd = SQL_NTS;
    set_more_values(values, 1);
}

void run_c_type_phase(SQLHSTMT hstmt, c_type_values *values)
{
    std::printf("\n" LINE_BANNER_TRUE "\n");
    describe_insert_parameter(hstmt);
    run_c_type_pass(hstmt, values, arrays_on(), true);

    set_false_values(values);
    std::printf("\n" LINE_BANNER_FALSE "\n");
    run_c_type_pass(hstmt, values, false, false);
}
