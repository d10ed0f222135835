// Command-line intake: what a representative command line leaves in the
// saved switches, the inputs and the tool option lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/prefix.h"
#include "host/host.h"
#include "options/options.h"
#include "options/params.h"

namespace {

// Runs whole command lines through the option decoder and process_command, then checks what they
// leave in the global intake record: saved switches, inputs and the option lists for other tools.
// Because intake, driver, the prefixes and the option tables are shared by the whole process,
// SetUp resets them before each test. A test first creates the files it names with make_file, then
// calls run, then reads intake. Tables of cases call SetUp and TearDown by hand around each row,
// since one run would otherwise add to the results of the last.
class IntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    intake = intake_state{};
    driver = driver_state{};
    reset_prefixes();
    reset_params();
    global_init_params();
    finish_params();
    init_options_struct(&global_options, &global_options_set);
    global_dc->progname = "vornd";
    diagnostic_initialize(global_dc, 0);
    // The test name keeps the directories of different tests apart. Rows that call SetUp again
    // within one test get the same path, which TearDown has removed in between.
    dir_ = std::filesystem::temp_directory_path() /
           ("intake-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // After a loop that calls TearDown itself, the framework calls it once more; remove_all on a
  // missing directory just returns zero.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string make_file(const std::string& name) {
    std::string path = (dir_ / name).string();
    std::ofstream(path) << "x\n";
    return path;
  }

  // Decodes and takes in ARGS (the program name goes first); the words must
  // outlive the run, as a real argument vector does.
  void run(std::vector<std::string> args) {
    words_ = std::move(args);
    words_.insert(words_.begin(), "vornd");
    argv_.clear();
    // The pointers are taken only after the program name is inserted: the insertion moves the
    // strings, and a short string holds its characters inside the object, so earlier pointers
    // would dangle.
    for (const std::string& w : words_) argv_.push_back(w.c_str());
    decode_cmdline_options_to_array(argv_, class_driver, decoded_);
    process_command(decoded_);
  }

  std::filesystem::path dir_;
  std::vector<std::string> words_;
  std::vector<const char*> argv_;
  std::vector<cl_decoded_option> decoded_;
};

struct expected_switch {
  std::string text;
  std::vector<std::string> args;
  bool accepted;
};

TEST_F(IntakeTest, RepresentativeCommandLine) {
  std::string src = make_file("foo.d");
  run({"-O2", "-c", src, "-o", "out.o", "-Wl,-Map,out.map", "-lm", "-Xlinker", "-q", "-Wa,-x,,y", "-x", "c", "-",
       "-x", "none", "-L/opt/lib", "-DX=1", "-fno-pic", "-save-temps", "-Wp,-P", "-Xassembler", "--fatal"});

  // Words for the linker, assembler and preprocessor, and -x itself, do not become switches. The
  // text drops the leading dash; -DX=1 is split into "D" and its argument, while -L/opt/lib stays
  // one text.
  const std::vector<expected_switch> want = {
      {"O2", {}, false},      {"c", {}, false},         {"o", {"out.o"}, false}, {"L/opt/lib", {}, false},
      {"D", {"X=1"}, false},  {"fno-pic", {}, false},   {"save-temps", {}, true},
  };
  ASSERT_EQ(intake.switches.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(intake.switches[i].text, want[i].text);
    EXPECT_EQ(intake.switches[i].arg_words, want[i].args);
    EXPECT_EQ(intake.switches[i].accepted, want[i].accepted);
    EXPECT_TRUE(intake.switches[i].recognised);
    EXPECT_EQ(intake.switches[i].state, 0);
  }

  struct expected_input {
    std::string name;
    const char* lang;
  };
  // Linker words keep their place among the files and carry the language "*". The -x c applies to
  // the "-" after it, not to the source file before it.
  const std::vector<expected_input> inputs = {
      {src, nullptr}, {"-Map", "*"}, {"out.map", "*"}, {"-lm", "*"}, {"-q", "*"}, {"-", "c"},
  };
  // A size mismatch must stop the test here, or the loop would index past the end.
  ASSERT_EQ(intake.infiles.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i].name);
    EXPECT_EQ(intake.infiles[i].file_name, inputs[i].name);
    if (inputs[i].lang == nullptr)
      EXPECT_EQ(intake.infiles[i].lang, nullptr);
    else
      EXPECT_STREQ(intake.infiles[i].lang, inputs[i].lang);
  }

  // -Wa,-x,,y is cut at each comma and the empty piece is kept as a word; the -Xassembler word
  // follows in command-line order.
  EXPECT_EQ(intake.assembler_options, (std::vector<std::string>{"-x", "", "y", "--fatal"}));
  EXPECT_EQ(intake.preprocessor_options, (std::vector<std::string>{"-P"}));
  EXPECT_TRUE(intake.have_c);
  EXPECT_TRUE(intake.have_o);
  EXPECT_EQ(intake.save_temps_flag, keep_in_cwd);
  // Plain -save-temps keeps no prefix taken from -o.
  EXPECT_FALSE(intake.has_save_temps_prefix);
}

