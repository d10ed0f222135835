// Multilib selection.  The description is a few short spec texts; each is
// walked entry by entry where it is used, and an entry is checked only when
// the walk reaches it, so a spec file's text is judged by what is read of it.
#include "driver/multilib.h"

#include <cstdio>
#include <span>

#include "diagnostics/diagnostic.h"
#include "driver/intake.h"
#include "driver/specs.h"
#include "support/support.h"

multilib_state multilibs;

namespace {

// Each table ends in an empty row, so that a table without rows is still an array.
constexpr std::string_view multilib_raw[] = {
#define VORN_MULTILIB_SELECT(row) row,
#include "driver/multilib.def"
    {}};
constexpr std::string_view multilib_matches_raw[] = {
#define VORN_MULTILIB_MATCH(row) row,
#include "driver/multilib.def"
    {}};
constexpr std::string_view multilib_exclusions_raw[] = {
#define VORN_MULTILIB_EXCLUSION(row) row,
#include "driver/multilib.def"
    {}};
constexpr std::string_view multilib_reuse_raw[] = {
#define VORN_MULTILIB_REUSE(row) row,
#include "driver/multilib.def"
    {}};
constexpr std::string_view multilib_defaults_raw[] = {
#define VORN_MULTILIB_DEFAULT(row) row,
#include "driver/multilib.def"
    {}};

std::string join_rows(std::span<const std::string_view> table, std::string_view separator) {
  std::span<const std::string_view> rows = table.first(table.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += separator;
    text += rows[i];
  }
  return text;
}

const std::string& select_text() { return static_spec_text(static_spec::multilib); }
const std::string& matches_text() { return static_spec_text(static_spec::multilib_matches); }
const std::string& exclusions_text() { return static_spec_text(static_spec::multilib_exclusions); }
const std::string& reuse_text() { return static_spec_text(static_spec::multilib_reuse); }
const std::string& defaults_text() { return static_spec_text(static_spec::multilib_defaults); }
const std::string& options_text() { return static_spec_text(static_spec::multilib_options); }
const std::string& extra_text() { return static_spec_text(static_spec::multilib_extra); }

// Walks the entries of a selection text (PATH, a blank, conditions, ';') or
// of an exclusion text (conditions, ';').  Newlines before an entry are
// skipped; each condition runs to a blank or the ';', and one blank after it
// is skipped, so two blanks in a row hold an empty condition.
class entry_walker {
 public:
  enum class step { entry, end, malformed };

  entry_walker(std::string_view text, bool with_path) : text_(text), with_path_(with_path) {}

