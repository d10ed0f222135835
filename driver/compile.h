// The compile loop: picks each input's row of the compilers table and runs
// that row's spec, in command-line order.  Owns `compile_loop`.
#pragma once

#include <vector>

// What the loop leaves for the link stage that follows it.
struct compile_loop_state {
  // One flag per input: true when the input has no compiler and goes to the
  // linker as it is.
  std::vector<bool> explicit_link_files;
  // Inputs that have a compiler of their own, as the first scan counts them.
  int n_counted_inputs = 0;
};

extern compile_loop_state compile_loop;

// Chooses the compilers (the first scan), refuses -o with -c, -S or -E and
// several inputs, then expands each input's compiler spec.  A failed input
// loses the files of its failure queue and counts one error.
void compile_inputs();

// Back to the state of a fresh run (for tests).
void reset_compile_loop();
