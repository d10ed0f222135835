// Pieces of the reporting engine that its unit tests reach: the rules for the
// trace printed after an internal error, and source-path trimming.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

// One caller offered by a stack walker; null names are unknown.
struct trace_frame {
  std::uintptr_t pc = 0;
  const char* function = nullptr;
  const char* file = nullptr;
  int line = 0;
};

inline constexpr int max_trace_frames = 20;

// Prints the frames that the trace rules keep to OUT; gives how many it printed.
int print_trace_frames(std::FILE* out, std::span<const trace_frame> frames);
// A stack walker's complaint: MESSAGE, then the system text of ERRNUM when it
// is positive; nothing at all when ERRNUM is negative (no debug information).
void print_trace_error(std::FILE* out, const char* message, int errnum);
// The callers of the reporting code, the SKIP innermost left out.  This
// program has no stack walker, so there are none.
std::span<const trace_frame> walk_stack(int skip);

// FILE relative to the deepest directory it shares with REFERENCE.
const char* trim_filename_relative_to(const char* file, const char* reference);
