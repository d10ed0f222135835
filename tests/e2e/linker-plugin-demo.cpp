// The linker plug-in the demo installs as libquorn-0.dll: the link command
// names a plug-in whenever link-time optimisation is not switched off, and
// the real linker loads it.  This one accepts every option and claims no
// file, so the link goes on as if no plug-in were named.
//
// The linker calls `onload` with its transfer vector; 0 is "ok".
extern "C" int onload(void* /*transfer_vector*/) { return 0; }
