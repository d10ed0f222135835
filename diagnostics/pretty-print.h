// The pretty printer: turns a message format and its typed arguments into text,
// with quoting, the system error text, line wrapping and a line prefix.  Owns
// the output buffer of each printer and the pieces of the messages in flight.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"

// Both quote characters are the apostrophe, whatever the locale.
inline constexpr char open_quote[] = "'";
inline constexpr char close_quote[] = "'";

// Most arguments one message may number; a message has at most twice as many
// pieces (literal text and directives alternate).
inline constexpr int pp_nl_argmax = 30;
inline constexpr int pp_max_pieces = 2 * pp_nl_argmax;

// When the line prefix is emitted; the values of -fdiagnostics-show-location=.
enum prefixing_rule : int { prefix_once = 0, prefix_never = 1, prefix_every_line = 2 };

// One piece of a message: a range of the chunk store.
struct chunk_piece {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The pieces of one message between splitting and output.  Even pieces are
// literal text; odd ones are directives until their text replaces them.
// The arrays of the messages in flight form a stack, so formatting nests.
struct chunk_array {
  std::size_t store_mark = 0;  // size of the chunk store when pushed
  int n_pieces = 0;
  bool directives_pending = true;  // still in the splitting or directive phase
  // Wrapping saved by the directive phase, restored when it ends or is abandoned.
  int saved_line_limit = 0;
  prefixing_rule saved_prefix_rule = prefix_once;
  chunk_piece pieces[pp_max_pieces];
};

struct output_buffer {
  output_buffer() = default;
  output_buffer(const output_buffer&) = delete;
  output_buffer& operator=(const output_buffer&) = delete;

  std::string text_store;
  std::string chunk_store;
  std::string* current_store = &text_store;
  std::vector<chunk_array> chunk_stack;  // back() is the innermost message
  std::FILE* stream = stderr;
  int column = 0;
  char number_buffer[128] = {};
};

// Formats a directive the printer does not know: given the printer, the
// message, the conversion text, the number of l modifiers and the w, + and #
// flags.  It takes its arguments with pp_take_argument and appends its text;
// it returns false when it does not know the directive either.
using pp_directive_hook = bool (*)(pretty_printer* pp, text_info* text, std::string_view conversion,
                                   int l_count, bool wide, bool plus, bool hash);

struct pretty_printer {
  explicit pretty_printer(const char* prefix = nullptr, int maximum_length = 0);
  virtual ~pretty_printer() = default;
  pretty_printer(const pretty_printer&) = delete;
  pretty_printer& operator=(const pretty_printer&) = delete;

  output_buffer output;
  std::optional<std::string> line_prefix;
  int space_owed = 0;
  int effective_line_limit = 0;
  int indent_width = 0;
  prefixing_rule prefix_rule = prefix_once;
  int line_limit = 0;  // 0 or less: no wrapping
  pp_directive_hook directive_hook = nullptr;
  bool prefix_emitted = false;
  bool newline_pending = false;
  bool convert_identifiers = true;
  bool use_colour = false;
};

// ---- Prefix and wrapping ---------------------------------------------------

// PREFIX may be null (no prefix); the text is copied.
void pp_set_prefix(pretty_printer* pp, const char* prefix);
void pp_destroy_prefix(pretty_printer* pp);
void pp_emit_prefix(pretty_printer* pp);
void pp_set_line_maximum_length(pretty_printer* pp, int length);
// Sets the prefix rule and recomputes the line limit that depends on it.
void pp_set_prefixing_rule(pretty_printer* pp, prefixing_rule rule);

// ---- Formatting ------------------------------------------------------------

// Splits the message and formats its directives (the pieces wait for output).
void pp_format(pretty_printer* pp, text_info* text);
// Emits the pieces of the innermost formatted message, wrapped and prefixed.
void pp_output_formatted_text(pretty_printer* pp);
// All of it with wrapping and prefix off.
void pp_format_verbatim(pretty_printer* pp, text_info* text);
// Drops the innermost message if its directives are still being formatted and
// puts the printer back to plain output, for a report that interrupts it.
void pp_abandon_format(pretty_printer* pp);

// The next argument of TEXT, for a directive hook; a missing one is an
// internal error.
const diag_arg& pp_take_argument(pretty_printer* pp, text_info* text);

void pp_printf_args(pretty_printer* pp, const char* format, diag_args args);
void pp_verbatim_args(pretty_printer* pp, const char* format, diag_args args);

// Format and emit; %m shows the error number of the moment of the call.
template <class... A>
void pp_printf(pretty_printer* pp, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  pp_printf_args(pp, format, diag_args(list, sizeof...(A)));
}
template <class... A>
void pp_verbatim(pretty_printer* pp, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  pp_verbatim_args(pp, format, diag_args(list, sizeof...(A)));
}

// ---- Appending -------------------------------------------------------------

void pp_string(pretty_printer* pp, const char* text);  // null is empty
void pp_string(pretty_printer* pp, std::string_view text);
void pp_character(pretty_printer* pp, int c);
void pp_space(pretty_printer* pp);
void pp_newline(pretty_printer* pp);
void pp_append_text(pretty_printer* pp, const char* start, const char* end);
void pp_indent(pretty_printer* pp);
void pp_maybe_space(pretty_printer* pp);
void pp_separate_with(pretty_printer* pp, char c);
void pp_newline_and_indent(pretty_printer* pp, int n);

// ---- Output and queries ----------------------------------------------------

// The text built so far, terminated; valid until the next change.
const char* pp_formatted_text(pretty_printer* pp);
void pp_write_text_to_stream(pretty_printer* pp);
void pp_write_text_as_dot_label_to_stream(pretty_printer* pp, bool for_record);
void pp_flush(pretty_printer* pp);
void pp_newline_and_flush(pretty_printer* pp);
void pp_clear_output_area(pretty_printer* pp);
// The last character of the text built so far, or null when there is none.
const char* pp_last_position_in_text(const pretty_printer* pp);
int pp_remaining_character_count_for_line(const pretty_printer* pp);

// ---- Identifiers -----------------------------------------------------------

// Decodes the UTF-8 character at the start of P (LEN > 0 bytes) into *VALUE;
// gives its length, or 0 for an invalid sequence.
std::size_t decode_utf8_char(const unsigned char* p, std::size_t len, unsigned* value);

// IDENT in a form fit for the locale: IDENT itself when it is printable
// ASCII, else a view of STORAGE holding an escaped copy (octal escapes for
// every byte outside printable ASCII when IDENT is not valid printable UTF-8,
// \UXXXXXXXX for each non-ASCII character otherwise).
std::string_view identifier_to_locale(std::string_view ident, std::string& storage);
