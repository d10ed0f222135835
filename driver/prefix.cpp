// The search lists and the prefix translator.  A walk combines each listed
// directory with the target, version, multilib and multiarch directories in
// one fixed order; every lookup of a program or file goes through it, so a
// walk reuses one buffer and builds no strings of its own.
#include "driver/prefix.h"

#include <algorithm>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "driver/child-env.h"
#include "driver/driver.h"
#include "driver/multilib.h"
#include "host/host.h"
#include "support/support.h"
#include "vorn/config.h"

prefix_state prefixes;

prefix_state::prefix_state() : std_prefix(configured_install_prefix()) {}

void reset_prefixes() { prefixes = prefix_state{}; }

namespace {

// Stored prefixes and the names the translator reads may use either
// separator, whatever the host.
bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_absolute_name(std::string_view name) {
  if (name.empty()) return false;
  if (host::is_dir_separator(name[0])) return true;
  return host::name_rules().drive_prefixes && name.size() > 1 && name[1] == ':';
}

// The multilib directories that selection chose, "." or absent for none.
const std::optional<std::string>& multilib_dir() { return multilibs.multilib_dir; }
const std::optional<std::string>& multilib_os_dir() { return multilibs.multilib_os_dir; }
const std::optional<std::string>& multiarch_dir() { return multilibs.multiarch_dir; }

// The target and target-and-version directories.  They follow from the
// configured constants alone, so a search made before the spec store has
// its copies (or in a test that never makes them) still sees them.
const std::string& just_machine_suffix() {
  static const std::string suffix = std::string(vorn_config::target_machine) + "/";
  return suffix;
}
const std::string& machine_suffix() {
  static const std::string suffix = just_machine_suffix() + std::string(vorn_config::version) + "/";
  return suffix;
}

bool names_a_directory(const std::optional<std::string>& dir) { return dir && *dir != "."; }

// Replaces "@KEY" or "$KEY" at the start of NAME by the key's value, for as
// long as the result starts so.  A value that brings back a key already
// replaced would go round for ever; it counts as no value.
std::string translate_name(std::string name) {
  std::vector<std::string> seen;
  while (!name.empty() && (name[0] == '@' || name[0] == '$')) {
    const bool root = name[0] == '@';
    std::size_t end = 1;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string key = name.substr(1, end - 1);
    std::string marked = name.substr(0, end);

    std::optional<std::string> value;
    if (std::find(seen.begin(), seen.end(), marked) == seen.end()) {
      seen.push_back(marked);
      if (root) {
        value = host::get_env((key + "_ROOT").c_str());
        if (!value) value = prefixes.std_prefix;
      } else {
        value = host::get_env(key.c_str());
      }
    }
    if (!value) value = std::string(configured_install_prefix());
    name = *value + name.substr(end);
  }
  return name;
}

// Removes each "dir/../" whose dir cannot be entered: a path into an install
// that is not there should still read as the directory it means.  A dir that
// exists stops the collapse, as it may be a link that ".." leaves elsewhere.
void collapse_dot_dot(std::string& s) {
  std::size_t p = s.find('.');
  while (p != std::string::npos) {
    const bool climbs = p > 0 && is_separator(s[p - 1]) && p + 2 < s.size() && s[p + 1] == '.' &&
                        is_separator(s[p + 2]);
    if (!climbs) {
      p = s.find('.', p + 1);
      continue;
    }
    if (host::is_directory(s.substr(0, p))) return;

    std::size_t dest = p;
    do {
      --dest;
      while (dest > 0 && is_separator(s[dest])) --dest;
      while (dest > 0 && !is_separator(s[dest - 1])) --dest;
    } while (dest > 0 && s[dest] == '.');
    // "./.." and "/.." have nothing left to climb out of.
    if (s[dest] == '.' || is_separator(s[dest])) return;

    std::size_t src = p + 3;
    while (src < s.size() && is_separator(s[src])) ++src;
    s.erase(dest, src - dest);
    p = s.find('.', dest);
  }
}

// Appends NAME (and first NAME + SUFFIX) to the candidate directory; the
// buffer itself is the result when the file is there.
std::optional<std::string> file_at_path(std::string& path, std::string_view name, std::string_view suffix,
                                        int mode) {
  path += name;
  if (!suffix.empty()) {
    const std::size_t length = path.size();
    path += suffix;
    if (access_check(path, mode) == 0) return std::move(path);
    path.resize(length);
  }
  if (access_check(path, mode) == 0) return std::move(path);
  return std::nullopt;
}

}  // namespace

