// Relocation of the configured prefixes and the PATH search behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/support.h"
#include "test_support.h"

namespace {

using support_test::scoped_env;
using support_test::scratch_dir;

constexpr const char* bin_dir = "/opt/tc/bin/";
constexpr const char* lib_dir = "/opt/tc/lib/vorn/";

struct relocate_case {
  const char* program;
  const char* bin_prefix;
  const char* prefix;
  std::optional<std::string> expected;
};

TEST(RelocatePrefix, WindowsRules) {
  const relocate_case cases[] = {
      // Installed tree moved to another drive and directory.
      {"d:\\tools\\tc\\bin\\drv.exe", bin_dir, lib_dir, "d:\\tools\\tc\\bin\\../lib/vorn/"},
      // Run from the configured bin directory itself.
      {"/opt/tc/bin/drv", bin_dir, lib_dir, std::nullopt},
      // Components compare exactly, whatever the file system does.
      {"/OPT/tc/bin/drv", bin_dir, lib_dir, "/OPT/tc/bin/../lib/vorn/"},
      // The bin and target directories share no leading component.
      {"/usr/x/drv", bin_dir, "opt/tc/lib/", std::nullopt},
      // No directory at all: only the steps up and the target's rest remain.
      {"drv", bin_dir, lib_dir, "../lib/vorn/"},
      {"", bin_dir, lib_dir, "../lib/vorn/"},
      {"/home/u/tc/bin/drv", bin_dir, "/opt/tc/libexec/vorn/", "/home/u/tc/bin/../libexec/vorn/"},
      {"/home/u/bin/drv", "/opt/bin/", "/opt/bin/", "/home/u/bin/"},
      {"/a/b/c/drv", "/usr/local/bin/", "/usr/lib/", "/a/b/c/../../lib/"},
      {"c:/x/drv", bin_dir, lib_dir, "c:/x/../lib/vorn/"},
  };
  for (const relocate_case& c : cases)
    EXPECT_EQ(relocate_prefix(c.program, c.bin_prefix, c.prefix, host::windows_rules), c.expected)
        << c.program << " " << c.bin_prefix << " " << c.prefix;
}

TEST(RelocatePrefix, PosixRulesSeeNoDirectoryInBackslashes) {
  EXPECT_EQ(relocate_prefix("d:\\tools\\tc\\bin\\drv.exe", bin_dir, lib_dir, host::posix_rules), "../lib/vorn/");
}

TEST(MakeRelativePrefix, NullArgumentsGiveNull) {
  for (auto* make : {&make_relative_prefix, &make_relative_prefix_ignore_links}) {
    EXPECT_EQ(make(nullptr, bin_dir, lib_dir), std::nullopt);
    EXPECT_EQ(make("/x/bin/drv", nullptr, lib_dir), std::nullopt);
    EXPECT_EQ(make("/x/bin/drv", bin_dir, nullptr), std::nullopt);
  }
}

TEST(FindProgramAlongPath, WindowsRules) {
  scratch_dir tmp;
  // A directory of the program's name is not the program.
  std::filesystem::create_directories(tmp.path() / "a" / "drv");
  // On this host the name below is one file, b\drv.exe: it can only be
  // found if no '/' is put between the element and the program name.
  tmp.touch("b\\drv.exe");
  const std::string list = tmp.str() + "/a;" + tmp.str() + "/b\\";
  // The element already ends in a separator, so no '/' is added; the bare
  // name does not exist, so the executable suffix is tried.
  EXPECT_EQ(find_program_along_path("drv", list, host::windows_rules, ';', ".exe"), tmp.str() + "/b\\drv.exe");
  EXPECT_EQ(find_program_along_path("other", list, host::windows_rules, ';', ".exe"), std::nullopt);
}

TEST(FindProgramAlongPath, PosixRulesAddSlashAfterBackslash) {
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "a file name with a backslash needs a POSIX host";
  scratch_dir tmp;
  tmp.touch("b\\/drv");
  EXPECT_EQ(find_program_along_path("drv", tmp.str() + "/b\\", host::posix_rules, ':', ""),
            tmp.str() + "/b\\/drv");
  // Without a host suffix, nothing else is tried.
  tmp.touch("c/tool.exe");
  EXPECT_EQ(find_program_along_path("tool", tmp.str() + "/c", host::posix_rules, ':', ""), std::nullopt);
}

TEST(FindProgramAlongPath, EmptyElementIsCurrentDirectory) {
  scratch_dir tmp;
  tmp.touch("drv");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  const std::string missing = tmp.str() + "/missing";
  const std::string lists[] = {"", ";" + missing, missing + ";", missing + ";;" + missing};
  for (const std::string& list : lists)
    EXPECT_EQ(find_program_along_path("drv", list, host::windows_rules, ';', ".exe"), "./drv") << list;
  std::filesystem::current_path(saved);
}

// The real host path: an installation reached through a symbolic link.
class MakeRelativePrefixOnHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (host::name_rules().drive_prefixes) GTEST_SKIP() << "symbolic links need privileges on Windows";
    program = tmp.touch("inst/bin/drv");
    std::filesystem::create_directories(tmp.path() / "link");
    std::filesystem::create_symlink(program, tmp.path() / "link" / "drv");
    real_root = host::full_path_name(tmp.str()).value();
  }
  scratch_dir tmp;
  std::string program;
  std::string real_root;
};

TEST_F(MakeRelativePrefixOnHost, ResolvesOrKeepsLinks) {
  const std::string link = tmp.str() + "/link/drv";
  EXPECT_EQ(make_relative_prefix(link.c_str(), bin_dir, lib_dir), real_root + "/inst/bin/../lib/vorn/");
  EXPECT_EQ(make_relative_prefix_ignore_links(link.c_str(), bin_dir, lib_dir), tmp.str() + "/link/../lib/vorn/");
}

TEST_F(MakeRelativePrefixOnHost, BareNameIsFoundAlongPath) {
  const scoped_env path("PATH", tmp.str() + "/nowhere" + host::path_list_separator() + tmp.str() + "/link");
  EXPECT_EQ(make_relative_prefix("drv", bin_dir, lib_dir), real_root + "/inst/bin/../lib/vorn/");
  EXPECT_EQ(make_relative_prefix_ignore_links("drv", bin_dir, lib_dir), tmp.str() + "/link/../lib/vorn/");
}

TEST_F(MakeRelativePrefixOnHost, BareNameNotFoundHasNoDirectory) {
  const scoped_env path("PATH", tmp.str() + "/link");
  EXPECT_EQ(make_relative_prefix_ignore_links("vorn-no-such-program", bin_dir, lib_dir), "../lib/vorn/");
  const scoped_env no_path("PATH", std::nullopt);
  EXPECT_EQ(make_relative_prefix_ignore_links("drv", bin_dir, lib_dir), "../lib/vorn/");
}

TEST_F(MakeRelativePrefixOnHost, RunFromConfiguredBinDirectory) {
  const std::string bin = real_root + "/inst/bin/";
  EXPECT_EQ(make_relative_prefix(program.c_str(), bin.c_str(), (real_root + "/inst/lib/").c_str()), std::nullopt);
}

}  // namespace
