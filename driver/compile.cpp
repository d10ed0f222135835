// The first scan over the inputs, the per-input loop and the link stage.  The
// first scan decides which inputs share a compiler (and so whether one
// command may take them all); the loop runs each input's spec, compiles it a
// second time under -fcompare-debug and cleans up after the inputs that
// fail; the link stage then links whatever the loop left.
#include "driver/compile.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "driver/d-spec.h"
#include "driver/driver.h"
#include "driver/input-guard.h"
#include "driver/prefix.h"
#include "driver/spec-functions.h"
#include "driver/spec-trace.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/host.h"
#include "options/options.h"
#include "support/support.h"

compile_loop_state compile_loop;

namespace {

constexpr std::string_view compare_debug_self_spec = "%:compare-debug-self-opt()";

// The switches whose presence keeps the link command from naming the linker
// plug-in: the conditions around its "-plugin" words, outermost first.
constexpr std::string_view plugin_blockers[] = {
    "fsyntax-only", "c", "M", "MM", "E", "S", "fno-use-linker-plugin", "fno-lto",
};

bool is_linker_word(const infile& input) { return input.lang != nullptr && input.lang[0] == '*'; }

// The input's row: by its -x language when one was in force, else by suffix.
const compiler_entry* compiler_of(const infile& input) {
  return lookup_compiler(input.file_name, input.lang);
}

// Sets each input's compiler, decides whether inputs are combined and counts
// the compiler commands the inputs will give.
void first_scan() {
  spec_ctx.combine_inputs = intake.have_o || global_options.flag_wpa != nullptr;
  int counted = 0;
  int with_compiler = 0;
  // The distinct rows, for the combined case; few inputs name more than one or two.
  std::vector<const compiler_entry*> rows;
  for (std::size_t i = 0; i < intake.infiles.size(); ++i) {
    infile& input = intake.infiles[i];
    const compiler_entry* compiler = compiler_of(input);
    if (compiler != nullptr && compiler->combines_inputs == 0) spec_ctx.combine_inputs = false;

    if (counted > 0 && compiler != spec_ctx.input_file_compiler && input.lang != nullptr && !is_linker_word(input)) {
      // A second language named with -x: compiled, but not counted as the
      // scan's current compiler.
      input.compiler = compiler;
    } else if (compiler != nullptr) {
      ++counted;
      spec_ctx.input_file_compiler = compiler;
      input.compiler = compiler;
    } else {
      compile_loop.explicit_link_files[i] = true;
      input.compiler = nullptr;
    }
    if (compiler != nullptr) {
      ++with_compiler;
      bool seen = false;
      for (const compiler_entry* row : rows) seen = seen || row == compiler;
      if (!seen) rows.push_back(compiler);
    }
    input.is_compiled = false;
    input.is_preprocessed = false;
  }
  // Every input with a compiler is a compilation of its own, whatever its
  // language; combined, each compiler takes all its inputs in one command.
  compile_loop.n_compilations = spec_ctx.combine_inputs ? static_cast<int>(rows.size()) : with_compiler;
}

void clear_debug_check_dumps() {
  spec_functions.debug_check_temp_file[0].reset();
  spec_functions.debug_check_temp_file[1].reset();
}

// Makes switch set WHICH the one the specs see.
void use_debug_check_set(int which) {
  compile_loop_state& loop = compile_loop;
  vorn_assert(loop.debug_check_sets_ready);
  if (which == loop.current_debug_check_set) return;
  loop.switches_debug_check[static_cast<std::size_t>(loop.current_debug_check_set)] = std::move(intake.switches);
  intake.switches = std::move(loop.switches_debug_check[static_cast<std::size_t>(which)]);
  loop.current_debug_check_set = which;
}

// The second compilation of -fcompare-debug and the comparison of the two
// dumps.  False when the input failed.
bool compile_again_and_compare(const char* spec) {
  if (global_options.verbose_flag) inform(input_location, "recompiling with -fcompare-debug");

  intake.compare_debug = -intake.compare_debug;
  use_debug_check_set(1);
  int value = do_spec(spec);
  intake.compare_debug = -intake.compare_debug;
  use_debug_check_set(0);

  if (value < 0) {
    error("during -fcompare-debug recompilation");
    return false;
  }

  const std::array<std::optional<std::string>, 2>& dumps = spec_functions.debug_check_temp_file;
  vorn_assert(dumps[0] && dumps[1] && filename_cmp(*dumps[0], *dumps[1]) != 0);

  if (global_options.verbose_flag) inform(input_location, "comparing final insns dumps");
  return compare_files(*dumps[0], *dumps[1]) == 0;
}

// The error the failing child or spec has already reported, counted once
// more for the input, without a message of its own.
void count_failed_input() {
  delete_failure_queue();
  ++global_dc->kind_counts[kind_error];
}

void compile_one(std::size_t i) {
  spec_ctx.input_file_number = static_cast<int>(i);
  set_input(intake.infiles[i].file_name);
  // An earlier command that took all inputs of its compiler took this one.
  if (intake.infiles[i].is_compiled) return;

  spec_ctx.outfiles[i] = intake.infiles[i].file_name;
  const compiler_entry* compiler = compiler_of(intake.infiles[i]);
  spec_ctx.input_file_compiler = compiler;

  bool failed = false;
  if (compiler == nullptr) {
    compile_loop.explicit_link_files[i] = true;
  } else if (compiler->command_spec != nullptr && compiler->command_spec[0] == '#') {
    error("%s: %s compiler not installed on this system", intake.infiles[i].file_name,
          compiler->command_spec + 1);
    failed = true;
  } else {
    const char* spec = compiler->command_spec != nullptr ? compiler->command_spec : "";
    if (intake.compare_debug != 0) clear_debug_check_dumps();
    spec_trace_frame frame;
    if (spec_trace_enabled) frame.push(std::string("compile ") + (compiler->match_key != nullptr ? compiler->match_key : ""));
    int value = do_spec(spec);
    intake.infiles[i].is_compiled = true;
    if (value < 0)
      failed = true;
    else if (intake.compare_debug != 0 && spec_functions.debug_check_temp_file[0])
      failed = !compile_again_and_compare(spec);
    if (intake.compare_debug != 0) clear_debug_check_dumps();
  }

  if (failed) count_failed_input();
  // What succeeded stays for the link; only a failure removes its files.
  clear_failure_queue();
}

// Whether the link command will name the linker plug-in: the same switch
// tests that guard its "-plugin" words.
bool link_uses_plugin() {
  for (std::string_view blocker : plugin_blockers)
    if (switch_matches(blocker, false)) return false;
  return true;
}

// The linker name, the plug-in and the plug-in's driver name, for a run
// that links.
void set_linker_specs(const char* argv0) {
  if (static_spec_text(static_spec::linker) == "tallow" &&
      !find_a_file(prefixes.exec_prefixes, "tallow", access_execute, false))
    set_static_spec_text(static_spec::linker, "ld");

  if (link_uses_plugin()) {
    std::optional<std::string> plugin = find_a_file(prefixes.exec_prefixes, linker_plugin_name, access_read, false);
    if (!plugin) fatal_error("-fuse-linker-plugin, but %s not found", linker_plugin_name);
    set_static_spec_text(static_spec::linker_plugin_file, convert_white_space(std::move(*plugin)));
  }
  set_static_spec_text(static_spec::lto_vorn, convert_white_space(argv0 != nullptr ? argv0 : ""));
}

// Runs the link command when there is something to link; true when a linker ran.
bool link(const char* argv0) {
  std::size_t n_linker_inputs = 0;
  for (std::size_t i = 0; i < intake.infiles.size(); ++i)
    if (compile_loop.explicit_link_files[i] || spec_ctx.outfiles[i]) ++n_linker_inputs;
  if (n_linker_inputs == 0 || seen_error() || intake.print_subprocess_help == 2) return false;

  int executions = driver.execution_count;
  if (!intake.have_c) set_linker_specs(argv0);

  // Only the link sees where programs and libraries were searched: the
  // compilations ran before these are set.
  putenv_from_prefixes(prefixes.exec_prefixes, "COMPILER_PATH", false);
  putenv_from_prefixes(prefixes.startfile_prefixes, "LIBRARY_PATH", true);

  if (intake.print_subprocess_help == 1) {
    std::fputs("\nLinker options\n==============\n\n", stdout);
    std::fputs("Use \"-Wl,OPTION\" to pass \"OPTION\" to the linker.\n\n", stdout);
    std::fflush(stdout);
  }

  // A copy: a spec function inside may redefine the link command.
  std::string spec = spec_store.link_command_spec;
  spec_trace_frame frame;
  if (spec_trace_enabled) frame.push_spec("link_command");
  if (do_spec(spec) < 0) global_dc->kind_counts[kind_error] = 1;
  return driver.execution_count != executions;
}

void link_stage(const char* argv0) {
  // The link spec's base-name escapes refer to the first input that was
  // meant for a compiler.
  for (const infile& input : intake.infiles) {
    if (input.compiler != nullptr || (input.lang != nullptr && !is_linker_word(input))) {
      set_input(input.file_name);
      break;
    }
  }

  if (!seen_error()) {
    spec_ctx.input_file_number = static_cast<int>(intake.infiles.size());
    if (lang_specific_pre_link() != 0) ++global_dc->kind_counts[kind_error];
  }

  bool linker_ran = link(argv0);

  // Linker words (-l, -Wl, pieces) are meant for whatever links; only files
  // the user named draw the warning.
  if (linker_ran || seen_error()) return;
  for (std::size_t i = 0; i < intake.infiles.size(); ++i)
    if (compile_loop.explicit_link_files[i] && !is_linker_word(intake.infiles[i]))
      warning(0, "%s: linker input file unused because linking not done",
              spec_ctx.outfiles[i].value_or(intake.infiles[i].file_name));
}

}  // namespace

