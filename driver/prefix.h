// Installation prefixes and search paths: where the install lives, the ordered
// directory lists that programs, start files and headers are searched in.  Owns `prefixes`.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Access modes of the host's file-access test.
enum : int { access_exists = 0, access_execute = 1, access_read = 4 };

enum : int { rank_first = 0, rank_last = 1 };

// One directory of a list.
struct prefix_entry {
  std::string dir_text;  // normally ends in '/'
  // 0: the directory itself (with its multilib directory) and its target
  // directories; 1: only its target-and-version directory; 2: that and its
  // target directory.
  int suffix_rule = 0;
  int rank = rank_last;  // rank_first for -B directories
  bool use_os_multilib = false;
};

// An ordered list of search directories, sorted by rank, then by age.
struct path_prefix {
  std::vector<prefix_entry> entries;
  std::size_t longest = 0;  // the longest directory ever added
  std::string list_name;
};

// The install's location and the three search lists, filled at start-up and
// only read afterwards.
struct prefix_state {
  path_prefix exec_prefixes{{}, 0, "exec"};
  path_prefix startfile_prefixes{{}, 0, "startfile"};
  path_prefix include_prefixes{{}, 0, "include"};

  // The install-relative prefixes; the executable prefix names the
  // target-and-version directory once the user spec files have been read.
  std::optional<std::string> vorn_exec_prefix;
  std::optional<std::string> vorn_libexec_prefix;
  // The install root that update_path rewrites; the configured installation
  // prefix until the relocated root replaces it.
  std::string std_prefix;
  // -no-canonical-prefixes: relocate without resolving symbolic links.
  bool ignore_links = false;

  prefix_state();
};

extern prefix_state prefixes;

// Back to a fresh run: empty lists, no install prefixes (for tests).
void reset_prefixes();

// ---- Building the lists ---------------------------------------------------------

// Inserts DIR after every entry of equal or smaller rank, stored as
// update_path(DIR, KEY).  KEY (or null) names the install-root translation.
void add_prefix(path_prefix& list, std::string_view dir, const char* key, int rank, int suffix_rule,
                bool use_os_multilib);
// As add_prefix for an absolute system directory, which moves under the
// system root (and its suffix) when one is in effect; fatal when DIR is relative.
void add_sysrooted_prefix(path_prefix& list, std::string_view dir, const char* key, int rank, int suffix_rule,
                          bool use_os_multilib);

// DIR with an install-root start rewritten under KEY ("@KEY" then KEY_ROOT or
// the root), inaccessible "dir/.." pairs collapsed and '\' turned into '/'.
std::string update_path(std::string_view dir, const char* key);
// The install root becomes ROOT.
void set_std_prefix(std::string_view root);
// The configured installation prefix, without a trailing separator.
std::string_view configured_install_prefix();

// ---- Searching --------------------------------------------------------------------

// A non-owning reference to a walk's callback: it receives each candidate
// directory in a writable buffer (it may append to it) and gives a result to
// end the walk, or nothing to go on.  Returning the moved buffer hands it over.
class path_callback {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, path_callback> &&
             std::is_invocable_r_v<std::optional<std::string>, F&, std::string&>)
  path_callback(F&& f) noexcept  // NOLINT: converts from any callable, like a function reference
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_(&call<std::remove_reference_t<F>>) {}

  std::optional<std::string> operator()(std::string& candidate) const { return call_(object_, candidate); }

 private:
  template <class F>
  static std::optional<std::string> call(void* object, std::string& candidate) {
    return (*static_cast<F*>(object))(candidate);
  }
  void* object_;
  std::optional<std::string> (*call_)(void*, std::string&);
};

// Walks the candidate directories of PATHS in search order (the multilib
// directories too when DO_MULTI) until CALLBACK gives a result.  EXTRA_SPACE
// is what the callback appends, so one buffer serves the whole walk.
std::optional<std::string> for_each_path(const path_prefix& paths, bool do_multi, std::size_t extra_space,
                                         path_callback callback);

// 0 when PATH qualifies for MODE; a program must be a file, not a directory.
int access_check(const std::string& path, int mode);

// The full path of the first NAME along PATHS that passes MODE; programs are
// tried with the host's executable suffix first.  An absolute NAME is only
// checked as it stands.
std::optional<std::string> find_a_file(const path_prefix& paths, std::string_view name, int mode, bool do_multi);

// NAME found along the startfile list for reading, or NAME itself.
std::string find_file(std::string_view name);

// Whether PATH names an existing directory; with LINKER, never the root-level
// "lib" and "usr/lib", which the linker searches by itself.
bool is_directory(const std::string& path, bool linker);

// PREFIX_TEXT, '=', then the candidate directories of PATHS joined by the
// host's list separator; with CHECK_DIR, only those that exist.
std::string build_search_list(const path_prefix& paths, std::string_view prefix_text, bool check_dir,
                              bool do_multi);
// Sets ENV_VAR to the existing candidate directories of PATHS.
void putenv_from_prefixes(const path_prefix& paths, std::string_view env_var, bool do_multi);

// ---- Start-up steps ------------------------------------------------------------------

// The executable prefix from VORN_EXEC_PREFIX; the library-executable prefix
// the configured one.
void read_exec_prefix_from_environment();
// The prefixes relocated to where PROGRAM (the path the driver was started
// by) lives; with IGNORE_LINKS, without resolving symbolic links.
void relocate_install_prefixes(const char* program, bool ignore_links);
// The install root, the install-relative directories and COMPILER_PATH's.
void register_install_prefixes();
// The configured prefixes when nothing was relocated, and the tool directory.
void register_standard_prefixes();
// The sysroot suffixes that sysroot_suffix_spec and sysroot_hdrs_suffix_spec give.
void set_sysroot_suffix();
void set_sysroot_hdrs_suffix();
// The startfile directories of startfile_prefix_spec, else the system root's.
void add_startfile_prefix_spec_dirs();
// The executable prefix moves down to the target-and-version directory.
void add_machine_suffix_to_exec_prefix();
