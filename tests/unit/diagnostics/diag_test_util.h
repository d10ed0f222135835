// Shared helpers of the diagnostics unit tests: a fresh engine per test and
// the text that an internal error ends with.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty-print.h"
#include "vorn/config.h"

namespace diag_test {

// The lines every internal error ends with (the host yields no trace).
inline std::string bug_report_lines() {
  return "Please submit a full bug report,\nwith preprocessed source if appropriate.\nSee " +
         std::string(vorn_config::bug_report_url) + " for instructions.\n";
}

// Starts the engine afresh, as the driver's entry does, with the name "drv".
inline void fresh_engine() {
  global_dc->progname = "drv";
  diagnostic_initialize(global_dc, 0);
  set_delete_temp_files_hook(nullptr);
}

// Everything written to a temporary stream so far.
inline std::string read_all(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  return text;
}

// A fresh engine whose printer writes to a temporary file that the test reads.
class captured_engine : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_engine();
    stream_ = std::tmpfile();
    ASSERT_NE(stream_, nullptr);
    global_dc->formatter->output.stream = stream_;
  }
  void TearDown() override {
    global_dc->formatter->output.stream = stderr;
    std::fclose(stream_);
  }
  // A fresh engine again, still captured.
  void restart() {
    fresh_engine();
    global_dc->formatter->output.stream = stream_;
  }
  // The diagnostics written since the last call.
  std::string output() {
    std::string text = read_all(stream_);
    std::fclose(stream_);
    stream_ = std::tmpfile();
    global_dc->formatter->output.stream = stream_;
    return text;
  }
  std::FILE* stream_ = nullptr;
};

}  // namespace diag_test
