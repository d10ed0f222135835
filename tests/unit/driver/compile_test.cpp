// The compile loop and the link stage: the -fcompare-debug dump comparison
// and switch sets, the -o check over the compilations the inputs give, the
// input the link spec's escapes see, and the unused-linker-input warnings.
// Commands are only listed (-###), never run; whatever sets the environment
// or ends the run happens in a child process.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/compile.h"
#include "driver/temp-files.h"
#include "spec_fixture.h"

namespace {

class CompileTest : public SpecTest {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    reset_compile_loop();
    init_spec();
    init_compilers();
    // Two made-up languages whose commands name their input.
    add_compiler_row(".one", "one %i");
    add_compiler_row(".two", "two %i");
    // -###: list, run nothing.
    intake.verbose_only_flag = 1;
    global_options.verbose_flag = 1;
  }

  static void input(const std::string& name, const char* lang = nullptr) { add_infile(name, lang); }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

// The whole step, with its exit status: the error count decides it.
[[noreturn]] void compile_and_exit() {
  compile_inputs("vornd");
  // The death-test child ends here: its temporary files go with it, as the
  // driver's own exit hook would delete them.
  delete_temp_files();
  std::exit(seen_error() ? 1 : 0);
}

// ---- compare_files ---------------------------------------------------------------

struct dump_pair {
  const char* first;
  const char* second;
  bool equal;
};

class CompareFilesTest : public CompileTest, public ::testing::WithParamInterface<dump_pair> {};

TEST_P(CompareFilesTest, EqualOnlyWhenEveryCharacterMatches) {
  write("a.gkd", GetParam().first);
  write("b.gkd", GetParam().second);
  set_input("x.d");
  ::testing::internal::CaptureStderr();
  int result = compare_files("a.gkd", "b.gkd");
  std::string err = ::testing::internal::GetCapturedStderr();
  if (GetParam().equal) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(seen_error());
  } else {
    EXPECT_NE(result, 0);
    EXPECT_EQ(err, "vornd: error: x.d: -fcompare-debug failure\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Dumps, CompareFilesTest,
                         ::testing::Values(dump_pair{"", "", true}, dump_pair{"insns\n", "insns\n", true},
                                           dump_pair{"insns\n", "insnS\n", false},
                                           dump_pair{"insns", "insns\n", false},
                                           dump_pair{"insns\n", "insns", false}, dump_pair{"", "x", false}));

TEST_F(CompileTest, ADumpThatCannotBeOpenedIsNamed) {
  write("a.gkd", "x");
  set_input("x.d");
  ::testing::internal::CaptureStderr();
  EXPECT_NE(compare_files("missing.gkd", "a.gkd"), 0);
  EXPECT_NE(compare_files("a.gkd", "gone.gkd"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vornd: error: x.d: could not open compare-debug file missing.gkd\n"
            "vornd: error: x.d: could not open compare-debug file gone.gkd\n");
}

// ---- -fcompare-debug switch sets ---------------------------------------------------------

std::vector<std::string> live_texts(const std::vector<switch_record>& set) {
  std::vector<std::string> texts;
  for (const switch_record& sw : set)
    if (!(sw.state & st_suppressed_sticky)) texts.push_back(sw.text);
  return texts;
}

TEST_F(CompileTest, TheSecondSetHasTheSecondCompilationsSwitches) {
  add_switch("c");
  add_switch("fcompare-debug=-gtoggle");
  add_switch("o", {"x.o"});
  intake.compare_debug = 1;
  intake.compare_debug_opt = "-gtoggle";
  intake.save_temps_flag = keep_in_cwd;

  prepare_compare_debug_switches();

  EXPECT_EQ(intake.compare_debug, 1);
  EXPECT_EQ(intake.save_temps_flag, keep_in_cwd);
  EXPECT_EQ(live_texts(intake.switches), (words{"c", "fcompare-debug=-gtoggle", "o"}));

  const std::vector<switch_record>& second = compile_loop.switches_debug_check[1];
  // The user's -o goes; the second compilation writes a scratch file instead.
  EXPECT_EQ(live_texts(second),
            (words{"c", "fcompare-debug=-gtoggle", "w", "S", "o", "fcompare-debug-second", "gtoggle"}));
  ASSERT_EQ(second.size(), 8u);
  EXPECT_EQ(second[2].text, "o");
  EXPECT_TRUE(second[2].state & st_suppressed_sticky);
  ASSERT_EQ(second[5].arg_words.size(), 1u);
  EXPECT_NE(second[5].arg_words[0], "x.o");
}

TEST_F(CompileTest, CompareDebugSecondOnlyChangesTheCurrentSet) {
  add_switch("fcompare-debug=-g0");
  add_switch("fcompare-debug-second");
  intake.compare_debug = 1;
  intake.compare_debug_opt = "-g0";
  intake.compare_debug_second = true;

  prepare_compare_debug_switches();

  EXPECT_EQ(intake.compare_debug, -1);
  EXPECT_FALSE(compile_loop.debug_check_sets_ready);
  EXPECT_EQ(live_texts(intake.switches), (words{"fcompare-debug=-g0", "fcompare-debug-second", "w", "S", "o", "g0"}));
}

TEST_F(CompileTest, NoCompareDebugLeavesTheSwitchesAlone) {
  add_switch("c");
  prepare_compare_debug_switches();
  EXPECT_EQ(live_texts(intake.switches), (words{"c"}));
  EXPECT_TRUE(compile_loop.switches_debug_check[1].empty());
}

// ---- -o with -c, -S or -E --------------------------------------------------------------

struct output_case {
  const char* name;
  std::vector<std::pair<std::string, const char*>> inputs;  // name, -x language
  bool refused;
};

class SeveralOutputsTest : public CompileTest, public ::testing::WithParamInterface<output_case> {};

TEST_P(SeveralOutputsTest, OneOutputForOneCompilation) {
  intake.have_c = true;
  intake.have_o = true;
  add_switch("c");
  add_switch("o", {"out.o"});
  for (const auto& [name, lang] : GetParam().inputs) input(name, lang);
  if (GetParam().refused)
    EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(1),
                "fatal error: cannot specify -o with -c, -S or -E with multiple files");
  else
    EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SeveralOutputsTest,
    ::testing::Values(output_case{"OneSource", {{"a.one", nullptr}}, false},
                      output_case{"OneSourceAndAnObject", {{"a.one", nullptr}, {"b.o", nullptr}}, false},
                      output_case{"TwoSources", {{"a.one", nullptr}, {"b.one", nullptr}}, true},
                      output_case{"TwoLanguages", {{"a.one", nullptr}, {"b.two", nullptr}}, true},
                      // The second language under -x: not the scan's compiler, still a compilation.
                      output_case{"SecondLanguageByX", {{"a.c", "c"}, {"b.d", "d"}}, true},
                      // One combining compiler takes both in one command.
                      output_case{"CombinedSources", {{"a.d", nullptr}, {"b.d", nullptr}}, false},
                      output_case{"TwoCombiningCompilers", {{"a.d", nullptr}, {"b.x", "lto"}}, true},
                      output_case{"LinkerWords", {{"a.one", nullptr}, {"-lm", "*"}}, false}),
    [](const ::testing::TestParamInfo<output_case>& param_info) { return std::string(param_info.param.name); });

// ---- The link stage ----------------------------------------------------------------------

TEST_F(CompileTest, TheLinkSpecSeesTheFirstInputMeantForACompiler) {
  spec_store.link_command_spec = "link %b %o";
  add_switch("fno-use-linker-plugin");
  input("-lm", "*");
  input("lib.o");
  input("main.one");
  input("util.two");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "\n link main -lm lib.o main.one util.two\n");
}

TEST_F(CompileTest, WithoutSuchAnInputTheLastOneStays) {
  spec_store.link_command_spec = "link %b";
  add_switch("fno-use-linker-plugin");
  input("first.o");
  input("last.o");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "\n link last\n");
}

