// The pretty printer: every directive, malformed formats, wrapping and the
// prefix rules, nesting, hooks and identifiers in the locale's form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diag_test_util.h"
#include "diagnostics/diagnostic-color.h"
#include "diagnostics/pretty-print.h"

namespace {

using diag_test::bug_report_lines;
using diag_test::fresh_engine;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Formats text through the pretty printer and compares it with exact strings, from single
// directives to wrapping, prefixes, output, identifiers and malformed formats. This helper shows
// the order the printer needs: pp_format splits the format into pieces and converts the arguments,
// pp_output_formatted_text puts the pieces into the output area, and the text is copied out before
// the area is cleared. Most tests work on a printer of their own. The death tests start a fresh
// engine, since a malformed format ends the process with an internal error.
std::string format_with(pretty_printer& pp, const char* format, const std::vector<diag_arg>& args,
                        int saved_errno = 0) {
  text_info text;
  text.format_text = format;
  text.arg_list = args;
  text.saved_errno = saved_errno;
  pp_format(&pp, &text);
  pp_output_formatted_text(&pp);
  std::string out = pp_formatted_text(&pp);
  pp_clear_output_area(&pp);
  return out;
}

std::string format(const char* format_text, const std::vector<diag_arg>& args, int saved_errno = 0) {
  // A default printer has no prefix and no line limit, so what comes out is the formatted text
  // alone.
  pretty_printer pp;
  return format_with(pp, format_text, args, saved_errno);
}

// The form of %p is left to the C library, so the expected text is made by the same library and
// not written out.
std::string printed_pointer(const void* p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%p", p);
  return buffer;
}

// What printf gives for %lx: long is 32 or 64 bits, as the host has it.
std::string hex_of(unsigned long value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lx", value);
  return buffer;
}

struct directive_case {
  const char* format;
  std::vector<diag_arg> args;
  std::string expected;
};

int some_object;
const std::string long_text = "a string argument";
// There is no terminating NUL, so a conversion that read past the given length would run off the
// array.
const char unterminated[] = {'a', 'b', 'c', 'd'};
const char* const text_pointer = "text";

TEST(PrettyPrintDirectives, EachDirectiveGivesItsText) {
  // Narrowing follows the conversion and not the argument: 0x100000005 under %d keeps its low 32
  // bits and gives 5, and 0x141 under %c keeps its low byte 0x41, the letter A. %wx writes a 0x in
  // front while %x does not. In "%2$.*1$s" argument 1 is the precision and argument 2 the string,
  // so 3 and "abcdef" give "abc". A negative star precision counts as none.
  const std::vector<directive_case> cases = {
      {"plain text", {}, "plain text"},
      {"", {}, ""},
      {"%d", {-5}, "-5"},
      {"%i", {42}, "42"},
      {"%d", {INT_MIN}, "-2147483648"},
      // Converted to int first, as printf converts its argument.
      {"%d", {4294967295u}, "-1"},
      {"%d", {std::int64_t{0x100000005}}, "5"},
      {"%u", {-1}, "4294967295"},
      {"%u", {7u}, "7"},
      {"%ld", {-1L}, "-1"},
      {"%lu", {-1L}, std::to_string(static_cast<unsigned long>(-1L))},
      {"%lx", {-1L}, hex_of(static_cast<unsigned long>(-1L))},
      {"%lld", {INT64_MIN}, "-9223372036854775808"},
      {"%lld", {std::int64_t{1} << 40}, "1099511627776"},
      {"%llu", {-1LL}, "18446744073709551615"},
      {"%llx", {0xdeadbeefcafeULL}, "deadbeefcafe"},
      {"%wd", {INT64_MIN}, "-9223372036854775808"},
      {"%wi", {std::int64_t{-3}}, "-3"},
      {"%wu", {UINT64_MAX}, "18446744073709551615"},
      {"%wo", {std::uint64_t{8}}, "10"},
      {"%o", {8}, "10"},
      {"%o", {-1}, "37777777777"},
      {"%lo", {8L}, "10"},
      {"%x", {255}, "ff"},
      {"%x", {-1}, "ffffffff"},
      {"%wx", {255}, "0xff"},
      {"%wx", {std::int64_t{-1}}, "0xffffffffffffffff"},
      {"%d", {true}, "1"},
      {"%d", {static_cast<unsigned char>(200)}, "200"},
      // + and # belong to hooks; the built-in conversions ignore them.
      {"%+d", {5}, "5"},
      {"%#x", {255}, "ff"},
      {"%c", {'A'}, "A"},
      {"%c", {0x141}, "A"},
      {"%qc", {'x'}, "'x'"},
      {"%s", {"abc"}, "abc"},
      {"%s", {static_cast<const char*>(nullptr)}, ""},
      {"%s", {long_text}, "a string argument"},
      {"%s", {std::string_view(unterminated, 3)}, "abc"},
      {"%ls", {"wide"}, "wide"},
      {"%qs", {"abc"}, "'abc'"},
      {"[%s|%s]", {"", "x"}, "[|x]"},
      {"%.2s", {"xyz"}, "xy"},
      {"%.10s", {"ab"}, "ab"},
      {"%.0s", {"ab"}, ""},
      {"%.2s", {static_cast<const char*>(nullptr)}, ""},
      {"%.99999999999999999999s", {"ab"}, "ab"},
      {"%.*s", {3, "abcdef"}, "abc"},
      {"%.*s", {0, "abcdef"}, ""},
      {"%.*s", {-1, "abcdef"}, "abcdef"},
      {"%.*s", {2, std::string_view(unterminated, 4)}, "ab"},
      {"%q.*s", {3, "abcdef"}, "'abc'"},
      {"%.*s|%d", {1, "xy", 9}, "x|9"},
      {"%p", {static_cast<const void*>(&some_object)}, printed_pointer(&some_object)},
      {"%p", {text_pointer}, printed_pointer(text_pointer)},  // a string is a pointer too
      {"%rquoted%R", {"quote"}, "quoted"},
      {"%%", {}, "%"},
      {"100%% sure", {}, "100% sure"},
      {"%<-o%>", {}, "'-o'"},
      {"%<%%*%> unset", {}, "'%*' unset"},
      {"it%'s", {}, "it's"},
      {"%qd", {5}, "'5'"},
      {"%2$s %1$s", {"a", "b"}, "b a"},
      {"%1$s-%2$d-%3$u", {"x", -2, 3u}, "x--2-3"},
      {"%3$s%1$s%2$s", {"a", "b", "c"}, "cab"},
      {"%2$.*1$s", {3, "abcdef"}, "abc"},
      {"%1$d %3$.*2$s", {7, 2, "xyz"}, "7 xy"},
  };
  for (const directive_case& c : cases) {
    EXPECT_EQ(format(c.format, c.args), c.expected) << "format: " << c.format;
  }
}

TEST(PrettyPrintDirectives, PercentMShowsTheSavedErrorNumber) {
  // errno is set to a different error, so the test fails if %m looks at errno when it should use
  // the number saved in the text record.
  errno = EACCES;
  EXPECT_EQ(format("open: %m", {}, ENOENT), "open: " + xstrerror(ENOENT));
  // %m uses up no argument: the 3 after "f" still goes to %d.
  EXPECT_EQ(format("%s: %m (%d)", {"f", 3}, EISDIR), "f: " + xstrerror(EISDIR) + " (3)");
}

TEST(PrettyPrintDirectives, PrintfCapturesErrnoAtTheCall) {
  pretty_printer pp;
  errno = ENOENT;
  // There is no text record to fill in here, so pp_printf has to take errno itself on entry.
  pp_printf(&pp, "%s: %m", "x");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "x: " + xstrerror(ENOENT));
}

