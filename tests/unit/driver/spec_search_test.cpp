// Escapes that consult the search lists and the start-up directories.
#include "spec_fixture.h"

namespace {

class SearchTest : public SpecTest {
 protected:
  // Returns the path with a trailing slash, because file and subdirectory names are appended to it
  // directly.
  std::string dir(const std::string& name) {
    std::filesystem::create_directories(scratch_ / name);
    return scratch(name) + "/";
  }
  // Appends, so the order of calls is the order of the list.
  static void add(path_prefix& list, const std::string& directory) { list.entries.push_back({directory, 0, 1, false}); }
};

// The missing directory is dropped, the trailing slash is removed, and a blank inside a path does
// not split the word.
TEST_F(SearchTest, LibraryDirectoriesThatExist) {
  add(prefixes.startfile_prefixes, dir("lib1"));
  add(prefixes.startfile_prefixes, scratch("missing") + "/");
  add(prefixes.startfile_prefixes, dir("lib 2"));
  EXPECT_EQ(expand("x %D y"), (words{"x", "-L" + scratch("lib1"), "-L" + scratch("lib 2"), "y"}));
}

// The root and the headers suffix join into one word, /sys/hdr. The directory "empty" exists but
// has neither subdirectory, so it adds nothing.
TEST_F(SearchTest, IncludeWordsInOrder) {
  multilibs.multilib_dir = "thumb";
  multilibs.multiarch_dir = "arm-ma";
  prefixes.vorn_exec_prefix = "/inst/lib/vorn/";
  driver.target_system_root = "/sys";
  driver.target_sysroot_hdrs_suffix = "/hdr";
  std::string base = dir("inc");
  dir("inc/include");
  dir("inc/include-fixed");
  add(prefixes.include_prefixes, base);
  add(prefixes.include_prefixes, dir("empty"));
  EXPECT_EQ(expand("%I"), (words{"-imultilib", "thumb", "-imultiarch", "arm-ma", "-iprefix", "/inst/lib/vorn/",
                                 "-isysroot", "/sys/hdr", "-isystem", base + "include", "-isystem",
                                 base + "include-fixed"}));
}

// The root alone gives no words; setting the changed flag is enough to bring it out.
TEST_F(SearchTest, SysrootWordNeedsAChangeOrAHeadersSuffix) {
  driver.target_system_root = "/sys";
  EXPECT_EQ(expand("%I"), (words{}));
  driver.target_system_root_changed = true;
  EXPECT_EQ(expand("%I"), (words{"-isysroot", "/sys"}));
}

// No mthumb switch is saved, so the suffix spec yields nothing, yet its being defined selects
// include-fixed/m over include-fixed.
TEST_F(SearchTest, FixedIncludesUnderTheMultilibWhenHeadersHaveASuffix) {
  set_spec("sysroot_hdrs_suffix_spec", "%{mthumb:/thumb}", false);
  multilibs.multilib_dir = "m";
  std::string base = dir("inc");
  dir("inc/include-fixed/m");
  add(prefixes.include_prefixes, base);
  EXPECT_EQ(expand("%I"), (words{"-imultilib", "m", "-isystem", base + "include-fixed/m"}));
}

// A file that is not found keeps its bare name, as crti.o does.
TEST_F(SearchTest, LibraryFileFoundOnTheStartfileList) {
  std::string lib = dir("lib");
  touch(lib + "crt0.o");
  add(prefixes.startfile_prefixes, lib);
  EXPECT_EQ(expand("crt0.o%s crti.o%s"), (words{lib + "crt0.o", "crti.o"}));
}

// The escape puts --script before the path as a separate word. An absolute path works without
// being on the list.
TEST_F(SearchTest, LinkerScriptFoundOnTheStartfileList) {
  std::string lib = dir("lib");
  touch(lib + "app.ld");
  add(prefixes.startfile_prefixes, lib);
  EXPECT_EQ(expand("-T app.ld%T x"), (words{"-T", "--script", lib + "app.ld", "x"}));
  touch(scratch("abs.ld"));
  EXPECT_EQ(expand(scratch("abs.ld") + "%T"), (words{"--script", scratch("abs.ld")}));
}

}  // namespace
