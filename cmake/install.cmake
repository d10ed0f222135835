# `cmake --install` lays out the tree the driver finds from its own location:
#   bin/vornd
#   lib/vorn/arm-none-eabi/<version>/      start files, libraries, spec files
#   libexec/vorn/arm-none-eabi/<version>/  compilers proper (brekd, ...),
#                                          tallow, ostrel, the linker plug-in
#   arm-none-eabi/bin/                     as, ld, objcopy
#   arm-none-eabi/lib/                     target libraries of the tool chain
# The driver climbs from bin/ to the root and down again by these fixed
# names, so they are spelt here rather than taken from GNUInstallDirs, whose
# libdir may be lib64 or a multiarch directory.  The driver and the compilers
# proper are built here; the other directories are created empty for the
# tools that a tool chain puts there (see README.md, "Installing").
set(vorn_target "arm-none-eabi")

install(TARGETS vornd RUNTIME DESTINATION bin)
# The compilers proper over ldc2 and clang (backends/).
install(TARGETS ${VORN_BACKEND_TARGETS}
  RUNTIME DESTINATION "libexec/vorn/${vorn_target}/${VORN_VERSION}")
foreach(dir
    "lib/vorn/${vorn_target}/${VORN_VERSION}"
    "libexec/vorn/${vorn_target}/${VORN_VERSION}"
    "${vorn_target}/bin"
    "${vorn_target}/lib")
  install(DIRECTORY DESTINATION "${dir}")
endforeach()

# A tree for the Windows host carries no binutils of its own (there is no
# Windows build of them here): its as, ld and objcopy are the forwarder
# (forward/), which runs arm-none-eabi-NAME from VORN_BINUTILS or PATH.
option(VORN_FORWARD_BINUTILS "Install the tool forwarder as the tree's as, ld and objcopy" ${WIN32})
if(VORN_FORWARD_BINUTILS)
  foreach(tool as ld objcopy)
    install(PROGRAMS "$<TARGET_FILE:vorn_forward_tool>" DESTINATION "${vorn_target}/bin"
      RENAME "${tool}${CMAKE_EXECUTABLE_SUFFIX}")
  endforeach()
endif()
# A driver built for another host cannot build the target runtime here; it
# can take the one a native build installed.
set(VORN_TARGET_RUNTIME_FROM "" CACHE PATH
  "A native tree's lib/vorn/arm-none-eabi/<version>/ whose runtime and board files a cross-built tree copies")

# The linker plug-in that the link names by default (linker-plugin/) is
# installed by its own directory.  The target runtime and the boards'
# start-up objects are built by the installed tree's own vornd, back ends
# and binutils (runtime/install-runtime.cmake), so their rule must run after
# every other rule has put its part in: it is deferred to the end of the
# top-level directory, and runs in a CMake process of its own.  It is the
# install component "runtime": `cmake --install BUILD --component
# Unspecified` installs everything else.
function(vorn_install_runtime)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\"
        \"-DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}\"
        \"-DVORN_RUNTIME_SOURCE=${CMAKE_SOURCE_DIR}\"
        \"-DVORN_RUNTIME_WORK=${CMAKE_BINARY_DIR}/runtime-build\"
        \"-DVORN_RUNTIME_EXE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}\"
        \"-DVORN_TARGET_RUNTIME_FROM=${VORN_TARGET_RUNTIME_FROM}\"
        -P \"${CMAKE_SOURCE_DIR}/runtime/install-runtime.cmake\"
      RESULT_VARIABLE vorn_runtime_status)
    if(NOT vorn_runtime_status EQUAL 0)
      message(FATAL_ERROR \"Building the target runtime failed\")
    endif()" COMPONENT runtime)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vorn_install_runtime)
