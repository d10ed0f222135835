// Switch validation: which saved switches a spec text accounts for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/intake.h"
#include "driver/specs.h"
#include "driver/validate.h"

namespace {

struct validate_case {
  const char* spec;
  bool from_user;
  std::vector<std::string> switches;  // "?" in front: not recognised by the option table
  std::vector<bool> accepted;
};

class ValidateTest : public ::testing::TestWithParam<validate_case> {};

TEST_P(ValidateTest, AcceptsWhatTheSpecNames) {
  const validate_case& c = GetParam();
  intake = intake_state{};
  for (const std::string& s : c.switches) {
    bool recognised = s[0] != '?';
    save_switch("-" + (recognised ? s : s.substr(1)), {}, false, recognised);
  }
  validate_switches_from_spec(c.spec, c.from_user);
  ASSERT_EQ(intake.switches.size(), c.accepted.size());
  for (std::size_t i = 0; i < c.accepted.size(); ++i)
    EXPECT_EQ(intake.switches[i].accepted, c.accepted[i]) << c.spec << " / " << c.switches[i];
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ValidateTest,
    ::testing::Values(
        validate_case{"%{O2:x}", false, {"O2", "O23", "O"}, {true, false, false}},
        validate_case{"%{O*}", false, {"O2", "Os", "g"}, {true, true, false}},
        // After a starred atom, a plain one also matches as a prefix.
        validate_case{"%{f*|m:x}", false, {"mthumb", "m", "fpic"}, {true, true, true}},
        // Suffix and language atoms name no switch, nor does what follows them.
        validate_case{"%{.d|c:x}", false, {"c"}, {false}},
        // Bodies are walked for nested groups, even when never expanded.
        validate_case{"%{E:%{P:p} %{!C:c}}", false, {"E", "P", "C"}, {true, true, true}},
        validate_case{"%{a:x;b:y;:z}", false, {"a", "b"}, {true, true}},
        validate_case{"%<Wall", false, {"Wall"}, {true}},
        validate_case{"%W{ffoo}", false, {"ffoo"}, {true}},
        // Switches the table does not know are accepted only by user spec files.
        validate_case{"%{frob:x}", false, {"?frob"}, {false}},
        validate_case{"%{frob:x}", true, {"?frob"}, {true}},
        // A spec-function condition accepts nothing itself; groups after it are still found.
        validate_case{"%{%:f(x):y} %{g:z}", false, {"g"}, {true}},
        // A '%' before a group opener does not hide the group, in a body as
        // at the top level.
        validate_case{"%%{qb:x}", false, {"qb"}, {true}},
        validate_case{"%{qa:%%{qb:x}}", false, {"qa", "qb"}, {true, true}},
        validate_case{"%{qa:%%%<qb}", false, {"qa", "qb"}, {true, true}},
        validate_case{"%{qa:%%W{qc}}", false, {"qa", "qc"}, {true, true}},
        // The name after %< is all it reads: a group right after it is
        // scanned, and the '}' after it still ends the body holding it.
        validate_case{"%<fno-foo %{fbar:y}", false, {"fno-foo", "fbar"}, {true, true}},
        validate_case{"%<fno-foo\t%{fbar:y}", false, {"fno-foo", "fbar"}, {true, true}},
        validate_case{"%<fno-foo%{fbar:y}", false, {"fno-foo", "fbar"}, {true, true}},
        validate_case{"%{x:%<fno-foo %{fbar:y}}", false, {"fno-foo", "fbar"}, {true, true}},
        validate_case{"%{x:%<b} w;c:y", false, {"x", "b", "c"}, {true, true, false}}));

// Every text of the run: the compilers table, every spec of the store and
// the link command.  A switch named anywhere is accepted whatever else has
// been accepted before it, and an unknown switch only by a user spec.
TEST(ValidateAll, EveryTextOfTheRunIsSearched) {
  intake = intake_state{};
  reset_spec_store();
  init_spec();
  init_compilers();
  add_compiler_row(".vx", "velk %{fonly-in-a-row:x} %i");
  set_spec("mine", "%{fonly-in-a-spec} %{funknown-to-the-table}", true);
  set_spec("theirs", "%{fnamed-by-no-user-spec}", false);
  for (const char* text : {"-c", "-fonly-in-a-row", "-fonly-in-a-spec", "-knever-named"})
    save_switch(text, {}, false, true);
  save_switch("-funknown-to-the-table", {}, false, false);
  save_switch("-fnamed-by-no-user-spec", {}, false, false);
  validate_all_switches();
  const std::vector<bool> expected = {true, true, true, false, true, false};
  ASSERT_EQ(intake.switches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(intake.switches[i].accepted, expected[i]) << intake.switches[i].text;
  reset_spec_store();
}

TEST(ValidateDepth, DeeplyNestedGroupsDoNotExhaustTheStack) {
  intake = intake_state{};
  save_switch("-a", {}, false, true);
  std::string spec;
  for (int i = 0; i < 200000; ++i) spec += "%{a:";
  for (int i = 0; i < 200000; ++i) spec += "}";
  validate_switches_from_spec(spec, false);
  EXPECT_TRUE(intake.switches[0].accepted);
}

}  // namespace
