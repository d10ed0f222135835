/* Constructors and destructors of a static program: the arrays the
 * linker script bounds (ld's built-in script and the board scripts both
 * define these symbols) and the _init and _fini functions that crti.o
 * and crtn.o frame.  C for any ARM or Thumb core. */
#include "../internal.h"

typedef void (*vorn_hook)(void);

extern vorn_hook __preinit_array_start[] __attribute__((weak));
extern vorn_hook __preinit_array_end[] __attribute__((weak));
extern vorn_hook __init_array_start[] __attribute__((weak));
extern vorn_hook __init_array_end[] __attribute__((weak));
extern vorn_hook __fini_array_start[] __attribute__((weak));
extern vorn_hook __fini_array_end[] __attribute__((weak));

void _init(void);
void _fini(void);

void __vorn_run_initializers(void)
{
    for (vorn_hook *hook = __preinit_array_start; hook < __preinit_array_end; ++hook)
        (*hook)();
    _init();
    for (vorn_hook *hook = __init_array_start; hook < __init_array_end; ++hook)
        (*hook)();
}

void __vorn_run_finalizers(void)
{
    for (vorn_hook *hook = __fini_array_end; hook > __fini_array_start;)
        (*--hook)();
    _fini();
}
