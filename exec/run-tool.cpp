// One program run in the caller's place, for the small programs that stand
// in front of a real tool (the back ends, the tool forwarder): the tool
// shares their standard streams and its status becomes theirs.
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "exec/pex.h"
#include "host/host.h"
#include "host/process.h"

std::optional<int> run_tool(const std::string& program, const std::vector<std::string>& argv, int out,
                            std::string& failure_text) {
  host::process_failure failure;
  const host::process_backend& funcs = host::process_funcs();
  host::child_handle child = funcs.exec_child(0, program, argv, 0, out, 2, -1, failure);
  if (child < 0) {
    if (out != 1) funcs.close(out);
    failure_text = "cannot run '" + program + "': " + (failure.message ? failure.message : "exec") + ": " +
                   xstrerror(failure.error_number);
    return std::nullopt;
  }
  int status = 0;
  if (funcs.wait(child, status, nullptr, failure) != 0) {
    failure_text = "cannot wait for '" + program + "': " + xstrerror(failure.error_number);
    return std::nullopt;
  }
  return status;
}

int pass_status_on(int status) {
  if (status_exited(status)) return status_exit_code(status);
  // Killed by a signal: end by it too, so whoever ran us sees the crash.
  const int sig = status_signal(status);
  std::fflush(stderr);
  host::restore_default_signal(sig);
  host::raise_signal(sig);
  return 1;
}
