// The pretty printer.  A message is formatted in three phases: splitting the
// format into literal and directive pieces, formatting the directives in the
// order of their argument numbers, and emitting the pieces through the
// wrapping and prefix rules.  Pieces are ranges of the chunk store, so the
// store may grow while they are pending.
#include "diagnostics/pretty-print.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "diagnostics/diagnostic-color.h"

namespace {

// A malformed format or a directive that does not fit its argument is a bug
// in the caller: leave the printer fit for the report and raise an internal
// error naming the check that failed.
[[noreturn]] void format_fault(pretty_printer* pp, int line, const char* function) {
  pp_abandon_format(pp);
  fancy_abort(__FILE__, line, function);
}

// A macro, so that the line and function reported are those of the failed check and not of a
// helper.
#define FORMAT_CHECK(pp, cond) ((cond) ? (void)0 : format_fault((pp), __LINE__, __func__))

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The range covers tab, newline, vertical tab, form feed and carriage return, whatever the locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// parse_directive must handle each of these too: one that it did not know would be taken there for
// the conversion letter.
bool is_modifier(char c) { return c == 'q' || c == 'w' || c == 'l' || c == '+' || c == '#'; }

// Digits at P as a number, saturating well above any valid argument number
// or precision so that overlong digit strings cannot overflow.
int read_number(const char*& p) {
  long long n = 0;
  while (is_digit(*p)) {
    if (n < INT_MAX) n = n * 10 + (*p - '0');
    ++p;
  }
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// A must not be negative, or INT_MAX - A would overflow. On very long output the column sticks at
// INT_MAX instead of turning negative.
int saturating_add(int a, std::size_t b) {
  if (b > static_cast<std::size_t>(INT_MAX - a)) return INT_MAX;
  return a + static_cast<int>(b);
}

// The column advances by bytes, so a two-byte UTF-8 character counts as two columns.
void append_raw(pretty_printer* pp, const char* text, std::size_t n) {
  pp->output.current_store->append(text, n);
  pp->output.column = saturating_add(pp->output.column, n);
}

// After this, the next line start counts as the beginning of a new message and, under prefix_once,
// gets the prefix itself again instead of the indentation.
void clear_state(pretty_printer* pp) {
  pp->prefix_emitted = false;
  pp->indent_width = 0;
}

// Derives effective_line_limit from line_limit, prefix_rule and the prefix length. pp_format
// changes the first two without calling this, which works because it puts the old values back
// before the text is wrapped.
void recompute_line_limit(pretty_printer* pp) {
  if (pp->line_limit > 0 && pp->prefix_rule == prefix_every_line) {
    // A very long prefix still leaves 32 columns for the text.
    long long prefix_length = pp->line_prefix ? static_cast<long long>(pp->line_prefix->size()) : 0;
    if (pp->line_limit - prefix_length < 32)
      pp->effective_line_limit = pp->line_limit > INT_MAX - 32 ? INT_MAX : pp->line_limit + 32;
    else
      pp->effective_line_limit = pp->line_limit;
  } else {
    pp->effective_line_limit = pp->line_limit;
  }
}

// Tests line_limit rather than effective_line_limit, so storing 0 in line_limit is enough to turn
// wrapping off.
bool wrapping(const pretty_printer* pp) { return pp->line_limit > 0; }

// Emits word by word and moves a word that would reach the limit to a new line. With an effective
// limit of 40 at column 37, a three-letter word moves and a two-letter word stays. A word longer
// than a whole line is not split.
void wrap_text(pretty_printer* pp, const char* start, const char* end) {
  while (start != end) {
    const char* p = start;
    while (p != end && !is_blank(*p) && *p != '\n') ++p;
    // A break at the start of a line would only leave an empty line behind.
    if (wrapping(pp) && pp->output.column > 0 && p - start >= pp_remaining_character_count_for_line(pp))
      pp_newline(pp);
    pp_append_text(pp, start, p);
    start = p;
    if (start != end && is_blank(*start)) {
      // A tab counts as a blank too, so it comes out as one space when wrapping is on.
      pp_space(pp);
      ++start;
    }
    if (start != end && *start == '\n') {
      pp_newline(pp);
      ++start;
    }
  }
}

void maybe_wrap_text(pretty_printer* pp, const char* start, const char* end) {
  if (wrapping(pp))
    wrap_text(pp, start, end);
  else
    pp_append_text(pp, start, end);
}

chunk_array& top_array(pretty_printer* pp, std::size_t depth) { return pp->output.chunk_stack[depth]; }

// Ends the piece that started at START in the chunk store.
void end_piece(pretty_printer* pp, std::size_t depth, std::size_t& start) {
  chunk_array& array = top_array(pp, depth);
  FORMAT_CHECK(pp, array.n_pieces < pp_max_pieces);
  const std::size_t size = pp->output.chunk_store.size();
  // The piece is kept as an offset and a length, not a pointer, because later appends may move the
  // store's text.
  array.pieces[array.n_pieces++] = chunk_piece{start, size - start};
  start = size;
}

// Phase 1: literal pieces get the text of %%, %<, %>, %', %R and %m at once;
// each other directive becomes a piece of its own, and FORMATTERS maps each
// argument number (from 0) to the piece that consumes it.
void split_format(pretty_printer* pp, const text_info* text, std::size_t depth, int* formatters) {
  std::string& store = pp->output.chunk_store;
  bool any_numbered = false;
  bool any_unnumbered = false;
  int next_sequential = 0;
  // The store may already hold the text of a format still on the stack, so pieces start at its
  // present end, not at 0.
  std::size_t piece_start = store.size();
  const char* p = text->format_text;

  for (;;) {
    const char* run = p;
    while (*p != '\0' && *p != '%') ++p;
    store.append(run, static_cast<std::size_t>(p - run));
    if (*p == '\0') break;
    ++p;

    switch (*p) {
      case '\0':  // a lone '%' ends the format
        format_fault(pp, __LINE__, __func__);
      case '%':
        store += '%';
        ++p;
        continue;
      case '<':
        store += open_quote;
        store += colorize_start(pp->use_colour, "quote");
        ++p;
        continue;
      case '>':
        store += colorize_stop(pp->use_colour);
        store += close_quote;
        ++p;
        continue;
      case '\'':
        store += close_quote;
        ++p;
        continue;
      case 'R':
        store += colorize_stop(pp->use_colour);
        ++p;
        continue;
      case 'm':
        // Uses the number saved with the message, since errno itself may have changed by now.
        store += xstrerror(text->saved_errno);
        ++p;
        continue;
      default:
        break;
    }

    // Closing the literal first, even an empty one, makes literals and directives alternate. "a %d
    // b %s" becomes "a ", "d", " b ", "s" and "", so FORMATTERS maps argument 0 to piece 1 and
    // argument 1 to piece 3.
    end_piece(pp, depth, piece_start);
    const int piece = top_array(pp, depth).n_pieces;

    int argno;
    if (is_digit(*p)) {
      const int number = read_number(p);
      // Digits right after '%' can only be an argument number. A field width as in "%5d" is not
      // supported and faults here.
      FORMAT_CHECK(pp, *p == '$');
      ++p;
      FORMAT_CHECK(pp, !any_unnumbered);
      any_numbered = true;
      FORMAT_CHECK(pp, number >= 1);
      argno = number - 1;
    } else {
      // A format numbers all its directives or none; mixing the two styles faults, whichever comes
      // first.
      FORMAT_CHECK(pp, !any_numbered);
      any_unnumbered = true;
      argno = next_sequential++;
    }
    FORMAT_CHECK(pp, argno < pp_nl_argmax);
    // Each argument is read once, so it can feed only one directive: "%1$s %1$s" faults.
    FORMAT_CHECK(pp, formatters[argno] < 0);
    formatters[argno] = piece;

    while (is_modifier(*p)) store += *p++;
    FORMAT_CHECK(pp, *p != '\0');
    const char conversion = *p++;
    store += conversion;

    if (conversion == '.') {
      if (*p == '*') {
        store += *p++;
        // The precision takes the argument just before the string's.
        int other;
        if (is_digit(*p)) {
          FORMAT_CHECK(pp, any_numbered);
          const int number = read_number(p);
          FORMAT_CHECK(pp, *p == '$');
          ++p;
          // In "%2$.*1$s" ARGNO is 1 and the precision's number is 1, so the precision is argument
          // 0, directly before the string.
          FORMAT_CHECK(pp, number >= 1 && number == argno);
          other = number - 1;
        } else {
          FORMAT_CHECK(pp, !any_numbered);
          // Without numbers, ARGNO is the precision's own and this one is the string's. A leading
          // "%.*s" claims arguments 0 and 1 for the same piece, and the next directive starts at
          // 2.
          other = argno + 1;
          ++next_sequential;
        }
        FORMAT_CHECK(pp, other < pp_nl_argmax);
        FORMAT_CHECK(pp, formatters[other] < 0);
        formatters[other] = piece;
      } else {
        FORMAT_CHECK(pp, is_digit(*p));
        while (is_digit(*p)) store += *p++;
      }
      FORMAT_CHECK(pp, *p == 's');
      store += *p++;
    }
    end_piece(pp, depth, piece_start);
  }
  end_piece(pp, depth, piece_start);

  // Arguments are read in the order of their numbers, so a number that no
  // directive uses would shift every later argument onto the wrong directive.
  int used = pp_nl_argmax;
  while (used > 0 && formatters[used - 1] < 0) --used;
  // "%1$s %3$s" faults here, because argument 1 has no directive.
  for (int i = 0; i < used; ++i) FORMAT_CHECK(pp, formatters[i] >= 0);
}

// Takes either signedness, since the callers work on the raw bits and apply the directive's own
// width and sign.
const diag_arg& take_integer(pretty_printer* pp, text_info* text) {
  const diag_arg& arg = pp_take_argument(pp, text);
  FORMAT_CHECK(pp, arg.k == diag_arg::kind::signed_int || arg.k == diag_arg::kind::unsigned_int);
  return arg;
}

const diag_arg& take_string(pretty_printer* pp, text_info* text) {
  const diag_arg& arg = pp_take_argument(pp, text);
  FORMAT_CHECK(pp, arg.k == diag_arg::kind::string);
  return arg;
}

// A negative value is sign-extended to 64 bits, so masking it to a narrower width gives its two's
// complement form at that width.
std::uint64_t raw_bits(const diag_arg& arg) {
  return arg.k == diag_arg::kind::signed_int ? static_cast<std::uint64_t>(arg.s) : arg.u;
}

// Every integer directive: the argument converted to BITS bits of the given
// signedness, the way printf converts its argument, printed in BASE.
void format_integer(pretty_printer* pp, const diag_arg& arg, int bits, bool is_signed, unsigned base,
                    bool hex_prefix) {
  // Shifting a 64-bit value by 64 is undefined, so the full width needs its own case.
  const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  const std::uint64_t value = raw_bits(arg) & mask;
  const bool negative = is_signed && ((value >> (bits - 1)) & 1) != 0;
  // For -5 at 32 bits VALUE is 0xFFFFFFFB, its top bit is set, and the magnitude is 5. The most
  // negative value works as well, since the negation is done in unsigned arithmetic.
  std::uint64_t magnitude = negative ? (~value + 1) & mask : value;

  // Digits are written backwards from the end of the buffer, which must hold 22 characters, the
  // length of the largest 64-bit value in octal.
  char* const buffer_end = pp->output.number_buffer + sizeof pp->output.number_buffer;
  char* p = buffer_end;
  // The test comes last so that zero still prints one digit.
  do {
    *--p = "0123456789abcdef"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  if (hex_prefix) {
    *--p = 'x';
    *--p = '0';
  }
  if (negative) *--p = '-';
  pp_string(pp, std::string_view(p, static_cast<std::size_t>(buffer_end - p)));
}

// The parsed text of one directive piece.
struct directive {
  bool quote = false;
  bool wide = false;
  bool plus = false;
  bool hash = false;
  // Counts the 'l' modifiers: 0, 1 or 2 select int, long or long long.
  int l_count = 0;
  char conversion = 0;
  // Set for %.*s, whose precision is read from an argument while the directive is formatted.
  bool star_precision = false;
  int precision = -1;  // from the digits of %.Ns
};

directive parse_directive(pretty_printer* pp, const chunk_piece& piece) {
  // D points into the chunk store, so nothing may be appended to the store until parsing is done.
  // The result holds only copied values.
  const char* d = pp->output.chunk_store.data() + piece.offset;
  directive out;
  // Needs no end check, because split_format made sure that a conversion letter follows the
  // modifiers.
  for (;; ++d) {
    if (*d == 'q') {
      FORMAT_CHECK(pp, !out.quote);
      out.quote = true;
    } else if (*d == 'w') {
      FORMAT_CHECK(pp, !out.wide);
      out.wide = true;
    } else if (*d == 'l') {
      FORMAT_CHECK(pp, out.l_count < 2);
      ++out.l_count;
    } else if (*d == '+') {
      FORMAT_CHECK(pp, !out.plus);
      out.plus = true;
    } else if (*d == '#') {
      FORMAT_CHECK(pp, !out.hash);
      out.hash = true;
    } else {
      break;
    }
  }
  // 'w' means 64 bits and 'l' picks a C type, so together they would give two widths.
  FORMAT_CHECK(pp, !(out.wide && out.l_count > 0));
  out.conversion = *d++;
  if (out.conversion == '.') {
    // Splitting checked the form: "*s" or digits and "s".
    if (*d == '*')
      out.star_precision = true;
    else
      out.precision = read_number(d);
  }
  return out;
}

void append_precision_string(pretty_printer* pp, const diag_arg& string, long long precision) {
  // A null string prints as nothing.
  std::size_t len = string.str ? string.len : 0;
  // A negative precision is taken as none, as printf does.
  if (precision >= 0 && static_cast<unsigned long long>(precision) < len) len = static_cast<std::size_t>(precision);
  if (len) pp_string(pp, std::string_view(string.str, len));
}

// Phase 2: each directive's text replaces its piece.  Returns nothing; the
// arguments are consumed in the order of their numbers.
void format_directives(pretty_printer* pp, text_info* text, std::size_t depth, const int* formatters) {
  output_buffer& buffer = pp->output;
  // The first unused number ends the loop; split_format has checked that no used number follows
  // it.
  for (int argno = 0; argno < pp_nl_argmax && formatters[argno] >= 0; ++argno) {
    const int piece = formatters[argno];
    const directive d = parse_directive(pp, top_array(pp, depth).pieces[piece]);
    const std::size_t start = buffer.chunk_store.size();

    if (d.quote) {
      pp_string(pp, open_quote);
      pp_string(pp, colorize_start(pp->use_colour, "quote"));
    }

    static constexpr int l_bits[3] = {static_cast<int>(sizeof(int) * CHAR_BIT),
                                      static_cast<int>(sizeof(long) * CHAR_BIT),
                                      static_cast<int>(sizeof(long long) * CHAR_BIT)};
    const int bits = d.wide ? 64 : l_bits[d.l_count];
    bool is_signed = false;
    unsigned base = 0;
    switch (d.conversion) {
      case 'd':
      case 'i':
        is_signed = true;
        base = 10;
        break;
      case 'o':
        base = 8;
        break;
      case 'u':
        base = 10;
        break;
      case 'x':
        base = 16;
        break;
      default:
        break;
    }

    if (base != 0) {
      // Only %wx gets the "0x" prefix; %x and %lx print bare digits.
      format_integer(pp, take_integer(pp, text), bits, is_signed, base, d.wide && base == 16);
    } else if (d.conversion == 'c') {
      pp_character(pp, static_cast<unsigned char>(raw_bits(take_integer(pp, text))));
    } else if (d.conversion == 's') {
      const diag_arg& arg = take_string(pp, text);
      append_precision_string(pp, arg, -1);
    } else if (d.conversion == '.') {
      long long precision = d.precision;
      if (d.star_precision) {
        // Reads the argument as a 32-bit int whatever its type, so an unsigned 0xFFFFFFFF becomes
        // -1 and means no precision.
        precision = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw_bits(take_integer(pp, text))));
        // The precision's own argument number points at this piece too.
        FORMAT_CHECK(pp, argno + 1 < pp_nl_argmax && formatters[argno + 1] == piece);
        // Both argument numbers belong to this piece. Without this step the loop would format the
        // piece a second time under the string's number.
        ++argno;
      }
      append_precision_string(pp, take_string(pp, text), precision);
    } else if (d.conversion == 'p') {
      const diag_arg& arg = pp_take_argument(pp, text);
      // A string argument also carries its address in P, so %p can print it.
      FORMAT_CHECK(pp, arg.k == diag_arg::kind::pointer || arg.k == diag_arg::kind::string);
      std::snprintf(buffer.number_buffer, sizeof buffer.number_buffer, "%p", arg.p);
      pp_string(pp, buffer.number_buffer);
    } else if (d.conversion == 'r') {
      const diag_arg& arg = take_string(pp, text);
      pp_string(pp, colorize_start(pp->use_colour, arg.str ? arg.str : "", arg.str ? arg.len : 0));
    } else {
      // Any other letter goes to the hook, which reads its argument from TEXT. It must take
      // exactly one, or every later directive gets the wrong argument.
      FORMAT_CHECK(pp, pp->directive_hook != nullptr);
      const char conversion[2] = {d.conversion, '\0'};
      const bool handled =
          pp->directive_hook(pp, text, std::string_view(conversion, 1), d.l_count, d.wide, d.plus, d.hash);
      FORMAT_CHECK(pp, handled);
    }

    // The colour stops before the closing quote, as with %>, so neither quote mark is coloured.
    if (d.quote) {
      pp_string(pp, colorize_stop(pp->use_colour));
      pp_string(pp, close_quote);
    }
    // The new text lies at the end of the store, and the piece now points there. The directive's
    // own letters stay behind unused, so no other piece has to move.
    top_array(pp, depth).pieces[piece] = chunk_piece{start, buffer.chunk_store.size() - start};
  }
}

// The column of the text store's last line, for a return from the chunk store.
int text_store_column(const output_buffer& buffer) {
  const std::size_t newline = buffer.text_store.rfind('\n');
  const std::size_t column = newline == std::string::npos ? buffer.text_store.size()
                                                          : buffer.text_store.size() - newline - 1;
  return saturating_add(0, column);
}

}  // namespace

