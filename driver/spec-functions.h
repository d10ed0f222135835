// Spec functions: the named handlers a spec calls as %:name(args).
// Owns the table `static_spec_functions`; the interpreter only looks names up.
#pragma once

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

// The entry named exactly NAME, or null.
const spec_function_entry* lookup_spec_function(std::string_view name);

// Entries searched after the built-in table (for tests of the calling
// machinery); an empty span removes them.
void set_extra_spec_functions(std::span<const spec_function_entry> entries);
