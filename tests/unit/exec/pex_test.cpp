// The launcher's front: pipe plumbing, the order of starts and waits, and
// what reaches the back end, checked against a recording back end.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "exec/pex.h"

namespace {

struct exec_call {
  int flags;
  std::string executable;
  int in, out, err, must_not_keep;
};

// The recording back end: pipes get descriptors from 10 on, children get
// handles from 100 on; a test can make the next start, pipe or wait fail.
struct recorder {
  std::vector<exec_call> execs;
  std::vector<int> closed;
  std::vector<host::child_handle> waited;
  int next_fd = 10;
  host::child_handle next_child = 100;
  bool fail_exec = false;
  bool fail_pipe = false;
  host::child_handle fail_wait_for = -1;
  int exit_code = 0;
};
recorder rec;

host::child_handle fake_exec(int flags, const std::string& executable, const std::vector<std::string>&, int in,
                             int out, int err, int must_not_keep, host::process_failure& failure) {
  rec.execs.push_back({flags, executable, in, out, err, must_not_keep});
  if (rec.fail_exec) {
    failure = {"CreateProcess", ENOENT};
    return -1;
  }
  // The contract: a started child keeps the caller's pipe ends.
  if (in != 0) rec.closed.push_back(in);
  if (out != 1) rec.closed.push_back(out);
  return rec.next_child++;
}
int fake_close(int fd) {
  rec.closed.push_back(fd);
  return 0;
}
int fake_wait(host::child_handle child, int& status, host::child_times* times, host::process_failure& failure) {
  rec.waited.push_back(child);
  if (child == rec.fail_wait_for) {
    failure = {"wait", ECHILD};
    return -1;
  }
  status = static_cast<int>(((child - 100 + rec.exit_code) & 0xFF) << 8);
  if (times != nullptr) *times = {1, static_cast<std::uint32_t>(child), 0, 0};
  return 0;
}
int fake_pipe(int fds[2], bool) {
  if (rec.fail_pipe) {
    errno = EMFILE;
    return -1;
  }
  fds[0] = rec.next_fd++;
  fds[1] = rec.next_fd++;
  return 0;
}
constexpr host::process_backend fake = {fake_exec, fake_close, fake_wait, fake_pipe};

class Pex : public ::testing::Test {
 protected:
  void SetUp() override { rec = recorder{}; }
  static std::unique_ptr<pex_pipeline> launcher(int flags = launch_use_pipes) {
    return pex_init(flags, "vornd", "", &fake);
  }
  static const char* run(pex_pipeline& px, int flags, int& error_number) {
    return pex_run(px, flags, "prog", {"prog"}, error_number);
  }
};

TEST_F(Pex, ThreeProgramsAreJoinedByTwoPipes) {
  auto px = launcher();
  int error_number = -1;
  EXPECT_EQ(run(*px, 0, error_number), nullptr);
  EXPECT_EQ(run(*px, run_search, error_number), nullptr);
  EXPECT_EQ(run(*px, run_last, error_number), nullptr);
  ASSERT_EQ(rec.execs.size(), 3u);
  // First: stdin to the first pipe's write end, not keeping its read end.
  EXPECT_EQ(rec.execs[0].in, 0);
  EXPECT_EQ(rec.execs[0].out, 11);
  EXPECT_EQ(rec.execs[0].must_not_keep, 10);
  EXPECT_EQ(rec.execs[1].in, 10);
  EXPECT_EQ(rec.execs[1].out, 13);
  EXPECT_EQ(rec.execs[1].must_not_keep, 12);
  EXPECT_EQ(rec.execs[1].flags, run_search);
  EXPECT_EQ(rec.execs[2].in, 12);
  EXPECT_EQ(rec.execs[2].out, 1);
  EXPECT_EQ(rec.execs[2].must_not_keep, -1);
  for (const exec_call& call : rec.execs) EXPECT_EQ(call.err, 2);
  // Each end is closed in the driver once its child runs, so readers see the end.
  EXPECT_EQ(rec.closed, (std::vector<int>{11, 10, 13, 12}));
  EXPECT_EQ(px->next_input, -1);
  pex_free(std::move(px));
}

TEST_F(Pex, RunningAfterTheLastProgramFails) {
  auto px = launcher();
  int error_number = -1;
  EXPECT_EQ(run(*px, run_last, error_number), nullptr);
  EXPECT_STREQ(run(*px, run_last, error_number), "pipeline already complete");
  EXPECT_EQ(error_number, 0);
  EXPECT_EQ(rec.execs.size(), 1u);
  pex_free(std::move(px));
}

TEST_F(Pex, PipeFailureIsReportedWithErrno) {
  auto px = launcher();
  rec.fail_pipe = true;
  int error_number = 0;
  EXPECT_STREQ(run(*px, 0, error_number), "pipe");
  EXPECT_EQ(error_number, EMFILE);
  EXPECT_TRUE(rec.execs.empty());
  pex_free(std::move(px));
}

TEST_F(Pex, FailedStartClosesWhatWasOpenedForIt) {
  auto px = launcher();
  int error_number = 0;
  EXPECT_EQ(run(*px, 0, error_number), nullptr);  // reads stdin, writes 11
  rec.closed.clear();
  rec.fail_exec = true;
  EXPECT_STREQ(run(*px, 0, error_number), "CreateProcess");
  EXPECT_EQ(error_number, ENOENT);
  // Its input (the first pipe's read end) and its output (the new write end).
  EXPECT_EQ(rec.closed, (std::vector<int>{10, 13}));
  rec.closed.clear();
  pex_free(std::move(px));
  // The read end still pending is closed with the launcher.
  EXPECT_EQ(rec.closed, (std::vector<int>{12}));
}

TEST_F(Pex, StatusesInStartOrderAndZeroPastTheChildren) {
  auto px = launcher();
  int error_number = 0;
  rec.exit_code = 1;
  run(*px, 0, error_number);
  run(*px, run_last, error_number);
  int statuses[3] = {-1, -1, -1};
  EXPECT_EQ(pex_get_status(*px, statuses), 1);
  EXPECT_EQ(statuses[0], 1 << 8);
  EXPECT_EQ(statuses[1], 2 << 8);
  EXPECT_EQ(statuses[2], 0);
  // Collected once: a second read does not wait again.
  EXPECT_EQ(pex_get_status(*px, statuses), 1);
  EXPECT_EQ(rec.waited, (std::vector<host::child_handle>{100, 101}));
  pex_free(std::move(px));
  EXPECT_EQ(rec.waited.size(), 2u);
}

TEST_F(Pex, FailedWaitStillWaitsForTheRest) {
  auto px = launcher();
  int error_number = 0;
  run(*px, 0, error_number);
  run(*px, run_last, error_number);
  rec.fail_wait_for = 100;
  int statuses[2];
  EXPECT_EQ(pex_get_status(*px, statuses), 0);
  EXPECT_EQ(pex_get_status(*px, statuses), 0);
  EXPECT_EQ(rec.waited, (std::vector<host::child_handle>{100, 101}));
  EXPECT_EQ(statuses[0], 0);
  pex_free(std::move(px));
}

TEST_F(Pex, TimesOnlyWhenRecorded) {
  int error_number = 0;
  auto plain = launcher();
  run(*plain, run_last, error_number);
  child_times times[2];
  EXPECT_EQ(pex_get_times(*plain, times), 0);
  pex_free(std::move(plain));

  auto timed = launcher(launch_use_pipes | launch_record_times);
  run(*timed, run_last, error_number);
  times[1].user_seconds = 7;
  EXPECT_EQ(pex_get_times(*timed, times), 1);
  EXPECT_EQ(times[0].user_seconds, 1u);
  EXPECT_EQ(times[0].user_microseconds, 101u);
  EXPECT_EQ(times[1].user_seconds, 0u);  // past the children: zeroed
  pex_free(std::move(timed));
}

TEST_F(Pex, FreeWaitsForChildrenNeverCollected) {
  auto px = launcher();
  int error_number = 0;
  run(*px, 0, error_number);
  pex_free(std::move(px));
  EXPECT_EQ(rec.waited, (std::vector<host::child_handle>{100}));
  EXPECT_EQ(rec.closed.back(), 10);
}

struct status_case {
  int status;
  bool exited;
  bool signalled;
  int code;
  int signal;
};

class StatusWord : public ::testing::TestWithParam<status_case> {};

TEST_P(StatusWord, Reads) {
  const status_case& c = GetParam();
  EXPECT_EQ(status_exited(c.status), c.exited);
  EXPECT_EQ(status_signalled(c.status), c.signalled);
  if (c.exited) {
    EXPECT_EQ(status_exit_code(c.status), c.code);
  }
  if (c.signalled) {
    EXPECT_EQ(status_signal(c.status), c.signal);
  }
}

INSTANTIATE_TEST_SUITE_P(Exec, StatusWord,
                         ::testing::Values(status_case{0, true, false, 0, 0},
                                           status_case{1 << 8, true, false, 1, 0},
                                           status_case{255 << 8, true, false, 255, 0},
                                           status_case{11, false, true, 0, 11},
                                           status_case{0x80 | 6, false, true, 0, 6},  // with a core dump
                                           status_case{22, false, true, 0, 22},
                                           status_case{0x7F, false, false, 0, 0}));

// The Windows back end's reading of exit codes, checked on every host.
TEST(StatusWord, FromWindowsExitCodes) {
  EXPECT_EQ(host::status_word_from_exit_code(0), 0);
  EXPECT_EQ(host::status_word_from_exit_code(1), 256);
  EXPECT_EQ(host::status_word_from_exit_code(3), 22);
  EXPECT_TRUE(status_signalled(host::status_word_from_exit_code(3)));
  // A failure is never read as success, even when its low byte is 0.
  EXPECT_EQ(host::status_word_from_exit_code(256), 1 << 8);
  EXPECT_EQ(host::status_word_from_exit_code(512), 1 << 8);
  EXPECT_EQ(host::status_word_from_exit_code(0x80000000u), 1 << 8);
  EXPECT_EQ(status_exit_code(host::status_word_from_exit_code(258)), 2);
  EXPECT_EQ(status_exit_code(host::status_word_from_exit_code(0xC0000005u)), 5);
}

}  // namespace
