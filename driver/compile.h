// The compile loop and the link stage: picks each input's row of the
// compilers table, runs that row's spec, links the results.  Owns `compile_loop`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "driver/intake.h"

// What the first scan and the loop leave for the link stage, and the two
// switch sets of -fcompare-debug.
struct compile_loop_state {
  // One flag per input: true when the input has no compiler and goes to the
  // linker as it is.
  std::vector<bool> explicit_link_files;
  // How many compiler commands the inputs give: one per input with a
  // compiler, or one per compiler when inputs are combined.  More than one
  // cannot share a single -o under -c, -S or -E.
  int n_compilations = 0;

  // -fcompare-debug: set 0 holds the switches of the first compilation, set 1
  // those of the second.  The set in use lives in `intake.switches`; its slot
  // here is empty until another set takes its place.
  std::array<std::vector<switch_record>, 2> switches_debug_check;
  int current_debug_check_set = 0;
  bool debug_check_sets_ready = false;
};

extern compile_loop_state compile_loop;

// Start-up, when -fcompare-debug is in effect: the switches of the first and
// of the second compilation, the first set current afterwards.  Under
// -fcompare-debug-second only the second compilation's switches are added
// and this run stays the second compilation.
void prepare_compare_debug_switches();

// The work of a run: chooses the compilers (the first scan), refuses -o with
// -c, -S or -E when it would name several compilations' output, expands each
// input's compiler spec (twice under -fcompare-debug), then runs the language
// pre-link hook and the link command, and warns about linker inputs no link
// used.  ARGV0 is the driver's first argument as typed (the plug-in's
// `lto_vorn`).  A failed input loses the files of its failure queue and
// counts one error; a failed link sets the error count to 1.
void compile_inputs(const char* argv0);

// 0 when the two -fcompare-debug dumps hold the same text; otherwise an
// error naming the current input has been reported.
int compare_files(const std::string& first, const std::string& second);

// The linker plug-in the link command names when it uses one.
inline constexpr const char* linker_plugin_name = "libquorn-0.dll";

// Back to the state of a fresh run (for tests).
void reset_compile_loop();
