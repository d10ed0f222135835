/* 64-bit division and modulo of the run-time ABI, which the compiler calls
 * for every 64-bit / and % (D's long and ulong).  __aeabi_uldivmod and
 * __aeabi_ldivmod return the quotient in r0:r1 and the remainder in r2:r3,
 * which no C function can do, so each is a short wrapper in assembler
 * around a C routine that returns the remainder through memory.  The
 * wrappers use only instructions that Thumb-1 (ARMv6-M) and ARM (ARMv4T)
 * share; the C divides by shifting and subtracting, with 32-bit words and
 * constant shifts only, so it calls none of the routines it implements. */
#include "../internal.h"

__attribute__((weak)) vorn_i64 __aeabi_ldiv0(vorn_i64 value)
{
    (void)value;
    __vorn_report("integer division by zero\n");
    _exit(VORN_STATUS_DIVIDE_BY_ZERO);
}

vorn_u64 __aeabi_uidivmod(vorn_u32 n, vorn_u32 d);

vorn_u64 __vorn_udivmod64(vorn_u64 n, vorn_u64 d, vorn_u64 *remainder)
{
    if (d == 0) {
        *remainder = n;
        return (vorn_u64)__aeabi_ldiv0(n == 0 ? 0 : -1);
    }
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        vorn_u64 both = __aeabi_uidivmod((vorn_u32)n, (vorn_u32)d);
        *remainder = both >> 32;
        return (vorn_u32)both;
    }
    /* Bit by bit from the top: the partial remainder takes the next bit of
     * the dividend; where the divisor fits, it is taken away and the
     * quotient gets a one. */
    vorn_u64 quotient = 0;
    vorn_u64 partial = 0;
    for (int i = 0; i < 64; ++i) {
        partial = (partial << 1) | (n >> 63);
        n <<= 1;
        quotient <<= 1;
        if (partial >= d) {
            partial -= d;
            quotient |= 1;
        }
    }
    *remainder = partial;
    return quotient;
}

vorn_i64 __vorn_divmod64(vorn_i64 n, vorn_i64 d, vorn_i64 *remainder)
{
    if (d == 0) {
        *remainder = n;
        return __aeabi_ldiv0(n == 0 ? 0 : n > 0 ? 0x7fffffffffffffffLL : (vorn_i64)(1ULL << 63));
    }
    vorn_u64 un = n < 0 ? 0 - (vorn_u64)n : (vorn_u64)n;
    vorn_u64 ud = d < 0 ? 0 - (vorn_u64)d : (vorn_u64)d;
    vorn_u64 ur;
    vorn_u64 uq = __vorn_udivmod64(un, ud, &ur);
    *remainder = (vorn_i64)(n < 0 ? 0 - ur : ur);
    return (vorn_i64)((n < 0) != (d < 0) ? 0 - uq : uq);
}

/* n in r0:r1, d in r2:r3; the C routine's third argument, the address of
 * the remainder, goes on the stack, the remainder below it. */
#define DIVMOD64_WRAPPER(name, routine)                                  \
    __attribute__((naked)) void name(void)                               \
    {                                                                    \
        __asm__("push {r4, lr}\n"                                        \
                "sub sp, sp, #16\n"                                      \
                "add r4, sp, #8\n"                                       \
                "str r4, [sp]\n"                                         \
                "bl " #routine "\n"                                      \
                "ldr r2, [sp, #8]\n"                                     \
                "ldr r3, [sp, #12]\n"                                    \
                "add sp, sp, #16\n" VORN_POP_R4_RETURN);                 \
    }

DIVMOD64_WRAPPER(__aeabi_uldivmod, __vorn_udivmod64)
DIVMOD64_WRAPPER(__aeabi_ldivmod, __vorn_divmod64)
