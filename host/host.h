// The thin platform layer: every call that differs between the Windows and the
// POSIX host goes through here, so no other folder tests which platform it is on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// ---- File-name conventions -------------------------------------------------

// How the host's file system spells and compares names.  The Windows rules
// are the driver's reference behaviour; pure functions in support/ take a
// rule set so both can be tested on any host.
struct file_name_rules {
  bool case_insensitive;     // ASCII letters compare without case
  bool backslash_separates;  // '\' is a directory separator beside '/'
  bool drive_prefixes;       // "c:" starts an absolute name
};

inline constexpr file_name_rules windows_rules{true, true, true};
inline constexpr file_name_rules posix_rules{false, false, false};

// The rules of the host this binary runs on.
const file_name_rules& name_rules();

bool is_dir_separator(char c);
// Separator of PATH-like lists (';' on Windows, ':' on POSIX).
char path_list_separator();
// Suffix of executables, tried first when looking for a program ("" on POSIX).
std::string_view executable_suffix();
// The null device ("nul" on Windows, "/dev/null" on POSIX).
std::string_view null_device();

// ---- Files -----------------------------------------------------------------

// The full, absolute form of a path for canonical comparisons; nullopt when
// the host cannot give one (the caller then keeps the path unchanged).
std::optional<std::string> full_path_name(const std::string& path);

bool file_exists(const std::string& path);
bool is_readable(const std::string& path);
bool is_executable(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

// Creates a new file exclusively (it must not exist), read-write for the
// owner only.  Gives an open descriptor or -1 with errno set.
int create_exclusive(const std::string& path);
// Closes a descriptor; gives 0 or -1 with errno set.
int close_descriptor(int fd);
// Removes a file; gives 0 or -1 with errno set.
int remove_file(const std::string& path);
// fopen with MODE, except that no child inherits the stream: a tool must
// not keep the driver's timing file, spec file or response file open, nor
// see it among its descriptors.  Null with errno set on failure.
std::FILE* open_stream(const std::string& path, const char* mode);

// The temporary directory, ending in a separator; nullopt when the host
// cannot name one.
std::optional<std::string> temp_directory();

// ---- Environment -----------------------------------------------------------

std::optional<std::string> get_env(const char* name);
// Sets NAME=VALUE for this process and its children.
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// ---- Process ---------------------------------------------------------------

std::int32_t process_id();

struct time_of_day {
  std::int32_t seconds;
  std::int32_t microseconds;
};
time_of_day current_time();

// Signals are named by their portable numbers (SIGINT 2, SIGTERM 15).
inline constexpr int signal_interrupt = 2;
inline constexpr int signal_terminate = 15;
using signal_handler = void (*)(int);

// The signals after which the driver ends its children, deletes its
// temporary files and then ends by the same signal, in the order they are
// set up: interrupt and termination, and where the host has them hang-up
// (the terminal went away), quit and broken pipe (the reader of standard
// output or standard error went away).
std::span<const int> fatal_signal_numbers();

// Sets SIG to be ignored and reports whether it already was.  On Windows
// the interrupt stands for the console's control events (Ctrl-C, Ctrl-Break
// and the console closing): its handler runs on the thread the system starts
// for the event, and its default ends the process with the status an
// interrupted console program ends with (STATUS_CONTROL_C_EXIT).
bool ignore_signal(int sig);
void install_signal_handler(int sig, signal_handler handler);
void restore_default_signal(int sig);
void raise_signal(int sig);

// Hold the fatal signals back (nested calls count), so
// that the handler that deletes the temporary files cannot run between a
// file's creation and its registration; a signal that arrives meanwhile is
// handled at the outermost release.  On Windows the event thread waits at
// the hold instead, and once the handler runs, the driver's thread stops at
// its next hold and stays there until the handler has ended the process.
void hold_fatal_signals();
void release_fatal_signals();

// Holds them for the life of one scope.
class fatal_signals_held {
 public:
  fatal_signals_held() { hold_fatal_signals(); }
  ~fatal_signals_held() { release_fatal_signals(); }
  fatal_signals_held(const fatal_signals_held&) = delete;
  fatal_signals_held& operator=(const fatal_signals_held&) = delete;
};

// Raises the stack limit to at least BYTES where the host lets a process do
// so; silently does nothing otherwise.
void raise_stack_limit(unsigned long bytes);

// Ends the process at once by the abnormal-termination path: no exit
// handlers run.
[[noreturn]] void abort_process();

}  // namespace host
