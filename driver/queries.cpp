// The query answers.  Each prints to standard output in a fixed format that
// scripts and build tools parse, so the texts below are kept byte for byte.
#include "driver/queries.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/multilib.h"
#include "driver/prefix.h"
#include "driver/specs.h"
#include "options/options.h"
#include "vorn/config.h"

namespace {

// Configured text of the version banner; "%s" takes the copyright sign.
constexpr std::string_view copyright_format = "Copyright %s 2025 The vorn developers.\n";
// Ends with an empty line, so the banner stays apart from whatever is printed after it.
constexpr std::string_view no_warranty_notice =
    "This program is free software: you may copy it under the terms in its source.\n"
    "It comes with no warranty, not even of fitness for any particular purpose.\n"
    "\n";

// One row of the usage text: an option with its description or, with a null spelling, a bare note
// that is printed without indentation.
struct help_entry {
  const char* spelling;  // null for a note line
  const char* description;
  // Counts only when the spelling is too long for its column; a shorter one keeps its description
  // on the same line either way.
  bool description_on_next_line;
};

// The include expands to one initializer per row, so the order of rows in help.def is the order in
// which they are printed.
constexpr help_entry help_entries[] = {
#define VORN_HELP(spelling, description) {spelling, description, false},
#define VORN_HELP_NEXT_LINE(spelling, description) {spelling, description, true},
#define VORN_HELP_NOTE(text) {nullptr, text, false},
#include "driver/help.def"
#undef VORN_HELP
#undef VORN_HELP_NEXT_LINE
#undef VORN_HELP_NOTE
};

// Descriptions start in column 28: after two blanks and the spelling padded
// to 25 characters.
constexpr std::size_t description_column = 27;

// Writes by length, since a view need not end in a NUL, and takes '%' literally because no format
// is involved.
void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void put_line(std::string_view text) {
  put(text);
  std::fputc('\n', stdout);
}

// Builds the whole row first, because the padding depends on how long the line already is. A
// 10-character spelling makes 12 with its two blanks, so 15 more bring the description to column
// 28.
void print_help_entry(const help_entry& entry) {
  if (entry.spelling == nullptr) {
    put_line(entry.description);
    return;
  }
  std::string line = "  ";
  line += entry.spelling;
  // At least one blank must remain before the description: a 24-character spelling gives 26 and is
  // padded by one, while a 25-character one gives 27 and takes one of the branches below.
  if (line.size() < description_column)
    line.append(description_column - line.size(), ' ');
  else if (entry.description_on_next_line)
    line.append("\n").append(description_column, ' ');
  else
    line += ' ';
  // A newline inside a description is followed by the same indentation, which keeps continuation
  // lines aligned.
  for (const char* p = entry.description; *p != '\0'; ++p) {
    line += *p;
    if (*p == '\n') line.append(description_column, ' ');
  }
  put_line(line);
}

void print_bug_report_footer(bool full_stop) {
  put("\nFor bug reporting instructions, please see:\n");
  put(vorn_config::bug_report_url);
  put(full_stop ? ".\n" : "\n");
}

// The fallback stands in for an absent value only; a directory that is present but empty prints as
// an empty line.
void print_optional_dir(const std::optional<std::string>& dir, std::string_view none) {
  put_line(dir ? std::string_view(*dir) : none);
}

std::string machine_suffix() {
  return std::string(vorn_config::target_machine) + "/" + std::string(vorn_config::version) + "/";
}

// Directories are listed without checking that they exist, and only the library list includes the
// multilib directories.
void print_search_dirs() {
  // Once the spec files are read, the executable prefix already names the
  // target-and-version directory.
  std::string install = prefixes.vorn_exec_prefix
                            ? *prefixes.vorn_exec_prefix
                            : std::string(vorn_config::standard_exec_prefix) + machine_suffix();
  std::printf("install: %s\n", install.c_str());
  std::printf("programs: %s\n", build_search_list(prefixes.exec_prefixes, "", false, false).c_str());
  std::printf("libraries: %s\n", build_search_list(prefixes.startfile_prefixes, "", false, true).c_str());
}

// Takes the name by value because the linker suffix may be appended. When the search fails, the
// name is printed with that suffix, so the caller still gets one line.
void print_prog_name(std::string name) {
  // Only the exact name "ld" is extended: a use_ld of ".x" makes it "ld.x", while "ld.y" is looked
  // up unchanged.
  if (intake.use_ld != nullptr && name == "ld") name += intake.use_ld;
  std::optional<std::string> found = find_a_file(prefixes.exec_prefixes, name, access_execute, false);
  put_line(found ? *found : name);
}

// Without a system root nothing is printed, not even an empty line.
void print_sysroot() {
  if (!driver.target_system_root) return;
  std::string root = *driver.target_system_root;
  if (driver.target_sysroot_suffix) root += *driver.target_sysroot_suffix;
  put_line(root);
}

// The spec's text decides whether this is an error, not the computed suffix: a non-empty spec that
// yielded no suffix prints an empty line.
void print_sysroot_headers_suffix() {
  const std::string* spec = lookup_spec_text("sysroot_hdrs_suffix_spec");
  if (spec == nullptr || spec->empty()) fatal_error("not configured with sysroot headers suffix");
  put_line(driver.target_sysroot_hdrs_suffix.value_or(""));
}

// Under -v the children print their own help or version after ours.
void hand_over_to_children() {
  // Flushed because the children write through their own buffers; text still held here could
  // otherwise appear after theirs.
  put("\n");
  std::fflush(stdout);
}

}  // namespace