TEST(PrettyPrintDirectives, TwentyNineDirectivesFit) {
  // Each round adds a directive and a comma, 58 pieces in all, which fits. One round more, as
  // thirty_directives builds, is refused.
  std::string fmt;
  std::vector<diag_arg> args;
  std::string expected;
  for (int i = 0; i < 29; ++i) {
    fmt += "%d,";
    args.emplace_back(i);
    expected += std::to_string(i) + ",";
  }
  EXPECT_EQ(format(fmt.c_str(), args), expected);
}

TEST(PrettyPrintDirectives, ColourOnStillGivesPlainText) {
  pretty_printer pp;
  // Even with colour on, %r and %R leave only the text between them and the quotes stay plain: the
  // colour functions return empty strings for both settings.
  pp.use_colour = true;
  EXPECT_EQ(format_with(pp, "%qs and %<x%> %rr%R", {"abc", "error"}), "'abc' and 'x' r");
  EXPECT_STREQ(colorize_start(true, "quote"), "");
  EXPECT_STREQ(colorize_start(true, "error", 5), "");
  EXPECT_STREQ(colorize_stop(true), "");
  EXPECT_STREQ(colorize_start(false, "locus"), "");
  EXPECT_STREQ(colorize_stop(false), "");
}

// A hook for %Z: an int shown in angle brackets, with its flags.
bool z_hook(pretty_printer* pp, text_info* text, std::string_view conversion, int l_count, bool wide, bool plus,
            bool hash) {
  // Refusing a conversion must come before an argument is taken, so that nothing is used up for a
  // directive the hook does not handle.
  if (conversion != "Z") return false;
  // Takes the next argument in line, so a hook's directives and the built-in ones draw on the same
  // sequence.
  const diag_arg& arg = pp_take_argument(pp, text);
  pp_string(pp, "<" + std::to_string(arg.s) + ":" + std::to_string(l_count) + (wide ? "w" : "") +
                    (plus ? "+" : "") + (hash ? "#" : "") + ">");
  return true;
}

