// Tests of the compiler-parameter registry: its table, freezing, bounds and
// the messages of explicit settings.
#include "options/params.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Whether TEXT holds LINE as the end of one of its lines.
testing::AssertionResult has_line_ending(const std::string& text, std::string_view line) {
  // Requiring the newline straight after LINE rejects a message with extra words behind it.
  // Whatever stands before LINE, such as a program name, is not checked.
  const std::string wanted = std::string(line) + "\n";
  if (text.find(wanted) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "standard error was: \"" << text << "\"";
}

// A registry set up the way the driver does it at start.
class ParamsTest : public testing::Test {
 protected:
  // The calls must run in this order: init_param_values stops with an internal error while the
  // registry is still open, and values_set takes its length from the array just filled.
  // HandleParamStoresOrReports calls this again for each case, so it has to begin with
  // reset_params.
  void SetUp() override {
    reset_params();
    global_init_params();
    finish_params();
    init_param_values(values);
    values_set.assign(values.size(), 0);
  }
  // Empties the registry, which outlives the fixture object, so that the next test does not
  // inherit finished rows.
  void TearDown() override { reset_params(); }

  // Runs handle_param and returns what it wrote to standard error.
  std::string param(std::string_view text) {
    // googletest allows one capture of standard error at a time, so a capture has to be collected
    // with GetCapturedStderr before another begins.
    testing::internal::CaptureStderr();
    handle_param(values, values_set, 0, text);
    return testing::internal::GetCapturedStderr();
  }

  // One entry per parameter, indexed by compiler_param. An entry holds the default until a setting
  // is stored.
  std::vector<int> values;
  // Runs parallel to values: 1 where a value was given explicitly, 0 where it is a default or came
  // from maybe_set_param_value.
  std::vector<int> values_set;
};

// The fixed 168 ties the enumeration and the table to one length, so a row added to just one of
// them fails here. The second member of insert's result is false for a name seen before, which
// catches duplicates.
TEST_F(ParamsTest, TableHasEveryParameterOnceWithHelp) {
  ASSERT_EQ(get_num_compiler_params(), 168u);
  ASSERT_EQ(static_cast<int>(LAST_PARAM), 168);
  std::set<std::string_view> names;
  for (const param_info& p : get_compiler_params()) {
    EXPECT_TRUE(names.insert(p.param_name).second) << p.param_name;
    EXPECT_FALSE(p.param_help.empty()) << p.param_name;
  }
}

// One expected table row. A max of 0 need not be a limit: sms-min-sc has min 1 and max 0, yet
// handle_cases expects 1000 to be accepted for it.
struct param_row {
  compiler_param num;
  std::string_view name;
  int def, min, max;
};

// First, last and bounded rows, and the ones whose bounds are unusual.
const param_row expected_rows[] = {
    {PARAM_PREDICTABLE_BRANCH_OUTCOME, "predictable-branch-outcome", 2, 0, 50},
    {PARAM_MAX_INLINE_INSNS_SINGLE, "max-inline-insns-single", 400, 0, 0},
    {PARAM_SMS_MIN_SC, "sms-min-sc", 2, 1, 0},
    {PARAM_MAX_GCSE_MEMORY, "max-gcse-memory", 52428800, 0, 0},
    {PARAM_VECT_MAX_PEELING_FOR_ALIGNMENT, "vect-max-peeling-for-alignment", -1, -1, 64},
    {PARAM_MIN_NONDEBUG_INSN_UID, "min-nondebug-insn-uid", 0, 1, 0},
    {PARAM_SCHED_PRESSURE_ALGORITHM, "sched-pressure-algorithm", 1, 1, 2},
    {PARAM_MAX_SLSR_CAND_SCAN, "max-slsr-cand-scan", 50, 1, 999999},
    {PARAM_ASAN_INSTRUMENTATION_WITH_CALL_THRESHOLD, "asan-instrumentation-with-call-threshold", 2147483647, 0,
     2147483647},
    {PARAM_UNINIT_CONTROL_DEP_ATTEMPTS, "uninit-control-dep-attempts", 1000, 1, 0},
};

TEST_F(ParamsTest, RowsHaveTheirDefaultsAndBounds) {
  const auto params = get_compiler_params();
  // Indexes count from zero, so the last of the 168 rows has index 167.
  EXPECT_EQ(static_cast<int>(PARAM_UNINIT_CONTROL_DEP_ATTEMPTS), 167);
  for (const param_row& row : expected_rows) {
    SCOPED_TRACE(row.name);
    // The enumerator serves directly as the row index, so a table out of step with the enumeration
    // shows up as a wrong name.
    const param_info& p = params[static_cast<std::size_t>(row.num)];
    EXPECT_EQ(p.param_name, row.name);
    EXPECT_EQ(p.param_default, row.def);
    EXPECT_EQ(p.param_min, row.min);
    EXPECT_EQ(p.param_max, row.max);
    EXPECT_EQ(default_param_value(row.num), row.def);
    // A default below the minimum is kept: bounds apply to explicit values only.
    EXPECT_EQ(values[static_cast<std::size_t>(row.num)], row.def);
  }
  // Filling in defaults must not mark an entry as explicit, or maybe_set_param_value would later
  // leave it alone.
  for (int set : values_set) EXPECT_EQ(set, 0);
}

// One handle_param argument and its outcome. For a refused setting, value is the default of num.
// Where the name itself is unknown, num just picks a slot that must stay as it was.
struct handle_case {
  std::string_view text;
  std::string_view message;  // expected on standard error; empty when accepted
  compiler_param num;
  int value;  // value afterwards
};

// 0x10 is 16, 0XaF is 10 * 16 + 15 = 175, and nothing after the '=' counts as 0. The name ends at
// the first '=', so 1=2 is reported whole as the bad value. 4294967312 is 2^32 + 16 and would turn
// into 16 if cut to 32 bits.
const handle_case handle_cases[] = {
    {"predictable-branch-outcome=50", "", PARAM_PREDICTABLE_BRANCH_OUTCOME, 50},
    {"predictable-branch-outcome=60", "error: maximum value of parameter 'predictable-branch-outcome' is 50",
     PARAM_PREDICTABLE_BRANCH_OUTCOME, 2},
    {"sms-min-sc=1000", "", PARAM_SMS_MIN_SC, 1000},
    {"sms-min-sc=0", "error: minimum value of parameter 'sms-min-sc' is 1", PARAM_SMS_MIN_SC, 2},
    {"min-nondebug-insn-uid=0", "error: minimum value of parameter 'min-nondebug-insn-uid' is 1",
     PARAM_MIN_NONDEBUG_INSN_UID, 0},
    {"max-inline-insns-single", "error: max-inline-insns-single: --param arguments should be of the form NAME=VALUE",
     PARAM_MAX_INLINE_INSNS_SINGLE, 400},
    {"max-unroll-times=0x10", "", PARAM_MAX_UNROLL_TIMES, 16},
    {"max-unroll-times=0XaF", "", PARAM_MAX_UNROLL_TIMES, 175},
    {"max-unroll-times=", "", PARAM_MAX_UNROLL_TIMES, 0},
    {"max-unroll-times=-3", "error: invalid --param value '-3'", PARAM_MAX_UNROLL_TIMES, 8},
    {"max-unroll-times=0x", "error: invalid --param value '0x'", PARAM_MAX_UNROLL_TIMES, 8},
    {"max-unroll-times=1=2", "error: invalid --param value '1=2'", PARAM_MAX_UNROLL_TIMES, 8},
    {"max-unroll-times= 4", "error: invalid --param value ' 4'", PARAM_MAX_UNROLL_TIMES, 8},
    // Too big for an int: refused rather than wrapped into some other number.
    {"max-unroll-times=4294967312", "error: invalid --param value '4294967312'", PARAM_MAX_UNROLL_TIMES, 8},
    {"asan-instrumentation-with-call-threshold=2147483647", "", PARAM_ASAN_INSTRUMENTATION_WITH_CALL_THRESHOLD,
     2147483647},
    {"asan-stack=2", "error: maximum value of parameter 'asan-stack' is 1", PARAM_ASAN_STACK, 1},
    {"MAX-UNROLL-TIMES=4", "error: invalid parameter 'MAX-UNROLL-TIMES'", PARAM_MAX_UNROLL_TIMES, 8},
    {"no-such-param=1", "error: invalid parameter 'no-such-param'", PARAM_MAX_UNROLL_TIMES, 8},
};

TEST_F(ParamsTest, HandleParamStoresOrReports) {
  for (const handle_case& c : handle_cases) {
    SCOPED_TRACE(c.text);
    // Goes back to the defaults, since accepted cases leave their values behind:
    // max-unroll-times=0x10 stores 16, while the refused cases after it expect 8.
    SetUp();
    const std::vector<int> defaults = values;
    const std::string err = param(c.text);
    const auto slot = static_cast<std::size_t>(c.num);
    EXPECT_EQ(values[slot], c.value);
    if (c.message.empty()) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(values_set[slot], 1);
    } else {
      EXPECT_TRUE(has_line_ending(err, c.message));
      // A refused setting touches neither array.
      EXPECT_EQ(values, defaults);
      EXPECT_EQ(values_set, std::vector<int>(values.size(), 0));
    }
  }
}

