// File-name comparison, last components and path splitting under both the
// Windows and the POSIX rules.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/support.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, because most cases fix only the direction and not the
// size of the difference.
int sign(int n) { return (n > 0) - (n < 0); }

struct cmp_case {
  const char* s1;
  const char* s2;
  int expected_sign;
};

// Under these rules letter case and the kind of separator do not count. The '/' case shows the
// order of mapping and comparing: as '\' it is 0x5C, above '[' at 0x5B, while unmapped it would be
// 0x2F and sort below.
TEST(FilenameCmp, WindowsRules) {
  const cmp_case cases[] = {
      {"Foo/BAR", "foo\\bar", 0},
      {"A/b.D", "a\\B.d", 0},
      {"", "", 0},
      {"a", "b", -1},
      {"b", "a", 1},
      {"abc", "ab", 1},  // a name is greater than its own proper prefix
      {"ab", "abc", -1},
      // Bytes compare unsigned, so a high byte is greater than any letter.
      {"\xe9", "a", 1},
      // Only ASCII letters fold.
      {"\xc9", "\xe9", -1},
      // '/' compares as '\', which sorts after '['.
      {"/", "[", 1},
  };
  for (const cmp_case& c : cases)
    EXPECT_EQ(sign(filename_cmp(c.s1, c.s2, host::windows_rules)), c.expected_sign)
        << c.s1 << " vs " << c.s2;
  // The result is the difference of the first unequal bytes, here 97 - 99.
  EXPECT_EQ(filename_cmp("a", "c", host::windows_rules), -2);
}

// Bytes compare as they are: 'F' (0x46) is below 'f' (0x66), and '/' (0x2F) is below '\' (0x5C).
TEST(FilenameCmp, PosixRules) {
  const cmp_case cases[] = {
      {"a/b", "a/b", 0},
      {"Foo", "foo", -1},
      {"a/b", "a\\b", -1},
      {"abc", "ab", 1},
  };
  for (const cmp_case& c : cases)
    EXPECT_EQ(sign(filename_cmp(c.s1, c.s2, host::posix_rules)), c.expected_sign)
        << c.s1 << " vs " << c.s2;
}

// Keys are equal exactly when filename_cmp calls the names equal.
TEST(FilenameKey, EqualKeysForEqualNames) {
  // The explicit length keeps the bytes after the NUL. Without it the view would end there and
  // equal "a".
  const std::string_view names[] = {"Foo/BAR", "foo\\bar", "FOO/bar", "foo/bar", "foo/baz", "a",
                                    std::string_view("a\0b", 3), "ab", "", "\xc9", "\xe9"};
  // Tries every ordered pair, each name with itself included: 11 * 11 = 121 pairs under each rule
  // set.
  for (const host::file_name_rules& rules : {host::windows_rules, host::posix_rules})
    for (std::string_view a : names)
      for (std::string_view b : names)
        EXPECT_EQ(filename_key(a, rules) == filename_key(b, rules), filename_cmp(a, b, rules) == 0)
            << a << " vs " << b << (rules.case_insensitive ? " (Windows)" : " (POSIX)");
  // The Windows key is in lower case with backslashes, while the POSIX key is the name itself.
  EXPECT_EQ(filename_key("A/b.D", host::windows_rules), "a\\b.d");
  EXPECT_EQ(filename_key("A/b.D", host::posix_rules), "A/b.D");
  EXPECT_EQ(filename_key("Foo"), filename_key("Foo", host::name_rules()));
}

TEST(FilenameCmp, HostFormFollowsHostRules) {
  const char* pairs[][2] = {{"Foo/BAR", "foo\\bar"}, {"a/b", "a\\b"}, {"abc", "ab"}};
  for (const auto& p : pairs)
    EXPECT_EQ(filename_cmp(p[0], p[1]), filename_cmp(p[0], p[1], host::name_rules()));
}

// n is the largest number of bytes to compare. Either name may be shorter.
struct ncmp_case {
  const char* s1;
  const char* s2;
  std::size_t n;
  int expected_sign;
};

