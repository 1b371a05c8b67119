// The SQL-type phase: an SQL_C_BIT value is bound as each SQL type that has
// a column type, one freshly created table per type, and read back after
// its single insert.
#include "conversion/catalogues.h"
#include "conversion/phases.h"
#include "conversion/readback.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstring>

void test_sql_type(SQLHSTMT hstmt, const char *columnType, std::uint16_t value, SQLSMALLINT sqlType)
{
    char query[100] = {};
    SQLLEN strInd = SQL_NTS;
    SQLLEN orind = 0;
    std::int32_t columnSize = 0;
    const std::int32_t decimalDigits = 0;

    // Only codes taken from sql_types come here; any other has no name to
    // insert and is left alone.
    std::optional<int> rowIndex = find_sql_type(sqlType);
    if (!rowIndex)
        return;
    const char *name = sql_types[*rowIndex].name;
    std::printf("Inserting c type SQL_C_BIT SQL val %d type %s orind %d ", static_cast<int>(value), name,
                static_cast<int>(orind));

    columnSize = value_column_size(sqlType);

    std::snprintf(query, sizeof query, "create table `testbool`(`w` varchar(20), `x` %s)", columnType);
    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(query), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    rc = SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::strlen(name),
                          static_cast<SQLSMALLINT>(decimalDigits), const_cast<char *>(name), 0, &strInd);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    rc = SQLBindParameter(hstmt, 2, SQL_PARAM_INPUT, SQL_C_BIT, sqlType, static_cast<SQLULEN>(columnSize),
                          static_cast<SQLSMALLINT>(decimalDigits), &value, 0, &orind);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    std::printf("(%d)\n", static_cast<int>(orind));

    rc = SQLExecDirect(hstmt, odbc_text("Insert into `testbool` values (?, ?)"), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    fetch_testbool(hstmt, sqlType);

    rc = SQLExecDirect(hstmt, odbc_text("drop table `testbool`"), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}

void run_sql_type_phase(SQLHSTMT hstmt, std::uint8_t *boolVal)
{
    *boolVal = 1;
    for (int pass = 0; pass < 2; pass++) {
        std::printf("\nInserting and fetching into SQL_C_BIT from supported data types\n"
                    "---------------------------------------------------------------\n");
        if (pass == 0) {
            std::printf("\n===Bool value is TRUE===\n");
        } else {
            std::printf("\n===Bool value is FALSE===\n");
            *boolVal = 0;
        }
        for (const type_entry &sqlType : sql_types) {
            const char *columnType = ddl_type_for(sqlType.code);
            if (columnType == nullptr)
                continue;
            test_sql_type(hstmt, columnType, *boolVal, static_cast<SQLSMALLINT>(sqlType.code));
        }
    }
}