std::string_view configured_install_prefix() {
  // The standard executable prefix is the installation prefix + "lib/vorn/".
  constexpr std::string_view exec = vorn_config::standard_exec_prefix;
  constexpr std::string_view tail = "lib/vorn/";
  std::string_view root = exec.substr(0, exec.size() - tail.size());
  if (root.size() > 1 && is_separator(root.back())) root.remove_suffix(1);
  return root;
}

void set_std_prefix(std::string_view root) { prefixes.std_prefix = std::string(root); }

std::string update_path(std::string_view dir, const char* key) {
  std::string result;
  const std::string& root = prefixes.std_prefix;
  if (key != nullptr && dir.size() >= root.size() && filename_ncmp(dir, root, root.size()) == 0 &&
      (dir.size() == root.size() || is_separator(dir[root.size()]))) {
    result = std::string("@") + key;
    result += dir.substr(root.size());
    result = translate_name(std::move(result));
  } else {
    result = std::string(dir);
  }
  collapse_dot_dot(result);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

void add_prefix(path_prefix& list, std::string_view dir, const char* key, int rank, int suffix_rule,
                bool use_os_multilib) {
  prefix_entry entry;
  entry.dir_text = update_path(dir, key);
  entry.suffix_rule = suffix_rule;
  entry.rank = rank;
  entry.use_os_multilib = use_os_multilib;
  list.longest = std::max(list.longest, entry.dir_text.size());
  auto pos = std::find_if(list.entries.begin(), list.entries.end(),
                          [rank](const prefix_entry& e) { return e.rank > rank; });
  list.entries.insert(pos, std::move(entry));
}

void add_sysrooted_prefix(path_prefix& list, std::string_view dir, const char* key, int rank, int suffix_rule,
                          bool use_os_multilib) {
  if (!is_absolute_name(dir)) fatal_error("system path %qs is not absolute", std::string(dir));
  if (!driver.target_system_root) {
    add_prefix(list, dir, key, rank, suffix_rule, use_os_multilib);
    return;
  }
  std::string_view root = *driver.target_system_root;
  if (!root.empty() && root.back() == '/') root.remove_suffix(1);
  std::string moved(root);
  if (driver.target_sysroot_suffix) moved += *driver.target_sysroot_suffix;
  moved += dir;
  add_prefix(list, moved, "VORN", rank, suffix_rule, use_os_multilib);
}

std::optional<std::string> for_each_path(const path_prefix& paths, bool do_multi, std::size_t extra_space,
                                         path_callback callback) {
  const std::string_view machine = machine_suffix();
  const std::string_view just_machine = just_machine_suffix();
  // A multilib or multiarch part is the directory name and a '/'; the views
  // hold the name only.
  std::optional<std::string_view> multi;
  std::optional<std::string_view> multi_os;
  std::optional<std::string_view> multiarch;
  if (do_multi && names_a_directory(multilib_dir())) multi = *multilib_dir();
  if (do_multi && names_a_directory(multilib_os_dir())) multi_os = *multilib_os_dir();
  if (multiarch_dir()) multiarch = *multiarch_dir();

  auto part_size = [](const std::optional<std::string_view>& part) { return part ? part->size() + 1 : 0; };
  std::string buffer;
  buffer.reserve(paths.longest + extra_space + 1 +
                 std::max({machine.size() + part_size(multi), part_size(multi_os), part_size(multiarch)}));

  // Puts DIR + SUFFIX [+ PART + '/'] in the buffer and asks the callback.
  auto candidate = [&](const std::string& dir, std::string_view suffix,
                       const std::optional<std::string_view>& part) {
    buffer.assign(dir);
    buffer += suffix;
    if (part) {
      buffer += *part;
      buffer += '/';
    }
    return callback(buffer);
  };

  bool skip_multi = false;
  bool skip_multi_os = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (const prefix_entry& entry : paths.entries) {
      const std::string& dir = entry.dir_text;
      if (!skip_multi) {
        if (auto found = candidate(dir, machine, multi)) return found;
        if (entry.suffix_rule == 2)
          if (auto found = candidate(dir, just_machine, multi)) return found;
        if (entry.suffix_rule == 0 && multiarch)
          if (auto found = candidate(dir, "", multiarch)) return found;
      }
      if (entry.suffix_rule == 0 && !(entry.use_os_multilib ? skip_multi_os : skip_multi))
        if (auto found = candidate(dir, "", entry.use_os_multilib ? multi_os : multi)) return found;
    }
    // A second pass without the multilib parts finds what every variant shares.
    if (!multi && !multi_os) break;
    if (multi)
      multi.reset();
    else
      skip_multi = true;
    if (multi_os)
      multi_os.reset();
    else
      skip_multi_os = true;
  }
  return std::nullopt;
}

