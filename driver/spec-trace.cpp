// The spec trace.  Everything is recorded only while the trace is on; the
// lines go out as the run goes (the origins of specs before the first
// command that uses them, each command after its listing), and the switch
// summary once at the end, from the exit hook so that a run that ends early
// still has one.
#include "driver/spec-trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/spec.h"
#include "driver/spec-texts.h"
#include "driver/specs.h"
#include "host/host.h"
#include "options/options.h"
#include "options/opts.h"
#include "support/support.h"

// The hooks in the header read this flag directly, so it must agree with the state below:
// spec_trace_start_to sets it exactly when a stream is given, and spec_trace_finish clears it
// together with the stream and the prune observer.
bool spec_trace_enabled = false;

namespace {

// Frames are kept as a stack that mirrors the nesting of live spec_trace_frame objects;
// current_word joins them from the outermost to the innermost.
struct trace_frame {
  std::string text;
  // Only the pointer is kept, so the text must outlive the frame, as a string literal does.
  const char* separator;
  int switch_index;
};

// The chain is turned into text when the word is recorded, because the frames it came from are
// popped long before a command prints it.
struct traced_word {
  std::string chain;
  std::vector<int> switches;  // the saved switches the chain gives
};

// Where the reading of one spec file has got to.
struct file_place {
  // Serves only to tell one text from another by its address and is never read through, so it may
  // outlive the text it points at.
  const char* text = nullptr;
  std::size_t offset = 0;
  int line = 1;
};

// One value holds the whole state of a trace, so that assigning a fresh one restarts it. Switches
// are known here by their index in `intake.switches`, so entries there must not move between being
// recorded and the summary.
struct spec_trace_state {
  std::FILE* out = nullptr;
  bool owns_out = false;
  bool exit_hook_set = false;

  std::vector<trace_frame> frames;
  // Entry i explains argbuf[i], so every store into or clearing of that buffer needs its matching
  // hook, or the explanations slide onto the wrong words.
  std::vector<traced_word> words;  // beside `argbuf`
  // The origin of a word whose first text has arrived but which is not stored yet.
  std::optional<traced_word> pending;
  // A stack, since the arguments of one spec function can call another; each level holds the words
  // and the pending word of the expansion around it.
  std::vector<std::pair<std::vector<traced_word>, std::optional<traced_word>>> aside;
  std::string last_function;

  std::vector<file_place> places;  // one per spec file being read
  // A name with no entry here was never set through a hook and is reported as "built in". The
  // transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, std::string, std::less<>> origins;
  std::set<std::string, std::less<>> described;
  // Names met since the last flush, in order of first use; `described` keeps a name from entering
  // twice.
  std::vector<std::string> undescribed;

  int commands = 0;
  std::vector<std::string> programs;  // the first word of each command
  // From switch index to the numbers of the commands it reached, counted from 1 and ascending.
  std::map<int, std::vector<int>> reached;
  std::map<int, std::string> suppressed;
  // Suppressions since the last listed command; they are printed under the next one and then
  // cleared, while `suppressed` lasts until the summary.
  std::vector<std::string> command_suppressions;
  std::vector<std::string> dropped;
  std::vector<std::pair<std::string, std::string>> pruned;  // (cancelled, by)
};

spec_trace_state spec_trace;

// Each line is flushed at once, so that what was traced survives a run that ends abruptly and
// keeps its order beside other output to the same place.
void put_line(const std::string& line) {
  if (spec_trace.out == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), spec_trace.out);
  std::fputc('\n', spec_trace.out);
  std::fflush(spec_trace.out);
}

// A word as one token of a line: quoted when it is empty or holds a blank,
// a quote or a backslash, so that the line splits back into its words.
std::string shown_word(std::string_view word) {
  if (!word.empty() && word.find_first_of(" \t\n\"\\") == std::string_view::npos) return std::string(word);
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    // A newline is written as a backslash and an n, because a raw one would split the record over
    // two lines. A tab only forces the quotes and is written as it is.
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + '"';
}

std::string switch_shown(const switch_record& sw) {
  std::string text = "-" + sw.text;
  for (const std::string& arg : sw.arg_words) text += " " + shown_word(arg);
  return text;
}

