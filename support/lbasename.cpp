// The last component of a path.
#include "support/support.h"

namespace {

inline bool is_separator(char c, const host::file_name_rules& rules) {
  return c == '/' || (rules.backslash_separates && c == '\\');
}

inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view lbasename(std::string_view path, const host::file_name_rules& rules) {
  // "c:name" names a file in the drive's current directory: the drive is not
  // part of the name.
  if (rules.drive_prefixes && path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':')
    path.remove_prefix(2);
  for (std::size_t i = path.size(); i > 0; --i)
    if (is_separator(path[i - 1], rules)) return path.substr(i);
  return path;
}

std::string_view lbasename(std::string_view path) { return lbasename(path, host::name_rules()); }
