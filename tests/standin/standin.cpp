// A stand-in for every tool the driver runs (compilers proper, as, ld, tallow,
// objcopy, ostrel): it records how it was called and writes the outputs the
// driver expects, so driver tests need no real tool chain.
//
// The tool's name is its own file name (directory and ".exe" dropped), so one
// binary copied under several names plays every tool.  Environment:
//   VORN_STANDIN_LOG=FILE      append one record per run to FILE
//   VORN_STANDIN_EXIT=T:N      exit with status N
//   VORN_STANDIN_QUIT=T:N      exit with status N at once, before reading
//                              standard input or writing anything (a tool
//                              that rejects its command line)
//   VORN_STANDIN_FDS=T:1       list the open descriptors on standard error
//                              ("TOOL: open descriptors: 0 1 2")
//   VORN_STANDIN_SIGNAL=T:N    end by signal N
//   VORN_STANDIN_SLEEP=T:S     sleep S seconds (may be fractional) first
//   VORN_STANDIN_STUBBORN=T:1  ignore the requests to end that a user's
//                              interrupt sends (SIGINT and SIGTERM; Ctrl-C
//                              and Ctrl-Break on Windows)
//   VORN_STANDIN_DUMP=T:argv   list every argument in -fdump-final-insns=
//                              dumps, so the two compilations of
//                              -fcompare-debug differ
// T is a tool name or "*"; several T:V entries may be joined by ','; an entry
// naming the tool wins over a "*" entry.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform.h"

namespace {

// The variables through which the driver talks to its children; each record
// shows them so tests can check what a tool inherited.
constexpr const char* logged_variables[] = {
    "COLLECT_VORN",  "COLLECT_VORN_OPTIONS", "COLLECT_OSTREL",
    "COMPILER_PATH", "LIBRARY_PATH",         "VORN_EXEC_PREFIX",
};

// Options whose argument is the following word, so that word is not taken
// for an input file.
constexpr std::string_view separate_argument_options[] = {
    "-o",        "-dumpbase", "-auxbase",  "-auxbase-strip", "-dumpdir",    "-x",
    "-isystem",  "-iprefix",  "-imultilib", "-isysroot",     "-iquote",     "-idirafter",
    "-include",  "-imacros",  "-iwithprefix", "-iwithprefixbefore", "-MF", "-MT",
    "-MQ",       "-plugin",   "-T",        "-e",             "-u",          "-z",
    "-L",        "-l",        "-soname",   "-rpath",         "--debug-prefix-map",
};

// Inputs larger than this are named in an output but not copied into it.
constexpr std::size_t copy_limit = 1 << 20;

struct invocation {
  std::string tool;
  std::vector<std::string> words;  // arguments after response-file expansion
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  std::optional<std::string> dump;
  std::vector<std::string> info_requests;  // --help, --version and the like
  bool reads_stdin = false;
};

std::string tool_name(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "standin";
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.size() > 4) {
    std::string_view tail = name.substr(name.size() - 4);
    bool exe = tail[0] == '.';
    for (std::size_t i = 1; i < 4 && exe; ++i) exe = (tail[i] | 0x20) == "exe"[i - 1];
    if (exe) name.remove_suffix(4);
  }
  return std::string(name);
}

// The value for TOOL in a "T:V,T:V" list, nullopt when no entry applies.
std::optional<std::string> value_for(const char* variable, std::string_view tool) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return std::nullopt;
  std::optional<std::string> wildcard;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, colon);
    std::string_view value = entry.substr(colon + 1);
    if (name == tool) return std::string(value);
    if (name == "*" && !wildcard) wildcard = std::string(value);
  }
  return wildcard;
}

[[noreturn]] void fail(const std::string& tool, const std::string& message) {
  std::fprintf(stderr, "standin %s: %s\n", tool.c_str(), message.c_str());
  std::exit(1);
}

int integer_value(const invocation& inv, const char* variable, const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    fail(inv.tool, std::string("bad number '") + text + "' in " + variable);
  return value;
}

