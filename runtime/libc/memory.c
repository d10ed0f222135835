/* The memory routines of the C library and their run-time ABI forms
 * (__aeabi_memcpy and the rest), which compilers for this target call for
 * block copies and clears.  C for ARMv4T (ARM state) and ARMv6-M (Thumb):
 * neither allows unaligned word access, so words are used only when both
 * addresses are word-aligned.  Built with -ffreestanding, so the compiler
 * does not turn these loops back into calls of themselves. */
#include "../internal.h"

#define WORD_MASK (sizeof(vorn_u32) - 1)

void *memcpy(void *dest, const void *src, size_t n)
{
    unsigned char *d = dest;
    const unsigned char *s = src;
    if ((((vorn_u32)d | (vorn_u32)s) & WORD_MASK) == 0) {
        for (; n >= sizeof(vorn_u32); n -= sizeof(vorn_u32)) {
            *(vorn_u32 *)(void *)d = *(const vorn_u32 *)(const void *)s;
            d += sizeof(vorn_u32);
            s += sizeof(vorn_u32);
        }
    }
    while (n-- != 0)
        *d++ = *s++;
    return dest;
}

void *memmove(void *dest, const void *src, size_t n)
{
    unsigned char *d = dest;
    const unsigned char *s = src;
    if (d <= s || d >= s + n)
        return memcpy(dest, src, n);
    /* Overlapping with the destination above: copy from the end. */
    d += n;
    s += n;
    while (n-- != 0)
        *--d = *--s;
    return dest;
}

void *memset(void *dest, int c, size_t n)
{
    unsigned char *d = dest;
    unsigned char byte = (unsigned char)c;
    for (; n != 0 && ((vorn_u32)d & WORD_MASK) != 0; --n)
        *d++ = byte;
    vorn_u32 word = byte * 0x01010101u;
    for (; n >= sizeof(vorn_u32); n -= sizeof(vorn_u32)) {
        *(vorn_u32 *)(void *)d = word;
        d += sizeof(vorn_u32);
    }
    while (n-- != 0)
        *d++ = byte;
    return dest;
}

int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *x = a;
    const unsigned char *y = b;
    for (; n != 0; --n, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}

void *memchr(const void *s, int c, size_t n)
{
    const unsigned char *p = s;
    for (; n != 0; --n, ++p) {
        if (*p == (unsigned char)c)
            return (void *)p;
    }
    return 0;
}

/* The run-time ABI forms.  __aeabi_memset takes the count before the
 * value, and the memclr forms have no value; the 4 and 8 forms promise
 * aligned addresses, which memcpy and memset find out for themselves. */
void __aeabi_memcpy(void *dest, const void *src, size_t n) { memcpy(dest, src, n); }
void __aeabi_memcpy4(void *dest, const void *src, size_t n) __attribute__((alias("__aeabi_memcpy")));
void __aeabi_memcpy8(void *dest, const void *src, size_t n) __attribute__((alias("__aeabi_memcpy")));

void __aeabi_memmove(void *dest, const void *src, size_t n) { memmove(dest, src, n); }
void __aeabi_memmove4(void *dest, const void *src, size_t n) __attribute__((alias("__aeabi_memmove")));
void __aeabi_memmove8(void *dest, const void *src, size_t n) __attribute__((alias("__aeabi_memmove")));

void __aeabi_memset(void *dest, size_t n, int c) { memset(dest, c, n); }
void __aeabi_memset4(void *dest, size_t n, int c) __attribute__((alias("__aeabi_memset")));
void __aeabi_memset8(void *dest, size_t n, int c) __attribute__((alias("__aeabi_memset")));

void __aeabi_memclr(void *dest, size_t n) { memset(dest, 0, n); }
void __aeabi_memclr4(void *dest, size_t n) __attribute__((alias("__aeabi_memclr")));
void __aeabi_memclr8(void *dest, size_t n) __attribute__((alias("__aeabi_memclr")));
