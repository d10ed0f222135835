# Run by `cmake --install` after everything else is in the tree (see
# cmake/install.cmake): builds the target runtime and the boards' start-up
# objects with the INSTALLED tree's own vornd, so its back ends and the
# target's binutils compile them exactly as they compile a user's program.
#
#   1. The tool directory gets the target's binutils (as, ld, objcopy) as
#      links to the arm-none-eabi-* programs on PATH, where it has none.
#   2. For every directory `vornd -print-multi-lib` lists, the sources of
#      crt/, libc/ and libvorn/ are compiled with the switches that
#      runtime/multilibs.txt gives that directory, into
#      lib/vorn/<target>/<version>/<directory>/: the start files crt0.o,
#      crti.o, crtn.o, crtbegin.o, crtend.o, the archives libc.a and
#      libvorn.a, and empty archives for the other libraries a link names.
#   3. For every board of boards/boards.txt, its start-up object, its spec
#      file and its linker script go into lib/vorn/<target>/<version>/,
#      where -specs= and the spec file's %s and %T find them.
# Without the pieces this needs (a driver that runs on this machine, the
# compiler proper brek, clang, the target's assembler, linker and
# archiver) the step is skipped with a message saying what is missing, and
# the tree holds the driver and whatever else was installed.
#
# Set by the install rule: VORN_RUNTIME_SOURCE (the source tree),
# VORN_RUNTIME_WORK (a scratch directory of the build tree) and
# VORN_RUNTIME_EXE_SUFFIX (the host's executable suffix); for a driver that
# does not run here, VORN_TARGET_RUNTIME_FROM (a native tree's
# lib/vorn/<target>/<version>/ to copy the runtime and the boards from).

