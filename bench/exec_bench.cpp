// Response files: a 10,000-word file read with buildargv and expanded on a
// command line with expandargv.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exec/argv.h"

namespace {

namespace fs = std::filesystem;

// Words as build tools write them: file names, options, a quoted name with
// a blank and an escaped quote now and then.
std::string response_text(std::size_t words) {
  std::string text;
  for (std::size_t i = 0; i < words; ++i) {
    switch (i % 8) {
      case 0: text += "-Iinclude/dir" + std::to_string(i); break;
      case 3: text += "\"src/with blank " + std::to_string(i) + ".d\""; break;
      case 5: text += "-DNAME" + std::to_string(i) + "=it\\'s"; break;
      default: text += "src/module" + std::to_string(i) + ".d"; break;
    }
    text += i % 10 == 9 ? '\n' : ' ';
  }
  return text;
}

void BM_buildargv(benchmark::State& state) {
  const std::string text = response_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(buildargv(text.c_str()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_buildargv)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_expandargv(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "vorn-bench-response";
  std::ofstream(file, std::ios::binary) << response_text(static_cast<std::size_t>(state.range(0)));
  std::string program = "vornd";
  std::string at = "@" + file.string();
  std::string last = "-c";
  for (auto _ : state) {
    std::vector<char*> argv = {program.data(), at.data(), last.data(), nullptr};
    int argc = 3;
    char** vector = argv.data();
    benchmark::DoNotOptimize(expandargv(argc, vector));
    state.PauseTiming();
    reset_response_files();
    state.ResumeTiming();
  }
  fs::remove(file);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_expandargv)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
