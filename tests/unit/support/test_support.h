// Helpers shared by the support-library tests: a scratch directory per test
// and environment variables that are put back afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/host.h"

namespace support_test {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class scoped_env {
 public:
  scoped_env(const char* name, const std::optional<std::string>& value) : name_(name), saved_(host::get_env(name)) {
    assign(value);
  }
  ~scoped_env() { assign(saved_); }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  void assign(const std::optional<std::string>& value) {
    if (value)
      host::set_env(name_, *value);
    else
      host::unset_env(name_);
  }
  std::string name_;
  std::optional<std::string> saved_;
};

// A fresh, empty directory removed with everything in it at scope end.
class scratch_dir {
 public:
  scratch_dir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("vorn-support-" + std::to_string(host::process_id()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Creates an empty regular file at RELATIVE (and the directories above it).
  std::string touch(const std::string& relative) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream{file};
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace support_test