set(tree "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# A prefix relative to the directory `cmake --install` ran in: the driver
# runs in scratch directories, so the tree needs its absolute name.
get_filename_component(tree "${tree}" ABSOLUTE)
set(vornd "${tree}/bin/vornd${VORN_RUNTIME_EXE_SUFFIX}")
set(runtime_dir "${VORN_RUNTIME_SOURCE}/runtime")
set(boards_dir "${VORN_RUNTIME_SOURCE}/boards")

function(skip_runtime reason)
  message(STATUS "Skipping the target runtime and the boards: ${reason}")
  message(STATUS "  (the tree builds no program until they are installed; see README.md, \"Installing\")")
endfunction()

# Runs the installed driver; a failure ends the install with its output.
function(run_vornd out_var)
  execute_process(COMMAND "${vornd}" ${ARGN}
    WORKING_DIRECTORY "${work_dir}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " words "${ARGN}")
    message(FATAL_ERROR "Building the target runtime: vornd ${words}\n"
      "in ${work_dir} failed (${status}):\n${out}${err}")
  endif()
  string(STRIP "${out}" out)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# --- What the build needs -------------------------------------------------
execute_process(COMMAND "${vornd}" -dumpmachine
  RESULT_VARIABLE status OUTPUT_VARIABLE target ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  # The runtime and the boards' files are target code, the same for every
  # host: a tree for another host takes them from a tree built here.
  if(VORN_TARGET_RUNTIME_FROM)
    file(GLOB version_dirs LIST_DIRECTORIES true "${tree}/lib/vorn/*/*")
    if(NOT EXISTS "${VORN_TARGET_RUNTIME_FROM}/thumb/libc.a" OR NOT version_dirs)
      message(FATAL_ERROR "VORN_TARGET_RUNTIME_FROM=${VORN_TARGET_RUNTIME_FROM} holds no "
        "target runtime (thumb/libc.a), or the tree has no lib/vorn/<target>/<version>/")
    endif()
    list(GET version_dirs 0 version_dir)
    file(COPY "${VORN_TARGET_RUNTIME_FROM}/" DESTINATION "${version_dir}")
    message(STATUS "Installing: ${version_dir}/ (the target runtime and the boards, "
      "from ${VORN_TARGET_RUNTIME_FROM})")
    return()
  endif()
  skip_runtime("${vornd} does not run on this machine (a cross-built driver?)")
  return()
endif()
execute_process(COMMAND "${vornd}" -dumpversion
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(libdir "${tree}/lib/vorn/${target}/${version}")
set(libexecdir "${tree}/libexec/vorn/${target}/${version}")
set(tooldir "${tree}/${target}/bin")

# 1. The binutils.  A link to the program found keeps the tree's tool in
# step with the system's package.
file(MAKE_DIRECTORY "${tooldir}")
foreach(tool as ld objcopy)
  if(NOT EXISTS "${tooldir}/${tool}${VORN_RUNTIME_EXE_SUFFIX}")
    find_program(found_${tool} NAMES "${target}-${tool}" NO_CACHE)
    if(found_${tool})
      file(CREATE_LINK "${found_${tool}}" "${tooldir}/${tool}${VORN_RUNTIME_EXE_SUFFIX}" SYMBOLIC)
      message(STATUS "Linking: ${tooldir}/${tool} -> ${found_${tool}}")
    endif()
  endif()
endforeach()
foreach(tool as ld)
  if(NOT EXISTS "${tooldir}/${tool}${VORN_RUNTIME_EXE_SUFFIX}")
    skip_runtime("${target}-${tool} not found on PATH (Debian package binutils-${target}; "
      "scripts/setup installs it)")
    return()
  endif()
endforeach()
find_program(ar NAMES "${target}-ar" NO_CACHE)
if(NOT ar)
  skip_runtime("${target}-ar not found on PATH (Debian package binutils-${target})")
  return()
endif()
if(NOT EXISTS "${libexecdir}/brek${VORN_RUNTIME_EXE_SUFFIX}")
  skip_runtime("the C compiler proper brek is not installed in ${libexecdir}")
  return()
endif()
# brek finds clang as a user's compilation would: VORN_CLANG, else PATH.
if(DEFINED ENV{VORN_CLANG})
  if(NOT EXISTS "$ENV{VORN_CLANG}")
    skip_runtime("VORN_CLANG names $ENV{VORN_CLANG}, which does not exist")
    return()
  endif()
else()
  find_program(clang NAMES clang NO_CACHE)
  if(NOT clang)
    skip_runtime("clang not found on PATH (Debian package clang, or set VORN_CLANG; "
      "scripts/setup installs it)")
    return()
  endif()
endif()

# --- 2. and 3.: the runtime and the boards --------------------------------
file(GLOB crt_sources "${runtime_dir}/crt/*.c")
file(GLOB libc_sources "${runtime_dir}/libc/*.c")
file(GLOB libvorn_sources "${runtime_dir}/libvorn/*.c")
list(SORT crt_sources)
list(SORT libc_sources)
list(SORT libvorn_sources)
# Freestanding: the memory routines must not become calls of themselves.
set(common_switches -O2 -ffreestanding -Wall -Wextra)
# Libraries the default link names that betterC code needs nothing from:
# the D runtime and its companions, the C++ library of a C++ input, -lg of
# a -g link, the board-support library.  Empty archives satisfy them.
set(empty_libraries orvium2 m pthread rt stdc++ corvel g)

file(STRINGS "${runtime_dir}/multilibs.txt" table REGEX "^[^#]")
set(work_dir "${VORN_RUNTIME_WORK}")
file(REMOVE_RECURSE "${work_dir}")
file(MAKE_DIRECTORY "${work_dir}")

# Every compilation is one driver command per directory of objects and
# routine family; they all run at once (execute_process runs its commands
# side by side), each in its own scratch directory (cmake -E chdir), where
# -c leaves one object per source.
set(compile_commands "")
set(compile_names "")
function(add_compilation name dir)
  file(MAKE_DIRECTORY "${dir}")
  set(compile_commands ${compile_commands}
    COMMAND "${CMAKE_COMMAND}" -E chdir "${dir}" "${vornd}" -c ${ARGN} PARENT_SCOPE)
  set(compile_names ${compile_names} "${name}" PARENT_SCOPE)
endfunction()

# 2. The runtime, once per multilib directory.  Lines of
# DIRECTORY;@SWITCH@SWITCH...: the directory is all this needs.
run_vornd(multilibs -print-multi-lib)
string(REGEX REPLACE ";[^\n]*" "" multilibs "${multilibs}")
string(REPLACE "\n" ";" multilibs "${multilibs}")
foreach(dir IN LISTS multilibs)
  set(switches "")
  foreach(row IN LISTS table)
    string(REGEX REPLACE "[ \t]+" ";" row "${row}")
    list(POP_FRONT row row_dir)
    if(row_dir STREQUAL dir)
      set(switches ${row})
    endif()
  endforeach()
  if(NOT switches)
    message(FATAL_ERROR "Building the target runtime: runtime/multilibs.txt names no "
      "architecture for the multilib directory \"${dir}\" that vornd -print-multi-lib lists")
  endif()
  run_vornd(selected ${switches} -print-multi-directory)
  if(NOT selected STREQUAL dir)
    message(FATAL_ERROR "Building the target runtime: the switches runtime/multilibs.txt "
      "gives \"${dir}\" select the multilib directory \"${selected}\"")
  endif()
  string(REPLACE ";" " " shown "${switches}")
  message(STATUS "Building the runtime for the multilib directory ${dir} (${shown})")
  string(REPLACE "/" "_" work_name "multilib-${dir}")
  foreach(family crt libc libvorn)
    add_compilation("${family} of the multilib directory ${dir}"
      "${VORN_RUNTIME_WORK}/${work_name}/${family}"
      ${switches} ${common_switches} ${${family}_sources})
  endforeach()
endforeach()

# 3. The boards' start-up objects.
file(STRINGS "${boards_dir}/boards.txt" boards REGEX "^[^#]")
foreach(row IN LISTS boards)
  string(REGEX REPLACE "[ \t]+" ";" row "${row}")
  list(POP_FRONT row board source script)
  message(STATUS "Building the start-up object of the board ${board}")
  add_compilation("the start-up object of the board ${board}"
    "${VORN_RUNTIME_WORK}/board-${board}" ${row} ${common_switches} "${boards_dir}/${source}")
endforeach()

execute_process(${compile_commands}
  RESULTS_VARIABLE statuses OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(name status IN ZIP_LISTS compile_names statuses)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Building the target runtime: compiling ${name} failed "
      "(${status}); the compilers said:\n${out}${err}")
  endif()
endforeach()

# Installing what was built.
foreach(dir IN LISTS multilibs)
  string(REPLACE "/" "_" work_name "multilib-${dir}")
  set(work_dir "${VORN_RUNTIME_WORK}/${work_name}")
  set(dest "${libdir}/${dir}")
  file(MAKE_DIRECTORY "${dest}")
  foreach(source IN LISTS crt_sources)
    get_filename_component(name "${source}" NAME_WE)
    file(COPY_FILE "${work_dir}/crt/${name}.o" "${dest}/${name}.o")
  endforeach()
  foreach(library c vorn)
    set(members "")
    foreach(source IN LISTS lib${library}_sources)
      get_filename_component(name "${source}" NAME_WE)
      list(APPEND members "${name}.o")
    endforeach()
    file(REMOVE "${dest}/lib${library}.a")
    execute_process(COMMAND "${ar}" rcs "${dest}/lib${library}.a" ${members}
      WORKING_DIRECTORY "${work_dir}/lib${library}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Building the target runtime: ${ar} failed for lib${library}.a")
    endif()
  endforeach()
  foreach(library IN LISTS empty_libraries)
    file(REMOVE "${dest}/lib${library}.a")
    execute_process(COMMAND "${ar}" rcs "${dest}/lib${library}.a" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Building the target runtime: ${ar} failed for lib${library}.a")
    endif()
  endforeach()
  message(STATUS "Installing: ${dest}/ (start files, libc.a, libvorn.a, empty libraries)")
endforeach()
foreach(row IN LISTS boards)
  string(REGEX REPLACE "[ \t]+" ";" row "${row}")
  list(POP_FRONT row board source script)
  get_filename_component(object "${source}" NAME_WE)
  file(COPY_FILE "${VORN_RUNTIME_WORK}/board-${board}/${object}.o" "${libdir}/${board}.o")
  file(COPY_FILE "${boards_dir}/${board}.specs" "${libdir}/${board}.specs")
  file(COPY_FILE "${boards_dir}/${script}" "${libdir}/${script}")
  message(STATUS "Installing: ${libdir}/${board}.specs ${board}.o ${script}")
endforeach()
file(REMOVE_RECURSE "${VORN_RUNTIME_WORK}")
