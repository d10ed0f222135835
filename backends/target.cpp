// Target resolution over the rows of targets.def.
#include "backends/target.h"

#include <map>

namespace backends {

namespace {

using enum isa_support;

// targets.def is included once per table, each time with the macro for that kind of row defined
// just before.
constexpr arch_row arch_rows[] = {
#define VORN_ARCH(name, subarch, isa, fpu, features) {name, subarch, isa, fpu, features},
#include "backends/targets.def"
};

constexpr cpu_row cpu_rows[] = {
#define VORN_CPU(name, arch, llvm_cpu, fpu) {name, arch, llvm_cpu, fpu},
#include "backends/targets.def"
};

constexpr fpu_row fpu_rows[] = {
#define VORN_FPU(name, features) {name, features},
#include "backends/targets.def"
};

// A linear search in which the first of two equal names wins. The pointer refers to a row of the
// static tables, so it stays valid for the whole run.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view name) {
  for (const Row& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}

// Empty items are skipped, so "" appends nothing and "+a,,+b" appends two features.
void append_features(std::vector<std::string>& out, std::string_view list) {
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::span<const arch_row> arch_table() { return arch_rows; }
std::span<const cpu_row> cpu_table() { return cpu_rows; }
std::span<const fpu_row> fpu_table() { return fpu_rows; }

const arch_row* find_arch(std::string_view name) { return find_row(arch_table(), name); }
const cpu_row* find_cpu(std::string_view name) { return find_row(cpu_table(), name); }
const fpu_row* find_fpu(std::string_view name) { return find_row(fpu_table(), name); }

// Works in stages: look up every name, settle CPU against architecture, then the instruction set,
// then the FPU, and build the spec last. Each stage relies on the earlier ones having passed, so
// their order matters.
target_result resolve_target(const std::vector<std::pair<std::string, std::string>>& facts,
                             const std::vector<std::string>& extra_features) {
  std::map<std::string, std::string, std::less<>> last;
  for (const auto& [key, value] : facts) last[key] = value;
  // The pointers lead into last, which must not change while they are in use.
  auto fact = [&last](std::string_view key) -> const std::string* {
    auto it = last.find(key);
    return it == last.end() ? nullptr : &it->second;
  };

  target_result result;
  const cpu_row* cpu = nullptr;
  const arch_row* arch = nullptr;
  // Unknown names are collected rather than returned at once, so one run reports a bad CPU,
  // architecture, FPU and float ABI together. The later checks return at their first error.
  if (const std::string* name = fact("cpu")) {
    cpu = find_cpu(*name);
    if (cpu == nullptr) result.errors.push_back("unrecognized -mcpu target: " + *name);
  }
  if (const std::string* name = fact("arch")) {
    arch = find_arch(*name);
    if (arch == nullptr) result.errors.push_back("unrecognized -march target: " + *name);
  }
  const std::string* fpu_name = fact("fpu");
  const fpu_row* fpu = nullptr;
  // "auto" leaves fpu null, just as no -mfpu at all does, and the default is picked further down.
  if (fpu_name != nullptr && *fpu_name != "auto") {
    fpu = find_fpu(*fpu_name);
    if (fpu == nullptr) result.errors.push_back("unrecognized -mfpu target: " + *fpu_name);
  }
  std::string float_abi = "soft";
  if (const std::string* abi = fact("float-abi")) {
    if (*abi == "soft" || *abi == "softfp" || *abi == "hard")
      float_abi = *abi;
    else
      result.errors.push_back("unrecognized argument in option '-mfloat-abi=" + *abi + "'");
  }
  if (!result.errors.empty()) return result;

  // -march names the architecture when both are given; a CPU of another
  // architecture then only cost its name, as the tuning it would have been.
  if (cpu != nullptr && arch != nullptr && cpu->arch != arch->name) {
    result.warnings.push_back("switch '-mcpu=" + std::string(cpu->name) + "' conflicts with '-march=" +
                              std::string(arch->name) + "' switch");
    // Dropping the CPU also drops its FPU: the automatic one then comes from the architecture's
    // row, and spec.cpu stays empty.
    cpu = nullptr;
  }
  // The row is used without a null check, so targets.def must hold "armv4t" and every architecture
  // that a CPU row names.
  if (arch == nullptr) arch = find_arch(cpu != nullptr ? cpu->arch : std::string_view("armv4t"));
  if (arch->subarch.empty()) {
    result.errors.push_back(std::string(cpu != nullptr ? "-mcpu=" + std::string(cpu->name) + ": " : "") +
                            "LLVM generates no code for " + std::string(arch->name));
    return result;
  }

  const std::string* isa = fact("isa");
  bool thumb = isa != nullptr && *isa == "thumb";
  // A Thumb-only architecture turns Thumb on by itself when no state was asked for; only an
  // explicit "arm" is an error. An architecture with both states stays in ARM state unless "thumb"
  // is given.
  if (arch->isa == thumb_only) {
    if (isa != nullptr && *isa == "arm") {
      result.errors.push_back("target CPU does not support ARM mode");
      return result;
    }
    thumb = true;
  } else if (arch->isa == arm_only && thumb) {
    result.errors.push_back("target CPU does not support THUMB instructions");
    return result;
  }

  // A CPU that is still in play decides alone: if its row has no FPU, the architecture's is not
  // tried.
  std::string_view automatic = cpu != nullptr ? cpu->fpu : arch->fpu;
  if (fpu == nullptr && !automatic.empty()) fpu = find_fpu(automatic);
  // Both softfp and hard use FPU instructions, so they need a row by now. Past this check, fpu can
  // be null only with soft float, which the branch that fills spec.fpu depends on.
  if (float_abi != "soft" && fpu == nullptr) {
    result.errors.push_back("'-mfloat-abi=" + float_abi + "': selected processor lacks an FPU");
    return result;
  }

  const std::string* endian = fact("endian");
  const bool big = endian != nullptr && *endian == "big";

  target_spec spec;
  // For Thumb, big-endian, subarch "v7m" and hard floats this gives "thumbebv7m-none-eabihf".
  // softfp keeps plain "eabi", because it passes floating-point values in core registers as soft
  // does.
  spec.triple = std::string(thumb ? "thumb" : "arm") + (big ? "eb" : "") + std::string(arch->subarch) +
                (float_abi == "hard" ? "-none-eabihf" : "-none-eabi");
  spec.cpu = cpu != nullptr ? std::string(cpu->llvm_cpu) : std::string();
  spec.arch = arch->name;
  spec.float_abi = float_abi;
  if (float_abi == "soft") {
    // Soft float keeps the FPU out of the code and out of its attributes,
    // so the objects link with a runtime built for a core without one.
    if (fpu != nullptr) spec.features.emplace_back("-fpregs");
  } else {
    spec.fpu = fpu->name;
    append_features(spec.features, fpu->features);
  }
  // The order is FPU, architecture, then the command line's own features, so that a later entry
  // can override an earlier one.
  append_features(spec.features, arch->features);
  spec.features.insert(spec.features.end(), extra_features.begin(), extra_features.end());
  // The spec is stored only here, so every error return above leaves it empty.
  result.spec = std::move(spec);
  return result;
}

}  // namespace backends