// Takes a snapshot of the frame stack. Frames "link_command" and "lib" joined by " > " give
// "link_command > lib"; the first frame's own separator goes unused. With no text at all the word
// is put down to the driver.
traced_word current_word() {
  traced_word word;
  for (const trace_frame& frame : spec_trace.frames) {
    if (!word.chain.empty()) word.chain += frame.separator;
    word.chain += frame.text;
    if (frame.switch_index >= 0) word.switches.push_back(frame.switch_index);
  }
  if (word.chain.empty()) word.chain = "(driver)";
  return word;
}

std::string current_place() {
  const std::vector<std::string>& reading = spec_store.reading;
  if (reading.empty() || spec_trace.places.size() < reading.size()) return "set by the driver";
  std::string place = reading.back() + ":" + std::to_string(spec_trace.places[reading.size() - 1].line);
  // The test uses d before the decrement, so the loop starts at the file just outside the
  // innermost one, ends at index 0 and never wraps below it.
  for (std::size_t d = reading.size() - 1; d-- > 0;)
    place += " included from " + reading[d] + ":" + std::to_string(spec_trace.places[d].line);
  return place;
}

std::string origin_of(std::string_view name) {
  auto it = spec_trace.origins.find(name);
  return it == spec_trace.origins.end() ? "built in" : it->second;
}

// Called before each command line and once more by the summary, so specs that were expanded
// without leading to a command still get their line.
void describe_pending_specs() {
  for (const std::string& name : spec_trace.undescribed) put_line("spec " + name + ": " + origin_of(name));
  spec_trace.undescribed.clear();
}

void pruned_observer(const cl_decoded_option& cancelled, const cl_decoded_option& by) {
  auto text = [](const cl_decoded_option& option) {
    return std::string(option.typed_text != nullptr ? option.typed_text : "");
  };
  // Pruning walks from the end: the earliest comes last.
  spec_trace.pruned.insert(spec_trace.pruned.begin(), {text(cancelled), text(by)});
}

// ---- Which spec text names a switch -----------------------------------------------------

struct named_atom {
  std::string atom;
  bool starred;
  std::string group;  // the group's first term, as "%{atom*...}"
  std::string spec;   // where the text lives
  std::size_t at;
};

// The '.' and ',' accepted here count only inside an atom; collect_atoms stops at a term that
// begins with either.
bool atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '=' || c == ',' || c == '.' || c == '@';
}

// Every switch atom of the groups of TEXT (terms and nested groups alike):
// a light reading of the group syntax, enough to name a place.
void collect_atoms(std::string_view text, const std::string& spec, std::vector<named_atom>& atoms) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both characters of "%%" are skipped, so that in "%%{a}" the second '%' is not taken for the
    // start of a group.
    if (text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t p = i + 1;
    // Steps over the W so that "%W{...}" is read like a plain group; the length test keeps text[p]
    // in range when the text ends there.
    if (text[p] == 'W' && p + 1 < text.size()) ++p;
    if (text[p] == '<' || text[p] == '>') {
      std::size_t start = p + 1, end = start;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
      std::string atom(text.substr(start, end - start));
      // The star becomes a flag and leaves the atom, but stays in the text shown: "%<foo*" gives
      // the atom "foo", starred, shown as "%<foo*".
      bool starred = !atom.empty() && atom.back() == '*';
      if (starred) atom.pop_back();
      if (!atom.empty()) atoms.push_back({atom, starred, "%" + std::string(1, text[p]) + std::string(text.substr(start, end - start)), spec, i});
      continue;
    }
    // The outer loop advances only one character past this '%', so groups nested in a body are
    // found later by the same scan, without recursion.
    if (text[p] != '{') continue;
    // The terms of this group, up to its first body or its end.
    for (std::size_t q = p + 1; q < text.size();) {
      while (q < text.size() && (text[q] == ' ' || text[q] == '\t' || text[q] == '!')) ++q;
      // Terms that open with one of these characters name no switch, and the reading of this
      // group's terms ends at the first of them.
      if (q < text.size() && (text[q] == '.' || text[q] == ',' || text[q] == '%')) break;
      std::size_t start = q;
      while (q < text.size() && atom_char(text[q])) ++q;
      std::string atom(text.substr(start, q - start));
      bool starred = q < text.size() && text[q] == '*';
      if (starred) ++q;
      while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
      if (!atom.empty()) {
        // Every term of a group is shown with the whole list of terms: "%{a|b*:x}" yields the
        // atoms "a" and "b", both shown as "%{a|b*:...}". A group without a body, such as "%{a*}",
        // is shown whole, and one that is never closed runs to the end of the text.
        std::size_t close = text.find_first_of(":}", q);
        std::string group(text.substr(i, (close == std::string_view::npos ? text.size() : close + 1) - i));
        if (close != std::string_view::npos && text[close] == ':') group += "...}";
        atoms.push_back({atom, starred, group, spec, i});
      }
      if (q >= text.size() || (text[q] != '|' && text[q] != '&')) break;
      ++q;
    }
  }
}

