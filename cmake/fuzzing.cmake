# VORN_BUILD_FUZZ: every library is built with coverage for libFuzzer and
# with AddressSanitizer and UndefinedBehaviorSanitizer, so a fuzz target
# stops at the first fault anywhere in the driver's code.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VORN_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ "
                      "or use the \"fuzz\" preset")
endif()
set(VORN_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(-fsanitize=fuzzer-no-link ${VORN_FUZZ_SANITIZERS})
add_link_options(${VORN_FUZZ_SANITIZERS})
