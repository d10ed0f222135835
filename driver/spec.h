// The spec interpreter: expands spec strings into argument words in `argbuf`,
// hands each finished command to command execution.  Owns the interpreter state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct compiler_entry;

// ---- What the rest of the run tells the interpreter ----------------------------
//
// The compile loop sets the current input and the output list; start-up sets
// the options and directories it settles.  The interpreter only reads these,
// except `outfiles`, which %w and %V rewrite.
struct spec_context {
  // The current input (set_input).
  bool have_input = false;
  std::string vorn_input_filename;
  std::size_t basename_start = 0;            // where the name without its directory begins
  std::size_t basename_length = 0;           // that name without its suffix
  std::size_t suffixed_basename_length = 0;  // that name with its suffix
  std::string input_suffix;                  // after the base name's last '.', or empty
  bool input_stat_set = false;
  int input_file_number = 0;
  const compiler_entry* input_file_compiler = nullptr;

  // One output per input, in input order; an empty entry is not linked.
  std::vector<std::optional<std::string>> outfiles;
  bool combine_inputs = false;

  std::string_view input_basename() const {
    return std::string_view(vorn_input_filename).substr(basename_start);
  }
};

extern spec_context spec_ctx;

// Makes FILENAME the current input: its base name, base-name lengths and suffix.
void set_input(std::string_view filename);

// ---- Expansion --------------------------------------------------------------------

// Expands SPEC and runs the command it leaves in `argbuf`.  0, -1 when the
// expansion failed, or a command's non-zero result.
int do_spec(std::string_view spec);
// Expands SPEC from a fresh `argbuf` and word state; the last command's words
// stay in `argbuf`.
int do_spec_2(std::string_view spec);
// Expands SPEC into the word in progress and `argbuf`.  LITERAL: every
// character is text.  MATCHED_TAIL: what %* substitutes, or null outside the
// body of a starred match.
int do_spec_1(std::string_view spec, bool literal, const std::string* matched_tail);

// Expands SPEC into switches added as if the user had given them.
void do_self_spec(std::string_view spec);
// The configured default for OPTION_NAME, applied through SPEC (none are configured).
void do_option_spec(std::string_view option_name, std::string_view spec);
// Each string becomes one word, whatever it holds.
void do_specs_vec(const std::vector<std::string>& vec);

// Appends WORD to `argbuf`; with either flag, registers the file it names for deletion.
void store_arg(const std::string& word, bool delete_always, bool delete_failure);
// Stores the word in progress, if there is one.
void end_going_arg();

void alloc_args();
void clear_args();
const std::vector<std::string>& argbuf();

// S with a backslash before every character that spec text would act on
// (blank, tab, newline, '%', '\\' and '|'), so that expanding the result
// gives back S as one word.  Every outside text stored as spec text (found
// paths, install and -B directories, the driver's own name) goes through it.
std::string convert_white_space(std::string s);

// ---- Switch matching --------------------------------------------------------------

// Whether a live switch matches ATOM (a prefix when STARRED).  -D and -U
// with a separate argument match an atom naming the macro as well.
bool switch_matches(std::string_view atom, bool starred);
// Whether switch INDEX is live, recording the answer; PREFIX_LENGTH -1 for an exact test.
bool check_live_switch(std::size_t index, int prefix_length);

// ---- Temporary names ----------------------------------------------------------------

// A temporary name made for a suffix; shared by later escapes that ask for it.
struct temp_name_entry {
  std::string suffix;
  bool unique = false;  // made by %u, %U or %j
  std::string path;
};

// Oldest first; lookups take the newest match.
const std::vector<temp_name_entry>& temp_names();
// The latest temporary or save-temps name made by an escape.
const std::string& temp_filename();

// Non-zero while a spec function's arguments or result are being expanded.
int processing_spec_function();

// Back to the state of a fresh run: interpreter state and context (for tests).
void reset_spec_state();
