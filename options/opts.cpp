// Option handling: pruning of cancelled options, the one place where decoding
// errors become messages, storing of values and dispatch to the handlers.
#include "options/opts.h"

#include <bitset>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "options/params.h"

namespace {

const cl_option& row_of(std::size_t opt_index) {
  vorn_assert(opt_index < cl_options_count);
  return cl_options[opt_index];
}

// ---- Pruning ----------------------------------------------------------------------

bool special_index(unsigned index) { return index >= unknown_option_index && index <= input_file_index; }

// Whether a record can cancel, or be cancelled by, another one.  The same
// test holds for the earlier and the later record of a pair.
bool takes_part_in_pruning(const cl_decoded_option& decoded) {
  const unsigned index = decoded.option_index;
  if (index >= cl_options_count && !special_index(index))
    internal_error("decoded option with the index %u, which names no row", index);
  // A record with an error neither cancels nor is cancelled, so its message still appears;
  // err_wrong_lang alone makes no exception. Special indexes have to be left out before cl_options
  // is read.
  if ((decoded.error_bits & ~err_wrong_lang) != 0 || special_index(index)) return false;
  const cl_option& option = cl_options[index];
  // -1 marks a row that belongs to no cycle. Joined rows stay out as well, since two records of
  // one row can carry different arguments.
  return option.negation_next != -1 && !option.joined();
}

// The smallest row of the cancellation cycle through INDEX.  Cycles are
// disjoint, so two rows cancel each other exactly when this agrees; the walk
// is as long as the cycle (a handful of rows at most).
unsigned cycle_id(unsigned index) {
  // For a cycle 7, 12, 9 and back to 7, each of the three rows gives 7. A row linked to itself
  // gives its own index without a step, so a repeated option still cancels its earlier copy.
  unsigned smallest = index;
  unsigned steps = 0;
  for (std::int32_t next = cl_options[index].negation_next; next != static_cast<std::int32_t>(index);
       next = cl_options[next].negation_next) {
    if (next < 0 || static_cast<unsigned>(next) >= cl_options_count || ++steps > cl_options_count)
      internal_error("the cancellation cycle of %qs does not come back to it", cl_options[index].option_text);
    if (static_cast<unsigned>(next) < smallest) smallest = static_cast<unsigned>(next);
  }
  return smallest;
}

// ---- Storing ------------------------------------------------------------------------

// Flag and equal fields are 64 bits wide when the row says so.
std::int64_t load_int(const cl_option& option, const void* var) {
  if (option.has(wide_variable)) return *static_cast<const std::int64_t*>(var);
  return *static_cast<const int*>(var);
}

// A narrow field drops the upper half of VALUE, which option_enabled allows for when it compares a
// var_equal field.
void store_int(const cl_option& option, void* var, std::int64_t value) {
  if (option.has(wide_variable))
    *static_cast<std::int64_t*>(var) = value;
  else
    *static_cast<int*>(var) = static_cast<int>(value);
}

using deferred_list = std::vector<cl_deferred_option>;

// A deferred field's list lives for the run, like the strings it points to;
// records only hold its address, so copying a record shares the list.
deferred_list* new_deferred_list() {
  // A forward_list never moves its elements, so an address handed out stays valid when more lists
  // are added.
  static std::forward_list<deferred_list> lists;
  return &lists.emplace_front();
}

// ---- The common handler ---------------------------------------------------------------

struct sanitizer_name {
  std::string_view name;
  unsigned bits;
};

// address and kernel-address share the bit 0x1, so switching one off also takes that bit from the
// other: 0x3 & ~0x5 leaves 0x2. undefined is the union of the nine single checks from 0x20 to
// 0x2000, so a check added to that group needs its bit in this mask too.
constexpr sanitizer_name sanitizer_names[] = {
    {"address", 0x3},
    {"kernel-address", 0x5},
    {"thread", 0x8},
    {"leak", 0x10},
    {"shift", 0x20},
    {"integer-divide-by-zero", 0x40},
    {"undefined", 0x3FE0},
    {"unreachable", 0x80},
    {"vla-bound", 0x100},
    {"return", 0x400},
    {"null", 0x200},
    {"signed-integer-overflow", 0x800},
    {"bool", 0x1000},
    {"enum", 0x2000},
};

// These two repeat single bits of the table and must change with it. 0x4 is part of kernel-address
// but not of address, which tells the two apart.
constexpr unsigned sanitize_kernel_address_part = 0x4;
constexpr unsigned sanitize_null = 0x200;

constexpr compiler_param kernel_address_params[] = {
    PARAM_ASAN_INSTRUMENTATION_WITH_CALL_THRESHOLD,
    PARAM_ASAN_GLOBALS,
    PARAM_ASAN_STACK,
    PARAM_ASAN_USE_AFTER_RETURN,
};

// ARG is a comma-separated list, applied from left to right on top of what earlier options left in
// flag_sanitize. A positive address,,thread adds 0x3 and 0x8 and skips the empty item. An unknown
// name is reported, and the rest of the list still takes effect.
void handle_sanitize(vorn_options* opts, vorn_options* opts_set, const char* arg, bool positive, unsigned loc) {
  vorn_assert(arg != nullptr);
  std::string_view rest = arg;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (item.empty()) continue;
    const sanitizer_name* found = nullptr;
    for (const sanitizer_name& s : sanitizer_names)
      if (s.name == item) found = &s;
    if (found == nullptr) {
      error_at(loc, "unrecognized argument to -fsanitize= option: %q.*s", static_cast<int>(item.size()),
               item);
      continue;
    }
    if (positive)
      opts->flag_sanitize |= found->bits;
    else
      opts->flag_sanitize &= ~found->bits;
  }

