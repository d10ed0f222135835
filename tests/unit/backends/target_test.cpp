// The target table: its rows hang together, and the target switches give
// the triples, CPUs, features and float ABIs a user of these cores expects.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/target.h"

namespace {

using namespace backends;
using facts = std::vector<std::pair<std::string, std::string>>;
using words = std::vector<std::string>;

// Checks the rows of the architecture, CPU and FPU tables against each other, then feeds lists of
// driver switches to resolve_target and compares what comes back. A list of name and value pairs
// goes in; either a spec with triple, CPU, float ABI, FPU and features comes out, or a list of
// errors, with warnings kept apart from both. Two parameterized suites hold the good and the
// failing lists, one case per line. A further test reads the driver's own option table, so that a
// name added there without a row here makes it fail.
TEST(TargetTable, RowsHangTogether) {
  std::set<std::string_view> names;
  for (const arch_row& row : arch_table()) {
    // insert gives false in second when the name is already in the set, so a duplicate row fails
    // here and is named in the message.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(row.subarch.empty() || row.subarch.starts_with("v")) << row.name;
    if (!row.fpu.empty()) {
      // An empty FPU is allowed and means there is nothing to look up; a name that is given must
      // be one find_fpu can resolve.
      EXPECT_NE(find_fpu(row.fpu), nullptr) << row.name;
    }
  }
  // Names need to be unique only within one table, so the set is emptied before the next table is
  // walked.
  names.clear();
  for (const cpu_row& row : cpu_table()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_NE(find_arch(row.arch), nullptr) << row.name;
    if (!row.fpu.empty()) {
      EXPECT_NE(find_fpu(row.fpu), nullptr) << row.name;
    }
  }
  names.clear();
  for (const fpu_row& row : fpu_table()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // The EveryFpu test compares this string with the resolved features joined by commas, so it
    // has to start with a feature that is switched on, such as +neon.
    EXPECT_TRUE(row.features.starts_with("+")) << row.name;
  }
  EXPECT_EQ(find_fpu("auto"), nullptr) << "auto is the CPU's own FPU, not a row";
}

// One list of switches and the whole spec it must give. An empty cpu or fpu means the spec names
// none, and the order in given matters because a later switch overrides an earlier one of the same
// name.
struct target_case {
  facts given;
  std::string triple;
  std::string cpu;
  std::string float_abi;
  std::string fpu;
  words features;
};

class ResolveTarget : public ::testing::TestWithParam<target_case> {};

TEST_P(ResolveTarget, Gives) {
  const target_case& c = GetParam();
  target_result result = resolve_target(c.given);
  // The assertion ends the test before the spec is dereferenced below. The message looks at errors
  // only when there is one, since indexing an empty vector is undefined.
  ASSERT_TRUE(result.spec.has_value()) << (result.errors.empty() ? "" : result.errors[0]);
  // A conflict between switches resolves with a warning, so a case that only looked at the spec
  // could pass by the wrong route.
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.spec->triple, c.triple);
  EXPECT_EQ(result.spec->cpu, c.cpu);
  EXPECT_EQ(result.spec->float_abi, c.float_abi);
  EXPECT_EQ(result.spec->fpu, c.fpu);
  // Vector equality compares order as well as content: {"+neon", "+vfp4"} does not match the same
  // two features swapped.
  EXPECT_EQ(result.spec->features, c.features);
}

