/* The string routines of the C library.  Plain byte loops: C for any
 * ARM or Thumb core, no unaligned access. */
#include "../internal.h"

/* Measures, compares, copies and searches zero-terminated strings a byte at a time; only the
   routines that take a count are bounded, so elsewhere the caller guarantees the terminator and
   the room. */
size_t strlen(const char *s)
{
    const char *p = s;
    while (*p != '\0')
        ++p;
    return (size_t)(p - s);
}

size_t strnlen(const char *s, size_t limit)
{
    size_t n = 0;
    /* The limit is tested first, so s[limit] is never read. */
    while (n < limit && s[n] != '\0')
        ++n;
    return n;
}

int strcmp(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    /* Bytes compare as unsigned, so 0x80 sorts above 0x7f even where char is signed. */
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

int strncmp(const char *a, const char *b, size_t n)
{
    for (; n != 0; --n, ++a, ++b) {
        if (*a != *b || *a == '\0')
            return (int)(unsigned char)*a - (int)(unsigned char)*b;
    }
    return 0;
}

char *strcpy(char *dest, const char *src)
{
    char *d = dest;
    while ((*d++ = *src++) != '\0') {
    }
    return dest;
}

char *strncpy(char *dest, const char *src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dest[i] = src[i];
    /* Zeros fill what is left; a source of n or more characters leaves dest unterminated. */
    for (; i < n; ++i)
        dest[i] = '\0';
    return dest;
}

char *strcat(char *dest, const char *src)
{
    strcpy(dest + strlen(dest), src);
    return dest;
}

char *strchr(const char *s, int c)
{
    for (;; ++s) {
        /* Matching before the end test lets a c of 0 find the terminator. */
        if (*s == (char)c)
            return (char *)s;
        if (*s == '\0')
            return 0;
    }
}

char *strrchr(const char *s, int c)
{
    const char *found = 0;
    for (;; ++s) {
        /* Later matches replace earlier ones: '/' in "a/b/c" yields index 3. */
        if (*s == (char)c)
            found = s;
        if (*s == '\0')
            return (char *)found;
    }
}
