// Shared set-up of the spec-store tests: a fresh store per test and a
// scratch directory for spec files.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "diagnostics/diagnostic.h"
#include "driver/driver.h"
#include "options/options.h"
#include "driver/specs.h"
#include "host/host.h"

namespace specs_test {

// Where the test finder looks; one directory per test.
inline std::filesystem::path& search_dir() {
  static std::filesystem::path dir;
  return dir;
}

inline std::optional<std::string> find_in_search_dir(const std::string& name) {
  const std::filesystem::path candidate = search_dir() / name;
  if (std::filesystem::is_regular_file(candidate)) return candidate.string();
  return std::nullopt;
}

// A death-test pattern that matches TEXT literally anywhere in the output.
inline std::string has_text(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

inline bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

class SpecsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    diagnostic_initialize(global_dc, 0);
    reset_spec_store();
    global_options.verbose_flag = false;
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn-specs-" + std::to_string(host::process_id()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    search_dir() = dir_;
    set_spec_file_finder(find_in_search_dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    reset_spec_store();
    global_options.verbose_flag = false;
  }

  // Writes CONTENT (bytes as given) to NAME in the scratch directory.
  std::string write_file(const std::string& name, std::string_view content) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path.string();
  }

  // Reads CONTENT as a -specs= file.
  void read_user_text(std::string_view content) {
    read_specs(write_file("user.specs", content), false, true);
  }

  static std::string text_of(std::string_view name) {
    const std::string* text = lookup_spec_text(name);
    return text == nullptr ? "<absent>" : *text;
  }

  static const spec_entry* entry_of(std::string_view name) {
    for (const spec_entry* e = first_spec(); e != nullptr; e = e->next)
      if (e->spec_name == name) return e;
    return nullptr;
  }

  static std::size_t store_size() {
    std::size_t n = 0;
    for (const spec_entry* e = first_spec(); e != nullptr; e = e->next) ++n;
    return n;
  }

  std::filesystem::path dir_;
};

}  // namespace specs_test
