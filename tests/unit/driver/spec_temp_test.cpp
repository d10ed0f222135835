// Temporary and save-temps names, pipes, and commands handed over at newlines.
#include <cstdlib>

#include "exec/execute.h"
#include "spec_fixture.h"
#include "support/support.h"

namespace {

// Expands spec strings through the fixture and checks the names, files and commands that come out.
// The first group of tests compares the words from expand with temp_filename, then calls
// delete_temp_files to see which files go. The CommandTest group passes whole specs to do_spec in
// a mode that lists commands without running them, and compares the captured stderr text and
// driver.execution_count. Both groups steer the result through the shared intake and
// global_options, which must be set before the expansion that reads them.
bool ends_with(const std::string& s, std::string_view tail) { return std::string_view(s).ends_with(tail); }

TEST_F(SpecTest, SharedNamePerSuffixForTheWholeRun) {
  words first = expand("%g.s %g.s %g.o");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], first[1]);
  EXPECT_NE(first[0], first[2]);
  EXPECT_TRUE(ends_with(first[0], ".s"));
  EXPECT_TRUE(std::string_view(first[0]).starts_with(choose_tmpdir()));
  EXPECT_EQ(expand("%g.s"), (words{first[0]})) << "shared across expansions";
  // The expansion just above only reused the .s name, so the .o name from the first expansion is
  // still the newest.
  EXPECT_EQ(temp_filename(), first[2]) << "the latest name made, not the latest reused";
}

TEST_F(SpecTest, UniqueNamesAndTheirRepeats) {
  words got = expand("%u.o %u.o %U.o %g.o");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(got[2], got[1]) << "%U repeats the newest %u";
  EXPECT_NE(got[3], got[1]) << "%g and %u names are never shared";
  EXPECT_NE(got[3], got[0]);
  // The names made above all end in .o, so the first %U.s finds no .s name to repeat and must make
  // one.
  EXPECT_EQ(expand("%U.s"), expand("%U.s")) << "%U makes a name when none exists, then keeps it";
}

TEST_F(SpecTest, ObjectSuffixJoinsTheTemporarySuffix) {
  words got = expand("%g%O %g.x%O %u%O");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(ends_with(got[0], ".o"));
  EXPECT_TRUE(ends_with(got[1], ".x.o"));
  EXPECT_NE(got[2], got[0]);
  EXPECT_TRUE(ends_with(got[2], ".o"));
}

TEST_F(SpecTest, TemporaryFilesAreDeletedAtExit) {
  words got = expand("-o %d%w%u%O");
  // %d and %w add no words of their own, which leaves two: -o and the temporary name.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(exists(got[1])) << "the name is made as a file";
  delete_temp_files();
  EXPECT_FALSE(exists(got[1]));
}

// The file behind a temporary name goes at exit even when the word holding
// the name is not the name alone, or is never stored.
TEST_F(SpecTest, TemporaryFileGoesWhateverBecomesOfItsWord) {
  // The name is built into a longer word, so the stored word is not a path that could be deleted;
  // temp_filename gives the path alone.
  words got = expand("c:-o%u.o");
  ASSERT_EQ(got.size(), 1u);
  const std::string inside = temp_filename();
  EXPECT_EQ(got[0], "c:-o" + inside);
  ::testing::internal::CaptureStderr();
  // %e ends the expansion with -1 while the word holding the %g.s name is still being built, so
  // that word never reaches the argument list.
  EXPECT_EQ(do_spec_2("x %g.s%eno command"), -1);
  ::testing::internal::GetCapturedStderr();
  const std::string abandoned = temp_filename();
  // Both files must exist at this point, or the checks after the deletion would pass for files
  // that were never made.
  ASSERT_TRUE(exists(inside));
  ASSERT_TRUE(exists(abandoned));
  delete_temp_files();
  EXPECT_FALSE(exists(inside));
  EXPECT_FALSE(exists(abandoned));
}

TEST_F(SpecTest, SecondCompareDebugCompilationGetsItsOwnSuffix) {
  intake.compare_debug = -1;
  words got = expand("%g.s");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(ends_with(got[0], ".gk.s"));
}

TEST_F(SpecTest, SaveTempsKeepsNamesBesideTheInput) {
  intake.save_temps_flag = keep_in_cwd;
  set_input("src/a.d");
  // The directory of src/a.d is dropped, so the names land in the working directory, and %j gives
  // the bare a.
  EXPECT_EQ(expand("%g.s %u.o %j"), (words{"a.s", "a.o", "a"}));
  touch("a.s");
  delete_temp_files();
  EXPECT_TRUE(exists("a.s"));
}

TEST_F(SpecTest, SaveTempsNeverNamesTheInputItself) {
  intake.save_temps_flag = keep_in_cwd;
  touch("a.s");
  set_input("a.s");
  words got = expand("%g.s");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0], "a.s");
  EXPECT_TRUE(std::string_view(got[0]).starts_with(choose_tmpdir()));
  // The scratch path differs from a.s as text, so comparing the two strings would not show that
  // they are one file.
  set_input(scratch("a.s"));
  got = expand("%u.s");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0], "a.s") << "the same file under another spelling";
}

