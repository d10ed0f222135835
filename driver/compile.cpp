// The first scan over the inputs and the per-input loop.  The first scan
// decides which inputs share a compiler (and so whether one command may take
// them all); the loop then runs each input's spec and cleans up after the
// inputs that fail.
#include "driver/compile.h"

#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "options/options.h"

compile_loop_state compile_loop;

namespace {

// The input's row: by its -x language when one was in force, else by suffix.
const compiler_entry* compiler_of(const infile& input) {
  return lookup_compiler(input.file_name, input.lang);
}

// Sets each input's compiler, counts the inputs that have one and decides
// whether inputs are combined.
void first_scan() {
  spec_ctx.combine_inputs = intake.have_o || global_options.flag_wpa != nullptr;
  int counted = 0;
  for (std::size_t i = 0; i < intake.infiles.size(); ++i) {
    infile& input = intake.infiles[i];
    const compiler_entry* compiler = compiler_of(input);
    if (compiler != nullptr && compiler->combines_inputs == 0) spec_ctx.combine_inputs = false;

    if (counted > 0 && compiler != spec_ctx.input_file_compiler && input.lang != nullptr &&
        std::string_view(input.lang) != "*") {
      // A second language named with -x: compiled, but not counted.
      input.compiler = compiler;
    } else if (compiler != nullptr) {
      ++counted;
      spec_ctx.input_file_compiler = compiler;
      input.compiler = compiler;
    } else {
      compile_loop.explicit_link_files[i] = true;
      input.compiler = nullptr;
    }
    input.is_compiled = false;
    input.is_preprocessed = false;
  }
  compile_loop.n_counted_inputs = counted;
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
    int value = do_spec(compiler->command_spec != nullptr ? compiler->command_spec : "");
    intake.infiles[i].is_compiled = true;
    failed = value < 0;
  }

  if (failed) count_failed_input();
  // What succeeded stays for the link; only a failure removes its files.
  clear_failure_queue();
}

}  // namespace

void compile_inputs() {
  const std::size_t n = intake.infiles.size();
  spec_ctx.outfiles.assign(n, std::nullopt);
  compile_loop.explicit_link_files.assign(n, false);

  first_scan();
  if (!spec_ctx.combine_inputs && intake.have_c && intake.have_o && compile_loop.n_counted_inputs > 1)
    fatal_error("cannot specify -o with -c, -S or -E with multiple files");

  for (std::size_t i = 0; i < n; ++i) compile_one(i);
}

void reset_compile_loop() { compile_loop = compile_loop_state{}; }
