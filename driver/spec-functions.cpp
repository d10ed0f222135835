// The spec functions, and the table that names them.  A handler's text is
// expanded again as spec text, so whatever a handler takes from outside the
// spec (an environment value, a file name, a switch's argument) goes back
// escaped: a backslash, '%', '|' or blank in it stays part of the word.
#include "driver/spec-functions.h"

#include <cstdio>
#include <regex>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/prefix.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "host/host.h"
#include "options/options.h"
#include "options/opts.h"
#include "support/support.h"

spec_function_state spec_functions;

namespace {

using args_t = std::span<const std::string>;
using result_t = std::optional<std::string>;

// A name is absolute when it starts at a root or a drive, whatever the host.
bool is_absolute(std::string_view name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }

// Text that expands back to exactly TEXT, as part of one word.
std::string escape_spec_text(std::string_view text) { return convert_white_space(std::string(text)); }

std::string escape_every_character(std::string_view text) {
  std::string escaped;
  escaped.reserve(2 * text.size());
  for (char c : text) {
    escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The words the interpreter leaves in `argbuf` for SPEC, with a word
// boundary after it; their last, or nothing.
std::optional<std::string> last_word_of(std::string_view spec) {
  do_spec_2(spec);
  do_spec_1(" ", false, nullptr);
  if (argbuf().empty()) return std::nullopt;
  return argbuf().back();
}

// ---- The handlers ----------------------------------------------------------------

// getenv(VAR SUFFIX): the value, every character escaped, then SUFFIX.
result_t getenv_spec_function(args_t args) {
  if (args.size() != 2) return std::nullopt;
  std::optional<std::string> value = host::get_env(args[0].c_str());
  if (!value) fatal_error("environment variable %qs not defined", args[0]);
  return escape_every_character(*value) + args[1];
}

// if-exists(PATH): PATH when it is absolute and readable.
result_t if_exists_spec_function(args_t args) {
  if (args.size() == 1 && is_absolute(args[0]) && host::is_readable(args[0])) return escape_spec_text(args[0]);
  return std::nullopt;
}

// if-exists-else(PATH FALLBACK): PATH when it is absolute and readable, else FALLBACK.
result_t if_exists_else_spec_function(args_t args) {
  if (args.size() != 2) return std::nullopt;
  if (is_absolute(args[0]) && host::is_readable(args[0])) return escape_spec_text(args[0]);
  return escape_spec_text(args[1]);
}

// sanitize(KIND): empty text when -fsanitize= turned that kind on.
result_t sanitize_spec_function(args_t args) {
  if (args.size() != 1) return std::nullopt;
  unsigned flags = global_options.flag_sanitize;
  const std::string& kind = args[0];
  bool on = false;
  if (kind == "address")
    on = (flags & sanitize_user_address) != 0;
  else if (kind == "kernel-address")
    on = (flags & sanitize_kernel_address) != 0;
  else if (kind == "thread")
    on = (flags & sanitize_thread) != 0;
  else if (kind == "undefined")
    on = (flags & sanitize_undefined) != 0;
  else if (kind == "leak")
    // The address and thread sanitizers bring their own leak checking.
    on = (flags & (sanitize_leak | sanitize_address | sanitize_thread)) == sanitize_leak;
  if (on) return std::string();
  return std::nullopt;
}

// replace-outfile(OLD NEW): every output OLD of the inputs becomes NEW.
result_t replace_outfile_spec_function(args_t args) {
  vorn_assert(args.size() == 2);
  for (std::optional<std::string>& outfile : spec_ctx.outfiles)
    if (outfile && filename_cmp(*outfile, args[0]) == 0) outfile = args[1];
  return std::nullopt;
}

// remove-outfile(NAME): every output NAME of the inputs is dropped from the link.
result_t remove_outfile_spec_function(args_t args) {
  vorn_assert(args.size() == 1);
  for (std::optional<std::string>& outfile : spec_ctx.outfiles)
    if (outfile && filename_cmp(*outfile, args[0]) == 0) outfile.reset();
  return std::nullopt;
}

// version-compare(OP V1 [V2] PREFIX RESULT): RESULT when the value of the
// last live switch starting with PREFIX stands to the versions as OP says.
result_t version_compare_spec_function(args_t args) {
  if (args.size() < 3) fatal_error("too few arguments to %%:version-compare");
  const std::string& comp = args[0];
  bool two_versions = comp.size() >= 2 && (comp[1] == '<' || comp[1] == '>') && comp[0] != '!';
  std::size_t n_versions = two_versions ? 2 : 1;
  if (args.size() != n_versions + 3) fatal_error("too many arguments to %%:version-compare");

  const std::string& switch_prefix = args[n_versions + 1];
  std::optional<std::string_view> value;
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    std::string_view text = intake.switches[i].text;
    if (text.starts_with(switch_prefix) && check_live_switch(i, static_cast<int>(switch_prefix.size())))
      value = text.substr(switch_prefix.size());
  }

  // Without a value both comparisons count as "lower".
  int c1 = -1;
  int c2 = -1;
  if (value) {
    c1 = compare_version_strings(*value, args[1]);
    if (two_versions) c2 = compare_version_strings(*value, args[2]);
  }

  bool result;
  if (comp == ">=")
    result = c1 >= 0;
  else if (comp == "!<")
    result = c1 >= 0 || !value;
  else if (comp == "<")
    result = c1 < 0;
  else if (comp == "!>")
    result = c1 < 0 || !value;
  else if (comp == "><")
    result = c1 >= 0 && c2 < 0;
  else if (comp == "<>")
    result = c1 < 0 || c2 >= 0;
  else
    fatal_error("unknown operator %qs in %%:version-compare", comp);
  if (!result) return std::nullopt;
  return args[n_versions + 2];
}

// include(FILE): reads FILE, found where start files are, as a spec file.
result_t include_spec_function(args_t args) {
  vorn_assert(args.size() == 1);
  std::optional<std::string> file = find_a_file(prefixes.startfile_prefixes, args[0], access_read, true);
  read_specs(file ? *file : args[0], false, false);
  return std::nullopt;
}

// find-file(NAME): NAME's full path on the startfile list, or NAME.
result_t find_file_spec_function(args_t args) {
  vorn_assert(args.size() == 1);
  return escape_spec_text(find_file(args[0]));
}

result_t find_plugindir_spec_function(args_t args) {
  vorn_assert(args.empty());
  return "-iplugindir=" + escape_spec_text(find_file("plugin"));
}

result_t print_asm_header_spec_function(args_t) {
  std::fputs("Assembler options\n=================\n\n", stdout);
  std::fputs("Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n", stdout);
  std::fflush(stdout);
  return std::nullopt;
}

// The final-insns dump of this compilation of a -fcompare-debug pair, and the
// random seed both compilations share.
result_t compare_debug_dump_opt_spec_function(args_t args) {
  if (!args.empty()) fatal_error("too many arguments to %%:compare-debug-dump-opt");
  spec_function_state& state = spec_functions;

  std::optional<std::string> name;
  result_t ret;
  std::optional<std::string> given = last_word_of("%{fdump-final-insns=*:%*}");
  if (given && *given != ".") {
    if (intake.compare_debug == 0) return std::nullopt;
    name = std::move(given);
  } else {
    if (given) {
      // "-fdump-final-insns" alone: the dump goes beside the output.
      std::optional<std::string> output = last_word_of("%{o*:%*}%{!o:%{!S:%b%O}%{S:%b.s}}");
      vorn_assert(output.has_value());
      name = *output + ".gkd";
    } else {
      if (intake.compare_debug == 0) return std::nullopt;
      name = last_word_of("%g.gkd");
      vorn_assert(name.has_value());
    }
    ret = "-fdump-final-insns=" + escape_spec_text(*name);
  }

  state.debug_check_temp_file[intake.compare_debug < 0 ? 1 : 0] = name;

  if (intake.compare_debug >= 0) {
    char seed[32];
    std::snprintf(seed, sizeof seed, "%#llx", static_cast<unsigned long long>(get_random_number()));
    state.random_seed = seed;
  }
  if (!state.random_seed.empty())
    ret = "%{!frandom-seed=*:-frandom-seed=" + state.random_seed + "} " + ret.value_or("");
  // The second compilation reuses the first one's seed, then the pair is done.
  if (intake.compare_debug < 0) state.random_seed.clear();
  return ret;
}

// The switches of the second -fcompare-debug compilation.
result_t compare_debug_self_opt_spec_function(args_t args) {
  if (!args.empty()) fatal_error("too many arguments to %%:compare-debug-self-opt");
  if (intake.compare_debug >= 0) return std::nullopt;

  std::optional<std::string> output = last_word_of("%{c|S:%{o*:%*}}");
  if (output)
    spec_functions.debug_auxbase_opt = "-auxbase-strip " + escape_spec_text(*output);
  else
    spec_functions.debug_auxbase_opt.reset();

  return "%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S -o %j "
         "%{!fcompare-debug-second:-fcompare-debug-second} " +
         intake.compare_debug_opt;
}

// compare-debug-auxbase-opt(BASE.gk): the auxiliary base name of the second compilation.
result_t compare_debug_auxbase_opt_spec_function(args_t args) {
  if (args.empty()) fatal_error("too few arguments to %%:compare-debug-auxbase-opt");
  if (args.size() != 1) fatal_error("too many arguments to %%:compare-debug-auxbase-opt");
  if (intake.compare_debug >= 0) return std::nullopt;
  std::string_view base = args[0];
  if (!base.ends_with(".gk")) fatal_error("argument to %%:compare-debug-auxbase-opt does not end in .gk");
  if (spec_functions.debug_auxbase_opt) return *spec_functions.debug_auxbase_opt;
  base.remove_suffix(3);
  return "-auxbase " + escape_spec_text(base);
}

// pass-through-libs(WORDS...): the libraries among WORDS, for the linker
// plug-in to pass on.
result_t pass_through_libs_spec_func(args_t args) {
  std::string text = " ";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view word = args[i];
    if (word.starts_with("-l")) {
      std::string_view lib = word.substr(2);
      if (lib.empty()) {
        if (++i >= args.size()) break;
        lib = args[i];
      }
      text += "-plugin-opt=-pass-through=-l";
      text += escape_spec_text(lib);
      text += ' ';
    } else if (word.size() >= 2 && word.ends_with(".a")) {
      text += "-plugin-opt=-pass-through=";
      text += escape_spec_text(word);
      text += ' ';
    }
  }
  return text;
}

// replace-extension(NAME EXT): NAME less the extension of its last
// component, then EXT.
result_t replace_extension_spec_func(args_t args) {
  if (args.size() != 2) fatal_error("too few arguments to %%:replace-extension");
  std::string_view name = args[0];
  std::size_t base = name.size();
  while (base > 0 && !is_dir_separator(name[base - 1])) --base;
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot >= base) name = name.substr(0, dot);
  std::string result(name);
  result += args[1];
  return escape_spec_text(result);
}

