// The pure rules of the Windows process back end, checked on every host:
// command-line quoting, the order in which a program is looked for, the
// "#!" reader and the reading of exit codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/process.h"
#include "host/win32_command.h"

namespace {

using words = std::vector<std::string>;

// Splits a command line the way the Windows C runtime does for the words
// after the program name, so every quoting case is also checked by reading
// it back.
words split_like_the_runtime(const std::string& line) {
  // Each turn of the outer loop skips blanks and then reads one word. The word is added even when
  // it has no characters, which is how "" gives an empty argument.
  words out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of the line must not add an empty word.
    if (i == line.size()) break;
    std::string word;
    // Quotes switch this on and off and are not part of the word; a blank ends the word only while
    // it is off.
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Before a quote, each pair of backslashes gives one, and an odd one left over makes the
        // quote literal. In a\\\"b there are three: 3 / 2 gives one backslash, the remainder gives
        // the quote, and the word is a\"b.
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        // Backslashes that no quote follows stand for themselves, so c:\tc needs no doubling.
        word.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) word += line[i++];
      }
    }
    out.push_back(std::move(word));
  }
  return out;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique within the suite.
struct cmdline_case {
  const char* name;
  words argv;
  const char* line;
};

class ArgvToCmdline : public ::testing::TestWithParam<cmdline_case> {};

TEST_P(ArgvToCmdline, QuotesEveryWord) {
  const cmdline_case& c = GetParam();
  std::string line = host::argv_to_cmdline(c.argv);
  EXPECT_EQ(line, c.line);
  // The runtime reads the program name by simpler rules than the other words, while the splitter
  // treats all alike. The cases therefore keep quotes and trailing backslashes out of their first
  // word.
  EXPECT_EQ(split_like_the_runtime(line), c.argv);
}

INSTANTIATE_TEST_SUITE_P(
    Host, ArgvToCmdline,
    ::testing::Values(
        cmdline_case{"plain", {"brekd", "-quiet", "x.d"}, R"("brekd" "-quiet" "x.d")"},
        cmdline_case{"blank", {"as", "a b.s"}, R"("as" "a b.s")"},
        cmdline_case{"tab", {"as", "a\tb"}, "\"as\" \"a\tb\""},
        cmdline_case{"empty", {"as", "", "x"}, R"("as" "" "x")"},
        cmdline_case{"inner_backslashes", {"c:\\tc\\bin\\as.exe", "a\\b"}, R"("c:\tc\bin\as.exe" "a\b")"},
        cmdline_case{"one_trailing_backslash", {"as", "dir\\"}, R"("as" "dir\\")"},
        cmdline_case{"two_trailing_backslashes", {"as", "dir\\\\"}, R"("as" "dir\\\\")"},
        cmdline_case{"only_backslashes", {"as", "\\\\\\"}, R"("as" "\\\\\\")"},
        cmdline_case{"quote", {"as", "say \"hi\""}, R"("as" "say \"hi\"")"},
        cmdline_case{"backslash_before_quote", {"as", "a\\\"b"}, R"("as" "a\\\"b")"},
        cmdline_case{"two_backslashes_before_quote", {"as", "a\\\\\"b"}, R"("as" "a\\\\\"b")"},
        cmdline_case{"lone_quote", {"as", "\""}, R"("as" "\"")"},
        cmdline_case{"quote_then_trailing_backslash", {"as", "\"\\"}, R"("as" "\"\\")"},
        cmdline_case{"shell_characters", {"as", "a&b|c>d%e^f"}, R"("as" "a&b|c>d%e^f")"}),
    [](const ::testing::TestParamInfo<cmdline_case>& p) { return p.param.name; });

// Every name find_executable asks about, in order; none exists.
words tried_names(const std::string& program, bool search, const std::string& path) {
  words tried;
  // The callback records each name and denies that it exists, so the search cannot stop early and
  // its whole order is seen.
  std::optional<std::string> found = host::find_executable(program, search, path, [&](const std::string& name) {
    tried.push_back(name);
    return false;
  });
  EXPECT_FALSE(found.has_value());
  return tried;
}

// The field tried lists the expected names in order, so a missing, extra or misplaced candidate
// fails the case.
struct search_case {
  const char* name;
  const char* program;
  bool search;
  const char* path;
  words tried;
};

