// The start-up steps in the order of the driver's own main flow, less what
// only a whole process needs (the exit hook, the signal handlers, the stack
// limit, the environment of children).
#include "tests/common/driver_run.h"

#include "diagnostics/diagnostic.h"
#include "driver/compile.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/multilib.h"
#include "driver/prefix.h"
#include "driver/spec-functions.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "driver/validate.h"
#include "exec/argv.h"
#include "options/options.h"
#include "options/params.h"

namespace {

std::optional<std::string> no_spec_file(const std::string&) { return std::nullopt; }

}  // namespace

void fresh_run() {
  opts_obstack.release();
  reset_response_files();
  reset_spec_state();
  reset_multilib_state();
  reset_compile_loop();
  reset_spec_function_state();
  set_extra_spec_functions({});
  intake = intake_state{};
  driver = driver_state{};
  driver.progname = "vornd";
  global_dc->progname = "vornd";
  diagnostic_initialize(global_dc, 0);
  reset_params();
  global_init_params();
  finish_params();
  init_options_struct(&global_options, &global_options_set);
  reset_prefixes();
  reset_spec_store();
  set_spec_file_finder(no_spec_file);
  reset_temp_registry();
}

void start_up(std::vector<const char*> argv) {
  std::vector<cl_decoded_option> decoded;
  decode_cmdline_options_to_array(argv, class_driver, decoded);
  driver_start_up(decoded);
}
