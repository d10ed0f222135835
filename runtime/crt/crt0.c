/* The program's entry point when nothing else provides one: _start is
 * weak, so a board's start-up object (see boards/) or the program's own
 * _start replaces it.  It takes the stack from the linker script's _stack
 * when there is one (ld's built-in script puts it at 0x80000) and keeps
 * the one it was given otherwise, clears .bss, sets up the thread pointer,
 * runs the constructors and main, and passes main's result to exit.
 * Thread-local variables: ld's built-in script gives .tbss no room of its
 * own, so a program that has some needs a script that does (the board
 * scripts do).  The assembler is common to Thumb-1 and ARM. */
#include "../internal.h"

extern char _stack[] __attribute__((weak));
extern char __bss_start__[] __attribute__((weak));
extern char __bss_end__[] __attribute__((weak));
extern char __tdata_start[] __attribute__((weak));

void __vorn_crt0_main(void) __attribute__((noreturn, used));

void __vorn_crt0_main(void)
{
    if (__bss_end__ > __bss_start__)
        memset(__bss_start__, 0, (size_t)(__bss_end__ - __bss_start__));
    /* The thread control block of ARM's TLS layout, 8 bytes, comes
     * before the variables. */
    if (__tdata_start != 0)
        __vorn_thread_pointer = __tdata_start - 8;
    __vorn_run_initializers();
    exit(main(0, 0));
}

__attribute__((weak, naked)) void _start(void)
{
    __asm__(".weak _stack\n"
            "ldr r0, 1f\n"
            "cmp r0, #0\n"
            "beq 2f\n"
            "mov sp, r0\n"
            "2: bl __vorn_crt0_main\n"
            ".p2align 2\n"
            "1: .word _stack\n");
}
