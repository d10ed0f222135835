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

// Sets COLLECT_VORN to the driver's first argument, exactly as it was typed.
void set_collect_vorn(const char* argv0);

// Unless -c, -S or -E was given: the link-time wrapper "ostrel" found on the
// executable search list becomes the spec `ostrel` (escaped as spec text)
// and COLLECT_OSTREL (only its blanks and tabs escaped).  Nothing happens
// when it is not installed.
void set_link_time_wrapper();