  // This tests the accumulated flags, not just the present list. undefined triggers it too,
  // because 0x3FE0 contains 0x200.
  if ((opts->flag_sanitize & sanitize_null) != 0) opts->flag_delete_null_pointer_checks = 0;
  // The kernel flavour of the address sanitizer cannot yet do everything
  // the user-space one does.
  if ((opts->flag_sanitize & sanitize_kernel_address_part) != 0) {
    const std::vector<int> none_set(opts_set == nullptr ? opts->param_values.size() : 0, 0);
    const std::vector<int>& set = opts_set == nullptr ? none_set : opts_set->param_values;
    for (compiler_param param : kernel_address_params) maybe_set_param_value(param, 0, opts->param_values, set);
  }
}

// The implied warnings of -Wextra, -Wunused and -Wuninitialized set fields
// that only the compilers keep; no row the driver handles implies anything.
bool common_handle_option_auto(vorn_options* /*opts*/, vorn_options* /*opts_set*/,
                               const cl_decoded_option& /*decoded*/, unsigned /*lang_mask*/, int /*kind*/,
                               unsigned /*loc*/, const cl_option_handlers* /*handlers*/,
                               diagnostic_context* /*dc*/) {
  return true;
}

// The target's own handler: nothing on this target needs more than the stored value.
bool arm_handle_option(vorn_options* /*opts*/, vorn_options* /*opts_set*/, const cl_decoded_option& /*decoded*/,
                       unsigned /*loc*/) {
  return true;
}

}  // namespace

// ---- Pruning ------------------------------------------------------------------------------

bool cancel_option(int opt_idx, int next_opt_idx, int orig_next_opt_idx) {
  vorn_assert(opt_idx >= 0 && static_cast<unsigned>(opt_idx) < cl_options_count);
  // Follows the links until one names opt_idx, or until the walk is back at orig_next_opt_idx.
  // With a cycle 7, 12, 9, a start at 7 passes 12 and finds 9. Testing for opt_idx first matters
  // when it is also the origin: such a row then cancels itself. The step limit catches a chain
  // that never closes.
  for (unsigned steps = 0; steps <= cl_options_count; ++steps) {
    vorn_assert(next_opt_idx >= 0 && static_cast<unsigned>(next_opt_idx) < cl_options_count);
    const int next = cl_options[next_opt_idx].negation_next;
    if (next == opt_idx) return true;
    if (next == orig_next_opt_idx) return false;
    next_opt_idx = next;
  }
  internal_error("the cancellation cycle of %qs does not come back to it", cl_options[orig_next_opt_idx].option_text);
}

