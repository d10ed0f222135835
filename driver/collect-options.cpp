// COLLECT_VORN_OPTIONS is rebuilt before every command, because self specs
// and %< change the switches between commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// NAME=VALUE, echoed under -v.  COLLECT_VORN_OPTIONS is set again before
// every command and seldom changes; setting the environment is the dear part.
void put_env(const std::string& name, const std::string& value) {
  if (global_options.verbose_flag) {
    // One write for the line, as for any other line of the listing; the
    // buffer is kept for the next one.
    static std::string line;
    line.assign(name).append(1, '=').append(value).append(1, '\n');
    std::fwrite(line.data(), 1, std::strlen(line.c_str()), stderr);
  }
  if (const char* current = std::getenv(name.c_str()); current != nullptr && value == current) return;
  host::set_env(name, value);
}

}  // namespace

void xputenv(const std::string& assignment) {
  std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    if (global_options.verbose_flag) fnotice(stderr, "%s\n", assignment.c_str());
    return;
  }
  put_env(assignment.substr(0, equals), assignment.substr(equals + 1));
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

void set_collect_vorn_options() {
  static const std::string name = "COLLECT_VORN_OPTIONS";
  put_env(name, collect_vorn_options_value());
}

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
