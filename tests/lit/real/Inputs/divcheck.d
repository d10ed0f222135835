// Checks the runtime's arithmetic routines against each other and against
// known answers: 32- and 64-bit division and modulo, signed and unsigned
// (truncating towards zero, the remainder taking the dividend's sign), 64-bit
// multiplication and shifts, and count-leading-zeros, over a fixed set of
// edge cases and a pseudo-random stream of operands.  Built for Cortex-M0
// (ARMv6-M), every one of these is a call into the runtime; for Cortex-M3
// and M4 the 32-bit division is the hardware's and the rest still the
// runtime's.  Prints the number of checks, or the first failure, and exits
// with the number of failures.
module divcheck;

import core.bitop : bsr;
import core.volatile : volatileLoad, volatileStore;

extern (C) int write(int fd, const(void)* buffer, size_t count);

int failures;
int checks;

void print(const(char)[] text)
{
    write(1, text.ptr, text.length);
}

void printNumber(ulong value)
{
    char[20] digits;
    size_t start = digits.length;
    do
    {
        digits[--start] = cast(char)('0' + value % 10);
        value /= 10;
    }
    while (value != 0);
    print(digits[start .. $]);
}

void check(bool ok, const(char)[] what, ulong a, ulong b)
{
    ++checks;
    if (ok)
        return;
    if (failures++ == 0)
    {
        print("FAILED: ");
        print(what);
        print(" ");
        printNumber(a);
        print(" ");
        printNumber(b);
        print("\n");
    }
}

// Operands pass through memory the compiler may not reason about, so it
// cannot fold the operations.
__gshared ulong cell;

T opaque(T)(T value)
{
    volatileStore(&cell, cast(ulong) value);
    return cast(T) volatileLoad(&cell);
}

void checkUnsigned64(ulong n, ulong d)
{
    if (d == 0)
        return;
    ulong q = opaque(n) / opaque(d);
    ulong r = opaque(n) % opaque(d);
    check(r < d && q * d + r == n, "ulong /%", n, d);
}

void checkSigned64(long n, long d)
{
    if (d == 0 || (n == long.min && d == -1))
        return;
    long q = opaque(n) / opaque(d);
    long r = opaque(n) % opaque(d);
    bool sign = r == 0 || (r < 0) == (n < 0);
    ulong rm = r < 0 ? -cast(ulong) r : r;
    ulong dm = d < 0 ? -cast(ulong) d : d;
    check(sign && rm < dm && q * d + r == n, "long /%", n, d);
}

void checkUnsigned32(uint n, uint d)
{
    if (d == 0)
        return;
    uint q = opaque(n) / opaque(d);
    uint r = opaque(n) % opaque(d);
    check(r < d && q * d + r == n && cast(ulong) q * d + r == n, "uint /%", n, d);
}

void checkSigned32(int n, int d)
{
    if (d == 0 || (n == int.min && d == -1))
        return;
    int q = opaque(n) / opaque(d);
    int r = opaque(n) % opaque(d);
    bool sign = r == 0 || (r < 0) == (n < 0);
    check(sign && q * d + r == n, "int /%", n, d);
}

void checkShifts(ulong v, uint s)
{
    s &= 63;
    ulong left = opaque(v) << opaque(s);
    ulong right = opaque(v) >> opaque(s);
    long arith = opaque(cast(long) v) >> opaque(s);
    // A shift by s is s shifts by one, which compile to no call.
    ulong l = v, r = v;
    long a = cast(long) v;
    foreach (i; 0 .. s)
    {
        l += l;
        r = (r >> 1);
        a = (a >> 1);
    }
    check(left == l && right == r && arith == a, "shifts", v, s);
}

void checkBits(uint v)
{
    if (v == 0)
        return;
    int top = 31;
    while ((v & (1u << top)) == 0)
        --top;
    check(bsr(opaque(v)) == top, "bsr", v, top);
}

extern (C) int main()
{
    // Known answers.
    check(opaque(0xFFFF_FFFF_FFFF_FFFFUL) / 3 == 0x5555_5555_5555_5555UL, "known", 1, 0);
    check(opaque(1_000_000_000_000UL) % 7 == 1, "known", 2, 0);
    check(opaque(-1_000_000_000_001L) / 1000 == -1_000_000_000L, "known", 3, 0);
    check(opaque(-1_000_000_000_001L) % 1000 == -1, "known", 4, 0);
    check(opaque(0x1234_5678_9ABC_DEF0UL) * 0x0FED_CBA9UL == 0xA3D7_0A3C_5FA7_7C70UL, "known", 5, 0);
    check(opaque(-7) / 2 == -3 && opaque(-7) % 2 == -1 && opaque(7) % -2 == 1, "known", 6, 0);
    check(opaque(0x8000_0000u) / 0xFFFF_FFFFu == 0, "known", 7, 0);
    check(opaque(long.min) / 2 == -0x4000_0000_0000_0000L, "known", 8, 0);

    static immutable ulong[] edges = [
        0, 1, 2, 3, 7, 10, 0xFF, 0xFFFF, 0x7FFF_FFFF, 0x8000_0000, 0xFFFF_FFFF,
        0x1_0000_0000, 0x1_0000_0001, 0x7FFF_FFFF_FFFF_FFFF, 0x8000_0000_0000_0000,
        0xFFFF_FFFF_FFFF_FFFE, 0xFFFF_FFFF_FFFF_FFFF,
    ];
    foreach (n; edges)
    {
        foreach (d; edges)
        {
            checkUnsigned64(n, d);
            checkSigned64(cast(long) n, cast(long) d);
            checkUnsigned32(cast(uint) n, cast(uint) d);
            checkSigned32(cast(int) n, cast(int) d);
        }
    }

    // A 64-bit linear congruential stream, operands of every width.
    ulong state = 0x2545_F491_4F6C_DD1D;
    ulong next()
    {
        state = state * 6_364_136_223_846_793_005UL + 1_442_695_040_888_963_407UL;
        return state;
    }
    foreach (i; 0 .. 2000)
    {
        ulong n = next() >> (next() & 63);
        ulong d = next() >> (next() & 63);
        checkUnsigned64(n, d);
        checkSigned64(cast(long) n, cast(long) d);
        checkUnsigned32(cast(uint) n, cast(uint) d);
        checkSigned32(cast(int) n, cast(int) d);
        checkShifts(n, cast(uint) d);
        checkBits(cast(uint) n);
    }

    printNumber(checks);
    print(" checks, ");
    printNumber(failures);
    print(" failed\n");
    return failures;
}
