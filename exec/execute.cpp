// Listing and running one command line.  The words come in as the spec
// interpreter built them; everything here works on copies, so the caller's
// vector is never changed.  Each call has a launcher of its own, freed before
// the statuses are read, so every command line is independent.
#include "exec/execute.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <memory>

#include "diagnostics/diagnostic.h"
#include "exec/pex.h"
#include "host/process.h"

namespace {

constexpr std::array<bool, 256> bare_listing_chars = [] {
  std::array<bool, 256> bare{};
  for (unsigned char c = 'a'; c <= 'z'; ++c) bare[c] = true;
  for (unsigned char c = 'A'; c <= 'Z'; ++c) bare[c] = true;
  for (unsigned char c = '0'; c <= '9'; ++c) bare[c] = true;
  for (unsigned char c : std::string_view("_/-.")) bare[c] = true;
  return bare;
}();

// 1 for a character a listed word shows bare, 0 otherwise: a number, so four
// of them combine with '&' without a branch each.
unsigned is_bare_listing_char(char c) { return bare_listing_chars[static_cast<unsigned char>(c)] ? 1u : 0u; }

// Appends ARG as quote_listing_argument shows it: every word of every
// listed command goes through here, so nothing is built apart.
bool is_bare_listing_word(std::string_view arg) {
  if (arg.empty()) return false;
  // Four at a time: most words are long paths made only of such characters.
  const char* c = arg.data();
  const char* const end = c + arg.size();
  for (; end - c >= 4; c += 4)
    if (!(is_bare_listing_char(c[0]) & is_bare_listing_char(c[1]) & is_bare_listing_char(c[2]) &
          is_bare_listing_char(c[3])))
      return false;
  for (; c != end; ++c)
    if (!is_bare_listing_char(*c)) return false;
  return true;
}

void append_listing_argument(std::string& out, std::string_view arg) {
  if (is_bare_listing_word(arg)) {
    out += arg;
    return;
  }
  out += '"';
  for (char c : arg) {
    if (c == '"' || c == '\\' || c == '$') out += '\\';
    out += c;
  }
  out += '"';
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A word of the -time=FILE line: bare unless a shell would need it quoted.
void append_time_word(std::string& line, const std::string& word) {
  bool bare = true;
  for (char c : word)
    if (c == '"' || c == '\\' || c == '$' || is_white(c)) bare = false;
  line += ' ';
  if (bare) {
    line += word;
    return;
  }
  line += '"';
  for (char c : word) {
    if (c == '"' || c == '\\' || c == '$') line += '\\';
    line += c;
  }
  line += '"';
}

double seconds(std::uint32_t whole, std::uint32_t micro) { return whole + micro / 1000000.0; }

bool status_failed(int status) {
  return status_signalled(status) || (status_exited(status) && status_exit_code(status) > 0);
}

// A member killed by a broken pipe after a later member of its pipeline
// failed (an assembler that rejected its input and ended before the
// compiler had written all of it) was only cut off: the member that failed
// has reported the fault and its status decides.  With no failure after it
// the pipe broke for no reason the tools gave, and that is still a crash.
bool cut_off_by_later_failure(const std::vector<int>& statuses, std::size_t member) {
  if (!host::ended_by_broken_pipe(status_signal(statuses[member]))) return false;
  return std::any_of(statuses.begin() + static_cast<std::ptrdiff_t>(member) + 1, statuses.end(), status_failed);
}

// Starts every program of the pipeline before waiting for any, then reads
// their statuses in start order.
int run_commands(const std::vector<command_entry>& commands, const execute_settings& settings,
                 execute_counters& counters) {
  const bool timing = settings.report_times || settings.report_times_to_file != nullptr;
  std::unique_ptr<pex_pipeline> px =
      pex_init(launch_use_pipes | (timing ? launch_record_times : 0), settings.progname, settings.temp_base);
  if (px == nullptr) fatal_error("pex_init failed: %m");

  // What the driver printed so far comes before anything the children print.
  std::fflush(stdout);
  const std::size_t n_commands = commands.size();
  for (std::size_t i = 0; i < n_commands; ++i) {
    const command_entry& command = commands[i];
    int flags = i + 1 == n_commands ? run_last : 0;
    // A program that is not on the executable search list is left to the
    // launcher's search of PATH.
    if (command.arguments.front() == command.program_name) flags |= run_search;
    int error_number = 0;
    if (const char* message = pex_run(*px, flags, command.arguments.front(), command.arguments, error_number)) {
      if (error_number == 0) fatal_error(message);
      errno = error_number;
      pfatal_with_name(message);
    }
  }

  ++counters.execution_count;

  std::vector<int> statuses(n_commands);
  if (!pex_get_status(*px, statuses)) fatal_error("failed to get exit status: %m");
  std::vector<child_times> times;
  if (timing) {
    times.resize(n_commands);
    if (!pex_get_times(*px, times)) fatal_error("failed to get process times: %m");
  }
  pex_free(std::move(px));

  int result = 0;
  for (std::size_t i = 0; i < n_commands; ++i) {
    const command_entry& command = commands[i];
    const int status = statuses[i];
    if (status_signalled(status) && !cut_off_by_later_failure(statuses, i))
      internal_error("%s (program %s)", host::strsignal(status_signal(status)), command.program_name);
    if (status_exited(status) && status_exit_code(status) > 0) {
      counters.greatest_status = std::max(counters.greatest_status, status_exit_code(status));
      result = -1;
    }
    if (!timing) continue;
    const double user = seconds(times[i].user_seconds, times[i].user_microseconds);
    const double system = seconds(times[i].system_seconds, times[i].system_microseconds);
    // A host that measures nothing reports nothing.
    if (user + system == 0) continue;
    if (settings.report_times)
      fnotice(stderr, "# %s %.2f %.2f\n", command.program_name.c_str(), user, system);
    if (settings.report_times_to_file != nullptr) {
      std::string line = format_time_line(command, user, system);
      std::fwrite(line.data(), 1, line.size(), settings.report_times_to_file);
      std::fflush(settings.report_times_to_file);
    }
  }
  return result;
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

  // Without a wrapper the caller's words are read where they are: each is
  // copied once, into its command.
  std::vector<std::string> wrapped;
  if (settings.wrapper) {
    std::vector<std::string> resolved = argbuf;
    if (!resolved.empty()) resolved.front() = found_or_word(resolved.front());
    wrapped = insert_wrapper(*settings.wrapper, resolved);
  }
  const std::vector<std::string>& words = settings.wrapper ? wrapped : argbuf;

  // A "|" with no words before it starts no program: there is nothing to run.
  std::vector<command_entry> commands;
  for (std::size_t first = 0; first < words.size();) {
    std::size_t end = first;
    while (end < words.size() && words[end] != "|") ++end;
    if (end > first) {
      command_entry entry;
      entry.program_name = words[first];
      entry.arguments.reserve(end - first);
      // With a wrapper the first program was resolved before the wrapper
      // went in front; the wrapper itself is left to the launcher's search.
      bool look_up = commands.empty() ? !settings.wrapper : true;
      entry.arguments.push_back(look_up ? found_or_word(words[first]) : words[first]);
      entry.arguments.insert(entry.arguments.end(), words.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                             words.begin() + static_cast<std::ptrdiff_t>(end));
      commands.push_back(std::move(entry));
    }
    first = end + 1;
  }
  return commands;
}

std::string quote_listing_argument(std::string_view arg) {
  std::string quoted;
  quoted.reserve(arg.size() + 2);
  append_listing_argument(quoted, arg);
  return quoted;
}

std::string format_command_listing(const std::vector<command_entry>& commands, bool quote, bool help_line) {
  std::size_t size = 1;
  for (const command_entry& command : commands)
    for (const std::string& arg : command.arguments) size += arg.size() + 4;
  std::string text;
  text.reserve(size);
  if (help_line) text += '\n';
  for (std::size_t i = 0; i < commands.size(); ++i) {
    for (const std::string& arg : commands[i].arguments) {
      text += ' ';
      if (quote)
        append_listing_argument(text, arg);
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

std::string format_time_line(const command_entry& command, double user, double system) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%g %g", user, system);
  std::string line = numbers;
  // Not the first argument: it may be the found path instead of the word.
  append_time_word(line, command.program_name);
  for (std::size_t i = 1; i < command.arguments.size(); ++i) append_time_word(line, command.arguments[i]);
  line += '\n';
  return line;
}

namespace {

// The -### listing of ARGBUF as format_command_listing (split_commands
// (ARGBUF)) gives it, without a wrapper, read where the words are: a link of
// ten thousand objects copies none of their names.  Empty when there is no
// command.
std::string list_only(const std::vector<std::string>& argbuf, const execute_settings& settings) {
  std::vector<std::pair<std::size_t, std::size_t>> commands;  // each one's first word and its end
  for (std::size_t first = 0; first < argbuf.size();) {
    std::size_t end = first;
    while (end < argbuf.size() && argbuf[end] != "|") ++end;
    if (end > first) commands.emplace_back(first, end);
    first = end + 1;
  }
  std::string text;
  if (commands.empty()) return text;
  std::size_t size = 1;
  for (const std::string& word : argbuf) size += word.size() + 4;
  text.reserve(size);
  if (settings.print_help_list) text += '\n';
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto [first, end] = commands[i];
    std::optional<std::string> found;
    if (settings.find_program) found = settings.find_program(argbuf[first]);
    text += ' ';
    append_listing_argument(text, found ? *found : argbuf[first]);
    for (std::size_t w = first + 1; w < end; ++w) {
      text += ' ';
      append_listing_argument(text, argbuf[w]);
    }
    if (i + 1 != commands.size()) text += " |";
    text += '\n';
  }
  return text;
}

}  // namespace

int execute(const std::vector<std::string>& argbuf, const execute_settings& settings, execute_counters& counters) {
  if (settings.verbose_only && !settings.wrapper) {
    std::string listing = list_only(argbuf, settings);
    if (listing.empty()) return 0;
    std::fwrite(listing.data(), 1, listing.size(), settings.listing_stream);
    std::fflush(settings.listing_stream);
    ++counters.execution_count;
    return 0;
  }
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
