// Conditional groups: %{...} tests the saved switches, the input's suffix or
// language, or a spec function, and expands a body or copies switches.  The
// group is parsed and evaluated in one pass; liveness answers are recorded
// in the switches as they are found.
#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec-internal.h"
#include "driver/specs.h"

namespace {

// Each nested group costs stack; real specs nest a handful of groups, and a
// spec file nesting thousands would otherwise end the driver with a crash.
constexpr int max_group_depth = 500;

// Counts the groups being processed for as long as one is.
class group_depth_guard {
 public:
  group_depth_guard() {
    if (++interp.group_depth > max_group_depth)
      fatal_error("conditional groups nest more than %d levels deep", max_group_depth);
  }
  ~group_depth_guard() { --interp.group_depth; }
  group_depth_guard(const group_depth_guard&) = delete;
  group_depth_guard& operator=(const group_depth_guard&) = delete;
};

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '=' || c == ',' || c == '.' || c == '@';
}

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

// The character is left out at the end of the text: a group cut short has
// none to show, and a NUL byte has no place in a message.
[[noreturn]] void invalid_group(std::string_view text, std::size_t group_start, std::size_t at) {
  std::string shown = at < text.size() ? std::string(1, text[at]) : std::string();
  fatal_error("braced spec %qs is invalid at %qs", text.substr(group_start), shown);
}

bool starts_with_atom(const switch_record& sw, std::string_view atom) {
  return std::string_view(sw.text).starts_with(atom);
}

bool input_suffix_matches(std::string_view atom) {
  return spec_ctx.have_input && spec_ctx.input_suffix == atom;
}

bool input_spec_matches(std::string_view atom) {
  const compiler_entry* compiler = spec_ctx.input_file_compiler;
  if (compiler == nullptr || compiler->match_key == nullptr || compiler->match_key[0] == '\0') return false;
  return std::string_view(compiler->match_key + 1) == atom;
}

void mark_matching_switches(std::string_view atom, bool starred) {
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    switch_record& sw = intake.switches[i];
    if (starts_with_atom(sw, atom) && (starred || sw.text.size() == atom.size()) &&
        check_live_switch(i, starred ? static_cast<int>(atom.size()) : -1))
      intake.switches[i].marked = true;
  }
}

void process_marked_switches() {
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    if (!intake.switches[i].marked) continue;
    intake.switches[i].marked = false;
    give_switch(i, false);
  }
}

// The atom a disjunction matched with, for %* in its body.
struct matched_atom {
  bool set = false;
  std::string_view text;
};

// The body after ':' at POS: expanded when MATCHED.  Gives the position of
// the ';' or '}' that ends it.
std::optional<std::size_t> process_brace_body(std::string_view text, std::size_t pos, matched_atom atom,
                                              bool starred, bool matched) {
  std::size_t body = pos;
  bool have_subst = false;
  int nesting_level = 1;
  for (;;) {
    if (pos >= text.size()) fatal_error("braced spec body %qs is invalid", text.substr(body));
    char c = text[pos++];
    if (c == '{') {
      ++nesting_level;
    } else if (c == '}') {
      if (--nesting_level == 0) break;
    } else if (c == ';' && nesting_level == 1) {
      break;
    } else if (c == '%' && char_at(text, pos) == '*' && nesting_level == 1) {
      have_subst = true;
    }
  }
  std::size_t end = pos - 1;
  std::size_t end_body = end;
  while (end_body > body && (text[end_body - 1] == ' ' || text[end_body - 1] == '\t')) --end_body;
  std::string_view string = text.substr(body, end_body - body);

  // %* needs a switch to take its tail from: every atom must be a prefix.
  if (have_subst && !starred) fatal_error("braced spec body %qs is invalid", string);
  if (!matched) return end;

  if (!have_subst) {
    if (do_spec_1(string, false, nullptr) < 0) return std::nullopt;
    return end;
  }
  std::string prefix(atom.text);
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    if (!starts_with_atom(intake.switches[i], prefix) || !check_live_switch(i, static_cast<int>(prefix.size())))
      continue;
    std::string tail = intake.switches[i].text.substr(prefix.size());
    if (do_spec_1(string, false, &tail) < 0) return std::nullopt;
    give_switch(i, true);
    interp.suffix_subst.reset();
  }
  return end;
}

}  // namespace

