// Splitting command lines into programs, wrappers, and the -v / -### listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "exec/execute.h"

namespace {

using words = std::vector<std::string>;

struct quote_case {
  const char* arg;
  const char* shown;
};

class ListingQuote : public ::testing::TestWithParam<quote_case> {};

TEST_P(ListingQuote, Argument) { EXPECT_EQ(quote_listing_argument(GetParam().arg), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Exec, ListingQuote,
                         ::testing::Values(quote_case{"-quiet", "-quiet"},
                                           quote_case{"x_y/z.o-1", "x_y/z.o-1"},
                                           quote_case{"", "\"\""},
                                           quote_case{"a b", "\"a b\""},
                                           quote_case{"c:/tc/bin/brek.exe", "\"c:/tc/bin/brek.exe\""},
                                           quote_case{"-DX=$HOME", "\"-DX=\\$HOME\""},
                                           quote_case{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                           quote_case{"a\\b", "\"a\\\\b\""},
                                           quote_case{"-O2,x", "\"-O2,x\""},
                                           quote_case{"it's", "\"it's\""}));

// The args include the program's own word as argument 0, so it appears twice in each expected
// command.
command_entry command(std::string program, words args) { return {std::move(program), std::move(args)}; }

// The first flag turns on quoting and the second puts a newline before the whole listing. Even
// with quoting off the empty argument is written as "", while y z loses its boundary and reads as
// two words.
TEST(Listing, OneLinePerCommandWithBarsBetween) {
  std::vector<command_entry> pipeline = {command("a", {"a", "x"}), command("b", {"b", "", "y z"})};
  EXPECT_EQ(format_command_listing(pipeline, false, false), " a x |\n b \"\" y z\n");
  EXPECT_EQ(format_command_listing(pipeline, true, false), " a x |\n b \"\" \"y z\"\n");
  EXPECT_EQ(format_command_listing(pipeline, false, true), "\n a x |\n b \"\" y z\n");
}

struct split_case {
  words argbuf;
  const char* wrapper;  // null: none
  std::vector<command_entry> expected;
};

class Split : public ::testing::TestWithParam<split_case> {};

// Any name but these two gives nullopt, on which split_commands falls back to the bare word. The
// execute tests below use it as their find_program too.
std::optional<std::string> find_in_fake_tree(const std::string& program) {
  static const std::map<std::string, std::string> installed = {{"brek", "c:/tc/bin/brek.exe"},
                                                               {"as", "c:/tc/bin/as.exe"}};
  auto it = installed.find(program);
  if (it == installed.end()) return std::nullopt;
  return it->second;
}

TEST_P(Split, Commands) {
  execute_settings settings;
  settings.find_program = find_in_fake_tree;
  // A null wrapper leaves the setting at its default; building a string from a null pointer would
  // be undefined.
  if (GetParam().wrapper != nullptr) settings.wrapper = GetParam().wrapper;
  std::vector<command_entry> got = split_commands(GetParam().argbuf, settings);
  // Must end the test on a mismatch: the loop indexes expected by the size of got, so a longer got
  // would read past its end.
  ASSERT_EQ(got.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].program_name, GetParam().expected[i].program_name) << i;
    EXPECT_EQ(got[i].arguments, GetParam().expected[i].arguments) << i;
  }
}

// The name keeps the word as typed while argument 0 holds the found path. A wrapper takes over the
// name of the first command and pushes that path behind its own words; in brek | as with wrapper
// w, the second command stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Exec, Split,
    ::testing::Values(
        split_case{{"brek", "-quiet", "x.d"}, nullptr, {command("brek", {"c:/tc/bin/brek.exe", "-quiet", "x.d"})}},
        split_case{{"tool", "x"}, nullptr, {command("tool", {"tool", "x"})}},  // not found: the bare word
        split_case{{"brek", "-o", "-", "|", "as", "-o", "x.o"},
                   nullptr,
                   {command("brek", {"c:/tc/bin/brek.exe", "-o", "-"}), command("as", {"c:/tc/bin/as.exe", "-o", "x.o"})}},
        split_case{{"a", "x", "|", "b", "y"}, nullptr, {command("a", {"a", "x"}), command("b", {"b", "y"})}},
        split_case{{"brek", "-quiet", "x.d"},
                   "tracer,-x,-y",
                   {command("tracer", {"tracer", "-x", "-y", "c:/tc/bin/brek.exe", "-quiet", "x.d"})}},
        split_case{{"brek", "|", "as"},
                   "w",
                   {command("w", {"w", "c:/tc/bin/brek.exe"}), command("as", {"c:/tc/bin/as.exe"})}}));

