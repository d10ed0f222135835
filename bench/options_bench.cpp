// Decoding speed: one argument vector of 10,000 mixed options and inputs,
// decoded whole with the driver's language mask; pruning of a vector where
// later options keep cancelling earlier ones; lookup of single options.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "options/options.h"
#include "options/opts.h"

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

// Options that later ones cancel, as build systems that append flags to
// flags produce them: each group leaves one survivor per option family.
const std::vector<const char*> cancelling = {
    "-O1", "-O2", "-Os", "-fPIC", "-fno-PIC", "-fpic", "-mthumb", "-marm", "-std=c99", "-std=c++03",
    "-Wall", "-Wno-all", "-g", "-g0", "-mcpu=cortex-m3", "-mcpu=cortex-m4", "x.d", "-c",
};

void BM_prune_options(benchmark::State& state) {
  std::vector<const char*> argv = {"vornd"};
  while (argv.size() - 1 < static_cast<std::size_t>(state.range(0)))
    argv.insert(argv.end(), cancelling.begin(), cancelling.end());
  // Decoded once (pruning included), then the records before pruning are
  // rebuilt by decoding element by element.
  std::vector<cl_decoded_option> records(1);
  records[0].option_index = program_name_index;
  for (std::size_t i = 1; i < argv.size();) {
    cl_decoded_option d;
    const std::span<const char* const> rest(argv.data() + i, argv.size() - i);
    if (argv[i][0] != '-') {
      generate_option_input_file(argv[i], d);
      ++i;
    } else {
      i += decode_cmdline_option(rest, class_driver, d);
    }
    records.push_back(d);
  }
  std::vector<cl_decoded_option> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = records;
    state.ResumeTiming();
    prune_options(work);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size() - 1));
  state.counters["kept"] = static_cast<double>(work.size());
}

BENCHMARK(BM_prune_options)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
