// Process-wide state of the support library, shared by its own files and its
// tests: the one support_state record and its single instance.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

struct support_state {
  // The chosen temporary directory; empty until the first choose_tmpdir.
  std::string memoized_tmpdir;
  // Feeds the random characters of temporary names; only moves forward.
  std::uint64_t value = 0;
  // The prefix of the out-of-memory message; never null.
  const char* program_name = "";
  // Where mkstemps gets its time and process id; a test fixes them to make
  // the names predictable.
  host::time_of_day (*clock)() = host::current_time;
  std::int32_t (*process_id)() = host::process_id;
};

// The allocator may read it before any constructor runs; it copes with the
// zeroed storage it then finds.
extern support_state support_globals;
