// Conditional groups: %{...} tests the saved switches, the input's suffix or
// language, or a spec function, and expands a body or copies switches.  The
// group is parsed and evaluated in one pass; liveness answers are recorded
// in the switches as they are found.
#include <array>
#include <cstdint>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec-internal.h"
#include "driver/spec-texts.h"
#include "driver/spec-trace.h"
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

// Whether any switch was marked.
bool mark_matching_switches(std::string_view atom, bool starred) {
  bool any = false;
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    switch_record& sw = intake.switches[i];
    if (starts_with_atom(sw, atom) && (starred || sw.text.size() == atom.size()) &&
        check_live_switch(i, starred ? static_cast<int>(atom.size()) : -1)) {
      intake.switches[i].marked = true;
      any = true;
    }
  }
  return any;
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

// Where the body at BODY of TEXT ends, when the text being walked already
// knows: TEXT is then a view of it.
std::optional<group_body_end> known_body_end(std::string_view text, std::size_t body) {
  if (interp.walking == nullptr || !interp.walking->warm() || !interp.walking->contains(text)) return std::nullopt;
  const std::size_t view_start = static_cast<std::size_t>(text.data() - interp.walking->view().data());
  std::optional<group_body_end> found = interp.walking->body_end(view_start + body);
  // A body running past the end of the view is left to the scan below,
  // which reports it.
  if (!found || found->end < view_start || found->end - view_start >= text.size()) return std::nullopt;
  found->end -= view_start;
  return found;
}

// The characters a body scan looks at; the others are passed over.
constexpr std::array<bool, 256> body_stops = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("{};%")) stops[c] = true;
  return stops;
}();

bool is_body_stop(char c) { return body_stops[static_cast<unsigned char>(c)]; }

struct body_extent {
  std::size_t end;     // the ';' or '}' that ends the body
  std::size_t length;  // without its trailing blanks
  bool has_subst;
};

// The body after ':', from BODY.  One the text does not close is fatal.
body_extent find_body(std::string_view text, std::size_t body) {
  std::size_t pos = body;
  bool have_subst = false;
  if (std::optional<group_body_end> known = known_body_end(text, body)) {
    have_subst = known->has_subst;
    pos = known->end + 1;
  } else {
    int nesting_level = 1;
    for (;;) {
      while (pos < text.size() && !is_body_stop(text[pos])) ++pos;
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
  }
  std::size_t end = pos - 1;
  std::size_t end_body = end;
  while (end_body > body && (text[end_body - 1] == ' ' || text[end_body - 1] == '\t')) --end_body;
  return {end, end_body - body, have_subst};
}

// The body STRING of a disjunction: expanded when MATCHED, once for each
// live switch the atom prefixes when it uses %*.  False when an expansion
// failed.
bool process_brace_body(std::string_view string, bool has_subst, matched_atom atom, bool starred, bool matched) {
  // %* needs a switch to take its tail from: every atom must be a prefix.
  if (has_subst && !starred) fatal_error("braced spec body %qs is invalid", string);
  if (!matched) return true;

  if (!has_subst) return do_spec_1(string, false, nullptr) >= 0;
  std::string prefix(atom.text);
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    if (!starts_with_atom(intake.switches[i], prefix) || !check_live_switch(i, static_cast<int>(prefix.size())))
      continue;
    std::string tail = intake.switches[i].text.substr(prefix.size());
    spec_trace_frame frame;
    if (spec_trace_enabled) frame.push("-" + intake.switches[i].text, " with ", static_cast<int>(i));
    if (do_spec_1(string, false, &tail) < 0) return false;
    give_switch(i, true);
    interp.suffix_subst.reset();
  }
  return true;
}

// Reads the term that begins at POS of the group at GROUP_START, up to its
// operator; a %: condition is called where it stands, and MATCHED gets its
// answer.  False when the call failed.
bool read_term(std::string_view text, std::size_t group_start, std::size_t pos, group_term& term, bool* matched) {
  auto offset = [&](std::size_t at) { return static_cast<std::uint32_t>(at - group_start); };
  pos = skip_blanks(text, pos);
  if (char_at(text, pos) == '!') {
    term.negated = true;
    pos = skip_blanks(text, pos + 1);
  }
  if (char_at(text, pos) == '%' && char_at(text, pos + 1) == ':') {
    term.function = true;
    term.function_at = offset(pos + 2);
    std::optional<std::size_t> after = handle_spec_function(text, pos + 2, matched);
    if (!after) return false;
    pos = *after;
  } else {
    if (char_at(text, pos) == '.') {
      term.suffix = true;
      ++pos;
    } else if (char_at(text, pos) == ',') {
      term.spectype = true;
      ++pos;
    }
    std::size_t atom_start = pos;
    while (pos < text.size() && is_atom_char(text[pos])) ++pos;
    term.atom_at = offset(atom_start);
    term.atom_length = static_cast<std::uint32_t>(pos - atom_start);
    if (char_at(text, pos) == '*') {
      term.starred = true;
      ++pos;
    }
  }
  term.op_at = offset(skip_blanks(text, pos));
  return true;
}

