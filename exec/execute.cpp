// Listing and running one command line.  The words come in as the spec
// interpreter built them; everything here works on copies, so the caller's
// vector is never changed.
#include "exec/execute.h"

#include "diagnostics/diagnostic.h"

namespace {

bool is_bare_listing_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/' ||
         c == '-' || c == '.';
}

// Where starting the children goes: each command is started with its
// standard streams joined by pipes, all are waited for, and their statuses
// become the result.  The launcher is not part of this build yet, so the
// command is refused as unsupported, which counts as an error: a command
// that did not run never passes for one that succeeded.
int run_commands(const std::vector<command_entry>& commands, const execute_settings&, execute_counters&) {
  sorry("running %qs: starting programs is not supported yet", commands.front().program_name);
  return -1;
}

}  // namespace

std::vector<std::string> insert_wrapper(std::string_view wrapper, const std::vector<std::string>& argbuf) {
  // One word, plus one for every run of commas that does not begin the text.
  std::size_t count = 1;
  for (std::size_t i = 0; i < wrapper.size(); ++i)
    if (wrapper[i] == ',' && i != 0 && wrapper[i - 1] != ',') ++count;

  std::vector<std::string> words;
  words.reserve(count + argbuf.size());
  std::size_t pos = 0;
  do {
    while (pos < wrapper.size() && wrapper[pos] == ',') ++pos;
    std::size_t end = wrapper.find(',', pos);
    if (end == std::string_view::npos) end = wrapper.size();
    words.emplace_back(wrapper.substr(pos, end - pos));
    pos = end;
  } while (pos < wrapper.size());
  vorn_assert(words.size() == count);
  words.insert(words.end(), argbuf.begin(), argbuf.end());
  return words;
}

std::vector<command_entry> split_commands(const std::vector<std::string>& argbuf, const execute_settings& settings) {
  auto found_or_word = [&](const std::string& word) {
    if (settings.find_program)
      if (std::optional<std::string> path = settings.find_program(word)) return *path;
    return word;
  };

  std::vector<std::string> words;
  if (settings.wrapper) {
    std::vector<std::string> resolved = argbuf;
    if (!resolved.empty()) resolved.front() = found_or_word(resolved.front());
    words = insert_wrapper(*settings.wrapper, resolved);
  } else {
    words = argbuf;
  }

  // A "|" with no words before it starts no program: there is nothing to run.
  std::vector<command_entry> commands;
  bool start = true;
  for (std::string& word : words) {
    if (word == "|") {
      start = true;
      continue;
    }
    if (start) {
      command_entry entry;
      entry.program_name = word;
      // With a wrapper the first program was resolved before the wrapper
      // went in front; the wrapper itself is left to the launcher's search.
      bool look_up = commands.empty() ? !settings.wrapper : true;
      entry.arguments.push_back(look_up ? found_or_word(word) : word);
      commands.push_back(std::move(entry));
      start = false;
      continue;
    }
    commands.back().arguments.push_back(std::move(word));
  }
  return commands;
}

std::string quote_listing_argument(std::string_view arg) {
  bool bare = !arg.empty();
  for (char c : arg)
    if (!is_bare_listing_char(c)) bare = false;
  if (bare) return std::string(arg);
  std::string quoted;
  quoted.reserve(arg.size() + 2);
  quoted += '"';
  for (char c : arg) {
    if (c == '"' || c == '\\' || c == '$') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string format_command_listing(const std::vector<command_entry>& commands, bool quote, bool help_line) {
  std::string text;
  if (help_line) text += '\n';
  for (std::size_t i = 0; i < commands.size(); ++i) {
    for (const std::string& arg : commands[i].arguments) {
      text += ' ';
      if (quote)
        text += quote_listing_argument(arg);
      else if (arg.empty())
        text += "\"\"";
      else
        text += arg;
    }
    if (i + 1 != commands.size()) text += " |";
    text += '\n';
  }
  return text;
}

int execute(const std::vector<std::string>& argbuf, const execute_settings& settings, execute_counters& counters) {
  std::vector<command_entry> commands = split_commands(argbuf, settings);
  if (commands.empty()) return 0;

  if (settings.verbose || settings.verbose_only) {
    std::string listing = format_command_listing(commands, settings.verbose_only, settings.print_help_list);
    std::fwrite(listing.data(), 1, listing.size(), settings.listing_stream);
    std::fflush(settings.listing_stream);
    if (settings.verbose_only) {
      ++counters.execution_count;
      return 0;
    }
  }
  return run_commands(commands, settings, counters);
}