// line_limit is set before the body runs, because pp_set_prefix derives effective_line_limit from
// it.
pretty_printer::pretty_printer(const char* prefix, int maximum_length) : line_limit(maximum_length) {
  pp_set_prefix(this, prefix);
}

// A null PREFIX removes the prefix. Either way the next line is treated as the first of a message.
void pp_set_prefix(pretty_printer* pp, const char* prefix) {
  if (prefix == nullptr)
    pp->line_prefix.reset();
  else if (pp->line_prefix)
    pp->line_prefix->assign(prefix);
  else
    pp->line_prefix.emplace(prefix);
  recompute_line_limit(pp);
  pp->prefix_emitted = false;
  pp->indent_width = 0;
}

void pp_destroy_prefix(pretty_printer* pp) { pp->line_prefix.reset(); }

// pp_append_text calls this at column 0, before the first text of a line.
void pp_emit_prefix(pretty_printer* pp) {
  if (!pp->line_prefix) return;
  switch (pp->prefix_rule) {
    case prefix_never:
      return;
    case prefix_once:
      // Under prefix_once only the first line carries the prefix. It also adds 3 to the
      // indentation, so if that was 0, later lines start with three spaces.
      if (pp->prefix_emitted) {
        pp_indent(pp);
        return;
      }
      pp->indent_width += 3;
      break;
    case prefix_every_line:
      break;
  }
  append_raw(pp, pp->line_prefix->data(), pp->line_prefix->size());
  pp->prefix_emitted = true;
}

