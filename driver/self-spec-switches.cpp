// The words of a self spec become switches exactly as command-line options
// do: they are decoded against the option table and handed to the option
// handlers, except the few that only make sense saved as they are.
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec-internal.h"
#include "options/options.h"

namespace {

void save_canonical(const cl_decoded_option& decoded, bool accepted, bool recognised) {
  std::vector<std::string> args;
  for (unsigned k = 1; k < decoded.canonical_count; ++k) args.emplace_back(decoded.canonical[k]);
  save_switch(decoded.canonical[0], args, accepted, recognised);
}

// One decoded self-spec option, handled as a command-line option would be.
//
// TODO(lead): hand the option to the generic layer once it exists:
//   read_cmdline_option(&global_options, &global_options_set, &decoded,
//                       input_location, class_driver, &handlers, global_dc);
// with `handlers` filled once by set_option_handlers.  Until then the option
// is saved in canonical form the way the driver's unknown-option and
// wrong-language callbacks save it, so the specs still see it, but a driver
// option's own effect (for example -pipe's flag) is not applied.
void handle_self_spec_option(const cl_decoded_option& decoded) {
  if (decoded.canonical_count == 0) return;
  save_canonical(decoded, false, decoded.option_index != unknown_option_index);
}

}  // namespace

void add_self_spec_switches(const std::vector<std::string>& words) {
  // An empty program-name word goes first, as on a command line.
  std::vector<const char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back("");
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);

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
        handle_self_spec_option(option);
        break;
    }
  }
}