namespace {
prune_observer observer_of_pruning = nullptr;
}  // namespace

void set_prune_observer(prune_observer observer) { observer_of_pruning = observer; }

// Take x, y, z, where x and z share a cycle and y has none. z and y are kept in places 2 and 1, x
// is dropped, and erasing the first element leaves y, z.
void prune_options(std::vector<cl_decoded_option>& decoded) {
  // From the end: a record is cancelled when a later record of its cycle
  // was seen.  The kept records are packed towards the end, in order, and
  // the gap in front is closed at once, so the whole pass is linear.
  std::bitset<cl_options_count> later_seen;
  std::unordered_map<unsigned, cl_decoded_option> later_of_cycle;  // only for an observer
  std::size_t kept_from = decoded.size();
  for (std::size_t i = decoded.size(); i-- > 0;) {
    bool keep = true;
    if (takes_part_in_pruning(decoded[i])) {
      const unsigned cycle = cycle_id(decoded[i].option_index);
      keep = !later_seen.test(cycle);
      later_seen.set(cycle);
      // The record kept for a cycle is its last one on the command line, and the earlier ones are
      // reported against it. The first visit to a cycle takes the keep branch, so at() finds an
      // entry.
      if (observer_of_pruning != nullptr) {
        if (keep)
          later_of_cycle.insert_or_assign(cycle, decoded[i]);
        else
          observer_of_pruning(decoded[i], later_of_cycle.at(cycle));
      }
    }
    if (keep) {
      --kept_from;
      if (kept_from != i) decoded[kept_from] = decoded[i];
    }
  }
  decoded.erase(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(kept_from));
}

// ---- Reading and handling -------------------------------------------------------------------

void read_cmdline_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                         unsigned loc, unsigned lang_mask, const cl_option_handlers* handlers,
                         diagnostic_context* dc) {
  vorn_assert(handlers != nullptr);
  // The warning comes first, so an option that is then ignored or rejected still gives it.
  if (decoded.warning_message != nullptr) warning_at(loc, 0, decoded.warning_message, decoded.typed_text);

  if (decoded.option_index == unknown_option_index) {
    if (handlers->unknown_option_callback(decoded))
      error_at(loc, "unrecognized command line option %qs", decoded.argument);
    return;
  }
  // The decoder leaves an ignored option without a row, so this return must stay ahead of row_of.
  if (decoded.option_index == ignored_option_index) return;

  const cl_option& option = row_of(decoded.option_index);
  const int errors = decoded.error_bits;
  // The first error test that holds ends the call, so one option gives one error. A disabled
  // option is not also blamed for its argument, and a bad argument is reported ahead of a wrong
  // language.
  if ((errors & err_disabled) != 0) {
    error_at(loc, "command line option %qs is not supported by this configuration", decoded.typed_text);
    return;
  }
  if ((errors & err_missing_arg) != 0) {
    error_at(loc, option.missing_arg_message != nullptr ? option.missing_arg_message : "missing argument to %qs",
             decoded.typed_text);
    return;
  }
  if ((errors & err_bad_uint) != 0) {
    error_at(loc, "argument to %qs should be a non-negative integer", option.option_text);
    return;
  }
  if ((errors & err_bad_enum) != 0) {
    vorn_assert(option.variable_kind == var_enum);
    const cl_enum_desc& desc = cl_enums[option.enum_index];
    if (desc.unknown_message != nullptr)
      error_at(loc, desc.unknown_message, decoded.argument);
    else
      error_at(loc, "unrecognized argument in option %qs", decoded.typed_text);
    // Every value is listed, those only the driver accepts included.
    std::string valid;
    for (const cl_enum_arg* e = desc.values; e->arg_text != nullptr; ++e) {
      if (!valid.empty()) valid += ' ';
      valid += e->arg_text;
    }
    inform(loc, "valid arguments to %qs are: %s", option.option_text, valid);
    return;
  }
  if ((errors & err_wrong_lang) != 0) {
    handlers->wrong_lang_callback(decoded, lang_mask);
    return;
  }
  // err_negative does not arrive here from the decoder, which pairs it with unknown_option_index,
  // and that case has already returned.
  if (errors != 0) internal_error("decoded option %qs has the unexpected error bits %d", decoded.typed_text, errors);

  if (!handle_option(opts, opts_set, decoded, lang_mask, kind_unspecified, loc, handlers, false, dc))
    error_at(loc, "unrecognized command line option %qs", decoded.typed_text);
}

