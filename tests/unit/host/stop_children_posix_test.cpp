// Ending the running children from the driver's signal handler: each child
// not yet waited for is sent the signal, killed when it will not end, and
// reaped; children already waited for are left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/process.h"

namespace {

using words = std::vector<std::string>;

host::child_handle start(const words& argv, int out = 1) {
  host::process_failure failure;
  host::child_handle child = host::process_funcs().exec_child(host::exec_search_path, argv[0], argv, 0, out, 2, -1,
                                                              failure);
  EXPECT_GT(child, 0);
  return child;
}

// Starts a child that ignores SIGNAME (as the shell's trap names it), once
// it has said so.
host::child_handle start_ignoring(const std::string& signame) {
  int fds[2];
  EXPECT_EQ(host::process_funcs().pipe(fds, false), 0);
  const host::child_handle child = start({"sh", "-c", "trap '' " + signame + "; echo ready; exec sleep 30"}, fds[1]);
  char c = 0;
  EXPECT_EQ(::read(fds[0], &c, 1), 1);
  ::close(fds[0]);
  return child;
}

// Gone, and reaped by someone else: not even a zombie is left to wait for.
bool reaped(host::child_handle child) {
  int raw;
  return ::waitpid(static_cast<pid_t>(child), &raw, WNOHANG) < 0 && errno == ECHILD;
}

TEST(StopRunningChildren, EndsEveryChildNotYetWaitedFor) {
  const host::child_handle willing = start({"sleep", "30"});
  // Ignores the signal, so it has to be killed once its grace time is over.
  const host::child_handle stubborn = start_ignoring("TERM");
  const auto begin = std::chrono::steady_clock::now();
  host::stop_running_children(SIGTERM);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_TRUE(reaped(willing));
  EXPECT_TRUE(reaped(stubborn));
  EXPECT_GE(took, std::chrono::milliseconds(1500)) << "the stubborn child had its grace time";
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(StopRunningChildren, BrokenPipeOfTheDriverAsksThemToTerminate) {
  // A tool that ignores broken pipes (to report failed writes itself) still
  // ends at once: it is sent the termination signal, not the driver's own.
  const host::child_handle child = start_ignoring("PIPE");
  const auto begin = std::chrono::steady_clock::now();
  host::stop_running_children(SIGPIPE);
  EXPECT_TRUE(reaped(child));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
}

TEST(StopRunningChildren, LeavesChildrenAlreadyWaitedForAlone) {
  const host::child_handle done = start({"true"});
  int status = -1;
  host::process_failure failure;
  ASSERT_EQ(host::process_funcs().wait(done, status, nullptr, failure), 0);
  const auto begin = std::chrono::steady_clock::now();
  host::stop_running_children(SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  // A child that failed to start is no running child either.
  EXPECT_LT(host::process_funcs().exec_child(0, "/nonexistent/tool", {"tool"}, 0, 1, 2, -1, failure), 0);
  const auto again = std::chrono::steady_clock::now();
  host::stop_running_children(SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
}

}  // namespace
