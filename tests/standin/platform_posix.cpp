// POSIX back end of the stand-in tool's host calls.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace standin_platform {

bool append_whole(const std::string& path, std::string_view data) {
  // O_APPEND makes each write land at the end atomically for a local file;
  // the whole record goes in one call for that reason.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return close(fd) == 0 && ok;
}

void binary_standard_streams() {}

std::vector<int> open_descriptors() {
  // Asking each number opens nothing itself, unlike a listing of
  // /proc/self/fd, and works where there is no /proc.
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  std::vector<int> open;
  for (int fd = 0; fd < limit; ++fd)
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  return open;
}

void ignore_interrupts() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
}

void die_by_signal(int sig) {
  // An inherited "ignore" disposition or blocked mask would turn the request
  // into a no-op.
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  kill(getpid(), sig);
  // Signals that cannot end a process (or numbers that name none) still
  // must not look like success.
  _exit(128 + (sig & 0x7f));
}

}  // namespace standin_platform
