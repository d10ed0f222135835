/* The ends of a program: exit runs the destructors and reports the status,
 * abort reports failure at once.  C for any ARM or Thumb core. */
#include "../internal.h"

void exit(int status)
{
    /* A destructor that calls exit ends the program at once. */
    static int exiting;
    if (!exiting) {
        exiting = 1;
        __vorn_run_finalizers();
    }
    _exit(status);
}

void abort(void)
{
    _exit(VORN_STATUS_ABORT);
}

void __vorn_report(const char *text)
{
    write(2, text, strlen(text));
}
