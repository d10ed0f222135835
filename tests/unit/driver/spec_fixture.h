// A fresh run for every spec test: no switches, no inputs, empty store and
// search lists, and a scratch directory as the working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/child-env.h"
#include "driver/driver.h"
#include "options/options.h"
#include "options/params.h"
#include "driver/intake.h"
#include "driver/multilib.h"
#include "driver/prefix.h"
#include "driver/spec-functions.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "driver/temp-files.h"
#include "host/host.h"

using words = std::vector<std::string>;

class SpecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_spec_state();
    reset_multilib_state();
    intake = intake_state{};
    driver = driver_state{};
    reset_params();
    global_init_params();
    finish_params();
    init_options_struct(&global_options, &global_options_set);
    driver.progname = "vornd";
    global_dc->progname = "vornd";
    diagnostic_initialize(global_dc, 0);
    reset_prefixes();
    reset_spec_store();
    reset_temp_registry();
    set_extra_spec_functions({});

    old_cwd_ = std::filesystem::current_path();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("vorn-spec-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    scratch_ = std::filesystem::temp_directory_path() / name;
    // A death test on Windows runs the test again in a new process while
    // this directory is the first one's working directory, which cannot be
    // removed there: its contents go, the directory stays.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    std::filesystem::create_directories(scratch_);
    std::filesystem::current_path(scratch_);
  }

  void TearDown() override {
    // The temporary names the test made are real files.
    delete_temp_files();
    reset_temp_registry();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(scratch_);
  }

  // A switch as the user gives it: TEXT without its '-'.
  static void add_switch(const std::string& text, const words& args = {}, bool recognised = true) {
    save_switch("-" + text, args, false, recognised);
  }

  static words expand(std::string_view spec) {
    EXPECT_EQ(do_spec_2(spec), 0) << spec;
    return argbuf();
  }

  // With '/' between the components on every host, as the driver stores
  // directories (and as spec text, where '\\' escapes, can hold them).
  std::string scratch(const std::string& name) const { return (scratch_ / name).generic_string(); }

  static void touch(const std::string& path) { std::ofstream(path) << "x"; }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }

  std::filesystem::path scratch_;
  std::filesystem::path old_cwd_;
};

// An extended regular expression that matches TEXT literally.
inline std::string literal_regex(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}
