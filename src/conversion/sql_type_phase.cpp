// The SQL-type phase: an SQL_C_BIT value is bound as each SQL type that has
// a column type, one freshly created table per type, and read back after
// its single insert.
#include "conversion/catalogues.h"
#include "conversion/describe.h"
#include "conversion/execution.h"
#include "conversion/phases.h"
#include "conversion/readback.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstring>

namespace {

// The buffers a step binds besides the type's name. The bindings stay on the
// statement when the step returns, until the next step binds its own, and a
// driver may read them at any execution in between: they outlive every step.
struct step_buffers {
    SQLLEN strInd;
    std::uint16_t value;
    SQLLEN orind;
};

step_buffers bound;

} // namespace

void test_sql_type(SQLHSTMT hstmt, const char *columnType, std::uint16_t value, SQLSMALLINT sqlType)
{
    char query[CREATE_STATEMENT_SIZE] = {};
    std::int32_t columnSize = 0;
    const std::int32_t decimalDigits = 0;

    // Only codes of the run's SQL type rows come here; any other has no name to
    // insert and is left alone.
    std::optional<int> rowIndex = find_sql_type(sqlType);
    if (!rowIndex)
        return;
    const char *name = sql_type_at(*rowIndex).name;
    bound = {SQL_NTS, value, 0};
    std::printf(LINE_SQL_INSERT "%d type %s orind %lld ", static_cast<int>(bound.value), name,
                static_cast<long long>(bound.orind));

    columnSize = value_column_size(sqlType);

    format_step_create(query, sizeof query, columnType);
    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(query), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(name),
                          static_cast<SQLSMALLINT>(decimalDigits), name_parameter(SQL_TYPE_SLOT, name), 0,
                          &bound.strInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    // Under --sentinels the value's one byte of SQL_C_BIT is bound in a
    // guarded slot, so that a driver reading its second byte sees 0xA5.
    void *valueBuffer = &bound.value;
    if (sentinels_on()) {
        auto oneByte = static_cast<std::uint8_t>(bound.value);
        valueBuffer = guarded_parameter(SQL_TYPE_SLOT, &oneByte, sizeof oneByte);
    }
    rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, SQL_C_BIT, sqlType, static_cast<SQLULEN>(columnSize),
                          static_cast<SQLSMALLINT>(decimalDigits), valueBuffer, 0, &bound.orind);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    std::printf("(%lld)\n", static_cast<long long>(bound.orind));

    RUN_STATEMENT_CHECK_RC(hstmt, insert_statement());
    if (sentinels_on())
        check_guard(SQL_TYPE_SLOT, "SQL_C_BIT");
    check_name_guard(SQL_TYPE_SLOT, name);
    // Once in the phase: the parameter of the step that sends SQL_BIT into
    // the bit column.
    if (sqlType == SQL_BIT && value == 1)
        describe_insert_parameter(hstmt);

    fetch_testbool(hstmt, sqlType);

    rc = SQLExecDirect(hstmt, odbc_text(drop_statement()), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

void run_sql_type_phase(SQLHSTMT hstmt, std::uint8_t *boolVal)
{
    *boolVal = 1;
    for (int pass = 0; pass < 2; pass++) {
        std::printf("\n" LINE_SQL_TITLE "\n" LINE_SQL_RULE "\n");
        if (pass == 0) {
            std::printf("\n" LINE_BANNER_TRUE "\n");
        } else {
            std::printf("\n" LINE_BANNER_FALSE "\n");
            *boolVal = 0;
        }
        for (int row = 0; row < sql_type_count(); row++) {
            const type_entry &sqlType = sql_type_at(row);
            const char *columnType = column_type_for(sqlType.code);
            if (columnType == nullptr)
                continue;
            test_sql_type(hstmt, columnType, *boolVal, static_cast<SQLSMALLINT>(sqlType.code));
        }
    }
}