TEST_F(IntakeTest, SaveTempsPrefixBesideObject) {
  // Only the last suffix of the file name is cut: "a/b.c.o" gives "a/b.c", and the dot in
  // "dir.d/out" belongs to the directory, so nothing is cut.
  struct {
    std::string output;
    std::string prefix;
  } cases[] = {{"out.o", "out"}, {"dir.d/out", "dir.d/out"}, {"a/b.c.o", "a/b.c"}};
  for (const auto& c : cases) {
    SetUp();
    std::string src = make_file("x.d");
    run({"-save-temps=obj", "-o", c.output, src});
    EXPECT_TRUE(intake.has_save_temps_prefix) << c.output;
    EXPECT_EQ(intake.save_temps_prefix, c.prefix) << c.output;
    TearDown();
  }
}

TEST_F(IntakeTest, ArchiveOffsetInputs) {
  std::string archive = make_file("lib.a");
  // -c: without a link the D runtime libraries do not join the inputs.
  run({"-c", archive + "@0x40", "-", (dir_ / "missing.a@12").string()});
  // The existing archive followed by an offset is taken whole; the missing
  // one is reported and dropped; "-" is never checked.
  ASSERT_EQ(intake.infiles.size(), 2u);
  EXPECT_EQ(intake.infiles[0].file_name, archive + "@0x40");
  EXPECT_EQ(intake.infiles[1].file_name, "-");
  // The missing archive is an error but not a fatal one: process_command returns and the other
  // inputs remain.
  EXPECT_TRUE(seen_error());
}

TEST_F(IntakeTest, UnknownOptionsAreSaved) {
  run({"-Wno-frobnicate", "-frobnicate", "-fno-stack-protector-all"});
  ASSERT_EQ(intake.switches.size(), 3u);
  EXPECT_EQ(intake.switches[0].text, "Wno-frobnicate");
  EXPECT_TRUE(intake.switches[0].recognised);
  EXPECT_EQ(intake.switches[1].text, "frobnicate");
  EXPECT_FALSE(intake.switches[1].recognised);
  // A rejected negative form is not a -Wno- warning: unrecognised.
  EXPECT_FALSE(intake.switches[2].recognised);
  for (const switch_record& sw : intake.switches) EXPECT_FALSE(sw.accepted);
}

TEST_F(IntakeTest, CompareDebugForms) {
  struct {
    std::vector<std::string> args;
    const char* env;
    int mode;
    std::string opt;
  } cases[] = {
      {{"-fcompare-debug"}, nullptr, 1, "-gtoggle"},
      {{"-fcompare-debug=-g0"}, nullptr, 1, "-g0"},
      {{"-fno-compare-debug"}, "1", 0, ""},
      {{}, "1", 1, "-gtoggle"},
      {{}, "-g0", 1, "-g0"},
      {{}, "0", 0, ""},
      {{}, "", 0, ""},
  };
  // The option beats the environment: -fno-compare-debug gives mode 0 although the variable is
  // "1". A variable that starts with a dash, such as "-g0", is itself the option text, while "1"
  // stands for -gtoggle.
  for (const auto& c : cases) {
    SetUp();
    // Rows without a value must unset the variable, or they would see the one from the row before.
    if (c.env != nullptr)
      host::set_env("VORN_COMPARE_DEBUG", c.env);
    else
      host::unset_env("VORN_COMPARE_DEBUG");
    run(c.args);
    EXPECT_EQ(intake.compare_debug, c.mode) << (c.env ? c.env : "-");
    EXPECT_EQ(intake.compare_debug_opt, c.opt) << (c.env ? c.env : "-");
    TearDown();
  }
  // The last row leaves the variable set, and later tests in this process would read it.
  host::unset_env("VORN_COMPARE_DEBUG");
}

TEST_F(IntakeTest, HelpReplacesInputsByDummy) {
  std::string src = make_file("a.d");
  run({src, "--version"});
  // The real source is dropped and a single dummy input of language "c" takes its place, while
  // --version is also passed on to the linker.
  ASSERT_EQ(intake.infiles.size(), 1u);
  EXPECT_EQ(intake.infiles[0].file_name, "help-dummy");
  EXPECT_STREQ(intake.infiles[0].lang, "c");
  EXPECT_EQ(intake.linker_options, (std::vector<std::string>{"--version"}));
}

}  // namespace
