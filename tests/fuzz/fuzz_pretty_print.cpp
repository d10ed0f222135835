// The pretty printer on arbitrary format strings with a fixed list of typed
// arguments, under every wrapping and prefix rule; a malformed format is an
// internal error (a fuzz_exit here).  The first byte picks the line limit,
// the prefix rule, colour and verbatim output; the input also goes through
// identifier_to_locale.
#include <cstdint>
#include <string>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty-print.h"
#include "fuzz_support.h"

namespace {

const char long_text[] = "a longer string argument, with blanks\tand a tab, and\na newline";

void format_once(const std::string& format, unsigned choice) {
  const diag_arg args[] = {
      diag_arg("abc"),  diag_arg(42),        diag_arg(255u),  diag_arg(std::int64_t{-7}),
      diag_arg(""),     diag_arg(long_text), diag_arg(3),     diag_arg("xyz"),
      diag_arg('c'),    diag_arg(static_cast<const void*>(long_text)),
      diag_arg(std::uint64_t{1} << 40),    diag_arg(static_cast<const char*>(nullptr)),
      diag_arg("quote"), diag_arg(-1L),    diag_arg(0u),    diag_arg("%s%d"),
  };
  static const int limits[] = {0, 1, 20, 80};
  pretty_printer pp(choice & 0x10 ? "prefix: " : nullptr, limits[choice & 3]);
  pp_set_prefixing_rule(&pp, static_cast<prefixing_rule>((choice >> 2) % 3));
  pp.use_colour = (choice & 0x20) != 0;

  text_info text;
  text.format_text = format.c_str();
  text.arg_list = diag_args(args, std::size(args));
  text.saved_errno = 2;
  if (choice & 0x40) {
    pp_format_verbatim(&pp, &text);
  } else {
    pp_format(&pp, &text);
    pp_output_formatted_text(&pp);
  }
  const char* out = pp_formatted_text(&pp);
  FUZZ_CHECK(out != nullptr);
  pp_clear_output_area(&pp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_setup(argc, argv);
  global_dc->progname = "vornd";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string format(reinterpret_cast<const char*>(data) + 1, size - 1);
  diagnostic_initialize(global_dc, 0);
  run_guarded([&] {
    format_once(format.c_str(), choice);
    std::string storage;
    const std::string_view shown = identifier_to_locale(format, storage);
    for (char c : shown) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
  });
  return 0;
}