TEST_F(SpecTest, SaveTempsPrefixNamesEveryIntermediate) {
  intake.save_temps_flag = keep_beside_object;
  intake.has_save_temps_prefix = true;
  intake.save_temps_prefix = "out/prog";
  set_input("a.d");
  EXPECT_EQ(expand("%g.s %u.o"), (words{"out/prog.s", "out/prog.o"}));
  EXPECT_EQ(temp_filename(), "out/prog.o");
}

TEST_F(SpecTest, NullDeviceServesAnOutputNobodyReads) {
  EXPECT_EQ(expand("-o %j"), (words{"-o", std::string(host::null_device())}));
  EXPECT_EQ(expand("%j.s"), (words{std::string(host::null_device()) + ".s"})) << "the suffix is not consumed";
}

TEST_F(SpecTest, PipeEscapesWithAndWithoutPipe) {
  global_options.use_pipes = true;
  // With pipes on, %|.s%O becomes a single - and takes its whole suffix with it, while %m.s leaves
  // no word between x and y.
  EXPECT_EQ(expand("-o %|.s%O x %m.s y"), (words{"-o", "-", "x", "y"}));
  global_options.use_pipes = false;
  words got = expand("%|.s %m.s %g.s");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[1], got[2]);
}

// ---- Commands -----------------------------------------------------------------------------

class CommandTest : public SpecTest {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    global_options.verbose_flag = true;
    intake.verbose_only_flag = 1;  // -###: list, run nothing
  }

  // Expands the spec with stderr captured, checks the result of do_spec and returns the text,
  // which holds the option environment lines as well as the commands.
  std::string run(std::string_view spec, int expected_result = 0) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(do_spec(spec), expected_result);
    return ::testing::internal::GetCapturedStderr();
  }
};

constexpr const char* invoke_as = "brek x.d -o %|.s |\nas %m.s -o x.o";
// -v echoes the option environment before every command.
const std::string no_options = "COLLECT_VORN_OPTIONS=\n";

TEST_F(CommandTest, PipeMakesOnePipelineOfTwoCommands) {
  global_options.use_pipes = true;
  // The pipeline counts as one execution, so the environment line appears once, ahead of both
  // commands.
  EXPECT_EQ(run(invoke_as), no_options + " brek x.d -o - |\n as -o x.o\n");
  EXPECT_EQ(driver.execution_count, 1);
}

TEST_F(CommandTest, WithoutPipeBothCommandsShareTheTemporary) {
  std::string listing = run(invoke_as);
  ASSERT_EQ(temp_names().size(), 1u);
  std::string s = quote_listing_argument(temp_names()[0].path);
  EXPECT_EQ(listing, no_options + " brek x.d -o " + s + "\n" + no_options + " as " + s + " -o x.o\n");
  EXPECT_EQ(driver.execution_count, 2);
}

TEST_F(CommandTest, TrailingBarOfTheLastCommandIsDropped) {
  EXPECT_EQ(run("a b |"), no_options + " a b\n");
  EXPECT_EQ(argbuf(), (words{"a", "b"}));
}

TEST_F(CommandTest, ErrorEscapeRunsNothing) {
  std::string out = run("x y\nz %eno z here\nw", -1);
  EXPECT_EQ(out, no_options + " x y\nvornd: error: no z here\n");
  EXPECT_EQ(driver.execution_count, 1);
}

TEST_F(CommandTest, EmptyCommandsAreNotRun) {
  // Three newlines and the end of the text each hand over an empty command: four environment lines
  // are printed, yet nothing is counted as run.
  EXPECT_EQ(run("\n\n%{nothing:x}\n"), no_options + no_options + no_options + no_options);
  EXPECT_EQ(driver.execution_count, 0);
}

TEST_F(CommandTest, OptionEnvironmentIsSetBeforeEachCommand) {
  add_switch("o", {"a'b.o"});
  add_switch("O2");
  add_switch("MD");
  run("%<MD a");
  const char* value = std::getenv("COLLECT_VORN_OPTIONS");
  ASSERT_NE(value, nullptr);
  // The quote in a'b.o closes the quoted text, adds an escaped quote and opens it again. The
  // suppressed -MD is left out, but the blank after '-O2' remains.
  EXPECT_STREQ(value, "'-o' 'a'\\''b.o' '-O2' ");
}

TEST_F(CommandTest, VerboseEchoesTheOptionEnvironment) {
  intake.verbose_only_flag = 0;
  add_switch("O2");
  ::testing::internal::CaptureStderr();
  do_spec_2("");
  set_collect_vorn_options();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "COLLECT_VORN_OPTIONS='-O2'\n");
}

TEST_F(CommandTest, KeptSwitchStaysInTheOptionEnvironment) {
  add_switch("MF", {"x.d"});
  add_switch("c");
  // %> suppresses -MF for the command but keeps it in the environment, where %< would drop it.
  run("%>MF a");
  EXPECT_STREQ(std::getenv("COLLECT_VORN_OPTIONS"), "'-MF' 'x.d' '-c'");
}

}  // namespace
