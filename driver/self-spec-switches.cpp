// The words of a self spec become switches exactly as command-line options
// do: they are decoded against the option table and handed to the option
// handlers, except the few that only make sense saved as they are.
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec-internal.h"
#include "options/options.h"
#include "options/opts.h"

namespace {

void save_canonical(const cl_decoded_option& decoded, bool accepted, bool recognised) {
  std::vector<std::string> args;
  for (unsigned k = 1; k < decoded.canonical_count; ++k) args.emplace_back(decoded.canonical[k]);
  save_switch(decoded.canonical[0], args, accepted, recognised);
}

}  // namespace

void add_self_spec_switches(const std::vector<std::string>& words) {
  // An empty program-name word goes first, as on a command line.  The words
  // are copied to the option arena: decoded options, and what the handlers
  // keep of them (the -x language, say), point into them for the whole run.
  std::vector<const char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back("");
  for (const std::string& word : words) argv.push_back(opts_obstack.save(word));
  argv.push_back(nullptr);

  cl_option_handlers handlers{};
  set_option_handlers(&handlers);

  std::vector<cl_decoded_option> decoded;
  decode_cmdline_options_to_array(std::span<const char* const>(argv.data(), argv.size() - 1), class_driver,
                                  decoded);

  for (std::size_t j = 1; j < decoded.size(); ++j) {
    const cl_decoded_option& option = decoded[j];
    if (option.option_index == input_file_index) {
      std::string_view arg = option.argument != nullptr ? option.argument : "";
      if (arg == "-") fatal_error("spec-generated switch is just %<-%>");
      fatal_error("switch %qs does not start with %<-%>", arg);
    }
    switch (option.option_index) {
      case OPT_fcompare_debug_second:
      case OPT_fcompare_debug_eq:
      case OPT_fcompare_debug:
      case OPT_o:
        // Saved as they are: handling them again would restart compare-debug or change the output.
        save_canonical(option, false, true);
        break;
      default:
        read_cmdline_option(&global_options, &global_options_set, option, input_location, class_driver,
                            &handlers, global_dc);
        break;
    }
  }
}
