/* Start-up of the ARM MPS2 boards (AN385: Cortex-M3, AN386: Cortex-M4),
 * built once per board for its core in Thumb state; the board's spec file
 * links it before the program.  The core starts by loading the stack
 * pointer and the reset handler, _start, from the vector table at address
 * 0 (mps2.ld puts it there).  _start copies .data (and the thread-local
 * .tdata) from flash to RAM, clears .bss (and .tbss), points the thread
 * pointer at the thread-local block, switches the FPU on where the board
 * has one, runs the constructors, calls main and passes its result to
 * exit, which reports it to the emulator through semihosting.  Its
 * _start replaces the weak one of crt0.o. */
#include "../runtime/internal.h"

/* Symbols of mps2.ld. */
extern char __stack_top[];
extern const char __data_load[];
extern char __data_start[], __data_end[];
extern char __bss_start__[], __bss_end__[];
extern char __vorn_tls_thread_pointer[];

void _start(void) __attribute__((noreturn));

void _start(void)
{
    memcpy(__data_start, __data_load, (size_t)(__data_end - __data_start));
    memset(__bss_start__, 0, (size_t)(__bss_end__ - __bss_start__));
    __vorn_thread_pointer = __vorn_tls_thread_pointer;
#if defined(VORN_BOARD_FPU)
    /* Full access to coprocessors 10 and 11 (the FPU) in CPACR, then the
     * barriers that make later floating-point instructions see it. */
    *(volatile vorn_u32 *)0xE000ED88u |= 0xFu << 20;
    __asm__ volatile("dsb\n"
                     "isb" ::: "memory");
#endif
    __vorn_run_initializers();
    exit(main(0, 0));
}

/* A fault or an interrupt nobody handles ends the program with a message
 * and a status, rather than hanging the emulator.  The exception number
 * comes from IPSR. */
static void unhandled_exception(void) __attribute__((noreturn));
static void unhandled_exception(void)
{
    vorn_u32 ipsr;
    __asm__ volatile("mrs %0, ipsr" : "=r"(ipsr));
    static const char *const names[] = {
        "exception", "reset", "NMI", "hard fault", "memory management fault", "bus fault",
        "usage fault",
    };
    ipsr &= 0x1ffu;
    __vorn_report("unhandled ");
    __vorn_report(ipsr < sizeof names / sizeof names[0] ? names[ipsr] : "interrupt");
    __vorn_report("\n");
    /* 128 + SIGSEGV for faults, as a host shell shows a crashed program. */
    _exit(ipsr >= 3 && ipsr <= 6 ? 139 : VORN_STATUS_ABORT);
}

/* Every handler is weak, so a program defines the ones it needs by name. */
#define HANDLER(name) void name(void) __attribute__((weak, alias("unhandled_exception")));
HANDLER(NMI_Handler)
HANDLER(HardFault_Handler)
HANDLER(MemManage_Handler)
HANDLER(BusFault_Handler)
HANDLER(UsageFault_Handler)
HANDLER(SVC_Handler)
HANDLER(DebugMon_Handler)
HANDLER(PendSV_Handler)
HANDLER(SysTick_Handler)
HANDLER(IRQ_Handler)

typedef void (*vector)(void);

/* The 16 system exceptions and the board's 32 interrupts (all routed to
 * IRQ_Handler, which can read IPSR to tell them apart). */
__attribute__((section(".vectors"), used)) static const vector vector_table[16 + 32] = {
    (vector)(void *)__stack_top,
    _start,
    NMI_Handler,
    HardFault_Handler,
    MemManage_Handler,
    BusFault_Handler,
    UsageFault_Handler,
    0,
    0,
    0,
    0,
    SVC_Handler,
    DebugMon_Handler,
    0,
    PendSV_Handler,
    SysTick_Handler,
    [16 ... 47] = IRQ_Handler,
};
