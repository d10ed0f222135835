// The colour texts put around marked pieces of a diagnostic (locus, kind word,
// quoted text, caret).  Owns the static start and stop texts.
#pragma once

#include <cstddef>

// The text that starts colour class NAME; empty unless SHOW_COLOUR.
const char* colorize_start(bool show_colour, const char* name, std::size_t name_len);
const char* colorize_start(bool show_colour, const char* name);
// The text that ends a coloured piece; empty unless SHOW_COLOUR.
const char* colorize_stop(bool show_colour);
