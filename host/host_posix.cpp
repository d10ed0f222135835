// POSIX back end of the platform layer.
#include "host/host.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace host {

// Answers the driver's questions about files, environment, time and signals with direct POSIX
// calls, nearly all of them stateless. The exception is the hold on fatal signals, which keeps a
// nesting depth and a saved signal mask in one unlocked global, so holds and releases must pair up
// on a single thread. The same signal list feeds both the caller that installs handlers and the
// hold that blocks them, so the two cannot drift apart.
const file_name_rules& name_rules() { return posix_rules; }

bool is_dir_separator(char c) { return c == '/'; }
char path_list_separator() { return ':'; }
std::string_view executable_suffix() { return ""; }
std::string_view null_device() { return "/dev/null"; }

std::optional<std::string> full_path_name(const std::string& path) {
  // The canonical form of a POSIX name resolves symbolic links too: that is
  // what lets an install reached through a link find its own tree.
  char buffer[PATH_MAX];
  // realpath needs every component to exist, so a name not yet created gives nullopt.
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
bool is_readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool is_executable(const std::string& path) {
  struct stat st;
  // X_OK on a directory means permission to search it, so access alone would accept one; the stat
  // call rules that out.
  return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int create_exclusive(const std::string& path) {
  // O_EXCL makes an existing name fail with EEXIST, even when it is a dangling symbolic link.
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int close_descriptor(int fd) { return close(fd); }
int remove_file(const std::string& path) { return unlink(path.c_str()); }

std::FILE* open_stream(const std::string& path, const char* mode) {
  // "e" opens with O_CLOEXEC, so no fork can come between opening the file
  // and marking it.
  std::string cloexec_mode = mode;
  cloexec_mode += 'e';
  return std::fopen(path.c_str(), cloexec_mode.c_str());
}

std::optional<std::string> temp_directory() {
  std::string dir;
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    const char* value = std::getenv(name);
    // A variable that names a missing directory is still the user's choice:
    // creating files there then fails with a message that names it.
    if (value != nullptr && *value != '\0') {
      dir = value;
      break;
    }
  }
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_env(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void unset_env(const std::string& name) { unsetenv(name.c_str()); }

std::int32_t process_id() { return static_cast<std::int32_t>(getpid()); }

time_of_day current_time() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return {static_cast<std::int32_t>(tv.tv_sec), static_cast<std::int32_t>(tv.tv_usec)};
}

namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

}  // namespace

std::span<const int> fatal_signal_numbers() { return fatal_signals; }

bool ignore_signal(int sig) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig, &ignore, &previous);
  return previous.sa_handler == SIG_IGN;
}

void install_signal_handler(int sig, signal_handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  // The mask adds no other signals, so a different fatal signal can interrupt a running handler.
  // Without SA_RESTART, a blocked wait returns EINTR and its caller has to retry.
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void restore_default_signal(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void raise_signal(int sig) { raise(sig); }

namespace {

struct held_signal_state {
  int depth = 0;
  // Meaningful only while depth is above 0.
  sigset_t mask_before;
};

held_signal_state held;

}  // namespace

void hold_fatal_signals() {
  // Only the outermost hold saves the mask; a nested save would record the signals as already
  // blocked, and the last release would leave them so.
  if (held.depth++ > 0) return;
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int sig : fatal_signals) sigaddset(&fatal, sig);
  sigprocmask(SIG_BLOCK, &fatal, &held.mask_before);
}

void release_fatal_signals() {
  if (held.depth == 0 || --held.depth > 0) return;
  // Restoring the saved mask, rather than unblocking the list, keeps blocked whatever was blocked
  // before the hold.
  sigprocmask(SIG_SETMASK, &held.mask_before, nullptr);
}

void raise_stack_limit(unsigned long bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bytes) {
    limit.rlim_cur = bytes;
    // A soft limit above the hard one would be refused outright, so a request for 64 MiB under a
    // 32 MiB hard limit settles for 32.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_STACK, &limit);
  }
}

void abort_process() { std::abort(); }

}  // namespace host
