// The Windows process back end with real children: exit codes and status
// words, command lines read back by a child's runtime, pipes, the program
// search, "#!" scripts and failed starts.  The children are this test
// program itself, told what to do through VORN_WIN32_TEST_CHILD.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "host/host.h"
#include "host/process.h"

namespace {

namespace fs = std::filesystem;
using words = std::vector<std::string>;

// A start sets this variable around exec_child and the child inherits it. The child is the same
// program, so its own child_mode reads the value and acts on it.
constexpr const char* child_variable = "VORN_WIN32_TEST_CHILD";

// In a child, before any test runs: "exit:N" ends with exit code N, "args"
// prints each argument on a line of its own, "cat" copies standard input to
// standard output.
const int child_mode = [] {
  // The initialiser runs before main, so a child does its work and exits without reaching the test
  // runner. In the test run itself the variable is not set and the lambda returns 0.
  const char* mode = std::getenv(child_variable);
  if (mode == nullptr) return 0;
  std::string text = mode;
  // In text mode the runtime would write "\n" as "\r\n" and change what is read as well, and the
  // byte-for-byte comparisons of output would fail.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (text.starts_with("exit:")) {
    std::exit(static_cast<int>(std::strtoul(text.c_str() + 5, nullptr, 10)));
  } else if (text == "args") {
    // The arguments come from the runtime's globals because main has not been called yet. They
    // show how the runtime split the command line that the back end built.
    for (int i = 0; i < __argc; ++i) std::printf("%s\n", __argv[i]);
  } else if (text == "cat") {
    // An int, so that a byte of value 0xFF is not taken for EOF.
    int c;
    while ((c = std::getchar()) != EOF) std::putchar(c);
  }
  std::fflush(stdout);
  // A value that matches no mode ends here too, so a child never goes on to run the tests and
  // start children of its own.
  std::exit(0);
}();

std::string this_program() {
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length);
}

// Binary mode keeps any "\r" visible to the comparison. A file that cannot be opened reads as an
// empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets a variable for the children started in its lifetime.
class scoped_env {
 public:
  // Members are initialised in the order they are declared, so the old value is read before the
  // body overwrites it.
  scoped_env(const char* name, const std::string& value) : name_(name), old_(host::get_env(name)) {
    host::set_env(name_, value);
  }
  // A variable that was not set before is removed again, not left behind with an empty value.
  ~scoped_env() {
    if (old_) host::set_env(name_, *old_);
    else host::unset_env(name_);
  }
  // A copy would put the old value back a second time, and the first time too early.
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class Win32Process : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vorn-win32-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The overload with an error code does not throw. Windows refuses to delete a file still in
    // use; what stays behind is removed by the next SetUp of the same test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static const host::process_backend& be() { return host::process_funcs(); }

