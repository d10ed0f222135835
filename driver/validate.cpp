// Switch validation: a saved switch is accounted for when any spec names it
// in a conditional group or a %< escape, whether or not that group would be
// expanded in this run.  The texts are scanned, never expanded.
#include <array>
#include <string_view>
#include <vector>

#include "driver/intake.h"
#include "driver/specs.h"
#include "driver/validate.h"

namespace {

bool is_atom_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '=' || c == ',' || c == '.' || c == '@';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The characters a body walk acts on; the others are passed over.
constexpr std::array<bool, 256> body_stops = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("{};%")) stops[c] = true;
  return stops;
}();

bool is_body_stop(char c) { return body_stops[static_cast<unsigned char>(c)]; }

// The switches not yet accounted for.  Each atom is tried against these
// only, and once none is left no text can change anything: a command line
// of thousands of switches costs no more per switch than one of a few.
class pending_switches {
 public:
  pending_switches() {
    for (switch_record& sw : intake.switches)
      if (!sw.accepted) waiting_.push_back(&sw);
  }

  bool empty() const { return waiting_.empty(); }

  void accept_matching(std::string_view atom, bool starred, bool from_user) {
    for (std::size_t i = 0; i < waiting_.size();) {
      switch_record& sw = *waiting_[i];
      const std::string_view text = sw.text;
      if ((sw.recognised || from_user) && text.starts_with(atom) && (starred || text.size() == atom.size())) {
        sw.accepted = true;
        waiting_[i] = waiting_.back();
        waiting_.pop_back();
      } else {
        ++i;
      }
    }
  }

 private:
  std::vector<switch_record*> waiting_;
};

class validator {
 public:
  validator(std::string_view text, bool from_user, pending_switches& pending)
      : text_(text), from_user_(from_user), pending_(pending) {}

  void scan_spec() {
    while (pos_ < text_.size() && !pending_.empty()) {
      // Only a '%' can begin what is looked for.
      std::size_t percent = text_.find('%', pos_);
      if (percent == std::string_view::npos) return;
      pos_ = percent + 1;
      if (pos_ >= text_.size()) continue;
      char c = text_[pos_];
      if (c == '{') {
        ++pos_;
        scan_group();
      } else if (c == '<') {
        ++pos_;
        scan_suppressed_name();
      } else if (c == 'W') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '{') {
          ++pos_;
          scan_group();
        }
      }
    }
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skip_blanks() {
    while (is_blank(peek())) ++pos_;
  }

  // Scans one group (or the name after %<) from just after its opening
  // character; leaves pos_ where the group's scan ended.  Groups nested
  // deeper than any spec can expand are skipped unscanned: expanding them
  // is refused later anyway, and the recursion must not exhaust the stack.
  void scan_group() {
    if (depth_ >= max_group_depth) return;
    ++depth_;
    scan_members();
    --depth_;
  }

  // The name after %< is read as a group member is, but it is not a group:
  // the character after it is not an operator and is left to the caller,
  // which may find a group starting right there ("%<fno-foo %{fbar:y}") or
  // the '}' that ends the body holding the %<.
  void scan_suppressed_name() {
    bool suffix_seen = false;
    bool starred_seen = false;
    read_member(suffix_seen, starred_seen);
  }

  // Reads one member and accepts what its atom names; false for an empty
  // atom (a spec-function condition), which names no switch.
  bool read_member(bool& suffix_seen, bool& starred_seen) {
    skip_blanks();
    if (peek() == '!') ++pos_;
    skip_blanks();
    if (peek() == '.' || peek() == ',') {
      suffix_seen = true;
      ++pos_;
    }
    std::size_t start = pos_;
    while (is_atom_char(peek())) ++pos_;
    std::string_view atom = text_.substr(start, pos_ - start);
    if (peek() == '*') {
      starred_seen = true;
      ++pos_;
    }
    skip_blanks();
    if (atom.empty()) return false;
    if (!suffix_seen) pending_.accept_matching(atom, starred_seen, from_user_);
    return true;
  }

  void scan_members() {
    bool suffix_seen = false;
    bool starred_seen = false;
    for (;;) {
      // An empty atom ends the group's scan; the caller's scan goes on
      // through the text, so groups nested in a function's body are found.
      if (!read_member(suffix_seen, starred_seen)) return;

      if (pos_ >= text_.size()) return;
      char c = text_[pos_++];
      if (c == '|' || c == '&') {
        if (pos_ >= text_.size()) return;
        continue;
      }
      if (c != ':') return;
      if (!scan_body()) return;
    }
  }

  // Walks a group body up to its ';' or '}' at this level; true when a ';'
  // ended it and another member follows.  The character after a '%' is
  // looked at again, as the top-level walk does: in "%%{qb:x}" the second
  // '%' opens a group.
  bool scan_body() {
    int depth = 0;
    while (pos_ < text_.size()) {
      while (pos_ < text_.size() && !is_body_stop(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) break;
      char c = text_[pos_++];
      if (c == '%' && pos_ < text_.size()) {
        char next = text_[pos_];
        if (next == '{') {
          ++pos_;
          scan_group();
          continue;
        }
        if (next == '<') {
          ++pos_;
          scan_suppressed_name();
          continue;
        }
        if (next == 'W' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
          pos_ += 2;
          scan_group();
          continue;
        }
        continue;
      }
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0) return false;
        --depth;
      } else if (c == ';' && depth == 0) {
        return pos_ < text_.size();
      }
    }
    return false;
  }

  static constexpr int max_group_depth = 500;

  std::string_view text_;
  bool from_user_;
  pending_switches& pending_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

void validate_switches_from_spec(std::string_view spec, bool from_user) {
  pending_switches pending;
  validator(spec, from_user, pending).scan_spec();
}

void validate_all_switches() {
  // Which text names a switch first does not matter; the link command names
  // the switches of most command lines (-c, -S, -E, -o ...) near its start.
  pending_switches pending;
  validator(spec_store.link_command_spec, false, pending).scan_spec();
  for (const spec_entry* entry = first_spec(); entry != nullptr && !pending.empty(); entry = entry->next)
    validator(entry->text(), entry->from_user_file, pending).scan_spec();
  for (int i = 0; i < n_compilers() && !pending.empty(); ++i) {
    const char* spec = spec_store.compilers[i].command_spec;
    if (spec != nullptr) validator(spec, false, pending).scan_spec();
  }
}
