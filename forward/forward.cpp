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

std::string tool_name(std::string_view program_path, std::string_view exe_suffix,
                      const host::file_name_rules& rules) {
  std::string_view name = lbasename(program_path, rules);
  // The suffix goes only when something is left in front of it: with ".exe", "as.exe" gives "as",
  // while a file named just ".exe" keeps its name, so the result is not emptied here.
  if (!exe_suffix.empty() && name.size() > exe_suffix.size() &&
      filename_cmp(name.substr(name.size() - exe_suffix.size()), exe_suffix, rules) == 0)
    name.remove_suffix(exe_suffix.size());
  return std::string(name);
}

std::string target_program(std::string_view tool, const std::optional<std::string>& directory,
                           std::string_view exe_suffix) {
  std::string program;
  if (directory && !directory->empty()) {
    program = *directory;
    // Either separator counts as already there, so "C:\bin\" gets no second one. The emptiness
    // test above must come first, since back() on an empty string is undefined.
    if (program.back() != '/' && program.back() != '\\') program += '/';
  }
  program += vorn_config::target_machine;
  program += '-';
  program += tool;
  if (directory && !directory->empty()) program += exe_suffix;
  return program;
}

int forward_main(int argc, char** argv) {
  // With argc 0 there is no argv[0] to read, so "as" stands in.
  const std::string tool = tool_name(argc > 0 ? argv[0] : "as", host::executable_suffix(), host::name_rules());
  global_dc->progname = tool;
  xmalloc_set_program_name(global_dc->progname.c_str());
  diagnostic_initialize(global_dc, 0);

  const std::string wanted = target_program(tool, host::get_env("VORN_BINUTILS"), host::executable_suffix());
  std::optional<std::string> program = host::find_program_on_path(wanted);
  if (!program || !host::is_regular_file(*program))
    fatal_error("cannot find %qs (install the target's binutils on PATH, or set VORN_BINUTILS to their directory)",
                wanted);

  // The tool's own argv[0] is the path found, not the name the forwarder was started by.
  std::vector<std::string> args{*program};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::string failure;
  std::optional<int> status = run_tool(*program, args, 1, failure);
  // The text goes through "%s" because it holds a path, whose '%' would otherwise be read as a
  // directive.
  if (!status) fatal_error("%s", failure);
  // A status word of 0x300 gives 3; a death by signal is raised again in this process.
  return pass_status_on(*status);
}

}  // namespace forward