class FindExecutable : public ::testing::TestWithParam<search_case> {};

TEST_P(FindExecutable, TriesCandidatesInOrder) {
  const search_case& c = GetParam();
  EXPECT_EQ(tried_names(c.program, c.search, c.path), c.tried);
}

// Each directory is tried with .com, then .exe, then the bare name, and slashes become
// backslashes. An empty element means the current directory and adds no prefix, so "c:\a;;c:\b"
// gives nine names; a separator at the end adds none. The suffixes are added even to a name that
// already ends in .exe.
INSTANTIATE_TEST_SUITE_P(
    Host, FindExecutable,
    ::testing::Values(
        search_case{"list", "as", true, "c:\\a;d:/b/c", {"c:\\a\\as.com", "c:\\a\\as.exe", "c:\\a\\as",
                                                         "d:\\b\\c\\as.com", "d:\\b\\c\\as.exe", "d:\\b\\c\\as"}},
        search_case{"empty_list", "as", true, "", {"as.com", "as.exe", "as"}},
        search_case{"leading_empty_element", "as", true, ";c:\\a", {"as.com", "as.exe", "as", "c:\\a\\as.com",
                                                                    "c:\\a\\as.exe", "c:\\a\\as"}},
        search_case{"middle_empty_element", "as", true, "c:\\a;;c:\\b",
                    {"c:\\a\\as.com", "c:\\a\\as.exe", "c:\\a\\as", "as.com", "as.exe", "as", "c:\\b\\as.com",
                     "c:\\b\\as.exe", "c:\\b\\as"}},
        search_case{"trailing_separator_adds_nothing", "as", true, "c:\\a;", {"c:\\a\\as.com", "c:\\a\\as.exe",
                                                                              "c:\\a\\as"}},
        search_case{"not_searching", "as", false, "c:\\a", {"as.com", "as.exe", "as"}},
        search_case{"slash_is_never_searched", "bin/as", true, "c:\\a", {"bin\\as.com", "bin\\as.exe", "bin\\as"}},
        search_case{"backslash_is_never_searched", "c:\\tc\\as.exe", true, "c:\\a",
                    {"c:\\tc\\as.exe.com", "c:\\tc\\as.exe.exe", "c:\\tc\\as.exe"}},
        search_case{"found_path_in_slashes", "c:/dir/tool.exe", false, "",
                    {"c:\\dir\\tool.exe.com", "c:\\dir\\tool.exe.exe", "c:\\dir\\tool.exe"}}),
    [](const ::testing::TestParamInfo<search_case>& p) { return p.param.name; });

TEST(FindExecutable, FirstExistingCandidateWins) {
  std::set<std::string> files = {"c:\\b\\as.exe", "c:\\b\\as", "c:\\c\\as.com"};
  auto exists = [&](const std::string& name) { return files.count(name) != 0; };
  // The order of directories counts before the order of suffixes: c:\b has as.exe, so as.com in
  // c:\c is not reached. In the second search c:\c comes first and its as.com wins.
  EXPECT_EQ(host::find_executable("as", true, "c:\\a;c:\\b;c:\\c", exists), "c:\\b\\as.exe");
  EXPECT_EQ(host::find_executable("as", true, "c:\\c;c:\\b", exists), "c:\\c\\as.com");
}

TEST(FindExecutable, CommandScriptsAreNeverCandidates) {
  // A .bat or .cmd file would be run by the command interpreter, which reads
  // its command line again, so a quoted word could still run commands.
  for (const std::string& name : tried_names("tool", true, "c:\\a;;c:\\b")) {
    EXPECT_FALSE(name.ends_with(".bat")) << name;
    EXPECT_FALSE(name.ends_with(".cmd")) << name;
  }
  // Both scripts exist where the search looks, so the empty result shows that their names were not
  // accepted, not that the files were missing.
  std::set<std::string> files = {"c:\\a\\tool.bat", "c:\\a\\tool.cmd"};
  EXPECT_FALSE(host::find_executable("tool", true, "c:\\a",
                                     [&](const std::string& name) { return files.count(name) != 0; }));
}

// The head holds the first bytes of a file; an interpreter of nullopt means that they do not form
// a usable "#!" line.
struct shebang_case {
  const char* name;
  std::string head;
  std::optional<std::string> interpreter;
};

