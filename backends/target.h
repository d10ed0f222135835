// The target table: the driver's -mcpu, -march, -mfpu, -mfloat-abi,
// -mthumb/-marm and endian switches turned into an LLVM triple, CPU,
// features and float ABI, from targets.def alone.  Owns no state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backends {

enum class isa_support : unsigned char { both, thumb_only, arm_only };

struct arch_row {
  std::string_view name;     // as -march= names it
  std::string_view subarch;  // LLVM's, after "arm" or "thumb" in the triple; "" when LLVM has none
  isa_support isa;
  std::string_view fpu;      // what -mfpu=auto means; "" for none
  std::string_view features;  // LLVM's, comma-separated, for every core of the architecture
};

struct cpu_row {
  std::string_view name;      // as -mcpu= names it
  std::string_view arch;      // an arch_row's name
  std::string_view llvm_cpu;  // "" for LLVM's choice for the architecture
  std::string_view fpu;       // what -mfpu=auto means; "" for none
};

struct fpu_row {
  std::string_view name;      // as -mfpu= names it (clang's names too)
  std::string_view features;  // LLVM's, comma-separated
};

std::span<const arch_row> arch_table();
std::span<const cpu_row> cpu_table();
std::span<const fpu_row> fpu_table();

const arch_row* find_arch(std::string_view name);
const cpu_row* find_cpu(std::string_view name);
const fpu_row* find_fpu(std::string_view name);

// The target as LLVM knows it.
struct target_spec {
  std::string triple;     // "thumbv7m-none-eabi"
  std::string cpu;        // LLVM CPU; "" for the architecture's default
  std::string arch;       // the -march= name the triple comes from
  std::string float_abi;  // "soft", "softfp" or "hard"
  std::string fpu;        // the -mfpu= name in use; "" when code uses no FPU
  std::vector<std::string> features;  // LLVM features, in order
};

// What went wrong or looks wrong, as message texts (no program name).
struct target_result {
  std::optional<target_spec> spec;  // none after an error
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// FACTS are (key, value) pairs in command-line order, keys "cpu", "arch",
// "fpu", "float-abi", "isa" ("thumb"/"arm") and "endian" ("big"/"little");
// the last of each key wins.  EXTRA_FEATURES are appended to the features.
// With no facts: ARM state, armv4t, soft float.
target_result resolve_target(const std::vector<std::pair<std::string, std::string>>& facts,
                             const std::vector<std::string>& extra_features = {});

}  // namespace backends