  // Starts PROGRAM with ARGV in MODE, its output into a new file; gives the
  // status word and leaves the output in OUTPUT.
  int run(const std::string& mode, const std::string& program, const words& argv, int flags = 0,
          std::string* output = nullptr) {
    std::string out_path = (dir_ / "out").string();
    // With _O_NOINHERIT the descriptor itself does not pass to children; the child has the file
    // only as the standard output that the back end sets up.
    int out = _open(out_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    EXPECT_GE(out, 0);
    host::process_failure failure;
    host::child_handle child;
    {
      // The variable is needed only while the child is created, since the child gets its own copy
      // of the environment. The block takes it away again before anything else is started.
      scoped_env env(child_variable, mode);
      child = be().exec_child(flags, program, argv, 0, out, 2, -1, failure);
    }
    EXPECT_GE(child, 0) << (failure.message ? failure.message : "") << " " << failure.error_number;
    if (child < 0) {
      // After a failed start the descriptor still belongs to the caller.
      _close(out);
      return -1;
    }
    // The back end closed the caller's descriptor: only the child holds it.
    EXPECT_EQ(_get_osfhandle(out), -1);
    int status = -1;
    EXPECT_EQ(be().wait(child, status, nullptr, failure), 0);
    // The output is complete only once the child has ended, so it is read after the wait.
    if (output != nullptr) *output = read_file(out_path);
    return status;
  }

  host::process_failure start_failure(const std::string& program, int flags) {
    host::process_failure failure;
    host::child_handle child = be().exec_child(flags, program, {program}, 0, 1, 2, -1, failure);
    EXPECT_LT(child, 0);
    return failure;
  }

  // A copy of this program as DIR/NAME.
  std::string copy_of_this_program(const std::string& name) const {
    // The name may contain a directory, as in "bin\\tool.exe", which has to exist before the copy.
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    fs::copy_file(this_program(), path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  fs::path dir_;
};

TEST_F(Win32Process, ExitCodesBecomeStatusWords) {
  const std::string self = this_program();
  EXPECT_EQ(run("exit:0", self, {self}), 0);
  EXPECT_EQ(run("exit:1", self, {self}), 1 << 8);
  // Exit code 3 is what the runtime's abort ends with, so it is read as a signal: 22 is SIGABRT on
  // Windows, in the low bits and not shifted.
  EXPECT_EQ(run("exit:3", self, {self}), 22);
  EXPECT_EQ(run("exit:255", self, {self}), 255 << 8);
  // Only the low byte fits a status word. That of 256 is 0, which would look like success, so it
  // becomes 1; 517 is 2 * 256 + 5 and becomes 5.
  EXPECT_EQ(run("exit:256", self, {self}), 1 << 8);
  EXPECT_EQ(run("exit:517", self, {self}), 5 << 8);
}

TEST_F(Win32Process, ChildReadsBackEveryArgument) {
  const std::string self = this_program();
  // The hard words end in backslashes or have them before a quote, where the runtime treats them
  // specially. The last word would come back changed if a command interpreter had read the line.
  words argv = {self, "plain", "a b", "", "tab\there", "dir\\", "dir\\\\", "say \"hi\"", "a\\\"b", "\\\\\"",
                "a&b|c>d%PATH%^"};
  std::string output;
  ASSERT_EQ(run("args", self, argv, 0, &output), 0);
  std::string expected;
  for (const std::string& arg : argv) expected += arg + "\n";
  EXPECT_EQ(output, expected);
}

TEST_F(Win32Process, SearchFindsTheExeAlongPath) {
  copy_of_this_program("bin\\tool.exe");
  scoped_env path("PATH", "c:\\vorn-no-such-dir;" + (dir_ / "bin").string());
  std::string output;
  EXPECT_EQ(run("args", "tool", {"tool", "x"}, host::exec_search_path, &output), 0);
  // The child sees "tool" as its first argument, as the caller gave it, and not the path where the
  // search found it.
  EXPECT_EQ(output, "tool\nx\n");
}

TEST_F(Win32Process, ProgramWithDirectoryIsNotSearched) {
  copy_of_this_program("bin\\tool.exe");
  scoped_env path("PATH", (dir_ / "bin").string());
  // A name with a slash is taken as it stands even with exec_search_path, so PATH plays no part.
  host::process_failure failure = start_failure("sub/tool", host::exec_search_path);
  EXPECT_STREQ(failure.message, "CreateProcess");
  EXPECT_EQ(failure.error_number, ENOENT);
}

TEST_F(Win32Process, CommandScriptsAreNeverStarted) {
  fs::create_directories(dir_ / "bin");
  std::ofstream(dir_ / "bin" / "tool.bat") << "@echo run\r\n";
  std::ofstream(dir_ / "bin" / "tool.cmd") << "@echo run\r\n";
  scoped_env path("PATH", (dir_ / "bin").string());
  // Both files lie on PATH under the right base name, and still the start fails as if nothing had
  // been found.
  host::process_failure failure = start_failure("tool", host::exec_search_path);
  EXPECT_STREQ(failure.message, "CreateProcess");
  EXPECT_EQ(failure.error_number, ENOENT);
}

TEST_F(Win32Process, MissingProgramFailsAtOnce) {
  for (int flags : {0, host::exec_search_path}) {
    host::process_failure failure = start_failure((dir_ / "none").string(), flags);
    EXPECT_STREQ(failure.message, "CreateProcess");
    EXPECT_EQ(failure.error_number, ENOENT);
  }
  host::process_failure searched = start_failure("vorn-no-such-program", host::exec_search_path);
  EXPECT_STREQ(searched.message, "CreateProcess");
  EXPECT_EQ(searched.error_number, ENOENT);
}

TEST_F(Win32Process, ScriptRunsThroughItsInterpreterAlongPath) {
  // This copy is found along PATH as the "/bin/sh" that the script names. It runs nothing; in
  // "args" mode it prints the command line that it was given.
  copy_of_this_program("bin\\sh.exe");
  std::string script = (dir_ / "script").string();
  std::ofstream(script, std::ios::binary) << "#!/bin/sh\r\nexit 0\n";
  scoped_env path("PATH", (dir_ / "bin").string());
  std::string output;
  EXPECT_EQ(run("args", script, {script, "x y"}, 0, &output), 0);
  // The child's words are the interpreter with its slashes turned round, the script's path in
  // place of the first argument, then the remaining arguments.
  EXPECT_EQ(output, "\\bin\\sh\n" + script + "\nx y\n");
}

TEST_F(Win32Process, FileWithoutInterpreterLineFails) {
  std::string plain = (dir_ / "plain").string();
  std::ofstream(plain, std::ios::binary) << "exit 0\n";
  host::process_failure failure = start_failure(plain, 0);
  // The error is ENOENT here, where the POSIX back end gives ENOEXEC for such a file.
  EXPECT_STREQ(failure.message, "CreateProcess");
  EXPECT_EQ(failure.error_number, ENOENT);
}

TEST_F(Win32Process, PipeJoinsTwoChildren) {
  const std::string self = this_program();
  int fds[2];
  ASSERT_EQ(be().pipe(fds, false), 0);
  std::string out_path = (dir_ / "piped").string();
  int out = _open(out_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
  ASSERT_GE(out, 0);
  host::process_failure failure;
  host::child_handle writer, reader;
  {
    scoped_env env(child_variable, "args");
    // The start closes the write end here once the writer has it. The read end has to stay open in
    // this process, because the reader is started with it next.
    writer = be().exec_child(0, self, {self, "through", "the pipe"}, 0, fds[1], 2, fds[0], failure);
  }
  ASSERT_GE(writer, 0);
  {
    scoped_env env(child_variable, "cat");
    reader = be().exec_child(0, self, {self}, fds[0], out, 2, -1, failure);
  }
  ASSERT_GE(reader, 0);
  // The reader sees the end of its input only because no copy of the write
  // end stayed behind, neither here nor in the reader.
  int status = -1;
  EXPECT_EQ(be().wait(writer, status, nullptr, failure), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(be().wait(reader, status, nullptr, failure), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(out_path), self + "\nthrough\nthe pipe\n");
}

TEST_F(Win32Process, FailedStartLeavesTheCallersDescriptorsOpen) {
  int fds[2];
  ASSERT_EQ(be().pipe(fds, true), 0);
  host::process_failure failure;
  // A failed start must not close the pipe ends it was given: the caller still owns them and
  // closes them below.
  EXPECT_LT(be().exec_child(0, (dir_ / "none").string(), {"x"}, fds[0], fds[1], 2, -1, failure), 0);
  EXPECT_NE(_get_osfhandle(fds[0]), -1);
  EXPECT_NE(_get_osfhandle(fds[1]), -1);
  be().close(fds[0]);
  be().close(fds[1]);
}

TEST_F(Win32Process, TimesAreZero) {
  const std::string self = this_program();
  host::process_failure failure;
  host::child_handle child;
  {
    scoped_env env(child_variable, "exit:0");
    child = be().exec_child(0, self, {self}, 0, 1, 2, -1, failure);
  }
  ASSERT_GE(child, 0);
  int status = -1;
  // The fields start at 7 so that the zeros checked below must have been written by the wait.
  host::child_times times{7, 7, 7, 7};
  EXPECT_EQ(be().wait(child, status, &times, failure), 0);
  EXPECT_EQ(times.user_seconds + times.user_microseconds + times.system_seconds + times.system_microseconds, 0u);
}

TEST_F(Win32Process, WaitingForNoChildFails) {
  int status = 0;
  host::process_failure failure;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A handle that never becomes signalled would wait forever; a closed one
  // fails at once.
  CloseHandle(event);
  EXPECT_EQ(be().wait(reinterpret_cast<host::child_handle>(event), status, nullptr, failure), -1);
  EXPECT_STREQ(failure.message, "WaitForSingleObject");
  // A failed wait is reported as ECHILD, the same number the POSIX back end gives.
  EXPECT_EQ(failure.error_number, ECHILD);
}

}  // namespace