// Passes -2 because set_param_value treats -1 as reserved, as MisuseIsAnInternalError shows. The
// bound has to be printed as -1, not as a large unsigned number.
TEST_F(ParamsTest, NegativeBoundIsReportedAsSigned) {
  testing::internal::CaptureStderr();
  set_param_value("vect-max-peeling-for-alignment", -2, values, values_set);
  EXPECT_TRUE(has_line_ending(testing::internal::GetCapturedStderr(),
                              "error: minimum value of parameter 'vect-max-peeling-for-alignment' is -1"));
  EXPECT_EQ(values[PARAM_VECT_MAX_PEELING_FOR_ALIGNMENT], -1);
}

TEST_F(ParamsTest, MaybeSetKeepsExplicitValues) {
  // Stores 1, which is also the default of asan-stack. The value alone looks untouched, so only
  // the mark in values_set can hold off the 0 given next.
  set_param_value("asan-stack", 1, values, values_set);
  maybe_set_param_value(PARAM_ASAN_STACK, 0, values, values_set);
  maybe_set_param_value(PARAM_ASAN_GLOBALS, 0, values, values_set);
  EXPECT_EQ(values[PARAM_ASAN_STACK], 1);
  EXPECT_EQ(values[PARAM_ASAN_GLOBALS], 0);
  EXPECT_EQ(values_set[PARAM_ASAN_STACK], 1);
  // The value was stored without a mark, so the entry still counts as not explicit.
  EXPECT_EQ(values_set[PARAM_ASAN_GLOBALS], 0);
}

