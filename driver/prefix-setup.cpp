// The start-up steps that fill the search lists: the install found from the
// driver's own location (so a moved tree still finds its tools), the
// environment, the configured prefixes, the tool directory and the system
// directories that specs or the system root give.
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/child-env.h"
#include "driver/driver.h"
#include "driver/prefix.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "host/host.h"
#include "options/options.h"
#include "support/support.h"
#include "vorn/config.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where the tools of the target live, relative to the version directory
// under lib/vorn/.
constexpr std::string_view tooldir_base = "../../../../";

std::string machine_directory() {
  std::string dir(vorn_config::target_machine);
  dir += '/';
  dir += vorn_config::version;
  dir += '/';
  return dir;
}

std::optional<std::string> relocate(const char* program, std::string_view from, std::string_view to) {
  const std::string bin(from);
  const std::string target(to);
  return prefixes.ignore_links ? make_relative_prefix_ignore_links(program, bin.c_str(), target.c_str())
                               : make_relative_prefix(program, bin.c_str(), target.c_str());
}

// EXEC_PREFIX without a final "/lib/vorn/": the root of the install.
std::string_view install_root(std::string_view exec_prefix) {
  constexpr std::size_t tail = 10;  // "/lib/vorn/"
  const std::size_t n = exec_prefix.size();
  if (n > tail && is_separator(exec_prefix[n - 1]) && is_separator(exec_prefix[n - 10]) &&
      filename_ncmp(exec_prefix.substr(n - 9), "lib", 3) == 0 && is_separator(exec_prefix[n - 6]) &&
      filename_ncmp(exec_prefix.substr(n - 5), "vorn", 4) == 0)
    exec_prefix.remove_suffix(tail);
  return exec_prefix;
}

// The one word that a sysroot suffix spec expands to; nothing when the spec
// is empty, switched off or failed.
std::optional<std::string> sysroot_suffix_word(std::string_view spec_name, const char* message) {
  const std::string* spec = lookup_spec_text(spec_name);
  if (spec == nullptr || spec->empty() || global_options.no_sysroot_suffix) return std::nullopt;
  if (do_spec_2(*spec) != 0) return std::nullopt;
  const std::vector<std::string>& words = argbuf();
  if (words.size() > 1) {
    error("%s", message);
    return std::nullopt;
  }
  if (words.size() == 1) return words[0];
  return std::nullopt;
}

}  // namespace

void read_exec_prefix_from_environment() {
  prefixes.vorn_exec_prefix = host::get_env("VORN_EXEC_PREFIX");
  prefixes.vorn_libexec_prefix = std::string(vorn_config::standard_libexec_prefix);
}

void relocate_install_prefixes(const char* program, bool ignore_links) {
  prefixes.ignore_links = ignore_links;
  const std::string_view bindir = vorn_config::standard_bindir_prefix;
  const std::string_view exec = vorn_config::standard_exec_prefix;
  const std::string_view libexec = vorn_config::standard_libexec_prefix;

  std::optional<std::string> libexec_found;
  if (!prefixes.vorn_exec_prefix) {
    prefixes.vorn_exec_prefix = relocate(program, bindir, exec);
    libexec_found = relocate(program, bindir, libexec);
    // The children find the same install without having to relocate it.
    if (prefixes.vorn_exec_prefix) xputenv("VORN_EXEC_PREFIX=" + *prefixes.vorn_exec_prefix);
  } else {
    const std::string program_in_prefix = *prefixes.vorn_exec_prefix + "vorn";
    libexec_found = relocate(program_in_prefix.c_str(), exec, libexec);
  }
  // Both relocations climb from the same place, but should only one of them
  // work, the configured directory is still a directory to search.
  prefixes.vorn_libexec_prefix = libexec_found ? std::move(*libexec_found) : std::string(libexec);
}

void register_install_prefixes() {
  if (prefixes.vorn_exec_prefix) {
    set_std_prefix(install_root(*prefixes.vorn_exec_prefix));
    add_prefix(prefixes.exec_prefixes, *prefixes.vorn_libexec_prefix, "VORN", rank_last, 0, false);
    add_prefix(prefixes.startfile_prefixes, *prefixes.vorn_exec_prefix, "VORN", rank_last, 0, false);
  }

  // This is a cross driver: LIBRARY_PATH and LPATH belong to the host's compilers.
  if (std::optional<std::string> path = host::get_env("COMPILER_PATH")) {
    const char list_separator = host::path_list_separator();
    std::string_view rest = *path;
    for (;;) {
      const std::size_t end = rest.find(list_separator);
      std::string dir(rest.substr(0, end));
      if (dir.empty())
        dir = "./";
      else if (!is_separator(dir.back()))
        dir += '/';
      add_prefix(prefixes.exec_prefixes, dir, nullptr, rank_last, 0, false);
      add_prefix(prefixes.include_prefixes, dir, nullptr, rank_last, 0, false);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
}

void register_standard_prefixes() {
  const std::string_view exec = vorn_config::standard_exec_prefix;
  const std::string_view libexec = vorn_config::standard_libexec_prefix;
  if (!prefixes.vorn_exec_prefix) {
    add_prefix(prefixes.exec_prefixes, libexec, "VORN", rank_last, 1, false);
    add_prefix(prefixes.exec_prefixes, libexec, "DRELL", rank_last, 2, false);
    add_prefix(prefixes.exec_prefixes, exec, "DRELL", rank_last, 2, false);
    add_prefix(prefixes.startfile_prefixes, exec, "DRELL", rank_last, 1, false);
  }

  std::string tooldir = prefixes.vorn_exec_prefix ? *prefixes.vorn_exec_prefix : std::string(exec);
  tooldir += machine_directory();
  tooldir += tooldir_base;
  tooldir += vorn_config::target_machine;
  tooldir += '/';
  add_prefix(prefixes.exec_prefixes, tooldir + "bin/", "DRELL", rank_last, 0, false);
  add_prefix(prefixes.startfile_prefixes, tooldir + "lib/", "DRELL", rank_last, 0, true);
}

void set_sysroot_suffix() {
  if (std::optional<std::string> word =
          sysroot_suffix_word("sysroot_suffix_spec", "spec failure: more than one arg to SYSROOT_SUFFIX_SPEC"))
    driver.target_sysroot_suffix = std::move(*word);
}

void set_sysroot_hdrs_suffix() {
  if (std::optional<std::string> word = sysroot_suffix_word(
          "sysroot_hdrs_suffix_spec", "spec failure: more than one arg to SYSROOT_HEADERS_SUFFIX_SPEC"))
    driver.target_sysroot_hdrs_suffix = std::move(*word);
}

void add_startfile_prefix_spec_dirs() {
  const std::string* spec = lookup_spec_text("startfile_prefix_spec");
  // The blank ends the last word the spec left open.
  if (spec != nullptr && !spec->empty() && do_spec_2(*spec) == 0 && do_spec_1(" ", false, nullptr) == 0) {
    const std::vector<std::string> words = argbuf();
    for (const std::string& word : words)
      add_sysrooted_prefix(prefixes.startfile_prefixes, word, "DRELL", rank_last, 0, true);
    return;
  }
  if (driver.target_system_root) {
    add_sysrooted_prefix(prefixes.startfile_prefixes, "/lib/", "DRELL", rank_last, 0, true);
    add_sysrooted_prefix(prefixes.startfile_prefixes, "/usr/lib/", "DRELL", rank_last, 0, true);
  }
}

void add_machine_suffix_to_exec_prefix() {
  if (prefixes.vorn_exec_prefix) *prefixes.vorn_exec_prefix += machine_directory();
}
