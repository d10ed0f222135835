// The store of named specs: built-in entries bound to their own variables,
// entries made at run time in front of them, and the listing that spec files
// read back.
#include <cstdio>
#include <iterator>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "driver/driver.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/spec-trace.h"
#include "vorn/config.h"

namespace {

struct builtin_spec {
  const char* name;
  std::string_view text;
};

constexpr builtin_spec static_specs[] = {
#define VORN_STATIC_SPEC(id, name, text) {name, text},
#include "driver/specs.def"
};
static_assert(std::size(static_specs) == n_static_specs);

constexpr builtin_spec extra_specs_1[] = {
#define VORN_EXTRA_SPEC(name, text) {name, text},
#include "driver/specs.def"
};

constexpr std::string_view builtin_link_command =
#define VORN_LINK_COMMAND_SPEC(text) text
#include "driver/specs.def"
    ;

spec_store_state fresh_spec_store() {
  static std::uint64_t stores = 0;
  spec_store_state state;
  state.generation = ++stores;
  for (std::size_t i = 0; i < n_static_specs; ++i) state.static_texts[i] = static_specs[i].text;
  // The version spec is the configured version up to its first blank.
  std::string_view version = vorn_config::version;
  state.static_texts[static_cast<std::size_t>(static_spec::version)] = version.substr(0, version.find(' '));
  state.link_command_spec = builtin_link_command;
  return state;
}

// Appends an entry at the tail of the store; only the built-in entries go
// there, when the store is first set up.
spec_entry& append_entry(std::string_view name, std::string* slot) {
  spec_entry& entry = spec_store.entries.emplace_back();
  entry.spec_name = name;
  entry.spec_name_length = static_cast<int>(name.size());
  entry.text_slot = slot != nullptr ? slot : &entry.local_text;
  if (spec_store.entries.size() > 1) spec_store.entries[spec_store.entries.size() - 2].next = &entry;
  if (spec_store.specs == nullptr) spec_store.specs = &entry;
  spec_store.by_name.emplace(entry.spec_name, &entry);
  return entry;
}

void link_static_specs() {
  // Room for the built-in entries and a spec file's worth of new ones, so
  // that the table is not rebuilt as they go in.
  spec_store.by_name.reserve(n_static_specs + std::size(extra_specs_1) + 32);
  for (std::size_t i = 0; i < n_static_specs; ++i)
    append_entry(static_specs[i].name, &spec_store.static_texts[i]);
}

spec_entry* find_entry(std::string_view name) {
  auto it = spec_store.by_name.find(name);
  return it == spec_store.by_name.end() ? nullptr : it->second;
}

// A new definition goes in front, so a listing shows the newest first.
spec_entry& push_entry(std::string_view name) {
  spec_entry& entry = spec_store.entries.emplace_front();
  entry.spec_name = name;
  entry.spec_name_length = static_cast<int>(name.size());
  entry.text_slot = &entry.local_text;
  entry.next = spec_store.specs;
  spec_store.specs = &entry;
  spec_store.by_name.emplace(entry.spec_name, &entry);
  return entry;
}

bool is_spec_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

const option_default_spec option_default_specs[] = {
#define VORN_OPTION_DEFAULT_SPEC(name, text) {name, text},
#include "driver/specs.def"
};
static_assert(std::size(option_default_specs) == n_option_default_specs);

const char* const driver_self_specs[] = {
#define VORN_DRIVER_SELF_SPEC(text) text,
#include "driver/specs.def"
};
static_assert(std::size(driver_self_specs) == n_driver_self_specs);

spec_store_state spec_store = fresh_spec_store();

void reset_spec_store() { spec_store = fresh_spec_store(); }

void set_spec_file_finder(spec_file_finder finder) { spec_store.find_spec_file = finder; }

const std::string* lookup_spec_text(std::string_view name) {
  const spec_entry* entry = find_entry(name);
  return entry == nullptr ? nullptr : entry->text_slot;
}

const std::string& static_spec_text(static_spec which) {
  return spec_store.static_texts[static_cast<std::size_t>(which)];
}

void set_static_spec_text(static_spec which, std::string text) {
  spec_store.static_texts[static_cast<std::size_t>(which)] = std::move(text);
}

void init_spec() {
  if (spec_store.specs != nullptr) return;
  if (global_options.verbose_flag) fnotice(stderr, "Using built-in specs.\n");
  link_static_specs();
  for (const builtin_spec& extra : extra_specs_1) append_entry(extra.name, nullptr).local_text = extra.text;
}

void set_spec(std::string_view name, std::string_view text, bool from_user_file) {
  if (spec_store.specs == nullptr) link_static_specs();

  spec_entry* entry = find_entry(name);
  if (entry == nullptr) entry = &push_entry(name);

  // TEXT may be a view of the entry's own text, so the new text is built
  // apart before it replaces the old.
  std::string& current = *entry->text_slot;
  std::string next;
  const bool appended = text.size() >= 2 && text[0] == '+' && is_spec_space(text[1]);
  if (spec_trace_enabled) spec_trace_spec_set(name, appended);
  if (appended) {
    next.reserve(current.size() + text.size() - 1);
    next.append(current).append(text.substr(1));
  } else {
    next.assign(text);
  }
  current = std::move(next);
  entry->from_user_file = from_user_file;
  entry->text_owned = true;
}

void dump_specs(std::FILE* out) {
  for (const spec_entry* entry = first_spec(); entry != nullptr; entry = entry->next)
    std::fprintf(out, "*%s:\n%s\n\n", entry->spec_name.c_str(), entry->text().c_str());
  std::fprintf(out, "*link_command:\n%s\n\n", spec_store.link_command_spec.c_str());
}

// ---- Start-up steps ---------------------------------------------------------------

void set_machine_suffixes() {
  spec_store.just_machine_suffix = std::string(vorn_config::target_machine) + "/";
  spec_store.machine_suffix = spec_store.just_machine_suffix + std::string(vorn_config::version) + "/";
}

void add_sysroot_to_link_spec() {
  set_spec("link", "%(sysroot_spec) " + static_spec_text(static_spec::link), false);
}

void apply_option_default_specs() {
  for (const option_default_spec& row : option_default_specs) do_option_spec(row.name, row.spec);
}

void apply_driver_self_specs() {
  for (const char* spec : driver_self_specs) do_self_spec(spec);
}

void apply_spec_file_self_specs() {
  for (const spec_entry* entry = first_spec(); entry != nullptr; entry = entry->next)
    if (entry->spec_name == "self_spec") {
      // Switches the self spec adds are handled like the user's own, so keep
      // the text apart from anything that handling might redefine.
      const std::string text = entry->text();
      do_self_spec(text);
    }
}
