// Installation prefixes and search paths: the ordered directory lists that
// programs, start files and headers are searched in.  Owns `prefixes`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Access modes of the host's file-access test.
enum : int { access_exists = 0, access_execute = 1, access_read = 4 };

// One directory of a list.
struct prefix_entry {
  std::string dir_text;  // normally ends in '/'
  int suffix_rule = 0;   // 0: itself and its target directories; 1, 2: target directories only
  int rank = 1;          // 0 for -B directories, 1 for the rest
  bool use_os_multilib = false;
};

// An ordered list of search directories.
struct path_prefix {
  std::vector<prefix_entry> entries;
  std::size_t longest = 0;  // the longest directory ever added
  std::string list_name;
};

struct prefix_lists {
  path_prefix exec_prefixes{{}, 0, "exec"};
  path_prefix startfile_prefixes{{}, 0, "startfile"};
  path_prefix include_prefixes{{}, 0, "include"};
};

extern prefix_lists prefixes;

// Receives each candidate directory (writable: the callback may append to it)
// and gives a result to stop the walk, or nothing to go on.
using path_callback = std::function<std::optional<std::string>(std::string& candidate)>;

// Walks the candidate directories of PATHS in search order (with the
// multilib directories when DO_MULTI) until CALLBACK gives a result.
std::optional<std::string> for_each_path(const path_prefix& paths, bool do_multi, std::size_t extra_space,
                                         const path_callback& callback);

// The full path of the first NAME found along PATHS that passes the access
// test MODE, or nothing.
std::optional<std::string> find_a_file(const path_prefix& paths, std::string_view name, int mode, bool do_multi);

// NAME found along the startfile list for reading, or NAME itself.
std::string find_file(std::string_view name);

// Whether PATH names an existing directory; with LINKER, never the root-level
// "lib" and "usr/lib", which the linker searches by itself.
bool is_directory(const std::string& path, bool linker);

enum : int { rank_first = 0, rank_last = 1 };

// Inserts DIR after every entry of equal or smaller rank.  KEY (or null)
// names the install-root translation the directory is stored under.
void add_prefix(path_prefix& list, std::string_view dir, const char* key, int rank, int suffix_rule,
                bool use_os_multilib);

// Empty lists again (for tests).
void reset_prefixes();