// rewrite_mcpu(... CPU): the assembler knows only the first processor of a
// big.LITTLE pair such as cortex-a15.cortex-a7.
result_t arm_rewrite_mcpu(args_t args) {
  vorn_assert(!args.empty());
  std::string_view cpu = args.back();
  return escape_spec_text(cpu.substr(0, cpu.find('.')));
}

constexpr spec_function_entry static_spec_functions[] = {
    {"getenv", getenv_spec_function},
    {"if-exists", if_exists_spec_function},
    {"if-exists-else", if_exists_else_spec_function},
    {"sanitize", sanitize_spec_function},
    {"replace-outfile", replace_outfile_spec_function},
    {"remove-outfile", remove_outfile_spec_function},
    {"version-compare", version_compare_spec_function},
    {"include", include_spec_function},
    {"find-file", find_file_spec_function},
    {"find-plugindir", find_plugindir_spec_function},
    {"print-asm-header", print_asm_header_spec_function},
    {"compare-debug-dump-opt", compare_debug_dump_opt_spec_function},
    {"compare-debug-self-opt", compare_debug_self_opt_spec_function},
    {"compare-debug-auxbase-opt", compare_debug_auxbase_opt_spec_function},
    {"pass-through-libs", pass_through_libs_spec_func},
    {"replace-extension", replace_extension_spec_func},
    {"rewrite_mcpu", arm_rewrite_mcpu},
};