bool handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                   unsigned lang_mask, int kind, unsigned loc, const cl_option_handlers* handlers,
                   bool generated_p, diagnostic_context* dc) {
  vorn_assert(handlers != nullptr && handlers->num_handlers <= 3);
  const std::size_t opt_index = decoded.option_index;
  const cl_option& option = row_of(opt_index);

  // A generated option never counts as set by the user.
  if (option_flag_var(static_cast<unsigned>(opt_index), opts) != nullptr)
    set_option(opts, generated_p ? nullptr : opts_set, static_cast<int>(opt_index), decoded.int_value,
               decoded.argument, kind, loc, dc);

  // The value is stored before any handler runs, so handlers see it and can adjust it. Those whose
  // mask shares a class with the row are called in array order. The first refusal ends the loop,
  // but what was stored remains.
  for (unsigned i = 0; i < handlers->num_handlers; ++i) {
    const cl_option_handler_with_mask& h = handlers->handlers[i];
    if ((option.class_flags & h.mask) != 0 &&
        !h.handler(opts, opts_set, decoded, lang_mask, kind, loc, handlers, dc))
      return false;
  }
  return true;
}

void generate_option(std::size_t opt_index, const char* arg, int value, unsigned lang_mask,
                     cl_decoded_option& decoded) {
  const cl_option& option = row_of(opt_index);
  const auto index = static_cast<unsigned>(opt_index);
  decoded = cl_decoded_option{};
  decoded.option_index = index;
  decoded.argument = arg;
  decoded.int_value = value;
  // The bit is only recorded. handle_option does not read error_bits, so a generated option of the
  // wrong language is still stored and offered to the handlers whose masks fit.
  decoded.error_bits = option_ok_for_language(option, lang_mask) ? 0 : err_wrong_lang;
  generate_canonical_option(index, arg, value, decoded);
  switch (decoded.canonical_count) {
    case 1:
      decoded.typed_text = decoded.canonical[0];
      break;
    case 2:
      decoded.typed_text = opts_concat({decoded.canonical[0], " ", decoded.canonical[1]});
      break;
    default:
      internal_error("generated option %qs has %u canonical strings", option.option_text, decoded.canonical_count);
  }
}

bool handle_generated_option(vorn_options* opts, vorn_options* opts_set, std::size_t opt_index,
                             const char* arg, int value, unsigned lang_mask, int kind, unsigned loc,
                             const cl_option_handlers* handlers, diagnostic_context* dc) {
  cl_decoded_option decoded;
  generate_option(opt_index, arg, value, lang_mask, decoded);
  return handle_option(opts, opts_set, decoded, lang_mask, kind, loc, handlers, true, dc);
}

