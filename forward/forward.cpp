// Runs the target's binutils program a forwarder stands for, through the
// platform layer's launcher, so its standard streams, messages and exit
// status are the user's as if it had been run directly.
#include "forward/forward.h"

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "exec/pex.h"
#include "host/host.h"
#include "host/process.h"
#include "support/support.h"
#include "vorn/config.h"

namespace forward {

std::string tool_name(std::string_view program_path, std::string_view exe_suffix) {
  std::size_t base = 0;
  for (std::size_t i = 0; i < program_path.size(); ++i)
    if (program_path[i] == '/' || program_path[i] == '\\') base = i + 1;
  std::string_view name = program_path.substr(base);
  if (!exe_suffix.empty() && name.size() > exe_suffix.size()) {
    std::string_view tail = name.substr(name.size() - exe_suffix.size());
    bool same = true;
    for (std::size_t i = 0; i < tail.size() && same; ++i) {
      char a = tail[i], b = exe_suffix[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      same = a == b;
    }
    if (same) name.remove_suffix(exe_suffix.size());
  }
  return std::string(name);
}

std::string target_program(std::string_view tool, const std::optional<std::string>& directory,
                           std::string_view exe_suffix) {
  std::string program;
  if (directory && !directory->empty()) {
    program = *directory;
    if (program.back() != '/' && program.back() != '\\') program += '/';
  }
  program += vorn_config::target_machine;
  program += '-';
  program += tool;
  if (directory && !directory->empty()) program += exe_suffix;
  return program;
}

int forward_main(int argc, char** argv) {
  const std::string tool = tool_name(argc > 0 ? argv[0] : "as", host::executable_suffix());
  global_dc->progname = tool;
  xmalloc_set_program_name(global_dc->progname.c_str());
  diagnostic_initialize(global_dc, 0);

  const std::string wanted = target_program(tool, host::get_env("VORN_BINUTILS"), host::executable_suffix());
  std::optional<std::string> program = host::find_program_on_path(wanted);
  if (!program || !host::is_regular_file(*program))
    fatal_error("cannot find %qs (install the target's binutils on PATH, or set VORN_BINUTILS to their directory)",
                wanted);

  std::vector<std::string> args{*program};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const host::process_backend& funcs = host::process_funcs();
  host::process_failure failure;
  host::child_handle child = funcs.exec_child(0, *program, args, 0, 1, 2, -1, failure);
  if (child < 0)
    fatal_error("cannot run %qs: %s: %s", *program, failure.message ? failure.message : "exec",
                xstrerror(failure.error_number));
  int status = 0;
  if (funcs.wait(child, status, nullptr, failure) != 0)
    fatal_error("cannot wait for %qs: %s", *program, xstrerror(failure.error_number));
  if (status_exited(status)) return status_exit_code(status);
  // Killed by a signal: end by it too, so whoever runs us sees the crash.
  const int sig = status_signal(status);
  host::restore_default_signal(sig);
  host::raise_signal(sig);
  return 1;
}

}  // namespace forward
