// The spec interpreter's main loop and its %-escapes.  A spec is walked one
// character at a time; characters collect in the word buffer, and a word
// boundary stores the word in `argbuf`.  Nested expansions (named specs,
// group bodies, spec-function results) share the word in progress, so one
// word can be built from pieces of several texts.
#include <algorithm>
#include <array>
#include <cstdio>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "driver/child-env.h"
#include "driver/driver.h"
#include "driver/input-guard.h"
#include "driver/intake.h"
#include "driver/multilib.h"
#include "driver/prefix.h"
#include "driver/spec-functions.h"
#include "driver/spec-internal.h"
#include "driver/spec-texts.h"
#include "driver/spec-trace.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "exec/argv.h"
#include "exec/execute.h"
#include "host/host.h"
#include "support/support.h"

spec_context spec_ctx;
interp_state interp;

namespace {

// A spec that expands itself through named specs would never end; real
// specs nest a handful of levels.
constexpr int max_named_spec_depth = 200;

// The configured (option name, value) defaults; the only entry has no name,
// so no option default applies in this configuration.
struct default_option {
  const char* name;
  const char* value;
};
constexpr default_option configure_default_options[] = {{nullptr, nullptr}};

// The characters the main loop acts on; the rest are text.
constexpr std::array<bool, 256> active_chars = [] {
  std::array<bool, 256> active{};
  for (unsigned char c : std::string_view("\n| \t\\%")) active[c] = true;
  return active;
}();

bool is_active_char(char c) { return active_chars[static_cast<unsigned char>(c)]; }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_suffix_char(char c) { return c == '.' || is_ascii_alnum(c); }

void clear_marks() {
  interp.delete_this_arg = 0;
  interp.this_is_output_file = false;
  interp.this_is_library_file = false;
  interp.this_is_linker_script = false;
}

void append_text(std::string_view text) {
  if (spec_trace_enabled && interp.word.empty()) spec_trace_word_piece();
  interp.word.append(text);
}
void start_word_with(std::string_view text) {
  if (spec_trace_enabled && interp.word.empty()) spec_trace_word_piece();
  interp.word.append(text);
  interp.arg_going = true;
}

// The expansion of " ": ends the word in progress and clears the marks.
void word_boundary() { do_spec_1(" ", false, nullptr); }

bool save_temps_prefix_set() { return intake.has_save_temps_prefix && !intake.save_temps_prefix.empty(); }

std::string_view input_base_without_suffix() {
  return spec_ctx.input_basename().substr(0, spec_ctx.basename_length);
}

std::optional<std::string>& outfile_slot(int index) {
  // The link stage's input number is one past the last input; an output
  // marked there still gets a slot instead of writing past the list.
  if (index < 0) index = 0;
  if (static_cast<std::size_t>(index) >= spec_ctx.outfiles.size()) spec_ctx.outfiles.resize(index + 1);
  return spec_ctx.outfiles[index];
}

// Runs the complete command in `argbuf`.
int execute_argbuf() {
  vorn_assert(interp.processing_spec_function == 0);
  // A row may spell an output from the input's own name (a kept "%b.i" for
  // an input foo.i): such a command would write over what it reads.
  check_command_outputs(interp.argbuf);
  execute_settings settings;
  settings.verbose = global_options.verbose_flag;
  settings.verbose_only = intake.verbose_only_flag > 0;
  settings.print_help_list = intake.print_help_list;
  if (global_options.wrapper_string != nullptr) settings.wrapper = global_options.wrapper_string;
  settings.find_program = [](const std::string& program) {
    return find_a_file(prefixes.exec_prefixes, program, access_execute, false);
  };
  settings.report_times = global_options.report_times != 0;
  settings.report_times_to_file = intake.report_times_to_file;
  settings.progname = driver.progname;
  settings.temp_base = interp.temp_filename;
  execute_counters counters{driver.execution_count, driver.greatest_status};
  int result = execute(interp.argbuf, settings, counters);
  if (spec_trace_enabled) spec_trace_command(interp.argbuf);
  driver.execution_count = counters.execution_count;
  driver.greatest_status = counters.greatest_status;
  return result;
}

// Writes NAMES to a new temporary response file and adds the word "@" + its
// path; the file goes when the run ends unless temporaries are kept.
void create_at_file(const std::vector<std::string>& names) {
  std::string path = ::create_at_file(names, [](const std::string& file) {
    if (intake.save_temps_flag == save_temps_off) record_temp_file(file, true, true);
  });
  store_arg("@" + path, false, false);
}

// Inputs that the current compiler takes when a combining spec names them all.
bool compile_input_file_p(const infile& input) {
  return (input.lang == nullptr || input.lang[0] != '*') && input.compiler == spec_ctx.input_file_compiler;
}

// Expands STABLE, the unchanging copy of a text: a spec function inside
// may redefine the spec being expanded, and the walk must go on over the
// text it began.
int expand_stable(spec_text& stable) {
  stable.note_expansion();
  spec_text* outer = interp.walking;
  interp.walking = &stable;
  int value = do_spec_1(stable.view(), false, nullptr);
  interp.walking = outer;
  return value;
}

int expand_stable_text(std::string_view text) { return expand_stable(stable_spec_text(text)); }

int expand_spec_text(spec_text& stable, std::string_view name) {
  if (interp.named_spec_depth >= max_named_spec_depth)
    fatal_error("spec %qs nests more than %d levels deep: it expands itself", name, max_named_spec_depth);
  ++interp.named_spec_depth;
  spec_trace_frame frame;
  if (spec_trace_enabled) frame.push_spec(name);
  int value = expand_stable(stable);
  --interp.named_spec_depth;
  return value;
}

int expand_spec_text(std::string_view text, std::string_view name) {
  return expand_spec_text(stable_spec_text(text), name);
}

// %(name) and the letter escapes: an unknown name expands to nothing.
// NAME_STAYS: the name's characters stay where they are for the run, so
// what the store answered is kept by their place; a known name keeps its
// entry for the store's life, and an unknown one is asked again, as a
// spec file read meanwhile may define it.
int expand_named_spec(std::string_view name, bool name_stays) {
  if (!name_stays) {
    const std::string* text = lookup_spec_text(name);
    if (text == nullptr) return 0;
    return expand_spec_text(*text, name);
  }
  interp_state::named_spec& known = interp.named_specs[name.data()];
  // The place is a text's: once the texts were forgotten, another text may
  // stand there.
  if (known.text == nullptr || known.name_length != name.size() || known.store_generation != spec_store.generation ||
      known.texts_generation != spec_texts_generation()) {
    known = {};
    known.text = lookup_spec_text(name);
    if (known.text == nullptr) return 0;
    known.name_length = name.size();
    known.store_generation = spec_store.generation;
    known.texts_generation = spec_texts_generation();
  }
  // The text last expanded, unless the spec was redefined since.
  if (known.stable == nullptr || known.stable->view() != *known.text) known.stable = &stable_spec_text(*known.text);
  return expand_spec_text(*known.stable, name);
}

// The -L / -isystem words for one candidate directory of a search list.
struct spec_path_request {
  std::string_view flag_text;
  std::string_view subdir;
  bool split_word;
};

void spec_path(const std::string& dir, const spec_path_request& request) {
  std::string path = dir;
  path += request.subdir;
  if (!is_directory(path, true)) return;
  do_spec_1(request.flag_text, true, nullptr);
  if (request.split_word) word_boundary();
  std::string_view shown = path;
  if (request.subdir.empty() && !shown.empty() && (shown.back() == '/' || shown.back() == '\\'))
    shown.remove_suffix(1);
  do_spec_1(shown, true, nullptr);
  word_boundary();
}

void spec_path_walk(const path_prefix& paths, bool do_multi, const spec_path_request& request) {
  for_each_path(paths, do_multi, request.subdir.size(), [&](std::string& dir) -> std::optional<std::string> {
    spec_path(dir, request);
    return std::nullopt;
  });
}

void option_and_value(std::string_view option, std::string_view value) {
  do_spec_1(option, true, nullptr);
  word_boundary();
  do_spec_1(value, true, nullptr);
  word_boundary();
}

// %I: the multilib, prefix and sysroot words, then the include directories.
void include_words() {
  if (multilibs.multilib_dir) option_and_value("-imultilib", *multilibs.multilib_dir);
  if (multilibs.multiarch_dir) option_and_value("-imultiarch", *multilibs.multiarch_dir);
  if (prefixes.vorn_exec_prefix) option_and_value("-iprefix", *prefixes.vorn_exec_prefix);
  if (driver.target_system_root_changed ||
      (driver.target_system_root && driver.target_sysroot_hdrs_suffix)) {
    std::string root = driver.target_system_root.value_or("");
    if (driver.target_sysroot_hdrs_suffix) root += *driver.target_sysroot_hdrs_suffix;
    option_and_value("-isysroot", root);
  }

  spec_path_walk(prefixes.include_prefixes, false, {"-isystem", "include", true});
  std::string fixed = "include-fixed";
  const std::string* hdrs_suffix_spec = lookup_spec_text("sysroot_hdrs_suffix_spec");
  if (hdrs_suffix_spec != nullptr && !hdrs_suffix_spec->empty()) {
    fixed += '/';
    fixed += multilibs.multilib_dir.value_or("");
  }
  spec_path_walk(prefixes.include_prefixes, false, {"-isystem", fixed, true});
}

// %i: the current input, or every input of the current compiler when inputs are combined.
void input_words() {
  if (!spec_ctx.combine_inputs) {
    start_word_with(spec_ctx.vorn_input_filename);
    return;
  }
  std::vector<std::string> names;
  for (infile& input : intake.infiles) {
    if (!compile_input_file_p(input)) continue;
    names.push_back(input.file_name);
    input.is_compiled = true;
  }
  if (driver.at_file_supplied) {
    create_at_file(names);
    return;
  }
  for (const std::string& name : names) store_arg(name, false, false);
}

// %o: every output the link gets.
void output_words() {
  std::vector<std::string> names;
  names.reserve(std::min(intake.infiles.size(), spec_ctx.outfiles.size()));
  for (std::size_t i = 0; i < intake.infiles.size() && i < spec_ctx.outfiles.size(); ++i)
    if (spec_ctx.outfiles[i]) names.push_back(*spec_ctx.outfiles[i]);
  if (driver.at_file_supplied) {
    create_at_file(names);
    return;
  }
  for (const std::string& name : names) store_arg(name, false, false);
}

// The suffix of %|, %m and the temporary-name escapes: dots, letters and
// digits; with a following %O, that run plus ".o".  POS moves past it.
std::string read_temp_suffix(std::string_view spec, std::size_t& pos, bool check_after_object) {
  std::size_t start = pos;
  while (pos < spec.size() && is_suffix_char(spec[pos])) ++pos;
  std::string suffix(spec.substr(start, pos - start));
  if (spec.substr(pos).starts_with("%O")) {
    pos += 2;
    suffix += ".o";
    if (check_after_object && pos < spec.size() && is_suffix_char(spec[pos]))
      fatal_error("spec %qs has invalid %<%%0%c%>", spec, spec[pos]);
  }
  return suffix;
}

// Whether NAME is an input of the run: the current one, spelled alike or
// resolving to it, or the same file as any input (a kept name of one input
// can be another input: x.s beside x.d).
bool names_an_input(const std::string& name) {
  const std::string& current = spec_ctx.vorn_input_filename;
  return filename_cmp(name, current) == 0 || filename_cmp(lrealpath(name), lrealpath(current)) == 0 ||
         is_run_input(name);
}

// The character that follows an escape, for a message: nothing at the end of
// the text rather than a NUL byte.
std::string shown_char(std::string_view spec, std::size_t pos) {
  return pos < spec.size() ? std::string(1, spec[pos]) : std::string();
}

void use_kept_name(const std::string& name) {
  interp.temp_filename = name;
  start_word_with(name);
  interp.delete_this_arg = 0;
}

// %g, %u, %U, %j (and %|, %m without -pipe).
void temp_name_word(char escape, std::string_view spec, std::size_t& pos) {
  std::string suffix = read_temp_suffix(spec, pos, true);
  if (intake.compare_debug < 0) suffix.insert(0, ".gk");

  // A kept name, beside the output or beside the input, but never an input
  // of the run: a tool told to write there would destroy what it or a later
  // command reads.  Such a name falls back to a real temporary file.
  if (save_temps_prefix_set() || intake.save_temps_flag != save_temps_off) {
    std::string kept = save_temps_prefix_set() ? intake.save_temps_prefix + suffix
                                               : std::string(input_base_without_suffix()) + suffix;
    if (!names_an_input(kept)) {
      use_kept_name(kept);
      return;
    }
  }

  bool unique = escape == 'u' || escape == 'U' || escape == 'j';
  temp_name_entry* entry = nullptr;
  for (auto it = interp.temp_names.rbegin(); it != interp.temp_names.rend(); ++it) {
    if (it->suffix == suffix && it->unique == unique) {
      entry = &*it;
      break;
    }
  }
  if (entry == nullptr || escape == 'u' || escape == 'j') {
    if (entry == nullptr) entry = &interp.temp_names.emplace_back();
    entry->suffix = suffix;
    entry->unique = unique;
    // Registered the moment it exists: the word it goes into may carry
    // other text around it, or never be stored at all when the expansion
    // stops first, and the file must go either way; an interrupt must not
    // fall in between either.
    {
      host::fatal_signals_held hold;
      entry->path = make_temp_file(suffix.c_str());
      record_temp_file(entry->path, true, false);
    }
    interp.temp_filename = entry->path;
  }
  start_word_with(entry->path);
  interp.delete_this_arg = 1;
}

// Whether the null device can stand in for an output nobody reads.
bool null_device_usable() {
  std::string device(host::null_device());
  if (!host::file_exists(device) || host::is_directory(device)) return false;
  std::FILE* file = host::open_stream(device, "a");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// %< and %>: the switches named are never given to a command again.
void suppress_switches(std::string_view name, bool keep_in_collect) {
  bool wildcard = !name.empty() && name.back() == '*';
  if (wildcard) name.remove_suffix(1);
  int bits = st_suppressed | (keep_in_collect ? st_keep_in_collect : 0);
  for (switch_record& sw : intake.switches) {
    bool match = wildcard ? std::string_view(sw.text).starts_with(name) : sw.text == name;
    if (!match) continue;
    if (spec_trace_enabled)
      spec_trace_suppressed(static_cast<std::size_t>(&sw - intake.switches.data()),
                            std::string(name) + (wildcard ? "*" : ""));
    sw.state |= bits;
    note_switch_change();
    if (sw.recognised) sw.accepted = true;
  }
}

std::string_view rest_of_line(std::string_view spec, std::size_t& pos) {
  std::size_t end = spec.find('\n', pos);
  if (end == std::string_view::npos) end = spec.size();
  std::string_view text = spec.substr(pos, end - pos);
  pos = end;
  return text;
}

// The stops are one or two characters; a library search per character of
// the spec would cost more than the look at it.
std::size_t find_any_of(std::string_view spec, std::size_t pos, std::string_view stops) {
  auto is_stop = [&](char c) {
    for (char stop : stops)
      if (c == stop) return true;
    return false;
  };
  while (pos < spec.size() && !is_stop(spec[pos])) ++pos;
  return pos;
}

struct escape_outcome {
  bool stop = false;  // do_spec_1 returns VALUE at once
  int value = 0;
};

escape_outcome stop_with(int value) { return {true, value}; }

// The escape after a '%'; POS is at the escape character and moves past
// whatever the escape consumes.
escape_outcome do_escape(std::string_view spec, std::size_t& pos, const std::string* matched_tail) {
  if (pos >= spec.size()) fatal_error("spec %qs invalid", spec);
  char c = spec[pos++];
  switch (c) {
    case 'b':
    case 'B':
      if (save_temps_prefix_set())
        append_text(intake.save_temps_prefix);
      else
        append_text(spec_ctx.input_basename().substr(
            0, c == 'b' ? spec_ctx.basename_length : spec_ctx.suffixed_basename_length));
      if (intake.compare_debug < 0) append_text(".gk");
      interp.arg_going = true;
      break;

    case 'd':
      interp.delete_this_arg = 2;
      break;

    case 'D':
      spec_path_walk(prefixes.startfile_prefixes, true, {"-L", "", false});
      break;

    case 'e': {
      std::string_view text = rest_of_line(spec, pos);
      error("%s", text);
      return stop_with(-1);
    }

    case 'n': {
      std::string_view text = rest_of_line(spec, pos);
      inform(input_location, "%s", text);
      if (pos < spec.size()) ++pos;
      break;
    }

    case 'j':
      if (intake.save_temps_flag == save_temps_off && null_device_usable()) {
        start_word_with(host::null_device());
        interp.delete_this_arg = 0;
        break;
      }
      temp_name_word(c, spec, pos);
      break;

    case '|':
    case 'm':
      if (global_options.use_pipes) {
        // The tool reads or writes a pipe: no file, and the suffix is dropped.
        read_temp_suffix(spec, pos, false);
        if (c == '|') {
          start_word_with("-");
          interp.delete_this_arg = 0;
        }
        break;
      }
      temp_name_word(c, spec, pos);
      break;

    case 'g':
    case 'u':
    case 'U':
      temp_name_word(c, spec, pos);
      break;

    case 'i':
      input_words();
      break;

    case 'I':
      include_words();
      break;

    case 'M':
      append_text(multilibs.multilib_os_dir ? std::string_view(*multilibs.multilib_os_dir) : ".");
      break;

    case 'o': {
      spec_trace_frame frame;
      if (spec_trace_enabled) frame.push("%o");
      output_words();
      break;
    }

    case 'O':
      start_word_with(".o");
      break;

    case 'R':
      if (driver.target_system_root) {
        append_text(*driver.target_system_root);
        if (driver.target_sysroot_suffix) append_text(*driver.target_sysroot_suffix);
      }
      break;

    case 's':
      interp.this_is_library_file = true;
      break;

    case 'T':
      interp.this_is_linker_script = true;
      break;

    case 'V':
      outfile_slot(spec_ctx.input_file_number).reset();
      break;

    case 'w':
      interp.this_is_output_file = true;
      break;

    case 'W': {
      if (char_at(spec, pos) != '{') fatal_error("spec %qs has invalid %<%%W%s%>", spec, shown_char(spec, pos));
      std::size_t before = interp.argbuf.size();
      std::optional<std::size_t> after = handle_braces(spec, pos + 1);
      if (!after) return stop_with(-1);
      pos = *after;
      end_going_arg();
      // The group's output is this input's product: gone if the input fails.
      if (interp.argbuf.size() > before) record_temp_file(interp.argbuf.back(), false, true);
      break;
    }

    case 'x': {
      if (char_at(spec, pos) != '{') fatal_error("spec %qs has invalid %<%%x%s%>", spec, shown_char(spec, pos));
      std::size_t close = spec.find('}', pos + 1);
      if (close == std::string_view::npos) fatal_error("spec %qs invalid", spec);
      std::string option(spec.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      for (const std::string& existing : intake.linker_options)
        if (existing == option) return stop_with(0);
      intake.linker_options.push_back(std::move(option));
      break;
    }

    case 'X':
      do_specs_vec(intake.linker_options);
      break;
    case 'Y':
      do_specs_vec(intake.assembler_options);
      break;
    case 'Z':
      do_specs_vec(intake.preprocessor_options);
      break;

    case '1':
    case '2':
    case 'a':
    case 'A':
    case 'C':
    case 'E':
    case 'G':
    case 'l':
    case 'L':
    case 'S': {
      const compiler_entry* compiler = spec_ctx.input_file_compiler;
      if (c == 'C' && compiler != nullptr && compiler->cpp_spec_override != nullptr) {
        if (int value = expand_spec_text(compiler->cpp_spec_override, "cpp")) return stop_with(value);
        break;
      }
      static constexpr std::pair<char, std::string_view> letter_specs[] = {
          {'1', "brek"},    {'2', "brekplus"}, {'a', "asm"},  {'A', "asm_final"}, {'C', "cpp"},
          {'E', "endfile"}, {'G', "libvorn"},  {'l', "link"}, {'L', "lib"},       {'S', "startfile"},
      };
      for (const auto& [letter, name] : letter_specs)
        if (letter == c)
          if (int value = expand_named_spec(name, true)) return stop_with(value);
      break;
    }

    case '(': {
      std::size_t close = find_any_of(spec, pos, ")");
      std::string_view name = spec.substr(pos, close - pos);
      pos = close < spec.size() ? close + 1 : close;
      const bool name_stays = interp.walking != nullptr && interp.walking->contains(name);
      if (int value = expand_named_spec(name, name_stays)) return stop_with(value);
      break;
    }

    case '{': {
      std::optional<std::size_t> after = handle_braces(spec, pos);
      if (!after) return stop_with(-1);
      pos = *after;
      break;
    }

    case ':': {
      std::optional<std::size_t> after = handle_spec_function(spec, pos, nullptr);
      if (!after) return stop_with(-1);
      pos = *after;
      break;
    }

    case '%':
      append_text("%");
      break;

    case '.': {
      std::size_t end = find_any_of(spec, pos, " %");
      interp.suffix_subst = "." + std::string(spec.substr(pos, end - pos));
      pos = end;
      break;
    }

    case '*':
      if (matched_tail == nullptr) {
        error("spec failure: %<%%*%> has not been initialized by pattern match");
        break;
      }
      if (!matched_tail->empty()) do_spec_1(*matched_tail, true, nullptr);
      if (pos >= spec.size() || spec[pos] == '}') word_boundary();
      break;

    case '<':
    case '>': {
      std::size_t end = find_any_of(spec, pos, " \t");
      suppress_switches(spec.substr(pos, end - pos), c == '>');
      pos = end;
      break;
    }

    default:
      error("spec failure: unrecognized spec option %qc", c);
      break;
  }
  return {};
}

// Runs the spec function NAME on the words of ARGS, with the interpreter's
// context set aside: the caller's word in progress continues afterwards.
std::optional<std::string> eval_spec_function(std::string_view name, std::string_view args) {
  const spec_function_entry* entry = lookup_spec_function(name);
  if (entry == nullptr) fatal_error("unknown spec function %qs", name);

  std::vector<std::string> saved_argbuf = std::move(interp.argbuf);
  std::string saved_word = std::move(interp.word);
  bool saved_arg_going = interp.arg_going;
  int saved_delete_this_arg = interp.delete_this_arg;
  bool saved_output = interp.this_is_output_file;
  bool saved_library = interp.this_is_library_file;
  bool saved_script = interp.this_is_linker_script;
  std::optional<std::string> saved_suffix_subst = std::move(interp.suffix_subst);
  spec_trace_words_aside trace_aside;

  alloc_args();
  interp.word.clear();
  if (do_spec_2(args) < 0) fatal_error("error in args to spec function %qs", name);
  // The words move out first: a handler that expands specs of its own
  // refills `argbuf` while it still reads its arguments.
  std::vector<std::string> words = std::move(interp.argbuf);
  interp.argbuf.clear();
  std::optional<std::string> result = entry->handler(words);
  if (spec_trace_enabled) spec_trace_function(name, words, result);

  interp.argbuf = std::move(saved_argbuf);
  interp.word = std::move(saved_word);
  interp.arg_going = saved_arg_going;
  interp.delete_this_arg = saved_delete_this_arg;
  interp.this_is_output_file = saved_output;
  interp.this_is_library_file = saved_library;
  interp.this_is_linker_script = saved_script;
  interp.suffix_subst = std::move(saved_suffix_subst);
  return result;
}

}  // namespace

// ---- The current input -------------------------------------------------------------

void set_input(std::string_view filename) {
  spec_ctx.have_input = true;
  spec_ctx.vorn_input_filename.assign(filename);
  const std::string& name = spec_ctx.vorn_input_filename;
  std::string_view base = lbasename(name);
  spec_ctx.basename_start = static_cast<std::size_t>(base.data() - name.data());
  spec_ctx.suffixed_basename_length = base.size();
  spec_ctx.basename_length = base.size();
  spec_ctx.input_suffix.clear();
  // A leading '.' (as in .profile) starts no suffix.
  for (std::size_t i = base.size(); i-- > 1;) {
    if (base[i] == '.') {
      spec_ctx.basename_length = i;
      spec_ctx.input_suffix.assign(base.substr(i + 1));
      break;
    }
  }
  spec_ctx.input_stat_set = false;
}

// ---- Words ------------------------------------------------------------------------------

void alloc_args() {
  if (spec_trace_enabled) spec_trace_clear_words();
  interp.argbuf.clear();
  interp.argbuf.reserve(10);
}

void clear_args() {
  if (spec_trace_enabled) spec_trace_clear_words();
  interp.argbuf.clear();
}

const std::vector<std::string>& argbuf() { return interp.argbuf; }

namespace {

void store_word(std::string word, bool delete_always, bool delete_failure) {
  interp.argbuf.push_back(std::move(word));
  if (spec_trace_enabled) spec_trace_store_word();
  if (!delete_always && !delete_failure) return;
  // "-plugin-opt=-fresolution=" + a temporary name: only the name is a file.
  std::string_view file = interp.argbuf.back();
  if (!file.empty() && file[0] == '-') {
    std::size_t equals = file.rfind('=');
    if (equals != std::string_view::npos) file.remove_prefix(equals + 1);
  }
  record_temp_file(std::string(file), delete_always, delete_failure);
}

}  // namespace

void store_arg(const std::string& word, bool delete_always, bool delete_failure) {
  store_word(word, delete_always, delete_failure);
}

void end_going_arg() {
  if (!interp.arg_going) return;
  // A copy, so that the buffer stays for the words to come.
  std::string string = interp.word;
  interp.word.clear();
  if (interp.this_is_library_file) string = find_file(string);
  if (interp.this_is_linker_script) {
    std::optional<std::string> full = find_a_file(prefixes.startfile_prefixes, string, access_read, true);
    if (!full) {
      error("unable to locate default linker script %qs in the library search paths", string);
      interp.arg_going = false;
      return;
    }
    store_arg("--script", false, false);
    string = std::move(*full);
  }
  if (interp.this_is_output_file) outfile_slot(spec_ctx.input_file_number) = string;
  store_word(std::move(string), interp.delete_this_arg != 0, interp.this_is_output_file);
  interp.arg_going = false;
}

std::string convert_white_space(std::string s) {
  // Blanks would split the text into words; '%' would start an escape, '\\'
  // would swallow the character after it, '|' would start a pipeline word
  // and a newline would end the command.  A directory called "100%" or
  // "Program Files" must come out as it went in.
  constexpr std::string_view active = " \t\n%\\|";
  if (s.find_first_of(active) == std::string::npos) return s;
  std::string escaped;
  escaped.reserve(s.size() + 8);
  for (char c : s) {
    if (active.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// ---- Expansion -----------------------------------------------------------------------

int do_spec_1(std::string_view spec, bool literal, const std::string* matched_tail) {
  if (literal && spec.empty()) interp.arg_going = true;

  std::size_t pos = 0;
  for (;;) {
    if (pos >= spec.size()) {
      // A spec function's arguments end with the text.
      if (interp.processing_spec_function != 0) end_going_arg();
      return 0;
    }
    if (literal) {
      if (spec_trace_enabled && interp.word.empty()) spec_trace_word_piece();
      interp.word.append(spec.substr(pos));
      interp.arg_going = true;
      pos = spec.size();
      continue;
    }
    char c = spec[pos++];
    switch (c) {
      case '\n': {
        end_going_arg();
        std::vector<std::string>& words = interp.argbuf;
        if (!words.empty() && words.back() == "|") {
          // With -pipe the next line is the next command of the pipeline.
          if (global_options.use_pipes) continue;
          words.pop_back();
        }
        set_collect_vorn_options();
        if (!words.empty())
          if (int value = execute_argbuf()) return value;
        clear_args();
        interp.arg_going = false;
        clear_marks();
        break;
      }

      case '|':
        end_going_arg();
        start_word_with("|");
        break;

      case ' ':
      case '\t':
        end_going_arg();
        clear_marks();
        break;

      case '\\':
        if (pos < spec.size()) start_word_with(spec.substr(pos++, 1));
        break;

      case '%': {
        // Groups are most of the escapes of every spec.
        if (pos < spec.size() && spec[pos] == '{') {
          std::optional<std::size_t> after = handle_braces(spec, pos + 1);
          if (!after) return -1;
          pos = *after;
          break;
        }
        escape_outcome outcome = do_escape(spec, pos, matched_tail);
        if (outcome.stop) return outcome.value;
        break;
      }

      default: {
        // The characters up to the next one that means something go in at once.
        std::size_t end = pos;
        while (end < spec.size() && !is_active_char(spec[end])) ++end;
        if (spec_trace_enabled && interp.word.empty()) spec_trace_word_piece();
        interp.word.append(spec.substr(pos - 1, end - pos + 1));
        interp.arg_going = true;
        pos = end;
        break;
      }
    }
  }
}

int do_spec_2(std::string_view spec) {
  clear_args();
  interp.word.clear();
  interp.arg_going = false;
  clear_marks();
  interp.suffix_subst.reset();
  int result = expand_stable_text(spec);
  end_going_arg();
  return result;
}

int do_spec(std::string_view spec) {
  int value = do_spec_2(spec);
  if (value != 0) return value;
  if (!interp.argbuf.empty() && interp.argbuf.back() == "|") interp.argbuf.pop_back();
  set_collect_vorn_options();
  if (!interp.argbuf.empty()) return execute_argbuf();
  return 0;
}

void do_specs_vec(const std::vector<std::string>& vec) {
  for (const std::string& text : vec) {
    do_spec_1(text, true, nullptr);
    word_boundary();
  }
}

void do_self_spec(std::string_view spec) {
  do_spec_2(spec);
  word_boundary();

  // A switch the self spec removed stays removed for every later test.
  for (switch_record& sw : intake.switches)
    if (sw.state & st_suppressed) {
      sw.state |= st_suppressed_sticky;
      note_switch_change();
    }

  if (interp.argbuf.empty()) return;
  std::vector<std::string> words = interp.argbuf;
  add_self_spec_switches(words);
}

void do_option_spec(std::string_view option_name, std::string_view spec) {
  for (const default_option& option : configure_default_options) {
    if (option.name == nullptr || option_name != option.name) continue;
    std::string text(spec);
    std::string_view value = option.value;
    for (std::size_t at = text.find("%(VALUE)"); at != std::string::npos; at = text.find("%(VALUE)", at + value.size()))
      text.replace(at, 8, value);
    do_self_spec(text);
  }
}

// ---- Spec functions ------------------------------------------------------------------------

std::optional<std::size_t> handle_spec_function(std::string_view text, std::size_t pos, bool* returned_text) {
  ++interp.processing_spec_function;

  std::size_t open = pos;
  for (; open < text.size() && text[open] != '('; ++open) {
    char c = text[open];
    if (!is_ascii_alnum(c) && c != '-' && c != '_') fatal_error("malformed spec function name");
  }
  if (open >= text.size()) fatal_error("no arguments for spec function");
  std::string name(text.substr(pos, open - pos));

  std::size_t close = open + 1;
  for (int depth = 1; close < text.size(); ++close) {
    if (text[close] == '(') ++depth;
    if (text[close] == ')' && --depth == 0) break;
  }
  if (close >= text.size()) fatal_error("malformed spec function arguments");
  std::string args(text.substr(open + 1, close - open - 1));

  std::optional<std::string> result = eval_spec_function(name, args);
  spec_trace_frame frame;
  if (spec_trace_enabled) frame.push(spec_trace_take_function());
  if (result && do_spec_1(*result, false, nullptr) < 0) {
    --interp.processing_spec_function;
    return std::nullopt;
  }
  if (returned_text != nullptr) *returned_text = result.has_value();
  --interp.processing_spec_function;
  return close + 1;
}

int processing_spec_function() { return interp.processing_spec_function; }

// ---- Temporary names and state -------------------------------------------------------------

const std::vector<temp_name_entry>& temp_names() { return interp.temp_names; }

const std::string& temp_filename() { return interp.temp_filename; }

void reset_spec_state() {
  interp = interp_state{};
  spec_ctx = spec_context{};
  reset_spec_texts();
}
