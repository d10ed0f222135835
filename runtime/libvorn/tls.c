/* Thread-local variables (every D module-level variable that is not
 * __gshared) are reached through the thread pointer, which the compiler
 * asks __aeabi_read_tp for.  The ABI lets it change r0 only, hence
 * assembler: a load of the pointer that start-up stored.  The instructions
 * are common to Thumb-1 (ARMv6-M) and ARM (ARMv4T; bx returns to either
 * state). */
#include "../internal.h"

void *__vorn_thread_pointer;

__attribute__((naked)) void __aeabi_read_tp(void)
{
    __asm__("ldr r0, 1f\n"
            "ldr r0, [r0]\n"
            "bx lr\n"
            ".p2align 2\n"
            "1: .word __vorn_thread_pointer\n");
}