void pp_set_line_maximum_length(pretty_printer* pp, int length) {
  pp->line_limit = length;
  recompute_line_limit(pp);
}

void pp_set_prefixing_rule(pretty_printer* pp, prefixing_rule rule) {
  pp->prefix_rule = rule;
  recompute_line_limit(pp);
}

// Runs the first two phases and leaves the pieces on the chunk stack; pp_output_formatted_text
// must follow to emit them and release their space.
void pp_format(pretty_printer* pp, text_info* text) {
  vorn_assert(text != nullptr && text->format_text != nullptr);
  output_buffer& buffer = pp->output;
  buffer.chunk_stack.emplace_back();
  const std::size_t depth = buffer.chunk_stack.size() - 1;
  buffer.chunk_stack[depth].store_mark = buffer.chunk_store.size();

  int formatters[pp_nl_argmax];
  std::fill(formatters, formatters + pp_nl_argmax, -1);
  split_format(pp, text, depth, formatters);

  chunk_array& array = top_array(pp, depth);
  // Saved in the array, not in locals, so that pp_abandon_format can restore them when a directive
  // faults.
  array.saved_line_limit = pp->line_limit;
  array.saved_prefix_rule = pp->prefix_rule;
  // Directive text goes through pp_string like any other, so output is redirected to the chunk
  // store. Wrapping and prefixes are off meanwhile: they belong to the final text, and applying
  // them here would apply them twice.
  buffer.current_store = &buffer.chunk_store;
  pp->line_limit = 0;
  pp->prefix_rule = prefix_never;

  format_directives(pp, text, depth, formatters);

  chunk_array& done = top_array(pp, depth);
  buffer.current_store = &buffer.text_store;
  // The column counted chunk text until now. Starting from 0 makes the emission begin with the
  // prefix.
  buffer.column = 0;
  pp->line_limit = done.saved_line_limit;
  pp->prefix_rule = done.saved_prefix_rule;
  done.directives_pending = false;
  clear_state(pp);
}

