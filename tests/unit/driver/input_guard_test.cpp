// The guard over the run's inputs: which inputs it knows, that any name of an
// input is caught as an output, and that no clean-up deletes an input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/input-guard.h"
#include "driver/intake.h"
#include "driver/temp-files.h"
#include "host/host.h"
#include "options/options.h"

namespace {

namespace fs = std::filesystem;

class InputGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_inputs();
    reset_temp_registry();
    intake.infiles.clear();
    global_options.verbose_flag = 0;
    global_dc->progname = "vornd";
    diagnostic_initialize(global_dc, 0);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vorn-guard-" + std::to_string(host::process_id()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
  }
  void TearDown() override {
    reset_run_inputs();
    reset_temp_registry();
    intake.infiles.clear();
    diagnostic_initialize(global_dc, 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string touch(const std::string& relative) const {
    std::ofstream(dir_ / relative) << "x";
    return path(relative);
  }
  std::string path(const std::string& relative) const { return (dir_ / relative).string(); }

  fs::path dir_;
};

TEST_F(InputGuard, KnowsTheFilesAmongTheInputs) {
  const std::string x = touch("x.d");
  const std::string lib = touch("libm.a");
  add_infile(x, nullptr);
  add_infile(lib, "*");           // a linker word, even one that names a file
  add_infile("-", "c");           // standard input
  add_infile(path("gone.d"), nullptr);
  record_run_inputs();

  ASSERT_NE(run_input_named_by(path("sub/../x.d")), nullptr);
  EXPECT_EQ(*run_input_named_by(path("sub/../x.d")), x) << "the name as the user gave it";
  EXPECT_FALSE(is_run_input(lib));
  EXPECT_FALSE(is_run_input(path("gone.d")));
  EXPECT_FALSE(is_run_input(path("sub")));
}

TEST_F(InputGuard, FindsEachOfManyInputsByItsOwnName) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back(touch("in" + std::to_string(i) + ".d"));
  for (const std::string& name : names) add_infile(name, nullptr);
  // The same file given twice: the first name is the one reported.
  add_infile(path("sub/../in7.d"), nullptr);
  touch("other.d");
  record_run_inputs();

  for (const std::string& name : names) {
    const std::string* found = run_input_named_by(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, name);
  }
  EXPECT_FALSE(is_run_input(path("other.d")));
}

TEST_F(InputGuard, AnOutputOntoAnInputEndsTheRun) {
  const std::string x = touch("x.d");
  touch("x.o");
  add_infile(x, nullptr);
  record_run_inputs();

  // Writing elsewhere, to standard output or to a file not made yet is fine.
  check_command_outputs({"as", "-o", path("x.o"), x});
  check_command_outputs({"brekd", x, "-o", "-"});
  check_command_outputs({"as", "-o", path("new.o"), "-MF", path("new.d")});
  check_command_outputs({"tallow", x, "-o"});

  const std::vector<std::string> commands[] = {
      {"brek", "-o", path("./x.d")},
      {"brek", "-MD", path("sub/../x.d")},
      {"brek", "-MMD", x},
      {"brek", "-MF", x},
      {"brek", "x", "|", "as", "-o", x},
  };
  // (The scratch directory's path differs from host to host: only the end
  // of the name is matched.)
  for (const std::vector<std::string>& words : commands)
    EXPECT_EXIT(check_command_outputs(words), ::testing::ExitedWithCode(1),
                "^vornd: fatal error: input file '.*x.d' is the same as output file")
        << words.back();
}

TEST_F(InputGuard, NoQueueDeletesAnInput) {
  const std::string x = touch("x.d");
  const std::string temp = touch("cc1234.s");
  add_infile(x, nullptr);
  record_run_inputs();

  record_temp_file(path("sub/../x.d"), true, true);
  record_temp_file(temp, true, true);
  delete_failure_queue();
  EXPECT_TRUE(fs::exists(x));
  EXPECT_FALSE(fs::exists(temp));

  touch("cc1234.s");
  delete_temp_files();
  EXPECT_TRUE(fs::exists(x));
  EXPECT_FALSE(fs::exists(temp));

  record_temp_file(x, true, true);
  record_temp_file(touch("cc1234.s"), true, true);
  delete_all_temp_files_quietly();
  EXPECT_TRUE(fs::exists(x)) << "nor does the signal handler's clean-up";
  EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