std::optional<std::string> read_file(const std::string& path, std::size_t limit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string data;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    data.append(buffer, n);
    if (data.size() > limit) break;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return data;
}

std::string read_stream(std::FILE* f) {
  std::string data;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  return data;
}

// Splits response-file text the way the driver's own reader does: white space
// separates words, quotes group, a backslash takes the next character as is.
std::vector<std::string> split_response_text(std::string_view text) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    char quote = 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\') {
        if (++i < text.size()) word += text[i];
      } else if (quote != 0) {
        if (c == quote) quote = 0;
        else word += c;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (is_space(c)) {
        break;
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Newlines inside a word would break the one-item-per-line log format.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool takes_separate_argument(std::string_view word) {
  for (std::string_view option : separate_argument_options)
    if (word == option) return true;
  return false;
}

bool is_info_request(std::string_view word) {
  return word == "--help" || word == "--version" || word == "--target-help" ||
         word.starts_with("--help=");
}

void classify(invocation& inv) {
  constexpr std::string_view dump_option = "-fdump-final-insns=";
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < inv.words.size(); ++i) {
    const std::string& word = inv.words[i];
    if (word == "-o") {
      if (i + 1 < inv.words.size()) inv.output = inv.words[++i];
    } else if (word.starts_with(dump_option)) {
      inv.dump = word.substr(dump_option.size());
    } else if (is_info_request(word)) {
      inv.info_requests.push_back(word);
    } else if (takes_separate_argument(word)) {
      ++i;
    } else if (word == "-" || word.empty() || word[0] != '-') {
      positional.push_back(word);
    }
  }
  // objcopy names its output as the second operand instead of with -o.
  if (inv.tool == "objcopy" && !inv.output && positional.size() >= 2) {
    inv.output = positional.back();
    positional.pop_back();
  }
  inv.inputs = std::move(positional);
  bool links = inv.tool == "as" || inv.tool == "ld" || inv.tool == "tallow";
  if (links && !inv.output) inv.output = "a.out";
  // An assembler given no file reads standard input: that is how a pipe
  // hands it the compiler's output.
  bool stdin_input = false;
  for (const std::string& input : inv.inputs) stdin_input = stdin_input || input == "-";
  inv.reads_stdin = stdin_input || (inv.tool == "as" && inv.inputs.empty() && inv.info_requests.empty());
  if (inv.reads_stdin && !stdin_input) inv.inputs.push_back("-");
}

std::string log_record(const invocation& inv, int argc, char** argv,
                       const std::vector<std::vector<std::string>>& expansions) {
  std::string record = "tool=" + inv.tool + "\n";
  record += "argc=" + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) {
    std::string index = std::to_string(i);
    record += "argv[" + index + "]=" + escaped(argv[i]) + "\n";
    const std::vector<std::string>& expansion = expansions[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < expansion.size(); ++j)
      record += "argv[" + index + "]@" + std::to_string(j + 1) + "=" + escaped(expansion[j]) + "\n";
  }
  for (const char* name : logged_variables) {
    const char* value = std::getenv(name);
    if (value == nullptr) record += std::string("env ") + name + " unset\n";
    else record += std::string("env ") + name + "=" + escaped(value) + "\n";
  }
  record += "end tool=" + inv.tool + "\n";
  return record;
}

std::string output_text(const invocation& inv, const std::string& stdin_data) {
  std::string text = "standin tool=" + inv.tool + "\n";
  for (const std::string& input : inv.inputs) {
    text += "input=" + input + "\n";
    if (input == "-") {
      text += stdin_data;
    } else if (std::optional<std::string> data = read_file(input, copy_limit)) {
      if (data->size() > copy_limit) text += "(not copied: larger than 1 MiB)\n";
      else text += *data;
    }
    // Keeps the next line a line of its own after a copy without a final newline.
    if (text.back() != '\n') text += '\n';
  }
  text += "end tool=" + inv.tool + "\n";
  return text;
}

