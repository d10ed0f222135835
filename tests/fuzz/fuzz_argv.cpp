// Response files: buildargv on arbitrary text, writeargv read back, and
// expandargv of a command line whose "@r" names a file holding the input
// (so the input can name itself, or other files, as a response file).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/argv.h"
#include "fuzz_support.h"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> without_empty(std::vector<std::string> args) {
  args.erase(std::remove(args.begin(), args.end(), std::string()), args.end());
  return args;
}

// What writeargv writes, read back: the same arguments, the empty ones lost.
void check_round_trip(const std::vector<std::string>& args) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  FUZZ_CHECK(stream != nullptr);
  FUZZ_CHECK(writeargv(args, stream) == 0);
  std::fclose(stream);
  const std::string written(buffer, size);
  std::free(buffer);
  const std::optional<std::vector<std::string>> back = buildargv(written.c_str());
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(without_empty(*back) == without_empty(args));
}

void check_expansion(const std::string& text) {
  write_scratch_file("r", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::vector<std::string> words = {"prog", "@r", "last"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = 3;
  char** vector = argv.data();
  const bool read = expandargv(argc, vector);
  FUZZ_CHECK(read);
  FUZZ_CHECK(vector[argc] == nullptr);
  FUZZ_CHECK(std::string(vector[0]) == "prog");
  FUZZ_CHECK(std::string(vector[argc - 1]) == "last");

  // Without a nested response file the middle is exactly the file's words.
  const std::string visible = text.substr(0, text.find('\0'));
  std::vector<std::string> expected;
  bool only_white = true;
  for (char c : visible) only_white = only_white && is_white(c);
  if (!only_white) expected = *buildargv(visible.c_str());
  bool nested = false;
  for (const std::string& word : expected) nested = nested || (!word.empty() && word[0] == '@');
  if (!nested) {
    FUZZ_CHECK(static_cast<std::size_t>(argc) == expected.size() + 2);
    for (std::size_t i = 0; i < expected.size(); ++i) FUZZ_CHECK(expected[i] == vector[i + 1]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_setup(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  run_guarded([&] {
    const std::optional<std::vector<std::string>> args = buildargv(text.c_str());
    FUZZ_CHECK(args.has_value() && !args->empty());
    check_round_trip(*args);
    check_expansion(text);
  });
  reset_response_files();
  return 0;
}
