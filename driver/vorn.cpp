// The order of one run.  Each stage reads what the earlier ones set, so the
// steps below keep the order in which the run is defined.
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic.h"
#include "driver/child-env.h"
#include "driver/compile.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/multilib.h"
#include "driver/prefix.h"
#include "driver/queries.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "driver/validate.h"
#include "driver/spec-trace.h"
#include "exec/argv.h"
#include "host/host.h"
#include "host/process.h"
#include "options/options.h"
#include "options/params.h"
#include "support/support.h"

driver_state driver;

namespace {

// Interrupt, termination and the host's other fatal signals (a terminal
// that closed, a reader that went away): delete what the run made, then end
// by the same signal so the parent sees why we stopped.  A tool still
// running would go on writing its output after the files were deleted, so
// it ends first.
void fatal_signal(int signum) {
  host::restore_default_signal(signum);
  host::stop_running_children(signum);
  delete_all_temp_files_quietly();
  host::raise_signal(signum);
}

void delete_temp_files_at_exit() { delete_temp_files_on_exit(); }

// The text of the first argument after its last directory separator (both
// separators count, whatever the host).
std::string program_name(const char* argv0) {
  if (argv0 == nullptr) return "vornd";
  const char* base = argv0 + std::strlen(argv0);
  while (base != argv0 && base[-1] != '/' && base[-1] != '\\') --base;
  return base;
}

// Every switch that neither the driver nor any spec accounts for.
void report_unrecognized_switches() {
  for (const switch_record& sw : intake.switches)
    if (!sw.accepted) error("unrecognized command line option %<-%s%>", sw.text);
}

}  // namespace

int run_exit_status() {
  if (!seen_error()) return 0;
  return global_options.pass_exit_codes ? driver.greatest_status : 1;
}

void driver_start_up(std::vector<cl_decoded_option>& decoded) {
  alloc_args();
  init_multilib_specs();
  process_command(decoded);

  // The spec store: installed spec files or the built-in specs, then the
  // configured defaults and the driver's own self specs.
  init_compilers();
  set_machine_suffixes();
  read_main_spec_file();
  read_target_spec_file();
  apply_option_default_specs();
  apply_driver_self_specs();
  set_sysroot_suffix();
  if (driver.target_system_root) add_sysroot_to_link_spec();
  set_sysroot_hdrs_suffix();
  add_startfile_prefix_spec_dirs();
  read_user_spec_files(intake.user_specs);
  apply_spec_file_self_specs();
  prepare_compare_debug_switches();
  add_machine_suffix_to_exec_prefix();

  validate_all_switches();
  set_multilib_dir();
}

int driver_main(int argc, char** argv) {
  // Program name; diagnostics are set up at once so that anything that can
  // go wrong from here on is reported under that name.
  driver.progname = program_name(argc > 0 ? argv[0] : nullptr);
  xmalloc_set_program_name(driver.progname.c_str());
  global_dc->progname = driver.progname;
  diagnostic_initialize(global_dc, 0);
  spec_trace_start();
  set_delete_temp_files_hook(delete_temp_files_at_exit);

  // Response files are expanded before anything reads the words; the
  // expanded vector lives for the whole run, since decoded options point into it.
  driver.at_file_supplied = expandargv(argc, argv);

  // Every normal exit from here on, fatal errors included, deletes the
  // temporary files.
  if (std::atexit(delete_temp_files_at_exit) != 0) fatal_error("atexit failed");

  // A driver started with a signal ignored keeps ignoring it (nohup).
  for (int sig : host::fatal_signal_numbers())
    if (!host::ignore_signal(sig)) host::install_signal_handler(sig, fatal_signal);

  host::raise_stack_limit(64ul * 1024 * 1024);

  // The option state, then the whole command line decoded at once.
  global_init_params();
  finish_params();
  init_options_struct(&global_options, &global_options_set);
  std::vector<cl_decoded_option> decoded;
  decode_cmdline_options_to_array({argv, static_cast<std::size_t>(argc)}, class_driver, decoded);

  driver_start_up(decoded);
  set_collect_vorn(argc > 0 ? argv[0] : nullptr);
  set_link_time_wrapper();
  report_unrecognized_switches();

  // A query answers and ends the run, whatever was reported before it.
  if (std::optional<int> status = answer_queries()) return *status;

  if (n_infiles() == static_cast<std::size_t>(intake.added_libraries)) fatal_error("no input files");

  // An error so far skips the work and everything after it, the help
  // footer included; the exit hook still deletes what was made.
  if (seen_error()) return run_exit_status();

  compile_inputs(argc > 0 ? argv[0] : nullptr);

  if (seen_error()) delete_failure_queue();
  delete_temp_files();
  print_help_footer_at_end();
  return run_exit_status();
}
