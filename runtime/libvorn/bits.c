/* Bit counting for cores without a count-leading-zeros instruction
 * (ARMv4T, ARMv6-M), which the compiler calls for D's core.bitop and C's
 * __builtin_clz and __builtin_ctz.  Plain C, so the compiler cannot turn
 * the code into a call of itself; results for a zero argument are
 * undefined, as the callers expect, and given here as the width. */
#include "../internal.h"

int __clzsi2(vorn_u32 v)
{
    int n = 0;
    if (v == 0)
        return 32;
    if ((v & 0xffff0000u) == 0) { n += 16; v <<= 16; }
    if ((v & 0xff000000u) == 0) { n += 8; v <<= 8; }
    if ((v & 0xf0000000u) == 0) { n += 4; v <<= 4; }
    if ((v & 0xc0000000u) == 0) { n += 2; v <<= 2; }
    if ((v & 0x80000000u) == 0) { n += 1; }
    return n;
}

int __ctzsi2(vorn_u32 v)
{
    int n = 0;
    if (v == 0)
        return 32;
    if ((v & 0xffffu) == 0) { n += 16; v >>= 16; }
    if ((v & 0xffu) == 0) { n += 8; v >>= 8; }
    if ((v & 0xfu) == 0) { n += 4; v >>= 4; }
    if ((v & 0x3u) == 0) { n += 2; v >>= 2; }
    if ((v & 0x1u) == 0) { n += 1; }
    return n;
}

int __clzdi2(vorn_u64 v)
{
    vorn_u32 high = (vorn_u32)(v >> 32);
    return high != 0 ? __clzsi2(high) : 32 + __clzsi2((vorn_u32)v);
}

int __ctzdi2(vorn_u64 v)
{
    vorn_u32 low = (vorn_u32)v;
    return low != 0 ? __ctzsi2(low) : 32 + __ctzsi2((vorn_u32)(v >> 32));
}