bool check_live_switch(std::size_t index, int prefix_length) {
  switch_record& sw = intake.switches[index];
  if (sw.state != 0) return sw.live();

  // One-letter patterns such as %{O*} or %{f*} pass contrary switches on together.
  if (prefix_length == 0 || prefix_length == 1) return true;

  std::string_view name = sw.text;
  auto later = [&](auto overrides) {
    for (std::size_t j = index + 1; j < intake.switches.size(); ++j)
      if (overrides(std::string_view(intake.switches[j].text))) return true;
    return false;
  };
  char first = name.empty() ? '\0' : name[0];
  switch (first) {
    case 'O':
      if (later([](std::string_view other) { return !other.empty() && other[0] == 'O'; })) {
        sw.accepted = true;
        sw.state = st_rejected;
        return false;
      }
      break;

    case 'W':
    case 'f':
    case 'm':
    case 'g': {
      bool overridden;
      if (name.substr(1).starts_with("no-")) {
        std::string_view positive = name.substr(4);
        overridden = later([&](std::string_view other) {
          return !other.empty() && other[0] == first && other.substr(1) == positive;
        });
      } else {
        std::string_view rest = name.substr(1);
        overridden = later([&](std::string_view other) {
          return !other.empty() && other[0] == first && other.substr(1).starts_with("no-") && other.substr(4) == rest;
        });
      }
      if (overridden) {
        if (sw.recognised) sw.accepted = true;
        sw.state = st_rejected;
        return false;
      }
      break;
    }

    default:
      break;
  }
  sw.state |= st_live;
  return true;
}

bool switch_matches(std::string_view atom, bool starred) {
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    const switch_record& sw = intake.switches[i];
    if (starts_with_atom(sw, atom) && (starred || sw.text.size() == atom.size()) &&
        check_live_switch(i, starred ? static_cast<int>(atom.size()) : -1))
      return true;
    // -D and -U with the macro as a separate word.
    if (!sw.arg_words.empty() && !sw.text.empty() && (sw.text[0] == 'D' || sw.text[0] == 'U') &&
        !atom.empty() && sw.text[0] == atom[0]) {
      std::string_view macro = sw.arg_words[0];
      std::string_view wanted = atom.substr(1);
      if (macro.starts_with(wanted) && (starred || (sw.text.size() == 1 && macro.size() == wanted.size())) &&
          check_live_switch(i, starred ? 1 : -1))
        return true;
    }
  }
  return false;
}

void give_switch(std::size_t index, bool omit_first_word) {
  if (intake.switches[index].state & st_suppressed) return;

  if (!omit_first_word) {
    do_spec_1("-", false, nullptr);
    std::string text = intake.switches[index].text;
    do_spec_1(text, true, nullptr);
  }

  std::vector<std::string> args = intake.switches[index].arg_words;
  for (const std::string& arg : args) {
    do_spec_1(" ", false, nullptr);
    if (interp.suffix_subst) {
      // The argument's own last suffix gives way to the substituted one.
      std::string_view stem = arg;
      for (std::size_t i = stem.size(); i-- > 0;) {
        if (stem[i] == '/' || stem[i] == '\\') break;
        if (stem[i] == '.') {
          stem = stem.substr(0, i);
          break;
        }
      }
      std::string suffix = *interp.suffix_subst;
      do_spec_1(stem, true, nullptr);
      do_spec_1(suffix, true, nullptr);
    } else {
      do_spec_1(arg, true, nullptr);
    }
  }
  do_spec_1(" ", false, nullptr);
  intake.switches[index].accepted = true;
}

