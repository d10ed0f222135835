// The scratch directory, the exit hook and the checks of fuzz_support.h.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "sandbox.h"

namespace {

// Absolute and free of symbolic links once fuzz_setup has run; empty before that.
std::string scratch_dir;

[[noreturn]] void throw_exit(int status) { throw fuzz_exit{status}; }

void remove_scratch() {
  // The exit can come while armed, and an armed unlinkat refuses removals relative to a directory
  // descriptor, even inside the scratch tree.
  sandbox_arm(false);
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir, ignored);
}

// The fuzzer's own output files, named on its command line.
void allow_artifact_paths(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    for (std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      if (arg.substr(0, flag.size()) == flag) sandbox_allow_prefix(std::string(arg.substr(flag.size())));
    }
  }
}

}  // namespace

void fuzz_setup(int* argc, char*** argv) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorn-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  // Resolving links makes this agree with what getcwd reports: the sandbox compares names as text
  // and builds relative ones from getcwd.
  scratch_dir = std::filesystem::canonical(pattern).string();
  std::atexit(remove_scratch);
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) setenv(name, scratch_dir.c_str(), 1);
  if (chdir(scratch_dir.c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
  sandbox_set_scratch(scratch_dir);
  // Comes after chdir, so a relative prefix resolves inside the scratch directory.
  if (argc != nullptr && argv != nullptr) allow_artifact_paths(*argc, *argv);
  set_exit_hook(throw_exit);
}

const std::string& fuzz_scratch() { return scratch_dir; }

void write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_dir + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // An empty input skips fwrite and leaves an empty file; fclose is checked because buffered data
  // may fail only there.
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

void fuzz_guard_arm(bool armed) { sandbox_arm(armed); }

void fuzz_fail(std::string_view what) {
  // The abort comes in mid-input, so the guard must be off for writes the fuzzer makes while
  // handling it.
  sandbox_arm(false);
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}
