/* The C library's way out of the program: standard output, standard error
 * and the exit status go to the debugger or emulator through semihosting
 * (qemu-system-arm -semihosting-config enable=on,target=native prints them
 * and exits with the status).  The trap instruction depends on the core:
 * bkpt 0xab on M-profile cores (the "thumb" multilib, built for ARMv6-M),
 * svc 0x123456 in ARM state on the others.  A board without semihosting
 * gives its program its own write and _exit: the linker then takes no
 * member of this file from the library. */
#include "../internal.h"

enum {
    SYS_OPEN = 0x01,
    SYS_WRITE = 0x05,
    SYS_EXIT = 0x18,
    SYS_EXIT_EXTENDED = 0x20,
};

/* Reasons of an exit report. */
enum {
    ADP_Stopped_RunTimeErrorUnknown = 0x20023,
    ADP_Stopped_ApplicationExit = 0x20026,
};

/* Modes of SYS_OPEN for the console ":tt": 4 ("w") is standard output,
 * 8 ("a") standard error. */
enum { CONSOLE_OUT = 4, CONSOLE_ERR = 8 };

static int semihosting_call(int operation, void *argument)
{
    register int r0 __asm__("r0") = operation;
    register void *r1 __asm__("r1") = argument;
#if defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M'
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
#elif defined(__thumb__)
    __asm__ volatile("svc 0xab" : "+r"(r0) : "r"(r1) : "memory");
#else
    __asm__ volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
#endif
    return r0;
}

/* Console handles, opened on first use; -1 until then. */
static int console_handles[2] = {-1, -1};

static int console_handle(int fd)
{
    int *handle = &console_handles[fd - 1];
    if (*handle == -1) {
        static const char name[] = ":tt";
        vorn_u32 block[3] = {(vorn_u32)name, fd == 1 ? CONSOLE_OUT : CONSOLE_ERR,
                             sizeof name - 1};
        *handle = semihosting_call(SYS_OPEN, block);
    }
    return *handle;
}

/* Descriptors 1 and 2 only; anything else fails with -1 (there is no
 * errno: nothing in this runtime sets it). */
int write(int fd, const void *buffer, size_t count)
{
    if (fd != 1 && fd != 2)
        return -1;
    int handle = console_handle(fd);
    if (handle == -1)
        return -1;
    vorn_u32 block[3] = {(vorn_u32)handle, (vorn_u32)buffer, count};
    /* The call returns the number of bytes it did not write. */
    int left = semihosting_call(SYS_WRITE, block);
    if (left < 0 || (size_t)left > count)
        return -1;
    return (int)(count - (size_t)left);
}

void _exit(int status)
{
    vorn_u32 block[2] = {ADP_Stopped_ApplicationExit, (vorn_u32)status};
    semihosting_call(SYS_EXIT_EXTENDED, block);
    /* A host without the extended call: the plain one, which carries a
     * reason only, so success or failure is all that gets through. */
    semihosting_call(SYS_EXIT, (void *)(status == 0 ? ADP_Stopped_ApplicationExit
                                                    : ADP_Stopped_RunTimeErrorUnknown));
    for (;;) {
    }
}
