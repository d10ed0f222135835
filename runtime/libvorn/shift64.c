/* 64-bit shifts of the run-time ABI, on the two 32-bit halves: C for any
 * ARM or Thumb core.  A shift count of 64 or more gives 0 (or the sign for
 * the arithmetic right shift). */
#include "../internal.h"

typedef union {
    vorn_u64 all;
    struct {
        vorn_u32 low, high;
    } half;
} words64;

vorn_u64 __aeabi_llsl(vorn_u64 value, int count)
{
    words64 v = {value};
    unsigned n = (unsigned)count;
    if (n >= 64) {
        v.half.high = 0;
        v.half.low = 0;
    } else if (n >= 32) {
        v.half.high = v.half.low << (n - 32);
        v.half.low = 0;
    } else if (n != 0) {
        v.half.high = (v.half.high << n) | (v.half.low >> (32 - n));
        v.half.low <<= n;
    }
    return v.all;
}

vorn_u64 __aeabi_llsr(vorn_u64 value, int count)
{
    words64 v = {value};
    unsigned n = (unsigned)count;
    if (n >= 64) {
        v.half.low = 0;
        v.half.high = 0;
    } else if (n >= 32) {
        v.half.low = v.half.high >> (n - 32);
        v.half.high = 0;
    } else if (n != 0) {
        v.half.low = (v.half.low >> n) | (v.half.high << (32 - n));
        v.half.high >>= n;
    }
    return v.all;
}

vorn_u64 __aeabi_lasr(vorn_u64 value, int count)
{
    words64 v = {value};
    unsigned n = (unsigned)count;
    vorn_u32 sign = (vorn_u32)((int)v.half.high >> 31);
    if (n >= 64) {
        v.half.low = sign;
        v.half.high = sign;
    } else if (n >= 32) {
        v.half.low = (vorn_u32)((int)v.half.high >> (n - 32));
        v.half.high = sign;
    } else if (n != 0) {
        v.half.low = (v.half.low >> n) | (v.half.high << (32 - n));
        v.half.high = (vorn_u32)((int)v.half.high >> n);
    }
    return v.all;
}
