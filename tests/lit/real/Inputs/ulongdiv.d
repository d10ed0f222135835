// The acceptance program: ulong division and modulo on the Cortex-M4
// board, calls of the runtime's __aeabi_uldivmod (the operands pass
// through volatile memory, so the optimiser cannot fold them).  Exit
// status 45.
module ulongdiv;

import core.volatile : volatileLoad, volatileStore;

__gshared ulong cell;

ulong opaque(ulong value)
{
    volatileStore(&cell, value);
    return volatileLoad(&cell);
}

extern (C) int main()
{
    ulong total = opaque(9_876_543_210_123);
    ulong parts = opaque(97);
    ulong each = total / parts;       // 101820033094
    ulong left = total % parts;       // 5
    return each == 101_820_033_094 ? cast(int) left + 40 : 1;
}
