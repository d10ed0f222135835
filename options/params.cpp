// The registry of compiler parameters: registration, freezing, defaults and
// the checked storing of explicit values.
#include "options/params.h"

#include <climits>
#include <iterator>
#include <cstddef>
#include <string>

#include "diagnostics/diagnostic.h"

namespace {

constexpr param_info lang_independent_params[] = {
#define DEFPARAM(ENUM, NAME, HELP, DEFAULT, MIN, MAX) {NAME, DEFAULT, MIN, MAX, HELP},
#include "options/params.def"
#undef DEFPARAM
};

static_assert(std::size(lang_independent_params) == LAST_PARAM);

// Everything the registry keeps for the process; reset_params starts it afresh.
struct param_registry {
  std::vector<param_info> compiler_params;
  bool params_finished = false;
};

param_registry registry;

// The index of NAME, or -1.  The registry is small and a run looks up a
// handful of names at most, so a linear scan beats building an index.
int find_param(std::string_view name) {
  const auto& params = registry.compiler_params;
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].param_name == name) return static_cast<int>(i);
  return -1;
}

const param_info& checked_param(compiler_param num) {
  if (num < 0 || static_cast<std::size_t>(num) >= registry.compiler_params.size())
    internal_error("parameter index %d is out of range", static_cast<int>(num));
  return registry.compiler_params[static_cast<std::size_t>(num)];
}

// Both arrays must have been sized for this registry; writing past a short
// one would corrupt the option record instead of failing loudly.
void check_arrays(const param_info& param, std::size_t index, const std::vector<int>& values,
                  const std::vector<int>& values_set) {
  if (index >= values.size() || index >= values_set.size())
    internal_error("parameter %qs has no entry in the values array", param.param_name);
}

void check_finished_for_store(const param_info& param) {
  if (!registry.params_finished)
    internal_error("parameter %qs stored before the parameter registry is finished", param.param_name);
}

// Bounds are reported through %u; a negative bound would come out as a huge
// number that way, so it is spelled as the signed number it is.
void report_bound(const char* unsigned_format, const char* signed_format, const param_info& param, int bound) {
  if (bound >= 0)
    error(unsigned_format, param.param_name, static_cast<unsigned>(bound));
  else
    error(signed_format, param.param_name, bound);
}

// The value TEXT spells: decimal digits (the empty text gives 0), or 0x/0X
// and at least one hexadecimal digit; -1 for anything else, and for numbers
// an int cannot hold, so that an oversized value is refused instead of wrapping.
int parse_param_value(std::string_view text) {
  auto digit_value = [](char c, int base) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  long long value = 0;
  for (char c : digits) {
    const int d = digit_value(c, base);
    if (d < 0) return -1;
    value = value * base + d;
    if (value > INT_MAX) return -1;
  }
  return static_cast<int>(value);
}

}  // namespace

void add_params(std::span<const param_info> table) {
  if (registry.params_finished) internal_error("parameters added after the parameter registry is finished");
  registry.compiler_params.insert(registry.compiler_params.end(), table.begin(), table.end());
}

void global_init_params() {
  registry.compiler_params.reserve(registry.compiler_params.size() + std::size(lang_independent_params));
  add_params(lang_independent_params);
  // This target changes no parameter defaults.
}

void finish_params() { registry.params_finished = true; }

std::size_t get_num_compiler_params() { return registry.compiler_params.size(); }

std::span<const param_info> get_compiler_params() { return registry.compiler_params; }

void init_param_values(std::vector<int>& values) {
  if (!registry.params_finished) internal_error("parameter values filled before the parameter registry is finished");
  const auto& params = registry.compiler_params;
  values.resize(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) values[i] = params[i].param_default;
}

void set_param_value(std::string_view name, int value, std::vector<int>& values, std::vector<int>& values_set) {
  if (value == -1) internal_error("reserved value -1 given for parameter %qs", name);

  const int index = find_param(name);
  if (index < 0) {
    error("invalid parameter %qs", name);
    return;
  }
  const param_info& param = registry.compiler_params[static_cast<std::size_t>(index)];
  if (value < param.param_min) {
    report_bound("minimum value of parameter %qs is %u", "minimum value of parameter %qs is %d", param,
                 param.param_min);
    return;
  }
  if (param.param_max > param.param_min && value > param.param_max) {
    report_bound("maximum value of parameter %qs is %u", "maximum value of parameter %qs is %d", param,
                 param.param_max);
    return;
  }

  check_finished_for_store(param);
  const auto slot = static_cast<std::size_t>(index);
  check_arrays(param, slot, values, values_set);
  values[slot] = value;
  values_set[slot] = 1;
}

void maybe_set_param_value(compiler_param num, int value, std::vector<int>& values,
                           const std::vector<int>& values_set) {
  const param_info& param = checked_param(num);
  check_finished_for_store(param);
  const auto slot = static_cast<std::size_t>(num);
  check_arrays(param, slot, values, values_set);
  if (!values_set[slot]) values[slot] = value;
}

void set_default_param_value(compiler_param num, int value) {
  const param_info& param = checked_param(num);
  if (registry.params_finished)
    internal_error("default of parameter %qs changed after the parameter registry is finished", param.param_name);
  registry.compiler_params[static_cast<std::size_t>(num)].param_default = value;
}

int default_param_value(compiler_param num) { return checked_param(num).param_default; }

void handle_param(std::vector<int>& values, std::vector<int>& values_set, unsigned location, std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error_at(location, "%s: --param arguments should be of the form NAME=VALUE", text);
    return;
  }
  const std::string_view value_text = text.substr(equals + 1);
  const int value = parse_param_value(value_text);
  if (value == -1) {
    error_at(location, "invalid --param value %qs", value_text);
    return;
  }
  set_param_value(text.substr(0, equals), value, values, values_set);
}

void reset_params() { registry = param_registry{}; }