std::optional<std::size_t> handle_braces(std::string_view text, std::size_t pos) {
  group_depth_guard depth;
  const std::size_t group_start = pos;

  bool ordered_set = false;
  bool disjunct_set = false;
  bool disj_matched = false;
  bool disj_starred = true;
  bool n_way_choice = false;
  bool n_way_matched = false;
  bool a_must_be_last = false;
  matched_atom matched;

  for (;;) {
    if (a_must_be_last) invalid_group(text, group_start, pos);

    pos = skip_blanks(text, pos);
    bool a_is_negated = false;
    if (char_at(text, pos) == '!') {
      a_is_negated = true;
      pos = skip_blanks(text, pos + 1);
    }

    bool a_is_function = false;
    bool a_matched = false;
    bool a_is_suffix = false;
    bool a_is_spectype = false;
    bool a_is_starred = false;
    std::string_view atom;
    if (char_at(text, pos) == '%' && char_at(text, pos + 1) == ':') {
      std::optional<std::size_t> after = handle_spec_function(text, pos + 2, &a_matched);
      if (!after) return std::nullopt;
      pos = *after;
      a_is_function = true;
    } else {
      if (char_at(text, pos) == '.') {
        a_is_suffix = true;
        ++pos;
      } else if (char_at(text, pos) == ',') {
        a_is_spectype = true;
        ++pos;
      }
      std::size_t atom_start = pos;
      while (pos < text.size() && is_atom_char(text[pos])) ++pos;
      atom = text.substr(atom_start, pos - atom_start);
      if (char_at(text, pos) == '*') {
        a_is_starred = true;
        ++pos;
      }
    }
    pos = skip_blanks(text, pos);

    char op = char_at(text, pos);
    switch (op) {
      case '&':
      case '}':
        ordered_set = true;
        if (disjunct_set || n_way_choice || a_is_negated || a_is_suffix || a_is_spectype || atom.empty())
          invalid_group(text, group_start, pos);
        mark_matching_switches(atom, a_is_starred);
        if (op == '}') process_marked_switches();
        break;

      case '|':
      case ':':
        disjunct_set = true;
        if (ordered_set) invalid_group(text, group_start, pos);
        if (atom.empty() && !a_is_function) {
          // An empty atom ends an N-way choice as its "otherwise".
          if (!n_way_choice || disj_matched || op == '|' || a_is_negated || a_is_suffix || a_is_spectype ||
              a_is_starred)
            invalid_group(text, group_start, pos);
          a_must_be_last = true;
          disj_matched = !n_way_matched;
          disj_starred = false;
        } else {
          if ((a_is_suffix || a_is_spectype) && a_is_starred) invalid_group(text, group_start, pos);
          if (!a_is_starred) disj_starred = false;
          // Once the disjunction has matched, later terms are not tested.
          if (!disj_matched && !n_way_matched) {
            if (a_is_function)
              ;  // a_matched holds the function's answer
            else if (a_is_suffix)
              a_matched = input_suffix_matches(atom);
            else if (a_is_spectype)
              a_matched = input_spec_matches(atom);
            else
              a_matched = switch_matches(atom, a_is_starred);
            if (a_matched != a_is_negated) {
              disj_matched = true;
              matched = {true, atom};
            }
          }
        }

        if (op == ':') {
          std::optional<std::size_t> end =
              process_brace_body(text, pos + 1, matched, disj_starred, disj_matched && !n_way_matched);
          if (!end) return std::nullopt;
          pos = *end;
          if (char_at(text, pos) == ';') {
            n_way_choice = true;
            n_way_matched |= disj_matched;
            disj_matched = false;
            disj_starred = true;
            matched = {};
          }
        }
        break;

      default:
        invalid_group(text, group_start, pos);
    }

    if (char_at(text, pos++) == '}') return pos;
  }
}