// The float ABI steers several fields at once. With cortex-m4, soft gives no FPU name and the
// feature -fpregs, while hard gives fpv4-sp-d16, +vfp4d16sp and a triple that ends in eabihf. With
// softfp the FPU features are present but the triple keeps plain eabi, as the cortex-a8 case
// shows. Cores without an FPU, such as cortex-m3, get an empty feature list instead of -fpregs.
INSTANTIATE_TEST_SUITE_P(
    Backends, ResolveTarget,
    ::testing::Values(
        // No switch: the base multilib's ARM state, armv4t, soft float.
        target_case{{}, "armv4t-none-eabi", "", "soft", "", {}},
        target_case{{{"isa", "thumb"}}, "thumbv4t-none-eabi", "", "soft", "", {}},
        target_case{{{"isa", "thumb"}, {"cpu", "cortex-m3"}}, "thumbv7m-none-eabi", "cortex-m3", "soft", "", {}},
        // Thumb-only cores are Thumb without being told.
        target_case{{{"cpu", "cortex-m3"}}, "thumbv7m-none-eabi", "cortex-m3", "soft", "", {}},
        target_case{{{"cpu", "cortex-m0"}}, "thumbv6m-none-eabi", "cortex-m0", "soft", "", {}},
        target_case{{{"cpu", "cortex-m0plus"}}, "thumbv6m-none-eabi", "cortex-m0plus", "soft", "", {}},
        // A core with an FPU keeps it out of soft-float code.
        target_case{{{"isa", "thumb"}, {"cpu", "cortex-m4"}}, "thumbv7em-none-eabi", "cortex-m4", "soft", "",
                    {"-fpregs"}},
        target_case{{{"cpu", "cortex-m4"}, {"float-abi", "hard"}}, "thumbv7em-none-eabihf", "cortex-m4", "hard",
                    "fpv4-sp-d16", {"+vfp4d16sp"}},
        target_case{{{"cpu", "cortex-m7"}, {"float-abi", "hard"}, {"fpu", "auto"}}, "thumbv7em-none-eabihf",
                    "cortex-m7", "hard", "fpv5-d16", {"+fp-armv8d16"}},
        target_case{{{"cpu", "cortex-m7"}, {"float-abi", "softfp"}, {"fpu", "fpv5-sp-d16"}}, "thumbv7em-none-eabi",
                    "cortex-m7", "softfp", "fpv5-sp-d16", {"+fp-armv8d16sp"}},
        target_case{{{"arch", "armv6-m"}}, "thumbv6m-none-eabi", "", "soft", "", {}},
        target_case{{{"arch", "armv7-m"}}, "thumbv7m-none-eabi", "", "soft", "", {}},
        target_case{{{"arch", "armv7e-m"}, {"isa", "thumb"}}, "thumbv7em-none-eabi", "", "soft", "", {"-fpregs"}},
        // The hard-float multilib: armv6k with its VFPv2.
        target_case{{{"arch", "armv6k"}, {"float-abi", "hard"}}, "armv6k-none-eabihf", "", "hard", "vfpv2",
                    {"+vfp2"}},
        target_case{{{"isa", "thumb"}, {"arch", "armv6k"}}, "thumbv6k-none-eabi", "", "soft", "", {"-fpregs"}},
        target_case{{{"cpu", "arm7tdmi"}}, "armv4t-none-eabi", "arm7tdmi", "soft", "", {}},
        target_case{{{"cpu", "arm926ej-s"}}, "armv5tej-none-eabi", "arm926ej-s", "soft", "", {}},
        target_case{{{"cpu", "arm1176jzf-s"}, {"float-abi", "hard"}}, "armv6kz-none-eabihf", "arm1176jzf-s", "hard",
                    "vfpv2", {"+vfp2"}},
        target_case{{{"cpu", "cortex-a7"}, {"float-abi", "hard"}}, "armv7ve-none-eabihf", "cortex-a7", "hard",
                    "neon-vfpv4", {"+neon", "+vfp4"}},
        target_case{{{"cpu", "cortex-a8"}, {"float-abi", "softfp"}}, "armv7a-none-eabi", "cortex-a8", "softfp",
                    "neon", {"+neon"}},
        target_case{{{"cpu", "cortex-a9"}, {"isa", "thumb"}}, "thumbv7a-none-eabi", "cortex-a9", "soft", "",
                    {"-fpregs"}},
        target_case{{{"cpu", "cortex-a15"}, {"float-abi", "hard"}, {"fpu", "vfpv4-d16"}}, "armv7ve-none-eabihf",
                    "cortex-a15", "hard", "vfpv4-d16", {"+vfp4d16"}},
        target_case{{{"cpu", "cortex-a53"}, {"float-abi", "hard"}}, "armv8a-none-eabihf", "cortex-a53", "hard",
                    "neon-fp-armv8", {"+neon", "+fp-armv8"}},
        target_case{{{"cpu", "cortex-r4"}}, "armv7r-none-eabi", "cortex-r4", "soft", "", {}},
        target_case{{{"cpu", "cortex-r5"}, {"float-abi", "hard"}}, "armv7r-none-eabihf", "cortex-r5", "hard",
                    "vfpv3-d16", {"+vfp3d16"}},
        // The last of each switch wins.
        target_case{{{"cpu", "cortex-m0"}, {"cpu", "cortex-m3"}, {"float-abi", "hard"}, {"float-abi", "soft"}},
                    "thumbv7m-none-eabi", "cortex-m3", "soft", "", {}},
        target_case{{{"isa", "thumb"}, {"isa", "arm"}}, "armv4t-none-eabi", "", "soft", "", {}},
        target_case{{{"endian", "big"}, {"cpu", "cortex-r5"}}, "armebv7r-none-eabi", "cortex-r5", "soft", "",
                    {"-fpregs"}},
        target_case{{{"endian", "big"}, {"isa", "thumb"}}, "thumbebv4t-none-eabi", "", "soft", "", {}},
        target_case{{{"arch", "armv8-a+crc"}, {"float-abi", "hard"}}, "armv8a-none-eabihf", "", "hard",
                    "neon-fp-armv8", {"+neon", "+fp-armv8", "+crc"}},
        target_case{{{"cpu", "cortex-a15.cortex-a7"}}, "armv7ve-none-eabi", "cortex-a15", "soft", "", {"-fpregs"}},
        target_case{{{"cpu", "xscale"}}, "armv5te-none-eabi", "xscale", "soft", "", {}}));

