// Whether two names reach the same file, decided the way the host decides
// it: device and inode on POSIX, volume serial number and file index on
// Windows.  Spelling, links and "." or ".." parts make no difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct file_identity {
  std::uint64_t volume;  // device number, or volume serial number
  std::uint64_t index;   // inode number, or file index
  friend bool operator==(const file_identity&, const file_identity&) = default;
};

// The identity of PATH when it names an existing regular file; a missing
// name, a directory or a device (the null device included) has none.  Makes
// no allocation and is safe in a signal handler on POSIX.
std::optional<file_identity> regular_file_identity(const std::string& path);

}  // namespace host
