// Multilib selection: which library build the target switches in effect call
// for, and the list of builds.  Owns `multilibs`, the choice and its inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The description itself lives in the spec store (the specs "multilib",
// "multilib_matches", "multilib_exclusions", "multilib_reuse",
// "multilib_defaults", "multilib_options", "multilib_extra"), so that spec
// files can replace any part of it; this record holds what is derived from it.
struct multilib_state {
  // Chosen by set_multilib_dir; absent for the default build, when no build
  // fits, and before the choice.
  std::optional<std::string> multilib_dir;
  std::optional<std::string> multilib_os_dir;
  std::optional<std::string> multiarch_dir;

  // The default options ("mdswitches"), split from multilib_defaults.
  std::vector<std::string> mdswitches;
  bool mdswitches_split = false;
  // The options in effect for multilib purposes ("mswitches"), built on the
  // first used_arg and kept for the run.
  std::vector<std::string> mswitches;
  bool mswitches_built = false;
};

extern multilib_state multilibs;

// Start-up: the multilib spec texts from the built-in tables.
void init_multilib_specs();

// Whether OPTION (without its '-') is in effect for multilib purposes.
bool used_arg(std::string_view option);
// Whether OPTION is one of the default options.
bool default_arg(std::string_view option);

// Chooses multilib_dir, multilib_os_dir and multiarch_dir from the switches.
void set_multilib_dir();

// The -print-multi-lib list: one "dir;@opt@opt" line per build.
std::string multilib_info();
// Prints multilib_info to standard output.
void print_multilib_info();

// A fresh run: no choice, nothing split or built (for tests).
void reset_multilib_state();
