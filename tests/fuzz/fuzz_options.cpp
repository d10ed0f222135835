// Option decoding of arbitrary argument vectors.  The input is split at NUL
// bytes into elements after the program name; the first byte picks the
// language mask and whether the decoded options then go through the whole
// start-up of a run (intake, the D language driver, self specs, validation,
// multilib selection) or only through the common and target handlers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "tests/common/driver_run.h"
#include "fuzz_support.h"
#include "options/options.h"
#include "options/opts.h"

namespace {

constexpr unsigned masks[] = {class_driver, class_common, class_target, 1u, all_languages_mask,
                              class_driver | class_common | class_target | all_languages_mask};

bool known_index(unsigned index) {
  return index < cl_options_count || index == unknown_option_index || index == ignored_option_index ||
         index == program_name_index || index == input_file_index;
}

void check_records(const std::vector<cl_decoded_option>& decoded, const std::vector<const char*>& argv) {
  FUZZ_CHECK(!decoded.empty() && decoded.size() <= argv.size());
  FUZZ_CHECK(decoded[0].option_index == program_name_index);
  for (const cl_decoded_option& d : decoded) {
    FUZZ_CHECK(known_index(d.option_index));
    FUZZ_CHECK(d.typed_text != nullptr);
    FUZZ_CHECK(d.canonical_count <= 4);
    for (unsigned i = 0; i < d.canonical_count; ++i) FUZZ_CHECK(d.canonical[i] != nullptr);
    if (d.option_index == input_file_index || d.option_index == unknown_option_index)
      FUZZ_CHECK(d.argument != nullptr && d.canonical_count == 1);
  }
}

bool keep_unknown(const cl_decoded_option&) { return false; }
void ignore_wrong_lang(const cl_decoded_option&, unsigned) {}

void handle_all(const std::vector<cl_decoded_option>& decoded, unsigned mask) {
  cl_option_handlers handlers{};
  handlers.unknown_option_callback = keep_unknown;
  handlers.wrong_lang_callback = ignore_wrong_lang;
  handlers.num_handlers = 2;
  handlers.handlers[0] = {common_handle_option, class_common};
  handlers.handlers[1] = {target_handle_option, class_target};
  for (std::size_t i = 1; i < decoded.size(); ++i)
    if (decoded[i].option_index != input_file_index)
      read_cmdline_option(&global_options, &global_options_set, decoded[i], input_location, mask, &handlers,
                          global_dc);
}

// -time=FILE appends to FILE: a write the sandbox would rightly stop, and no
// decoding question.
bool writes_a_file(std::string_view element) { return element.substr(0, 5) == "-time"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_setup(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> elements;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    elements.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv = {"vornd"};
  for (const std::string& element : elements) {
    if (writes_a_file(element)) return -1;  // not added to the corpus
    argv.push_back(element.c_str());
  }

  fresh_run();
  run_guarded([&] {
    const unsigned mask = masks[choice % std::size(masks)];
    std::vector<cl_decoded_option> decoded;
    decode_cmdline_options_to_array(argv, mask, decoded);
    check_records(decoded, argv);
    if (choice & 0x80)
      start_up(argv);
    else
      handle_all(decoded, mask);
  });
  return 0;
}