// The terms a group collects while it is read for the first time; they are
// forgotten unless the whole group was read.
class group_reading {
 public:
  explicit group_reading(spec_text* text) : text_(text), mark_(text != nullptr ? text->reading_mark() : 0) {}
  ~group_reading() {
    if (text_ != nullptr) text_->drop_terms(mark_);
  }
  group_reading(const group_reading&) = delete;
  group_reading& operator=(const group_reading&) = delete;

  void add(const group_term& term) {
    if (text_ != nullptr) text_->add_read_term(term);
  }
  void keep(std::size_t start, std::size_t close) {
    if (text_ == nullptr) return;
    text_->keep_group(start, mark_, close);
    text_ = nullptr;
  }

 private:
  spec_text* text_;
  std::size_t mark_;
};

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
        note_switch_change();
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
        note_switch_change();
        return false;
      }
      break;
    }

    default:
      break;
  }
  sw.state |= st_live;
  note_switch_change();
  return true;
}

std::uint64_t switch_generation() {
  if (interp.seen_switches != intake.switches.data() || interp.seen_n_switches != intake.switches.size()) {
    interp.seen_switches = intake.switches.data();
    interp.seen_n_switches = intake.switches.size();
    note_switch_change();
  }
  return interp.switch_generation;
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

  spec_trace_frame frame;
  if (spec_trace_enabled && !omit_first_word)
    frame.push("-" + intake.switches[index].text, " matched ", static_cast<int>(index));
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

namespace {

// Whether a term of a disjunction holds: the spec function's answer (as
// FUNCTION_ANSWER), the input's suffix or language, or a live switch,
// turned round by '!'.
bool term_holds(const group_term& term, std::string_view atom, bool function_answer) {
  const bool found = term.function  ? function_answer
                     : term.suffix   ? input_suffix_matches(atom)
                     : term.spectype ? input_spec_matches(atom)
                                     : switch_matches(atom, term.starred);
  return found != term.negated;
}

// A group as read before: its terms are only tested.  Every test of the
// text itself was passed when the group was first read; the one that
// depends on the switches (a disjunction that matched before its
// "otherwise") is made again.  A group that tests only switches and found
// nothing to give or expand finds nothing again until a switch changes.
std::optional<std::size_t> replay_group(std::string_view text, std::size_t group_start, group_shape& shape,
                                        const spec_text& stable) {
  const bool may_stay_quiet = shape.switches_only && !spec_trace_enabled;
  bool gave = false;
  bool disj_matched = false;
  bool disj_starred = true;
  bool n_way_matched = false;
  matched_atom matched;
  std::size_t choice_start = group_start;
  std::string trace_reason;
  const char* const group = text.data() + group_start;

  for (std::uint32_t index = 0; index < shape.n_terms; ++index) {
    const group_term& term = stable.term(shape.first_term + index);
    bool a_matched = false;
    if (term.function && !handle_spec_function(text, group_start + term.function_at, &a_matched))
      return std::nullopt;
    const std::string_view atom(group + term.atom_at, term.atom_length);
    std::size_t pos = group_start + term.op_at;

    if (term.op == '&' || term.op == '}') {
      gave |= mark_matching_switches(atom, term.starred);
      if (term.op == '&') continue;
      spec_trace_frame frame;
      if (spec_trace_enabled) frame.push("%{" + std::string(text.substr(group_start, pos - group_start)) + "}");
      process_marked_switches();
      if (may_stay_quiet && !gave) shape.quiet_generation = switch_generation();
      return pos + 1;
    }

    if (term.otherwise) {
      if (disj_matched) invalid_group(text, group_start, pos);
      disj_matched = !n_way_matched;
      if (spec_trace_enabled) trace_reason = "because no other choice matched";
      disj_starred = false;
    } else {
      if (!term.starred) disj_starred = false;
      if (!disj_matched && !n_way_matched) {
        if (term_holds(term, atom, a_matched)) {
          if (spec_trace_enabled) trace_reason = spec_trace_group_reason(term, atom);
          disj_matched = true;
          matched = {true, atom};
        }
      }
    }
    if (term.op == '|') continue;

    spec_trace_frame frame;
    if (spec_trace_enabled && disj_matched && !n_way_matched)
      frame.push("%{" + std::string(text.substr(choice_start, pos - choice_start)) + ":...} " + trace_reason);
    gave |= disj_matched && !n_way_matched;
    if (!process_brace_body(std::string_view(text.data() + pos + 1, term.body_length), term.has_subst, matched,
                            disj_starred, disj_matched && !n_way_matched))
      return std::nullopt;
    pos = group_start + term.body_end;
    if (text[pos] == '}') {
      if (may_stay_quiet && !gave) shape.quiet_generation = switch_generation();
      return pos + 1;
    }
    choice_start = pos + 1;
    n_way_matched |= disj_matched;
    disj_matched = false;
    disj_starred = true;
    matched = {};
  }
  vorn_assert(false && "a group read before ends with its '}'");
  return std::nullopt;
}

// The group at POS of TEXT read for the first time (or in a text that is
// not kept): parsed and tested in one pass; STABLE, when there is one,
// keeps its terms.
std::optional<std::size_t> read_group(std::string_view text, std::size_t pos, spec_text* stable,
                                      std::size_t stable_start) {
  group_depth_guard depth;
  const std::size_t group_start = pos;
  group_reading reading(stable);

  bool ordered_set = false;
  bool disjunct_set = false;
  bool disj_matched = false;
  bool disj_starred = true;
  bool n_way_choice = false;
  bool n_way_matched = false;
  bool a_must_be_last = false;
  matched_atom matched;
  // For the trace: where the current choice of an N-way group begins, and
  // why its body is expanded.
  std::size_t choice_start = group_start;
  std::string trace_reason;

  for (;;) {
    if (a_must_be_last) invalid_group(text, group_start, pos);

    bool a_matched = false;
    group_term term;
    if (!read_term(text, group_start, pos, term, &a_matched)) return std::nullopt;
    const bool a_is_negated = term.negated;
    const bool a_is_function = term.function;
    const bool a_is_suffix = term.suffix;
    const bool a_is_spectype = term.spectype;
    const bool a_is_starred = term.starred;
    const std::string_view atom = text.substr(group_start + term.atom_at, term.atom_length);
    pos = group_start + term.op_at;

    char op = char_at(text, pos);
    term.op = op;
    switch (op) {
      case '&':
      case '}':
        ordered_set = true;
        if (disjunct_set || n_way_choice || a_is_negated || a_is_suffix || a_is_spectype || atom.empty())
          invalid_group(text, group_start, pos);
        mark_matching_switches(atom, a_is_starred);
        if (op == '}') {
          spec_trace_frame frame;
          if (spec_trace_enabled) frame.push("%{" + std::string(text.substr(group_start, pos - group_start)) + "}");
          process_marked_switches();
        }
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
          term.otherwise = true;
          a_must_be_last = true;
          disj_matched = !n_way_matched;
          if (spec_trace_enabled) trace_reason = "because no other choice matched";
          disj_starred = false;
        } else {
          if ((a_is_suffix || a_is_spectype) && a_is_starred) invalid_group(text, group_start, pos);
          if (!a_is_starred) disj_starred = false;
          // Once the disjunction has matched, later terms are not tested.
          if (!disj_matched && !n_way_matched) {
            if (term_holds(term, atom, a_matched)) {
              if (spec_trace_enabled) trace_reason = spec_trace_group_reason(term, atom);
              disj_matched = true;
              matched = {true, atom};
            }
          }
        }

        if (op == ':') {
          body_extent body = find_body(text, pos + 1);
          term.body_end = static_cast<std::uint32_t>(body.end - group_start);
          term.body_length = static_cast<std::uint32_t>(body.length);
          term.has_subst = body.has_subst;
          spec_trace_frame frame;
          if (spec_trace_enabled && disj_matched && !n_way_matched)
            frame.push("%{" + std::string(text.substr(choice_start, pos - choice_start)) + ":...} " + trace_reason);
          if (!process_brace_body(text.substr(pos + 1, term.body_length), term.has_subst, matched, disj_starred,
                                  disj_matched && !n_way_matched))
            return std::nullopt;
          pos = body.end;
          if (char_at(text, pos) == ';') {
            n_way_choice = true;
            choice_start = pos + 1;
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

    reading.add(term);
    if (char_at(text, pos++) == '}') {
      reading.keep(stable_start, pos - 1 - group_start);
      return pos;
    }
  }
}

}  // namespace

std::optional<std::size_t> handle_braces(std::string_view text, std::size_t pos) {
  // A group of the text being walked is read once: later visits (the next
  // input, the next time its spec is named) take its terms as read then,
  // and only test them, or pass over it while it stays quiet.
  spec_text* stable = interp.walking;
  if (stable == nullptr || !stable->warm() || text.size() > UINT32_MAX || !stable->contains(text))
    return read_group(text, pos, nullptr, 0);
  const std::size_t stable_start = static_cast<std::size_t>(text.data() - stable->view().data()) + pos;
  group_shape* known = stable->group_at(stable_start);
  if (known == nullptr || known->close >= text.size() - pos) return read_group(text, pos, stable, stable_start);
  if (known->quiet_generation == switch_generation() && known->switches_only && !spec_trace_enabled &&
      interp.group_depth < max_group_depth)
    return pos + known->close + 1;
  group_depth_guard depth;
  return replay_group(text, pos, *known, *stable);
}
