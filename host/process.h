// Starting and waiting for child processes: the back-end operation table that
// the launcher drives, one table per host.  Owns no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A started child as the back end knows it (a process id or a process
// handle); negative values never name a child.
using child_handle = std::intptr_t;

// Run time of one child.  Hosts that do not measure it leave every field 0.
struct child_times {
  std::uint32_t user_seconds = 0;
  std::uint32_t user_microseconds = 0;
  std::uint32_t system_seconds = 0;
  std::uint32_t system_microseconds = 0;
};

// Run flags the back end reads (the launcher's own flags carry the same bits).
inline constexpr int exec_search_path = 2;  // look for the program along PATH

// Why an operation failed: a fixed text naming what failed, and the error
// number (0 when the text stands alone).
struct process_failure {
  const char* message = nullptr;
  int error_number = 0;
};

// The operations of one back end.  Descriptors are the host runtime's small
// integers; 0, 1 and 2 are the driver's own standard streams.
struct process_backend {
  // Starts EXECUTABLE with ARGV (ARGV[0] is what the child sees as its name),
  // its standard input, output and error on IN, OUT and ERR, never keeping
  // CHILD_MUST_NOT_KEEP (-1 when there is none).  On success the back end
  // closes IN unless 0, OUT unless 1 and ERR unless 2, so a pipe end lives
  // on only in the child.  On failure it closes none of them, and gives a
  // negative handle with FAILURE filled.
  child_handle (*exec_child)(int flags, const std::string& executable, const std::vector<std::string>& argv,
                             int in, int out, int err, int child_must_not_keep, process_failure& failure);
  // Closes a descriptor; 0, or -1 with errno set.
  int (*close)(int fd);
  // Waits for CHILD to end and gives its status word (low 8 bits: the signal
  // that ended it, 0x7F for neither ended nor signalled; bits 8 to 15: its
  // exit status when the low bits are 0); fills TIMES when it is not null.
  // 0, or -1 with FAILURE filled.
  int (*wait)(child_handle child, int& status, child_times* times, process_failure& failure);
  // Makes a pipe whose ends children do not inherit; 0, or -1 with errno set.
  int (*pipe)(int fds[2], bool binary);
};

// The back end of the host this binary runs on.
const process_backend& process_funcs();

// From the driver's interrupt and termination handler: ends every child the
// back end started and has not yet waited for, and reaps it, so no tool
// writes a file after the driver deleted its temporaries.  Each is sent SIG,
// given two seconds to end, then killed.  Async-signal-safe.  On Windows the
// children of the console got its event by themselves: they are given the
// two seconds, then their job object (which holds whatever they started
// too) is terminated.
void stop_running_children(int sig);

// Whether SIG is the signal of a write into a pipe whose reader had ended
// (SIGPIPE): in a pipeline, the usual end of a member whose successor
// failed.  The Windows back end never reports one.
#if defined(_WIN32)
inline bool ended_by_broken_pipe(int) { return false; }
#else
bool ended_by_broken_pipe(int sig);
#endif

// The file that starting PROGRAM with exec_search_path would run: PROGRAM
// itself when it has a directory part, else the first match along PATH by
// the host's rules; nullopt when there is none.
std::optional<std::string> find_program_on_path(const std::string& program);

// The text for signal number SIG in a report about a child that it ended:
// the host's names for the signals a tool dies of, "Signal N" for the rest.
std::string strsignal(int sig);

// The status word the Windows back end makes of a process exit code.  The
// runtime's abort ends a program with exit code 3, so that code reads as the
// abort signal (22); every other code keeps only its low byte as the exit
// status, except that a failure whose low byte is 0 (256, 512, ...) must not
// read as success: it becomes exit status 1.  Pure, so both hosts can check it.
constexpr int status_word_from_exit_code(std::uint32_t code) {
  if (code == 3) return 22;
  const std::uint32_t low = code & 0xFFu;
  return static_cast<int>((low == 0 && code != 0 ? 1u : low) << 8);
}

}  // namespace host
