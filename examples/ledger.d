// The bundled example: a betterC D program for the MPS2 AN385 board
// (Cortex-M3), built and run by scripts/demo:
//     vornd -specs=mps2-an385.specs -O2 examples/ledger.d examples/crc32.c -o ledger.elf
//     qemu-system-arm -M mps2-an385 -nographic \
//         -semihosting-config enable=on,target=native -kernel ledger.elf
// It keeps amounts of money as 64-bit numbers of cents, prints them
// through write (the runtime sends standard output to the emulator), asks
// a C function for a checksum, and returns the number of accounts as its
// exit status.
module ledger;

extern (C) int write(int fd, const(void)* buffer, size_t count);
extern (C) uint crc32(const(ubyte)* data, size_t length);  // crc32.c

struct Account
{
    string owner;
    ulong cents;
}

// The largest of some values, whatever their type.
T largest(T)(const(T)[] values)
{
    T best = values[0];
    foreach (value; values[1 .. $])
    {
        if (value > best)
            best = value;
    }
    return best;
}

void print(const(char)[] text)
{
    write(1, text.ptr, text.length);
}

// 64-bit division and remainder: the runtime's __aeabi_uldivmod.
void printNumber(ulong value, size_t width = 0)
{
    char[20] digits;
    size_t start = digits.length;
    do
    {
        digits[--start] = cast(char)('0' + value % 10);
        value /= 10;
    }
    while (value != 0);
    while (digits.length - start < width)
        digits[--start] = '0';
    print(digits[start .. $]);
}

void printMoney(ulong cents)
{
    printNumber(cents / 100);
    print(".");
    printNumber(cents % 100, 2);
}

extern (C) int main()
{
    static immutable Account[3] accounts = [
        Account("alice", 1_234_567_890_123),
        Account("bob", 4_200),
        Account("carol", 98_765_432_101),
    ];

    ulong total;
    ulong[accounts.length] balances;
    foreach (i, ref account; accounts)
    {
        print(account.owner);
        print(": ");
        printMoney(account.cents);
        print("\n");
        total += account.cents;
        balances[i] = account.cents;
    }
    print("total: ");
    printMoney(total);
    print("\nlargest: ");
    printMoney(largest(balances[]));

    immutable text = "vornd";
    print("\ncrc32(\"vornd\"): ");
    printNumber(crc32(cast(const(ubyte)*) text.ptr, text.length));
    print("\n");
    return cast(int) accounts.length;
}
