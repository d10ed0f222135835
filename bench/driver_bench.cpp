// Spec expansion at the speed a build sees it: the D row's command for one
// source, the link command for one and for a thousand objects, registering
// ten thousand temporary files, switch validation, and a whole start-up.
// Expansion runs under -###: each finished command is listed (to /dev/null
// here) and nothing is started.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/intake.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "driver/validate.h"
#include "tests/common/driver_run.h"

namespace {

namespace fs = std::filesystem;

const std::vector<const char*> compile_line = {"vornd", "-###", "-c", "-O2", "-g", "-Wall", "-mthumb",
                                               "-mcpu=cortex-m4", "-Iinclude", "-DNDEBUG", "x.d"};
const std::vector<const char*> link_line = {"vornd", "-###", "-O2", "-mthumb", "-Llib", "-lm", "x.d"};

// Listings go to /dev/null while a benchmark runs; its own report still
// reaches the terminal once the descriptor is back.
class quiet_stderr {
 public:
  quiet_stderr() : saved_(::dup(2)) {
    std::fflush(stderr);
    std::FILE* null = std::fopen("/dev/null", "w");
    ::dup2(::fileno(null), 2);
    std::fclose(null);
  }
  ~quiet_stderr() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

// The current input as the compile loop sets it.
void use_input(std::size_t index) {
  const infile& input = intake.infiles[index];
  spec_ctx.outfiles.assign(n_infiles(), std::nullopt);
  set_input(input.file_name);
  spec_ctx.input_file_number = static_cast<int>(index);
  spec_ctx.input_file_compiler = lookup_compiler(input.file_name, input.lang);
}

void BM_expand_d_row(benchmark::State& state) {
  quiet_stderr quiet;
  fresh_run();
  start_up(compile_line);
  use_input(0);
  const std::string spec = spec_ctx.input_file_compiler->command_spec;
  for (auto _ : state) {
    benchmark::DoNotOptimize(do_spec_2(spec));
    benchmark::DoNotOptimize(argbuf().data());
  }
  delete_temp_files();
}
BENCHMARK(BM_expand_d_row)->Unit(benchmark::kMicrosecond);

// The link command for N objects, as the link stage expands it once the
// compile loop is done.
void BM_expand_link_command(benchmark::State& state) {
  quiet_stderr quiet;
  const auto objects = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < objects; ++i) names.push_back("obj" + std::to_string(i) + ".o");
  std::vector<const char*> argv = link_line;
  for (const std::string& name : names) {
    std::fclose(std::fopen(name.c_str(), "w"));
    argv.push_back(name.c_str());
  }
  fresh_run();
  start_up(argv);
  use_input(0);
  for (std::size_t i = 0; i < n_infiles(); ++i) spec_ctx.outfiles[i] = intake.infiles[i].file_name;
  spec_ctx.input_file_number = static_cast<int>(n_infiles());
  const std::string spec = spec_store.link_command_spec;
  for (auto _ : state) {
    benchmark::DoNotOptimize(do_spec_2(spec));
    benchmark::DoNotOptimize(argbuf().data());
  }
  state.counters["words"] = static_cast<double>(argbuf().size());
  delete_temp_files();
  for (const std::string& name : names) fs::remove(name);
}
BENCHMARK(BM_expand_link_command)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A temporary file per input of a ten-thousand-input build: each name is
// looked for in the queues before it is added.
void BM_record_temp_files(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("/tmp/cc" + std::to_string(1000000 + i) + ".o");
  for (auto _ : state) {
    reset_temp_registry();
    for (const std::string& name : names) record_temp_file(name, true, true);
  }
  reset_temp_registry();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_record_temp_files)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_validate_switches(benchmark::State& state) {
  quiet_stderr quiet;
  fresh_run();
  start_up(compile_line);
  for (auto _ : state) {
    state.PauseTiming();
    for (switch_record& sw : intake.switches) sw.accepted = false;
    state.ResumeTiming();
    validate_all_switches();
  }
}
BENCHMARK(BM_validate_switches)->Unit(benchmark::kMicrosecond);

// Everything before the compile loop, for one D source under -c.
void BM_start_up(benchmark::State& state) {
  quiet_stderr quiet;
  for (auto _ : state) {
    fresh_run();
    start_up(compile_line);
  }
}
BENCHMARK(BM_start_up)->Unit(benchmark::kMicrosecond);

}  // namespace

// The run works in a scratch directory, removed at the end, that holds the
// inputs and the temporary files.
int main(int argc, char** argv) {
  std::string scratch = (fs::temp_directory_path() / "vorn-bench-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) return 1;
  ::setenv("TMPDIR", scratch.c_str(), 1);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(scratch);
  std::fclose(std::fopen("x.d", "w"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(old_cwd);
  fs::remove_all(scratch);
  return 0;
}