const spec_function_entry* find_in(std::span<const spec_function_entry> table, std::string_view name) {
  for (const spec_function_entry& entry : table)
    if (entry.function_name == name) return &entry;
  return nullptr;
}

// Numbers without leading zeros: the longer one is the greater, else the
// text decides; no component can overflow.
int compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const std::regex& version_pattern() {
  static const std::regex pattern = [] {
    try {
      return std::regex("^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$", std::regex::extended | std::regex::nosubs);
    } catch (const std::regex_error&) {
      internal_error("version pattern does not compile");
    }
  }();
  return pattern;
}

void check_version(std::string_view version) {
  bool ok;
  try {
    ok = std::regex_search(version.begin(), version.end(), version_pattern());
  } catch (const std::regex_error&) {
    internal_error("matching version number %qs failed", version);
  }
  if (!ok) fatal_error("invalid version number %qs", version);
}

}  // namespace

const spec_function_entry* lookup_spec_function(std::string_view name) {
  if (const spec_function_entry* entry = find_in(static_spec_functions, name)) return entry;
  return find_in(spec_functions.extra_spec_functions, name);
}

void set_extra_spec_functions(std::span<const spec_function_entry> entries) {
  spec_functions.extra_spec_functions = entries;
}

void reset_spec_function_state() { spec_functions = spec_function_state{}; }

int compare_version_strings(std::string_view a, std::string_view b) {
  check_version(a);
  check_version(b);
  for (;;) {
    std::size_t a_end = a.find('.');
    std::size_t b_end = b.find('.');
    if (int c = compare_numbers(a.substr(0, a_end), b.substr(0, b_end))) return c;
    if (a_end == std::string_view::npos || b_end == std::string_view::npos) {
      if (a_end == b_end) return 0;
      return a_end == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

std::uint64_t get_random_number() {
  std::uint64_t value = 0;
  if (std::FILE* device = host::open_stream("/dev/urandom", "rb")) {
    std::size_t got = std::fread(&value, sizeof value, 1, device);
    std::fclose(device);
    if (got == 1 && value != 0) return value;
  }
  // Milliseconds since the epoch, wrapped to 32 bits as the seed has always
  // been, mixed with the process id.
  host::time_of_day now = host::current_time();
  std::uint32_t millis = static_cast<std::uint32_t>(now.seconds) * 1000u +
                         static_cast<std::uint32_t>(now.microseconds / 1000);
  std::int64_t wide = static_cast<std::int32_t>(millis);
  return static_cast<std::uint64_t>(wide ^ static_cast<std::int64_t>(host::process_id()));
}