TEST(PrettyPrintDirectives, UnknownConversionsGoToTheHook) {
  pretty_printer pp;
  pp.directive_hook = z_hook;
  // For %ll+#Z the hook gets the third argument with an l count of 2 and both flags set, hence
  // <3:2+#>. The quotes of %qZ come from the printer; the hook is not told about the q.
  EXPECT_EQ(format_with(pp, "a %Z b %qZ %ll+#Z %wZ", {1, 2, 3, 4}), "a <1:0> b '<2:0>' <3:2+#> <4:0w>");
}

TEST(PrettyPrintNesting, ChunkArraysNest) {
  pretty_printer pp;
  text_info outer;
  const std::vector<diag_arg> outer_args = {"a"};
  outer.format_text = "%s-1";
  outer.arg_list = outer_args;
  pp_format(&pp, &outer);

  text_info inner;
  const std::vector<diag_arg> inner_args = {2};
  inner.format_text = "inner %d";
  inner.arg_list = inner_args;
  // The outer format has not been output yet, so its pieces wait on the chunk stack beneath the
  // inner ones.
  pp_format(&pp, &inner);

  // The stack gives back the latest format first: this call writes "inner 2" and the next one
  // "a-1".
  pp_output_formatted_text(&pp);
  // The newline is needed, since output that starts in the middle of a line is an internal error.
  pp_newline(&pp);
  pp_output_formatted_text(&pp);
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "inner 2\na-1");
  // Each output call removes what its pp_format put there, so balanced calls leave nothing behind.
  EXPECT_TRUE(pp.output.chunk_stack.empty());
  EXPECT_TRUE(pp.output.chunk_store.empty());
}

// ---- Wrapping and prefixes -------------------------------------------------

