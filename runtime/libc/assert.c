/* A failed assertion: C's assert and the D compiler's betterC asserts and
 * bounds checks call __assert(message, file, line).  The report goes to
 * standard error as FILE(LINE): assertion failed: MESSAGE, the program
 * ends as abort ends it.  C for any ARM or Thumb core. */
#include "../internal.h"

static char *decimal(char *end, unsigned value)
{
    *--end = '\0';
    do {
        *--end = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void __assert(const char *message, const char *file, int line)
{
    char digits[12];
    __vorn_report(file != 0 ? file : "?");
    __vorn_report("(");
    unsigned magnitude = (unsigned)line;
    if (line < 0) {
        __vorn_report("-");
        magnitude = 0u - magnitude;
    }
    __vorn_report(decimal(digits + sizeof digits, magnitude));
    __vorn_report("): assertion failed: ");
    __vorn_report(message != 0 ? message : "");
    __vorn_report("\n");
    abort();
}