// Gathers atoms in a fixed order: the store, the link command, then the compilers table, whose
// terminating row has null texts and must be passed over. The summary settles ties by this order.
std::vector<named_atom> all_atoms() {
  std::vector<named_atom> atoms;
  for (const spec_entry* entry = first_spec(); entry != nullptr; entry = entry->next)
    collect_atoms(entry->text(), entry->spec_name, atoms);
  collect_atoms(spec_store.link_command_spec, "link_command", atoms);
  for (const compiler_entry& row : spec_store.compilers)
    if (row.match_key != nullptr && row.command_spec != nullptr)
      collect_atoms(row.command_spec, std::string("compiler ") + row.match_key, atoms);
  return atoms;
}

// A starred "W" names "Wall" as well as "W"; without the star only "W" itself fits.
bool atom_names(const named_atom& atom, std::string_view text) {
  return atom.starred ? text.starts_with(atom.atom) : text == atom.atom;
}

// Counts the insertions, deletions and substitutions that turn A into B, keeping a single row of
// the usual table. For "ab" and "b" the row starts as 0 1, becomes 1 1 after 'a' and 2 1 after
// 'b', so the distance is 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before it is overwritten, as it is the diagonal neighbour of
      // the next column.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string place_of(const named_atom& atom) {
  return atom.group + " in " + atom.spec + " at character " + std::to_string(atom.at);
}

// The later switch that overrode switch INDEX (the rule of the group tests).
std::string overridden_by(std::size_t index) {
  const std::string& name = intake.switches[index].text;
  char first = name.empty() ? '\0' : name[0];
  for (std::size_t j = index + 1; j < intake.switches.size(); ++j) {
    std::string_view other = intake.switches[j].text;
    if (other.empty() || other[0] != first) continue;
    // Any later switch that begins with O overrides an earlier one, whatever follows the letter.
    if (first == 'O') return "-" + std::string(other);
    // The other letters pair a switch with its opposite: "fno-foo" is overridden by a later
    // "ffoo", and "ffoo" by a later "fno-foo". Dropping 4 characters removes the letter and "no-",
    // dropping 1 only the letter.
    bool negative = std::string_view(name).substr(1).starts_with("no-");
    std::string_view rest = std::string_view(name).substr(negative ? 4 : 1);
    std::string_view other_rest = other.substr(1);
    if (negative ? other_rest == rest : (other_rest.starts_with("no-") && other_rest.substr(3) == rest))
      return "-" + std::string(other);
  }
  return "a later switch";
}

void summary_at_exit() { spec_trace_finish(); }

}  // namespace

// ---- Start and end --------------------------------------------------------------------

void spec_trace_start() {
  std::optional<std::string> value = host::get_env("VORN_SPEC_TRACE");
  if (!value || value->empty()) return;
  // A dash borrows standard error, which must stay open; only a file opened here is marked as
  // owned and closed by spec_trace_finish.
  if (*value == "-") {
    spec_trace_start_to(stderr);
  } else {
    std::FILE* file = host::open_stream(*value, "a");
    if (file == nullptr) {
      warning(0, "cannot open spec trace file %qs: %s", *value, xstrerror(errno));
      return;
    }
    spec_trace_start_to(file);
    // This must follow the call above, which replaces the whole state and would reset the mark.
    spec_trace.owns_out = true;
  }
  // Registered at most once per process, since a handler cannot be withdrawn. When the trace has
  // already finished by then, the handler finds it off and does nothing.
  if (!spec_trace.exit_hook_set && std::atexit(summary_at_exit) == 0) spec_trace.exit_hook_set = true;
}

