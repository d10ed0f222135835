// Windows back end of process launching: CreateProcessA with the standard
// streams handed over in STARTUPINFOA, runtime pipes whose ends no child
// inherits, and "#!" scripts run through their interpreter.  Every child
// runs in one job object that ends its processes when the driver's handle
// to it closes, so no tool outlives a driver that was ended from outside.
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

// How long the children of an interrupted driver have to end by
// themselves before their job is terminated.
constexpr DWORD stop_grace_milliseconds = 2000;

// A started child not yet waited for.
struct running_child {
  HANDLE process = nullptr;
  bool in_job = false;
};

// The job every child joins, and the children not yet waited for.  The
// interrupt handler reads this on the console's event thread; the driver's
// thread changes it only under a hold, so the handler always finds it whole.
// One pipeline holds few programs; a table as large as one wait can watch.
struct launch_state {
  bool job_made = false;
  HANDLE job = nullptr;
  running_child running[MAXIMUM_WAIT_OBJECTS];
};

launch_state launched;

// The job, made at the first start.  Its handle is not inherited, so when the
// driver ends, however it ends, the last handle closes and the system ends
// every process in the job.  A process may still leave the job when it asks
// to at its creation (CREATE_BREAKAWAY_FROM_JOB): that is a server a tool
// starts on purpose to outlive it.  Null when the host gives no job (the
// children are then ended one by one).
HANDLE children_job() {
  if (!launched.job_made) {
    launched.job_made = true;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (job != nullptr &&
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(job);
      job = nullptr;
    }
    launched.job = job;
  }
  return launched.job;
}

void note_running(HANDLE process, bool in_job) {
  for (running_child& slot : launched.running) {
    if (slot.process == nullptr) {
      slot = {process, in_job};
      return;
    }
  }
}

void note_ended(HANDLE process) {
  for (running_child& slot : launched.running)
    if (slot.process == process) slot = {};
}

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
// command line; the process and thread handles, both null on failure.  The
// child inherits the driver's environment and current directory.
PROCESS_INFORMATION win32_spawn(const std::string& program, bool search, const std::vector<std::string>& argv,
                                DWORD flags, STARTUPINFOA& startup) {
  std::optional<std::string> path_list = search ? get_env("PATH") : std::nullopt;
  std::optional<std::string> found =
      find_executable(program, search, path_list ? std::string_view(*path_list) : std::string_view(),
                      can_open_for_reading);
  PROCESS_INFORMATION info{};
  if (!found) return info;
  std::string command_line = argv_to_cmdline(argv);
  if (!CreateProcessA(found->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &info))
    info = {};
  return info;
}

// Runs EXECUTABLE through the interpreter its "#!" line names, that
// interpreter looked for along PATH by its last component; null handles
// when the file is no such script or the interpreter cannot be started.
PROCESS_INFORMATION spawn_script(const std::string& executable, const std::vector<std::string>& argv, DWORD flags,
                                 STARTUPINFOA& startup) {
  const int saved_errno = errno;
  char head[shebang_read_limit];
  int got = -1;
  const int fd = _open(executable.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd >= 0) {
    got = _read(fd, head, sizeof head);
    _close(fd);
  }
  PROCESS_INFORMATION info{};
  if (got > 0) {
    if (std::optional<std::string> interpreter = shebang_interpreter(std::string_view(head, got))) {
      std::vector<std::string> script_argv;
      script_argv.reserve(argv.size() + 1);
      script_argv.push_back(*interpreter);
      script_argv.insert(script_argv.end(), argv.begin(), argv.end());
      const std::size_t slash = interpreter->find_last_of('\\');
      const std::string name = slash == std::string::npos ? *interpreter : interpreter->substr(slash + 1);
      info = win32_spawn(name, true, script_argv, flags, startup);
    }
  }
  if (info.hProcess == nullptr) errno = saved_errno;
  return info;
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

  // No child starts while the interrupt handler runs, and each one is in
  // the handler's table before it runs.  It starts suspended, so that
  // nothing it starts itself can escape the job.
  fatal_signals_held hold;
  const DWORD creation = creation_flags() | CREATE_SUSPENDED;
  PROCESS_INFORMATION info = win32_spawn(executable, (flags & exec_search_path) != 0, argv, creation, startup);
  if (info.hProcess == nullptr) info = spawn_script(executable, argv, creation, startup);
  if (info.hProcess == nullptr) {
    failure = {"CreateProcess", ENOENT};
    return -1;
  }
  // A driver that runs in a job of its own may be refused a second one (on
  // systems without nested jobs); its children are then ended one by one.
  HANDLE job = children_job();
  const bool in_job = job != nullptr && AssignProcessToJobObject(job, info.hProcess);
  if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) {
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    failure = {"CreateProcess", ENOENT};
    return -1;
  }
  CloseHandle(info.hThread);
  note_running(info.hProcess, in_job);

  // The pipe ends the caller passed now live on in the child only.
  if (in != 0) _close(in);
  if (out != 1) _close(out);
  if (err != 2) _close(err);
  return reinterpret_cast<child_handle>(info.hProcess);
}

int pex_win32_close(int fd) { return _close(fd); }

int pex_win32_wait(child_handle child, int& status, child_times* times, process_failure& failure) {
  // No times are measured on this host.
  if (times != nullptr) *times = child_times{};
  HANDLE process = reinterpret_cast<HANDLE>(child);
  const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0;
  DWORD code = 0;
  bool known;
  {
    // A child that ended because the interrupt handler ended it gives no
    // result of the run: the driver's thread stops here rather than report
    // it, until the handler has ended the process.
    fatal_signals_held hold;
    known = ended && GetExitCodeProcess(process, &code);
    note_ended(process);
  }
  CloseHandle(process);
  if (!known) {
    failure = {"WaitForSingleObject", ECHILD};
    return -1;
  }
  status = status_word_from_exit_code(code);
  return 0;
}

int pex_win32_pipe(int fds[2], bool binary) {
  return _pipe(fds, pipe_buffer_size, (binary ? _O_BINARY : _O_TEXT) | _O_NOINHERIT);
}

constexpr process_backend funcs = {pex_win32_exec_child, pex_win32_close, pex_win32_wait, pex_win32_pipe};

}  // namespace

const process_backend& process_funcs() { return funcs; }

void stop_running_children(int) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  DWORD count = 0;
  for (const running_child& slot : launched.running)
    if (slot.process != nullptr) handles[count++] = slot.process;
  // Tools that handle the event (to delete files of their own) get the
  // same time as on other hosts.
  if (count > 0) WaitForMultipleObjects(count, handles, TRUE, stop_grace_milliseconds);
  // Whatever is left ends now, down to the processes the tools started;
  // the handles stay open for the waits of the driver's thread.
  if (launched.job != nullptr) TerminateJobObject(launched.job, STATUS_CONTROL_C_EXIT);
  for (const running_child& slot : launched.running)
    if (slot.process != nullptr && !slot.in_job) TerminateProcess(slot.process, STATUS_CONTROL_C_EXIT);
  if (count > 0) WaitForMultipleObjects(count, handles, TRUE, INFINITE);
  // Termination of the job's other processes is under way; they are gone
  // once it counts none, which takes a moment at most.
  if (launched.job == nullptr) return;
  for (int tries = 0; tries < 200; ++tries) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(launched.job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) ||
        accounting.ActiveProcesses == 0)
      return;
    Sleep(10);
  }
}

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
