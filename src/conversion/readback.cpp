// The read-back shared by both phases: it selects the whole test table and
// prints, for every row, the name in w and what the driver hands back for x
// as SQL_C_BIT in a two-byte buffer, with its length/indicator.
#include "conversion/readback.h"

#include "conversion/catalogues.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/odbc_text.h"

#include <cstdint>

void fetch_testbool(SQLHSTMT hstmt, SQLSMALLINT sqlType)
{
    SQLCHAR strVal[20] = "";
    SQLLEN strInd = SQL_NTS;
    std::uint16_t boolVal = 0;
    SQLLEN orind = 0;

    if (std::optional<int> row = find_sql_type(sqlType))
        std::printf("Fetching c type SQL_C_BIT SQL type %s\n", sql_types[*row].name);

    SQLRETURN rc = SQLExecDirect(hstmt, odbc_text(select_statement()), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    for (;;) {
        SQLRETURN fetchRc = SQLFetch(hstmt);
        if (fetchRc == SQL_NO_DATA) {
            std::printf("EOD\n");
            break;
        }
        // Only a fetch that found a row moves on. Any other answer (no
        // cursor, a fetch still executing or waiting for data, a code ODBC
        // does not know) would come again on every fetch: the rows end here.
        if (fetchRc != SQL_SUCCESS && fetchRc != SQL_SUCCESS_WITH_INFO)
            break;

        strInd = SQL_NTS;
        rc = SQLGetData(hstmt, 1, SQL_C_CHAR, strVal, sizeof strVal, &strInd);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        rc = SQLGetData(hstmt, 2, SQL_C_BIT, &boolVal, sizeof boolVal, &orind);
        CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
        // A driver may fill all of strVal without a terminator.
        std::printf("%.20s: x is <%d> with orind %lld\n", reinterpret_cast<const char *>(strVal),
                    static_cast<int>(boolVal), static_cast<long long>(orind));
    }

    rc = SQLFreeStmt(hstmt, SQL_CLOSE);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
}