// Drops everything recorded so far without printing a summary for it; only the memory of the exit
// hook is carried over.
void spec_trace_start_to(std::FILE* out) {
  const bool hook = spec_trace.exit_hook_set;
  spec_trace = spec_trace_state{};
  spec_trace.exit_hook_set = hook;
  spec_trace.out = out;
  spec_trace_enabled = out != nullptr;
  set_prune_observer(out != nullptr ? pruned_observer : nullptr);
}

void spec_trace_finish() {
  // Makes a second call harmless, so an explicit finish and the exit hook can both happen in one
  // run.
  if (!spec_trace_enabled) return;
  describe_pending_specs();
  for (const std::string& text : spec_trace.dropped) put_line("switch " + text + ": dropped by the D language driver");
  for (const auto& [cancelled, by] : spec_trace.pruned)
    put_line("switch " + cancelled + ": pruned by the later " + by);

  std::vector<named_atom> atoms;
  bool atoms_read = false;
  // Each saved switch gets one line, and the order of the tests decides which: reaching a command
  // wins over having been pruned or suppressed, so a switch suppressed after its use still counts
  // as reached.
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    const switch_record& sw = intake.switches[i];
    std::string line = "switch " + switch_shown(sw) + ": ";
    auto reached = spec_trace.reached.find(static_cast<int>(i));
    if (reached != spec_trace.reached.end()) {
      line += "reached";
      for (int command : reached->second)
        line += " command " + std::to_string(command) + " (" + spec_trace.programs[command - 1] + ")";
      put_line(line);
      continue;
    }
    if (sw.state & st_rejected) {
      put_line(line + "pruned by the later " + overridden_by(i));
      continue;
    }
    if (auto it = spec_trace.suppressed.find(static_cast<int>(i)); it != spec_trace.suppressed.end()) {
      put_line(line + "suppressed by " + it->second);
      continue;
    }
    // Scanning all the spec text is put off until a switch needs it, and is then done once for the
    // whole summary.
    if (!atoms_read) {
      atoms = all_atoms();
      atoms_read = true;
    }
    if (!sw.accepted) {
      // The nearest atom that names some other switch: a misspelling.
      line += "unrecognized, no spec names it";
      const named_atom* nearest = nullptr;
      // The limit grows with the length of the switch, and the comparison below is strict: 6
      // characters allow a distance of up to 2, 12 characters up to 4. Among equally near atoms
      // the first one found is kept.
      std::size_t best = std::max<std::size_t>(2, sw.text.size() / 3) + 1;
      for (const named_atom& atom : atoms) {
        std::size_t distance = edit_distance(atom.atom, sw.text);
        if (distance != 0 && distance < best) {
          best = distance;
          nearest = &atom;
        }
      }
      if (nearest != nullptr) line += "; nearest: " + place_of(*nearest);
      put_line(line);
      continue;
    }
    // The exact atom first, else the longest prefix.
    const named_atom* naming = nullptr;
    // For "Wall", a starred "W" gives way to a starred "Wa", and that to a plain "Wall", after
    // which nothing replaces it. Equal lengths keep the earlier atom.
    for (const named_atom& atom : atoms)
      if (atom_names(atom, sw.text) &&
          (naming == nullptr || (naming->starred && (!atom.starred || atom.atom.size() > naming->atom.size()))))
        naming = &atom;
    if (naming != nullptr)
      put_line(line + "accepted by " + place_of(*naming) + ", never given to a command");
    else
      put_line(line + "taken by the driver, named by no spec");
  }
  // A closing mark: a trace without it was cut off before its summary was complete.
  put_line("end");
  if (spec_trace.owns_out) std::fclose(spec_trace.out);
  // Stream, flag and observer are cleared together after the close, so that nothing is written to
  // a closed stream and later hooks see the trace as off.
  spec_trace.out = nullptr;
  spec_trace_enabled = false;
  set_prune_observer(nullptr);
}

// ---- Where specs come from ------------------------------------------------------------