// Emits the format on top of the stack, through the line limit and prefix rule that pp_format
// restored.
void pp_output_formatted_text(pretty_printer* pp) {
  output_buffer& buffer = pp->output;
  FORMAT_CHECK(pp, !buffer.chunk_stack.empty());
  const std::size_t depth = buffer.chunk_stack.size() - 1;
  FORMAT_CHECK(pp, !buffer.chunk_stack[depth].directives_pending);
  // The loop below passes views of the chunk store to pp_string, so the output must go to the
  // other store; appending to the chunk store could move the text being read.
  FORMAT_CHECK(pp, buffer.current_store == &buffer.text_store);
  FORMAT_CHECK(pp, buffer.column == 0);

  for (int i = 0; i < buffer.chunk_stack[depth].n_pieces; ++i) {
    const chunk_piece piece = buffer.chunk_stack[depth].pieces[i];
    pp_string(pp, std::string_view(buffer.chunk_store.data() + piece.offset, piece.length));
  }
  // Cutting back to the mark drops only this format's text and leaves that of formats deeper in
  // the stack.
  buffer.chunk_store.resize(buffer.chunk_stack[depth].store_mark);
  buffer.chunk_stack.resize(depth);
}

void pp_format_verbatim(pretty_printer* pp, text_info* text) {
  const int old_limit = pp->line_limit;
  const prefixing_rule old_rule = pp->prefix_rule;
  // Set before pp_format, which saves these values and puts them back, so that the emission too
  // runs without wrapping or prefix.
  pp->line_limit = 0;
  pp->prefix_rule = prefix_never;
  pp_format(pp, text);
  pp_output_formatted_text(pp);
  pp->line_limit = old_limit;
  pp->prefix_rule = old_rule;
}

