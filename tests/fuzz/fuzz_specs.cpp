// read_specs on arbitrary spec files.  The first byte picks the main-file and
// user-file flags; the rest is the file "s" of the scratch directory (so an
// "%include <s>" names the file itself).  A file that reads without a fatal
// error is then listed as -dumpspecs lists it, and the listing read into a
// fresh store must give back every spec whose text the listing can carry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "driver/specs.h"
#include "tests/common/driver_run.h"
#include "fuzz_support.h"

namespace {

std::string listing() {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  FUZZ_CHECK(stream != nullptr);
  dump_specs(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::map<std::string, std::string> store_texts() {
  std::map<std::string, std::string> texts;
  for (const spec_entry* entry = first_spec(); entry != nullptr; entry = entry->next)
    texts[entry->spec_name] = entry->text();
  texts["*link_command"] = spec_store.link_command_spec;
  return texts;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A text the listing gives back unchanged: a definition's body starts after
// the blanks and newlines that follow its colon, ends at the first blank
// line, loses its comments and backslash-newline pairs and its CRs, and a
// "+ " in front appends instead of replacing.
bool survives_listing(const std::string& text) {
  if (text.empty()) return true;
  if (text.find("\n\n") != std::string::npos || text.find('#') != std::string::npos ||
      text.find('\r') != std::string::npos || text.find("\\\n") != std::string::npos ||
      text.find('\0') != std::string::npos)
    return false;
  if (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text.back() == '\n') return false;
  if (text[0] == '+' && text.size() > 1 && is_space(text[1])) return false;
  return true;
}

// A text whose listing also changes how the listing around it reads: a
// blank line or a CR (which reads as a line end) ends the body early and the
// rest reads as further definitions; a text of nothing but blanks and
// comments lets the body of its definition start at the next definition.
bool disturbs_listing(const std::string& text) {
  if (text.find("\n\n") != std::string::npos || text.find('\r') != std::string::npos) return true;
  if (text.empty()) return false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
      ++i;
    } else if (text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else {
      break;
    }
  }
  return i == text.size();
}

void check_listing_reads_back() {
  const std::map<std::string, std::string> before = store_texts();
  for (const auto& [name, text] : before)
    if (disturbs_listing(text)) return;
  const std::string dumped = listing();
  fresh_run();
  write_scratch_file("listing", reinterpret_cast<const std::uint8_t*>(dumped.data()), dumped.size());
  read_specs("listing", true, false);
  const std::map<std::string, std::string> after = store_texts();
  for (const auto& [name, text] : before) {
    // A %rename may make names a listing cannot carry: one holding a colon
    // (its line would end the name there), and "link_command", which reads
    // back as the link command.
    if (name.find(':') != std::string::npos || name == "link_command") continue;
    if (!survives_listing(text)) continue;
    const auto found = after.find(name);
    if (found == after.end() || found->second != text) {
      std::fprintf(stderr, "spec \"%s\" with text \"%s\" read back as \"%s\"\n", name.c_str(), text.c_str(),
                   found == after.end() ? "(missing)" : found->second.c_str());
      fuzz_fail("a listed spec reads back unchanged");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_setup(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool main_file = (data[0] & 1) != 0;
  const bool from_user_file = (data[0] & 2) != 0;
  write_scratch_file("s", data + 1, size - 1);
  fresh_run();
  run_guarded([&] {
    init_spec();
    init_compilers();
    read_specs("s", main_file, from_user_file);
    check_listing_reads_back();
  });
  return 0;
}
