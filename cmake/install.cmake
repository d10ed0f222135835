# `cmake --install` lays out the tree the driver finds from its own location:
#   bin/vornd
#   lib/vorn/arm-none-eabi/<version>/      start files, libraries, spec files
#   libexec/vorn/arm-none-eabi/<version>/  compilers proper (brekd, ...),
#                                          tallow, ostrel, the linker plug-in
#   arm-none-eabi/bin/                     as, ld, objcopy
#   arm-none-eabi/lib/                     target libraries of the tool chain
# The driver climbs from bin/ to the root and down again by these fixed
# names, so they are spelt here rather than taken from GNUInstallDirs, whose
# libdir may be lib64 or a multiarch directory.  Only the driver is built
# here; the other directories are created empty for the tools that a tool
# chain puts there (see README.md, "Installing").
set(vorn_target "arm-none-eabi")

install(TARGETS vornd RUNTIME DESTINATION bin)
foreach(dir
    "lib/vorn/${vorn_target}/${VORN_VERSION}"
    "libexec/vorn/${vorn_target}/${VORN_VERSION}"
    "${vorn_target}/bin"
    "${vorn_target}/lib")
  install(DIRECTORY DESTINATION "${dir}")
endforeach()