void prepare_compare_debug_switches() {
  if (intake.compare_debug == 0) return;
  compile_loop_state& loop = compile_loop;
  const bool second_only = intake.compare_debug_second;

  if (!second_only) {
    std::vector<switch_record> second = intake.switches;
    do_self_spec(compare_debug_self_spec);
    loop.switches_debug_check[0] = std::move(intake.switches);
    intake.switches = std::move(second);
  }

  // The second compilation's temporaries are never kept: its -o names a
  // scratch file whatever -save-temps says.
  int save_temps = intake.save_temps_flag;
  intake.save_temps_flag = save_temps_off;
  intake.compare_debug = -intake.compare_debug;
  do_self_spec(compare_debug_self_spec);
  intake.save_temps_flag = save_temps;

  if (!second_only) {
    intake.compare_debug = -intake.compare_debug;
    loop.switches_debug_check[1] = std::move(intake.switches);
    intake.switches = std::move(loop.switches_debug_check[0]);
    loop.switches_debug_check[0].clear();
    loop.current_debug_check_set = 0;
    loop.debug_check_sets_ready = true;
  }
}

int compare_files(const std::string& first, const std::string& second) {
  std::FILE* a = host::open_stream(first, "r");
  if (a == nullptr) {
    error("%s: could not open compare-debug file %s", spec_ctx.vorn_input_filename, first);
    return 1;
  }
  std::FILE* b = host::open_stream(second, "r");
  if (b == nullptr) {
    error("%s: could not open compare-debug file %s", spec_ctx.vorn_input_filename, second);
    std::fclose(a);
    return 1;
  }

  int result = 0;
  while (true) {
    int ca = std::getc(a);
    int cb = std::getc(b);
    if (ca != cb) {
      error("%s: -fcompare-debug failure", spec_ctx.vorn_input_filename);
      result = 1;
      break;
    }
    if (ca == EOF) break;
  }
  std::fclose(a);
  std::fclose(b);
  return result;
}

void compile_inputs(const char* argv0) {
  const std::size_t n = intake.infiles.size();
  spec_ctx.outfiles.assign(n, std::nullopt);
  compile_loop.explicit_link_files.assign(n, false);

  first_scan();
  if (intake.have_c && intake.have_o && compile_loop.n_compilations > 1)
    fatal_error("cannot specify -o with -c, -S or -E with multiple files");

  // Before the first child: an -o file that is one of the inputs would be
  // written over, or deleted when its compilation fails.
  record_run_inputs();
  check_command_line_outputs();

  for (std::size_t i = 0; i < n; ++i) compile_one(i);

  link_stage(argv0);
}

void reset_compile_loop() { compile_loop = compile_loop_state{}; }
