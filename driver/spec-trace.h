// The spec trace (VORN_SPEC_TRACE): where each spec came from, why each word
// reached a command and what became of each switch.  Owns `spec_trace`.
// Off, every hook is one test of `spec_trace_enabled`; nothing here ever
// changes a command, a message or an exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct cl_decoded_option;
struct group_term;

// Read once at start-up; the hooks test it before doing anything.
extern bool spec_trace_enabled;
inline bool spec_trace_on() { return spec_trace_enabled; }

// Reads VORN_SPEC_TRACE: "-" traces to standard error, other text appends to
// that file; unset or empty, the trace stays off.
void spec_trace_start();
// Traces to OUT (left open), for tests and fuzzing; null turns the trace off.
void spec_trace_start_to(std::FILE* out);
// The switch summary, once; then the trace is off.
void spec_trace_finish();

// ---- Where specs come from ----------------------------------------------------------

// A spec file is at OFFSET of TEXT (the file read last in the store's list).
void spec_trace_file_position(std::string_view text, std::size_t offset);
// NAME was just set: from the file position when a file is being read, at
// start-up otherwise; APPENDED for a '+' body.
void spec_trace_spec_set(std::string_view name, bool appended);
void spec_trace_spec_renamed(std::string_view old_name, std::string_view new_name);

// ---- The chain of spec text now being expanded ----------------------------------------

// One link of the chain for as long as it lives.  Pushed only when the
// trace is on, so the text is never built otherwise.
class spec_trace_frame {
 public:
  spec_trace_frame() = default;
  // Inline, so a frame costs nothing when the trace is off.
  ~spec_trace_frame() {
    if (pushed_) pop();
  }
  spec_trace_frame(const spec_trace_frame&) = delete;
  spec_trace_frame& operator=(const spec_trace_frame&) = delete;

  // SEPARATOR joins the link to the one before it; SWITCH_INDEX names the
  // saved switch this link gives, -1 for none.
  void push(std::string text, const char* separator = " > ", int switch_index = -1);
  // A named spec (or the top of a command: "link_command", a compilers row).
  void push_spec(std::string_view name);

 private:
  void pop();
  bool pushed_ = false;
};

// Why a group's term made its body expand (the term matched, or a negated
// one did not).
std::string spec_trace_group_reason(const group_term& term, std::string_view atom);

// The last spec function called: its name, argument words and result; the
// next frame pushed with spec_trace_take_function expands that result.
void spec_trace_function(std::string_view name, const std::vector<std::string>& args,
                         const std::optional<std::string>& result);
std::string spec_trace_take_function();

// %< or %> at the current chain removed switch INDEX from every later command.
void spec_trace_suppressed(std::size_t index, std::string_view spec_name);

// ---- Words and commands ---------------------------------------------------------------

// The first text of the word in progress: the chain now is the word's.
void spec_trace_word_piece();
// A word went into `argbuf`.
void spec_trace_store_word();
// `argbuf` was emptied.
void spec_trace_clear_words();

// The words of a spec function's arguments are no command's: the command's
// own words are set aside while they are made.
class spec_trace_words_aside {
 public:
  spec_trace_words_aside() {
    if (spec_trace_enabled) set_aside();
  }
  ~spec_trace_words_aside() {
    if (active_) restore();
  }
  spec_trace_words_aside(const spec_trace_words_aside&) = delete;
  spec_trace_words_aside& operator=(const spec_trace_words_aside&) = delete;

 private:
  void set_aside();
  void restore();
  bool active_ = false;
  std::size_t depth_ = 0;
};

// A finished command (or pipeline), as listed or run.
void spec_trace_command(const std::vector<std::string>& argbuf);

// The D language driver dropped OPTION before the switches were saved.
void spec_trace_dropped(const cl_decoded_option& option);

// The chains of the words now in `argbuf`, in order (for tests).
std::vector<std::string> spec_trace_word_chains();
