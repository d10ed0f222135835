// Command execution: turns a finished argument vector into the programs of a
// pipeline, lists them under -v and -###, runs them and turns their statuses
// into the driver's result.  Owns no state.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One program of a pipeline.
struct command_entry {
  std::string program_name;             // the word the spec wrote, or the first wrapper word
  std::vector<std::string> arguments;   // the first may be the program's found path
};

// What a command line is run with; the caller fills it from its own state.
struct execute_settings {
  bool verbose = false;          // -v (-### sets it too): list the commands
  bool verbose_only = false;     // -###: list them quoted, run nothing
  bool print_help_list = false;  // --help: an empty line before each listing
  std::optional<std::string> wrapper;  // -wrapper: comma-separated words put in front
  // The found path of a program on the executable search list, or nothing.
  std::function<std::optional<std::string>(const std::string& program)> find_program;
  std::FILE* listing_stream = stderr;
  bool report_times = false;                  // -time: a "# program user system" line per program
  std::FILE* report_times_to_file = nullptr;  // -time=FILE: the open file, appended to
  std::string progname;                       // the driver's name, kept with the launcher
  std::string temp_base;                      // base of temporary names, for the launcher
};

// Counters that outlive one call.
struct execute_counters {
  int execution_count = 0;  // calls that ran, or pretended to run, their commands
  int greatest_status = 1;  // the largest non-zero exit status of any child
};

// Runs the commands of ARGBUF (separated by "|" words), all at once, joined
// by pipes, and waits for them.  0 when all exited with 0 (or nothing was
// run under -###), -1 when any exited with another status.  Does not return
// when a program cannot be started (error, status 1) or died of a signal
// (internal error).
int execute(const std::vector<std::string>& argbuf, const execute_settings& settings,
            execute_counters& counters);

// ARGBUF with the words of WRAPPER (split at runs of commas) in front.
std::vector<std::string> insert_wrapper(std::string_view wrapper, const std::vector<std::string>& argbuf);

// The programs of ARGBUF, each program word replaced by its found path when
// there is one (with a wrapper, the first program is found before the
// wrapper goes in front and the wrapper word itself is not looked up).
std::vector<command_entry> split_commands(const std::vector<std::string>& argbuf, const execute_settings& settings);

// ARG as -### prints it: bare when it is made only of letters, digits and
// "_/-.", else double-quoted with '"', '\' and '$' escaped.
std::string quote_listing_argument(std::string_view arg);

// The -v / -### listing of COMMANDS: one line per command, " |" after all but the last.
std::string format_command_listing(const std::vector<command_entry>& commands, bool quote, bool help_line);

// The -time=FILE line of one program: user and system seconds, then the
// program word and the command's arguments after the first, each quoted
// when it holds '"', '\', '$' or white space.
std::string format_time_line(const command_entry& command, double user, double system);
