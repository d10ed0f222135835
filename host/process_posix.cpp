// POSIX back end of process launching: fork and exec, never through a shell.
// A child that cannot run its program says why through a close-on-exec pipe,
// so the failure is known when the start returns instead of showing up later
// as an exit status that a real program could also give.
#include "host/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host.h"

namespace host {

namespace {

// PATH when the environment has none, as the system's own search assumes.
constexpr const char* default_path = "/bin:/usr/bin";

// What a child reports through the error pipe before it ends.
struct child_report {
  int stage;  // index into stage_names
  int error_number;
};
constexpr const char* stage_names[] = {"dup2", "execv", "execvp"};
enum : int { stage_dup2 = 0, stage_execv = 1, stage_execvp = 2 };

struct signal_name {
  int number;
  const char* text;
};
// The signals a tool dies of in practice; the texts are the driver's own, the
// same on every host, so only the numbers are the host's.
constexpr signal_name signal_table[] = {
    {SIGINT, "Interrupt"},           {SIGILL, "Illegal instruction"}, {SIGABRT, "Aborted"},
    {SIGFPE, "Arithmetic exception"}, {SIGSEGV, "Segmentation fault"}, {SIGTERM, "Terminated"},
};

// The children started and not yet waited for, read by the signal handler:
// a fixed table of words, each written whole, so a handler that interrupts
// an update finds every slot either before or after it.  0 marks a free
// slot; one pipeline holds few programs.
volatile pid_t running_children[64];

void note_running(pid_t pid) {
  for (volatile pid_t& slot : running_children) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

void note_ended(pid_t pid) {
  for (volatile pid_t& slot : running_children)
    if (slot == pid) slot = 0;
}

int posix_close(int fd) { return ::close(fd); }

ssize_t read_fully(int fd, void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? n : static_cast<ssize_t>(done);
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The program found along PATH as the system's search would run it: an
// empty element is the current directory, a name with a '/' is not searched.
// Gives 0 with the path, or the error the search ends with: EACCES when only
// files that may not be executed were found, else ENOENT.
int search_path(const std::string& program, std::string& found) {
  if (program.empty()) return ENOENT;
  if (program.find('/') != std::string::npos) {
    found = program;
    return 0;
  }
  std::optional<std::string> value = get_env("PATH");
  std::string list = value ? *value : default_path;
  int error_number = ENOENT;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start);
    if (candidate.empty()) candidate = ".";
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) {
        found = std::move(candidate);
        return 0;
      }
      error_number = EACCES;
    }
    if (end == list.size()) break;
    start = end + 1;
  }
  return error_number;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void run_child(const char* path, char* const* args, int in, int out, int err, int child_must_not_keep,
                            int report_fd, int exec_stage, const sigset_t& old_mask) {
  // The driver's handlers must not run in the child (they would delete the
  // driver's files); an ignored signal stays ignored, as it would across exec.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (::sigaction(sig, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
    struct sigaction reset {};
    reset.sa_handler = SIG_DFL;
    sigemptyset(&reset.sa_mask);
    ::sigaction(sig, &reset, nullptr);
  }

  child_report report{stage_dup2, 0};
  // Move every stream out of the way first: a pipe end may itself be 0, 1 or
  // 2 when the driver was started with a standard stream closed.
  int fds[3] = {in, out, err};
  for (int i = 0; i < 3; ++i) {
    if (fds[i] == i || fds[i] > 2) continue;
    fds[i] = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
    if (fds[i] < 0) goto failed;
  }
  for (int i = 0; i < 3; ++i) {
    if (fds[i] == i) {
      ::fcntl(i, F_SETFD, 0);
      continue;
    }
    if (::dup2(fds[i], i) < 0) goto failed;
  }
  if (child_must_not_keep > 2) ::close(child_must_not_keep);

  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::execv(path, args);
  report.stage = exec_stage;

failed:
  report.error_number = errno;
  ssize_t ignored = ::write(report_fd, &report, sizeof report);
  (void)ignored;
  ::_exit(127);
}