void spec_trace_file_position(std::string_view text, std::size_t offset) {
  const std::size_t depth = spec_store.reading.size();
  if (depth == 0) return;
  // Sizing to the current depth drops the places of included files that have ended and keeps those
  // of the outer files, whose lines are needed for "included from".
  spec_trace.places.resize(depth);
  file_place& place = spec_trace.places[depth - 1];
  if (place.text != text.data() || offset < place.offset) place = {text.data(), 0, 1};
  for (std::size_t i = place.offset; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++place.line;
  place.offset = offset;
}

// An appended body extends the recorded history, as in "built in, appended at my.specs:3", while a
// plain definition replaces it.
void spec_trace_spec_set(std::string_view name, bool appended) {
  std::string place = current_place();
  std::string origin = appended ? origin_of(name) + ", appended at " + place : place;
  spec_trace.origins.insert_or_assign(std::string(name), std::move(origin));
}

void spec_trace_spec_renamed(std::string_view old_name, std::string_view new_name) {
  std::string place = current_place();
  // The old name's history must be read before the second assignment below overwrites it, since
  // the new name inherits it.
  std::string old_origin = origin_of(old_name);
  spec_trace.origins.insert_or_assign(std::string(new_name),
                                      old_origin + ", renamed from " + std::string(old_name) + " at " + place);
  spec_trace.origins.insert_or_assign(std::string(old_name),
                                      "renamed to " + std::string(new_name) + " at " + place + ", now empty");
}

// ---- Frames ---------------------------------------------------------------------------------

void spec_trace_frame::pop() {
  // The stack can be empty although a frame object is still alive, because a restart of the trace
  // clears it.
  if (!spec_trace.frames.empty()) spec_trace.frames.pop_back();
}

// The destructor pops once however often this was called, so an object must push at most once;
// frames must also end in the reverse of their order of creation.
void spec_trace_frame::push(std::string text, const char* separator, int switch_index) {
  spec_trace.frames.push_back({std::move(text), separator, switch_index});
  pushed_ = true;
}

void spec_trace_frame::push_spec(std::string_view name) {
  // The insertion succeeds only on the first use, so each spec is queued for one description per
  // trace.
  if (spec_trace.described.insert(std::string(name)).second) spec_trace.undescribed.emplace_back(name);
  push(std::string(name));
}

std::string spec_trace_group_reason(const group_term& term, std::string_view atom) {
  std::string a(atom);
  // Function, suffix and language terms are answered first, because their atom is not a switch
  // name and must not be searched for among the switches below.
  if (term.function) return term.negated ? "because the function gave no text" : "because the function gave text";
  if (term.suffix) return term.negated ? "because the input suffix is not ." + a : "because the input suffix is ." + a;
  if (term.spectype)
    return term.negated ? "because the input language is not " + a : "because the input language is " + a;
  if (term.negated) return "because -" + a + (term.starred ? "*" : "") + " is absent";
  // The first live switch that fits is named; if the search finds none, the answer is a bare
  // "matched".
  for (std::size_t i = 0; i < intake.switches.size(); ++i) {
    const switch_record& sw = intake.switches[i];
    if (std::string_view(sw.text).starts_with(atom) && (term.starred || sw.text.size() == atom.size()) &&
        check_live_switch(i, term.starred ? static_cast<int>(atom.size()) : -1))
      return "matched " + switch_shown(sw);
    // Handles a macro given as a separate argument: for "-D FOO=1" the switch text is "D" and its
    // argument "FOO=1", so the atom "DFOO" with a star fits by its first letter and then by "FOO".
    // The live test then uses a prefix length of 1, as only the letter is in the switch text.
    if (!sw.arg_words.empty() && !sw.text.empty() && (sw.text[0] == 'D' || sw.text[0] == 'U') && !atom.empty() &&
        sw.text[0] == atom[0] && std::string_view(sw.arg_words[0]).starts_with(atom.substr(1)) &&
        check_live_switch(i, term.starred ? 1 : -1))
      return "matched " + switch_shown(sw);
  }
  return "matched";
}

// Formats the call as one string, such as "%:name(a b) gave c". An absent result reads "no text",
// whereas an empty one is shown as a pair of quotes.
void spec_trace_function(std::string_view name, const std::vector<std::string>& args,
                         const std::optional<std::string>& result) {
  std::string text = "%:" + std::string(name) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i > 0 ? " " : "") + shown_word(args[i]);
  text += ") gave ";
  text += result ? shown_word(*result) : std::string("no text");
  spec_trace.last_function = std::move(text);
}

