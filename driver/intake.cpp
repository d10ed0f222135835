// Command-line intake: every decoded option is either acted on by the driver,
// saved as a switch for the specs to pass on, or recorded as an input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/d-spec.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/prefix.h"
#include "driver/specs.h"
#include "host/host.h"
#include "options/opts.h"
#include "vorn/config.h"

namespace {

// Saves the option in its canonical form: the first canonical string is the
// switch, the rest are its argument words.
void save_canonical(const cl_decoded_option& decoded, bool accepted, bool recognised) {
  // At least one canonical string must be present, since canonical[0] becomes the switch;
  // arguments are copied from index 1 on.
  std::vector<std::string> args;
  for (unsigned i = 1; i < decoded.canonical_count; ++i) args.emplace_back(decoded.canonical[i]);
  save_switch(decoded.canonical[0], args, accepted, recognised);
}

// Calls ADD with every piece of TEXT between commas, empty pieces included.
template <class Add>
void split_at_commas(std::string_view text, Add add) {
  // The last piece has no comma after it, so it is added before the loop ends. "a,,b" gives "a",
  // "" and "b", and an empty text gives one empty piece.
  for (;;) {
    std::size_t comma = text.find(',');
    add(text.substr(0, comma));
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

// Whether TEXT is an optional sign followed by an integer in C notation
// (decimal, 0x-hexadecimal or 0-octal) with nothing after it.
bool is_integer_suffix(std::string_view text) {
  // After the sign, the prefix picks the digit set: "+0x1f" and "017" pass, "08" fails as octal,
  // and a bare "0x" fails because it has no digits and 'x' is not octal.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  auto all_of = [&](std::string_view digits, std::string_view allowed) {
    return !digits.empty() && digits.find_first_not_of(allowed) == std::string_view::npos;
  };
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return all_of(text.substr(2), "0123456789abcdefABCDEF");
  if (text[0] == '0') return all_of(text, "01234567");
  return all_of(text, "0123456789");
}

// The file an input names: "archive@offset" names the archive when the
// archive exists.
std::string file_to_check(const std::string& name) {
  // The last '@' is the one that counts, and a name that starts with its only '@' is left whole.
  // "lib.a@0x40" gives "lib.a" if that file exists; otherwise the full spelling is checked as an
  // ordinary file name.
  std::size_t at = name.rfind('@');
  if (at == std::string::npos || at == 0 || !is_integer_suffix(std::string_view(name).substr(at + 1)))
    return name;
  std::string archive = name.substr(0, at);
  if (archive == "-" || !host::file_exists(archive)) return name;
  return archive;
}

// Records an input under the language the latest -x set. A missing file is reported and not
// recorded, and the scan goes on, so one run can report several. The full name, offset included,
// is what gets recorded, not the archive name that was checked.
void add_input_file(const std::string& name) {
  std::string checked = file_to_check(name);
  if (checked != "-" && !host::file_exists(checked)) {
    // %m prints the text for errno, so no call that could change errno may come between the
    // existence check and this line.
    error("%s: %m", checked);
    return;
  }
  add_infile(name, intake.spec_lang);
}

// A non-empty argument turns the comparison on (1) with those options. An empty or null one stores
// -1, not 0, so that process_command can tell "switched off by the user" from "not mentioned" and
// leaves the environment variable unread.
void set_compare_debug(const char* arg) {
  if (arg != nullptr && *arg != '\0') {
    intake.compare_debug = 1;
    intake.compare_debug_opt = arg;
  } else {
    intake.compare_debug = -1;
    intake.compare_debug_opt.clear();
  }
  save_switch(std::string("-fcompare-debug=") + (arg != nullptr ? arg : ""), {}, false, true);
}

// Acts on one option. Leaving the switch statement by break saves the canonical form unless save
// was cleared; cases that return early have already saved a form of their own, and falling through
// to the common save would record the switch twice.
bool driver_handle_option(vorn_options* opts, vorn_options* /*opts_set*/, const cl_decoded_option& decoded,
                          unsigned /*lang_mask*/, int /*kind*/, unsigned /*loc*/,
                          const cl_option_handlers* /*handlers*/, diagnostic_context* /*dc*/) {
  const char* arg = decoded.argument;
  std::string_view a = arg != nullptr ? arg : "";
  bool accepted = false;
  bool save = true;

  switch (decoded.option_index) {
    case OPT__hash_hash_hash:
      // This is a counter while verbose_flag is a plain setting; the option itself is not saved,
      // so no switch record of it exists for the specs.
      ++intake.verbose_only_flag;
      opts->verbose_flag = 1;
      save = false;
      break;

    case OPT__help:
      // The request is also queued for the assembler and the linker, and the option stays saved as
      // a switch. process_command later swaps the inputs for a dummy one.
      intake.print_help_list = true;
      intake.assembler_options.emplace_back("--help");
      intake.linker_options.emplace_back("--help");
      break;

    case OPT__help_eq:
      intake.print_subprocess_help = 2;
      break;

    case OPT__target_help:
      intake.print_subprocess_help = 1;
      intake.assembler_options.emplace_back("--target-help");
      intake.linker_options.emplace_back("--target-help");
      break;

    case OPT__version:
      intake.print_version = true;
      intake.assembler_options.emplace_back("--version");
      intake.linker_options.emplace_back("--version");
      break;

    case OPT_dumpspecs:
      // The spec store has to be set up before it can be printed. The exit comes straight away, so
      // options further right are not handled.
      init_spec();
      dump_specs(stdout);
      std::exit(0);

    case OPT_dumpversion:
      // The precision bounds the print by the stored length, so the text need not end in a null
      // character; printf requires that precision to be an int.
      std::printf("%.*s\n", static_cast<int>(vorn_config::version.size()), vorn_config::version.data());
      std::exit(0);

    case OPT_dumpmachine:
      std::printf("%.*s\n", static_cast<int>(vorn_config::target_machine.size()),
                  vorn_config::target_machine.data());
      std::exit(0);

    case OPT__sysroot_eq:
      driver.target_system_root = std::string(a);
      driver.target_system_root_changed = true;
      save = false;
      break;

    case OPT__no_sysroot_suffix:
    case OPT_pass_exit_codes:
    case OPT_print_file_name_eq:
    case OPT_print_multi_directory:
    case OPT_print_multi_lib:
    case OPT_print_multi_os_directory:
    case OPT_print_multiarch:
    case OPT_print_prog_name_eq:
    case OPT_print_search_dirs:
    case OPT_print_sysroot:
    case OPT_print_sysroot_headers_suffix:
    case OPT_time:
    case OPT_wrapper:
    case OPT_no_canonical_prefixes:
      // Their option-state field, already stored, is all they do.
      save = false;
      break;

    case OPT_print_libvorn_file_name:
      opts->print_file_name = "libvorn.a";
      save = false;
      break;

    case OPT_B: {
      // The empty text ends in no separator and "/." is a directory, so it
      // stands for "/": an empty prefix would look programs up relative to
      // the working directory.
      std::string dir(a);
      // A separator is added only when the text names a directory: "-Btools" becomes "tools/" if
      // tools is a directory, while "-Bcross-" stays as typed if no such directory exists.
      if ((dir.empty() || (dir.back() != '/' && dir.back() != '\\')) && is_directory(dir, false)) dir += '/';
      for (path_prefix* list : {&prefixes.exec_prefixes, &prefixes.startfile_prefixes, &prefixes.include_prefixes})
        add_prefix(*list, dir, nullptr, rank_first, 0, false);
      accepted = true;
      break;
    }

    case OPT_L:
      // Option and directory are joined into one word, so the saved switch has no argument words
      // however the user spaced them.
      save_switch(std::string("-L") + arg, {}, false, true);
      return true;

    case OPT_F:
      save_switch(std::string("-F") + arg, {}, false, true);
      return true;

    case OPT_l:
      // The language "*" marks a word for the linker, not a source file. Keeping such words in the
      // input list preserves their position among the objects, which matters because linkers
      // resolve libraries in order. Libraries added by lang_specific_driver pass through here too.
      add_infile(std::string("-l") + arg, "*");
      save = false;
      break;

    case OPT_Wl_comma:
      // Each piece becomes its own linker word: "-Wl,-z,now" records "-z" and then "now", at this
      // position among the inputs.
      split_at_commas(a, [](std::string_view piece) { add_infile(std::string(piece), "*"); });
      save = false;
      break;

    case OPT_Xlinker:
      add_infile(std::string(a), "*");
      save = false;
      break;

    case OPT_Wa_comma:
      split_at_commas(a, [](std::string_view piece) { intake.assembler_options.emplace_back(piece); });
      save = false;
      break;

    case OPT_Xassembler:
      intake.assembler_options.emplace_back(a);
      save = false;
      break;

    case OPT_Wp_comma:
      split_at_commas(a, [](std::string_view piece) { intake.preprocessor_options.emplace_back(piece); });
      save = false;
      break;

    case OPT_Xpreprocessor:
      intake.preprocessor_options.emplace_back(a);
      save = false;
      break;

    case OPT_x:
      if (a == "none") {
        intake.spec_lang = nullptr;
      } else {
        // The pointer is stored, not a copy, and later inputs share it, so the argument must live
        // as long as the input records. The input count is noted so that process_command can tell
        // whether any input followed this -x.
        intake.spec_lang = arg;
        intake.last_language_n_infiles = static_cast<int>(n_infiles());
      }
      save = false;
      break;

    case OPT_o:
      intake.have_o = true;
      // The whole output name is kept for now, and a later -o replaces it. Whether it serves as a
      // prefix depends on the -save-temps mode, which may still follow on the command line, so
      // process_command settles that after the loop.
      intake.save_temps_prefix = a;
      intake.has_save_temps_prefix = true;
      // The file name goes in as a separate argument word; check_command_line_outputs looks for
      // the text "o" and reads its first word.
      save_switch("-o", {std::string(a)}, false, true);
      return true;

    case OPT_save_temps:
      intake.save_temps_flag = keep_in_cwd;
      accepted = true;
      break;

    case OPT_save_temps_eq:
      if (a == "cwd")
        intake.save_temps_flag = keep_in_cwd;
      else if (a == "obj" || a == "object")
        intake.save_temps_flag = keep_beside_object;
      else
        fatal_error("%qs is an unknown -save-temps option", decoded.typed_text);
      break;

    case OPT_pipe:
      accepted = true;
      break;

    case OPT_specs_eq:
      intake.user_specs.emplace_back(a);
      accepted = true;
      break;

    case OPT_time_eq:
      // A repeated option closes the earlier stream first, so only the last file named stays open.
      // Opening in append mode keeps the reports already there.
      if (intake.report_times_to_file != nullptr) std::fclose(intake.report_times_to_file);
      intake.report_times_to_file = host::open_stream(arg, "a");
      // Timing is a report about the build, not part of it: a file that
      // cannot be opened (a read-only tree) costs the report, not the build,
      // and is not dropped in silence either.
      if (intake.report_times_to_file == nullptr)
        warning(0, "cannot open timing file %qs: %s", arg, xstrerror(errno));
      save = false;
      break;

    case OPT_fuse_ld_eq_kesh:
      intake.use_ld = ".kesh";
      break;

    case OPT_fuse_ld_eq_marl:
      intake.use_ld = ".marl";
      break;

    case OPT_fwpa:
      opts->flag_wpa = "";
      break;

    case OPT_fcompare_debug_second:
      intake.compare_debug_second = true;
      break;

    case OPT_fcompare_debug:
      set_compare_debug(decoded.int_value != 0 ? "-gtoggle" : "");
      return true;

    case OPT_fcompare_debug_eq:
      set_compare_debug(arg);
      return true;

    case OPT_shared_libvorn:
    case OPT_static_libvorn:
    case OPT_static_libtalafortran:
    case OPT_static_libstdc_plus_plus:
      accepted = true;
      break;

    default:
      break;
  }

  // Reached only by the cases that left by break.
  if (save) save_canonical(decoded, accepted, true);
  return true;
}

// No message is given here: the option is saved with its recognised flag, which carries the
// verdict to later stages.
bool driver_unknown_option_callback(const cl_decoded_option& decoded) {
  std::string_view text = decoded.argument != nullptr ? decoded.argument : "";
  // An unknown -Wno- warning is the compilers' business: they only complain
  // about it when they have a warning to give.
  bool recognised = text.starts_with("-Wno-") && (decoded.error_bits & err_negative) == 0;
  save_canonical(decoded, false, recognised);
  return false;
}

// An option that belongs to some language front end is passed on as a recognised switch; only
// those marked as rejected by the driver are errors here.
void driver_wrong_lang_callback(const cl_decoded_option& decoded, unsigned /*lang_mask*/) {
  const cl_option& option = cl_options[decoded.option_index];
  if (option.has(driver_rejects))
    error("unrecognized command line option %qs", decoded.typed_text);
  else
    save_canonical(decoded, false, true);
}

}  // namespace

intake_state intake;

void save_switch(const std::string& opt, const std::vector<std::string>& args, bool accepted, bool recognised) {
  switch_record& sw = intake.switches.emplace_back();
  sw.text = opt.empty() ? std::string() : opt.substr(1);
  sw.arg_words = args;
  sw.accepted = accepted;
  sw.recognised = recognised;
}

// LANG is stored as a bare pointer and must outlive the record. Null means that no language was
// forced, and a leading '*' marks a linker word, which the input guard skips.
void add_infile(const std::string& name, const char* lang) {
  infile& input = intake.infiles.emplace_back();
  input.file_name = name;
  input.lang = lang;
}

void set_option_handlers(cl_option_handlers* handlers) {
  handlers->unknown_option_callback = driver_unknown_option_callback;
  handlers->wrong_lang_callback = driver_wrong_lang_callback;
  // The count must match the entries filled in below; a new handler needs both changed.
  handlers->num_handlers = 3;
  handlers->handlers[0] = {driver_handle_option, class_driver};
  handlers->handlers[1] = {common_handle_option, class_common};
  handlers->handlers[2] = {target_handle_option, class_target};
}

// Turns the decoded command line into the intake record. The language driver rewrites the list
// first, then each option is handled in order, and only afterwards are settings that depend on
// several options resolved, because those options may come in any order.
void process_command(std::vector<cl_decoded_option>& decoded) {
  read_exec_prefix_from_environment();
  intake.switches.clear();
  intake.infiles.clear();
  // lang_specific_driver writes this count only when it rebuilds the list, so it must start at
  // zero.
  intake.added_libraries = 0;

  // The install is found from where the driver was started; with
  // -no-canonical-prefixes anywhere, without resolving links.
  bool ignore_links = false;
  // A separate scan is needed because the prefixes are relocated before any option is handled.
  for (std::size_t i = 1; i < decoded.size(); ++i)
    if (decoded[i].option_index == OPT_no_canonical_prefixes) ignore_links = true;
  relocate_install_prefixes(decoded.empty() ? nullptr : decoded[0].argument, ignore_links);

  // This must come before the handlers run, since it removes options such as -nophoboslib that
  // only it understands. It may replace the whole list, so no index or reference into DECODED
  // taken earlier may be used after it.
  lang_specific_driver(decoded, intake.added_libraries);

  register_install_prefixes();

  intake.last_language_n_infiles = -1;
  cl_option_handlers handlers{};
  set_option_handlers(&handlers);

  for (std::size_t i = 1; i < decoded.size(); ++i) {
    unsigned index = decoded[i].option_index;
    if (index == OPT_S || index == OPT_c || index == OPT_E) intake.have_c = true;
  }

  // Order matters: an input takes the language in force when it is reached. In "a.c -x d b", a.c
  // has no forced language and b gets "d". Element 0 is the program name and is skipped.
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    if (decoded[i].option_index == input_file_index) {
      add_input_file(decoded[i].argument);
      continue;
    }
    read_cmdline_option(&global_options, &global_options_set, decoded[i], input_location, class_driver,
                        &handlers, global_dc);
  }