// With n = 0 nothing is compared, so the names count as equal. An n past the end of a name still
// lets the shorter one sort first. In the last case the first five bytes agree and the Y lies
// beyond them.
TEST(FilenameNcmp, WindowsRules) {
  const ncmp_case cases[] = {
      {"abcX", "ABCy", 3, 0},
      {"abcX", "ABCy", 4, -1},
      {"a", "b", 0, 0},
      {"ab", "abc", 5, -1},
      {"abc", "ab", 5, 1},
      {"ab", "AB", 10, 0},
      {"c:/x/", "C:\\X\\Y", 5, 0},
  };
  for (const ncmp_case& c : cases)
    EXPECT_EQ(sign(filename_ncmp(c.s1, c.s2, c.n, host::windows_rules)), c.expected_sign)
        << c.s1 << " vs " << c.s2 << " n=" << c.n;
}

TEST(FilenameNcmp, PosixRules) {
  EXPECT_NE(filename_ncmp("abcX", "ABCy", 3, host::posix_rules), 0);
  // The names differ only in the fourth byte, which n = 3 leaves out.
  EXPECT_EQ(filename_ncmp("abcX", "abcy", 3, host::posix_rules), 0);
  EXPECT_NE(filename_ncmp("a/b", "a\\b", 3, host::posix_rules), 0);
}

struct basename_case {
  const char* path;
  const char* expected;
};

// A drive prefix is one letter and a colon, so "1:x" stays whole and "a:b:c" loses just "a:". A
// path ending in a separator or a bare drive has an empty last component.
TEST(Lbasename, WindowsRules) {
  const basename_case cases[] = {
      {"c:\\dir\\file.d", "file.d"}, {"dir/", ""},     {"d:x", "x"},         {"file", "file"},
      {"a/b\\c", "c"},               {"", ""},         {"C:", ""},           {"1:x", "1:x"},
      {"\\\\server\\share", "share"}, {"a:b:c", "b:c"},
  };
  for (const basename_case& c : cases) {
    const std::string_view path = c.path;
    // An empty result must still point into the path: for "dir/" it begins at offset 4, the end.
    const std::string_view base = lbasename(path, host::windows_rules);
    EXPECT_EQ(base, c.expected) << c.path;
    // The result lies inside the argument, at its end.
    EXPECT_EQ(base.data() + base.size(), path.data() + path.size()) << c.path;
  }
}

TEST(Lbasename, PosixRules) {
  const basename_case cases[] = {
      {"/usr/bin/drv", "drv"}, {"a\\b", "a\\b"}, {"c:x", "c:x"}, {"dir/", ""}, {"drv", "drv"},
  };
  for (const basename_case& c : cases) EXPECT_EQ(lbasename(c.path, host::posix_rules), c.expected) << c.path;
}

// The pieces keep their trailing separators, so joining them gives back the path.
struct split_case {
  const char* path;
  std::vector<std::string_view> expected;
};

// A drive and the separators after it form one piece, and a run of separators stays with the
// component before it. An empty path has no pieces.
TEST(SplitDirectories, WindowsRules) {
  const split_case cases[] = {
      {"d:\\tools\\tc\\bin\\drv.exe", {"d:\\", "tools\\", "tc\\", "bin\\", "drv.exe"}},
      {"/opt/tc/bin/", {"/", "opt/", "tc/", "bin/"}},
      {"a//b", {"a//", "b"}},
      {"c:/x/", {"c:/", "x/"}},
      {"c:\\\\x", {"c:\\\\", "x"}},
      {"a\\/b/", {"a\\/", "b/"}},
      {"file", {"file"}},
      {"", {}},
  };
  for (const split_case& c : cases) EXPECT_EQ(split_directories(c.path, host::windows_rules), c.expected) << c.path;
}

// Backslashes and drive letters are ordinary characters here, so a whole Windows path is a single
// piece.
TEST(SplitDirectories, PosixRules) {
  const split_case cases[] = {
      {"a\\b/c", {"a\\b/", "c"}},
      {"d:\\tools\\drv.exe", {"d:\\tools\\drv.exe"}},
      {"//x//y", {"//", "x//", "y"}},
  };
  for (const split_case& c : cases) EXPECT_EQ(split_directories(c.path, host::posix_rules), c.expected) << c.path;
}

}  // namespace
