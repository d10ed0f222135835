// What every fuzz target shares: a scratch directory that is the working and
// the temporary directory, guards against starting processes and writing
// outside it, and the exit hook that turns the driver's exits into throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Thrown by the exit hook instead of ending the process: a fatal or internal
// error is a normal end of one input.
struct fuzz_exit {
  int status;
};

// Once, from LLVMFuzzerInitialize: makes the scratch directory (removed at
// exit), points TMPDIR, TMP and TEMP at it, makes it the working directory
// and installs the exit hook.  Corpus and artifact paths given to the fuzzer
// must therefore be absolute.  Writes under -artifact_prefix= and
// -exact_artifact_path= stay allowed.
void fuzz_setup(int* argc, char*** argv);

// The scratch directory, without a trailing '/'.
const std::string& fuzz_scratch();

// Writes DATA to NAME inside the scratch directory.
void write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size);

// Runs one input's work with the write guard armed; a fuzz_exit thrown by the
// driver ends it quietly.  Gives the exit status, or -1 when it returned.
template <class F>
int run_guarded(F&& work);

// ---- Internals of run_guarded ---------------------------------------------------

void fuzz_guard_arm(bool armed);

template <class F>
int run_guarded(F&& work) {
  fuzz_guard_arm(true);
  int status = -1;
  try {
    work();
  } catch (const fuzz_exit& e) {
    status = e.status;
  }
  fuzz_guard_arm(false);
  return status;
}

// Stops the fuzzer with a message when a property of the code does not hold.
[[noreturn]] void fuzz_fail(std::string_view what);
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzz_fail(#cond))