// Does nothing when no format is pending and output already goes to the text store, so a fault at
// any stage may call it.
void pp_abandon_format(pretty_printer* pp) {
  output_buffer& buffer = pp->output;
  if (!buffer.chunk_stack.empty() && buffer.chunk_stack.back().directives_pending) {
    const chunk_array& array = buffer.chunk_stack.back();
    // pp_format saves the limit and rule just before it switches stores. If output still goes to
    // the text store, the fault came while splitting, and the array holds no saved values to
    // restore.
    if (buffer.current_store == &buffer.chunk_store) {
      pp->line_limit = array.saved_line_limit;
      pp->prefix_rule = array.saved_prefix_rule;
    }
    buffer.chunk_store.resize(array.store_mark);
    buffer.chunk_stack.pop_back();
  }
  if (buffer.current_store != &buffer.text_store) {
    buffer.current_store = &buffer.text_store;
    // The column has been counting chunk text, so it is worked out again from what the text store
    // really holds.
    buffer.column = text_store_column(buffer);
  }
}

// next_arg is shared by the built-in directives and the directive hook, so the order of these
// calls decides which argument each one gets. The reference points into the caller's argument
// list.
const diag_arg& pp_take_argument(pretty_printer* pp, text_info* text) {
  FORMAT_CHECK(pp, text->next_arg < text->arg_list.size());
  return text->arg_list[text->next_arg++];
}

