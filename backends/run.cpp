// One run of a back end: read the command line, report what cannot be
// mapped, find the compiler underneath, run it and pass its status on.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "diagnostics/diagnostic.h"
#include "exec/execute.h"
#include "exec/pex.h"
#include "host/host.h"
#include "host/process.h"
#include "support/support.h"
#include "vorn/config.h"

namespace backends {

namespace {

// Several modules, named one by one or in a response file, make one
// assembler file: what the driver expects of a row that combines its inputs.
const backend_description brekd_description{
    "brekd", "ldc2", "VORN_LDC2", compiler_kind::ldc2, "", "", "", {"-betterC", "--output-s", "-c", "-singleobj"}};
const backend_description brek_description{
    "brek", "clang", "VORN_CLANG", compiler_kind::clang, "c", "cpp-output", "assembler-with-cpp", {}};
const backend_description brekplus_description{
    "brekplus", "clang++", "VORN_CLANGXX", compiler_kind::clang, "c++", "c++-cpp-output", "assembler-with-cpp",
    {"-ffreestanding"}};

// clang++ beside the clang that VORN_CLANG names, when only that is set:
// the last "clang" of its file name becomes "clang++" ("clang-14" gives
// "clang++-14").
std::optional<std::string> derived_clangxx() {
  std::optional<std::string> clang = host::get_env("VORN_CLANG");
  if (!clang || clang->empty()) return std::nullopt;
  const std::size_t base = clang->size() - lbasename(*clang).size();
  std::size_t at = clang->rfind("clang");
  if (at == std::string::npos || at < base) return std::nullopt;
  return clang->substr(0, at) + "clang++" + clang->substr(at + 5);
}

// The compiler underneath: the program its variable names, else the one
// along PATH.  Ends the run with a fatal error when there is none.
std::string find_compiler(const backend_description& backend) {
  const std::string variable(backend.variable);
  std::optional<std::string> named = host::get_env(variable.c_str());
  if (named && named->empty()) named.reset();
  if (!named && backend.variable == "VORN_CLANGXX") named = derived_clangxx();
  if (named) {
    std::optional<std::string> found = host::find_program_on_path(*named);
    if (found && host::is_regular_file(*found)) return *found;
    fatal_error("cannot find %qs named by %s", *named, variable);
  }
  const std::string program(backend.compiler);
  std::optional<std::string> found = host::find_program_on_path(program);
  if (found && host::is_regular_file(*found)) return *found;
  fatal_error("cannot find %qs on PATH (set %s to its path)", program, variable);
}

// Starts PROGRAM with ARGS, its standard output on OUT, and waits for it.
// The status word, or nullopt when it could not be started (reported).
std::optional<int> run_child(const std::string& program, const std::vector<std::string>& args, int out) {
  std::string failure;
  std::optional<int> status = run_tool(program, args, out, failure);
  if (!status) error("%s", failure);
  return status;
}

// The first line the compiler prints for --version, "" when it prints none.
std::string compiler_version(const std::string& compiler) {
  std::string name = make_temp_file(".txt");
  host::remove_file(name);
  const int fd = host::create_exclusive(name);
  if (fd < 0) return "";
  std::string line;
  std::optional<int> status = run_child(compiler, {compiler, "--version"}, fd);
  if (status) {
    std::ifstream in(name);
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ':' || line.back() == ' ')) line.pop_back();
  }
  host::remove_file(name);
  return line;
}

void print_versions(const backend_description& backend, const std::string& compiler, std::FILE* stream) {
  std::fprintf(stream, "%.*s %.*s%.*s (%.*s) over %s\n", static_cast<int>(backend.name.size()),
               backend.name.data(), static_cast<int>(vorn_config::pkgversion.size()), vorn_config::pkgversion.data(),
               static_cast<int>(vorn_config::version.size()), vorn_config::version.data(),
               static_cast<int>(vorn_config::target_machine.size()), vorn_config::target_machine.data(),
               compiler.c_str());
  std::string line = compiler_version(compiler);
  if (!line.empty()) std::fprintf(stream, "\t%s\n", line.c_str());
  std::fflush(stream);
}

// Copies the bytes of FROM into the existing file TO without replacing it.
bool copy_into(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) {
    error("cannot write %qs: %s", to, xstrerror(errno));
    return false;
  }
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    out.write(buffer, in.gcount());
  out.flush();
  if (!out) {
    error("cannot write %qs: %s", to, xstrerror(errno));
    return false;
  }
  return true;
}

const char* form_hint(switch_form form) {
  switch (form) {
    case switch_form::exact: return "";
    case switch_form::joined: return "ARG";
    case switch_form::separate: return " ARG";
    case switch_form::joined_or_separate: return "[ ]ARG";
  }
  return "";
}

