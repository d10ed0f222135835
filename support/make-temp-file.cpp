// Creating temporary files safely: one directory per run, six random
// characters per name, and exclusive creation so no existing file is reused.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/state.h"
#include "support/support.h"

namespace {

constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view placeholders = "XXXXXX";
constexpr int max_tries = 32767;
// Far enough from the clashing value that the next name differs in more
// than its first character.
constexpr std::uint64_t collision_step = 7777;

inline std::uint64_t widen(std::int32_t n) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(n));
}

}  // namespace

const std::string& choose_tmpdir() {
  std::string& dir = support_globals.memoized_tmpdir;
  if (dir.empty()) {
    if (std::optional<std::string> system_dir = host::temp_directory())
      dir = std::move(*system_dir);
    else
      dir = host::name_rules().backslash_separates ? ".\\" : "./";
  }
  return dir;
}

int mkstemps(std::string& template_name, std::size_t suffix_len) {
  const std::size_t size = template_name.size();
  if (size < suffix_len + placeholders.size() ||
      std::string_view(template_name).substr(size - suffix_len - placeholders.size(),
                                             placeholders.size()) != placeholders)
    return -1;
  const std::size_t first = size - suffix_len - placeholders.size();

  std::uint64_t& value = support_globals.value;
  const host::time_of_day now = support_globals.clock();
  value += (widen(now.microseconds) << 16) ^ widen(now.seconds) ^ widen(support_globals.process_id());

  for (int attempt = 0; attempt < max_tries; ++attempt) {
    std::uint64_t v = value;
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
      template_name[first + i] = letters[v % letters.size()];
      v /= letters.size();
    }
    const int fd = host::create_exclusive(template_name);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EISDIR) break;
    value += collision_step;
  }
  template_name.clear();
  return -1;
}

std::string make_temp_file(const char* suffix) {
  const std::string_view tail = suffix != nullptr ? suffix : "";
  const std::string& dir = choose_tmpdir();
  std::string name;
  name.reserve(dir.size() + 2 + placeholders.size() + tail.size());
  name += dir;
  name += "cc";
  name += placeholders;
  name += tail;

  const int fd = mkstemps(name, tail.size());
  // Exit, not abort: the exit hook must still delete the temporary files
  // this run has already made.
  if (fd == -1) {
    std::fprintf(stderr, "Cannot create temporary file in %s: %s\n", dir.c_str(), std::strerror(errno));
    std::exit(1);
  }
  if (host::close_descriptor(fd) != 0) std::exit(1);
  return name;
}
