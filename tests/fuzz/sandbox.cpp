// The sandbox of the fuzz targets.  The calls that start processes, create,
// write or remove files are defined here, so the program's own definitions
// win over the C library's: starting a process stops the fuzzer at once;
// while armed, a write outside the allowed trees stops it too, and a removal
// there is refused (a spec may legitimately mark any name for deletion, and
// the driver then tries to delete it: that must not reach the disk).  The
// real work goes to the system calls, or to the next definition of fopen.
#include "sandbox.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// A directory and everything below it, or every name that begins with a text.
struct allowed_tree {
  std::string path;  // absolute, normalised
  bool any_name_with_this_start = false;
};

struct sandbox_state {
  std::vector<allowed_tree> allowed;
  bool armed = false;
};

sandbox_state& sandbox() {
  static sandbox_state state;
  return state;
}

// PATH as an absolute name without ".", ".." or repeated separators.
std::string normalise(std::string_view path) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    full = cwd;
    full += '/';
  }
  full += path;
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

bool allowed(const char* path) {
  if (!sandbox().armed) return true;
  if (path == nullptr) return false;
  const std::string name = normalise(path);
  if (name == "/dev/null") return true;
  for (const allowed_tree& tree : sandbox().allowed) {
    if (name.compare(0, tree.path.size(), tree.path) != 0) continue;
    if (tree.any_name_with_this_start || name.size() == tree.path.size() || name[tree.path.size()] == '/')
      return true;
  }
  return false;
}

[[noreturn]] void stop(const char* call, const char* what) {
  sandbox().armed = false;
  std::fprintf(stderr, "sandbox: %s %s\n", call, what != nullptr ? what : "(null)");
  std::abort();
}

[[noreturn]] void no_process(const char* call) { stop(call, "called: a fuzz target must never start a process"); }

void check_write(const char* call, const char* path) {
  if (!allowed(path)) {
    const std::string message = std::string("would write outside the scratch directory: ") + (path ? path : "");
    stop(call, message.c_str());
  }
}

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

bool writes(const char* mode) {
  return mode != nullptr && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

int refuse() {
  errno = EACCES;
  return -1;
}

using fopen_function = FILE* (*)(const char*, const char*);

fopen_function next_fopen(const char* name) {
  static fopen_function plain = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, "fopen"));
  static fopen_function large = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, "fopen64"));
  return std::strcmp(name, "fopen") == 0 ? plain : large;
}

int open_mode(int flags, va_list ap) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, int) : 0;
}

}  // namespace

void sandbox_set_scratch(const std::string& dir) { sandbox().allowed.push_back({normalise(dir), false}); }

void sandbox_allow_prefix(const std::string& prefix) {
  // "dir/" allows that directory; "dir/crash-" the names that start so.
  const bool directory = !prefix.empty() && prefix.back() == '/';
  sandbox().allowed.push_back({normalise(prefix), !directory});
}

void sandbox_arm(bool armed) { sandbox().armed = armed; }

extern "C" {

// ---- Starting processes: never ----------------------------------------------------

pid_t fork(void) noexcept { no_process("fork"); }
pid_t vfork(void) noexcept { no_process("vfork"); }
int execve(const char*, char* const[], char* const[]) noexcept { no_process("execve"); }
int execv(const char*, char* const[]) noexcept { no_process("execv"); }
int execvp(const char*, char* const[]) noexcept { no_process("execvp"); }
int execvpe(const char*, char* const[], char* const[]) noexcept { no_process("execvpe"); }
int execl(const char*, const char*, ...) noexcept { no_process("execl"); }
int execlp(const char*, const char*, ...) noexcept { no_process("execlp"); }
int execle(const char*, const char*, ...) noexcept { no_process("execle"); }
int posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                char* const[]) {
  no_process("posix_spawn");
}
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[]) {
  no_process("posix_spawnp");
}
int system(const char*) { no_process("system"); }
FILE* popen(const char*, const char*) { no_process("popen"); }

// ---- Creating and writing files: only in the scratch directory -----------------------

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = open_mode(flags, ap);
  va_end(ap);
  if (writes(flags)) check_write("open", path);
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = open_mode(flags, ap);
  va_end(ap);
  if (writes(flags)) check_write("open64", path);
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = open_mode(flags, ap);
  va_end(ap);
  // A name relative to another directory is never one the driver makes.
  if (writes(flags)) check_write("openat", dirfd == AT_FDCWD || path[0] == '/' ? path : nullptr);
  return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode) {
  check_write("creat", path);
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode));
}

FILE* fopen(const char* path, const char* mode) {
  if (writes(mode)) check_write("fopen", path);
  return next_fopen("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (writes(mode)) check_write("fopen64", path);
  return next_fopen("fopen64")(path, mode);
}

int mkdir(const char* path, mode_t mode) noexcept {
  if (!allowed(path)) check_write("mkdir", path);
  return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

// ---- Removing and renaming: refused outside the scratch directory --------------------

int unlink(const char* path) noexcept {
  if (!allowed(path)) return refuse();
  return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

int unlinkat(int dirfd, const char* path, int flags) noexcept {
  if (dirfd == AT_FDCWD && !allowed(path)) return refuse();
  if (dirfd != AT_FDCWD && sandbox().armed) return refuse();
  return static_cast<int>(syscall(SYS_unlinkat, dirfd, path, flags));
}

int rmdir(const char* path) noexcept {
  if (!allowed(path)) return refuse();
  return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
}

int remove(const char* path) noexcept {
  if (!allowed(path)) return refuse();
  const long result = syscall(SYS_unlinkat, AT_FDCWD, path, 0);
  if (result == 0 || errno != EISDIR) return static_cast<int>(result);
  return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
}

int rename(const char* from, const char* to) noexcept {
  if (!allowed(from) || !allowed(to)) return refuse();
  return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

}  // extern "C"