std::string spec_trace_take_function() { return std::move(spec_trace.last_function); }

void spec_trace_suppressed(std::size_t index, std::string_view spec_name) {
  std::string how = "%<" + std::string(spec_name) + " in " + current_word().chain;
  // A later suppression of the same switch replaces the earlier one here, but both are listed
  // under the command.
  spec_trace.suppressed.insert_or_assign(static_cast<int>(index), how);
  spec_trace.command_suppressions.push_back("-" + intake.switches[index].text + ": " + how);
}

// ---- Words and commands ---------------------------------------------------------------------

void spec_trace_word_piece() {
  // Only the first piece counts: a word built from several specs keeps the chain that began it,
  // and later pieces leave it alone.
  if (!spec_trace.pending) spec_trace.pending = current_word();
}

void spec_trace_store_word() {
  // A word stored without any earlier piece is explained by the chain at this moment.
  spec_trace.words.push_back(spec_trace.pending ? std::move(*spec_trace.pending) : current_word());
  spec_trace.pending.reset();
}

void spec_trace_clear_words() {
  spec_trace.words.clear();
  spec_trace.pending.reset();
}

// The vectors are cleared after the move because a moved-from object has no guaranteed content,
// and the function's argument words must start from an empty list.
void spec_trace_words_aside::set_aside() {
  spec_trace.aside.emplace_back(std::move(spec_trace.words), std::move(spec_trace.pending));
  spec_trace.words.clear();
  spec_trace.pending.reset();
  // Taken after the push, so restore can tell whether its own entry is on top again.
  depth_ = spec_trace.aside.size();
  active_ = true;
}

void spec_trace_words_aside::restore() {
  // The trace may have ended (an exit inside) or restarted meanwhile.
  if (!spec_trace_enabled || spec_trace.aside.size() != depth_) return;
  spec_trace.words = std::move(spec_trace.aside.back().first);
  spec_trace.pending = std::move(spec_trace.aside.back().second);
  spec_trace.aside.pop_back();
}

// Relies on `words` still matching ARGBUF; words beyond the recorded ones are put down to the
// driver and credit no switch.
void spec_trace_command(const std::vector<std::string>& argbuf) {
  if (argbuf.empty()) return;
  describe_pending_specs();
  const int number = ++spec_trace.commands;
  // Grows in step with the counter, so command N is found at index N - 1 in the summary.
  spec_trace.programs.push_back(argbuf[0]);
  std::string line = "command " + std::to_string(number) + ":";
  for (const std::string& word : argbuf) line += " " + shown_word(word);
  put_line(line);
  for (std::size_t i = 0; i < argbuf.size(); ++i) {
    const traced_word* word = i < spec_trace.words.size() ? &spec_trace.words[i] : nullptr;
    put_line("  word " + std::to_string(i) + " " + shown_word(argbuf[i]) + ": " +
             (word != nullptr ? word->chain : std::string("(driver)")));
    if (word == nullptr) continue;
    for (int index : word->switches) {
      std::vector<int>& commands = spec_trace.reached[index];
      // Numbers only rise, so looking at the last entry is enough to avoid repeats: a switch that
      // gives two words of command 3 is recorded once for it.
      if (commands.empty() || commands.back() != number) commands.push_back(number);
    }
  }
  for (const std::string& text : spec_trace.command_suppressions) put_line("  suppressed " + text);
  spec_trace.command_suppressions.clear();
}

void spec_trace_dropped(const cl_decoded_option& option) {
  // Kept as text, because an option dropped this early has no index among the saved switches.
  spec_trace.dropped.emplace_back(option.typed_text != nullptr ? option.typed_text : "");
}

// Leaves out a word still in progress and any words set aside.
std::vector<std::string> spec_trace_word_chains() {
  std::vector<std::string> chains;
  for (const traced_word& word : spec_trace.words) chains.push_back(word.chain);
  return chains;
}
