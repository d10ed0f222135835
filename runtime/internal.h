/* Declarations shared by the target runtime's sources: the start files
 * (crt/), the C library (libc/) and the support routines (libvorn/).
 *
 * The runtime is built once per multilib directory, for the architecture
 * named in multilibs.txt: ARMv4T in ARM state for ".", ARMv6-M in Thumb
 * state for "thumb" (so the same code runs on every M-profile core),
 * ARMv6K in ARM state with hardware floating point for "armv6k/fpu".  The
 * C sources are written for the oldest of these, ARMv4T and ARMv6-M: no
 * division instruction, no unaligned access, no wide multiply on ARMv6-M.
 * Inline assembler keeps to what the Thumb-1 and the ARM instruction sets
 * share in unified syntax, or says which one it assumes. */
#ifndef VORN_RUNTIME_INTERNAL_H
#define VORN_RUNTIME_INTERNAL_H

#if defined(__ARMEB__) || defined(__BIG_ENDIAN__)
#error "the runtime assumes a little-endian target (the multilibs are little-endian)"
#endif

typedef __SIZE_TYPE__ size_t;
typedef unsigned int vorn_u32;
typedef unsigned long long vorn_u64;
typedef long long vorn_i64;

/* The return of a function that restores r4 from the stack: ARMv4T in ARM
 * state does not change state on a load of pc, so it returns through bx. */
#if defined(__thumb__) || __ARM_ARCH >= 5
#define VORN_POP_R4_RETURN "pop {r4, pc}\n"
#else
#define VORN_POP_R4_RETURN "pop {r4, lr}\n" "bx lr\n"
#endif

/* Exit statuses of the runtime's own failures, as a POSIX shell shows a
 * host program ended by the corresponding signal: 128 + SIGABRT for
 * abort and failed assertions, 128 + SIGFPE for division by zero. */
#define VORN_STATUS_ABORT 134
#define VORN_STATUS_DIVIDE_BY_ZERO 136

/* libc */
int write(int fd, const void *buffer, size_t count);
void exit(int status) __attribute__((noreturn));
void _exit(int status) __attribute__((noreturn));
void abort(void) __attribute__((noreturn));
size_t strlen(const char *s);
void *memcpy(void *dest, const void *src, size_t n);
void *memset(void *dest, int c, size_t n);

/* Writes a text to standard error: the runtime's own messages. */
void __vorn_report(const char *text);
/* Runs the constructors: .preinit_array, _init, .init_array. */
void __vorn_run_initializers(void);
/* Runs the destructors: .fini_array in reverse, then _fini. */
void __vorn_run_finalizers(void);

/* libvorn: the thread pointer that __aeabi_read_tp returns.  A program
 * has one thread; start-up points this at its block of thread-local
 * variables. */
extern void *__vorn_thread_pointer;

int main(int argc, char **argv);

#endif
