// The temporary-file registry: de-duplication, what each deletion touches,
// and how the exit path treats the failure queue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "driver/temp-files.h"
#include "options/options.h"

namespace {

namespace fs = std::filesystem;

// Runs the registry against real files in a scratch directory and checks which of them survive
// each way of deleting. A name can sit in the always queue, in the failure queue or in both; the
// exit path takes in the failure queue only when an error has been counted. Registry, verbose flag
// and diagnostic context are global, so they are reset on both sides of every test.
class TempFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_temp_registry();
    global_options.verbose_flag = 0;
    // The removal tests compare messages that start with "vornd: error: ", so the program name is
    // fixed here.
    global_dc->progname = "vornd";
    diagnostic_initialize(global_dc, 0);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vorn-temp-") + info->name());
    // Clears what an earlier run may have left if it stopped before TearDown.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    reset_temp_registry();
    global_options.verbose_flag = 0;
    // Some tests report errors or set a count by hand, and the exit path acts on those, so nothing
    // of them may reach the next test.
    diagnostic_initialize(global_dc, 0);
    fs::remove_all(dir_);
  }

  std::string touch(const std::string& name) const {
    std::string path = (dir_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its name is used. Calling touch again brings back a deleted file.
    std::ofstream(path) << "x";
    return path;
  }

  fs::path dir_;
};

TEST_F(TempFiles, SameNameIsHeldOnceAndTheQueueEmpties) {
  std::string a = touch("a.s");
  // The first flag puts the name in the always queue, the second in the failure queue.
  record_temp_file(a, true, false);
  record_temp_file(a, true, false);
  delete_temp_files();
  EXPECT_FALSE(fs::exists(a));
  // A second run finds the always queue empty.
  touch("a.s");
  delete_temp_files();
  EXPECT_TRUE(fs::exists(a));
}

TEST_F(TempFiles, NameInBothQueuesGoesAtTheEndEvenAfterSuccess) {
  std::string o = touch("x.o");
  record_temp_file(o, true, true);
  // Drops the name from the failure queue only; the always queue still holds it, so the next call
  // deletes the file.
  clear_failure_queue();
  delete_temp_files();
  EXPECT_FALSE(fs::exists(o));
}

TEST_F(TempFiles, DirectoriesAreNeverRemoved) {
  std::string d = (dir_ / "out.d").string();
  fs::create_directories(d);
  record_temp_file(d, true, true);
  delete_failure_queue();
  delete_all_temp_files_quietly();
  // With an error counted, the exit path goes through the failure queue as well, so the directory
  // is put to both queues once more.
  error("make the run fail");
  delete_temp_files_on_exit();
  EXPECT_TRUE(fs::is_directory(d));
}

// Unlike delete_temp_files, delete_failure_queue keeps its names: a file made again under the same
// name is deleted again, until clear_failure_queue forgets it.
TEST_F(TempFiles, FailureQueueStaysUntilCleared) {
  std::string o = touch("x.o");
  record_temp_file(o, false, true);
  delete_failure_queue();
  EXPECT_FALSE(fs::exists(o));
  touch("x.o");
  delete_failure_queue();
  EXPECT_FALSE(fs::exists(o));
  touch("x.o");
  clear_failure_queue();
  delete_failure_queue();
  EXPECT_TRUE(fs::exists(o));
}

TEST_F(TempFiles, ExitAfterSuccessKeepsTheFailureQueue) {
  std::string out = touch("prog");
  std::string tmp = touch("cc1.s");
  record_temp_file(out, false, true);
  record_temp_file(tmp, true, false);
  delete_temp_files_on_exit();
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(TempFiles, ExitAfterAFailureDeletesTheFailureQueueToo) {
  std::string out = touch("prog");
  record_temp_file(out, false, true);
  error("a step failed");
  delete_temp_files_on_exit();
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(TempFiles, ExitAfterAnInternalErrorDeletesTheFailureQueueToo) {
  std::string out = touch("x.o");
  record_temp_file(out, false, true);
  // The count is set directly, so the exit path sees an internal error without one being raised in
  // the test process.
  global_dc->kind_counts[kind_internal] = 1;
  delete_temp_files_on_exit();
  EXPECT_FALSE(fs::exists(out));
}

// No error is counted here, yet the failure queue goes too: this path does not ask how the run
// went.
TEST_F(TempFiles, SignalPathDeletesBothQueues) {
  std::string out = touch("x.o");
  std::string tmp = touch("cc1.s");
  record_temp_file(out, false, true);
  record_temp_file(tmp, true, false);
  delete_all_temp_files_quietly();
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(tmp));
}

// A name that stat sees as a regular file but that cannot be unlinked: the
// descriptor link of an open file.
class RemovalFailure : public TempFiles {
 protected:
  void SetUp() override {
    TempFiles::SetUp();
    fd_ = ::open(touch("held").c_str(), O_RDONLY);
    name_ = "/proc/self/fd/" + std::to_string(fd_);
    // The checks follow the link to the open file. Where they fail the test body is skipped, but
    // TearDown still runs.
    if (fd_ < 0 || !fs::is_regular_file(name_) || ::access(name_.c_str(), F_OK) != 0)
      GTEST_SKIP() << "needs /proc/self/fd";
  }
  void TearDown() override {
    // The descriptor stays open through the test body because name_ exists only as long as it
    // does; -1 means there is nothing to close.
    if (fd_ >= 0) ::close(fd_);
    TempFiles::TearDown();
  }
  int fd_ = -1;
  std::string name_;
};

TEST_F(RemovalFailure, SilentWithoutVerbose) {
  record_temp_file(name_, true, false);
  ::testing::internal::CaptureStderr();
  delete_temp_files();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(seen_error());
}

TEST_F(RemovalFailure, AnErrorUnderVerbose) {
  global_options.verbose_flag = 1;
  record_temp_file(name_, true, false);
  ::testing::internal::CaptureStderr();
  delete_temp_files();
  std::string text = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 tests for a prefix, since the reason after the name comes from the
  // system.
  EXPECT_EQ(text.rfind("vornd: error: " + name_ + ": ", 0), 0u) << text;
  EXPECT_TRUE(seen_error());
}

// The text starts just as under delete_temp_files, so only seen_error tells the two paths apart.
TEST_F(RemovalFailure, PlainTextOnTheWayOut) {
  global_options.verbose_flag = 1;
  record_temp_file(name_, true, false);
  ::testing::internal::CaptureStderr();
  delete_temp_files_on_exit();
  std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind("vornd: error: " + name_ + ": ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  // Nothing counted: the exit status is already decided.
  EXPECT_FALSE(seen_error());
}

}  // namespace
