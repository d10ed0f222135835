// The table of spec functions, searched in order by exact name.  The handlers
// themselves are added row by row; until a row is here, a spec naming it
// stops with the unknown-function error.
#include "driver/spec-functions.h"

#include <array>

namespace {

constexpr std::array<spec_function_entry, 0> static_spec_functions{};

std::span<const spec_function_entry> extra_spec_functions;

const spec_function_entry* find_in(std::span<const spec_function_entry> table, std::string_view name) {
  for (const spec_function_entry& entry : table)
    if (entry.function_name == name) return &entry;
  return nullptr;
}

}  // namespace

const spec_function_entry* lookup_spec_function(std::string_view name) {
  if (const spec_function_entry* entry = find_in(static_spec_functions, name)) return entry;
  return find_in(extra_spec_functions, name);
}

void set_extra_spec_functions(std::span<const spec_function_entry> entries) { extra_spec_functions = entries; }
