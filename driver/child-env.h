// The subprocess environment: variables the driver sets in its own
// environment so that the children it runs inherit them.  Owns no state.
#pragma once

#include <string>

// Sets one NAME=VALUE assignment; under -v it is echoed to standard error first.
void xputenv(const std::string& assignment);

// The value of COLLECT_VORN_OPTIONS for the saved switches: each switch and argument
// word single-quoted, suppressed switches (but not those kept by %>) left out.
std::string collect_vorn_options_value();

// Sets COLLECT_VORN_OPTIONS from the current switches.
void set_collect_vorn_options();
