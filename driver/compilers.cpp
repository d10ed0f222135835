// The compilers table: the built-in rows, the working copy that spec files
// extend, and the lookup of an input's row by language or by suffix.
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/specs.h"

namespace {

// The rows for C++ and Objective-C++ carry the built-in `cpp` text as their
// own preprocessor spec, fixed here so that a spec file redefining `cpp`
// leaves them alone.
#define VORN_STATIC_SPEC(id, name, text) [[maybe_unused]] constexpr char builtin_##id[] = text;
#include "driver/specs.def"
#define VORN_BUILTIN_CPP_SPEC builtin_cpp

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_upper(std::string_view s) {
  for (char c : s)
    if (is_upper(c)) return true;
  return false;
}

bool tail_equals_ignoring_case(std::string_view name, std::string_view key) {
  std::string_view tail = name.substr(name.size() - key.size());
  for (std::size_t i = 0; i < key.size(); ++i)
    if (to_lower(tail[i]) != key[i]) return false;
  return true;
}

// Whether KEY, a suffix row's key, names the input NAME.  Language rows
// ("@...") and empty keys (the old link-spec form of spec files) are no
// suffixes: taken as such, an empty key would claim every input and "@c"
// every name ending in it.  "-" stands for standard input only, not for every
// name that ends in a dash.
bool suffix_matches(std::string_view key, std::string_view name, bool ignore_case) {
  if (key.empty() || key[0] == '@') return false;
  if (key == "-") return name == "-";
  if (key.size() >= name.size()) return false;
  if (!ignore_case) return name.substr(name.size() - key.size()) == key;
  return !has_upper(key) && tail_equals_ignoring_case(name, key);
}

const compiler_entry* find_suffix_row(std::string_view name, bool ignore_case) {
  for (int i = n_compilers() - 1; i >= 0; --i) {
    const compiler_entry& row = spec_store.compilers[static_cast<std::size_t>(i)];
    if (row.match_key != nullptr && suffix_matches(row.match_key, name, ignore_case)) return &row;
  }
  return nullptr;
}

const compiler_entry* find_language_row(std::string_view language) {
  for (int i = n_compilers() - 1; i >= 0; --i) {
    const char* key = spec_store.compilers[static_cast<std::size_t>(i)].match_key;
    if (key != nullptr && key[0] == '@' && std::string_view(key + 1) == language)
      return &spec_store.compilers[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

// The rows found so far, for the table as it stands: every input looks its
// row up twice (the first scan and the compile loop), and a walk over the
// table for each cost more than the rest of the input's work.  When every
// suffix key is "." and a text without a dot, the row a name finds depends
// only on the name's tail from its last dot, and is kept by that tail.
struct compiler_lookups {
  const compiler_entry* rows = nullptr;  // the table the answers are for
  std::size_t n_rows = 0;
  unsigned generation = 0;
  bool plain_keys = false;
  std::unordered_map<std::string, const compiler_entry*> by_suffix;
  std::unordered_map<std::string, const compiler_entry*> by_language;
};

// Counts the changes to the table, which the answers must follow.
unsigned table_generation = 0;
compiler_lookups lookups;

bool is_plain_suffix_key(std::string_view key) {
  return key.size() > 1 && key[0] == '.' && key.find('.', 1) == std::string_view::npos;
}

compiler_lookups& current_lookups() {
  const std::vector<compiler_entry>& table = spec_store.compilers;
  if (lookups.rows == table.data() && lookups.n_rows == table.size() && lookups.generation == table_generation)
    return lookups;
  lookups = compiler_lookups{};
  lookups.rows = table.data();
  lookups.n_rows = table.size();
  lookups.generation = table_generation;
  lookups.plain_keys = true;
  for (int i = 0; i < n_compilers(); ++i) {
    const char* key = table[static_cast<std::size_t>(i)].match_key;
    // Language rows, empty keys and standard input's "-" name no suffix.
    if (key == nullptr || key[0] == '\0' || key[0] == '@' || std::string_view(key) == "-") continue;
    if (!is_plain_suffix_key(key)) lookups.plain_keys = false;
  }
  return lookups;
}

const compiler_entry* suffix_row(std::string_view name) {
  auto walk = [&] {
    const compiler_entry* row = find_suffix_row(name, false);
    return row != nullptr ? row : find_suffix_row(name, true);
  };
  compiler_lookups& known = current_lookups();
  if (!known.plain_keys || name == "-") return walk();
  // A plain key is the name's tail from its last dot, and it must leave
  // something in front of it.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  std::string suffix(name.substr(dot));
  auto it = known.by_suffix.find(suffix);
  if (it != known.by_suffix.end()) return it->second;
  const compiler_entry* row = walk();
  known.by_suffix.emplace(std::move(suffix), row);
  return row;
}

const compiler_entry* language_row(std::string_view language) {
  compiler_lookups& known = current_lookups();
  std::string key(language);
  auto it = known.by_language.find(key);
  if (it != known.by_language.end()) return it->second;
  const compiler_entry* row = find_language_row(language);
  known.by_language.emplace(std::move(key), row);
  return row;
}

}  // namespace

const compiler_entry default_compilers[] = {
#define VORN_COMPILER(match_key, command_spec, cpp_spec_override, combines_inputs) \
  {match_key, command_spec, cpp_spec_override, combines_inputs},
#include "driver/compilers.def"
    {},
};
static_assert(std::size(default_compilers) == n_default_compilers + 1);

void init_compilers() {
  spec_store.compilers.assign(std::begin(default_compilers), std::end(default_compilers));
  ++table_generation;
}

void add_compiler_row(std::string match_key, std::string command_spec) {
  if (spec_store.compilers.empty()) init_compilers();
  std::string& key = spec_store.row_texts.emplace_back(std::move(match_key));
  std::string& spec = spec_store.row_texts.emplace_back(std::move(command_spec));
  spec_store.compilers.back() = compiler_entry{key.c_str(), spec.c_str(), nullptr, 0};
  spec_store.compilers.emplace_back();
  ++table_generation;
}

const compiler_entry* lookup_compiler(std::string_view name, const char* language) {
  if (language != nullptr && language[0] == '*') return nullptr;

  const compiler_entry* row = nullptr;
  if (language != nullptr) {
    row = language_row(language);
    if (row == nullptr) {
      error("language %s not recognized", language);
      return nullptr;
    }
  } else {
    row = suffix_row(name);
    if (row == nullptr) return nullptr;
  }

  // Follow "@" rows.  Spec files can make them go round in a circle, and a
  // chain longer than the table must be one.
  for (int hops = 0; row->command_spec != nullptr && row->command_spec[0] == '@'; ++hops) {
    const char* next_language = row->command_spec + 1;
    if (hops > n_compilers()) {
      error("language %s refers to itself through the compilers table", next_language);
      return nullptr;
    }
    row = language_row(next_language);
    if (row == nullptr) {
      error("language %s not recognized", next_language);
      return nullptr;
    }
  }
  return row;
}