void display_help() {
  std::printf("Usage: %s [options] file...\n", driver.progname.c_str());
  put("Options:\n");
  for (const help_entry& entry : help_entries) print_help_entry(entry);
  std::printf(
      "\nOptions starting with -g, -f, -m, -O, -W, or --param are automatically\n"
      " passed on to the various sub-processes invoked by %s.  In order to pass\n"
      " other options on to these processes the -W<letter> options must be used.\n",
      driver.progname.c_str());
}

void print_version_banner() {
  // No blank separates the package version from the version, so any separator has to be part of
  // the former. The precision argument of "%.*s" must be an int, hence the casts.
  std::printf("%s %.*s%.*s\n", driver.progname.c_str(), static_cast<int>(vorn_config::pkgversion.size()),
              vorn_config::pkgversion.data(), static_cast<int>(vorn_config::version.size()),
              vorn_config::version.data());
  std::string copyright(copyright_format);
  // Swaps the two characters of "%s" for "(C)"; the format must contain them, or replace would
  // throw on the npos position.
  copyright.replace(copyright.find("%s"), 2, "(C)");
  put(copyright);
  put(no_warranty_notice);
}

void print_verbose_header() {
  const std::string target(vorn_config::target_machine);
  const std::string configured(vorn_config::configure_args);
  const std::string threads(vorn_config::thread_model);
  const std::string version(vorn_config::version);
  const std::string pkgversion(vorn_config::pkgversion);
  fnotice(stderr, "Target: %s\n", target.c_str());
  fnotice(stderr, "Configured with: %s\n", configured.c_str());
  fnotice(stderr, "Thread model: %s\n", threads.c_str());
  fnotice(stderr, "vorn version %s %s\n", version.c_str(), pkgversion.c_str());
}

// The order of the tests is the precedence: the first query that is set gets answered and the
// others are ignored. Queries come before help, and help before version, so --help with --version
// but no -v prints only the help.
std::optional<int> answer_queries() {
  const vorn_options& options = global_options;
  if (options.print_search_dirs) {
    print_search_dirs();
    return 0;
  }
  if (options.print_file_name != nullptr) {
    put_line(find_file(options.print_file_name));
    return 0;
  }
  if (options.print_prog_name != nullptr) {
    print_prog_name(options.print_prog_name);
    return 0;
  }
  if (options.print_multi_lib) {
    print_multilib_info();
    return 0;
  }
  if (options.print_multi_directory) {
    print_optional_dir(multilibs.multilib_dir, ".");
    return 0;
  }
  if (options.print_multiarch) {
    print_optional_dir(multilibs.multiarch_dir, "");
    return 0;
  }
  if (options.print_sysroot) {
    print_sysroot();
    return 0;
  }
  if (options.print_multi_os_directory) {
    print_optional_dir(multilibs.multilib_os_dir, ".");
    return 0;
  }
  if (options.print_sysroot_headers_suffix) {
    print_sysroot_headers_suffix();
    return 0;
  }

  if (intake.print_help_list) {
    display_help();
    if (!options.verbose_flag) {
      print_bug_report_footer(true);
      return 0;
    }
    hand_over_to_children();
  }
  if (intake.print_version) {
    print_version_banner();
    if (!options.verbose_flag) return 0;
    hand_over_to_children();
  }
  if (options.verbose_flag) {
    print_verbose_header();
    // The libraries the D driver adds are no inputs of the user's.  With
    // nothing to compile the header is the answer; when every input was
    // missing that is a failure, and a build tool probing with -### must
    // not read it as success.
    if (n_infiles() == static_cast<std::size_t>(intake.added_libraries)) return run_exit_status();
  }
  // Reached when no query was set and the run still has work to do, or when -v let help or version
  // fall through.
  return std::nullopt;
}

// Tests only the help flag, because a --help without -v has already printed its footer in
// answer_queries and ended there.
void print_help_footer_at_end() {
  if (intake.print_help_list) print_bug_report_footer(false);
}