std::string dump_text(const invocation& inv) {
  std::string text = "standin final insns tool=" + inv.tool + "\n";
  for (const std::string& input : inv.inputs) text += "input=" + input + "\n";
  if (value_for("VORN_STANDIN_DUMP", inv.tool) == "argv")
    for (const std::string& word : inv.words) text += "arg=" + escaped(word) + "\n";
  return text;
}

void write_file(const invocation& inv, const std::string& path, const std::string& text) {
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      fail(inv.tool, "cannot write standard output");
    return;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail(inv.tool, "cannot open output '" + path + "': " + std::strerror(errno));
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) fail(inv.tool, "cannot write output '" + path + "'");
}

}  // namespace

int main(int argc, char** argv) {
  standin_platform::binary_standard_streams();
  invocation inv;
  inv.tool = tool_name(argc > 0 ? argv[0] : nullptr);

  // Before anything else opens a file of its own.
  if (value_for("VORN_STANDIN_FDS", inv.tool) == "1") {
    std::string line = inv.tool + ": open descriptors:";
    for (int fd : standin_platform::open_descriptors()) line += " " + std::to_string(fd);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
  if (std::optional<std::string> status = value_for("VORN_STANDIN_QUIT", inv.tool))
    return integer_value(inv, "VORN_STANDIN_QUIT", *status);

  if (value_for("VORN_STANDIN_STUBBORN", inv.tool) == "1") standin_platform::ignore_interrupts();
  if (std::optional<std::string> seconds = value_for("VORN_STANDIN_SLEEP", inv.tool)) {
    double value = 0;
    auto [end, ec] = std::from_chars(seconds->data(), seconds->data() + seconds->size(), value);
    if (ec != std::errc{} || end != seconds->data() + seconds->size() || value < 0)
      fail(inv.tool, "bad number '" + *seconds + "' in VORN_STANDIN_SLEEP");
    std::this_thread::sleep_for(std::chrono::duration<double>(value));
  }

  // Response files are read like a real tool reads them; the log shows both
  // the "@file" word and the words found inside.
  std::vector<std::vector<std::string>> expansions(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    std::optional<std::string> text;
    if (word.size() > 1 && word[0] == '@') text = read_file(std::string(word.substr(1)), SIZE_MAX - 1);
    if (text) {
      expansions[static_cast<std::size_t>(i)] = split_response_text(*text);
      for (const std::string& w : expansions[static_cast<std::size_t>(i)]) inv.words.push_back(w);
    } else {
      inv.words.emplace_back(word);
    }
  }
  classify(inv);

  // Read all of standard input before logging, so in a pipeline the
  // downstream tool's record always follows the upstream one.
  std::string stdin_data;
  if (inv.reads_stdin) stdin_data = read_stream(stdin);

  if (const char* log = std::getenv("VORN_STANDIN_LOG"); log != nullptr && *log != '\0') {
    if (!standin_platform::append_whole(log, log_record(inv, argc, argv, expansions)))
      fail(inv.tool, std::string("cannot append to log '") + log + "'");
  }

  if (!inv.info_requests.empty()) {
    // A tool asked for its help or version prints it and does no work.
    for (const std::string& request : inv.info_requests)
      std::printf("%s stand-in %s\n", inv.tool.c_str(), request.c_str());
    std::fflush(stdout);
  } else {
    if (inv.output) write_file(inv, *inv.output, output_text(inv, stdin_data));
    if (inv.dump) write_file(inv, *inv.dump, dump_text(inv));
  }

  if (std::optional<std::string> sig = value_for("VORN_STANDIN_SIGNAL", inv.tool)) {
    int number = integer_value(inv, "VORN_STANDIN_SIGNAL", *sig);
    std::fprintf(stderr, "%s: stand-in ending by signal %d on request\n", inv.tool.c_str(), number);
    std::fflush(stderr);
    standin_platform::die_by_signal(number);
  }
  if (std::optional<std::string> status = value_for("VORN_STANDIN_EXIT", inv.tool)) {
    int number = integer_value(inv, "VORN_STANDIN_EXIT", *status);
    std::fprintf(stderr, "%s: stand-in exiting with status %d on request\n", inv.tool.c_str(), number);
    return number;
  }
  return 0;
}
