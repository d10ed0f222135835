// Response files both ways.  The driver's own command line is expanded
// before any option is decoded, and the decoded options point into the
// expanded words, so those words are never freed.
#include "exec/argv.h"

#include <cstdlib>
#include <deque>

#include "diagnostics/diagnostic.h"
#include "host/host.h"
#include "support/support.h"

namespace {

constexpr int max_at_files = 2000;

struct response_file_store {
  std::deque<std::string> words;            // never moved once stored
  std::deque<std::vector<char*>> vectors;   // each expanded argument vector
};

response_file_store store;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool only_white(const std::string& text) {
  for (char c : text)
    if (!is_white(c)) return false;
  return true;
}

// The whole text of the response file NAME, or nothing when it cannot be
// read as a file.
std::optional<std::string> read_response_file(const char* name) {
  // A directory opens on some hosts and reads as empty; it is no response file.
  if (host::is_directory(name)) return std::nullopt;
  std::FILE* file = host::open_stream(name, "r");
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> text;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0 && (size = std::ftell(file)) >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    // Text mode may read fewer bytes than the file holds; only an error counts.
    if (got == buffer.size() || !std::ferror(file)) {
      buffer.resize(got);
      text = std::move(buffer);
    }
  }
  std::fclose(file);
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> buildargv(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::vector<std::string> args;
  args.reserve(8);
  const char* p = text;
  do {
    while (is_white(*p)) ++p;
    std::string arg;
    bool squote = false;
    bool dquote = false;
    bool escaped = false;
    for (; *p != '\0'; ++p) {
      const char c = *p;
      if (escaped) {
        escaped = false;
        arg += c;
      } else if (c == '\\') {
        escaped = true;
      } else if (squote) {
        if (c == '\'')
          squote = false;
        else
          arg += c;
      } else if (dquote) {
        if (c == '"')
          dquote = false;
        else
          arg += c;
      } else if (is_white(c)) {
        break;
      } else if (c == '\'') {
        squote = true;
      } else if (c == '"') {
        dquote = true;
      } else {
        arg += c;
      }
    }
    args.push_back(std::move(arg));
    while (is_white(*p)) ++p;
  } while (*p != '\0');
  return args;
}

int writeargv(const std::vector<std::string>& argv, std::FILE* file) {
  if (file == nullptr) return 1;
  std::string text;
  for (const std::string& arg : argv) {
    for (char c : arg) {
      if (is_white(c) || c == '\\' || c == '\'' || c == '"') text += '\\';
      text += c;
    }
    text += '\n';
  }
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::ferror(file)) return 1;
  return 0;
}

std::optional<std::vector<std::string>> dupargv(const char* const* argv) {
  if (argv == nullptr) return std::nullopt;
  std::vector<std::string> copy;
  for (const char* const* p = argv; *p != nullptr; ++p) copy.emplace_back(*p);
  return copy;
}

bool expandargv(int& argc, char**& argv) {
  // Most command lines hold no response file: then nothing is copied.
  int first = 1;
  while (first < argc && argv[first][0] != '@') ++first;
  if (first >= argc) return false;

  std::vector<char*> expanded(argv, argv + first);
  // The words still to look at, innermost response file last; each file's
  // words come before whatever followed its "@" argument.
  struct pending {
    std::vector<char*> words;
    std::size_t next = 0;
  };
  std::vector<pending> stack;
  stack.push_back({std::vector<char*>(argv + first, argv + argc), 0});

  int at_files = 0;
  bool read_any = false;
  while (!stack.empty()) {
    pending& top = stack.back();
    if (top.next == top.words.size()) {
      stack.pop_back();
      continue;
    }
    char* word = top.words[top.next++];
    if (word[0] != '@') {
      expanded.push_back(word);
      continue;
    }
    // Counted whether or not the file opens; this also ends a file that names itself.
    if (++at_files >= max_at_files) {
      std::fprintf(stderr, "%s: error: too many @-files encountered\n", argv[0]);
      exit_program(1);
    }
    std::optional<std::string> text = read_response_file(word + 1);
    if (!text) {
      expanded.push_back(word);
      continue;
    }
    read_any = true;
    // The words are read from the text up to its first NUL byte, so the
    // blank test must see no more than that either.
    if (std::size_t nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
    pending inner;
    if (!only_white(*text)) {
      std::vector<std::string> args = *buildargv(text->c_str());
      for (std::string& arg : args) {
        store.words.push_back(std::move(arg));
        inner.words.push_back(store.words.back().data());
      }
    }
    stack.push_back(std::move(inner));  // TOP is not used past this point
  }

  if (!read_any) return false;
  expanded.push_back(nullptr);
  store.vectors.push_back(std::move(expanded));
  std::vector<char*>& result = store.vectors.back();
  argc = static_cast<int>(result.size() - 1);
  argv = result.data();
  return true;
}

void reset_response_files() { store = response_file_store{}; }

std::string create_at_file(const std::vector<std::string>& args,
                           const std::function<void(const std::string&)>& record_file) {
  std::string path;
  {
    // Nothing may interrupt between the file's creation and its registration.
    host::fatal_signals_held hold;
    path = make_temp_file("");
    if (record_file) record_file(path);
  }
  std::FILE* file = host::open_stream(path, "w");
  if (file == nullptr) fatal_error("could not open temporary response file %s", path);
  if (writeargv(args, file) != 0) {
    std::fclose(file);
    fatal_error("could not write to temporary response file %s", path);
  }
  if (std::fclose(file) != 0) fatal_error("could not close temporary response file %s", path);
  return path;
}
