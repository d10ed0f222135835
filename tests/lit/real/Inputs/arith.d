// A program of the kinds of code a betterC user writes: a struct, a
// template, loops, 64-bit arithmetic (the runtime's division and modulo),
// thread-local and shared module variables, text written through write,
// and a call of a C function (arith-util.c).  Its output and its exit
// status (42) must be the same at every optimisation level on every core.
module arith;

extern (C) int write(int fd, const(void)* buffer, size_t count);
extern (C) int weigh(int a, int b);  // arith-util.c

struct Pair
{
    int small;
    long big;
}

T sum(T)(const(T)[] values)
{
    T total = 0;
    foreach (v; values)
        total += v;
    return total;
}

int calls;             // thread-local: zero-initialised (.tbss)
int base = 7;          // thread-local: initialised (.tdata)
__gshared int shared_ = 5;

void print(const(char)[] text)
{
    ++calls;
    write(1, text.ptr, text.length);
}

void printSigned(long value)
{
    char[21] digits;
    size_t start = digits.length;
    ulong magnitude = value < 0 ? -cast(ulong) value : value;
    do
    {
        digits[--start] = cast(char)('0' + magnitude % 10);
        magnitude /= 10;
    }
    while (magnitude != 0);
    if (value < 0)
        digits[--start] = '-';
    print(digits[start .. $]);
    print("\n");
}

extern (C) int main()
{
    Pair p = Pair(7, -9_876_543_210);
    long[4] longs = [1_000_000_000_000, -7, 123_456_789, p.big];
    int[5] ints = [1, 2, 3, 4, base];
    printSigned(sum(longs[]));                       // 990246913572
    printSigned(sum(ints[]));                        // 17
    printSigned(p.big / p.small);                    // -1410934744
    printSigned(p.big % p.small);                    // -2
    printSigned(p.big % 1000);                       // -210
    ulong u = 0xFEDC_BA98_7654_3210;
    printSigned(cast(long)(u / 1_000_003));          // 18364703450382
    printSigned(cast(long)(u % 1_000_003));          // 713574
    printSigned(cast(long)(u >> 37) + (1L << 40));   // 1099645248980
    printSigned(weigh(shared_, base));               // 5 * 3 + 7 = 22
    printSigned(calls);                              // 18: two per line before
    return weigh(shared_, base) + calls;             // 22 + 20 = 42
}
