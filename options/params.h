// The registry of compiler parameters ("--param NAME=VALUE"): their names,
// defaults and bounds, and the checked storing of explicit values.  Owns the registry.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// One parameter.  The texts are not copied: rows come from static tables
// that live as long as the registry does.
struct param_info {
  std::string_view param_name;
  // Changeable while the registry is open.
  int param_default = 0;
  int param_min = 0;
  // Enforced only when it is greater than param_min.
  int param_max = 0;
  std::string_view param_help;
};

// A parameter's index in the registry, in the order of params.def.
enum compiler_param : int {
#define DEFPARAM(ENUM, NAME, HELP, DEFAULT, MIN, MAX) ENUM,
#include "options/params.def"
#undef DEFPARAM
  LAST_PARAM
};

// Appends rows to the registry; an internal error once it is finished.
void add_params(std::span<const param_info> table);

// Registers the parameters every program knows, then the target's defaults.
void global_init_params();

// Freezes the registry: no more rows or default changes, values may now be filled and stored.
void finish_params();

std::size_t get_num_compiler_params();

// The registered rows, in index order (for help listings).
std::span<const param_info> get_compiler_params();

// Resizes VALUES to one entry per parameter and fills in the defaults; an
// internal error before the registry is finished.
void init_param_values(std::vector<int>& values);

// Looks NAME up and, when VALUE is within its bounds, stores it in VALUES and
// marks it in VALUES_SET.  Unknown names and out-of-range values are errors
// and leave both arrays as they were.  -1 is reserved and must not be passed.
void set_param_value(std::string_view name, int value, std::vector<int>& values, std::vector<int>& values_set);

// Stores VALUE unless the parameter was set explicitly; VALUES_SET is only read.
void maybe_set_param_value(compiler_param num, int value, std::vector<int>& values,
                           const std::vector<int>& values_set);

// Changes a default; an internal error once the registry is finished.
void set_default_param_value(compiler_param num, int value);

int default_param_value(compiler_param num);

// The compilers' handler of "--param": TEXT is NAME=VALUE, VALUE decimal or
// 0x-prefixed hexadecimal.  VALUES and VALUES_SET are the option record's
// array and its twin's.
void handle_param(std::vector<int>& values, std::vector<int>& values_set, unsigned location, std::string_view text);

// Empties and reopens the registry, so that a test starts from scratch.
void reset_params();
