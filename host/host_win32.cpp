// Windows back end of the platform layer: a 32-bit console program over the
// ANSI Win32 calls and the C runtime's descriptors and signals.
#include "host/host.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>
#include <windows.h>

#include "host/console_win32.h"

namespace host {

namespace {

// The ANSI calls of the file system take at most this many characters.
constexpr DWORD full_path_buffer = MAX_PATH;

// FILETIME counts 100-nanosecond steps from 1601; the epoch lies this many
// steps later.
constexpr std::uint64_t epoch_in_filetime = 116444736000000000ull;

DWORD attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool stat_mode(const std::string& path, unsigned short& mode) {
  struct _stat64 st;
  if (_stat64(path.c_str(), &st) != 0) return false;
  mode = st.st_mode;
  return true;
}

}  // namespace

const file_name_rules& name_rules() { return windows_rules; }

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }
char path_list_separator() { return ';'; }
std::string_view executable_suffix() { return ".exe"; }
std::string_view null_device() { return "nul"; }

std::optional<std::string> full_path_name(const std::string& path) {
  // The system resolves "." and ".." against the current drive and
  // directory; links stay as they are.  File names compare without case
  // here, so the lower-case form is the canonical one.
  char buffer[full_path_buffer];
  DWORD length = GetFullPathNameA(path.c_str(), full_path_buffer, buffer, nullptr);
  if (length == 0 || length >= full_path_buffer) return std::nullopt;
  CharLowerBuffA(buffer, length);
  return std::string(buffer, length);
}

bool file_exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }
bool is_readable(const std::string& path) { return _access(path.c_str(), 4) == 0; }

