// Shared by the interpreter's own sources only: the interpreter state record
// and the group, switch-output and spec-function entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/spec.h"

class spec_text;

// The one record of interpreter state.
struct interp_state {
  std::vector<std::string> argbuf;
  // Characters of the word in progress.  Text added while no word is in
  // progress (%%, %M, %R) stays here and begins the next word.
  std::string word;

  bool arg_going = false;
  int delete_this_arg = 0;  // 1: a temporary name; 2: marked by %d
  bool this_is_output_file = false;
  bool this_is_library_file = false;
  bool this_is_linker_script = false;
  std::optional<std::string> suffix_subst;

  std::vector<temp_name_entry> temp_names;  // oldest first
  std::string temp_filename;

  // The unchanging text whose expansion is in progress, innermost: group
  // bodies inside it are views of it, and their ends are known from it.
  spec_text* walking = nullptr;

  // Counts the changes to the switches that a test of them can see: their
  // states, and the array itself (a switch added, the compare-debug sets
  // exchanged).  A group whose tests found nothing last time finds nothing
  // again while this stays.
  std::uint64_t switch_generation = 1;
  const void* seen_switches = nullptr;
  std::size_t seen_n_switches = 0;

  // The store's answer for a spec name at a place that never changes (a
  // name in a text being walked, or a letter escape's own), for the store
  // of that generation; and the unchanging copy of the text last expanded.
  struct named_spec {
    std::size_t name_length = 0;
    std::uint64_t store_generation = 0;
    const std::string* text = nullptr;
    spec_text* stable = nullptr;
    std::uint64_t texts_generation = 0;  // of the texts the place is in
  };
  std::unordered_map<const char*, named_spec> named_specs;

  int processing_spec_function = 0;
  int named_spec_depth = 0;  // %(name) and letter escapes now being expanded
  int group_depth = 0;       // conditional groups now being processed
};

extern interp_state interp;

// A group after its '{' at POS of TEXT: the position after its '}', or
// nothing when a body or a spec function failed.
std::optional<std::size_t> handle_braces(std::string_view text, std::size_t pos);

// A call after its "%:" at POS of TEXT: the position after its ')', or
// nothing when the expansion of its result failed.  RETURNED_TEXT, when
// given, tells whether the function gave text.
std::optional<std::size_t> handle_spec_function(std::string_view text, std::size_t pos, bool* returned_text);

// Appends switch INDEX (without "-" + text when OMIT_FIRST_WORD) and its arguments.
void give_switch(std::size_t index, bool omit_first_word);

// Adds the words a self spec produced as switches, as if the user had typed
// them (after an empty program-name word).
void add_self_spec_switches(const std::vector<std::string>& words);

// Records a change of a switch's state.
inline void note_switch_change() { ++interp.switch_generation; }
// The generation of the switches as they are now.
std::uint64_t switch_generation();

// The character at I, or NUL past the end.
inline char char_at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }
