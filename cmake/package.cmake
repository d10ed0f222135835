# `cmake --build BUILD --target package` packs the installation tree, as
# `cmake --install` lays it out (driver, back ends, runtime, board files),
# into one archive that works wherever it is unpacked:
#   vorn-<version>-<system>-<arch>.tar.xz   on Linux
#   vorn-<version>-windows-<arch>.zip       for the Windows host (mingw build)
# The archive holds a single top directory of the same name; the driver finds
# everything relative to its own location, so nothing in it names the place
# it was built or packed.
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/LICENSE"
  DESTINATION "share/doc/vorn")

string(TOLOWER "${CMAKE_SYSTEM_NAME}" vorn_package_system)
set(vorn_package_arch "${CMAKE_SYSTEM_PROCESSOR}")
if(NOT vorn_package_arch)
  set(vorn_package_arch "${CMAKE_HOST_SYSTEM_PROCESSOR}")
endif()
string(TOLOWER "${vorn_package_arch}" vorn_package_arch)

set(CPACK_PACKAGE_NAME "vorn")
set(CPACK_PACKAGE_VENDOR "The vornd developers")
set(CPACK_PACKAGE_VERSION "${VORN_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compiler driver for D and the C family, for arm-none-eabi")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(VORN_PACKAGE_NAME "vorn-${VORN_VERSION}-${vorn_package_system}-${vorn_package_arch}")
set(CPACK_PACKAGE_FILE_NAME "${VORN_PACKAGE_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# A tool chain ships its programs without their debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
else()
  set(CPACK_GENERATOR "TXZ")
endif()
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
