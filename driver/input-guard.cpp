// The inputs are identified by the host's notion of "the same file", not by
// spelling: "./x.d", "sub/../x.d" and a hard link to x.d all reach the file
// the user gave, and writing or deleting any of them loses it.
#include "driver/input-guard.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "host/file_identity.h"
#include "host/host.h"

namespace {

// The options whose next word names a file the tool writes: its output and
// the dependency files of the preprocessor.
constexpr std::string_view output_options[] = {"-o", "-MF", "-MD", "-MMD"};

struct guarded_input {
  std::string name;  // as the user gave it, for the message
  host::file_identity identity;
};

struct input_guard_state {
  std::vector<guarded_input> inputs;
  // The entries the signal handler may read: raised only once they are
  // complete, so a handler never walks a list being built.
  volatile std::size_t published = 0;
};

input_guard_state guard;

// Linker words (-l, -Wl, pieces) name no file of ours; "-" is standard input.
bool names_a_file(const infile& input) {
  return (input.lang == nullptr || input.lang[0] != '*') && input.file_name != "-";
}

bool identity_less(const host::file_identity& a, const host::file_identity& b) {
  return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

// A binary search over the published entries, kept sorted by identity: every
// command and every kept name asks, and a run may have thousands of inputs.
const guarded_input* find_input(const host::file_identity& identity) {
  const std::size_t n = guard.published;
  std::size_t low = 0;
  std::size_t high = n;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (identity_less(guard.inputs[mid].identity, identity))
      low = mid + 1;
    else
      high = mid;
  }
  return low < n && guard.inputs[low].identity == identity ? &guard.inputs[low] : nullptr;
}

bool is_output_option(std::string_view word) {
  for (std::string_view option : output_options)
    if (word == option) return true;
  return false;
}

}  // namespace

void record_run_inputs() {
  std::vector<guarded_input> inputs;
  for (const infile& input : intake.infiles) {
    if (!names_a_file(input)) continue;
    if (std::optional<host::file_identity> identity = host::regular_file_identity(input.file_name))
      inputs.push_back({input.file_name, *identity});
  }
  // The first of several names of one file is the one a message gives.
  std::stable_sort(inputs.begin(), inputs.end(), [](const guarded_input& a, const guarded_input& b) {
    return identity_less(a.identity, b.identity);
  });
  host::fatal_signals_held hold;
  guard.published = 0;
  guard.inputs = std::move(inputs);
  std::atomic_signal_fence(std::memory_order_release);
  guard.published = guard.inputs.size();
}

const std::string* run_input_named_by(const std::string& name) {
  std::optional<host::file_identity> identity = host::regular_file_identity(name);
  if (!identity) return nullptr;
  const guarded_input* input = find_input(*identity);
  return input != nullptr ? &input->name : nullptr;
}

bool is_run_input(const std::string& path) {
  std::optional<host::file_identity> identity = host::regular_file_identity(path);
  return identity && find_input(*identity) != nullptr;
}

void check_output_file(const std::string& output) {
  // "-" is standard output, whatever a file of that name holds.
  if (output == "-") return;
  if (const std::string* input = run_input_named_by(output))
    fatal_error("input file %qs is the same as output file", *input);
}

void check_command_line_outputs() {
  for (const switch_record& sw : intake.switches)
    if (sw.text == "o" && !sw.arg_words.empty()) check_output_file(sw.arg_words[0]);
}

void check_command_outputs(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    if (is_output_option(words[i - 1])) check_output_file(words[i]);
}

void reset_run_inputs() {
  guard.published = 0;
  guard.inputs.clear();
}