TEST(PrettyPrintWrapping, NoLimitNeverBreaks) {
  // A limit of 0 means no limit, so 500 characters stay on one line even under the every-line
  // rule.
  pretty_printer pp("drv: ", 0);
  pp_set_prefixing_rule(&pp, prefix_every_line);
  std::string text;
  for (int i = 0; i < 100; ++i) text += "word ";
  pp_printf(&pp, "%s", text);
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "drv: " + text);
}

TEST(PrettyPrintWrapping, EveryLineRepeatsThePrefix) {
  pretty_printer pp("> ", 40);
  pp_set_prefixing_rule(&pp, prefix_every_line);
  EXPECT_EQ(pp.effective_line_limit, 40);
  // The prefix and the words up to zeta, with the blank after it, fill 38 columns. The three
  // letters of eta would reach 41, past the limit of 40, so the line breaks there. The blank
  // already written stays at the end of the first line.
  pp_printf(&pp, "alpha beta gamma delta epsilon %s eta theta iota kappa lambda", "zeta");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)),
            "> alpha beta gamma delta epsilon zeta \n> eta theta iota kappa lambda");
}

TEST(PrettyPrintWrapping, NewlinesInTheTextStartPrefixedLines) {
  pretty_printer pp("> ", 40);
  pp_set_prefixing_rule(&pp, prefix_every_line);
  // Blanks after a newline are kept: they are not part of the text run that
  // starts the line.
  pp_printf(&pp, "one\ntwo\n  three");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "> one\n> two\n>   three");
}

TEST(PrettyPrintWrapping, LongPrefixKeepsThirtyTwoColumns) {
  // Seven words of nine letters. After the 16-column prefix, five words with their blanks reach
  // column 66; a sixth would reach 75, past 72, so two words move to the second line.
  const std::string words = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  {
    // 40 - 16 < 32: the text gets 32 columns beyond the limit.
    pretty_printer pp("0123456789abcdef", 40);
    pp_set_prefixing_rule(&pp, prefix_every_line);
    // The widened limit is the prefix width plus the guaranteed text width: 16 + 32 = 48 would be
    // enough, but the rule adds 32 to the limit itself, 40 + 32 = 72.
    EXPECT_EQ(pp.effective_line_limit, 72);
    EXPECT_EQ(pp_remaining_character_count_for_line(&pp), 72);
    pp_printf(&pp, "%s", words);
    EXPECT_EQ(std::string(pp_formatted_text(&pp)),
              "0123456789abcdefabcdefghi abcdefghi abcdefghi abcdefghi abcdefghi \n"
              "0123456789abcdefabcdefghi abcdefghi");
  }
  {
    // 40 - 8 is exactly 32: the limit stands.
    pretty_printer pp("01234567", 40);
    pp_set_prefixing_rule(&pp, prefix_every_line);
    EXPECT_EQ(pp.effective_line_limit, 40);
  }
  {
    // Only the every-line rule widens the limit.
    pretty_printer pp("0123456789abcdef", 40);
    EXPECT_EQ(pp.prefix_rule, prefix_once);
    EXPECT_EQ(pp.effective_line_limit, 40);
    // The effective limit is worked out again whenever the length, the rule or the prefix changes.
    // Under the once rule 30 stays 30; under the every-line rule it becomes 30 + 32 = 62.
    pp_set_line_maximum_length(&pp, 30);
    EXPECT_EQ(pp.effective_line_limit, 30);
    pp_set_prefixing_rule(&pp, prefix_every_line);
    EXPECT_EQ(pp.effective_line_limit, 62);
    // Without a prefix a limit under 32 is widened all the same.
    pp_set_prefix(&pp, nullptr);
    EXPECT_EQ(pp.effective_line_limit, 62);
    // Zero is not a short line to be widened: it still means no limit.
    pp_set_line_maximum_length(&pp, 0);
    EXPECT_EQ(pp.effective_line_limit, 0);
  }
}