child_handle posix_exec_child(int flags, const std::string& executable, const std::vector<std::string>& argv,
                              int in, int out, int err, int child_must_not_keep, process_failure& failure) {
  const bool search = (flags & exec_search_path) != 0;
  const int exec_stage = search ? stage_execvp : stage_execv;
  std::string path = executable;
  if (search) {
    if (int error_number = search_path(executable, path)) {
      failure = {stage_names[exec_stage], error_number};
      return -1;
    }
  }

  // Everything the child needs is built before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int report_pipe[2];
  if (::pipe2(report_pipe, O_CLOEXEC) != 0) {
    failure = {"pipe", errno};
    return -1;
  }

  // No signal may reach the child before it has dropped the driver's
  // handlers; the parent gets any that arrive meanwhile once the mask is back.
  sigset_t all;
  sigset_t old_mask;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &old_mask);
  pid_t pid = ::fork();
  if (pid == 0)
    run_child(path.c_str(), args.data(), in, out, err, child_must_not_keep, report_pipe[1], exec_stage, old_mask);
  int fork_errno = errno;
  // Known to the signal handler before any signal can reach it.
  if (pid > 0) note_running(pid);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(report_pipe[1]);

  if (pid < 0) {
    ::close(report_pipe[0]);
    failure = {"fork", fork_errno};
    return -1;
  }

  child_report report{};
  ssize_t got = read_fully(report_pipe[0], &report, sizeof report);
  ::close(report_pipe[0]);
  if (got == static_cast<ssize_t>(sizeof report)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    note_ended(pid);
    failure = {stage_names[report.stage], report.error_number};
    return -1;
  }

  if (in != 0) ::close(in);
  if (out != 1) ::close(out);
  if (err != 2) ::close(err);
  return pid;
}

bool dumped_core([[maybe_unused]] int raw) {
#ifdef WCOREDUMP
  return WCOREDUMP(raw);
#else
  return false;
#endif
}

std::uint32_t whole(long value) { return value < 0 ? 0 : static_cast<std::uint32_t>(value); }

int posix_wait(child_handle child, int& status, child_times* times, process_failure& failure) {
  int raw = 0;
  struct rusage usage {};
  pid_t got;
  do {
    got = ::wait4(static_cast<pid_t>(child), &raw, 0, times != nullptr ? &usage : nullptr);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    failure = {"wait", errno};
    return -1;
  }
  note_ended(got);
  if (WIFEXITED(raw))
    status = (WEXITSTATUS(raw) & 0xFF) << 8;
  else if (WIFSIGNALED(raw))
    status = (WTERMSIG(raw) & 0x7F) | (dumped_core(raw) ? 0x80 : 0);
  else
    status = 0x7F;
  if (times != nullptr) {
    times->user_seconds = whole(usage.ru_utime.tv_sec);
    times->user_microseconds = whole(usage.ru_utime.tv_usec);
    times->system_seconds = whole(usage.ru_stime.tv_sec);
    times->system_microseconds = whole(usage.ru_stime.tv_usec);
  }
  return 0;
}

// Text and binary mode are the same here.
int posix_pipe(int fds[2], bool) { return ::pipe2(fds, O_CLOEXEC); }

constexpr process_backend posix_funcs = {posix_exec_child, posix_close, posix_wait, posix_pipe};

}  // namespace

const process_backend& process_funcs() { return posix_funcs; }

void stop_running_children(int sig) {
  // The children did not lose a reader with the driver: many tools ignore a
  // broken pipe to report the failed write themselves, so they get the plain
  // request to end instead.
  if (sig == SIGPIPE) sig = SIGTERM;
  for (volatile pid_t& slot : running_children)
    if (slot > 0) ::kill(slot, sig);
  // Two seconds in all for them to end; then the rest (tools that ignore
  // the signal, or take too long over it) are killed.
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int tries = 0; tries < 200; ++tries) {
    bool running = false;
    for (volatile pid_t& slot : running_children) {
      const pid_t pid = slot;
      if (pid <= 0) continue;
      int raw;
      const pid_t got = ::waitpid(pid, &raw, WNOHANG);
      if (got == pid || (got < 0 && errno != EINTR))
        slot = 0;
      else
        running = true;
    }
    if (!running) return;
    ::nanosleep(&pause, nullptr);
  }
  for (volatile pid_t& slot : running_children) {
    const pid_t pid = slot;
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    int raw;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    slot = 0;
  }
}

bool ended_by_broken_pipe(int sig) { return sig == SIGPIPE; }

std::string strsignal(int sig) {
  for (const signal_name& entry : signal_table)
    if (entry.number == sig) return entry.text;
  return "Signal " + std::to_string(sig);
}

std::optional<std::string> find_program_on_path(const std::string& program) {
  std::string found;
  if (search_path(program, found) != 0) return std::nullopt;
  return found;
}

}  // namespace host
