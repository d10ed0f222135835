// The trace of conditional groups: the chain each word of a group's
// expansion carries, for every kind of group.
#include "spec_fixture.h"

#include "driver/spec-trace.h"

namespace {

// Checks the trace that conditional groups leave for each expanded word. Each table case adds its
// switches, may set an input, expands a spec and compares spec_trace_word_chains with one expected
// chain per word. Recording depends on a sink given to spec_trace_start_to, so the sink is set
// before the expansion and taken away before it is closed.
struct trace_case {
  words switches;
  const char* suffix;  // the current input's suffix, or null for none
  const char* spec;
  words expected;      // the chain of each word
};

class TraceGroups : public SpecTest, public ::testing::WithParamInterface<trace_case> {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    sink_ = std::tmpfile();
    ASSERT_NE(sink_, nullptr);
    spec_trace_start_to(sink_);
  }
  void TearDown() override {
    // The trace must let go of the sink before fclose, or it would be left holding a closed
    // stream.
    spec_trace_start_to(nullptr);
    std::fclose(sink_);
    SpecTest::TearDown();
  }
  std::FILE* sink_ = nullptr;
};

TEST_P(TraceGroups, Chains) {
  const trace_case& c = GetParam();
  for (const std::string& sw : c.switches) add_switch(sw);
  if (c.suffix != nullptr) set_input(std::string("in.") + c.suffix);
  expand(c.spec);
  EXPECT_EQ(spec_trace_word_chains(), c.expected) << c.spec;
}

// A word outside any group is traced as (driver), like w in the nested case. Nested groups are
// joined outermost first with >, so -V shows the match of v and then the absence of V.
INSTANTIATE_TEST_SUITE_P(
    Spec, TraceGroups,
    ::testing::Values(
        trace_case{{"c"}, nullptr, "%{c}", {"%{c} matched -c"}},
        trace_case{{}, nullptr, "%{!c:x}", {"%{!c:...} because -c is absent"}},
        trace_case{{"O2", "O0"}, nullptr, "%{O*}", {"%{O*} matched -O2", "%{O*} matched -O0"}},
        trace_case{{"b"}, nullptr, "%{a|b:x}", {"%{a|b:...} matched -b"}},
        trace_case{{"a", "b"}, nullptr, "%{a&b}", {"%{a&b} matched -a", "%{a&b} matched -b"}},
        trace_case{{}, "s", "%{.s:x}", {"%{.s:...} because the input suffix is .s"}},
        trace_case{{}, "c", "%{!.s:x}", {"%{!.s:...} because the input suffix is not .s"}},
        trace_case{{"b"}, nullptr, "%{a:1;b:2;:3}", {"%{b:...} matched -b"}},
        trace_case{{}, nullptr, "%{a:1;b:2;:3}", {"%{:...} because no other choice matched"}},
        trace_case{{"v"}, nullptr, "w %{v:%{!V:-V}}",
                   {"(driver)", "%{v:...} matched -v > %{!V:...} because -V is absent"}},
        trace_case{{"Dx"}, nullptr, "%{D*:-d%*}", {"%{D*:...} matched -Dx with -Dx"}}));

// %{,lang} needs a compilers row for the input.
TEST_F(SpecTest, TraceOfLanguageGroup) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  spec_trace_start_to(sink);
  // The language that %{,d:x} tests comes from this row's @d, not from a file suffix; no input
  // name is set here.
  static const compiler_entry row{"@d", "", nullptr, 0};
  spec_ctx.input_file_compiler = &row;
  expand("%{,d:x} %{!,c:y}");
  EXPECT_EQ(spec_trace_word_chains(),
            (words{"%{,d:...} because the input language is d", "%{!,c:...} because the input language is not c"}));
  spec_trace_start_to(nullptr);
  std::fclose(sink);
}

// Off, nothing is recorded.
TEST_F(SpecTest, TraceOffRecordsNothing) {
  add_switch("c");
  expand("%{c} x");
  EXPECT_TRUE(spec_trace_word_chains().empty());
}

}  // namespace
