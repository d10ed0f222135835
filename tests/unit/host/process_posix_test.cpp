// The host's process back end with real children: how a start fails, what a
// child inherits, status words and times.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/host.h"
#include "host/process.h"

namespace {

namespace fs = std::filesystem;
using words = std::vector<std::string>;

// Each test works in a scratch directory of its own and starts real children through the table
// from host::process_funcs(). Starts that must succeed go through run(), which also waits; starts
// that must fail go through start_failure(). Tests that need other descriptors or the times call
// exec_child and wait themselves.
class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    if (host::path_list_separator() != ':') GTEST_SKIP() << "checks the POSIX back end";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vorn-process-") + info->name());
    // The directory name holds only the test's name, so it is the same on every run and leftovers
    // of an earlier one have to go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string script(const std::string& name, const std::string& text, fs::perms perms) const {
    std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement. The file must not be open for
    // writing when it is started, or the start can fail with ETXTBSY.
    std::ofstream(path) << text;
    // This replaces the mode given at creation, so the umask has no say in whether the file may be
    // run.
    fs::permissions(path, perms);
    return path;
  }

  // Starts ARGV (searched along PATH) with the driver's streams and gives its status word.
  static int run(const words& argv, int flags = host::exec_search_path) {
    const host::process_backend& be = host::process_funcs();
    host::process_failure failure;
    host::child_handle child = be.exec_child(flags, argv[0], argv, 0, 1, 2, -1, failure);
    EXPECT_GE(child, 0) << (failure.message ? failure.message : "") << " " << failure.error_number;
    // The expectation above does not end the function, so a failed start has to leave here before
    // the wait.
    if (child < 0) return -1;
    int status = -1;
    EXPECT_EQ(be.wait(child, status, nullptr, failure), 0);
    return status;
  }

  // The failure must come back from exec_child itself, not as the exit code of a child. Its
  // message names the call that failed and error_number holds the errno value.
  static host::process_failure start_failure(const words& argv, int flags) {
    host::process_failure failure;
    host::child_handle child = host::process_funcs().exec_child(flags, argv[0], argv, 0, 1, 2, -1, failure);
    EXPECT_LT(child, 0);
    return failure;
  }

  fs::path dir_;
};

// A status word holds the exit code in bits 8 to 15 and the ending signal in the low seven bits:
// "exit 3" gives 3 << 8, which is 768. The mask 0x7F picks out the signal alone.
TEST_F(Process, StatusWords) {
  EXPECT_EQ(run({"true"}), 0);
  EXPECT_EQ(run({"sh", "-c", "exit 3"}), 3 << 8);
  EXPECT_EQ(run({"sh", "-c", "exit 255"}), 255 << 8);
  EXPECT_EQ(run({"sh", "-c", "kill -TERM $$"}) & 0x7F, SIGTERM);
}

TEST_F(Process, MissingProgramFailsAtOnce) {
  // The flag decides which call is named: execvp with exec_search_path, execv without it.
  host::process_failure searched = start_failure({"vorn-no-such-program"}, host::exec_search_path);
  EXPECT_STREQ(searched.message, "execvp");
  EXPECT_EQ(searched.error_number, ENOENT);
  host::process_failure direct = start_failure({(dir_ / "none").string()}, 0);
  EXPECT_STREQ(direct.message, "execv");
  EXPECT_EQ(direct.error_number, ENOENT);
}

TEST_F(Process, FileWithoutInterpreterLineIsNeverHandedToAShell) {
  // The file may be executed, so only the missing "#!" line makes the start fail. Had a shell been
  // given the text, "exit 0" would have run and the start would have succeeded.
  std::string path = script("plain", "exit 0\n", fs::perms::owner_all);
  host::process_failure failure = start_failure({path}, 0);
  EXPECT_STREQ(failure.message, "execv");
  EXPECT_EQ(failure.error_number, ENOEXEC);
}

TEST_F(Process, InterpreterLineRuns) {
  std::string path = script("tool", "#!/bin/sh\nexit 4\n", fs::perms::owner_all);
  EXPECT_EQ(run({path}, 0), 4 << 8);
}