// Every value the driver's option table accepts for -mcpu= and -march= is
// a row: the driver has already checked the name, so the back end must not
// call it unknown.
TEST(TargetTable, KnowsEveryNameTheDriverAccepts) {
  std::ifstream in(VORN_OPTIONS_TABLE);
  ASSERT_TRUE(in) << VORN_OPTIONS_TABLE;
  std::string line, current;
  int seen = 0;
  while (std::getline(in, line)) {
    // The name starts after the five characters of "enum " and runs to the next blank. For
    // processor_type that blank is at 19, so 19 - 5 = 14 characters are taken. The name stays
    // current for the value lines that follow until another enum line replaces it.
    if (line.starts_with("enum ")) current = line.substr(5, line.find(' ', 5) - 5);
    const std::size_t at = line.find("value \"");
    // Lines without a quoted value carry no name to check, and values marked driver-only are left
    // out, so the tables need no row for them.
    if (at == std::string::npos || line.find("driver-only") != std::string::npos) continue;
    // The marker is seven characters long with its opening quote, so the value begins at at + 7
    // and ends before the next quote.
    const std::size_t start = at + 7;
    const std::string value = line.substr(start, line.find('"', start) - start);
    // Values of other enums fall through all three branches and are not counted.
    if (current == "processor_type") {
      EXPECT_NE(find_cpu(value), nullptr) << "-mcpu=" << value;
      ++seen;
    } else if (current == "arm_arch") {
      EXPECT_NE(find_arch(value), nullptr) << "-march=" << value;
      ++seen;
    } else if (current == "arm_fpu") {
      EXPECT_NE(find_fpu(value), nullptr) << "-mfpu=" << value;
      ++seen;
    }
  }
  // Without this floor the test would pass having checked nothing, for example if the layout of
  // the option table changed and no line matched.
  EXPECT_GT(seen, 100);
}