bool is_executable(const std::string& path) {
  // Windows has no execute permission: any file that exists and is not a
  // directory may be started.
  DWORD attr = attributes(path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_directory(const std::string& path) {
  DWORD attr = attributes(path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::string& path) {
  // The runtime's status tells devices such as "nul" apart from files,
  // which the attributes do not.
  unsigned short mode = 0;
  return stat_mode(path, mode) && (mode & _S_IFMT) == _S_IFREG;
}

int create_exclusive(const std::string& path) {
  // Not inherited: a child started while the file is open must not keep it.
  return _open(path.c_str(), _O_BINARY | _O_RDWR | _O_CREAT | _O_EXCL | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int close_descriptor(int fd) { return _close(fd); }
int remove_file(const std::string& path) { return _unlink(path.c_str()); }

std::FILE* open_stream(const std::string& path, const char* mode) {
  // "N" (_O_NOINHERIT) keeps the handle out of the set that CreateProcess
  // hands to every child.
  std::string no_inherit_mode = mode;
  no_inherit_mode += 'N';
  return std::fopen(path.c_str(), no_inherit_mode.c_str());
}

std::optional<std::string> temp_directory() {
  // The first call gives the size needed, terminator included; the answer
  // comes from TMP, TEMP or a system default and ends in a backslash.
  DWORD needed = GetTempPathA(0, nullptr);
  if (needed == 0) return std::nullopt;
  std::vector<char> buffer(needed);
  DWORD length = GetTempPathA(needed, buffer.data());
  // A variable changed between the two calls would not fit: give up as for
  // any other failure rather than use a cut name.
  if (length == 0 || length >= needed) return std::nullopt;
  return std::string(buffer.data(), length);
}

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_env(const std::string& name, const std::string& value) {
  // The runtime keeps its own copy for getenv and drops a variable set to
  // the empty text; the system block, which children inherit, can hold an
  // empty value, so a child still sees the variable as on other hosts.
  _putenv_s(name.c_str(), value.c_str());
  if (value.empty()) SetEnvironmentVariableA(name.c_str(), "");
}

void unset_env(const std::string& name) {
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
}

std::int32_t process_id() { return static_cast<std::int32_t>(GetCurrentProcessId()); }

time_of_day current_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  std::uint64_t steps = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  std::uint64_t since_epoch = steps - epoch_in_filetime;
  return {static_cast<std::int32_t>(since_epoch / 10000000u),
          static_cast<std::int32_t>((since_epoch % 10000000u) / 10u)};
}

namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM};

}  // namespace

std::span<const int> fatal_signal_numbers() { return fatal_signals; }

namespace {

// The console's control events are this host's interrupt.  The runtime's
// own SIGINT covers Ctrl-C alone and ends the process with exit code 3 (as
// abort does), so the interrupt is handled here instead, by the console
// routine.  The system runs that routine on a thread it starts for each
// event, beside the driver's own thread, so the gate (a critical section)
// is what holding the signals means: the driver's thread takes it around a
// temporary file's creation and registration and around each child's start
// and end, and the event thread takes it for as long as the handler runs.
enum class interrupt_action { system_default, ignored, handled };

struct console_interrupt_state {
  CRITICAL_SECTION gate;
  // The driver thread's nested holds; only the thread that owns the gate
  // changes it.
  int hold_depth = 0;
  bool routine_registered = false;
  interrupt_action action = interrupt_action::system_default;
  signal_handler handler = nullptr;

  console_interrupt_state() { InitializeCriticalSection(&gate); }
};

// Made at its first use, which may come from another file's static
// initialisation (a test's child that starts a child of its own).
console_interrupt_state& console_state() {
  static console_interrupt_state state;
  return state;
}

// An exit that has begun is the end of the run: an event that comes now
// waits at the gate until the process is gone, so it cannot delete a kept
// output while the exit reports success, nor an exit report the end of a
// child that the handler killed.
void keep_gate_through_exit() { EnterCriticalSection(&console_state().gate); }

[[noreturn]] void end_as_interrupted() {
  // Immediate, as the end by a signal is on other hosts: no exit handler
  // runs, and no stream is flushed.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

interrupt_action set_interrupt_action(interrupt_action action, signal_handler handler) {
  console_interrupt_state& console = console_state();
  EnterCriticalSection(&console.gate);
  if (!console.routine_registered) {
    console.routine_registered = true;
    SetConsoleCtrlHandler(console_control_event, TRUE);
    std::atexit(keep_gate_through_exit);
  }
  const interrupt_action previous = console.action;
  console.action = action;
  console.handler = handler;
  LeaveCriticalSection(&console.gate);
  return previous;
}

}  // namespace

BOOL WINAPI console_control_event(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
  console_interrupt_state& console = console_state();
  // Waits out a hold of the driver's thread, and a handler already running
  // for an earlier event (which ends the process before this one gets in).
  EnterCriticalSection(&console.gate);
  const interrupt_action action = console.action;
  if (action == interrupt_action::handled && console.handler != nullptr) console.handler(signal_interrupt);
  LeaveCriticalSection(&console.gate);
  // FALSE hands the event on to the system's routine, which ends the
  // process with STATUS_CONTROL_C_EXIT.  A console started with Ctrl-C
  // ignored never passes that event to any routine, so it stays ignored
  // with no help from here.
  return action == interrupt_action::system_default ? FALSE : TRUE;
}

bool ignore_signal(int sig) {
  if (sig == signal_interrupt)
    return set_interrupt_action(interrupt_action::ignored, nullptr) == interrupt_action::ignored;
  return std::signal(sig, SIG_IGN) == SIG_IGN;
}

void install_signal_handler(int sig, signal_handler handler) {
  if (sig == signal_interrupt) {
    set_interrupt_action(interrupt_action::handled, handler);
    return;
  }
  std::signal(sig, handler);
}

void restore_default_signal(int sig) {
  if (sig == signal_interrupt) {
    set_interrupt_action(interrupt_action::system_default, nullptr);
    return;
  }
  std::signal(sig, SIG_DFL);
}

void raise_signal(int sig) {
  if (sig != signal_interrupt) {
    std::raise(sig);
    return;
  }
  console_interrupt_state& console = console_state();
  EnterCriticalSection(&console.gate);
  const interrupt_action action = console.action;
  const signal_handler handler = console.handler;
  LeaveCriticalSection(&console.gate);
  if (action == interrupt_action::handled && handler != nullptr) handler(sig);
  else if (action == interrupt_action::system_default) end_as_interrupted();
}

void hold_fatal_signals() {
  console_interrupt_state& console = console_state();
  EnterCriticalSection(&console.gate);
  ++console.hold_depth;
}

void release_fatal_signals() {
  console_interrupt_state& console = console_state();
  // The event thread may own the gate meanwhile; then this thread holds
  // nothing to release and its depth, which only the owner changes, says so.
  if (console.hold_depth == 0) return;
  --console.hold_depth;
  LeaveCriticalSection(&console.gate);
}

// The stack of the main thread is fixed when the program is linked.
void raise_stack_limit(unsigned long) {}

void abort_process() { std::abort(); }

}  // namespace host
