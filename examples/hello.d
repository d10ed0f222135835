// The bundled example: a D program for a bare-metal ARM board that greets
// through the C library's output (semihosting under a simulator).
module hello;

import core.stdc.stdio : printf;

extern (C) int main()
{
    printf("Hello from vornd!\n");
    return 0;
}