int access_check(const std::string& path, int mode) {
  bool ok = true;
  if (mode & access_execute) ok = host::is_executable(path);
  if (ok && (mode & access_read)) ok = host::is_readable(path);
  if (ok && mode == access_exists) ok = host::file_exists(path);
  return ok ? 0 : -1;
}

std::optional<std::string> find_a_file(const path_prefix& paths, std::string_view name, int mode, bool do_multi) {
  if (is_absolute_name(name)) {
    std::string path(name);
    if (access_check(path, mode) == 0) return path;
    return std::nullopt;
  }
  const std::string_view suffix = (mode & access_execute) ? host::executable_suffix() : std::string_view();
  return for_each_path(paths, do_multi, name.size() + suffix.size(),
                       [&](std::string& dir) { return file_at_path(dir, name, suffix, mode); });
}

std::string find_file(std::string_view name) {
  if (std::optional<std::string> found = find_a_file(prefixes.startfile_prefixes, name, access_read, true))
    return std::move(*found);
  return std::string(name);
}

bool is_directory(const std::string& path, bool linker) {
  std::string formed = path;
  if (formed.empty() || !is_separator(formed.back())) formed += '/';
  formed += '.';
  // The linker looks in /lib and /usr/lib by itself; naming them again
  // would only reorder its search.
  if (linker && is_separator(formed[0])) {
    const std::string_view f = formed;
    if (f.size() == 6 && filename_ncmp(f.substr(1), "lib", 3) == 0) return false;
    if (f.size() == 10 && filename_ncmp(f.substr(1), "usr", 3) == 0 && is_separator(f[4]) &&
        filename_ncmp(f.substr(5), "lib", 3) == 0)
      return false;
  }
  return host::is_directory(formed);
}

std::string build_search_list(const path_prefix& paths, std::string_view prefix_text, bool check_dir,
                              bool do_multi) {
  std::string list(prefix_text);
  list += '=';
  bool first = true;
  const char separator = host::path_list_separator();
  for_each_path(paths, do_multi, 0, [&](std::string& dir) -> std::optional<std::string> {
    if (check_dir && !is_directory(dir, false)) return std::nullopt;
    if (!first) list += separator;
    first = false;
    list += dir;
    return std::nullopt;
  });
  return list;
}

void putenv_from_prefixes(const path_prefix& paths, std::string_view env_var, bool do_multi) {
  xputenv(build_search_list(paths, env_var, true, do_multi));
}