// A null opts_set means that the store leaves no mark of the option having been given. A row
// without a field returns early, before the diagnostic classification at the end as well.
void set_option(vorn_options* opts, vorn_options* opts_set, int opt_index, int value, const char* arg,
                int kind, unsigned loc, diagnostic_context* dc) {
  vorn_assert(opt_index >= 0);
  const auto index = static_cast<unsigned>(opt_index);
  const cl_option& option = row_of(index);
  void* var = option_flag_var(index, opts);
  if (var == nullptr) return;
  void* set_var = opts_set != nullptr ? option_flag_var(index, opts_set) : nullptr;

  switch (option.variable_kind) {
    case var_flag:
      store_int(option, var, value);
      if (set_var != nullptr) store_int(option, set_var, 1);
      break;

    case var_equal:
      // Switching off must leave something other than variable_value: with 3 the field becomes 3
      // or 0, with 0 it becomes 0 or 1.
      store_int(option, var, value != 0 ? option.variable_value : option.variable_value == 0 ? 1 : 0);
      if (set_var != nullptr) store_int(option, set_var, 1);
      break;

    case var_bit_set:
    case var_bit_clear: {
      const std::int64_t bits = option.variable_value;
      // var_bit_clear turns the meaning round, so value 1 clears the bits. With bits 0x4 and an
      // old field of 0x6 it stores 0x2. opts_set gathers the touched bits with an or, so that
      // marks of other options sharing the field survive.
      const bool set_bits = (value != 0) == (option.variable_kind == var_bit_set);
      const std::int64_t old = load_int(option, var);
      store_int(option, var, set_bits ? old | bits : old & ~bits);
      if (set_var != nullptr) store_int(option, set_var, load_int(option, set_var) | bits);
      break;
    }

    // Only the pointer is stored, so the argument must live as long as opts. opts_set receives a
    // non-null pointer as its mark.
    case var_string:
      *static_cast<const char**>(var) = arg;
      if (set_var != nullptr) *static_cast<const char**>(set_var) = "";
      break;

    case var_enum: {
      const cl_enum_desc& desc = cl_enums[option.enum_index];
      desc.setter(var, value);
      if (set_var != nullptr) desc.setter(set_var, 1);
      break;
    }

    // Each use is appended, so repeated options keep their order and their arguments. opts_set
    // points to the same list, not to a copy.
    case var_defer: {
      auto*& list = *static_cast<deferred_list**>(var);
      if (list == nullptr) list = new_deferred_list();
      list->push_back({index, arg, value});
      if (set_var != nullptr) *static_cast<deferred_list**>(set_var) = list;
      break;
    }
  }

  if (kind != kind_unspecified && dc != nullptr)
    diagnostic_classify_diagnostic(dc, opt_index, static_cast<diagnostic_t>(kind), loc);
}

// ---- Option state -----------------------------------------------------------------------

int option_enabled(int opt_idx, vorn_options* opts) {
  // The result is 1 or 0, or -1 when the row has no field or its kind has no on/off state, so it
  // must not be used as a plain truth value.
  vorn_assert(opt_idx >= 0);
  const auto index = static_cast<unsigned>(opt_idx);
  const cl_option& option = row_of(index);
  const void* var = option_flag_var(index, opts);
  if (var == nullptr) return -1;
  switch (option.variable_kind) {
    case var_flag:
      return load_int(option, var) != 0;
    case var_equal:
      if (option.has(wide_variable)) return load_int(option, var) == option.variable_value;
      // store_int cut the value to an int, so variable_value is cut the same way. With 0xFFFFFFFF
      // and a 32-bit int the field holds -1, which the uncut value would never equal.
      return load_int(option, var) == static_cast<int>(option.variable_value);
    case var_bit_clear:
      return (load_int(option, var) & option.variable_value) == 0;
    case var_bit_set:
      // One set bit of the mask is enough here, whereas var_bit_clear needs all of them to be
      // zero.
      return (load_int(option, var) & option.variable_value) != 0;
    case var_string:
    case var_enum:
    case var_defer:
      break;
  }
  return -1;
}