TEST(PrettyPrintWrapping, OnceRuleIndentsLaterLinesByThree) {
  pretty_printer pp("drv: ", 30);
  // The prefix and five words with their blanks take 29 columns, and six would end at 32, past 30.
  // The next line starts with three blanks in place of the prefix.
  pp_printf(&pp, "one two three four five six seven eight nine ten");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "drv: one two three four five \n   six seven eight nine ten");
}

TEST(PrettyPrintWrapping, NeverRuleEmitsNoPrefix) {
  pretty_printer pp("drv: ", 12);
  pp_set_prefixing_rule(&pp, prefix_never);
  // Eight columns are used after "one two ", and three would end at 13, past 12. No prefix is
  // written, and the continuation line has no indentation either.
  pp_printf(&pp, "one two three four");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "one two \nthree four");
}

TEST(PrettyPrintWrapping, VerbatimTurnsWrappingOffForOneMessage) {
  pretty_printer pp("> ", 10);
  pp_set_prefixing_rule(&pp, prefix_every_line);
  // Both the prefix and the wrapping are off for this call, and the checks below show that the
  // limit and the rule are put back afterwards.
  pp_verbatim(&pp, "%s", "a long line of text that is not wrapped");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "a long line of text that is not wrapped");
  EXPECT_EQ(pp.line_limit, 10);
  EXPECT_EQ(pp.prefix_rule, prefix_every_line);
}

// A word too long for the line is written whole where it stands and not pushed to a new line,
// since that would leave the prefix on a line by itself. The blank after such a word falls beyond
// the limit and is dropped, so these lines have no trailing blank.
TEST(PrettyPrintWrapping, AWordLongerThanTheLineStartsNoEmptyLine) {
  pretty_printer pp("drv: ", 10);
  pp_printf(&pp, "a-very-long-word-indeed and-another-long-one x");
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "drv: a-very-long-word-indeed\n   and-another-long-one\n   x");
}

// The three letters fill the line. The blank then causes the break and is swallowed by it, so d
// starts the second line in column one.
TEST(PrettyPrintWrapping, CharacterAtTheLimitBreaksAndDropsWhiteSpace) {
  pretty_printer pp(nullptr, 3);
  pp_string(&pp, "abc");
  pp_character(&pp, ' ');
  pp_character(&pp, 'd');
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "abc\nd");
}

TEST(PrettyPrintWrapping, FormattingLeavesPrefixStateClear) {
  pretty_printer pp("drv: ", 0);
  pp_string(&pp, "x");
  // The text written before pp_format has used up the prefix, which is the state the format call
  // must not inherit.
  EXPECT_TRUE(pp.prefix_emitted);
  text_info text;
  text.format_text = "y";
  pp_format(&pp, &text);
  // pp_format starts its message as if on a new line, though x is still in the output area. With
  // the column at zero the output call is accepted, and the prefix is written a second time with
  // no newline between.
  EXPECT_FALSE(pp.prefix_emitted);
  EXPECT_EQ(pp.indent_width, 0);
  EXPECT_EQ(pp.output.column, 0);
  pp_output_formatted_text(&pp);
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "drv: xdrv: y");
}

// ---- Appending and output --------------------------------------------------

TEST(PrettyPrintOutput, AppendingOperations) {
  pretty_printer pp;
  EXPECT_EQ(pp_last_position_in_text(&pp), nullptr);
  pp_string(&pp, static_cast<const char*>(nullptr));
  pp_string(&pp, "a");
  // One blank is owed: the first pp_maybe_space writes it and clears the debt, so the second adds
  // nothing.
  pp.space_owed = 1;
  pp_maybe_space(&pp);
  pp_maybe_space(&pp);
  pp_separate_with(&pp, ',');
  // The indentation is raised by two here and stays in force, which is why the later pp_indent
  // also writes two blanks.
  pp_newline_and_indent(&pp, 2);
  pp_string(&pp, "b");
  pp_newline(&pp);
  pp_indent(&pp);
  const char text[] = "cdef";
  // The end pointer is one past the last character, so only "cd" is added.
  pp_append_text(&pp, text, text + 2);
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "a , \n  b\n  cd");
  ASSERT_NE(pp_last_position_in_text(&pp), nullptr);
  EXPECT_EQ(*pp_last_position_in_text(&pp), 'd');
  // The column counts from the last newline: two blanks of indentation and two letters.
  EXPECT_EQ(pp.output.column, 4);
  pp_clear_output_area(&pp);
  EXPECT_STREQ(pp_formatted_text(&pp), "");
  EXPECT_EQ(pp.output.column, 0);
}

