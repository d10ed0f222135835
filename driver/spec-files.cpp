// Spec files: reading one into the store (definitions, compiler rows, the
// link command and the '%' directives), and the start-up steps that pick
// which files are read.
#include <cerrno>
#include <cstdio>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "driver/driver.h"
#include "driver/prefix.h"
#include "driver/specs.h"
#include "driver/spec-trace.h"
#include "host/host.h"
#include "vorn/config.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Spec files are looked for where start files are, multilib directories
// included.
std::optional<std::string> find_spec_file(const std::string& name) {
  if (spec_store.find_spec_file != nullptr) return spec_store.find_spec_file(name);
  return find_a_file(prefixes.startfile_prefixes, name, access_read, true);
}

// A CR that pairs with an LF on either side is dropped; any other CR ends a
// line by itself.
std::string normalise_line_ends(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      text += raw[i];
    } else if (!((i > 0 && raw[i - 1] == '\n') || (i + 1 < raw.size() && raw[i + 1] == '\n'))) {
      text += '\n';
    }
  }
  return text;
}

// Skips blanks, newlines and '#' comment lines, but stops inside a fully
// blank line: that is what ends a definition with an empty body.  TEXT[size]
// is its terminating NUL, so looking ahead never leaves the string.
std::size_t skip_whitespace(const std::string& text, std::size_t p) {
  const std::size_t n = text.size();
  while (p < n) {
    if (text[p] == '\n' && text[p + 1] == '\n' && text[p + 2] == '\n') return p + 1;
    if (text[p] == '\n' || is_blank(text[p])) {
      ++p;
    } else if (text[p] == '#') {
      while (p < n && text[p] != '\n') ++p;
      if (p < n) ++p;
    } else {
      break;
    }
  }
  return p;
}

// Removes backslash-newline pairs and '#' comments (up to, not including,
// the end of their line).
std::string clean_body(std::string_view raw) {
  std::string body;
  body.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      i += 2;
    } else if (raw[i] == '#') {
      while (i < raw.size() && raw[i] != '\n') ++i;
    } else {
      body += raw[i++];
    }
  }
  return body;
}

// One directive line of a spec file; LINE_START is the offset of its '%'.
class directive_reader {
 public:
  directive_reader(const std::string& file_name, std::string_view line, std::size_t line_start,
                   bool from_user_file)
      : file_name_(file_name), line_(line), line_start_(line_start), from_user_file_(from_user_file) {}

  void run() {
    if (is_named("%include")) {
      const std::string file = include_target(sizeof "%include");
      const std::optional<std::string> found = find_spec_file(file);
      read_specs(found ? *found : file, false, from_user_file_);
    } else if (is_named("%include_noerr")) {
      const std::string file = include_target(sizeof "%include_noerr");
      if (const std::optional<std::string> found = find_spec_file(file))
        read_specs(*found, false, from_user_file_);
      else if (global_options.verbose_flag)
        fnotice(stderr, "could not find specs file %s\n", file.c_str());
    } else if (is_named("%rename")) {
      rename(sizeof "%rename");
    } else {
      fatal_error("specs unknown %% command after %ld characters", offset(0));
    }
  }

 private:
  long offset(std::size_t in_line) const { return static_cast<long>(line_start_ + in_line); }

  bool is_named(std::string_view name) const {
    return line_.size() > name.size() && line_.substr(0, name.size()) == name && is_blank(line_[name.size()]);
  }

  // "<FILE>" after the directive's name and its blanks; Q starts past the
  // blank that follows the name.
  std::string include_target(std::size_t q) const {
    while (q < line_.size() && is_blank(line_[q])) ++q;
    if (q >= line_.size() || line_[q] != '<' || line_.back() != '>')
      fatal_error("specs %%include syntax malformed after %ld characters", offset(q + 2));
    return std::string(line_.substr(q + 1, line_.size() - q - 2));
  }

  void rename(std::size_t q) {
    while (q < line_.size() && is_blank(line_[q])) ++q;
    if (q >= line_.size() || !is_alpha(line_[q]))
      fatal_error("specs %%rename syntax malformed after %ld characters", offset(q));
    const std::size_t old_start = q;
    while (q < line_.size() && !is_space(line_[q])) ++q;
    if (q >= line_.size() || !is_blank(line_[q]))
      fatal_error("specs %%rename syntax malformed after %ld characters", offset(q));
    const std::string old_name(line_.substr(old_start, q - old_start));
    ++q;
    while (q < line_.size() && is_blank(line_[q])) ++q;
    if (q >= line_.size() || !is_alpha(line_[q]))
      fatal_error("specs %%rename syntax malformed after %ld characters", offset(q));
    const std::size_t new_start = q;
    while (q < line_.size() && !is_space(line_[q])) ++q;
    if (q < line_.size()) fatal_error("specs %%rename syntax malformed after %ld characters", offset(q));
    const std::string new_name(line_.substr(new_start));

    const std::string* old_text = lookup_spec_text(old_name);
    if (old_text == nullptr) fatal_error("specs %s spec was not found to be renamed", old_name);
    if (old_name == new_name) return;
    if (lookup_spec_text(new_name) != nullptr)
      fatal_error("%s: attempt to rename spec %qs to already defined spec %qs", file_name_, old_name,
                  new_name);
    if (global_options.verbose_flag) fnotice(stderr, "rename spec %s to %s\n", old_name.c_str(), new_name.c_str());

    const std::string text = *old_text;
    set_spec(new_name, text, from_user_file_);
    if (spec_trace_enabled) spec_trace_spec_renamed(old_name, new_name);
    // The old name stays in the store, with nothing to expand.
    spec_entry* old_entry = spec_store.by_name.at(old_name);
    old_entry->text_slot->clear();
    old_entry->text_owned = false;
  }

