// The driver keeps no colour palette: its own diagnostics are never coloured
// (the colour options only reach the compilers), so even a printer that asks
// for colour gets empty texts and no escape sequence can reach the output.
#include "diagnostics/diagnostic-color.h"

#include <cstring>

namespace {
constexpr char no_colour[] = "";
}  // namespace

const char* colorize_start(bool show_colour, const char* name, std::size_t name_len) {
  (void)show_colour;
  (void)name;
  (void)name_len;
  return no_colour;
}

const char* colorize_start(bool show_colour, const char* name) {
  return colorize_start(show_colour, name, name ? std::strlen(name) : 0);
}

const char* colorize_stop(bool show_colour) {
  (void)show_colour;
  return no_colour;
}