// Uses no fixture, because SetUp would already have finished the registry. It therefore resets the
// registry itself at both ends.
TEST(ParamsOpenRegistry, DefaultsAndRowsChangeUntilFinished) {
  reset_params();
  global_init_params();
  set_default_param_value(PARAM_MAX_UNROLL_TIMES, 4);
  static constexpr param_info extra[] = {{"extra-param", 7, 0, 0, "A parameter added by a front end"}};
  add_params(extra);
  finish_params();
  ASSERT_EQ(get_num_compiler_params(), 169u);
  // Starts with three unrelated numbers to show that init_param_values replaces old contents and
  // sets the size itself.
  std::vector<int> values{1, 2, 3};
  init_param_values(values);
  ASSERT_EQ(values.size(), 169u);
  EXPECT_EQ(values[PARAM_MAX_UNROLL_TIMES], 4);
  // The added row lands behind the 168 built-in ones, at index 168, and its default of 7 fills
  // that entry.
  EXPECT_EQ(values[168], 7);
  EXPECT_EQ(default_param_value(PARAM_MAX_UNROLL_TIMES), 4);
  reset_params();
  EXPECT_EQ(get_num_compiler_params(), 0u);
}

using ParamsDeathTest = ParamsTest;

// EXPECT_EXIT runs its statement in a child process, so exit status 4 does not end the test
// program and the parent's registry is unchanged for the next check. The expected text is a
// regular expression searched for in the child's standard error.
TEST_F(ParamsDeathTest, FinishedRegistryRefusesChanges) {
  static constexpr param_info extra[] = {{"extra-param", 7, 0, 0, "A parameter added by a front end"}};
  EXPECT_EXIT(add_params(extra), testing::ExitedWithCode(4),
              "internal compiler error: parameters added after the parameter registry is finished");
  EXPECT_EXIT(set_default_param_value(PARAM_MAX_UNROLL_TIMES, 4), testing::ExitedWithCode(4),
              "internal compiler error: default of parameter 'max-unroll-times' changed after the parameter "
              "registry is finished");
}

TEST_F(ParamsDeathTest, OpenRegistryRefusesValues) {
  // Reopens the registry while values and values_set keep their full size from SetUp, so the calls
  // below are refused for the registry's state and not for short arrays.
  reset_params();
  global_init_params();
  EXPECT_EXIT(init_param_values(values), testing::ExitedWithCode(4),
              "internal compiler error: parameter values filled before the parameter registry is finished");
  EXPECT_EXIT(set_param_value("max-unroll-times", 4, values, values_set), testing::ExitedWithCode(4),
              "internal compiler error: parameter 'max-unroll-times' stored before the parameter registry is "
              "finished");
  EXPECT_EXIT(maybe_set_param_value(PARAM_ASAN_STACK, 0, values, values_set), testing::ExitedWithCode(4),
              "internal compiler error: parameter 'asan-stack' stored before the parameter registry is finished");
}

TEST_F(ParamsDeathTest, MisuseIsAnInternalError) {
  EXPECT_EXIT(set_param_value("max-unroll-times", -1, values, values_set), testing::ExitedWithCode(4),
              "internal compiler error: reserved value -1 given for parameter 'max-unroll-times'");
  // 168 is the first index past the table, and the -1 below lies just before it, so both ends of
  // the range check are covered.
  EXPECT_EXIT(default_param_value(static_cast<compiler_param>(168)), testing::ExitedWithCode(4),
              "internal compiler error: parameter index 168 is out of range");
  EXPECT_EXIT(maybe_set_param_value(static_cast<compiler_param>(-1), 0, values, values_set),
              testing::ExitedWithCode(4), "internal compiler error: parameter index -1 is out of range");
  // values has an entry for the parameter but its partner array is empty, which is enough to
  // refuse the store.
  std::vector<int> no_twin;
  EXPECT_EXIT(set_param_value("max-unroll-times", 4, values, no_twin), testing::ExitedWithCode(4),
              "internal compiler error: parameter 'max-unroll-times' has no entry in the values array");
}

}  // namespace