TEST(PrettyPrintOutput, FlushWritesAndClears) {
  pretty_printer pp("p: ", 0);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  pp.output.stream = stream;
  pp_string(&pp, "one");
  // Set by hand so that the check below shows the flush settles a pending newline.
  pp.newline_pending = true;
  pp_newline_and_flush(&pp);
  EXPECT_FALSE(pp.newline_pending);
  EXPECT_FALSE(pp.prefix_emitted);
  EXPECT_STREQ(pp_formatted_text(&pp), "");
  // The flush has cleared the mark that the prefix was written, so the new line gets "p: " again.
  pp_string(&pp, "two");
  pp_write_text_to_stream(&pp);
  EXPECT_EQ(diag_test::read_all(stream), "p: one\np: two");
  std::fclose(stream);
}

TEST(PrettyPrintOutput, DotLabelEscapes) {
  const struct {
    // Only a record label escapes the bar, which separates fields there; in the first case it is
    // left as it is.
    bool for_record;
    const char* text;
    const char* expected;
  } cases[] = {
      {false, "a b\n\"c\"<d>{e}|f\\g", "a\\ b\\l\\\n\\\"c\\\"\\<d\\>\\{e\\}|f\\g"},
      {true, "x|y", "x\\|y"},
  };
  for (const auto& c : cases) {
    pretty_printer pp;
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    pp.output.stream = stream;
    pp_string(&pp, c.text);
    pp_write_text_as_dot_label_to_stream(&pp, c.for_record);
    EXPECT_EQ(diag_test::read_all(stream), c.expected) << c.text;
    EXPECT_STREQ(pp_formatted_text(&pp), "");
    std::fclose(stream);
  }
}

// ---- Identifiers -----------------------------------------------------------

TEST(IdentifierToLocale, Cases) {
  // Two bytes c3 a9 give 3 * 64 + 0x29 = 0xe9 and become \U000000e9. If the bytes are not valid
  // UTF-8 or contain a control character, the ones outside printable ASCII are written in octal
  // instead, while letters and signs such as the bracket in the fifth-last groups of cases stay
  // readable.
  const struct {
    std::string ident;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xc3\xa9", "\\U000000e9"},
      {"x\xe2\x82\xacy", "x\\U000020acy"},
      {"\xf0\x9f\x98\x80", "\\U0001f600"},
      {"a\x01", "a\\001"},
      {std::string("a\0b", 3), "a\\000b"},
      {"\x7f", "\\177"},
      {"tab\there", "tab\\011here"},
      {"\xc2\x80", "\\302\\200"},                  // a C1 control character
      {"\xc3\xa9\x01", "\\303\\251\\001"},          // a control makes every byte octal
      {"\xc3(", "\\303("},                          // bad continuation byte
      {"\xc0\xaf", "\\300\\257"},                   // overlong form
      {"\xe0\x80\xaf", "\\340\\200\\257"},          // overlong form
      {"\xed\xa0\x80", "\\355\\240\\200"},          // surrogate
      {"\xe2\x82", "\\342\\202"},                   // cut short
      {"\x80", "\\200"},                            // lone continuation byte
      {"\xff", "\\377"},
  };
  for (const auto& c : cases) {
    // The result is a view that may point into this string, so the string must outlive it; the
    // comparison copies the view first.
    std::string storage;
    EXPECT_EQ(std::string(identifier_to_locale(c.ident, storage)), c.expected) << c.expected;
  }
}