  // Temporaries kept beside the object are named after the -o file without
  // its suffix; every other mode has no such prefix.
  if (intake.save_temps_flag == keep_beside_object && intake.has_save_temps_prefix) {
    std::string& prefix = intake.save_temps_prefix;
    std::size_t last_sep = prefix.find_last_of(host::name_rules().backslash_separates ? "/\\" : "/");
    std::size_t component = last_sep == std::string::npos ? 0 : last_sep + 1;
    std::size_t dot = prefix.rfind('.');
    // Only a dot within the last path component is cut: "out/app.o" becomes "out/app", but
    // "dir.d/app" has its dot at 3, before the component at 6, and stays whole.
    if (dot != std::string::npos && dot >= component) prefix.resize(dot);
  } else {
    intake.save_temps_prefix.clear();
    intake.has_save_temps_prefix = false;
  }

  // Data sent through a pipe leaves no intermediate file to keep, so -save-temps wins whichever
  // option came first.
  if (intake.save_temps_flag != save_temps_off && global_options.use_pipes) {
    warning(0, "-pipe ignored because -save-temps specified");
    global_options.use_pipes = 0;
  }

  // The environment is read only when the command line said nothing. A value starting with '-' is
  // taken as the options themselves (2); empty or "0" leaves the comparison off; another value
  // such as "1" selects "-gtoggle" (3). An explicit off, held as -1, becomes plain 0 here.
  if (intake.compare_debug == 0) {
    std::optional<std::string> env = host::get_env("VORN_COMPARE_DEBUG");
    if (env && !env->empty() && (*env)[0] == '-') {
      intake.compare_debug = 2;
      intake.compare_debug_opt = *env;
    } else if (env && !env->empty() && *env != "0") {
      intake.compare_debug = 3;
      intake.compare_debug_opt = "-gtoggle";
    }
  } else if (intake.compare_debug < 0) {
    intake.compare_debug = 0;
  }

