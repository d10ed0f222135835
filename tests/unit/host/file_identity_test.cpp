// File identity: every name that reaches a regular file gives that file's
// identity, on either host; other files, directories, devices and missing
// names do not match it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/file_identity.h"
#include "host/host.h"

namespace {

namespace fs = std::filesystem;

class FileIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests running at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("vorn-identity-" + std::to_string(host::process_id()) + "-" + info->name());
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    write("x.d", "void main() {}\n");
    // Same bytes as x.d, so an identity taken from the contents would confuse the two.
    write("copy.d", "void main() {}\n");
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string path(const std::string& relative) const { return (dir_ / relative).string(); }
  void write(const std::string& relative, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // test looks at it.
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(FileIdentity, EverySpellingOfOneFileIsThatFile) {
  std::optional<host::file_identity> x = host::regular_file_identity(path("x.d"));
  // Without this the loop could pass on nothing, since two empty optionals compare equal.
  ASSERT_TRUE(x.has_value());
  for (const std::string& spelling : {path("./x.d"), path("sub/../x.d"), path("sub/./../x.d")})
    EXPECT_EQ(host::regular_file_identity(spelling), x) << spelling;
}

TEST_F(FileIdentity, AHardLinkIsTheSameFile) {
  std::error_code failed;
  // Some file systems refuse hard links; that skips the test instead of failing it.
  fs::create_hard_link(dir_ / "x.d", dir_ / "sub" / "link.d", failed);
  if (failed) GTEST_SKIP() << "no hard links here: " << failed.message();
  EXPECT_EQ(host::regular_file_identity(path("sub/link.d")), host::regular_file_identity(path("x.d")));
}

TEST_F(FileIdentity, AnotherFileWithTheSameTextIsAnother) {
  std::optional<host::file_identity> x = host::regular_file_identity(path("x.d"));
  std::optional<host::file_identity> copy = host::regular_file_identity(path("copy.d"));
  // Both are dereferenced below, which is undefined for an empty optional.
  ASSERT_TRUE(x && copy);
  EXPECT_NE(*x, *copy);
}

TEST_F(FileIdentity, OnlyRegularFilesHaveOne) {
  EXPECT_EQ(host::regular_file_identity(path("missing.d")), std::nullopt) << "a name that does not exist";
  EXPECT_EQ(host::regular_file_identity(path("sub")), std::nullopt) << "a directory";
  // This name exists and can be opened, so existence alone must not earn an identity.
  EXPECT_EQ(host::regular_file_identity(std::string(host::null_device())), std::nullopt) << "the null device";
  EXPECT_EQ(host::regular_file_identity(""), std::nullopt) << "the empty name";
}

}  // namespace
