// The option table generated from options.opt, the option-state records and
// their set-up, and the arena behind opts_obstack.
#include "options/options.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "diagnostics/diagnostic.h"
#include "options/params.h"

// Ties the option table to the option-state record by byte offset, resets such records, and stores
// joined strings. A row holds only an offset, which option_flag_var turns into an address inside
// whichever record it is given, so one table serves both the values and their twin. A record's
// param_values stay empty until init_options_struct has sized them. Strings from opts_concat share
// the arena opts_obstack and stay valid until it is released.
static_assert(std::is_standard_layout_v<vorn_option_fields>, "rows address their fields by offset");
static_assert(sizeof(vorn_option_fields) < 0xFFFF, "field offsets must fit 16 bits below the no-field mark");

#define VORN_FIELD_OFFSET(field) static_cast<std::uint16_t>(offsetof(vorn_option_fields, field))
#define VORN_NO_FIELD std::uint16_t{0xFFFF}
#include "options/options-table.inc"
#undef VORN_FIELD_OFFSET
#undef VORN_NO_FIELD

vorn_options global_options;
vorn_options global_options_set;
const vorn_options global_options_init{};

string_arena opts_obstack;

namespace {

// Target defaults of the option record on this target.
constexpr int target_default_flags = 0x2000 | 0x8000;  // -msched-prolog, -mthumb-interwork
constexpr int short_enums_undecided = 2;

// The target's option-record hook; this target leaves the record alone.
void target_option_init_struct(vorn_options* /*opts*/) {}

constexpr std::size_t arena_chunk_size = 16 * 1024;

}  // namespace

void init_options_struct(vorn_options* opts, vorn_options* opts_set) {
  vorn_assert(opts != nullptr);
  const std::size_t num_params = get_num_compiler_params();
  *opts = global_options_init;
  if (opts_set != nullptr) *opts_set = vorn_options{};

  // Must follow the whole-record assignment above, which replaces param_values too.
  init_param_values(opts->param_values);
  vorn_assert(opts->param_values.size() == num_params);
  // The twin gets the same length, so one parameter index fits both; 0 means not set explicitly.
  if (opts_set != nullptr) opts_set->param_values.assign(num_params, 0);

  opts->flag_signed_char = 0;
  opts->flag_short_enums = short_enums_undecided;
  opts->target_flags = target_default_flags;
  opts->flag_unwind_tables = 0;
  target_option_init_struct(opts);
}

void* option_flag_var(unsigned opt_index, vorn_options* opts) {
  vorn_assert(opt_index < cl_options_count && opts != nullptr);
  const cl_option& option = cl_options[opt_index];
  if (option.variable_offset == 0xFFFF) return nullptr;
  // Offsets count from the start of the base vorn_option_fields, hence the cast to it before the
  // byte arithmetic.
  return reinterpret_cast<char*>(static_cast<vorn_option_fields*>(opts)) + option.variable_offset;
}

char* string_arena::allocate(std::size_t size) {
  used_ += size;
  // The limit is 4096 bytes: a request for 5000 leaves next_ and left_ untouched.
  if (size > arena_chunk_size / 4) {
    // A large string gets a block of its own, so the open chunk keeps its room.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    return chunks_.back().get();
  }
  // The old chunk's tail is given up, always under 4096 bytes. With 100 left, a request for 200
  // opens a new chunk and leaves 16184.
  if (size > left_) {
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(arena_chunk_size));
    next_ = chunks_.back().get();
    left_ = arena_chunk_size;
  }
  char* out = next_;
  next_ += size;
  left_ -= size;
  return out;
}

void string_arena::release() {
  chunks_.clear();
  next_ = nullptr;
  left_ = 0;
  used_ = 0;
}

const char* string_arena::concat(std::initializer_list<std::string_view> parts) {
  // Starts at 1 for the closing NUL: "-f" and "pic" need 6 bytes.
  std::size_t size = 1;
  for (std::string_view part : parts) size += part.size();
  char* out = allocate(size);
  char* p = out;
  for (std::string_view part : parts) {
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!part.empty()) std::memcpy(p, part.data(), part.size());
    p += part.size();
  }
  *p = '\0';
  return out;
}

const char* opts_concat(std::initializer_list<std::string_view> parts) { return opts_obstack.concat(parts); }
