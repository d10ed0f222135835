/* The output routines of the C library, on standard output through
 * write.  C for any ARM or Thumb core. */
#include "../internal.h"

int puts(const char *s)
{
    size_t n = strlen(s);
    if (write(1, s, n) != (int)n || write(1, "\n", 1) != 1)
        return -1;
    return 1;
}

int putchar(int c)
{
    unsigned char byte = (unsigned char)c;
    return write(1, &byte, 1) == 1 ? byte : -1;
}
