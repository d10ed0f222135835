/*
 * Checks two name conversions: tool_name cuts a path down to a bare tool name, and target_program
 * builds from such a name the arm-none-eabi- program, with or without a directory.
 */
#include "forward/forward.h"

#include <gtest/gtest.h>

namespace {

TEST(ForwardToolName, IsTheFileNameWithoutTheHostSuffix) {
  struct row {
    const char* path;
    const char* suffix;
    const char* tool;
  };
  const row rows[] = {
      {"as", "", "as"},
      {"/opt/vorn/arm-none-eabi/bin/ld", "", "ld"},
      {"C:\\vorn\\arm-none-eabi\\bin\\objcopy.exe", ".exe", "objcopy"},
      {"C:/vorn/arm-none-eabi/bin/AS.EXE", ".exe", "AS"},
      {"as.exe", "", "as.exe"},   // no suffix on this host: kept
      {".exe", ".exe", ".exe"},   // nothing would be left
      {"dir.exe/as", ".exe", "as"},
  };
  for (const row& r : rows) EXPECT_EQ(forward::tool_name(r.path, r.suffix, host::windows_rules), r.tool) << r.path;
}

// The host suffix is added only together with a directory; a missing or empty directory gives the
// bare name. A slash is inserted unless the directory already ends in one.
TEST(ForwardTargetProgram, IsTheTargetsToolInTheNamedDirectoryOrAlongPath) {
  EXPECT_EQ(forward::target_program("as", std::nullopt, ".exe"), "arm-none-eabi-as");
  EXPECT_EQ(forward::target_program("as", std::string(), ".exe"), "arm-none-eabi-as");
  EXPECT_EQ(forward::target_program("ld", std::string("C:\\binutils\\bin"), ".exe"),
            "C:\\binutils\\bin/arm-none-eabi-ld.exe");
  EXPECT_EQ(forward::target_program("objcopy", std::string("/usr/bin/"), ""), "/usr/bin/arm-none-eabi-objcopy");
}

}  // namespace
