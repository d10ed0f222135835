// The compilers table: the built-in rows, the working copy that spec files
// extend, and the lookup of an input's row by language or by suffix.
#include <iterator>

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

const compiler_entry* find_language_row(std::string_view language) {
  for (int i = n_compilers() - 1; i >= 0; --i) {
    const char* key = spec_store.compilers[static_cast<std::size_t>(i)].match_key;
    if (key != nullptr && key[0] == '@' && std::string_view(key + 1) == language)
      return &spec_store.compilers[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

const compiler_entry* find_suffix_row(std::string_view name, bool ignore_case) {
  for (int i = n_compilers() - 1; i >= 0; --i) {
    const compiler_entry& row = spec_store.compilers[static_cast<std::size_t>(i)];
    if (row.match_key != nullptr && suffix_matches(row.match_key, name, ignore_case)) return &row;
  }
  return nullptr;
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
}

void add_compiler_row(std::string match_key, std::string command_spec) {
  if (spec_store.compilers.empty()) init_compilers();
  std::string& key = spec_store.row_texts.emplace_back(std::move(match_key));
  std::string& spec = spec_store.row_texts.emplace_back(std::move(command_spec));
  spec_store.compilers.back() = compiler_entry{key.c_str(), spec.c_str(), nullptr, 0};
  spec_store.compilers.emplace_back();
}

const compiler_entry* lookup_compiler(std::string_view name, const char* language) {
  if (language != nullptr && language[0] == '*') return nullptr;

  const compiler_entry* row = nullptr;
  if (language != nullptr) {
    row = find_language_row(language);
    if (row == nullptr) {
      error("language %s not recognized", language);
      return nullptr;
    }
  } else {
    row = find_suffix_row(name, false);
    if (row == nullptr) row = find_suffix_row(name, true);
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
    row = find_language_row(next_language);
    if (row == nullptr) {
      error("language %s not recognized", next_language);
      return nullptr;
    }
  }
  return row;
}