// state->data borrows the field, the string or state->ch and is valid only while that lives. For
// the bit kinds a copied state would still point to the ch of the first one.
bool get_option_state(vorn_options* opts, int option, cl_option_state* state) {
  vorn_assert(option >= 0 && state != nullptr);
  const auto index = static_cast<unsigned>(option);
  const cl_option& row = row_of(index);
  void* var = option_flag_var(index, opts);
  if (var == nullptr) return false;
  switch (row.variable_kind) {
    case var_flag:
    case var_equal:
      state->data = var;
      state->size = row.has(wide_variable) ? sizeof(std::int64_t) : sizeof(int);
      break;
    case var_bit_clear:
    case var_bit_set:
      state->ch = static_cast<char>(option_enabled(option, opts));
      state->data = &state->ch;
      state->size = 1;
      break;
    case var_string: {
      const char* text = *static_cast<const char**>(var);
      if (text == nullptr) text = "";
      state->data = text;
      state->size = std::strlen(text) + 1;
      break;
    }
    case var_enum:
      state->data = var;
      state->size = cl_enums[row.enum_index].value_size;
      break;
    case var_defer:
      return false;
  }
  return true;
}

void control_warning_option(unsigned opt_index, int kind, bool imply, unsigned loc, unsigned lang_mask,
                            const cl_option_handlers* handlers, vorn_options* opts,
                            vorn_options* opts_set, diagnostic_context* dc) {
  // One step is enough, since the decoder asserts that an alias target is not a plain alias
  // itself. The ignored index must return before row_of is asked for it.
  if (row_of(opt_index).alias_index != cl_options_count) opt_index = cl_options[opt_index].alias_index;
  if (opt_index == ignored_option_index) return;
  const cl_option& option = row_of(opt_index);

  // The classification applies to any kind of row, while the switching on below is for var_flag
  // rows only. That goes through a generated option, so set_option does not mark it in opts_set as
  // the user's choice.
  if (dc != nullptr) diagnostic_classify_diagnostic(dc, static_cast<int>(opt_index), static_cast<diagnostic_t>(kind), loc);
  // Making a warning an error also turns it on.
  if (imply && option.variable_kind == var_flag)
    handle_generated_option(opts, opts_set, opt_index, nullptr, 1, lang_mask, kind, loc, handlers, dc);
}

// ---- Handlers ------------------------------------------------------------------------------

bool common_handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                          unsigned lang_mask, int kind, unsigned loc, const cl_option_handlers* handlers,
                          diagnostic_context* dc) {
  const unsigned scode = decoded.option_index;
  vorn_assert(scode < cl_options_count);
  switch (scode) {
    case OPT__help:
    case OPT__help_eq:
    case OPT__target_help:
    case OPT__version:
      // The driver prints its own help and version text.
      break;

    // A row without a field needs its own case even if nothing is to be done, because the default
    // branch treats it as an internal error.
    case OPT_fuse_ld_eq_kesh:
    case OPT_fuse_ld_eq_marl:
      break;

    case OPT_fsanitize_eq:
      handle_sanitize(opts, opts_set, decoded.argument, decoded.int_value != 0, loc);
      break;

    case OPT_gsplit_dwarf:
      // Both settings are only filled in or raised: a debug format already chosen and a level
      // above dinfo_level_normal stay as they are.
      if (opts->write_symbols == no_debug) opts->write_symbols = dwarf2_debug;
      if (opts->debug_info_level < dinfo_level_normal) opts->debug_info_level = dinfo_level_normal;
      break;

    default:
      // Storing the field was all such a row needs.
      if (option_flag_var(scode, opts) == nullptr)
        internal_error("option %qs reached the common handler with nothing to do", cl_options[scode].option_text);
      break;
  }
  common_handle_option_auto(opts, opts_set, decoded, lang_mask, kind, loc, handlers, dc);
  return true;
}

bool target_handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                          unsigned /*lang_mask*/, int kind, unsigned loc, const cl_option_handlers* /*handlers*/,
                          diagnostic_context* dc) {
  // handle_option passes dc and kind on unchanged, so a row that leads here must be handled with
  // the global context and kind_unspecified. Reaching it from control_warning_option with another
  // kind would stop at these assertions.
  vorn_assert(dc == global_dc);
  vorn_assert(kind == kind_unspecified);
  return arm_handle_option(opts, opts_set, decoded, loc);
}
