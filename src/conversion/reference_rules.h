// The ODBC reference's outcomes for every conversion varnel makes, as one
// table: Appendix D's "C to SQL" and "SQL to C" pages for numeric,
// character, bit and binary data, and SQLGetData's 07006 for a conversion
// the appendix does not define; and, as a second table, what the reference
// says a driver describes a bit as (--describe); and, as a third, what it
// says of parameter arrays and block cursors (--arrays). varnel-report judges by
// them and the repro writer words its programs' expectations from them;
// nothing else states a rule of the reference.
#pragma once

#include <cstddef>
#include <cstdint>

// The direction of a conversion.
enum conversion_direction { c_to_sql, sql_to_c };

// The family of the type on the far side of the bit: the C type sent as
// SQL_BIT, or the SQL type of the column read as SQL_C_BIT; the family of
// SQL_C_BIT sent as another SQL type is the SQL type's.
enum conversion_family { family_numeric, family_character, family_bit, family_binary, family_unknown };

// What the reference's tests make of a value converted to a bit.
enum value_class {
    value_zero_or_one,     // "Data is 0 or 1"
    value_between_0_and_2, // "Data is greater than 0, less than 2, and not equal to 1"
    value_out_of_range,    // "Data is less than 0 or greater than or equal to 2"
    value_not_numeric,     // character data that is not a numeric literal
    value_untested,        // a number none of the tests covers: NaN
    value_any,             // the page has no test on the value
};

// One row of the reference: in this direction and family, a value of
// this class gives sqlstate ("" for none). A conversion the reference does
// not define has defined false, and sqlstate the answer another page
// names, if any. truncates: the data is truncated to the bit (01S07).
struct reference_rule {
    conversion_direction direction;
    conversion_family family;
    value_class valueClass;
    bool defined;
    bool truncates;
    const char *sqlstate;
    const char *page; // the page of the reference that says so
};

// The rule for a value of this class; for a family without tests on the
// value, its value_any row. Never null: a family the table does not know
// gets a rule that is not defined, on no page.
const reference_rule *rule_for(conversion_direction direction, conversion_family family, value_class valueClass);

// The class of a number converted to a bit: the infinities are out of
// range, NaN passes none of the tests.
value_class class_of_number(double number);

// The class of character data standing for a number, as the reference
// reads it: a numeric literal with leading and trailing blanks ignored.
// *number gets the literal's value where it is one.
value_class class_of_text(const char *text, double *number);

// The class of binary data of this byte length sent as a bit: the
// bit's own length, 1, or any other ("C to SQL: Binary").
value_class class_of_binary(std::size_t length);

// The family of a C type's code (SQL_C_SHORT, SQL_C_CHAR, ...) and of an
// SQL type's (SQL_SMALLINT, SQL_VARCHAR, ...); family_unknown for a code
// the reference's tables don't list.
conversion_family family_of_c_type(std::int32_t cType);
conversion_family family_of_sql_type(std::int32_t sqlType);

// Whether the reference names SQL_C_BIT as a source of this SQL type
// ("C to SQL: Bit"): numeric, character and bit types are, binary ones not.
bool bit_converts_to(std::int32_t sqlType);

// Whether the SQL type is one of the exact integers (SQL_TINYINT,
// SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT), whose column holds a fraction
// stored in it as one of the whole numbers around it.
bool integer_sql_type(std::int32_t sqlType);

// What a description of a column, a type or a parameter gives, as the
// description rules name it.
enum description_field {
    describe_column_size,       // SQLDescribeCol's ColumnSize
    describe_decimal_digits,    // SQLDescribeCol's DecimalDigits
    describe_octet_length,      // SQL_DESC_OCTET_LENGTH
    describe_display_size,      // SQL_DESC_DISPLAY_SIZE
    describe_type_info_size,    // SQLGetTypeInfo's COLUMN_SIZE of a row of this DATA_TYPE
    describe_concise_type,      // SQL_DESC_CONCISE_TYPE: the type SQLDescribeCol gives (any type)
    describe_listed_type,       // the type a column of a type SQLGetTypeInfo lists for this one is described as
    describe_default_c_type,    // the C type SQL_C_DEFAULT stands for
    describe_default_length,    // the bytes SQL_C_DEFAULT transfers at most
    describe_default_values,    // the values it holds: 0 or 1 (value: how many, from 0)
    describe_default_indicator, // the length/indicator it gives
    describe_parameter_type,    // SQLDescribeParam's type of a parameter inserted into a column of this type
    describe_parameter_size,    // its ParameterSize
};

