// Response files: the reading and writing rules, and the expansion of the
// driver's own "@file" arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exec/argv.h"

namespace {

using words = std::vector<std::string>;
namespace fs = std::filesystem;

// Checks how a command line is split into words, written out with escapes and read back, and then
// how "@file" arguments are replaced by the words of their files. The splitting cases fix the
// quoting rules on plain strings; the round trip shows that the writer's escapes are undone by the
// reader. The expansion tests rest on the same rules, but work on real files and on an argument
// vector changed in place through argc and argv.
struct build_case {
  const char* text;
  words expected;
};

class BuildArgv : public ::testing::TestWithParam<build_case> {};

TEST_P(BuildArgv, Splits) {
  std::optional<words> got = buildargv(GetParam().text);
  // The result is optional, so this must stop the test before the value is read.
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, GetParam().expected) << GetParam().text;
}

// Quotes group characters without ending a word, so a"b c"d is the single word "ab cd", while an
// empty pair of quotes standing alone gives an empty argument.
INSTANTIATE_TEST_SUITE_P(
    Exec, BuildArgv,
    ::testing::Values(build_case{"a b\tc\nd\re\vf\fg", {"a", "b", "c", "d", "e", "f", "g"}},
                      build_case{"  lead  trail  ", {"lead", "trail"}},
                      // The edge case of the file format: -O2, a quoted name with a blank, and
                      // an escaped quote outside the quoted section.
                      build_case{"-O2\n\"a b.d\"\n'c'\\'d\n", {"-O2", "a b.d", "c'd"}},
                      build_case{"a\"b c\"d", {"ab cd"}},
                      build_case{"'say \"hi\"' \"it's\"", {"say \"hi\"", "it's"}},
                      build_case{"x \"\" y ''", {"x", "", "y", ""}},
                      build_case{"a\\ b c\\\\d", {"a b", "c\\d"}},
                      build_case{"'a\\'b' \"c\\\"d\"", {"a'b", "c\"d"}},  // a backslash escapes inside quotes too
                      build_case{"end\\", {"end"}},                       // a final backslash is dropped
                      build_case{"\"open quote", {"open quote"}},
                      build_case{"   ", {""}},  // white space alone: one empty argument
                      build_case{"", {""}}));

// A null text gives no value at all, unlike an empty text, which gives one empty argument.
TEST(BuildArgv, NullGivesNull) { EXPECT_FALSE(buildargv(nullptr).has_value()); }

TEST(BuildArgv, GrowsPastItsFirstRoom) {
  std::string text;
  words expected;
  for (int i = 0; i < 100; ++i) {
    text += "w" + std::to_string(i) + " ";
    expected.push_back("w" + std::to_string(i));
  }
  EXPECT_EQ(*buildargv(text.c_str()), expected);
}

std::string written(const words& args) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(writeargv(args, file), 0);
  // The stream is used for both directions, and a reposition is required between writing and
  // reading.
  std::rewind(file);
  std::string text;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(WriteArgv, EscapesWhiteSpaceQuotesAndBackslashes) {
  EXPECT_EQ(written({"x y", "z"}), "x\\ y\nz\n");
  // Each white-space character, quote and backslash gets its own backslash, and each argument ends
  // in a newline. The final "\\\r\n" is thus an escaped carriage return followed by the
  // terminator.
  EXPECT_EQ(written({"a'b\"c\\d", "t\tn\nr\r"}), "a\\'b\\\"c\\\\d\nt\\\tn\\\nr\\\r\n");
  EXPECT_EQ(written({}), "");
}

TEST(WriteArgv, NullStreamFails) { EXPECT_EQ(writeargv({"a"}, nullptr), 1); }

// "$HOME" and "@nested" come back as they were: buildargv expands neither variables nor nested
// files.
TEST(WriteArgv, RoundTripsThroughBuildArgv) {
  const words args = {"plain", "with blank", "tab\there", "new\nline", "it's", "\"q\"", "back\\slash",
                      "trailing\\", "c:\\dir\\x.o", "$HOME", "@nested", "-Wl,a,b"};
  EXPECT_EQ(*buildargv(written(args).c_str()), args);
}