void print_help(const backend_description& backend) {
  std::printf("Usage: %.*s [switches] FILE... -o FILE.s\n", static_cast<int>(backend.name.size()),
              backend.name.data());
  std::printf("Runs %.*s with these switches of the compiler rows turned into its own:\n",
              static_cast<int>(backend.compiler.size()), backend.compiler.data());
  for (const switch_row& row : switch_table(backend)) {
    std::string left = std::string(row.name) + form_hint(row.form);
    std::string right;
    switch (row.action) {
      case switch_action::silent: right = "(dropped)"; break;
      case switch_action::unmapped: right = "(no equivalent: warned about and dropped)"; break;
      case switch_action::target: right = "(target table)"; break;
      case switch_action::info: right = "(this program's own text)"; break;
      case switch_action::output: right = "(the output file)"; break;
      case switch_action::language: right = "(the inputs' language)"; break;
      case switch_action::feature: right = "feature " + std::string(row.words); break;
      default: right = row.words.empty() ? "(nothing)" : std::string(row.words); break;
    }
    if (row.approximate) right += " (approximately)";
    std::printf("  %-30s %s\n", left.c_str(), right.c_str());
  }
}

void print_target_help() {
  std::printf("Architectures (-march=):\n");
  for (const arch_row& row : arch_table()) std::printf("  %.*s\n", static_cast<int>(row.name.size()), row.name.data());
  std::printf("Processors (-mcpu=):\n");
  for (const cpu_row& row : cpu_table()) std::printf("  %.*s\n", static_cast<int>(row.name.size()), row.name.data());
  std::printf("Floating-point units (-mfpu=):\n  auto\n");
  for (const fpu_row& row : fpu_table()) std::printf("  %.*s\n", static_cast<int>(row.name.size()), row.name.data());
  std::printf("Float ABIs (-mfloat-abi=):\n  soft\n  softfp\n  hard\n");
}

}  // namespace

const backend_description& brekd_backend() { return brekd_description; }
const backend_description& brek_backend() { return brek_description; }
const backend_description& brekplus_backend() { return brekplus_description; }

std::span<const switch_row> switch_table(const backend_description& backend) {
  return backend.kind == compiler_kind::ldc2 ? ldc2_switches() : clang_switches();
}

int backend_main(const backend_description& backend, int argc, char** argv) {
  global_dc->progname = std::string(backend.name);
  xmalloc_set_program_name(global_dc->progname.c_str());
  diagnostic_initialize(global_dc, 0);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const translation t = translate(switch_table(backend), args);

  if (t.has_info("help")) {
    print_help(backend);
    return 0;
  }
  if (t.has_info("target-help")) {
    print_target_help();
    return 0;
  }
  if (t.has_info("version-only")) {
    print_versions(backend, find_compiler(backend), stdout);
    return 0;
  }

  for (const std::string& word : t.missing_argument) error("missing argument to %qs", word);
  const std::string compiler_name(backend.compiler);
  for (const std::string& word : t.ignored) warning(0, "%qs has no equivalent for %s and is ignored", word, compiler_name);
  const target_result target = resolve_target(t.target, t.features);
  for (const std::string& message : target.warnings) warning(0, "%s", message);
  for (const std::string& message : target.errors) error("%s", message);
  if (seen_error() || !target.spec) return 1;

  const std::string compiler = find_compiler(backend);
  std::vector<std::string> command{compiler};
  std::vector<std::string> rest = compiler_arguments(backend, t, *target.spec);
  command.insert(command.end(), rest.begin(), rest.end());

  if (t.has_info("version")) {
    print_versions(backend, compiler, stderr);
    std::fputs(format_command_listing({command_entry{compiler, command}}, false, false).c_str(), stderr);
    std::fflush(stderr);
  }

  // ldc2 writes its output beside the name and renames it into place, which
  // would replace a device or a pipe (the null device among them, for a
  // driver run as root) with a plain file.  Such an output is written
  // through a temporary file of our own instead.
  std::string through;
  if (backend.kind == compiler_kind::ldc2 && t.output && host::file_exists(*t.output) &&
      !host::is_regular_file(*t.output)) {
    const std::string word = "-of=" + *t.output;
    auto at = std::find(command.begin(), command.end(), word);
    if (at != command.end()) {
      through = make_temp_file(".s");
      *at = "-of=" + through;
    }
  }

  std::optional<int> status = run_child(compiler, command, 1);
  if (!through.empty()) {
    const bool written = status && status_exited(*status) && status_exit_code(*status) == 0;
    const bool copied = written && copy_into(through, *t.output);
    host::remove_file(through);
    if (written && !copied) return 1;
  }
  if (!status) return 1;
  // A compiler that died of a signal takes us with it, so the driver
  // reports the crash as one of its compiler proper.
  return pass_status_on(*status);
}

}  // namespace backends
