# Cross build for the Windows host: 32-bit console programs made with the
# mingw-w64 tool chain (Debian g++-mingw-w64-i686).  The runtime libraries are
# linked in statically, so a built .exe runs without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORN_MINGW_TRIPLE i686-w64-mingw32)
# The "-posix" flavour of the compiler has std::thread and friends, which the
# test tools use; its thread library is linked in statically below.
find_program(CMAKE_CXX_COMPILER NAMES ${VORN_MINGW_TRIPLE}-g++-posix ${VORN_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${VORN_MINGW_TRIPLE}-gcc-posix ${VORN_MINGW_TRIPLE}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${VORN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A Windows program's main stack is fixed when it is linked; 64 MiB matches
# the limit the driver raises itself to at start-up on POSIX hosts.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,67108864")

# Built programs run under wine on a non-Windows build machine (ctest and the
# test harness use this).
if(NOT CMAKE_HOST_WIN32)
  find_program(VORN_WINE NAMES wine)
  if(VORN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VORN_WINE}")
  endif()
endif()
