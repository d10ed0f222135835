// POSIX back end of file identity.
#include "host/file_identity.h"

#include <sys/stat.h>

namespace host {

std::optional<file_identity> regular_file_identity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace host
