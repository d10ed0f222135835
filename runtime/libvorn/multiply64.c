/* 64-bit multiplication of the run-time ABI.  ARMv6-M has no 32x32->64
 * multiply, so its compiler calls __aeabi_lmul; the product is built from
 * 16-bit pieces with 32-bit multiplies only.  C for any ARM or Thumb core. */
#include "../internal.h"

/* The full 64-bit product of two 32-bit words. */
static vorn_u64 wide_multiply(vorn_u32 a, vorn_u32 b)
{
    vorn_u32 a0 = a & 0xffffu, a1 = a >> 16;
    vorn_u32 b0 = b & 0xffffu, b1 = b >> 16;
    vorn_u32 low = a0 * b0;
    vorn_u32 middle1 = a1 * b0;
    vorn_u32 middle2 = a0 * b1;
    vorn_u32 high = a1 * b1;
    vorn_u32 middle = middle1 + (low >> 16);
    /* A carry out of the middle sum belongs at bit 48. */
    vorn_u32 carry = 0;
    middle += middle2;
    if (middle < middle2)
        carry = 0x10000u;
    high += (middle >> 16) + carry;
    low = (low & 0xffffu) | (middle << 16);
    return ((vorn_u64)high << 32) | low;
}

vorn_u64 __aeabi_lmul(vorn_u64 a, vorn_u64 b)
{
    vorn_u32 a_low = (vorn_u32)a, a_high = (vorn_u32)(a >> 32);
    vorn_u32 b_low = (vorn_u32)b, b_high = (vorn_u32)(b >> 32);
    vorn_u64 product = wide_multiply(a_low, b_low);
    vorn_u32 cross = a_low * b_high + a_high * b_low;
    return product + ((vorn_u64)cross << 32);
}
