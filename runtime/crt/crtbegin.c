/* What the link's crtbegin.o holds for a static program of this target:
 * the handle that identifies the program to registration functions
 * (__cxa_atexit and the like take it).  Constructors run from
 * .init_array and unwinding uses .ARM.exidx, so there are no lists to
 * open here.  C for any ARM or Thumb core. */
void *__dso_handle __attribute__((visibility("hidden"))) = 0;
