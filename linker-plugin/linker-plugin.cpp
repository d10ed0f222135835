// The linker plug-in libquorn-0.dll of the installation tree.  The link
// command names a plug-in whenever link-time optimisation is not switched
// off (-fno-use-linker-plugin, -fno-lto), and a missing one is a fatal
// error of the driver; this tool chain has no link-time optimiser, so the
// plug-in the tree carries accepts every option and claims no file, and
// the real linker goes on as if none were named.
//
// The linker calls `onload` with its transfer vector; 0 is "ok".
extern "C" int onload(void* /*transfer_vector*/) { return 0; }
