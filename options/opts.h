// Option handling: pruning cancelled options, reporting decoding errors,
// storing values in vorn_options and dispatching to the handlers.  Owns the
// lists that var_defer fields point to.
#pragma once

#include <cstddef>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "options/options.h"

struct cl_option_handlers;

// The sanitizer bits that -fsanitize= sets in vorn_options::flag_sanitize.
enum : unsigned {
  sanitize_address = 0x1,
  sanitize_user_address = 0x2,
  sanitize_kernel_address = 0x4,
  sanitize_thread = 0x8,
  sanitize_leak = 0x10,
  // shift, integer-divide-by-zero, unreachable, vla-bound, null, return,
  // signed-integer-overflow, bool, enum
  sanitize_undefined = 0x3fe0,
};

// A handler receives the option record, its twin, the decoded option, the
// language mask, a diagnostic kind, a location, the handler set and the
// diagnostic context; false means it refused the option.
using cl_option_handler_func = bool (*)(vorn_options* opts, vorn_options* opts_set,
                                        const cl_decoded_option& decoded, unsigned lang_mask, int kind,
                                        unsigned loc, const cl_option_handlers* handlers,
                                        diagnostic_context* dc);

struct cl_option_handler_with_mask {
  cl_option_handler_func handler;
  unsigned mask;
};

struct cl_option_handlers {
  // True when the unknown option is to be reported as unrecognized now.
  bool (*unknown_option_callback)(const cl_decoded_option& decoded);
  void (*wrong_lang_callback)(const cl_decoded_option& decoded, unsigned lang_mask);
  unsigned num_handlers;
  cl_option_handler_with_mask handlers[3];
};

// The state of one option's field, as bytes.
struct cl_option_state {
  const void* data;
  std::size_t size;
  char ch;
};

// Removes the options that a later option cancels.
void prune_options(std::vector<cl_decoded_option>& decoded);
// Told of each option pruning removes and the later one that cancelled it
// (the driver's spec trace); null, the default, for nobody.
using prune_observer = void (*)(const cl_decoded_option& cancelled, const cl_decoded_option& by);
void set_prune_observer(prune_observer observer);
bool cancel_option(int opt_idx, int next_opt_idx, int orig_next_opt_idx);

void read_cmdline_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                         unsigned loc, unsigned lang_mask, const cl_option_handlers* handlers,
                         diagnostic_context* dc);
bool handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                   unsigned lang_mask, int kind, unsigned loc, const cl_option_handlers* handlers,
                   bool generated_p, diagnostic_context* dc);
bool handle_generated_option(vorn_options* opts, vorn_options* opts_set, std::size_t opt_index,
                             const char* arg, int value, unsigned lang_mask, int kind, unsigned loc,
                             const cl_option_handlers* handlers, diagnostic_context* dc);
void generate_option(std::size_t opt_index, const char* arg, int value, unsigned lang_mask,
                     cl_decoded_option& decoded);
void set_option(vorn_options* opts, vorn_options* opts_set, int opt_index, int value, const char* arg,
                int kind, unsigned loc, diagnostic_context* dc);

// 1 or 0 for options whose state is a truth value, -1 otherwise.
int option_enabled(int opt_idx, vorn_options* opts);
bool get_option_state(vorn_options* opts, int option, cl_option_state* state);

void control_warning_option(unsigned opt_index, int kind, bool imply, unsigned loc, unsigned lang_mask,
                            const cl_option_handlers* handlers, vorn_options* opts,
                            vorn_options* opts_set, diagnostic_context* dc);

// The handlers of the common and target classes.
bool common_handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                          unsigned lang_mask, int kind, unsigned loc, const cl_option_handlers* handlers,
                          diagnostic_context* dc);
bool target_handle_option(vorn_options* opts, vorn_options* opts_set, const cl_decoded_option& decoded,
                          unsigned lang_mask, int kind, unsigned loc, const cl_option_handlers* handlers,
                          diagnostic_context* dc);