class ShebangInterpreter : public ::testing::TestWithParam<shebang_case> {};

TEST_P(ShebangInterpreter, ReadsTheFirstLine) {
  EXPECT_EQ(host::shebang_interpreter(GetParam().head), GetParam().interpreter);
}

// Blanks after the mark and blanks or carriage returns before the newline are dropped, and slashes
// are turned round. The rest is one path: "env python3 -u" is not split into a program and its
// options. The program_file case gives its length, 9, because the text contains zero bytes that
// would end it early.
INSTANTIATE_TEST_SUITE_P(
    Host, ShebangInterpreter,
    ::testing::Values(
        shebang_case{"sh", "#!/bin/sh\nexit 0\n", "\\bin\\sh"},
        shebang_case{"blanks_after_mark", "#! \t/usr/bin/perl\n", "\\usr\\bin\\perl"},
        shebang_case{"crlf_and_trailing_blanks", "#!/bin/sh \t\r\r\n", "\\bin\\sh"},
        shebang_case{"words_stay_in_the_path", "#!/usr/bin/env python3 -u\n", "\\usr\\bin\\env python3 -u"},
        shebang_case{"windows_path", "#!c:\\tools\\sh.exe\n", "c:\\tools\\sh.exe"},
        shebang_case{"no_newline", "#!/bin/sh", std::nullopt},
        shebang_case{"three_bytes", "#!\n", std::nullopt},
        shebang_case{"no_interpreter", "#!  \r\n", std::nullopt},
        shebang_case{"no_mark", "exit 0\n#!/bin/sh\n", std::nullopt},
        shebang_case{"program_file", std::string("MZ\x90\0\x03\0\0\0\n", 9), std::nullopt},
        shebang_case{"empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<shebang_case>& p) { return p.param.name; });

TEST(ShebangInterpreter, NeverLooksPastTheReadLimit) {
  // A first line longer than what the reader takes holds no newline within
  // it, so it is no "#!" line, whatever follows.
  std::string head = "#!/" + std::string(host::shebang_read_limit, 'x') + "\n";
  // The newline comes after 3 + shebang_read_limit bytes, which is past the limit, so the line
  // counts as unfinished.
  EXPECT_EQ(host::shebang_interpreter(head), std::nullopt);
  // Three bytes of mark and slash, the limit less 4 of name and one newline make exactly the
  // limit, so the newline is the last byte that still counts.
  std::string fits = "#!/" + std::string(host::shebang_read_limit - 4, 'x') + "\n";
  ASSERT_EQ(fits.size(), host::shebang_read_limit);
  EXPECT_EQ(host::shebang_interpreter(fits), "\\" + std::string(host::shebang_read_limit - 4, 'x'));
}

// Windows exit codes are unsigned 32-bit numbers, while the status word is the int that a wait
// gives.
struct exit_code_case {
  std::uint32_t code;
  int status;
};

class ExitCodeMap : public ::testing::TestWithParam<exit_code_case> {};

TEST_P(ExitCodeMap, GivesTheStatusWord) {
  EXPECT_EQ(host::status_word_from_exit_code(GetParam().code), GetParam().status) << GetParam().code;
}

// The abort rule looks at the whole code, not at its low byte: 3 gives 22, but 259, which is 256 +
// 3, gives 3 << 8.
INSTANTIATE_TEST_SUITE_P(Host, ExitCodeMap,
                         ::testing::Values(exit_code_case{0, 0}, exit_code_case{1, 1 << 8},
                                           exit_code_case{2, 2 << 8},
                                           // The runtime's abort: the abort signal, no exit status.
                                           exit_code_case{3, 22}, exit_code_case{4, 4 << 8},
                                           exit_code_case{255, 255 << 8},
                                           // A failure whose low byte is 0 is still a failure.
                                           exit_code_case{256, 1 << 8}, exit_code_case{512, 1 << 8},
                                           exit_code_case{0xC0000100u, 1 << 8},
                                           // Codes that do not fit keep their low byte.
                                           exit_code_case{259, 3 << 8}, exit_code_case{0xC0000005u, 5 << 8},
                                           exit_code_case{0xFFFFFFFFu, 255 << 8}));

}  // namespace
