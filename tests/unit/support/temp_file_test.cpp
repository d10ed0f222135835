// Temporary-file names, their creation and the failure path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/state.h"
#include "support/support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using support_test::scoped_env;
using support_test::scratch_dir;

// Position gives each character its digit value, from a as 0 to 9 as 61, and the fixed names
// expected below are such digits, lowest first.
constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

host::time_of_day fixed_time;
std::int32_t fixed_pid;

// Makes mkstemps draw on a known time and process id.
void fix_clock(std::int32_t seconds, std::int32_t microseconds, std::int32_t pid) {
  fixed_time = {seconds, microseconds};
  fixed_pid = pid;
  // Both hooks read the variables when they are called, so one setup serves every later call until
  // the hooks are replaced.
  support_globals.clock = [] { return fixed_time; };
  support_globals.process_id = [] { return fixed_pid; };
}

// Member order matters: tmp must exist before TMPDIR can point at it, and TMPDIR is put back
// before the directory is deleted. Members are built before SetUp runs, so its reset already sees
// the scratch directory in TMPDIR.
class TempFile : public ::testing::Test {
 protected:
  void SetUp() override { reset_support_state(); }
  void TearDown() override { reset_support_state(); }

  scratch_dir tmp;
  scoped_env tmpdir{"TMPDIR", tmp.str()};
  std::string dir = tmp.str() + "/";
};

TEST_F(TempFile, NamesFollowThePattern) {
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "the POSIX host takes the directory from TMPDIR";
  const char* suffixes[] = {".s", "", nullptr, ".res.o"};
  for (const char* suffix : suffixes) {
    const std::string name = make_temp_file(suffix);
    const std::string_view tail = suffix != nullptr ? suffix : "";
    // Eight is "cc" plus six drawn characters, so ".s" makes the name ten longer than dir. A null
    // suffix must act like an empty one.
    ASSERT_EQ(name.size(), dir.size() + 8 + tail.size()) << name;
    EXPECT_EQ(name.substr(0, dir.size() + 2), dir + "cc");
    for (char c : name.substr(dir.size() + 2, 6)) EXPECT_NE(alphabet.find(c), std::string_view::npos) << name;
    EXPECT_EQ(name.substr(dir.size() + 8), tail);

    EXPECT_TRUE(fs::is_regular_file(name));
    EXPECT_EQ(fs::file_size(name), 0u);
    // The mask drops the set-id and sticky bits, which leaves mode 0600 to compare.
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(TempFile, DirectoryIsChosenOnce) {
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "the POSIX host takes the directory from TMPDIR";
  EXPECT_EQ(choose_tmpdir(), dir);
  scratch_dir other;
  const scoped_env moved("TMPDIR", other.str());
  // TMPDIR names another directory by now, but the first choice must hold until the state is
  // reset.
  EXPECT_EQ(choose_tmpdir(), dir);
  EXPECT_EQ(make_temp_file(".o").substr(0, dir.size()), dir);
}

struct clock_case {
  std::int32_t seconds;
  std::int32_t microseconds;
  std::int32_t pid;
  const char* first;   // name drawn from the mixed-in time and pid
  const char* second;  // the next call mixes them in again
};

TEST_F(TempFile, NamesDeriveFromTimeAndPid) {
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "the POSIX host takes the directory from TMPDIR";
  // In the second case 1 shifted left by 16, xor 1000, xor 7 is 66543, with digits 17, 19, 17,
  // hence "rtraaa". The next call adds the same amount, and 133086 has digits 34, 38, 34, hence
  // "IMIaaa".
  const clock_case cases[] = {
      // Negative values widen with their sign.
      {-1, 0, 0, "pIrkgb", "oIrkgb"},
      {1000, 1, 7, "rtraaa", "IMIaaa"},
      {1700000000, 999999, -3, "LaoAd2", "6CkQaT"},
  };
  for (const clock_case& c : cases) {
    // The running value outlives a call, so without this reset a case would start from where the
    // previous one stopped.
    reset_support_state();
    fix_clock(c.seconds, c.microseconds, c.pid);
    EXPECT_EQ(make_temp_file(".s"), dir + "cc" + c.first + ".s");
    EXPECT_EQ(make_temp_file(".s"), dir + "cc" + c.second + ".s");
  }
}

TEST_F(TempFile, ClashMovesValueOn) {
  fix_clock(1000, 1, 7);
  // Value 66543 names "rtraaa"; 66543 + 7777 names "Sutaaa", + 2 * 7777 "jwvaaa".
  tmp.touch("ccrtraaa.s");
  fs::create_directory(tmp.path() / "ccSutaaa.s");
  std::string name = dir + "ccXXXXXX.s";
  // Length 2 keeps ".s" out of the placeholders. An existing file and an existing directory both
  // count as clashes, so the third value is the one used.
  const int fd = mkstemps(name, 2);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(host::close_descriptor(fd), 0);
  EXPECT_EQ(name, dir + "ccjwvaaa.s");
  EXPECT_EQ(fs::file_size(tmp.path() / "ccrtraaa.s"), 0u);
}

TEST_F(TempFile, MalformedTemplatesAreRefused) {
  struct bad_template {
    const char* name;
    std::size_t suffix_len;
  };
  // The six characters just before the suffix must all be capital X. With length 1, "ccXXXXXX.s"
  // has "XXXXX." there, and "XXXXXX" is one short of the seven characters needed.
  const bad_template cases[] = {
      {"ccXXXXX.s", 2}, {"ccXXXXXX.s", 1}, {"abXXXXXs", 0}, {"XXXXX", 0}, {"", 0}, {"XXXXXX", 1}, {"ccxxxxxx", 0},
  };
  for (const bad_template& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(mkstemps(name, c.suffix_len), -1) << c.name;
    // A refused template keeps its text, whereas a failed creation empties it.
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(TempFile, MkstempsFillsThePlaceholders) {
  std::string name = dir + "fooXXXXXXbar";
  const int fd = mkstemps(name, 3);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host::close_descriptor(fd), 0);
  EXPECT_EQ(name.substr(0, dir.size() + 3), dir + "foo");
  EXPECT_EQ(name.substr(name.size() - 3), "bar");
  for (char c : name.substr(dir.size() + 3, 6)) EXPECT_NE(alphabet.find(c), std::string_view::npos) << name;
  EXPECT_TRUE(fs::is_regular_file(name));
}

TEST_F(TempFile, CreationFailureEmptiesTemplate) {
  std::string name = dir + "missing/ccXXXXXX";
  // Cleared first so that an ENOENT seen below comes from this call.
  errno = 0;
  EXPECT_EQ(mkstemps(name, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(name, "");
}

using TempFileDeathTest = TempFile;

TEST_F(TempFileDeathTest, MissingDirectoryEndsRunThroughExit) {
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "the POSIX host takes the directory from TMPDIR";
  const std::string missing = tmp.str() + "/missing";
  // The exit hook stands for the one that deletes this run's temporary files.
  const std::string expected = "Cannot create temporary file in " + missing + "/: " + std::strerror(ENOENT) +
                               "\nexit hook ran\n";
  // The statement runs in a child process, so the changed TMPDIR and the exit hook never reach the
  // other tests. The reset makes the child choose its directory again, and the hook's line after
  // the message shows that the run ends through exit.
  EXPECT_EXIT(
      {
        host::set_env("TMPDIR", missing);
        reset_support_state();
        std::atexit([] { std::fputs("exit hook ran\n", stderr); });
        make_temp_file(".s");
      },
      ::testing::ExitedWithCode(1), "^" + expected + "$");
}

}  // namespace
