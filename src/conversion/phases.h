// The two test phases: C types sent as SQL_BIT, and SQL_C_BIT sent as SQL types.
#pragma once

#ifdef _WIN32
#include <windows.h> // the types that sql.h takes for granted there
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

// The value buffers of the C-type phase. They belong to the run: they get
// their true contents before the connection is opened and stay valid after
// every insert that bound them.
struct c_type_values {
    std::uint8_t boolVal;
    std::int16_t shortVal;
    std::int32_t intVal;
    std::int64_t bigVal;
    float floatVal;
    double doubleVal;
    char strVal[10];
    SQL_NUMERIC_STRUCT nsStruct;
    SQLLEN orind[10];
    SQLLEN strInd;
    // The C types that --all-types adds, and their indicators.
    struct {
        std::int8_t stinyVal;
        std::uint8_t utinyVal;
        std::int16_t sshortVal;
        std::uint16_t ushortVal;
        std::int32_t slongVal;
        std::uint32_t ulongVal;
        std::uint64_t ubigVal;
        std::uint8_t binaryVal;
        SQLWCHAR wcharVal[2];
        SQLLEN orind[9];
    } more;
};

// Gives every buffer the value true.
void set_true_values(c_type_values *values);

// Inserts every C type as SQL_BIT, true then false, reading each pass back
// and emptying the table after it. Leaves the buffers false.
void run_c_type_phase(SQLHSTMT hstmt, c_type_values *values);

// One step of the SQL-type phase: creates testbool with x of columnType,
// inserts value bound as SQL_C_BIT of sqlType, reads it back and drops the
// table. Every failed call is reported and the step goes on. The buffers it
// binds stay valid when it returns, as long as the bindings stay on hstmt.
void test_sql_type(SQLHSTMT hstmt, const char *columnType, std::uint16_t value, SQLSMALLINT sqlType);

// Runs test_sql_type for every SQL type with a column type, true then false.
// Leaves boolVal at 0.
void run_sql_type_phase(SQLHSTMT hstmt, std::uint8_t *boolVal);
