// Switch validation: marks `accepted` every saved switch that some spec names,
// so that only switches nothing can use are reported as unrecognized.
#pragma once

#include <string_view>

// Scans the compilers table, every spec of the store and the link command.
void validate_all_switches();
// Scans one spec text; FROM_USER accepts switches the option table does not know.
void validate_switches_from_spec(std::string_view spec, bool from_user);