// An empty argument is written as a bare newline, "a\n\nb\n", which the reader takes for more
// white space.
TEST(WriteArgv, EmptyArgumentIsLostOnReading) {
  EXPECT_EQ(*buildargv(written({"a", "", "b"}).c_str()), (words{"a", "b"}));
}

TEST(DupArgv, DeepCopy) {
  // Only the null pointer ends the vector; the empty string before it is an argument like the
  // others.
  const char* vec[] = {"a", "b c", "", nullptr};
  EXPECT_EQ(*dupargv(vec), (words{"a", "b c", ""}));
  EXPECT_FALSE(dupargv(nullptr).has_value());
}

// A scratch directory the response files of one test live in.
class Expand : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vorn-argv-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names with '/' between the components on every host: in a response
  // file a backslash escapes the next character.
  std::string file(const std::string& name, const std::string& text) const {
    std::string path = (dir_ / name).generic_string();
    // Binary mode keeps "\r\n" and NUL bytes exactly as the test gives them.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Gives the name without making the file, for tests that need a missing file or a file that
  // holds its own name.
  std::string path(const std::string& name) const { return (dir_ / name).generic_string(); }

  // Expands ARGS; gives the result and whether a file was read.
  static std::pair<words, bool> expand(const words& args) {
    // The vector handed over needs writable characters, so the strings are copied here and must
    // outlive every use of vec.
    std::vector<std::string> storage = args;
    std::vector<char*> vec;
    for (std::string& s : storage) vec.push_back(s.data());
    // The terminating null is not counted in argc.
    vec.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char** argv = vec.data();
    bool changed = expandargv(argc, argv);
    words result(argv, argv + argc);
    EXPECT_EQ(argv[argc], nullptr);
    // expandargv points argv at a new vector exactly when it reports a change; otherwise the
    // caller's own vector stays in use.
    EXPECT_EQ(changed, argv != vec.data());
    return {result, changed};
  }

  fs::path dir_;
};

TEST_F(Expand, ReplacesTheArgumentInPlace) {
  std::string rsp = file("rsp", "-O2 \"a b.d\"\n'c'\\'d\n");
  auto [got, changed] = expand({"vornd", "-c", "@" + rsp, "last"});
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, (words{"vornd", "-c", "-O2", "a b.d", "c'd", "last"}));
}

// The words of a nested file take its place before the rest of the outer file, so i1 and i2 land
// between m1 and m2. Naming the same file a second time is no error; it is read again.
TEST_F(Expand, NestsToAnyDepthInOrder) {
  std::string inner = file("inner", "i1 i2");
  std::string middle = file("middle", "m1 @" + inner + " m2");
  auto [got, changed] = expand({"vornd", "@" + middle, "@" + inner, "z"});
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, (words{"vornd", "m1", "i1", "i2", "m2", "i1", "i2", "z"}));
}

TEST_F(Expand, MissingFileStaysAndChangesNothing) {
  auto [got, changed] = expand({"vornd", "@" + path("none"), "x"});
  EXPECT_FALSE(changed);
  EXPECT_EQ(got, (words{"vornd", "@" + path("none"), "x"}));
}

TEST_F(Expand, DirectoryIsNoResponseFile) {
  auto [got, changed] = expand({"vornd", "@" + dir_.string()});
  EXPECT_FALSE(changed);
  EXPECT_EQ(got, (words{"vornd", "@" + dir_.string()}));
}

// buildargv alone turns white space into one empty argument, so the expansion has to treat a blank
// file as a case of its own.
TEST_F(Expand, EmptyOrBlankFileRemovesItsArgument) {
  std::string empty = file("empty", "");
  std::string blank = file("blank", " \n\t\r\n ");
  auto [got, changed] = expand({"vornd", "@" + empty, "a", "@" + blank});
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, (words{"vornd", "a"}));
}