  step next() {
    while (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    if (pos_ >= text_.size()) return step::end;
    conditions.clear();
    std::size_t start = pos_;
    if (with_path_) {
      std::size_t blank = text_.find(' ', pos_);
      if (blank == std::string_view::npos) return step::malformed;
      path = text_.substr(pos_, blank - pos_);
      start = blank + 1;
    }
    std::size_t semicolon = text_.find(';', start);
    if (semicolon == std::string_view::npos) return step::malformed;
    std::string_view body = text_.substr(start, semicolon - start);
    for (std::size_t p = 0; p < body.size();) {
      std::size_t blank = body.find(' ', p);
      if (blank == std::string_view::npos) blank = body.size();
      conditions.push_back(body.substr(p, blank - p));
      p = blank + 1;
    }
    pos_ = semicolon + 1;
    return step::entry;
  }

  std::string_view path;
  std::vector<std::string_view> conditions;

 private:
  std::string_view text_;
  bool with_path_;
  std::size_t pos_ = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void split_defaults() {
  multilibs.mdswitches.clear();
  std::string_view text = defaults_text();
  for (std::size_t p = 0; p < text.size();) {
    while (p < text.size() && is_blank(text[p])) ++p;
    std::size_t start = p;
    while (p < text.size() && !is_blank(text[p])) ++p;
    if (p > start) multilibs.mdswitches.emplace_back(text.substr(start, p - start));
  }
  multilibs.mdswitches_split = true;
}

bool in_mswitches(std::string_view option) {
  for (const std::string& sw : multilibs.mswitches)
    if (sw == option) return true;
  return false;
}

struct match_entry {
  std::string_view option;
  std::string_view replacement;
};

std::vector<match_entry> parse_matches() {
  std::string_view text = matches_text();
  std::vector<match_entry> matches;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t blank = text.find(' ', p);
    if (blank == std::string_view::npos) fatal_error("multilib spec %qs is invalid", text);
    std::size_t end = text.find_first_of(" ;", blank + 1);
    if (end == std::string_view::npos) end = text.size();
    if (end < text.size() && text[end] == ' ') fatal_error("multilib spec %qs is invalid", text);
    matches.push_back({text.substr(p, blank - p), text.substr(blank + 1, end - blank - 1)});
    p = end < text.size() ? end + 1 : end;
  }
  return matches;
}

// The first group of multilib_options holding DEFAULT_OPTION decides: the
// default counts only when no alternative of that group is in effect.
bool default_is_in_effect(std::string_view default_option) {
  std::string_view options = options_text();
  for (std::size_t p = 0; p < options.size();) {
    std::size_t group_end = options.find(' ', p);
    if (group_end == std::string_view::npos) group_end = options.size();
    std::string_view group = options.substr(p, group_end - p);
    p = group_end + 1;

    bool holds_default = false;
    bool other_in_effect = false;
    for (std::size_t q = 0; q <= group.size();) {
      std::size_t alt_end = group.find('/', q);
      if (alt_end == std::string_view::npos) alt_end = group.size();
      std::string_view alternative = group.substr(q, alt_end - q);
      if (alternative == default_option) holds_default = true;
      if (in_mswitches(alternative)) other_in_effect = true;
      q = alt_end + 1;
    }
    if (holds_default) return !other_in_effect;
  }
  return false;
}

void build_mswitches() {
  std::vector<match_entry> matches = parse_matches();
  multilibs.mswitches.clear();
  for (const switch_record& sw : intake.switches) {
    if (sw.state & st_suppressed) continue;
    for (const match_entry& match : matches) {
      if (sw.text != match.option) continue;
      multilibs.mswitches.emplace_back(match.replacement);
      break;
    }
  }
  if (!multilibs.mdswitches_split) split_defaults();
  for (const std::string& default_option : multilibs.mdswitches)
    if (default_is_in_effect(default_option)) multilibs.mswitches.push_back(default_option);
  multilibs.mswitches_built = true;
}

// A condition holds when its option is in effect; "!" + option when it is not.
bool condition_holds(std::string_view condition, std::string_view* option = nullptr) {
  bool negated = !condition.empty() && condition[0] == '!';
  if (negated) condition.remove_prefix(1);
  if (option != nullptr) *option = condition;
  return used_arg(condition) != negated;
}

// Whether an exclusion entry rules out any multilib for the switches in effect.
bool excluded_for_switches() {
  std::string_view text = exclusions_text();
  entry_walker walker(text, false);
  for (;;) {
    entry_walker::step step = walker.next();
    if (step == entry_walker::step::end) return false;
    if (step == entry_walker::step::malformed) fatal_error("multilib exclusions %qs is invalid", text);
    bool all_hold = true;
    for (std::string_view condition : walker.conditions)
      if (!condition_holds(condition)) {
        all_hold = false;
        break;
      }
    if (all_hold) return true;
  }
}

// Whether an exclusion entry names only conditions of a selection entry (or
// defaults): that build is not listed.  '!' is compared as text here.
bool excluded_from_list(const std::vector<std::string_view>& entry_conditions) {
  std::string_view text = exclusions_text();
  entry_walker walker(text, false);
  for (;;) {
    entry_walker::step step = walker.next();
    if (step == entry_walker::step::end) return false;
    if (step == entry_walker::step::malformed) fatal_error("multilib exclusion %qs is invalid", text);
    bool all_named = true;
    for (std::string_view condition : walker.conditions) {
      bool named = default_arg(condition);
      for (std::size_t i = 0; !named && i < entry_conditions.size(); ++i) named = entry_conditions[i] == condition;
      if (!named) {
        all_named = false;
        break;
      }
    }
    if (all_named) return true;
  }
}

}  // namespace

void init_multilib_specs() {
  set_static_spec_text(static_spec::multilib, join_rows(multilib_raw, ""));
  set_static_spec_text(static_spec::multilib_matches, join_rows(multilib_matches_raw, ""));
  set_static_spec_text(static_spec::multilib_exclusions, join_rows(multilib_exclusions_raw, ""));
  set_static_spec_text(static_spec::multilib_reuse, join_rows(multilib_reuse_raw, ""));
  set_static_spec_text(static_spec::multilib_defaults, join_rows(multilib_defaults_raw, " "));
}

bool used_arg(std::string_view option) {
  if (!multilibs.mswitches_built) build_mswitches();
  return in_mswitches(option);
}

bool default_arg(std::string_view option) {
  if (!multilibs.mdswitches_split) split_defaults();
  for (const std::string& sw : multilibs.mdswitches)
    if (sw == option) return true;
  return false;
}

void set_multilib_dir() {
  multilibs.multilib_dir.reset();
  multilibs.multilib_os_dir.reset();
  multilibs.multiarch_dir.reset();
  split_defaults();

  if (excluded_for_switches()) return;

  std::string select = select_text();
  if (!reuse_text().empty()) select += reuse_text();
  entry_walker walker(select, true);
  bool first = true;
  for (;;) {
    entry_walker::step step = walker.next();
    if (step == entry_walker::step::end) break;
    if (step == entry_walker::step::malformed)
      fatal_error("multilib select %qs %qs is invalid", select_text(), reuse_text());

    // A default option never rules a build out, even negated: a "!" only
    // says that a more specific build uses it, and that build is not needed
    // for what the compiler assumes anyway.
    bool ok = true;
    bool ok_without_defaults = true;
    for (std::string_view condition : walker.conditions) {
      std::string_view option;
      bool holds = condition_holds(condition, &option);
      if (!holds) ok_without_defaults = false;
      if (default_arg(option)) holds = true;
      if (!holds) {
        ok = false;
        break;
      }
    }

    std::string_view path = walker.path;
    if (ok && first) {
      if (path != ".") multilibs.multilib_dir = std::string(path.substr(0, path.find(':')));
      first = false;
    }
    if (ok_without_defaults) {
      std::size_t colon = path.find(':');
      if (colon != std::string_view::npos) {
        std::string_view rest = path.substr(colon + 1);
        std::size_t second = rest.find(':');
        std::string_view os_dir = rest.substr(0, second);
        multilibs.multilib_os_dir = os_dir.empty() ? std::string(".") : std::string(os_dir);
        if (second != std::string_view::npos) multilibs.multiarch_dir = std::string(rest.substr(second + 1));
        break;
      }
    }
  }

  if (!multilibs.multilib_dir && multilibs.multilib_os_dir == ".")
    multilibs.multilib_os_dir.reset();
  else if (multilibs.multilib_dir && !multilibs.multilib_os_dir)
    multilibs.multilib_os_dir = multilibs.multilib_dir;
}

std::string multilib_info() {
  std::string_view select = select_text();
  std::string_view extra = extra_text();
  std::string out;
  entry_walker walker(select, true);
  std::string_view last_path;
  bool have_last = false;
  for (;;) {
    entry_walker::step step = walker.next();
    if (step == entry_walker::step::end) break;
    if (step == entry_walker::step::malformed) fatal_error("multilib select %qs is invalid", select);
    std::string_view path = walker.path;

    // Entries ".:os" only name an OS directory for the default build.
    bool skip = path.size() >= 2 && path[0] == '.' && path[1] == ':' && (path.size() < 3 || path[2] != ':');
    if (excluded_from_list(walker.conditions)) skip = true;
    if (!skip) {
      skip = have_last && path.size() == last_path.size() && filename_ncmp(last_path, path, path.size()) == 0;
      last_path = path;
      have_last = true;
    }
    // A build that needs a default option duplicates the one without it.
    for (std::size_t i = 0; !skip && i < walker.conditions.size(); ++i) {
      std::string_view condition = walker.conditions[i];
      if ((condition.empty() || condition[0] != '!') && default_arg(condition)) skip = true;
    }
    if (skip) continue;

    out += path.substr(0, path.find(':'));
    out += ';';
    for (std::string_view condition : walker.conditions) {
      if (!condition.empty() && condition[0] == '!') continue;
      out += '@';
      out += condition;
    }
    for (std::size_t p = 0; p < extra.size();) {
      std::size_t blank = extra.find(' ', p);
      if (blank == std::string_view::npos) blank = extra.size();
      if (blank > p) {
        out += '@';
        out += extra.substr(p, blank - p);
      }
      p = blank + 1;
    }
    out += '\n';
  }
  return out;
}

void print_multilib_info() {
  std::string text = multilib_info();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void reset_multilib_state() { multilibs = multilib_state{}; }