void pp_printf_args(pretty_printer* pp, const char* format, diag_args args) {
  text_info text;
  // Read before any formatting, which could change errno before %m uses it.
  text.saved_errno = errno;
  text.format_text = format;
  text.arg_list = args;
  pp_format(pp, &text);
  pp_output_formatted_text(pp);
}

void pp_verbatim_args(pretty_printer* pp, const char* format, diag_args args) {
  text_info text;
  text.saved_errno = errno;
  text.format_text = format;
  text.arg_list = args;
  pp_format_verbatim(pp, &text);
}

void pp_string(pretty_printer* pp, const char* text) {
  if (text != nullptr) pp_string(pp, std::string_view(text));
}

void pp_string(pretty_printer* pp, std::string_view text) {
  maybe_wrap_text(pp, text.data(), text.data() + text.size());
}

// Writes straight to the store: unlike pp_append_text it emits no prefix, even at column 0.
void pp_character(pretty_printer* pp, int c) {
  if (wrapping(pp) && pp_remaining_character_count_for_line(pp) <= 0) {
    pp_newline(pp);
    // The line break already separates the words, so the space is dropped instead of opening the
    // new line.
    if (is_space(c)) return;
  }
  pp->output.current_store->push_back(static_cast<char>(c));
  pp->output.column = saturating_add(pp->output.column, 1);
}

