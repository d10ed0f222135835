// Ending the running children from the interrupt handler on Windows: each
// child not yet waited for gets its grace time, then its job is terminated,
// down to the processes it started itself; children already waited for are
// left alone; and whatever the driver dies of, its job object ends the
// children with it.  The children are this test program, told what to do
// through VORN_WIN32_STOP_CHILD.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include "host/host.h"
#include "host/process.h"

namespace {

using words = std::vector<std::string>;

constexpr const char* child_variable = "VORN_WIN32_STOP_CHILD";
constexpr DWORD still_active = 259;  // STILL_ACTIVE

std::string this_program() {
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length);
}

// Starts this program in MODE, its standard output on OUT.
host::child_handle start(const std::string& mode, int out = 1) {
  host::set_env(child_variable, mode);
  host::process_failure failure;
  const std::string self = this_program();
  host::child_handle child = host::process_funcs().exec_child(0, self, {self}, 0, out, 2, -1, failure);
  host::unset_env(child_variable);
  EXPECT_GE(child, 0);
  return child;
}

// Starts this program in MODE with nothing between it and this one: no
// launcher, no job.
PROCESS_INFORMATION start_plain(const std::string& mode, HANDLE out) {
  host::set_env(child_variable, mode);
  const std::string self = this_program();
  std::string command_line = "\"" + self + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  EXPECT_TRUE(CreateProcessA(self.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &info));
  host::unset_env(child_variable);
  CloseHandle(info.hThread);
  return info;
}

// In a child, before any test runs.  "exit": ends at once.  "sleep": sleeps
// 30 seconds.  "parent": starts a "sleep" child through the launcher, prints
// its process id and sleeps.  "launcher-dies": the same, then ends at once,
// as a driver ended from outside does, with no handler run.
const int child_mode = [] {
  const char* mode = std::getenv(child_variable);
  if (mode == nullptr) return 0;
  const std::string text = mode;
  host::unset_env(child_variable);
  if (text == "exit") std::exit(0);
  if (text == "parent" || text == "launcher-dies") {
    const host::child_handle child = start("sleep");
    std::printf("%lu\n", GetProcessId(reinterpret_cast<HANDLE>(child)));
    std::fflush(stdout);
    if (text == "launcher-dies") TerminateProcess(GetCurrentProcess(), 9);
  }
  Sleep(30000);
  std::exit(0);
}();

// The process id the child wrote first on the pipe FD.
DWORD read_process_id(int fd) {
  std::string text;
  char c;
  while (_read(fd, &c, 1) == 1 && c != '\n') text += c;
  return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

bool ends_within(HANDLE process, DWORD milliseconds) {
  return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

int wait_for(host::child_handle child) {
  int status = -1;
  host::process_failure failure;
  EXPECT_EQ(host::process_funcs().wait(child, status, nullptr, failure), 0);
  return status;
}

TEST(StopRunningChildrenWin32, EndsEveryChildAndWhatItStarted) {
  int fds[2];
  ASSERT_EQ(host::process_funcs().pipe(fds, true), 0);
  const host::child_handle parent = start("parent", fds[1]);
  const DWORD grandchild_id = read_process_id(fds[0]);
  _close(fds[0]);
  HANDLE grandchild = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, grandchild_id);
  ASSERT_NE(grandchild, nullptr);
  const host::child_handle sleeper = start("sleep");

  const auto begin = std::chrono::steady_clock::now();
  host::stop_running_children(host::signal_interrupt);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, std::chrono::milliseconds(1500)) << "the children had their grace time";
  EXPECT_LT(took, std::chrono::seconds(10));

  EXPECT_TRUE(ends_within(reinterpret_cast<HANDLE>(parent), 0));
  EXPECT_TRUE(ends_within(reinterpret_cast<HANDLE>(sleeper), 0));
  EXPECT_TRUE(ends_within(grandchild, 0)) << "the child's own child is in the job too";
  CloseHandle(grandchild);
  // Ended as an interrupted console program ends; the driver's thread can
  // still wait for them.
  DWORD code = 0;
  GetExitCodeProcess(reinterpret_cast<HANDLE>(parent), &code);
  EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(wait_for(parent), host::status_word_from_exit_code(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(wait_for(sleeper), host::status_word_from_exit_code(STATUS_CONTROL_C_EXIT));
}

TEST(StopRunningChildrenWin32, LeavesChildrenAlreadyWaitedForAlone) {
  EXPECT_EQ(wait_for(start("exit")), 0);
  // A child that failed to start is no running child either.
  host::process_failure failure;
  EXPECT_LT(host::process_funcs().exec_child(0, "c:\\vorn-no-such\\tool.exe", {"tool"}, 0, 1, 2, -1, failure), 0);
  const auto begin = std::chrono::steady_clock::now();
  host::stop_running_children(host::signal_interrupt);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}

TEST(StopRunningChildrenWin32, ChildrenEndWithTheLauncher) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION launcher = start_plain("launcher-dies", write_end);
  CloseHandle(write_end);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
  const DWORD child_id = read_process_id(fd);
  _close(fd);
  HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, child_id);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(ends_within(launcher.hProcess, 10000));
  EXPECT_TRUE(ends_within(child, 10000)) << "the last handle to the job closed with the launcher";
  DWORD code = 0;
  GetExitCodeProcess(child, &code);
  EXPECT_NE(code, still_active);
  CloseHandle(child);
  CloseHandle(launcher.hProcess);
}

}  // namespace
