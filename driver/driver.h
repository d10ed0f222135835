// The driver core: the order of one run, from the program name to the exit
// status.  Owns the run's process-wide state (`driver_state`).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct cl_decoded_option;

// Process-wide state of one run of the driver.  One instance, `driver`;
// later stages of the run read what earlier ones set.
struct driver_state {
  std::string progname;          // argv[0] after its last '/' or '\'
  bool at_file_supplied = false; // a response file changed the argument vector
  int greatest_status = 1;       // highest child exit code seen
  int execution_count = 0;       // command lines run so far
  std::optional<std::string> target_system_root;  // --sysroot=
  bool target_system_root_changed = false;
  std::optional<std::string> target_sysroot_suffix;       // sysroot_suffix_spec's word
  std::optional<std::string> target_sysroot_hdrs_suffix;  // sysroot_hdrs_suffix_spec's word
};

extern driver_state driver;

// Start-up from the decoded command line to the chosen multilib: intake,
// the spec store and spec files, self specs, search prefixes, validation.
void driver_start_up(std::vector<cl_decoded_option>& decoded);

// The whole run: gives the process exit status.
int driver_main(int argc, char** argv);

// The status a run ends with: 0 without errors; with errors 1, or the
// greatest child status under -pass-exit-codes.
int run_exit_status();
