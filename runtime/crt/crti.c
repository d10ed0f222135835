/* The first halves of _init and _fini: the linker lays the .init (and
 * .fini) sections of all objects end to end, crti.o's first and crtn.o's
 * last, so code that an object puts there runs between this prologue and
 * crtn.o's epilogue.  The instruction set follows the multilib's (a Thumb
 * function for the Thumb multilib). */
#if defined(__thumb__)
#define FUNCTION_START(name) ".thumb\n.p2align 1\n.thumb_func\n" name ":\n"
#else
#define FUNCTION_START(name) ".arm\n.p2align 2\n" name ":\n"
#endif

__asm__(".pushsection .init,\"ax\",%progbits\n"
        ".global _init\n"
        ".type _init, %function\n"
        FUNCTION_START("_init")
        "push {r3, lr}\n"
        ".popsection\n"
        ".pushsection .fini,\"ax\",%progbits\n"
        ".global _fini\n"
        ".type _fini, %function\n"
        FUNCTION_START("_fini")
        "push {r3, lr}\n"
        ".popsection\n");
