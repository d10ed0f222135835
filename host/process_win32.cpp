// Windows back end of process launching: CreateProcessA with the standard
// streams handed over in STARTUPINFOA, runtime pipes whose ends no child
// inherits, and "#!" scripts run through their interpreter.
#include "host/process.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string_view>
#include <windows.h>

#include "host/host.h"
#include "host/win32_command.h"

namespace host {

namespace {

constexpr unsigned pipe_buffer_size = 256;

struct signal_name {
  int number;
  const char* text;
};
// The runtime's signal numbers; 22 is the abort signal, the only one a child
// is ever reported with here.
constexpr signal_name signal_table[] = {
    {2, "Interrupt"},           {4, "Illegal instruction"}, {8, "Arithmetic exception"},
    {11, "Segmentation fault"}, {15, "Terminated"},         {22, "Aborted"},
};

bool can_open_for_reading(const std::string& path) {
  // A directory cannot be opened this way, so it is never taken for a program.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Started without a console of its own, a child would get a new window
// unless told not to; with a console the child shares it.
DWORD creation_flags() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL known = GetVersionExA(&version);
#pragma GCC diagnostic pop
  // The Windows 95 family knows no such flag.
  if (known && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 0;
  HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console == INVALID_HANDLE_VALUE) return CREATE_NO_WINDOW;
  CloseHandle(console);
  return 0;
}

// Starts PROGRAM (looked for along PATH when SEARCH is set) with ARGV as its
// command line; the process handle, or null.  The child inherits the
// driver's environment and current directory.
HANDLE win32_spawn(const std::string& program, bool search, const std::vector<std::string>& argv, DWORD flags,
                   STARTUPINFOA& startup) {
  std::optional<std::string> path_list = search ? get_env("PATH") : std::nullopt;
  std::optional<std::string> found =
      find_executable(program, search, path_list ? std::string_view(*path_list) : std::string_view(),
                      can_open_for_reading);
  if (!found) return nullptr;
  std::string command_line = argv_to_cmdline(argv);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(found->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// Runs EXECUTABLE through the interpreter its "#!" line names, that
// interpreter looked for along PATH by its last component; null when the
// file is no such script or the interpreter cannot be started.
HANDLE spawn_script(const std::string& executable, const std::vector<std::string>& argv, DWORD flags,
                    STARTUPINFOA& startup) {
  const int saved_errno = errno;
  char head[shebang_read_limit];
  int got = -1;
  const int fd = _open(executable.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd >= 0) {
    got = _read(fd, head, sizeof head);
    _close(fd);
  }
  HANDLE process = nullptr;
  if (got > 0) {
    if (std::optional<std::string> interpreter = shebang_interpreter(std::string_view(head, got))) {
      std::vector<std::string> script_argv;
      script_argv.reserve(argv.size() + 1);
      script_argv.push_back(*interpreter);
      script_argv.insert(script_argv.end(), argv.begin(), argv.end());
      const std::size_t slash = interpreter->find_last_of('\\');
      const std::string name = slash == std::string::npos ? *interpreter : interpreter->substr(slash + 1);
      process = win32_spawn(name, true, script_argv, flags, startup);
    }
  }
  if (process == nullptr) errno = saved_errno;
  return process;
}

// An inheritable copy of descriptor FD's handle, for the child's standard
// stream; INVALID_HANDLE_VALUE (the child then has no such stream) when the
// descriptor is not open.
struct inherited_stream {
  int fd = -1;
  HANDLE handle = INVALID_HANDLE_VALUE;

  explicit inherited_stream(int source) : fd(_dup(source)) {
    if (fd >= 0) handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
  ~inherited_stream() {
    if (fd >= 0) _close(fd);
  }
  inherited_stream(const inherited_stream&) = delete;
  inherited_stream& operator=(const inherited_stream&) = delete;
};

child_handle pex_win32_exec_child(int flags, const std::string& executable, const std::vector<std::string>& argv,
                                  int in, int out, int err, int, process_failure& failure) {
  // The runtime's duplicates are inheritable, unlike the pipe ends, so a
  // child gets exactly its three streams.  The one the child must not keep
  // is a pipe end, which no child inherits anyway.
  inherited_stream child_in(in), child_out(out), child_err(err);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in.handle;
  startup.hStdOutput = child_out.handle;
  startup.hStdError = child_err.handle;

  const DWORD creation = creation_flags();
  HANDLE process = win32_spawn(executable, (flags & exec_search_path) != 0, argv, creation, startup);
  if (process == nullptr) process = spawn_script(executable, argv, creation, startup);
  if (process == nullptr) {
    failure = {"CreateProcess", ENOENT};
    return -1;
  }

  // The pipe ends the caller passed now live on in the child only.
  if (in != 0) _close(in);
  if (out != 1) _close(out);
  if (err != 2) _close(err);
  return reinterpret_cast<child_handle>(process);
}

int pex_win32_close(int fd) { return _close(fd); }

int pex_win32_wait(child_handle child, int& status, child_times* times, process_failure& failure) {
  // No times are measured on this host.
  if (times != nullptr) *times = child_times{};
  HANDLE process = reinterpret_cast<HANDLE>(child);
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
    CloseHandle(process);
    failure = {"WaitForSingleObject", ECHILD};
    return -1;
  }
  CloseHandle(process);
  status = status_word_from_exit_code(code);
  return 0;
}

int pex_win32_pipe(int fds[2], bool binary) {
  return _pipe(fds, pipe_buffer_size, (binary ? _O_BINARY : _O_TEXT) | _O_NOINHERIT);
}

constexpr process_backend funcs = {pex_win32_exec_child, pex_win32_close, pex_win32_wait, pex_win32_pipe};

}  // namespace

const process_backend& process_funcs() { return funcs; }

std::string strsignal(int sig) {
  for (const signal_name& entry : signal_table)
    if (entry.number == sig) return entry.text;
  return "Signal " + std::to_string(sig);
}

std::optional<std::string> find_program_on_path(const std::string& program) {
  std::optional<std::string> path_list = get_env("PATH");
  return find_executable(program, true, path_list ? std::string_view(*path_list) : std::string_view(),
                         can_open_for_reading);
}

}  // namespace host
