// Comparing file names the way the host's file system does.
#include "support/support.h"

namespace {

// Folds the differences the file system ignores, so equal names map to equal
// character sequences.  The end of a name maps to 0, as a C string would.
inline unsigned char map_char(std::string_view s, std::size_t i, const host::file_name_rules& rules) {
  if (i >= s.size()) return 0;
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (rules.case_insensitive && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (rules.backslash_separates && c == '/') c = '\\';
  return c;
}

}  // namespace

int filename_ncmp(std::string_view s1, std::string_view s2, std::size_t n,
                  const host::file_name_rules& rules) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c1 = map_char(s1, i, rules);
    const unsigned char c2 = map_char(s2, i, rules);
    if (c1 == 0 || c1 != c2) return c1 - c2;
  }
  return 0;
}

int filename_cmp(std::string_view s1, std::string_view s2, const host::file_name_rules& rules) {
  return filename_ncmp(s1, s2, static_cast<std::size_t>(-1), rules);
}

int filename_cmp(std::string_view s1, std::string_view s2) {
  return filename_cmp(s1, s2, host::name_rules());
}

int filename_ncmp(std::string_view s1, std::string_view s2, std::size_t n) {
  return filename_ncmp(s1, s2, n, host::name_rules());
}

std::string filename_key(std::string_view name, const host::file_name_rules& rules) {
  // Every temporary name is keyed as it is registered: the name is copied
  // whole, and only a host that folds names looks at each character.
  std::string key(name.substr(0, name.find('\0')));
  if (rules.case_insensitive || rules.backslash_separates)
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(map_char(key, i, rules));
  return key;
}

std::string filename_key(std::string_view name) { return filename_key(name, host::name_rules()); }
