/* The start-up of a C program that loads the ODBC driver manager and does
   nothing: the yardstick for varnel's own start-up. */
#include <sql.h>

int main(void)
{
    return SQL_SUCCESS;
}