  const std::string& file_name_;
  std::string_view line_;
  std::size_t line_start_;
  bool from_user_file_;
};

// One "NAME: BODY" definition starting at P; gives where the next one may start.
std::size_t read_definition(const std::string& text, std::size_t p, bool from_user_file) {
  const std::size_t n = text.size();
  std::size_t colon = p;
  while (colon < n && text[colon] != ':' && text[colon] != '\n') ++colon;
  if (colon >= n || text[colon] != ':')
    fatal_error("specs file malformed after %ld characters", static_cast<long>(colon));
  std::size_t name_end = colon;
  while (name_end > p && is_blank(text[name_end - 1])) --name_end;
  const std::string name = text.substr(p, name_end - p);

  p = skip_whitespace(text, colon + 1);
  if (n - p < 2) fatal_error("specs file malformed after %ld characters", static_cast<long>(p));
  // The body ends at a blank line or at the end of the text.
  std::size_t end = p;
  while (end < n && !(text[end] == '\n' && (end + 1 == n || text[end + 1] == '\n'))) ++end;
  std::string body = clean_body(std::string_view(text).substr(p, end - p));

  if (name == "*link_command") {
    spec_store.link_command_spec = std::move(body);
    if (spec_trace_enabled) spec_trace_spec_set("link_command", false);
  } else if (!name.empty() && name[0] == '*') {
    set_spec(std::string_view(name).substr(1), body, from_user_file);
  } else {
    if (name.empty()) spec_store.link_command_spec = body;
    add_compiler_row(name, std::move(body));
  }
  return end;
}

// Keeps the list of files being read in step with the recursion, including
// the way out.
class reading_guard {
 public:
  explicit reading_guard(const std::string& file_name) {
    for (const std::string& open : spec_store.reading)
      if (open == file_name) fatal_error("specs file %qs includes itself", file_name);
    spec_store.reading.push_back(file_name);
  }
  ~reading_guard() { spec_store.reading.pop_back(); }
  reading_guard(const reading_guard&) = delete;
  reading_guard& operator=(const reading_guard&) = delete;
};

}  // namespace

std::string load_specs(const std::string& file_name) {
  if (global_options.verbose_flag) fnotice(stderr, "Reading specs from %s\n", file_name.c_str());

  std::FILE* file = host::open_stream(file_name, "rb");
  if (file == nullptr) pfatal_with_name(file_name.c_str());
  std::string raw;
  char chunk[16384];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) raw.append(chunk, got);
  if (std::ferror(file)) {
    const int saved = errno;
    std::fclose(file);
    errno = saved;
    pfatal_with_name(file_name.c_str());
  }
  std::fclose(file);

  if (std::size_t nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
  return normalise_line_ends(raw);
}

void read_specs(const std::string& file_name, bool main_file, bool from_user_file) {
  reading_guard guard(file_name);
  const std::string text = load_specs(file_name);
  const std::size_t n = text.size();

  std::size_t p = 0;
  while (true) {
    p = skip_whitespace(text, p);
    if (p >= n) break;
    if (spec_trace_enabled) spec_trace_file_position(text, p);

    if (text[p] == '%' && !main_file) {
      std::size_t line_end = text.find('\n', p);
      if (line_end == std::string::npos) line_end = n;
      const std::string_view line = std::string_view(text).substr(p, line_end - p);
      const std::size_t line_start = p;
      p = line_end < n ? line_end + 1 : n;
      directive_reader(file_name, line, line_start, from_user_file).run();
      continue;
    }

    p = read_definition(text, p, from_user_file);
  }
}

// ---- Start-up steps ---------------------------------------------------------------

void read_main_spec_file() {
  const std::optional<std::string> found = find_spec_file("specs");
  if (found && *found != "specs")
    read_specs(*found, true, false);
  else
    init_spec();
}

void read_target_spec_file() {
  const std::string name =
      std::string(vorn_config::standard_exec_prefix) + std::string(vorn_config::target_machine) + "/specs";
  if (host::is_readable(name)) read_specs(name, true, false);
}

void read_user_spec_files(const std::vector<std::string>& user_specs) {
  for (const std::string& name : user_specs) {
    const std::optional<std::string> found = find_spec_file(name);
    read_specs(found ? *found : name, false, true);
  }
}