TEST(IdentifierToLocale, AsciiIsReturnedItself) {
  const std::string ident = "plain_name";
  std::string storage;
  const std::string_view result = identifier_to_locale(ident, storage);
  // Comparing the pointers shows that the name itself is handed back with no copy made, and the
  // untouched storage confirms it.
  EXPECT_EQ(result.data(), ident.data());
  EXPECT_TRUE(storage.empty());
}

TEST(DecodeUtf8Char, LengthsAndValues) {
  // A failed decode gives length 0 and the value ~0u. The five- and six-byte cases are the
  // smallest values that need that length: 0x200000 is one more than four bytes can hold. 0xd7ff
  // and 0xe000 sit directly on either side of the surrogates and are valid.
  const struct {
    std::string bytes;
    std::size_t length;
    unsigned value;
  } cases[] = {
      {"A", 1, 'A'},
      {"\xc3\xa9", 2, 0xe9},
      {"\xe2\x82\xac", 3, 0x20ac},
      {"\xf0\x9f\x98\x80", 4, 0x1f600},
      {"\xf8\x88\x80\x80\x80", 5, 0x200000},
      {"\xfc\x84\x80\x80\x80\x80", 6, 0x4000000},
      {"\xf8\x80\x80\x80\x80", 0, ~0u},  // overlong five-byte form
      {"\xfe\x80\x80\x80\x80\x80\x80", 0, ~0u},
      {"\xc3", 0, ~0u},
      {"\xc3\xc3", 0, ~0u},
      {"\xef\xbf\xbf", 3, 0xffff},
      {"\xed\x9f\xbf", 3, 0xd7ff},
      {"\xee\x80\x80", 3, 0xe000},
  };
  for (const auto& c : cases) {
    // Starting from 0 makes it visible that a failed decode writes ~0u and does not leave the
    // value alone.
    unsigned value = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(decode_utf8_char(p, c.bytes.size(), &value), c.length) << c.value;
    EXPECT_EQ(value, c.value);
  }
}

// ---- Malformed formats -----------------------------------------------------

struct malformed_case {
  // Used only in the failure message, to tell which rule the format breaks.
  const char* why;
  std::string format;
  std::vector<diag_arg> args;
};

std::string thirty_directives() {
  std::string fmt;
  for (int i = 0; i < 30; ++i) fmt += "%d ";
  return fmt;
}

class PrettyPrintDeathTest : public ::testing::Test {
 protected:
  // The printer's checks report through global_dc, so the engine must be ready before a bad format
  // is tried.
  void SetUp() override { fresh_engine(); }
};

// What a malformed format gives: an internal error naming the printer's check.
::testing::Matcher<const std::string&> printer_internal_error() {
  // Only the start, the source file and the closing lines are fixed. The function and line of the
  // check are left open, so the printer can be edited without touching these tests.
  return AllOf(StartsWith("drv: internal compiler error: in "), HasSubstr(", at pretty-print.cpp:"),
               EndsWith(bug_report_lines()));
}

