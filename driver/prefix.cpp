// The search functions over the prefix lists.  The lists are still empty
// here: nothing registers directories yet, so every search walks no
// candidates and finds only absolute names.
#include "driver/prefix.h"

#include "host/host.h"

prefix_lists prefixes;

namespace {

bool is_absolute(std::string_view name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

}  // namespace

std::optional<std::string> for_each_path(const path_prefix& paths, bool, std::size_t, const path_callback& callback) {
  for (const prefix_entry& entry : paths.entries) {
    std::string candidate = entry.dir_text;
    if (std::optional<std::string> result = callback(candidate)) return result;
  }
  return std::nullopt;
}

std::optional<std::string> find_a_file(const path_prefix& paths, std::string_view name, int mode, bool do_multi) {
  if (is_absolute(name)) {
    std::string path(name);
    bool ok = mode == access_execute ? host::is_executable(path)
              : mode == access_read  ? host::is_readable(path)
                                     : host::file_exists(path);
    if (ok) return path;
    return std::nullopt;
  }
  return for_each_path(paths, do_multi, name.size(), [&](std::string& dir) -> std::optional<std::string> {
    dir += name;
    if (mode == access_execute ? host::is_executable(dir) : host::is_readable(dir)) return dir;
    return std::nullopt;
  });
}

std::string find_file(std::string_view name) {
  if (std::optional<std::string> found = find_a_file(prefixes.startfile_prefixes, name, access_read, true))
    return *found;
  return std::string(name);
}

void add_prefix(path_prefix& list, std::string_view dir, const char* /*key*/, int rank, int suffix_rule,
                bool use_os_multilib) {
  prefix_entry entry;
  entry.dir_text = dir;
  for (char& c : entry.dir_text)
    if (c == '\\') c = '/';
  entry.suffix_rule = suffix_rule;
  entry.rank = rank;
  entry.use_os_multilib = use_os_multilib;
  if (entry.dir_text.size() > list.longest) list.longest = entry.dir_text.size();
  auto pos = list.entries.begin();
  while (pos != list.entries.end() && pos->rank <= rank) ++pos;
  list.entries.insert(pos, std::move(entry));
}

bool is_directory(const std::string& path, bool) { return host::is_directory(path); }

void reset_prefixes() { prefixes = prefix_lists{}; }
