// The pure rules of the Windows process back end (see win32_command.h).
#include "host/win32_command.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

// Tried in this order on every candidate; the empty suffix comes last so
// that "cc" finds "cc.exe" before a file named just "cc".
constexpr std::array<std::string_view, 3> program_suffixes = {".com", ".exe", ""};

bool has_directory(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

std::string argv_to_cmdline(const std::vector<std::string>& argv) {
  std::size_t size = 0;
  for (const std::string& arg : argv) size += arg.size() * 2 + 3;
  std::string line;
  line.reserve(size);
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += '"';
    // Backslashes mean themselves unless a double quote follows them; then
    // each stands for half of itself, so those are doubled, as are the ones
    // before the closing quote.
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        line += c;
        continue;
      }
      if (c == '"') {
        line.append(backslashes, '\\');
        line += '\\';
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes, '\\');
    line += '"';
  }
  return line;
}

std::optional<std::string> find_executable(std::string_view program, bool search, std::string_view path_list,
                                           const std::function<bool(const std::string&)>& can_open) {
  if (has_directory(program) || !search) path_list = {};
  std::string candidate;
  std::size_t start = 0;
  // An empty list still gives one candidate: the name alone.  Each ';'
  // starts a further element, except a final one, which adds nothing.
  do {
    std::size_t end = std::min(path_list.find(';', start), path_list.size());
    std::string_view element = path_list.substr(start, end - start);
    start = end + 1;
    candidate.assign(element);
    if (!element.empty()) candidate += '\\';
    candidate += program;
    std::replace(candidate.begin(), candidate.end(), '/', '\\');
    const std::size_t base = candidate.size();
    for (std::string_view suffix : program_suffixes) {
      candidate.resize(base);
      candidate += suffix;
      if (can_open(candidate)) return candidate;
    }
  } while (start < path_list.size());
  return std::nullopt;
}

std::optional<std::string> shebang_interpreter(std::string_view head) {
  head = head.substr(0, std::min(head.size(), shebang_read_limit));
  const std::size_t newline = head.find('\n');
  if (head.size() <= 3 || newline == std::string_view::npos || !head.starts_with("#!")) return std::nullopt;
  std::string_view line = head.substr(2, newline - 2);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return std::nullopt;
  std::string interpreter(line);
  std::replace(interpreter.begin(), interpreter.end(), '/', '\\');
  return interpreter;
}

}  // namespace host
