/* The personality routines that the unwinding tables (.ARM.exidx) of any
 * function that may unwind name.  A betterC program never unwinds, so
 * nothing calls them; the linker needs them defined.  Should an unwinder
 * reach one anyway, the program ends as abort ends it.  They are weak, so
 * a real unwinding library linked in replaces them.  C for any ARM or
 * Thumb core. */
#include "../internal.h"

static void no_unwinding(void) __attribute__((noreturn));
static void no_unwinding(void)
{
    __vorn_report("exception unwinding is not supported by this runtime\n");
    abort();
}

__attribute__((weak)) int __aeabi_unwind_cpp_pr0(int state, void *block, void *context)
{
    (void)state, (void)block, (void)context;
    no_unwinding();
}

__attribute__((weak)) int __aeabi_unwind_cpp_pr1(int state, void *block, void *context)
{
    (void)state, (void)block, (void)context;
    no_unwinding();
}

__attribute__((weak)) int __aeabi_unwind_cpp_pr2(int state, void *block, void *context)
{
    (void)state, (void)block, (void)context;
    no_unwinding();
}
