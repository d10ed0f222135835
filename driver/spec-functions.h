// Spec functions: the named handlers a spec calls as %:name(args).
// Owns the table `static_spec_functions` and their state (`spec_functions`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Receives the expanded argument words; gives spec text to expand in place
// of the call, or nothing.
using spec_function_handler = std::optional<std::string> (*)(std::span<const std::string> args);

struct spec_function_entry {
  std::string_view function_name;
  spec_function_handler handler;
};

// What the handlers keep between calls.
struct spec_function_state {
  // "-auxbase-strip" + the output of the second -fcompare-debug compilation;
  // set by compare-debug-self-opt, read by compare-debug-auxbase-opt.
  std::optional<std::string> debug_auxbase_opt;
  // The final-insns dumps of the first and second -fcompare-debug
  // compilation of the current input; the compile loop compares and clears them.
  std::array<std::optional<std::string>, 2> debug_check_temp_file;
  // The random seed both compilations of one input share; empty when none.
  std::string random_seed;
  // Entries searched after the built-in table (tests of the calling machinery).
  std::span<const spec_function_entry> extra_spec_functions;
};

extern spec_function_state spec_functions;

// The entry named exactly NAME, or null.
const spec_function_entry* lookup_spec_function(std::string_view name);

// Entries searched after the built-in table (for tests of the calling
// machinery); an empty span removes them.
void set_extra_spec_functions(std::span<const spec_function_entry> entries);

// Back to a fresh run (for tests).
void reset_spec_function_state();

// Compares two versions, dot-separated decimal numbers without leading
// zeros: negative when A is lower, 0 when equal, positive when higher.  A
// malformed one is fatal.
int compare_version_strings(std::string_view a, std::string_view b);

// 64 random bits: the host's random device, else the time and process id.
std::uint64_t get_random_number();
