// The order of one run.  Each stage reads what the earlier ones set, so the
// steps below keep the order in which the run is defined.
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "driver/temp-files.h"
#include "host/host.h"
#include "support/support.h"

driver_state driver;

namespace {

// Interrupt and termination: delete what the run made, then end by the same
// signal so the parent sees why we stopped.
void fatal_signal(int signum) {
  host::restore_default_signal(signum);
  delete_all_temp_files_quietly();
  host::raise_signal(signum);
}

void delete_temp_files_at_exit() { delete_temp_files(); }

// The text of the first argument after its last directory separator (both
// separators count, whatever the host).
std::string program_name(const char* argv0) {
  if (argv0 == nullptr) return "vornd";
  const char* base = argv0 + std::strlen(argv0);
  while (base != argv0 && base[-1] != '/' && base[-1] != '\\') --base;
  return base;
}

int exit_status() {
  if (!seen_error()) return 0;
  return driver.pass_exit_codes ? driver.greatest_status : 1;
}

}  // namespace

int driver_main(int argc, char** argv) {
  // Program name; diagnostics are set up at once so that anything that can
  // go wrong from here on is reported under that name.
  driver.progname = program_name(argc > 0 ? argv[0] : nullptr);
  xmalloc_set_program_name(driver.progname.c_str());
  global_dc->progname = driver.progname;
  diagnostic_initialize(global_dc, 0);
  set_delete_temp_files_hook(delete_temp_files_at_exit);

  // Every normal exit from here on, fatal errors included, deletes the
  // temporary files.
  if (std::atexit(delete_temp_files_at_exit) != 0) fatal_error("atexit failed");

  // A driver started with a signal ignored keeps ignoring it.
  for (int sig : {host::signal_interrupt, host::signal_terminate})
    if (!host::ignore_signal(sig)) host::install_signal_handler(sig, fatal_signal);

  host::raise_stack_limit(64ul * 1024 * 1024);

  if (argc < 2) fatal_error("no input files");

  return exit_status();
}
