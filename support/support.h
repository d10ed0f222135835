// The support library: host file-name comparison, path splitting and prefix
// relocation, temporary files and the allocation rule.  Owns support_state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

// ---- File names -------------------------------------------------------------
//
// Each routine comes twice: a pure form that takes the file-name rules (so the
// Windows behaviour can be checked on any host) and the everyday form that
// uses the rules of the host the program runs on.

// 0 when the names are equal under the rules, else the difference of the
// first differing mapped characters (as unsigned 8-bit values).
int filename_cmp(std::string_view s1, std::string_view s2, const host::file_name_rules& rules);
int filename_cmp(std::string_view s1, std::string_view s2);

// As filename_cmp over at most N characters; 0 when N is 0.
int filename_ncmp(std::string_view s1, std::string_view s2, std::size_t n,
                  const host::file_name_rules& rules);
int filename_ncmp(std::string_view s1, std::string_view s2, std::size_t n);

// NAME folded the way filename_cmp compares it (up to its first NUL), so that
// two names are equal under the rules exactly when their keys are equal
// strings: what a hash table of file names is keyed by.
std::string filename_key(std::string_view name, const host::file_name_rules& rules);
std::string filename_key(std::string_view name);

// The last component of PATH, as a view into PATH (empty when PATH ends in a
// separator).  A drive prefix is never part of it.
std::string_view lbasename(std::string_view path, const host::file_name_rules& rules);
std::string_view lbasename(std::string_view path);

// The absolute, canonical form of PATH; PATH unchanged when the host cannot
// give one.
std::string lrealpath(std::string_view path);

// The components of PATH, each running up to and including its separators,
// then the file name if any.  The views point into PATH.
std::vector<std::string_view> split_directories(std::string_view path,
                                                const host::file_name_rules& rules);

// ---- Relocation of the configured prefixes ----------------------------------

// Where PREFIX lives when the configured BIN_PREFIX is wherever PROGNAME
// (already resolved to the path it is run from) actually is; nullopt when no
// relocation is needed or none is possible.
std::optional<std::string> relocate_prefix(std::string_view progname, std::string_view bin_prefix,
                                           std::string_view prefix,
                                           const host::file_name_rules& rules);

// Looks for PROGNAME along the list PATH_LIST, trying EXECUTABLE_SUFFIX when
// the bare name does not exist; the first regular file found, or nullopt.
std::optional<std::string> find_program_along_path(std::string_view progname,
                                                   std::string_view path_list,
                                                   const host::file_name_rules& rules,
                                                   char list_separator,
                                                   std::string_view executable_suffix);

// PREFIX relocated to the installation PROGNAME runs from (found along PATH
// when it has no directory); nullopt when any argument is null or no
// relocation applies.  The first resolves links, the second keeps them.
std::optional<std::string> make_relative_prefix(const char* progname, const char* bin_prefix,
                                                const char* prefix);
std::optional<std::string> make_relative_prefix_ignore_links(const char* progname,
                                                             const char* bin_prefix,
                                                             const char* prefix);

// ---- Temporary files --------------------------------------------------------

// The temporary directory, ending in a separator; asked of the host once.
const std::string& choose_tmpdir();

// The path of a new, empty, closed file "<tmpdir>ccXXXXXX<suffix>" (SUFFIX may
// be null).  Ends the process with status 1 when no file can be made.
std::string make_temp_file(const char* suffix);

// Replaces the six 'X' before the last SUFFIX_LEN characters of TEMPLATE and
// creates that file exclusively; the open descriptor, or -1 (TEMPLATE is
// left unchanged when it is malformed and made empty when creation fails).
int mkstemps(std::string& template_name, std::size_t suffix_len);

// ---- Allocation ---------------------------------------------------------------

// The name the out-of-memory message starts with (argv[0]; kept, not copied).
void xmalloc_set_program_name(const char* name);

// Forgets the chosen temporary directory and the name state, so a test can
// start from a fresh run.
void reset_support_state();