TEST_F(Expand, TextEndsAtItsFirstNulByte) {
  // Only blanks before the NUL: nothing at all, not one empty argument.
  std::string blank = file("blank-nul", std::string("\n\0 -c\n", 5));
  std::string words_nul = file("words-nul", std::string("a b\0c", 5));
  auto [got, changed] = expand({"vornd", "@" + blank, "x", "@" + words_nul});
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, (words{"vornd", "x", "a", "b"}));
}

// The result reports that a file was read, not that the words differ from what a caller might have
// written.
TEST_F(Expand, SameWordsStillCountAsSupplied) {
  std::string same = file("same", "a");
  auto [got, changed] = expand({"vornd", "@" + same});
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, (words{"vornd", "a"}));
}

// Expansion starts at the argument after the program name.
TEST_F(Expand, ProgramNameIsNeverExpanded) {
  std::string rsp = file("rsp", "x");
  auto [got, changed] = expand({"@" + rsp});
  EXPECT_FALSE(changed);
  EXPECT_EQ(got, (words{"@" + rsp}));
}

TEST_F(Expand, CarriageReturnsAreWhiteSpace) {
  std::string rsp = file("crlf", "a\r\nb c\r\n");
  EXPECT_EQ(expand({"vornd", "@" + rsp}).first, (words{"vornd", "a", "b", "c"}));
}

// The limit counts "@" arguments even when their files do not exist: 1999 pass, and the next test
// shows that one more ends the run.
TEST_F(Expand, NineteenHundredNinetyNineAtArgumentsAreHandled) {
  words args = {"vornd"};
  for (int i = 0; i < 1999; ++i) args.push_back("@" + path("missing"));
  EXPECT_EQ(expand(args).first, args);
}

TEST_F(Expand, TheTwoThousandthAtArgumentEndsTheRun) {
  words args = {"drv"};
  for (int i = 0; i < 2000; ++i) args.push_back("@" + path("missing"));
  // The message carries the name from argv[0], here "drv", and the anchors allow no other output.
  EXPECT_EXIT(expand(args), ::testing::ExitedWithCode(1), "^drv: error: too many @-files encountered\n$");
}

// Every reading of the file yields "@self" again, so the limit on "@" arguments is what ends the
// loop.
TEST_F(Expand, FileNamingItselfEndsTheRun) {
  std::string self = path("self");
  file("self", "x @" + self);
  EXPECT_EXIT(expand({"vornd", "@" + self}), ::testing::ExitedWithCode(1),
              "vornd: error: too many @-files encountered");
}

TEST_F(Expand, ExpandedWordsOutliveLaterExpansions) {
  std::string a = file("a", "first");
  std::string b = file("b", "second");
  std::vector<std::string> storage = {"vornd", "@" + a};
  std::vector<char*> vec = {storage[0].data(), storage[1].data(), nullptr};
  int argc = 2;
  char** argv = vec.data();
  ASSERT_TRUE(expandargv(argc, argv));
  // Runs a second expansion on a vector of its own; the word from the first must still be readable
  // through argv afterwards.
  expand({"vornd", "@" + b});
  EXPECT_STREQ(argv[1], "first");
}

// The callback gets the path once the file exists but before anything is written, so a caller can
// register it for deletion even if the writing then fails.
TEST_F(Expand, CreateAtFileWritesAndRecordsFirst) {
  std::string recorded;
  bool existed_empty = false;
  std::string made = create_at_file({"a b", "c"}, [&](const std::string& p) {
    recorded = p;
    existed_empty = fs::exists(p) && fs::file_size(p) == 0;
  });
  EXPECT_EQ(made, recorded);
  EXPECT_TRUE(existed_empty);
  {
    // Closed before the removal: Windows removes no file that is open.
    std::ifstream in(made);
    // Without the extra parentheses this would declare a function instead of a string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a\\ b\nc\n");
  }
  // create_at_file leaves the file in place, so its removal falls to the caller.
  fs::remove(made);
}

}  // namespace