// Every FPU the table knows gives its own features and its name.
TEST(ResolveTarget, EveryFpu) {
  // The softfp ABI is used because soft would leave the FPU out of the spec, and armv7-a is held
  // fixed so that only the FPU varies.
  for (const fpu_row& row : fpu_table()) {
    target_result result =
        resolve_target({{"arch", "armv7-a"}, {"float-abi", "softfp"}, {"fpu", std::string(row.name)}});
    ASSERT_TRUE(result.spec.has_value()) << row.name;
    EXPECT_EQ(result.spec->fpu, row.name);
    std::string joined;
    // Rebuilds the comma-separated form the table stores: {"+neon", "+vfp4"} becomes
    // "+neon,+vfp4". The parentheses are needed because + binds tighter than the conditional
    // operator.
    for (const std::string& feature : result.spec->features) joined += (joined.empty() ? "" : ",") + feature;
    EXPECT_EQ(joined, row.features);
  }
}

// The second argument carries features beyond those the switches imply; they are appended, so the
// FPU's own stay in front.
TEST(ResolveTarget, ExtraFeaturesFollowTheFpusOwn) {
  target_result result = resolve_target({{"cpu", "cortex-m4"}, {"float-abi", "hard"}}, {"+strict-align"});
  ASSERT_TRUE(result.spec.has_value());
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // two macro arguments.
  EXPECT_EQ(result.spec->features, (words{"+vfp4d16sp", "+strict-align"}));
}

// A list of switches that must give no spec, with the complete list of messages expected for it.
struct failing_case {
  facts given;
  words errors;
};

class ResolveTargetFails : public ::testing::TestWithParam<failing_case> {};

TEST_P(ResolveTargetFails, Naming) {
  target_result result = resolve_target(GetParam().given);
  EXPECT_FALSE(result.spec.has_value());
  // The whole list is compared, so an extra message fails as much as a missing one.
  EXPECT_EQ(result.errors, GetParam().errors);
}

// Resolution goes on after the first bad name: armv9-z with vfpv9 gives two messages, the
// architecture's first. The lone softfp case fails because the default architecture, armv4t, has
// no FPU to use.
INSTANTIATE_TEST_SUITE_P(
    Backends, ResolveTargetFails,
    ::testing::Values(
        failing_case{{{"cpu", "cortex-m99"}}, {"unrecognized -mcpu target: cortex-m99"}},
        failing_case{{{"arch", "armv9-z"}, {"fpu", "vfpv9"}},
                     {"unrecognized -march target: armv9-z", "unrecognized -mfpu target: vfpv9"}},
        failing_case{{{"float-abi", "firm"}}, {"unrecognized argument in option '-mfloat-abi=firm'"}},
        failing_case{{{"cpu", "cortex-m3"}, {"isa", "arm"}}, {"target CPU does not support ARM mode"}},
        failing_case{{{"cpu", "strongarm"}, {"isa", "thumb"}}, {"target CPU does not support THUMB instructions"}},
        failing_case{{{"cpu", "cortex-m3"}, {"float-abi", "hard"}},
                     {"'-mfloat-abi=hard': selected processor lacks an FPU"}},
        failing_case{{{"float-abi", "softfp"}}, {"'-mfloat-abi=softfp': selected processor lacks an FPU"}},
        failing_case{{{"cpu", "arm7di"}}, {"-mcpu=arm7di: LLVM generates no code for armv3"}},
        failing_case{{{"arch", "armv5e"}}, {"LLVM generates no code for armv5e"}}));

// The conflict costs a warning and not the spec. The architecture decides the triple, and the CPU
// is emptied so that code is not tuned for a core the architecture contradicts.
TEST(ResolveTarget, ArchitectureWinsOverAConflictingCpu) {
  target_result result = resolve_target({{"cpu", "cortex-m4"}, {"arch", "armv6-m"}});
  ASSERT_TRUE(result.spec.has_value());
  EXPECT_EQ(result.warnings, words{"switch '-mcpu=cortex-m4' conflicts with '-march=armv6-m' switch"});
  EXPECT_EQ(result.spec->triple, "thumbv6m-none-eabi");
  EXPECT_EQ(result.spec->cpu, "");
}

}  // namespace
