// Spec-function calls through the interpreter, and self specs.
#include "spec_fixture.h"

namespace {

words last_args;

std::optional<std::string> echo(std::span<const std::string> args) {
  last_args.assign(args.begin(), args.end());
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}
std::optional<std::string> nothing(std::span<const std::string>) { return std::nullopt; }
std::optional<std::string> empty(std::span<const std::string>) { return std::string(); }
std::optional<std::string> bad_result(std::span<const std::string>) { return std::string("%eresult failed"); }
std::optional<std::string> depth(std::span<const std::string>) {
  return std::to_string(processing_spec_function());
}

const spec_function_entry test_functions[] = {
    {"echo", echo}, {"nothing", nothing}, {"empty", empty}, {"bad-result", bad_result}, {"depth_", depth},
};

class FunctionTest : public SpecTest {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    set_extra_spec_functions(test_functions);
    last_args.clear();
  }
};

struct call_case {
  const char* spec;
  words expected;
  words handler_args;
};

class Calls : public FunctionTest, public ::testing::WithParamInterface<call_case> {};

TEST_P(Calls, Expand) {
  add_switch("c");
  add_switch("o", {"out.o"});
  EXPECT_EQ(expand(GetParam().spec), GetParam().expected);
  EXPECT_EQ(last_args, GetParam().handler_args);
}

INSTANTIATE_TEST_SUITE_P(
    Spec, Calls,
    ::testing::Values(call_case{"%:echo(a b)", {"a", "b"}, {"a", "b"}},
                      call_case{"%:echo(a (b) c)", {"a", "(b)", "c"}, {"a", "(b)", "c"}},
                      call_case{"%:echo(%{c:-c} %{o*:%*})", {"-c", "out.o"}, {"-c", "out.o"}},
                      call_case{"%:echo()", {}, {}},
                      // The result ends its word: the word in progress does not run on.
                      call_case{"pre%:echo(x)post", {"prex", "post"}, {"x"}},
                      // Arguments start from a clean word; the caller's word continues afterwards.
                      call_case{"ab%:nothing()cd", {"abcd"}, {}},
                      call_case{"%{%:empty():yes}", {"yes"}, {}},
                      call_case{"%{%:nothing():yes;:no}", {"no"}, {}},
                      call_case{"%{!%:nothing():yes}", {"yes"}, {}},
                      call_case{"%{c:%:echo(in body)}", {"in", "body"}, {"in", "body"}},
                      call_case{"%:depth_() %:echo(%:depth_())", {"1", "2"}, {"2"}}));

TEST_F(FunctionTest, CallerStateSurvivesTheCall) {
  EXPECT_EQ(do_spec_2("w1 %dw2%:echo(a b)"), 0);
  EXPECT_EQ(argbuf(), (words{"w1", "w2a", "b"}));
  EXPECT_EQ(processing_spec_function(), 0);
  touch("w2a");
  touch("b");
  delete_temp_files();
  EXPECT_FALSE(exists("w2a")) << "the %d mark applies to the word the call continued";
  EXPECT_TRUE(exists("b"));
}

TEST_F(FunctionTest, FailingResultFailsTheExpansion) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(do_spec_2("a %:bad-result() b"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vornd: error: result failed\n");
  EXPECT_EQ(processing_spec_function(), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(do_spec_2("a %{%:bad-result():x} b"), -1);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(FunctionTest, FailingArgumentsAreFatal) {
  EXPECT_EXIT(do_spec_2("%:echo(%ebad)"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: error in args to spec function 'echo'"));
}

TEST_F(FunctionTest, CommandInArgumentsIsAnInternalError) {
  global_options.verbose_flag = true;
  intake.verbose_only_flag = 1;
  EXPECT_EXIT(do_spec_2("%:echo(a\nb)"), ::testing::ExitedWithCode(4), "internal compiler error");
}

// ---- Self specs ------------------------------------------------------------------------------

TEST_F(SpecTest, SelfSpecAddsSwitches) {
  add_switch("fopenmp");
  do_self_spec("%{fopenmp|ftree-parallelize-loops=*: -pthread}");
  ASSERT_EQ(intake.switches.size(), 2u);
  EXPECT_EQ(intake.switches[1].text, "pthread");
  EXPECT_TRUE(intake.switches[1].arg_words.empty());
}

TEST_F(SpecTest, SelfSpecWithoutWordsAddsNothing) {
  do_self_spec("");
  do_self_spec("%{fopenmp: -pthread}");
  EXPECT_TRUE(intake.switches.empty());
}

TEST_F(SpecTest, SelfSpecSavesOutputAndCompareDebugAsTheyAre) {
  do_self_spec("-o %j -fcompare-debug-second -fcompare-debug=-g0");
  ASSERT_EQ(intake.switches.size(), 3u);
  EXPECT_EQ(intake.switches[0].text, "o");
  EXPECT_EQ(intake.switches[0].arg_words, (words{std::string(host::null_device())}));
  EXPECT_TRUE(intake.switches[0].recognised);
  EXPECT_FALSE(intake.switches[0].accepted);
  EXPECT_EQ(intake.switches[1].text, "fcompare-debug-second");
  EXPECT_EQ(intake.switches[2].text, "fcompare-debug=-g0");
}

TEST_F(SpecTest, SelfSpecSuppressionIsPermanent) {
  add_switch("fdump-final-insns");
  do_self_spec("%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns");
  ASSERT_EQ(intake.switches.size(), 2u);
  EXPECT_EQ(intake.switches[0].state, st_live | st_suppressed | st_suppressed_sticky);
  EXPECT_EQ(intake.switches[1].text, "fdump-final-insns=.");
  EXPECT_EQ(expand("%{fdump-final-insns*}"), (words{"-fdump-final-insns=."}));
  EXPECT_EQ(expand("%{!fdump-final-insns:none}"), (words{"none"}));
}

TEST_F(SpecTest, SelfSpecWordsMustBeOptions) {
  EXPECT_EXIT(do_self_spec("-c foo"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: switch 'foo' does not start with '-'"));
  EXPECT_EXIT(do_self_spec("-"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: spec-generated switch is just '-'"));
}

TEST_F(SpecTest, NoOptionDefaultsAreConfigured) {
  do_option_spec("cpu", "%{!march=*:%{!mcpu=*:-mcpu=%(VALUE)}}");
  do_option_spec("", "-x");
  EXPECT_TRUE(intake.switches.empty());
}

}  // namespace
