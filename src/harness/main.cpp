// varnel: connects to one ODBC data source and shows how its driver converts
// boolean values, C types sent as SQL_BIT and SQL_C_BIT sent as SQL types.
// Every failed call is counted and reported and the run goes on; the exit
// status is 0 on every run (2 for a usage error). The options before the
// data source name switch on the modes of harness/usage.h.
#include "conversion/arrays.h"
#include "conversion/catalogues.h"
#include "conversion/describe.h"
#include "conversion/edge_phase.h"
#include "conversion/execution.h"
#include "conversion/phases.h"
#include "conversion/portable_sql.h"
#include "conversion/read_as.h"
#include "conversion/report_lines.h"
#include "conversion/sentinels.h"
#include "conversion/sql_texts.h"
#include "harness/check.h"
#include "harness/crash_line.h"
#include "harness/odbc_text.h"
#include "harness/secret_mask.h"
#include "harness/usage.h"

#include <cstdlib>

namespace {

// The password when none is given on the command line: VARNEL_PASSWORD, or
// the empty string when that is unset.
const char *default_password()
{
    const char *password = std::getenv("VARNEL_PASSWORD");
    return password != nullptr ? password : "";
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); // a run killed in a hanging call keeps every line before it
    print_a_line_on_a_crash();
    run_options options;
    switch (read_command_line(argc, argv, default_password(), &options)) {
    case COMMAND_LINE_RUN:
        break;
    case COMMAND_LINE_ANSWERED:
        return 0;
    case COMMAND_LINE_USAGE_ERROR:
        return 2;
    }

    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    c_type_values values;

    mask_password_in_messages(options.password);
    use_read_modes(options.sentinels, options.bindcol);
    use_describe(options.describe);
    use_prepare(options.prepare);
    use_arrays(options.arrays, {options.dataSource, options.user, options.password});
    use_all_types(options.allTypes);
    set_true_values(&values);
    const char *dataSource = options.dataSource;
    build_statements(DEFAULT_QUOTE, DEFAULT_W_TYPE, ddl_type_for(SQL_BIT));

    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    CHECK_RC(SQL_HANDLE_ENV, henv, rc);
    rc = SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    CHECK_RC(SQL_HANDLE_ENV, henv, rc);
    rc = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    CHECK_RC(SQL_HANDLE_ENV, henv, rc);

    std::printf(LINE_CONNECTING "%s\n", dataSource);
    rc = SQLConnect(hdbc, odbc_text(dataSource), SQL_NTS, odbc_text(options.user), SQL_NTS, odbc_text(options.password),
                    SQL_NTS);
    CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
    rc = SQLAllocStmt(hdbc, &hstmt);
    CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);

    if (options.portable)
        use_portable_sql(hdbc, hstmt);
    print_read_modes();
    print_execution_path();
    print_arrays_mode();
    print_all_types_mode();
    describe_types(hdbc, hstmt);

    // The table may not be there yet: this result is of no interest.
    SQLExecDirect(hstmt, odbc_text(drop_statement()), SQL_NTS);
    rc = SQLExecDirect(hstmt, odbc_text(setup_create_statement()), SQL_NTS);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);

    run_c_type_phase(hstmt, &values);
    run_sql_type_phase(hstmt, &values.boolVal);
    if (options.edges)
        run_edge_phase(hstmt);

    rc = SQLFreeStmt(hstmt, SQL_DROP);
    CHECK_RC(SQL_HANDLE_STMT, hstmt, rc);
    std::printf(LINE_DISCONNECTING "\n");
    rc = SQLDisconnect(hdbc);
    CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
    rc = SQLFreeConnect(hdbc);
    CHECK_RC(SQL_HANDLE_DBC, hdbc, rc);
    rc = SQLFreeEnv(henv);
    CHECK_RC(SQL_HANDLE_ENV, henv, rc);
    return 0;
}