TEST_F(Process, SearchSkipsFilesThatMayNotBeRun) {
  script("tool", "#!/bin/sh\nexit 4\n", fs::perms::owner_read | fs::perms::owner_write);
  std::optional<std::string> old_path = host::get_env("PATH");
  host::set_env("PATH", dir_.string());
  // The only "tool" on PATH lacks execute permission, so the search reports EACCES, not ENOENT:
  // something was found but could not be run.
  host::process_failure failure = start_failure({"tool"}, host::exec_search_path);
  fs::create_directories(dir_ / "bin");
  script("bin/tool", "#!/bin/sh\nexit 4\n", fs::perms::owner_all);
  // The file that may not be run still comes first; the status 4 << 8 shows that the search went
  // on to the second directory.
  host::set_env("PATH", dir_.string() + ":" + (dir_ / "bin").string());
  int status = run({"tool"});
  host::set_env("PATH", old_path.value_or(""));
  EXPECT_STREQ(failure.message, "execvp");
  EXPECT_EQ(failure.error_number, EACCES);
  EXPECT_EQ(status, 4 << 8);
}

TEST_F(Process, OutputGoesWhereAskedAndTheParentEndIsClosed) {
  std::string path = (dir_ / "out").string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const host::process_backend& be = host::process_funcs();
  host::process_failure failure;
  host::child_handle child = be.exec_child(host::exec_search_path, "echo", {"echo", "hi"}, 0, fd, 2, -1, failure);
  ASSERT_GE(child, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed: the child holds the only copy
  int status = -1;
  EXPECT_EQ(be.wait(child, status, nullptr, failure), 0);
  EXPECT_EQ(status, 0);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "hi");
}

// A start that succeeds takes over the stream descriptors it is given; one that fails leaves them
// with the caller, who still has to close them.
TEST_F(Process, FailedStartLeavesTheCallersDescriptorsOpen) {
  int fds[2];
  ASSERT_EQ(host::process_funcs().pipe(fds, false), 0);
  host::process_failure failure;
  EXPECT_LT(host::process_funcs().exec_child(0, "/nonexistent", {"x"}, fds[0], fds[1], 2, -1, failure), 0);
  EXPECT_NE(::fcntl(fds[0], F_GETFD), -1);
  EXPECT_NE(::fcntl(fds[1], F_GETFD), -1);
  host::process_funcs().close(fds[0]);
  host::process_funcs().close(fds[1]);
}

TEST_F(Process, PipeEndsAreNotInherited) {
  int fds[2];
  ASSERT_EQ(host::process_funcs().pipe(fds, false), 0);
  // The shell can write to the descriptor only if the child kept it.
  std::string probe = "true 2>/dev/null >&" + std::to_string(fds[1]) + " && exit 0 || exit 1";
  // Exit code 1 means the redirection failed because the descriptor was not open in the child; 0
  // would mean it had been inherited.
  EXPECT_EQ(run({"sh", "-c", probe}), 1 << 8);
  host::process_funcs().close(fds[0]);
  host::process_funcs().close(fds[1]);
}

TEST_F(Process, IgnoredSignalStaysIgnoredInTheChild) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old);
  // An ignored signal stays ignored across exec unless the back end resets it. Then the kill does
  // nothing and the shell reaches "exit 7"; otherwise the status would show SIGINT.
  int status = run({"sh", "-c", "kill -INT $$; exit 7"});
  ::sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(status, 7 << 8);
}

TEST_F(Process, TimesAreMeasured) {
  const host::process_backend& be = host::process_funcs();
  host::process_failure failure;
  // The loop uses only what the shell does itself, so the processor time is spent in the child
  // that is waited for.
  words argv = {"sh", "-c", "i=0; while [ $i -lt 30000 ]; do i=$((i+1)); done"};
  host::child_handle child = be.exec_child(host::exec_search_path, argv[0], argv, 0, 1, 2, -1, failure);
  ASSERT_GE(child, 0);
  int status = -1;
  host::child_times times;
  EXPECT_EQ(be.wait(child, status, &times, failure), 0);
  EXPECT_GT(times.user_seconds * 1000000ull + times.user_microseconds + times.system_seconds * 1000000ull +
                times.system_microseconds,
            0ull);
  // The microseconds are the part left over after whole seconds: 1.5 seconds is 1 and 500000.
  EXPECT_LT(times.user_microseconds, 1000000u);
}

TEST_F(Process, WaitingForNoChildFails) {
  int status = 0;
  host::process_failure failure;
  EXPECT_EQ(host::process_funcs().wait(999999999, status, nullptr, failure), -1);
  EXPECT_STREQ(failure.message, "wait");
  EXPECT_EQ(failure.error_number, ECHILD);
}

}  // namespace
