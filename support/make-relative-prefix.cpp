// Relocating the configured installation prefixes to wherever the program
// actually runs from, so that an installed tree can be moved as a whole.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/support.h"

namespace {

inline bool is_separator(char c, const host::file_name_rules& rules) {
  return c == '/' || (rules.backslash_separates && c == '\\');
}

std::optional<std::string> make_relative_prefix_2(const char* progname, const char* bin_prefix,
                                                  const char* prefix, bool resolve_links) {
  if (progname == nullptr || bin_prefix == nullptr || prefix == nullptr) return std::nullopt;

  const host::file_name_rules& rules = host::name_rules();
  std::string program(progname);
  // A bare name was found along PATH by whoever started us, so look there too.
  if (lbasename(program, rules).size() == program.size()) {
    if (std::optional<std::string> path = host::get_env("PATH")) {
      if (std::optional<std::string> found = find_program_along_path(
              program, *path, rules, host::path_list_separator(), host::executable_suffix()))
        program = std::move(*found);
    }
  }
  if (resolve_links) program = lrealpath(program);
  return relocate_prefix(program, bin_prefix, prefix, rules);
}

}  // namespace

std::vector<std::string_view> split_directories(std::string_view path,
                                                const host::file_name_rules& rules) {
  std::vector<std::string_view> dirs;
  // A drive prefix such as "c:\" needs no case of its own: the colon is no
  // separator, so the drive and its separator already make one component.
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < path.size()) {
    if (!is_separator(path[pos++], rules)) continue;
    // A run of separators stays with the component before it: a//b splits
    // as "a//" and "b".
    while (pos < path.size() && is_separator(path[pos], rules)) ++pos;
    dirs.push_back(path.substr(start, pos - start));
    start = pos;
  }
  if (start < path.size()) dirs.push_back(path.substr(start));
  return dirs;
}

std::optional<std::string> relocate_prefix(std::string_view progname, std::string_view bin_prefix,
                                           std::string_view prefix,
                                           const host::file_name_rules& rules) {
  const std::vector<std::string_view> prog_dirs = split_directories(progname, rules);
  const std::vector<std::string_view> bin_dirs = split_directories(bin_prefix, rules);
  // The program's last component is its own file name.  An empty name has
  // no component at all and so no directory either.
  const std::size_t prog_num = prog_dirs.empty() ? 0 : prog_dirs.size() - 1;
  const std::size_t bin_num = bin_dirs.size();

  // Run from the configured bin directory itself: nothing to relocate.
  if (prog_num == bin_num) {
    std::size_t i = 0;
    while (i < bin_num && prog_dirs[i] == bin_dirs[i]) ++i;
    if (i == bin_num) return std::nullopt;
  }

  const std::vector<std::string_view> prefix_dirs = split_directories(prefix, rules);
  const std::size_t limit = std::min(bin_num, prefix_dirs.size());
  std::size_t common = 0;
  while (common < limit && bin_dirs[common] == prefix_dirs[common]) ++common;
  // With no shared root there is no way from one to the other.
  if (common == 0) return std::nullopt;

  std::size_t length = 3 * (bin_num - common);
  for (std::size_t i = 0; i < prog_num; ++i) length += prog_dirs[i].size();
  for (std::size_t i = common; i < prefix_dirs.size(); ++i) length += prefix_dirs[i].size();

  std::string result;
  result.reserve(length);
  for (std::size_t i = 0; i < prog_num; ++i) result += prog_dirs[i];
  for (std::size_t i = common; i < bin_num; ++i) result += "../";
  for (std::size_t i = common; i < prefix_dirs.size(); ++i) result += prefix_dirs[i];
  return result;
}

std::optional<std::string> find_program_along_path(std::string_view progname,
                                                   std::string_view path_list,
                                                   const host::file_name_rules& rules,
                                                   char list_separator,
                                                   std::string_view executable_suffix) {
  std::string candidate;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path_list.find(list_separator, start), path_list.size());
    std::string_view element = path_list.substr(start, end - start);
    // An empty element is the current directory.
    if (element.empty()) element = "./";
    candidate.assign(element);
    if (!is_separator(candidate.back(), rules)) candidate += '/';
    candidate += progname;
    if (!executable_suffix.empty() && !host::file_exists(candidate)) candidate += executable_suffix;
    if (host::is_regular_file(candidate)) return candidate;
    if (end >= path_list.size()) return std::nullopt;
    start = end + 1;
  }
}

std::optional<std::string> make_relative_prefix(const char* progname, const char* bin_prefix,
                                                const char* prefix) {
  return make_relative_prefix_2(progname, bin_prefix, prefix, true);
}

std::optional<std::string> make_relative_prefix_ignore_links(const char* progname,
                                                             const char* bin_prefix,
                                                             const char* prefix) {
  return make_relative_prefix_2(progname, bin_prefix, prefix, false);
}
