/* Memory of the ARM MPS2 boards AN385 (Cortex-M3) and AN386 (Cortex-M4):
 * 4 MiB of SSRAM at 0 that holds the program as flash would (the vector
 * table first: the core starts from it), 4 MiB of SSRAM at 0x20000000 for
 * data and the stack, which grows down from the top.  The board spec
 * files name this script unless the link is given one with -T.
 *
 * Symbols for the start-up code (boards/mps2-start.c):
 *   __data_load              where .data and .tdata are stored in flash
 *   __data_start, __data_end their place in RAM, to be copied there
 *   __bss_start__, __bss_end__  RAM to be cleared: .tbss, then .bss
 *   __vorn_tls_thread_pointer  the thread pointer: ARM's layout puts an
 *                            8-byte control block (aligned as the block
 *                            of variables is) before the variables
 *   __stack_top              the initial stack pointer
 * and the constructor arrays that __vorn_run_initializers walks. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 4M
}

ENTRY(_start)

SECTIONS
{
  .text :
  {
    KEEP(*(.vectors))
    *(.text .text.*)
    KEEP(*(.init))
    KEEP(*(.fini))
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > FLASH

  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > FLASH
  .ARM.exidx :
  {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > FLASH
  .eh_frame : { KEEP(*(.eh_frame)) } > FLASH

  .preinit_array :
  {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
  } > FLASH
  .init_array :
  {
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    PROVIDE_HIDDEN(__init_array_end = .);
  } > FLASH
  .fini_array :
  {
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*)))
    KEEP(*(.fini_array .dtors))
    PROVIDE_HIDDEN(__fini_array_end = .);
  } > FLASH

  .data :
  {
    . = ALIGN(8);
    __data_start = .;
    *(.data .data.*)
  } > RAM AT > FLASH
  __data_load = LOADADDR(.data);

  /* The thread-local block: initialised variables, copied with .data,
   * then the zero-initialised ones, which get room of their own here so
   * that nothing else lands on them. */
  .tdata :
  {
    __tls_start = .;
    *(.tdata .tdata.* .gnu.linkonce.td.*)
  } > RAM AT > FLASH
  __data_end = .;
  .tbss (NOLOAD) :
  {
    __bss_start__ = .;
    *(.tbss .tbss.* .gnu.linkonce.tb.*)
    *(.tcommon)
  } > RAM
  __vorn_tls_thread_pointer = __tls_start - ALIGN(8, MAX(ALIGNOF(.tdata), ALIGNOF(.tbss)));

  /* Placed by hand behind .tbss: a region's next free address does not
   * move past a thread-local section. */
  .bss ADDR(.tbss) + SIZEOF(.tbss) (NOLOAD) :
  {
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end__ = .;
  } > RAM
  __end__ = .;
  end = .;

  __stack_top = ORIGIN(RAM) + LENGTH(RAM);

  .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
}