void pp_space(pretty_printer* pp) { pp_character(pp, ' '); }

// Writes no prefix for the new line; the next pp_append_text does that, so text that ends in a
// newline leaves no stray prefix behind.
void pp_newline(pretty_printer* pp) {
  pp->output.current_store->push_back('\n');
  pp->newline_pending = false;
  pp->output.column = 0;
}

void pp_append_text(pretty_printer* pp, const char* start, const char* end) {
  if (pp->output.column == 0) {
    pp_emit_prefix(pp);
    // When wrapping, spaces at the start of a line are dropped. Without wrapping they are kept,
    // since they may be deliberate layout.
    if (wrapping(pp))
      while (start != end && *start == ' ') ++start;
  }
  append_raw(pp, start, static_cast<std::size_t>(end - start));
}

// Goes through pp_space, not pp_append_text, so pp_emit_prefix can call it without calling itself
// again.
void pp_indent(pretty_printer* pp) {
  for (int i = 0; i < pp->indent_width; ++i) pp_space(pp);
}

void pp_maybe_space(pretty_printer* pp) {
  if (pp->space_owed != 0) {
    pp_space(pp);
    pp->space_owed = 0;
  }
}

void pp_separate_with(pretty_printer* pp, char c) {
  pp_character(pp, c);
  pp_space(pp);
}

// N is added to the current indentation and stays in force; a negative N takes indentation back.
// Once spaces are written the column is no longer 0, so text that follows on this line gets no
// prefix.
void pp_newline_and_indent(pretty_printer* pp, int n) {
  pp->indent_width += n;
  pp_newline(pp);
  pp_indent(pp);
  pp->newline_pending = false;
}

// The pointer is good only until the text store next changes, for example through a flush.
const char* pp_formatted_text(pretty_printer* pp) { return pp->output.text_store.c_str(); }

// Empties the text store but neither flushes the stream nor resets the prefix state; pp_flush does
// both.
void pp_write_text_to_stream(pretty_printer* pp) {
  const std::string& text = pp->output.text_store;
  std::fwrite(text.data(), 1, text.size(), pp->output.stream);
  pp_clear_output_area(pp);
}

void pp_write_text_as_dot_label_to_stream(pretty_printer* pp, bool for_record) {
  std::FILE* out = pp->output.stream;
  for (const char c : pp->output.text_store) {
    switch (c) {
      case '\n':
        // In a dot label \l ends a left-aligned line, and the backslash before the real newline
        // continues the quoted string on the next line.
        std::fputs("\\l\\\n", out);
        continue;
      case ' ':
      case '"':
      case '<':
      case '>':
      case '{':
      case '}':
        std::fputc('\\', out);
        break;
      case '|':
        // A bar separates fields only in record-shaped nodes; in other labels it is plain text.
        if (for_record) std::fputc('\\', out);
        break;
      default:
        break;
    }
    std::fputc(c, out);
  }
  pp_clear_output_area(pp);
}

// Also resets the prefix state, so text written after a flush starts a new message.
void pp_flush(pretty_printer* pp) {
  pp_write_text_to_stream(pp);
  clear_state(pp);
  std::fflush(pp->output.stream);
}

void pp_newline_and_flush(pretty_printer* pp) {
  pp_newline(pp);
  pp_flush(pp);
  pp->newline_pending = false;
}

void pp_clear_output_area(pretty_printer* pp) {
  pp->output.text_store.clear();
  pp->output.column = 0;
}

// Null when the store is empty. The pointer is into the store that output currently goes to and
// lasts until that store changes.
const char* pp_last_position_in_text(const pretty_printer* pp) {
  const std::string& store = *pp->output.current_store;
  return store.empty() ? nullptr : &store.back();
}

// Zero or negative once a line is full or holds an overlong word. It has a meaning only while
// wrapping is on, so callers test that first.
int pp_remaining_character_count_for_line(const pretty_printer* pp) {
  return pp->effective_line_limit - pp->output.column;
}
