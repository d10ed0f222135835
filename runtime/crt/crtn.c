/* The second halves of _init and _fini (see crti.c).  ARMv4T in ARM state
 * returns through bx, since a load of pc does not change state there. */
#if defined(__thumb__)
#define MODE ".thumb\n"
#else
#define MODE ".arm\n"
#endif
#if defined(__thumb__) || __ARM_ARCH >= 5
#define RETURN "pop {r3, pc}\n"
#else
#define RETURN "pop {r3, lr}\n" "bx lr\n"
#endif

__asm__(".pushsection .init,\"ax\",%progbits\n" MODE RETURN ".popsection\n"
        ".pushsection .fini,\"ax\",%progbits\n" MODE RETURN ".popsection\n");