  // Runs after the option loop, so --sysroot= and the -B directories have been taken in by this
  // point.
  register_standard_prefixes();

  // An unchanged count means no input came after the last -x. For "-c a.d -x c" the count is 1 at
  // the -x and still 1 here, so the warning is given.
  if (intake.spec_lang != nullptr && static_cast<int>(n_infiles()) == intake.last_language_n_infiles)
    warning(0, "%<-x %s%> after last input file has no effect", intake.spec_lang);

  // Values 2 and 3 mean the setting came from the environment and no switch was saved for it yet.
  // Saving one now gives the specs the same record as a typed option, and folding both into 1
  // leaves later code a single "on" value.
  if (intake.compare_debug == 2 || intake.compare_debug == 3) {
    save_switch("-fcompare-debug=" + intake.compare_debug_opt, {}, false, true);
    intake.compare_debug = 1;
  }

  // Help and version requests compile a dummy C input instead, so that each
  // child prints its own help or version.
  if (intake.print_help_list || intake.print_version || intake.print_subprocess_help != 0) {
    // Linker words are dropped along with the real inputs. add_infile is called directly because
    // add_input_file would report the dummy as missing, and the language is given explicitly
    // because the name has no suffix to tell it.
    intake.infiles.clear();
    add_infile("help-dummy", "c");
  }
}