// One row of the description rules: for a description of this SQL type
// (0: of any type), the field must be value (describe_concise_type: the
// type described; a type or a C type is its code).
struct description_rule {
    description_field field;
    std::int32_t sqlType;
    long long value;
    const char *page; // the page of the reference that says so
};

// The rule for this field of a description of this SQL type, or nullptr
// when the reference gives none.
const description_rule *description_rule_for(description_field field, std::int32_t sqlType);

// A NULL, whatever the types on either side: sent as a parameter whose
// length/indicator is SQL_NULL_DATA, read with an indicator pointer, and
// read with a null one (StrLen_or_IndPtr NULL).
enum null_case { null_sent, null_read, null_read_without_indicator };

// One row of the NULL rules: the answer's SQLSTATE ("" for none), the
// length/indicator the read sets (0 where it sets none), whether the row
// then holds NULL (null_sent), and whether the value buffer is written.
struct null_rule {
    const char *sqlstate;
    long long indicator;
    const char *page; // the page of the reference that says so
    null_case which;
    bool storesNull;
    bool writesValue;
};

// The rule of this case; never null.
const null_rule *null_rule_for(null_case which);

// What the reference says of the array paths: a parameter array's count
// and status array after an execute that succeeded, a block cursor's after
// a fetch that did, and the rows they carry.
enum array_field {
    array_rows_processed,      // SQL_ATTR_PARAMS_PROCESSED_PTR: every set of the array, error sets too
    array_parameter_status,    // an SQL_ATTR_PARAM_STATUS_PTR entry of a set that went in
    array_rows_fetched,        // SQL_ATTR_ROWS_FETCHED_PTR: the rows of the rowset, error rows too
    array_row_status_fetched,  // an SQL_ATTR_ROW_STATUS_PTR entry of a row fetched
    array_row_status_warned,   // the same of a row fetched with a warning, which the entry may hold instead
    array_row_status_past_end, // an entry past the end of the result
    array_null_indicator,      // the indicator of a NULL row read back
    array_false_value,         // the FALSE row of an array read back: the value
    array_false_indicator,     // and its indicator
};

// One row of the array rules: the field must be value, or, with ofSize,
// as many as the array or the rowset holds (value is then 0).
struct array_rule {
    array_field field;
    int value;
    bool ofSize;
    const char *page; // the page of the reference that says so
};

// The rule of this field; never null.
const array_rule *array_rule_for(array_field field);

// What "SQL to C: Bit" says a bit column read as a C type gives: the
// character "0" or "1" and its NUL (text), the value in the C type
// (number), the one byte (byte), or, with too small a BufferLength,
// nothing but the SQLSTATE (refused).
enum bit_read_result { bit_read_text, bit_read_number, bit_read_byte, bit_read_refused };

// One row of the page: a read as cType with a BufferLength from
// minBufferLength to maxBufferLength (0: no bound) gives result, the
// length/indicator `indicator` (the text's bytes without its NUL, the C
// type's size; 0 for a refusal), the value in valueBytes bytes (one
// character's, or the C type's size), and sqlstate ("" for none).
struct bit_read_rule {
    std::int32_t cType;
    int minBufferLength;
    int maxBufferLength;
    bit_read_result result;
    int indicator;
    int valueBytes;
    const char *sqlstate;
    const char *page; // the page of the reference that says so
};

// The row of this C type and BufferLength; nullptr for a C type the page
// does not list.
const bit_read_rule *bit_read_rule_for(std::int32_t cType, int bufferLength);
