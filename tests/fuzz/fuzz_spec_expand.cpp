// Spec expansion of arbitrary spec strings against a fixed command line, as
// a compiler row's spec is expanded for one of its inputs.  The command line
// holds -###, so every finished command is only listed; the sandbox makes
// sure that nothing is ever started and nothing outside the scratch
// directory is written.  The first byte picks the input.  Every temporary
// file the expansion made must be gone once the run's clean-up has run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/intake.h"
#include "driver/spec-trace.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "tests/common/driver_run.h"
#include "fuzz_support.h"

namespace {

const std::vector<const char*> command_line = {
    "vornd", "-###", "-c", "-O2", "-g", "-Wall", "-Wno-unused", "-mthumb", "-mcpu=Cortex-M4",
    "-mfloat-abi=hard", "-I", "inc", "-DNAME=1", "-UOTHER", "-fno-PIC", "-Xlinker", "--gc-sections",
    "-Wl,-q,-z", "-Wa,-alh", "-Wp,-MD,deps", "-lm", "-L", "libdir", "-std=c99", "-fdump-tree-all",
    "-MD", "-MF", "x.dep", "-pipe", "-fversion=feature", "-debuglib=dbg", "-defaultlib=rt",
    "x.d", "y.c", "z.S", "w.o",
};

// Names the run's temporary files can have: "cc" and six characters.
bool leftover_temporaries() {
  for (const auto& entry : std::filesystem::directory_iterator(fuzz_scratch())) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 8 && name.compare(0, 2, "cc") == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_setup(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string spec(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The inputs exist (a spec may have deleted one in an earlier run).
  static const std::uint8_t source[] = "module m;\n";
  for (const char* name : {"x.d", "y.c", "z.S", "w.o"}) write_scratch_file(name, source, sizeof source - 1);
  fresh_run();
  // Every other input runs with the spec trace on, into a file of the
  // scratch directory: the trace must survive whatever the spec holds.
  std::FILE* trace = (size & 1) != 0 ? std::fopen((fuzz_scratch() + "/spec-trace").c_str(), "w") : nullptr;
  spec_trace_start_to(trace);
  run_guarded([&] {
    start_up(command_line);
    FUZZ_CHECK(n_infiles() > 4);  // the four inputs and the libraries the D driver adds
    const std::size_t index = data[0] % n_infiles();
    const infile& input = intake.infiles[index];
    spec_ctx.outfiles.assign(n_infiles(), std::nullopt);
    set_input(input.file_name);
    spec_ctx.input_file_number = static_cast<int>(index);
    spec_ctx.input_file_compiler = lookup_compiler(input.file_name, input.lang);
    do_spec(spec);
  });
  run_guarded([] { spec_trace_finish(); });
  spec_trace_start_to(nullptr);
  if (trace != nullptr) std::fclose(trace);
  // The clean-up of a run that ends, whichever way it ended.
  run_guarded([] { delete_all_temp_files_quietly(); });
  FUZZ_CHECK(!leftover_temporaries());
  return 0;
}