TEST_F(PrettyPrintDeathTest, MalformedFormatsAreInternalErrors) {
  // Numbered arguments must be used once each, without gaps and without mixing in plain ones:
  // "%2$s" alone fails because argument 1 is not read. A numbered star has to be the argument
  // directly before its string, so "%3$.*1$s" fails with star 1 and string 3. Argument types are
  // checked as well, so an int for %s is caught before it could be used as a pointer.
  const std::vector<malformed_case> cases = {
      {"lone % at the end", "abc%", {}},
      {"format ends in modifiers", "%ql", {1}},
      {"number above 30", "%31$s", {"a"}},
      {"number zero", "%0$s", {"a"}},
      {"number used twice", "%1$s %1$s", {"a", "b"}},
      {"numbered then plain", "%1$s %s", {"a", "b"}},
      {"plain then numbered", "%s %2$s", {"a", "b"}},
      {"digits without $", "%1s", {"a"}},
      {"a gap in the numbers", "%2$s", {"a", "b"}},
      {"more than 60 pieces", thirty_directives(), std::vector<diag_arg>(30, diag_arg(1))},
      {"precision not before s", "%.5d", {1}},
      {"precision without digits", "%.s", {"a"}},
      {"star precision not before s", "%.*d", {1, 2}},
      {"numbered string, plain star", "%2$.*s", {1, "a"}},
      {"plain string, numbered star", "%.*1$s", {1, "a"}},
      {"star numbers not consecutive", "%3$.*1$s %2$d", {1, 2, "a"}},
      {"star number equal to the string's", "%1$.*1$s", {1, "a"}},
      {"repeated q", "%qqs", {"a"}},
      {"repeated w", "%wwd", {1}},
      {"repeated +", "%++d", {1}},
      {"repeated #", "%##d", {1}},
      {"third l", "%llld", {1}},
      {"w with l", "%wld", {1}},
      {"l with w", "%lwd", {1}},
      {"unknown conversion, no hook", "%Z", {1}},
      {"missing argument", "%s %s", {"a"}},
      {"int for %s", "%s", {1}},
      {"string for %d", "%d", {"a"}},
      {"pointer for %x", "%x", {static_cast<const void*>(&some_object)}},
      {"int for %p", "%p", {1}},
      {"string for %c", "%c", {"a"}},
      {"string for the star", "%.*s", {"a", "b"}},
      {"int for the colour name", "%r", {1}},
  };
  for (const malformed_case& c : cases) {
    // Going through vwarning_at lets the arguments come from the table as a vector. Each format is
    // tried in a child process of its own, so one ending does not keep the next from running.
    EXPECT_EXIT(vwarning_at(0, 0, c.format.c_str(), c.args), ::testing::ExitedWithCode(4),
                printer_internal_error())
        << c.why << ": " << c.format;
  }
}

// The error being formatted must not yet count as seen. Otherwise the internal error would be
// replaced by the line about earlier errors, and the bad format would go unnamed.
TEST_F(PrettyPrintDeathTest, MalformedErrorFormatIsNotBlamedOnEarlierErrors) {
  EXPECT_EXIT(error("%1$s %s", "a", "b"), ::testing::ExitedWithCode(4), printer_internal_error());
}

// With no pp_format before it, the chunk stack is empty and there is nothing to output.
TEST_F(PrettyPrintDeathTest, OutputWithoutFormattingIsAnInternalError) {
  EXPECT_EXIT(
      {
        pretty_printer pp;
        pp_output_formatted_text(&pp);
      },
      ::testing::ExitedWithCode(4), printer_internal_error());
}

// The y written between the two calls moves the column off zero, and the output call accepts only
// the start of a line.
TEST_F(PrettyPrintDeathTest, OutputInTheMiddleOfALineIsAnInternalError) {
  EXPECT_EXIT(
      {
        pretty_printer pp;
        text_info text;
        text.format_text = "x";
        pp_format(&pp, &text);
        pp_string(&pp, "y");
        pp_output_formatted_text(&pp);
      },
      ::testing::ExitedWithCode(4), printer_internal_error());
}

// Returning false says the directive was not handled, which counts the same as having no hook at
// all.
bool refusing_hook(pretty_printer*, text_info*, std::string_view, int, bool, bool, bool) { return false; }

TEST_F(PrettyPrintDeathTest, HookRefusalIsAnInternalError) {
  EXPECT_EXIT(
      {
        global_dc->formatter->directive_hook = refusing_hook;
        warning(0, "%Z", 1);
      },
      ::testing::ExitedWithCode(4), printer_internal_error());
}

}  // namespace
