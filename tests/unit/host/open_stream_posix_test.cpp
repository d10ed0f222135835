// Streams the driver opens are close-on-exec in every mode, so no tool it
// starts inherits its timing file, spec files or response files, and each
// mode still means what it means for fopen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "host/host.h"

namespace {

class OpenStream : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "open_stream_" + std::to_string(::getpid());
    std::FILE* file = std::fopen(path_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("first\n", file);
    std::fclose(file);
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
};

TEST_P(OpenStream, NotInheritedByChildren) {
  std::FILE* file = host::open_stream(path_, GetParam());
  ASSERT_NE(file, nullptr);
  const int flags = ::fcntl(::fileno(file), F_GETFD);
  std::fclose(file);
  ASSERT_NE(flags, -1);
  EXPECT_NE(flags & FD_CLOEXEC, 0);
}

INSTANTIATE_TEST_SUITE_P(Host, OpenStream, ::testing::Values("r", "rb", "w", "a"));

TEST(OpenStreamModes, AppendKeepsWhatWasThereAndMissingFilesFail) {
  const std::string path = ::testing::TempDir() + "open_stream_append_" + std::to_string(::getpid());
  for (const char* line : {"one\n", "two\n"}) {
    std::FILE* file = host::open_stream(path, "a");
    ASSERT_NE(file, nullptr);
    std::fputs(line, file);
    std::fclose(file);
  }
  std::FILE* file = host::open_stream(path, "r");
  ASSERT_NE(file, nullptr);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 8u);
  std::fclose(file);
  EXPECT_STREQ(text, "one\ntwo\n");
  ::unlink(path.c_str());
  EXPECT_EQ(host::open_stream(path, "r"), nullptr);
}

}  // namespace
