// Decoding speed: one argument vector of 10,000 mixed options and inputs,
// decoded whole with the driver's language mask.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "options/options.h"

namespace {

// A spread of what build tools pass: plain flags, joined and separate
// arguments, negative and long spellings, aliases, abbreviations, integer and
// enumerated arguments, options of other languages and input files.
const std::vector<const char*> mix = {
    "-c", "-O2", "-g", "-Wall", "-Wno-unused-parameter", "-fno-PIC", "-ffunction-sections", "-mthumb",
    "-mcpu=Cortex-M4", "-march=armv7e-m", "-mfloat-abi=hard", "-mfpu=fpv4-sp-d16", "-o", "out.o",
    "-I", "include", "-Iinclude/sub", "-DNDEBUG", "-D", "VERSION=3", "-Wl,--gc-sections", "-lm",
    "-L", "lib", "--output=file.o", "--verbose", "--machine", "no-long-calls", "--std=c99",
    "-fmax-errors=0x20", "-fdiagnostics-color=auto", "-fdiagnostics-color", "-std=c++03", "--he",
    "-fdump-tree-all", "-MD", "-MF", "deps.d", "-fsanitize=address", "-fmudflap", "-xd", "main.d",
    "src/util.d", "-pipe", "-v", "--param", "max-inline-insns-single=100", "-nostdlib", "-T", "link.ld",
};

std::vector<const char*> make_argv(std::size_t options) {
  std::vector<const char*> argv = {"vornd"};
  // Whole groups only, so a separate argument is never cut from its option.
  while (argv.size() - 1 < options) argv.insert(argv.end(), mix.begin(), mix.end());
  argv.push_back(nullptr);
  return argv;
}

void BM_decode_options(benchmark::State& state) {
  const std::vector<const char*> argv = make_argv(static_cast<std::size_t>(state.range(0)));
  const std::span<const char* const> elements(argv.data(), argv.size() - 1);
  std::vector<cl_decoded_option> decoded;
  for (auto _ : state) {
    decode_cmdline_options_to_array(elements, class_driver, decoded);
    benchmark::DoNotOptimize(decoded.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    // The arena keeps every run's strings; start each run from an empty one.
    opts_obstack.release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(elements.size() - 1));
  state.counters["records"] = static_cast<double>(decoded.size());
}

BENCHMARK(BM_decode_options)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_find_opt(benchmark::State& state) {
  const char* names[] = {"c", "O2", "Wall", "fdump-tree-all", "mcpu=cortex-m4", "-he", "-verb", "fno-PIC"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_opt(names[i++ % std::size(names)], class_driver));
  }
}

BENCHMARK(BM_find_opt);

}  // namespace

BENCHMARK_MAIN();
