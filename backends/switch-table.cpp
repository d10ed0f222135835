// The loop that reads a command line against a switch table, and the tables.
#include "backends/switch-table.h"

#include <algorithm>
#include <map>
#include <set>

namespace backends {

namespace {

// The last-but-one column of the tables.
constexpr bool same = false;
constexpr bool approx = true;

// The macro puts switch_form:: and switch_action:: before the first and third columns, so the rows
// in the .def file name bare enumerators. It has to be undefined again before the next table
// defines it.
constexpr switch_row ldc2_table[] = {
#define VORN_SWITCH(form, name, action, key, words, exactness, note) \
  {switch_form::form, name, switch_action::action, key, words, exactness, note},
#include "backends/ldc2-switches.def"
#undef VORN_SWITCH
};

constexpr switch_row clang_table[] = {
#define VORN_SWITCH(form, name, action, key, words, exactness, note) \
  {switch_form::form, name, switch_action::action, key, words, exactness, note},
#include "backends/clang-switches.def"
#undef VORN_SWITCH
};

// These are the forms whose bare name is a complete match in find_switch and makes translate take
// the next word as the argument.
bool takes_argument_word(switch_form form) {
  return form == switch_form::separate || form == switch_form::joined_or_separate;
}

// Runs of blanks and blanks at either end produce no empty words: " a  b " gives "a" and "b".
std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

}  // namespace

// Three passes in falling priority: exact rows, rows whose argument is the next word, then the
// longest joined prefix. With joined rows "-f" and "-fversion=", the word "-fversion=X" goes to
// the second, whatever their order in the table. The result points into the table.
const switch_row* find_switch(std::span<const switch_row> table, std::string_view word) {
  for (const switch_row& row : table)
    if (row.form == switch_form::exact && row.name == word) return &row;
  for (const switch_row& row : table)
    if (takes_argument_word(row.form) && row.name == word) return &row;
  const switch_row* best = nullptr;
  for (const switch_row& row : table) {
    if (row.form != switch_form::joined && row.form != switch_form::joined_or_separate) continue;
    // The word must be longer than the name, so a joined switch with nothing after it matches no
    // joined row.
    if (word.size() <= row.name.size() || !word.starts_with(row.name)) continue;
    if (best == nullptr || row.name.size() > best->name.size()) best = &row;
  }
  return best;
}

// The split comes before the replacement, so an argument containing blanks stays in one word: "-X
// %s" with "a b" gives "-X" and "a b". Only the first "%s" of each word is replaced.
std::vector<std::string> expand_words(const switch_row& row, std::string_view argument) {
  std::vector<std::string> words = split_blanks(row.words);
  for (std::string& word : words) {
    std::size_t at = word.find("%s");
    if (at != std::string::npos) word.replace(at, 2, argument);
  }
  return words;
}

bool translation::has_mode(std::string_view key) const {
  return std::find(modes.begin(), modes.end(), key) != modes.end();
}

bool translation::has_info(std::string_view key) const {
  return std::find(info.begin(), info.end(), key) != info.end();
}

// Works in two steps: the loop records pieces in command-line order and fills the slots, then the
// pieces are flattened into result.words. The flattening must wait for the end of the line,
// because a later switch can still change or empty a slot that was placed earlier.
translation translate(std::span<const switch_row> table, const std::vector<std::string>& args) {
  translation result;
  // Words in order, with a slot's words standing where its first switch stood.
  struct piece {
    std::string slot;  // "" for plain words
    std::vector<std::string> words;
  };
  std::vector<piece> pieces;
  // A slot has an entry here exactly when it has a piece, so its words are written out once. Slots
  // in inhibited keep an empty entry, whatever set rows come later.
  std::map<std::string, std::vector<std::string>, std::less<>> slots;
  std::set<std::string, std::less<>> inhibited;

  // Keeps the first occurrence only, so a repeated switch leads to one warning.
  auto ignore = [&result](std::string text) {
    if (std::find(result.ignored.begin(), result.ignored.end(), text) == result.ignored.end())
      result.ignored.push_back(std::move(text));
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "-" || word.empty() || word[0] != '-') {
      result.inputs.push_back(word);
      continue;
    }
    const switch_row* row = find_switch(table, word);
    if (row == nullptr) {
      ignore(word);
      continue;
    }
    std::string argument;
    std::string typed = word;
    // "-Idir" for a joined_or_separate row "-I" takes "dir" from the word itself; a bare "-I"
    // falls to the next branch and takes the following word.
    if (row->form == switch_form::joined ||
        (row->form == switch_form::joined_or_separate && word.size() > row->name.size())) {
      argument = word.substr(row->name.size());
    } else if (takes_argument_word(row->form)) {
      if (i + 1 >= args.size()) {
        result.missing_argument.push_back(word);
        continue;
      }
      // The next word is consumed even when it starts with '-', and moving i past it keeps it from
      // being read as a switch or an input.
      argument = args[++i];
    }

    switch (row->action) {
      case switch_action::emit:
        pieces.push_back({"", expand_words(*row, argument)});
        break;
      case switch_action::set: {
        std::string slot(row->key);
        // The piece is pushed only for the first switch of the slot. A second one replaces the
        // words but not the position: for slot switches A and B around a plain P, the result is
        // B's words, then P.
        if (!slots.contains(slot)) pieces.push_back({slot, {}});
        if (!inhibited.contains(slot)) slots[slot] = expand_words(*row, argument);
        break;
      }
      case switch_action::inhibit:
        for (const std::string& slot : split_blanks(row->key)) {
          // Creating the entry even for a slot not met yet stops a later set row from adding a
          // second piece.
          if (!slots.contains(slot)) pieces.push_back({slot, {}});
          slots[slot].clear();
          inhibited.insert(slot);
        }
        // The row's own words go in as a plain piece, outside the slots, so no inhibit row can
        // empty them.
        pieces.push_back({"", expand_words(*row, argument)});
        break;
      case switch_action::silent:
        break;
      case switch_action::unmapped:
        ignore(typed);
        break;
      case switch_action::output:
        result.output = argument;
        break;
      case switch_action::target: {
        // A row that fixes the value names it in its words ("-mthumb").
        std::string value = row->words.empty() ? argument : std::string(row->words);
        result.target.emplace_back(std::string(row->key), std::move(value));
        break;
      }
      case switch_action::feature:
        for (std::string& feature : expand_words(*row, argument)) result.features.push_back(std::move(feature));
        break;
      case switch_action::language:
        result.language = row->key;
        break;
      case switch_action::mode:
        // A mode does both jobs: its words reach the compiler, and its key lets the argument
        // builders adapt the rest of the line.
        result.modes.emplace_back(row->key);
        pieces.push_back({"", expand_words(*row, argument)});
        break;
      case switch_action::info:
        result.info.emplace_back(row->key);
        break;
    }
  }

  // A slot emptied by an inhibit row contributes nothing here, though its piece is still in the
  // list.
  for (piece& p : pieces) {
    const std::vector<std::string>& words = p.slot.empty() ? p.words : slots[p.slot];
    result.words.insert(result.words.end(), words.begin(), words.end());
  }
  return result;
}

std::span<const switch_row> ldc2_switches() { return ldc2_table; }
std::span<const switch_row> clang_switches() { return clang_table; }

}  // namespace backends
