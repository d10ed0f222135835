// The spec store and the compilers table: named spec texts, the link command,
// spec files and the rows that map inputs to their specs.  Owns `spec_store`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- What the spec interpreter reads -----------------------------------------

// One row of the compilers table.  The texts of built-in rows are literals;
// rows that spec files add point into the store's own text arena.
struct compiler_entry {
  const char* match_key = nullptr;          // ".d", "-" or "@" + language name
  const char* command_spec = nullptr;       // the spec, "@" + language, or "#" + display name
  const char* cpp_spec_override = nullptr;  // what %C expands instead of `cpp`; null when none
  int combines_inputs = 0;                  // several inputs may share one command
};

// The current text of the spec named NAME (exact name), or null when the store
// holds no such spec.  The pointer stays valid for the run; the text it points
// at changes when the spec is redefined.
const std::string* lookup_spec_text(std::string_view name);

// The built-in specs, in store order.  Their texts live in fixed variables, so
// the interpreter's letter escapes (%1, %a, %L, ...) read them without a name
// lookup and still see every redefinition.
enum class static_spec : int {
#define VORN_STATIC_SPEC(id, name, text) id,
#include "driver/specs.def"
  count_
};
inline constexpr std::size_t n_static_specs = static_cast<std::size_t>(static_spec::count_);

// The current text of a built-in spec.
const std::string& static_spec_text(static_spec which);
// Sets a built-in spec's text directly, without touching the store: for the
// texts start-up computes (multilib strings, tool paths).  The entry, once in
// the store, shows the new text.
void set_static_spec_text(static_spec which, std::string text);

// ---- The store -----------------------------------------------------------------

// One named spec.
struct spec_entry {
  std::string spec_name;
  std::string local_text;            // the text of an entry made at run time
  std::string* text_slot = nullptr;  // where the current text lives
  spec_entry* next = nullptr;        // the next entry in store order
  int spec_name_length = 0;
  bool from_user_file = false;  // last set from a -specs= file
  bool text_owned = false;      // last set by the store (kept for listings)

  const std::string& text() const { return *text_slot; }
};

// Finds a spec file by name; nullopt when it is not there.  Unset, the
// startfile search path is searched (multilib directories included); tests
// put their own search here.
using spec_file_finder = std::optional<std::string> (*)(const std::string& name);

// Everything the store and the compilers table hold for one run.
struct spec_store_state {
  // Entries live here in store order: the newest definitions at the front,
  // then the built-in entries, then the target's extra entries.  A deque keeps
  // every entry (and so every text_slot) in place as entries are added.
  std::deque<spec_entry> entries;
  spec_entry* specs = nullptr;  // head of the store; null while it is empty
  std::unordered_map<std::string_view, spec_entry*> by_name;

  std::array<std::string, n_static_specs> static_texts;
  std::string link_command_spec;

  // The working compilers table, terminating row included.
  std::vector<compiler_entry> compilers;
  // Texts of rows appended by spec files.
  std::deque<std::string> row_texts;

  std::string machine_suffix;       // "arm-none-eabi/<version>/"
  std::string just_machine_suffix;  // "arm-none-eabi/"

  spec_file_finder find_spec_file = nullptr;
  // The spec files being read, outermost first: an include chain that comes
  // back to one of them would never end.
  std::vector<std::string> reading;

  // Tells one store from the next (a fresh run in a test): what is kept of
  // a look-up in the store holds for one store only.
  std::uint64_t generation = 0;
};

extern spec_store_state spec_store;

// Back to the state of a fresh process (built-in texts, empty store, no
// compilers table, no finder).
void reset_spec_store();

void set_spec_file_finder(spec_file_finder finder);

// The first entry in store order; walk on through `next`.
inline const spec_entry* first_spec() { return spec_store.specs; }

// Installs the built-in store (the built-in specs, then the target's extra
// specs) unless the store is already set.
void init_spec();

// Defines or redefines NAME.  A TEXT of '+' and a white-space character
// appends the rest (white space included) to the current text.
void set_spec(std::string_view name, std::string_view text, bool from_user_file);

// The text of a spec file (NUL-free, line ends normalised to LF).  Failures
// to read end the run through pfatal_with_name.
std::string load_specs(const std::string& file_name);

// Parses one spec file.  MAIN_FILE: an installed file, whose '%' lines are no
// directives.  FROM_USER_FILE: a -specs= file (or one included from it).
void read_specs(const std::string& file_name, bool main_file, bool from_user_file);

// Prints every spec in store order as "*NAME:\nTEXT\n\n", then the link
// command, in the form read_specs reads back.
void dump_specs(std::FILE* out);

// ---- The compilers table -----------------------------------------------------------

inline constexpr int n_default_compilers = 94;
// The built-in rows and their all-empty terminating row.
extern const compiler_entry default_compilers[n_default_compilers + 1];

// Copies the built-in table into the working one.
void init_compilers();
// Rows in the working table, the terminating row not counted.
inline int n_compilers() { return static_cast<int>(spec_store.compilers.size()) - 1; }
// Appends a row that a spec file defines.
void add_compiler_row(std::string match_key, std::string command_spec);

// The row for the input NAME under LANGUAGE (null: by suffix), "@" rows
// followed; null when there is none.  "#" rows are returned as they are.
const compiler_entry* lookup_compiler(std::string_view name, const char* language);

// ---- Texts start-up applies ---------------------------------------------------------

struct option_default_spec {
  const char* name;
  const char* spec;
};
inline constexpr int n_option_default_specs = 8;
extern const option_default_spec option_default_specs[n_option_default_specs];

inline constexpr int n_driver_self_specs = 6;
extern const char* const driver_self_specs[n_driver_self_specs];

// ---- Start-up steps -----------------------------------------------------------------

// The machine suffixes, from the target name and the configured version.
void set_machine_suffixes();
// The installed "specs" file found on the startfile path, else the built-in store.
void read_main_spec_file();
// The target's "specs" file under the configured standard exec prefix, when readable.
void read_target_spec_file();
// The configured option defaults (none in this configuration).
void apply_option_default_specs();
// The driver's own self specs, in order.
void apply_driver_self_specs();
// Puts the system root in front of the "link" spec.
void add_sysroot_to_link_spec();
// Each -specs= file in command-line order, as a user file.
void read_user_spec_files(const std::vector<std::string>& user_specs);
// Every spec named "self_spec", applied as a self spec.
void apply_spec_file_self_specs();
