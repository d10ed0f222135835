/* 32-bit division and modulo of the run-time ABI.  ARMv4T, ARMv6-M and
 * ARMv6K have no division instruction, so the compiler calls these; they
 * divide by shifting and subtracting, in C for any ARM or Thumb core.
 * The divmod forms return the quotient in r0 and the remainder in r1:
 * on this little-endian target that is a 64-bit result with the quotient
 * in its low half. */
#include "../internal.h"

/* Division by zero: a program may define its own __aeabi_idiv0 (whose
 * result then becomes the quotient); by default the program ends with a
 * message, as a host program ends on SIGFPE. */
__attribute__((weak)) int __aeabi_idiv0(int value)
{
    (void)value;
    __vorn_report("integer division by zero\n");
    _exit(VORN_STATUS_DIVIDE_BY_ZERO);
}

static vorn_u32 unsigned_divide(vorn_u32 n, vorn_u32 d, vorn_u32 *remainder)
{
    vorn_u32 quotient = 0;
    vorn_u32 bit = 1;
    /* Line the divisor up under the dividend's top bit, then take it away
     * wherever it fits, one bit of the quotient per step. */
    while (d < n && (d & 0x80000000u) == 0) {
        d <<= 1;
        bit <<= 1;
    }
    while (bit != 0) {
        if (n >= d) {
            n -= d;
            quotient |= bit;
        }
        d >>= 1;
        bit >>= 1;
    }
    *remainder = n;
    return quotient;
}

static vorn_u64 pack(vorn_u32 quotient, vorn_u32 remainder)
{
    return ((vorn_u64)remainder << 32) | quotient;
}

vorn_u32 __aeabi_uidiv(vorn_u32 n, vorn_u32 d)
{
    if (d == 0)
        return (vorn_u32)__aeabi_idiv0(n == 0 ? 0 : -1);
    vorn_u32 remainder;
    return unsigned_divide(n, d, &remainder);
}

vorn_u64 __aeabi_uidivmod(vorn_u32 n, vorn_u32 d)
{
    if (d == 0)
        return pack((vorn_u32)__aeabi_idiv0(n == 0 ? 0 : -1), n);
    vorn_u32 remainder;
    vorn_u32 quotient = unsigned_divide(n, d, &remainder);
    return pack(quotient, remainder);
}

/* Signed forms: the quotient rounds towards zero, the remainder takes the
 * dividend's sign.  Magnitudes are unsigned, so INT_MIN is no special
 * case. */
static vorn_u32 magnitude(int v)
{
    return v < 0 ? 0u - (vorn_u32)v : (vorn_u32)v;
}

int __aeabi_idiv(int n, int d)
{
    if (d == 0)
        return __aeabi_idiv0(n == 0 ? 0 : n > 0 ? 0x7fffffff : (int)0x80000000u);
    vorn_u32 remainder;
    vorn_u32 quotient = unsigned_divide(magnitude(n), magnitude(d), &remainder);
    return (int)((n < 0) != (d < 0) ? 0u - quotient : quotient);
}

vorn_u64 __aeabi_idivmod(int n, int d)
{
    if (d == 0)
        return pack((vorn_u32)__aeabi_idiv0(n == 0 ? 0 : n > 0 ? 0x7fffffff : (int)0x80000000u),
                    (vorn_u32)n);
    vorn_u32 remainder;
    vorn_u32 quotient = unsigned_divide(magnitude(n), magnitude(d), &remainder);
    if ((n < 0) != (d < 0))
        quotient = 0u - quotient;
    if (n < 0)
        remainder = 0u - remainder;
    return pack(quotient, remainder);
}
