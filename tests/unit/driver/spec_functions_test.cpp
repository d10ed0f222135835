// Spec-function calls through the interpreter, and self specs.
#include "spec_fixture.h"

namespace {

// Arguments of the latest echo call. FunctionTest clears it, so an empty list after an expansion
// means that echo was not called or was given nothing.
words last_args;

// Records its arguments and returns them joined by single spaces. The words are copied because the
// span is just a view of the caller's storage. The result is read as spec text, so "a b" becomes
// two words again.
std::optional<std::string> echo(std::span<const std::string> args) {
  last_args.assign(args.begin(), args.end());
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}
// No result at all, which makes a condition false. The function after it gives a result without
// text, which makes a condition true.
std::optional<std::string> nothing(std::span<const std::string>) { return std::nullopt; }
std::optional<std::string> empty(std::span<const std::string>) { return std::string(); }
// The result is itself expanded, so the "%e" in it fails the expansion after the handler has
// returned normally.
std::optional<std::string> bad_result(std::span<const std::string>) { return std::string("%eresult failed"); }
// Reports how many spec-function calls are in progress, with this one included.
std::optional<std::string> depth(std::span<const std::string>) {
  return std::to_string(processing_spec_function());
}
// Expands a spec of its own before it reads its arguments, as the
// compare-debug functions do.
std::optional<std::string> expand_then_echo(std::span<const std::string> args) {
  // Starts a word with a "%d" mark and fills the argument buffer with eight words. If the nested
  // expansion shared its state with the caller, both the mark and the words would leak into it.
  do_spec_2("%dx y z w v u t s");
  return echo(args);
}

// The names as specs write them after "%:".
const spec_function_entry test_functions[] = {
    {"echo", echo}, {"nothing", nothing}, {"empty", empty}, {"bad-result", bad_result}, {"depth_", depth},
    {"expand-then-echo", expand_then_echo},
};

class FunctionTest : public SpecTest {
 protected:
  // The base SetUp installs an empty table, so the functions have to be registered after it.
  void SetUp() override {
    SpecTest::SetUp();
    set_extra_spec_functions(test_functions);
    last_args.clear();
  }
};

struct call_case {
  const char* spec;
  // The words left in the argument buffer by the whole spec.
  words expected;
  // What echo was called with last, after its arguments were expanded; empty when the spec does
  // not call it.
  words handler_args;
};

class Calls : public FunctionTest, public ::testing::WithParamInterface<call_case> {};

TEST_P(Calls, Expand) {
  // Gives the cases something for "%{c:...}" and "%{o*:...}" to match.
  add_switch("c");
  add_switch("o", {"out.o"});
  EXPECT_EQ(expand(GetParam().spec), GetParam().expected);
  EXPECT_EQ(last_args, GetParam().handler_args);
}

// Arguments are expanded before the call, so "%{c:-c} %{o*:%*}" reaches echo as "-c" and "out.o".
// Inner parentheses are counted, which keeps "(b)" in one argument. In the last case the first
// depth_ runs at depth 1, while the second is an argument of echo and runs inside that call, at
// depth 2.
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

// The call comes in the middle of the word "w2", which carries a "%d" mark. Its result "a b"
// continues that word and starts another, giving "w2a" and "b".
TEST_F(FunctionTest, CallerStateSurvivesTheCall) {
  EXPECT_EQ(do_spec_2("w1 %dw2%:echo(a b)"), 0);
  EXPECT_EQ(argbuf(), (words{"w1", "w2a", "b"}));
  // The nesting count is back to zero once the expansion is over.
  EXPECT_EQ(processing_spec_function(), 0);
  // Both files are created so that delete_temp_files can show which word was marked: the one that
  // disappears.
  touch("w2a");
  touch("b");
  delete_temp_files();
  EXPECT_FALSE(exists("w2a")) << "the %d mark applies to the word the call continued";
  EXPECT_TRUE(exists("b"));
}

// The nested expansion takes place between the caller's "w2" and the result that continues it. The
// "c" after the call is a word of its own, as the result ends its word.
TEST_F(FunctionTest, HandlerExpandingSpecsKeepsItsArgumentsAndTheCallersWord) {
  EXPECT_EQ(do_spec_2("w1 w2%:expand-then-echo(a b)c"), 0);
  EXPECT_EQ(argbuf(), (words{"w1", "w2a", "b", "c"}));
  // Read after the nested expansion had stored eight other words, so the arguments must not share
  // storage with them.
  EXPECT_EQ(last_args, (words{"a", "b"}));
  // Created so that a mark leaking from the handler would be seen as a deleted file.
  touch("w2a");
  delete_temp_files();
  EXPECT_TRUE(exists("w2a")) << "the handler's %d must not mark the caller's word";
}

TEST_F(FunctionTest, FailingResultFailsTheExpansion) {
  ::testing::internal::CaptureStderr();
  // The -1 from the result is passed up, and the rest of the spec is dropped.
  EXPECT_EQ(do_spec_2("a %:bad-result() b"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vornd: error: result failed\n");
  // The count must be restored on the failing path too, or later calls would seem to be nested.
  EXPECT_EQ(processing_spec_function(), 0);
  ::testing::internal::CaptureStderr();
  // The same failure inside a condition is an error as well and does not merely count as false.
  EXPECT_EQ(do_spec_2("a %{%:bad-result():x} b"), -1);
  ::testing::internal::GetCapturedStderr();
}

// An ordinary "%e" gives -1, but within arguments there is nothing sensible to call the function
// with, so the run ends. The pattern has no '^', which leaves room for the text of the "%e" error
// ahead of it.
TEST_F(FunctionTest, FailingArgumentsAreFatal) {
  EXPECT_EXIT(do_spec_2("%:echo(%ebad)"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: error in args to spec function 'echo'"));
}

// A newline in a spec ends a command, which has no meaning inside an argument list. Exit status 4
// marks an internal error, where mistakes in a spec's text end with 1.
TEST_F(FunctionTest, CommandInArgumentsIsAnInternalError) {
  global_options.verbose_flag = true;
  intake.verbose_only_flag = 1;
  EXPECT_EXIT(do_spec_2("%:echo(a\nb)"), ::testing::ExitedWithCode(4), "internal compiler error");
}

// ---- Self specs ------------------------------------------------------------------------------

TEST_F(SpecTest, SelfSpecAddsSwitches) {
  add_switch("fopenmp");
  // Either alternative is enough: "fopenmp" is set, so "-pthread" is generated although no
  // "ftree-parallelize-loops=" switch exists.
  do_self_spec("%{fopenmp|ftree-parallelize-loops=*: -pthread}");
  ASSERT_EQ(intake.switches.size(), 2u);
  // New switches go after the user's, stored without the leading '-'.
  EXPECT_EQ(intake.switches[1].text, "pthread");
  EXPECT_TRUE(intake.switches[1].arg_words.empty());
}

TEST_F(SpecTest, SelfSpecWithoutWordsAddsNothing) {
  do_self_spec("");
  // The switch is not set, so the body yields no words and there is nothing to save.
  do_self_spec("%{fopenmp: -pthread}");
  EXPECT_TRUE(intake.switches.empty());
}

// Four words become three switches, because "-o" takes the word after it as its argument. "%j" has
// been expanded to the null device by then.
TEST_F(SpecTest, SelfSpecSavesOutputAndCompareDebugAsTheyAre) {
  do_self_spec("-o %j -fcompare-debug-second -fcompare-debug=-g0");
  ASSERT_EQ(intake.switches.size(), 3u);
  EXPECT_EQ(intake.switches[0].text, "o");
  EXPECT_EQ(intake.switches[0].arg_words, (words{std::string(host::null_device())}));
  // Known to the driver from the start, but not yet accepted by a spec that uses it.
  EXPECT_TRUE(intake.switches[0].recognised);
  EXPECT_FALSE(intake.switches[0].accepted);
  EXPECT_EQ(intake.switches[1].text, "fcompare-debug-second");
  EXPECT_EQ(intake.switches[2].text, "fcompare-debug=-g0");
}

// The spec first replaces the bare switch by one with a value and then suppresses the original.
// Expansion comes before saving, so "%<" meets the old switch and leaves the new one alone.
TEST_F(SpecTest, SelfSpecSuppressionIsPermanent) {
  add_switch("fdump-final-insns");
  do_self_spec("%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns");
  ASSERT_EQ(intake.switches.size(), 2u);
  // The sticky flag is what carries the suppression over to later specs.
  EXPECT_EQ(intake.switches[0].state, st_live | st_suppressed | st_suppressed_sticky);
  EXPECT_EQ(intake.switches[1].text, "fdump-final-insns=.");
  // The '*' pattern fits both switches, but the suppressed one gives no text.
  EXPECT_EQ(expand("%{fdump-final-insns*}"), (words{"-fdump-final-insns=."}));
  // For an exact name the suppressed switch counts as absent, and the new one does not match
  // because of its "=.".
  EXPECT_EQ(expand("%{!fdump-final-insns:none}"), (words{"none"}));
}

// Every generated word has to be a switch unless the switch before it takes an argument. "-c"
// takes none, so "foo" stands alone and is refused; a bare '-' has no name to save.
TEST_F(SpecTest, SelfSpecWordsMustBeOptions) {
  EXPECT_EXIT(do_self_spec("-c foo"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: switch 'foo' does not start with '-'"));
  EXPECT_EXIT(do_self_spec("-"), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: spec-generated switch is just '-'"));
}

TEST_F(SpecTest, NoOptionDefaultsAreConfigured) {
  // Neither -march nor -mcpu is set, so the condition in the spec would hold; it is the missing
  // default that keeps a switch from being added.
  do_option_spec("cpu", "%{!march=*:%{!mcpu=*:-mcpu=%(VALUE)}}");
  do_option_spec("", "-x");
  EXPECT_TRUE(intake.switches.empty());
}

// ---- The built-in functions ----------------------------------------------------------------

// Expansion of a spec that calls the built-in functions: words, or a fatal
// message (exit status 1) when FATAL is set.
struct builtin_case {
  const char* spec;
  words expected;
  // Message expected after the "fatal error: " prefix. Left out for cases that succeed, in which
  // case the words are compared instead.
  const char* fatal = nullptr;
};

class Builtins : public SpecTest, public ::testing::WithParamInterface<builtin_case> {
 protected:
  // Gives every case the same environment and switches, so one table row is enough to describe a
  // call.
  void SetUp() override {
    SpecTest::SetUp();
    reset_spec_function_state();
    // Backslashes, and in the next variable a space, '%' and '|', are special in spec text. They
    // show whether a value is taken literally.
    host::set_env("VORN_TEST_SET", "C:\\Users\\me");
    host::set_env("VORN_TEST_ODD", "a b%c|d");
    host::unset_env("VORN_TEST_UNSET");
    // Two switches with one prefix, to show which of them supplies the version.
    add_switch("mver=10.4");
    add_switch("mver=10.6");
    // Twenty digits before the dot, more than a 64-bit integer can hold.
    add_switch("mbig=99999999999999999999.1");
    add_switch("mbad=10.05");
  }
};

TEST_P(Builtins, Expand) {
  const builtin_case& c = GetParam();
  // A fatal case ends the process and so needs a child; the others are expanded here.
  if (c.fatal != nullptr)
    EXPECT_EXIT(do_spec_2(c.spec), ::testing::ExitedWithCode(1), literal_regex(std::string("vornd: fatal error: ") + c.fatal));
  else
    EXPECT_EQ(expand(c.spec), c.expected);
}

// "a b%c|d" stays in one word and its '%' starts no option, while the space outside the call still
// separates "z". Called with one or three arguments the function gives no result, so the condition
// is false rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Getenv, Builtins,
    ::testing::Values(
        // Every character of the value is text, the suffix is spec text.
        builtin_case{"%:getenv(VORN_TEST_SET /x)", {"C:\\Users\\me/x"}},
        builtin_case{"-I%:getenv(VORN_TEST_ODD /y) z", {"-Ia b%c|d/y", "z"}},
        builtin_case{"%{%:getenv(VORN_TEST_SET):yes;:no}", {"no"}},
        builtin_case{"%{%:getenv(VORN_TEST_SET a b):yes;:no}", {"no"}},
        builtin_case{"%:getenv(VORN_TEST_UNSET /x)", {}, "environment variable 'VORN_TEST_UNSET' not defined"}));

// With 10.6 as the value, ">= 10.10" fails because 6 is less than 10 as a number, and ">= 10.6.0"
// fails because a version that runs out first is the lower one. "><" includes its lower bound and
// excludes its upper: 10.6 lies in 10.6 to 10.7 but not in 10.5 to 10.6. "<>" is the opposite, so
// 10.4 to 10.6 gives yes.
INSTANTIATE_TEST_SUITE_P(
    VersionCompare, Builtins,
    ::testing::Values(
        // The last live switch with the prefix gives the value: 10.6.
        builtin_case{"%:version-compare(>= 10.5 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(>= 10.6 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(>= 10.7 mver= yes)", {}},
        builtin_case{"%:version-compare(>= 10.10 mver= yes)", {}},
        builtin_case{"%:version-compare(>= 10.6.0 mver= yes)", {}},
        builtin_case{"%:version-compare(< 10.7 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(< 10.6 mver= yes)", {}},
        builtin_case{"%:version-compare(!< 10.6 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(!< 10.7 mver= yes)", {}},
        builtin_case{"%:version-compare(!> 10.7 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(!> 10.6 mver= yes)", {}},
        builtin_case{"%:version-compare(>< 10.5 10.7 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(>< 10.6 10.7 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(>< 10.5 10.6 mver= yes)", {}},
        builtin_case{"%:version-compare(<> 10.5 10.7 mver= yes)", {}},
        builtin_case{"%:version-compare(<> 10.7 10.8 mver= yes)", {"yes"}},
        builtin_case{"%:version-compare(<> 10.4 10.6 mver= yes)", {"yes"}},
        // No switch with the prefix: both comparisons count as lower.
        builtin_case{"%:version-compare(!< 1 mnone= yes)", {"yes"}},
        builtin_case{"%:version-compare(!> 1 mnone= yes)", {"yes"}},
        builtin_case{"%:version-compare(< 1 mnone= yes)", {"yes"}},
        builtin_case{"%:version-compare(>= 1 mnone= yes)", {}},
        builtin_case{"%:version-compare(>< 1 2 mnone= yes)", {}},
        builtin_case{"%:version-compare(<> 1 2 mnone= yes)", {"yes"}},
        // Components compare as numbers of any length.
        builtin_case{"%:version-compare(>= 99999999999999999998.9 mbig= yes)", {"yes"}},
        builtin_case{"%:version-compare(>= 100000000000000000000 mbig= yes)", {}},
        builtin_case{"%{%:version-compare(>= 10.5 mver= -x):yes;:no}", {"-x", "yes"}},
        builtin_case{"%{%:version-compare(>= 10.7 mver= -x):yes;:no}", {"no"}},
        builtin_case{"%:version-compare(>= 10.5 mbad= yes)", {}, "invalid version number '10.05'"},
        builtin_case{"%:version-compare(>= 1..2 mver= yes)", {}, "invalid version number '1..2'"},
        builtin_case{"%:version-compare(>= 01 mver= yes)", {}, "invalid version number '01'"},
        builtin_case{"%:version-compare(>= 1)", {}, "too few arguments to %:version-compare"},
        builtin_case{"%:version-compare(>= 1 mver=)", {}, "too many arguments to %:version-compare"},
        builtin_case{"%:version-compare(>= 1 2 mver= yes)", {}, "too many arguments to %:version-compare"},
        builtin_case{"%:version-compare(>< 1 mver= yes)", {}, "too many arguments to %:version-compare"},
        builtin_case{"%:version-compare(== 1 mver= yes)", {}, "unknown operator '==' in %:version-compare"}));

// In pass-through-libs a lone "-l" joins the next word, so "-l m" gives "-lm", and a final "-l"
// with nothing after it is dropped. Names ending in ".a" pass; "a" and "libz.so" do not. In
// replace-extension a dot counts just after the last separator, so "dir.d/name" gets the suffix
// appended. rewrite_mcpu takes its last argument up to the first dot.
INSTANTIATE_TEST_SUITE_P(
    Words, Builtins,
    ::testing::Values(
        builtin_case{"%:pass-through-libs(--start-group -lvorn -lc -lcorvel --end-group)",
                     {"-plugin-opt=-pass-through=-lvorn", "-plugin-opt=-pass-through=-lc",
                      "-plugin-opt=-pass-through=-lcorvel"}},
        builtin_case{"%:pass-through-libs(-l m x.a .a a libz.so -l)",
                     {"-plugin-opt=-pass-through=-lm", "-plugin-opt=-pass-through=x.a", "-plugin-opt=-pass-through=.a"}},
        builtin_case{"%:pass-through-libs(-la\\ b)", {"-plugin-opt=-pass-through=-la b"}},
        builtin_case{"%{%:pass-through-libs():yes}", {"yes"}},
        builtin_case{"%:replace-extension(dir.d/name .dwo)", {"dir.d/name.dwo"}},
        builtin_case{"%:replace-extension(dir/name.o .dwo)", {"dir/name.dwo"}},
        builtin_case{"%:replace-extension(a.b.c .o)", {"a.b.o"}},
        builtin_case{"%:replace-extension(dir.d\\\\name .o)", {"dir.d\\name.o"}},
        builtin_case{"%:replace-extension(C:\\\\a.b\\\\c.d .o)", {"C:\\a.b\\c.o"}},
        builtin_case{"%:replace-extension(my\\ dir/x%%y.o .dwo)", {"my dir/x%y.dwo"}},
        builtin_case{"%:replace-extension(x.o)", {}, "too few arguments to %:replace-extension"},
        builtin_case{"%:replace-extension(x.o a b)", {}, "too few arguments to %:replace-extension"},
        builtin_case{"-mcpu=%:rewrite_mcpu(cortex-a15.cortex-a7)", {"-mcpu=cortex-a15"}},
        builtin_case{"-mcpu=%:rewrite_mcpu(x y cortex-a57.cortex-a53.more)", {"-mcpu=cortex-a57"}},
        // No length limit: a long name without a dot comes back whole.
        builtin_case{"-mcpu=%:rewrite_mcpu(a-processor-name-longer-than-twenty)",
                     {"-mcpu=a-processor-name-longer-than-twenty"}},
        builtin_case{"-mcpu=%:rewrite_mcpu(a\\ b%%c)", {"-mcpu=a b%c"}},
        builtin_case{"%:find-plugindir()", {"-iplugindir=plugin"}},
        builtin_case{"%:find-file(nowhere.o)", {"nowhere.o"}},
        builtin_case{"%{%:if-exists(relative):yes;:no}", {"no"}},
        builtin_case{"%{%:if-exists(/nonexistent/x):yes;:no}", {"no"}},
        builtin_case{"%:if-exists-else(/nonexistent/x fall\\ back)", {"fall back"}},
        builtin_case{"%{%:if-exists-else(/nonexistent/x):yes;:no}", {"no"}}));

// The function name is looked at before the arguments, and the parentheses must balance: in "((a
// b)" the inner pair closes but the outer one does not.
INSTANTIATE_TEST_SUITE_P(
    Calls, Builtins,
    ::testing::Values(builtin_case{"%:no-such-function(a)", {}, "unknown spec function 'no-such-function'"},
                      builtin_case{"%:getenv", {}, "no arguments for spec function"},
                      builtin_case{"%:get env(a b)", {}, "malformed spec function name"},
                      builtin_case{"%:getenv(a b", {}, "malformed spec function arguments"},
                      builtin_case{"%:getenv((a b)", {}, "malformed spec function arguments"}));

// These functions treat a wrong argument count as a mistake in the driver's own specs, hence
// status 4 instead of the 1 that the version and extension functions give.
TEST_F(SpecTest, InternalErrorsForWrongArgumentCounts) {
  for (const char* spec : {"%:replace-outfile(a)", "%:remove-outfile()", "%:include(a b)", "%:find-file()",
                           "%:find-plugindir(x)", "%:rewrite_mcpu()"})
    EXPECT_EXIT(do_spec_2(spec), ::testing::ExitedWithCode(4), "internal compiler error") << spec;
}

// The directory has a space and the file name a '%', so the path survives only if it is escaped on
// the way in and on the way out.
TEST_F(SpecTest, FilesThatExist) {
  std::string dir = scratch("my dir");
  std::filesystem::create_directories(dir);
  std::string file = dir + "/a%b.o";
  touch(file);
  // convert_white_space escapes the path for use in a spec; without it the space would split the
  // path into two arguments.
  EXPECT_EQ(expand("%:if-exists(" + convert_white_space(file) + ")"), (words{file}));
  EXPECT_EQ(expand("%:if-exists-else(" + convert_white_space(file) + " other)"), (words{file}));
  // Makes the directory part of the startfile search, which the two calls below depend on.
  add_prefix(prefixes.startfile_prefixes, dir + "/", nullptr, rank_last, 0, false);
  // The name is written by hand as spec text here, so "%%" stands for one '%'.
  EXPECT_EQ(expand("%:find-file(a%%b.o)"), (words{file}));
  // Created at this point so that find-plugindir has a real directory to find; the table above
  // shows its answer without one.
  std::filesystem::create_directories(dir + "/plugin");
  EXPECT_EQ(expand("%:find-plugindir()"), (words{"-iplugindir=" + dir + "/plugin"}));
}

// The file is read during the call, so a spec it defines can be used later in the same text, as
// "%(extra_words)" is here.
TEST_F(SpecTest, IncludeReadsASpecFileFoundOnTheStartfilePath) {
  std::string dir = scratch("lib");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/extra.specs") << "*extra_words:\none two\n";
  add_prefix(prefixes.startfile_prefixes, dir + "/", nullptr, rank_last, 0, false);
  EXPECT_EQ(expand("%:include(extra.specs)%(extra_words)"), (words{"one", "two"}));
  // This file is not in a startfile directory. It is found because the scratch directory is the
  // working directory.
  std::ofstream(scratch("here.specs")) << "*here_words:\nthree\n";
  EXPECT_EQ(expand("%:include(here.specs)%(here_words)"), (words{"three"}));
}

struct sanitize_case {
  // Bits stored in flag_sanitize before the kinds are tried.
  unsigned flags;
  const char* kinds_on;  // the kinds that give text, in the order tried
};

class Sanitize : public SpecTest, public ::testing::WithParamInterface<sanitize_case> {};

// Tries each kind as a condition and joins those that hold, so one string shows both what is on
// and what is off.
TEST_P(Sanitize, Kinds) {
  global_options.flag_sanitize = GetParam().flags;
  std::string on;
  for (const char* kind : {"address", "kernel-address", "thread", "undefined", "leak", "memory"}) {
    // The body "x" appears when the kind is on, so an empty result means it is off.
    if (expand(std::string("%{%:sanitize(") + kind + "):x}").empty()) continue;
    on += on.empty() ? "" : " ";
    on += kind;
  }
  EXPECT_EQ(on, GetParam().kinds_on);
  // The function wants exactly one argument. With two it gives no result, even for flags that turn
  // one of the kinds on.
  EXPECT_EQ(expand("%{%:sanitize(address thread):x}"), words{});
}

// Leak is reported for 0x10 alone and together with the undefined bits, but not when address
// (0x13) or thread (0x18) is on as well. A single undefined bit, such as 0x20 or 0x2000, is enough
// for "undefined".
INSTANTIATE_TEST_SUITE_P(Spec, Sanitize,
                         ::testing::Values(sanitize_case{0, ""}, sanitize_case{0x3, "address"},
                                           sanitize_case{0x5, "kernel-address"}, sanitize_case{0x8, "thread"},
                                           sanitize_case{0x10, "leak"}, sanitize_case{0x13, "address"},
                                           sanitize_case{0x18, "thread"}, sanitize_case{0x20, "undefined"},
                                           sanitize_case{0x2000, "undefined"},
                                           sanitize_case{0x3fe0 | 0x10, "undefined leak"}));

// Both functions work on the stored list and add no words. A replacement changes every entry that
// matches, so the first and the last "a.o" both become "c.o".
TEST_F(SpecTest, OutfilesAreReplacedAndRemoved) {
  spec_ctx.outfiles = {std::string("a.o"), std::nullopt, std::string("b.o"), std::string("a.o")};
  EXPECT_EQ(expand("%:replace-outfile(a.o c.o)"), words{});
  EXPECT_EQ(spec_ctx.outfiles, (std::vector<std::optional<std::string>>{"c.o", std::nullopt, "b.o", "c.o"}));
  EXPECT_EQ(expand("%:remove-outfile(b.o)"), words{});
  // A removed name leaves an empty slot, so the entries after it keep their positions.
  EXPECT_EQ(spec_ctx.outfiles, (std::vector<std::optional<std::string>>{"c.o", std::nullopt, std::nullopt, "c.o"}));
}

// The text is printed straight to standard output and does not become words of a command.
TEST_F(SpecTest, AssemblerHeaderGoesToStandardOutput) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(expand("%:print-asm-header(any words)"), words{});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Assembler options\n=================\n\nUse \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n");
}

TEST_F(SpecTest, BuiltInAssemblerSpecRewritesTheProcessor) {
  // Loads the built-in specs; the fixture starts with an empty store, where "asm_cpu_spec" would
  // not be found.
  init_spec();
  add_switch("mcpu=cortex-a15.cortex-a7");
  // The built-in spec passes the switch's value through rewrite_mcpu, which keeps the part before
  // the first dot.
  EXPECT_EQ(expand("%(asm_cpu_spec)"), (words{"-mcpu=cortex-a15"}));
}

// Components compare as numbers, so 2 is below 10 and 0.9 below 0.10. When one version is the
// beginning of the other, the shorter is lower: 10.5 comes before 10.5.0. The last pair differs in
// its thirtieth digit.
TEST(VersionStrings, Compare) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"1", "1", 0},         {"1", "2", -1},       {"2", "10", -1},     {"10.5", "10.5.0", -1},
               {"10.5.1", "10.5", 1}, {"0.9", "0.10", -1},  {"3.0.0", "3.0.0", 0},
               {"123456789012345678901234567890", "123456789012345678901234567889", 1}};
  for (const auto& c : cases) {
    int r = compare_version_strings(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since just its sign is compared and not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

// ---- -fcompare-debug ---------------------------------------------------------------------------

class CompareDebug : public SpecTest {
 protected:
  // Both calls follow the base SetUp, which resets the driver and its inputs. The function state
  // holds the seed and the dump names, which must not pass from one test to the next.
  void SetUp() override {
    SpecTest::SetUp();
    reset_spec_function_state();
    set_input("dir/src.d");
  }
  // Dump names by compilation: the first element for the first one, the second for the repeat.
  static const std::array<std::optional<std::string>, 2>& dumps() { return spec_functions.debug_check_temp_file; }
};

// With compare_debug at zero the function gives nothing, even when the user asked for a dump by
// name, and records no file.
TEST_F(CompareDebug, DumpOptionIsNothingWithoutCompareDebug) {
  EXPECT_EQ(expand("%:compare-debug-dump-opt()"), words{});
  add_switch("fdump-final-insns=mine");
  EXPECT_EQ(expand("%:compare-debug-dump-opt()"), words{});
  EXPECT_FALSE(dumps()[0]);
}

TEST_F(CompareDebug, PairSharesOneSeedAndNamesTwoDumps) {
  // 1 stands for the first compilation and -1 for the repeated one; the same function serves both.
  intake.compare_debug = 1;
  words first = expand("%:compare-debug-dump-opt()");
  // Must stop the test if it fails, because the elements are read next.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first[0].starts_with("-frandom-seed=0x")) << first[0];
  ASSERT_TRUE(dumps()[0]);
  EXPECT_TRUE(dumps()[0]->ends_with(".gkd"));
  // The name handed to the compiler and the name kept for the later comparison must agree.
  EXPECT_EQ(first[1], "-fdump-final-insns=" + *dumps()[0]);

  intake.compare_debug = -1;
  words second = expand("%:compare-debug-dump-opt()");
  ASSERT_EQ(second.size(), 2u);
  // With different seeds the two dumps could differ for reasons that have nothing to do with debug
  // information.
  EXPECT_EQ(second[0], first[0]);
  ASSERT_TRUE(dumps()[1]);
  // The longer ending keeps the second dump apart from the first.
  EXPECT_TRUE(dumps()[1]->ends_with(".gk.gkd")) << *dumps()[1];
  EXPECT_NE(*dumps()[0], *dumps()[1]);
  // The second call uses the seed up, so the next pair starts with a new one.
  EXPECT_TRUE(spec_functions.random_seed.empty());

  // A seed the user gave wins.
  add_switch("frandom-seed=42");
  intake.compare_debug = 1;
  // Just the dump option is left; no seed is generated beside the user's.
  EXPECT_EQ(expand("%:compare-debug-dump-opt()").size(), 1u);
}

// The value "." asks for a dump named after the output file, with ".gkd" appended to the whole
// name: "x.o" gives "x.o.gkd". The space in the directory must not split the option.
TEST_F(CompareDebug, DumpBesideTheOutput) {
  intake.compare_debug = 1;
  add_switch("fdump-final-insns=.");
  add_switch("o", {"out dir/x.o"});
  words result = expand("%:compare-debug-dump-opt()");
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[1], "-fdump-final-insns=out dir/x.o.gkd");
  EXPECT_EQ(dumps()[0], "out dir/x.o.gkd");
}

// The user's switch already names the dump, so only the seed is generated, but the name is still
// recorded for the comparison.
TEST_F(CompareDebug, DumpNamedByTheUser) {
  intake.compare_debug = 1;
  add_switch("fdump-final-insns=mine");
  words result = expand("%:compare-debug-dump-opt()");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].starts_with("-frandom-seed="));
  EXPECT_EQ(dumps()[0], "mine");
}

// Both functions give nothing in the first compilation. In the second, the self option also
// prepares the text that the auxbase option returns afterwards, so the order of the calls matters.
TEST_F(CompareDebug, SelfOptionAndAuxbase) {
  intake.compare_debug = 1;
  EXPECT_EQ(expand("%:compare-debug-self-opt()"), words{});
  EXPECT_EQ(expand("%:compare-debug-auxbase-opt(x.gk)"), words{});

  intake.compare_debug = -1;
  intake.compare_debug_opt = "-gtoggle";
  // Without an output switch the base name is the argument less its ".gk".
  EXPECT_EQ(expand("%:compare-debug-auxbase-opt(src.gk)"), (words{"-auxbase", "src"}));
  add_switch("c");
  add_switch("o", {"my out.o"});
  words self = expand("%:compare-debug-self-opt()");
  // The repeated compilation writes to the null device; its dump is what counts. The text of
  // compare_debug_opt comes last.
  EXPECT_EQ(self, (words{"-w", "-S", "-o", std::string(host::null_device()), "-fcompare-debug-second", "-gtoggle"}));
  // Index 1 is "-o", since "-c" was added before it.
  EXPECT_TRUE(intake.switches[1].state & st_suppressed) << "the self option removes -o";
  // Kept as spec text, so the space is escaped; expanding it below turns it back into one word.
  EXPECT_EQ(spec_functions.debug_auxbase_opt, "-auxbase-strip my\\ out.o");
  EXPECT_EQ(expand("%:compare-debug-auxbase-opt(src.gk)"), (words{"-auxbase-strip", "my out.o"}));
}

// Set to the repeated compilation, so that the functions do not return early before they look at
// their arguments.
TEST_F(CompareDebug, ArgumentErrors) {
  intake.compare_debug = -1;
  struct {
    const char* spec;
    const char* message;
  } cases[] = {
      {"%:compare-debug-dump-opt(x)", "too many arguments to %:compare-debug-dump-opt"},
      {"%:compare-debug-self-opt(x)", "too many arguments to %:compare-debug-self-opt"},
      {"%:compare-debug-auxbase-opt()", "too few arguments to %:compare-debug-auxbase-opt"},
      {"%:compare-debug-auxbase-opt(a.gk b.gk)", "too many arguments to %:compare-debug-auxbase-opt"},
      {"%:compare-debug-auxbase-opt(a.o)", "argument to %:compare-debug-auxbase-opt does not end in .gk"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(do_spec_2(c.spec), ::testing::ExitedWithCode(1),
                literal_regex(std::string("vornd: fatal error: ") + c.message))
        << c.spec;
}

// The values cannot be predicted, so the test is limited to two properties: not zero, and not the
// same twice in a row.
TEST(RandomNumber, NonZeroAndVarying) {
  std::uint64_t a = get_random_number();
  std::uint64_t b = get_random_number();
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
}

}  // namespace
