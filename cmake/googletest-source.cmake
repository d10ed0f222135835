# GoogleTest built from its source tree with the build's own compiler, for
# cross builds where no GoogleTest for the target is installed (Debian ships
# the source as package googletest in /usr/src/googletest).  Provides the
# same GTest::gtest and GTest::gtest_main targets as find_package(GTest).
set(VORN_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree for cross builds")
if(NOT EXISTS "${VORN_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "A cross build of the unit tests needs the GoogleTest sources "
    "(Debian package googletest), or set VORN_GOOGLETEST_SOURCE.")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${VORN_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# The unit tests use GoogleMock's matchers through GTest::gtest_main, as an
# installed GoogleTest puts both headers on the default include path.
target_link_libraries(gtest_main INTERFACE gmock)
# Recent GoogleTest sources name their targets this way themselves.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
