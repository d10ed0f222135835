// The translation between two command-line languages: the switches the
// driver's compiler rows pass to a compiler proper, and the words of the
// compiler underneath.  One table per compiler (a .def file), read by one
// loop; owns no state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backends {

// How a switch's argument is written.
enum class switch_form : unsigned char {
  exact,               // the word itself, no argument
  joined,              // the argument follows in the same word ("-fversion=X")
  separate,            // the argument is the next word ("-o FILE")
  joined_or_separate,  // either ("-Idir" or "-I dir")
};

// What the back end does with a switch.
enum class switch_action : unsigned char {
  emit,      // append the words
  set,       // the words fill the slot named by the key; the last switch of a slot wins
  inhibit,   // append the words and empty every slot the key names, for the whole line
  silent,    // accepted and dropped: it carries no meaning for the compiler underneath
  unmapped,  // no equivalent: one warning, then dropped
  output,    // the argument is the output file
  target,    // a target fact for the target table: the key names which
  feature,   // the words are target features added to the target's
  language,  // the key names the language of the inputs
  mode,      // the words are appended, and the key names the compiler's mode
  info,      // the key names a request for the back end's own text
};

// One row: a driver switch, what it becomes, and why.
struct switch_row {
  switch_form form;
  std::string_view name;  // with its dash, as the driver writes it
  switch_action action;
  std::string_view key;
  std::string_view words;  // blank-separated; "%s" stands for the argument
  bool approximate;        // the words do not mean quite what the switch means
  std::string_view note;
};

// Which row takes WORD: an exact row first, else the row of the longest
// name that WORD starts with among the joined ones and the separate ones
// spelt whole.  Null for a word no row takes.
const switch_row* find_switch(std::span<const switch_row> table, std::string_view word);

// The words of ROW for ARGUMENT: its words split at blanks, "%s" replaced.
std::vector<std::string> expand_words(const switch_row& row, std::string_view argument);

// What a command line says, in the terms of the compiler underneath.
struct translation {
  std::vector<std::string> words;    // mapped words, in the order of their switches
  std::vector<std::string> inputs;   // the input files, in order
  std::optional<std::string> output;
  // Target facts, in order: (key, value) for each target row met.
  std::vector<std::pair<std::string, std::string>> target;
  std::vector<std::string> features;  // from feature rows, in order
  std::string language;               // key of the last language row, "" when none
  std::vector<std::string> modes;     // keys of the mode rows met
  std::vector<std::string> info;      // keys of the info rows met
  // Switches with no equivalent, each once, as typed (with a joined argument).
  std::vector<std::string> ignored;
  // Switches whose argument is missing (the last word of the line).
  std::vector<std::string> missing_argument;

  bool has_mode(std::string_view key) const;
  bool has_info(std::string_view key) const;
};

// Reads ARGS (the back end's arguments, without its own name) against TABLE.
// A word that is "-" or does not start with '-' is an input; a switch that
// no row takes is ignored like an unmapped one.
translation translate(std::span<const switch_row> table, const std::vector<std::string>& args);

// The tables of the compilers underneath.
std::span<const switch_row> ldc2_switches();
std::span<const switch_row> clang_switches();

}  // namespace backends
