// COLLECT_VORN_OPTIONS is rebuilt before every command, because self specs
// and %< change the switches between commands.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "driver/child-env.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/prefix.h"
#include "driver/spec.h"
#include "driver/specs.h"
#include "host/host.h"

namespace {

// The text of a single-quoted word: a quote inside closes the quoting, adds
// an escaped quote and reopens it.
void append_escaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
}

// The path as the linker front end reads COLLECT_OSTREL: it undoes only
// the escapes of blanks and tabs, so a '%', '|' or '\\' of the path must
// reach it as it is.  The spec text of the same path escapes more
// (convert_white_space), because there those characters mean something.
std::string escape_blanks_and_tabs(const std::string& path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (char c : path) {
    if (c == ' ' || c == '\t') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

void xputenv(const std::string& assignment) {
  if (global_options.verbose_flag) {
    std::fputs(assignment.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) return;
  std::string name = assignment.substr(0, equals);
  std::string_view value = std::string_view(assignment).substr(equals + 1);
  // COLLECT_VORN_OPTIONS is set again before every command and seldom
  // changes; setting the environment is the dear part.
  if (std::optional<std::string> current = host::get_env(name.c_str()); current && *current == value) return;
  host::set_env(name, std::string(value));
}

std::string collect_vorn_options_value() {
  std::string value;
  bool first = true;
  for (const switch_record& sw : intake.switches) {
    // The blank goes in for a left-out switch too.
    if (!first) value += ' ';
    first = false;
    if ((sw.state & (st_suppressed | st_keep_in_collect)) == st_suppressed) continue;
    value += "'-";
    append_escaped(value, sw.text);
    value += '\'';
    for (const std::string& arg : sw.arg_words) {
      value += " '";
      append_escaped(value, arg);
      value += '\'';
    }
  }
  return value;
}

void set_collect_vorn_options() { xputenv("COLLECT_VORN_OPTIONS=" + collect_vorn_options_value()); }

void set_collect_vorn(const char* argv0) {
  std::string assignment = "COLLECT_VORN=";
  if (argv0 != nullptr) assignment += argv0;
  xputenv(assignment);
}

void set_link_time_wrapper() {
  // -c, -S and -E all stop before the link, which is the wrapper's only user.
  if (intake.have_c) return;
  std::optional<std::string> found = find_a_file(prefixes.exec_prefixes, "ostrel", access_execute, false);
  if (!found) return;
  set_static_spec_text(static_spec::ostrel, convert_white_space(*found));
  xputenv("COLLECT_OSTREL=" + escape_blanks_and_tabs(*found));
}