struct wrapper_case {
  const char* wrapper;
  words expected;
};

class Wrapper : public ::testing::TestWithParam<wrapper_case> {};

TEST_P(Wrapper, WordsGoInFront) {
  EXPECT_EQ(insert_wrapper(GetParam().wrapper, {"prog", "arg"}), GetParam().expected);
}

// An empty word before a comma is dropped, so a,,b gives a and b. The text after the last comma is
// kept even when empty, so "a," adds an empty word and an empty wrapper is one empty word.
INSTANTIATE_TEST_SUITE_P(Exec, Wrapper,
                         ::testing::Values(wrapper_case{"a,b", {"a", "b", "prog", "arg"}},
                                           wrapper_case{"a,,b", {"a", "b", "prog", "arg"}},
                                           wrapper_case{",a", {"a", "prog", "arg"}},
                                           wrapper_case{"a,", {"a", "", "prog", "arg"}},
                                           wrapper_case{"a", {"a", "prog", "arg"}},
                                           wrapper_case{"", {"", "prog", "arg"}}));

TEST(Execute, VerboseOnlyListsCountsAndRunsNothing) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  execute_settings settings;
  settings.verbose = true;
  settings.verbose_only = true;
  settings.print_help_list = true;
  settings.find_program = find_in_fake_tree;
  settings.listing_stream = out;
  execute_counters counters;
  EXPECT_EQ(execute({"brek", "-quiet", "a b.d", "|", "as", "$x"}, settings, counters), 0);
  EXPECT_EQ(execute({"tallow", ""}, settings, counters), 0);
  EXPECT_EQ(counters.execution_count, 2);
  EXPECT_EQ(counters.greatest_status, 1);

  // C requires repositioning a stream between writing to it and reading from it.
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  // The blank line between the two listings is the leading newline that print_help_list gives the
  // second one.
  EXPECT_EQ(text, "\n \"c:/tc/bin/brek.exe\" -quiet \"a b.d\" |\n \"c:/tc/bin/as.exe\" \"\\$x\"\n\n tallow \"\"\n");
}

// -### lists the words where they are; the listing is the one of the
// commands that a run would start, whatever the bars and words.
TEST(Execute, VerboseOnlyListingIsTheListingOfTheCommands) {
  const std::vector<std::vector<std::string>> argbufs = {
      {"brek", "-quiet", "a b.d", "|", "as", "$x"},
      {"|", "as", "|", "|", "tallow", "x", "|"},
      {"|"},
      {},
      {"as"},
      {"", "it's", "a\"b", "c\\d", "|", "brek", ""},
  };
  for (bool help : {false, true}) {
    for (const std::vector<std::string>& argbuf : argbufs) {
      std::FILE* out = std::tmpfile();
      ASSERT_NE(out, nullptr);
      execute_settings settings;
      settings.verbose = true;
      settings.verbose_only = true;
      settings.print_help_list = help;
      settings.find_program = find_in_fake_tree;
      settings.listing_stream = out;
      execute_counters counters;
      EXPECT_EQ(execute(argbuf, settings, counters), 0);
      // The expectation is computed from the same settings, so this checks that listing and
      // splitting agree even on stray bars; the literal text is pinned by the test before. Where
      // no command results, nothing is counted and nothing printed, not even the leading newline.
      std::vector<command_entry> commands = split_commands(argbuf, settings);
      EXPECT_EQ(counters.execution_count, commands.empty() ? 0 : 1);
      std::rewind(out);
      std::string text;
      for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
      std::fclose(out);
      EXPECT_EQ(text, commands.empty() ? "" : format_command_listing(commands, true, help)) << argbuf.size();
    }
  }
}

}  // namespace
