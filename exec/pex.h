// Process launching: starts the programs of one pipeline joined by pipes,
// then waits for them and hands back their statuses and run times.  Owns the
// launcher of each pipeline (`pex_pipeline`), which its caller holds.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/process.h"

using child_times = host::child_times;

// Launcher flags.
inline constexpr int launch_record_times = 1;
inline constexpr int launch_use_pipes = 2;

// Run flags of pex_run.
inline constexpr int run_last = 1;                     // the pipeline's last program
inline constexpr int run_search = host::exec_search_path;  // look for the program along PATH

// One pipeline, from pex_init to pex_free.
struct pex_pipeline {
  int launch_flags = 0;
  std::string program_label;  // the driver's name
  std::string temp_base;      // base of temporary names; pipes need none
  int next_input = 0;         // what the next program reads; -1 once the last one started
  std::vector<host::child_handle> child_handles;  // one per started program, in start order
  bool collected = false;     // statuses (and times) below are filled
  std::vector<int> statuses;
  std::vector<child_times> times;  // filled only with launch_record_times
  int waited_count = 0;
  bool wait_failed = false;        // some wait failed; its status reads as 0
  const host::process_backend* backend = nullptr;
};

// A new launcher with no children, reading the driver's standard input.
// BACKEND defaults to the host's.
std::unique_ptr<pex_pipeline> pex_init(int flags, std::string program_label, std::string temp_base,
                                       const host::process_backend* backend = nullptr);

// Starts EXECUTABLE with ARGV as the next program of the pipeline: it reads
// the previous program's output (or the driver's standard input), writes a
// new pipe (with run_last: the driver's standard output) and the driver's
// standard error.  Gives null, or a fixed text naming what failed with
// ERROR_NUMBER set (0 when the text stands alone).
const char* pex_run(pex_pipeline& px, int flags, const std::string& executable, const std::vector<std::string>& argv,
                    int& error_number);

// The status words of the first STATUSES.size() programs, waiting for them
// in start order; places beyond the programs started get 0.  1, or 0 when a
// wait failed (the other children are still waited for).
int pex_get_status(pex_pipeline& px, std::span<int> statuses);

// Their run times likewise; 0 also when the launcher records no times.
int pex_get_times(pex_pipeline& px, std::span<child_times> times);

// Waits for every child not yet waited for, closes the pending pipe end and
// releases the launcher.
void pex_free(std::unique_ptr<pex_pipeline> px);

// Reading a status word.
inline bool status_exited(int status) { return (status & 0xFF) == 0; }
inline bool status_signalled(int status) { return (status & 0xFF) != 0 && (status & 0xFF) != 0x7F; }
inline int status_exit_code(int status) { return (status >> 8) & 0xFF; }
inline int status_signal(int status) { return status & 0x7F; }

// PROGRAM run with ARGV in the caller's place: its standard input and error
// the caller's, its output OUT (closed here if the program does not start).
// The status word, or nullopt with FAILURE_TEXT saying what failed.
std::optional<int> run_tool(const std::string& program, const std::vector<std::string>& argv, int out,
                            std::string& failure_text);

// The exit status a tool's status word hands on: its exit code; a tool
// killed by a signal takes the caller with it (the same signal, raised).
int pass_status_on(int status);