TEST_F(CompileTest, UnusedInputsAreNamedWhenNothingLinks) {
  // GoogleTest's regular expressions on Windows are the simple kind: '.'
  // stops at a newline and there are no bracket expressions.
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "message pattern needs POSIX regular expressions";
  spec_store.link_command_spec = "%{!c:link %o}";
  intake.have_c = true;
  add_switch("c");
  input("a.one");
  input("-lm", "*");
  input("b.o");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0),
              " one a.one\nCOMPILER_PATH=[^\n]*\nLIBRARY_PATH=[^\n]*\nCOLLECT_VORN_OPTIONS=[^\n]*\n"
              "vornd: warning: b.o: linker input file unused because linking not done\n$");
}

TEST_F(CompileTest, AFailedInputSkipsTheLinkAndTheWarnings) {
  // GoogleTest's regular expressions on Windows are the simple kind: '.'
  // stops at a newline and there are no bracket expressions.
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "message pattern needs POSIX regular expressions";
  spec_store.link_command_spec = "link %o";
  add_compiler_row(".bad", "%eno such tool");
  input("a.bad");
  input("b.one");
  input("c.o");
  // The second input still compiles; nothing links and nothing is warned about.
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(1), "error: no such tool\n.* one b.one\n$");
}

TEST_F(CompileTest, NothingToLinkRunsNoLinkCommand) {
  spec_store.link_command_spec = "link";
  add_compiler_row(".gone", "one %i%V");
  input("a.gone");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "one a.gone\n$");
}

TEST_F(CompileTest, AMissingPluginIsFatalOnlyWhenTheLinkUsesIt) {
  spec_store.link_command_spec = "link %o";
  input("a.o");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(1),
              "fatal error: -fuse-linker-plugin, but libquorn-0.dll not found");
  for (const char* text : {"fno-use-linker-plugin", "fno-lto", "fsyntax-only"}) {
    intake.switches.clear();
    add_switch(text);
    EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "link a.o") << text;
  }
}

TEST_F(CompileTest, WithoutTallowTheLinkerIsLd) {
  spec_store.link_command_spec = "%(linker) %o";
  add_switch("fno-lto");
  input("a.o");
  EXPECT_EXIT(compile_and_exit(), ::testing::ExitedWithCode(0), "\n ld a.o\n");
}

}  // namespace
