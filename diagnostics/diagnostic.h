// The reporting engine: every error, warning, note, fatal and internal error
// of the program goes through here.  Owns the one diagnostic context.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

struct pretty_printer;

// One argument of a diagnostic format.  Arguments are passed typed, so a
// directive that does not fit its argument, or a missing argument, is caught
// as an internal error instead of reading garbage.
struct diag_arg {
  enum class kind : unsigned char { signed_int, unsigned_int, string, pointer };
  kind k;
  union {
    std::int64_t s;
    std::uint64_t u;
    const void* p;
  };
  const char* str = nullptr;  // kind::string: text (may be null)
  std::size_t len = 0;        // kind::string: its length

  template <class T>
    requires(std::is_integral_v<T> && std::is_signed_v<T>)
  diag_arg(T v) : k(kind::signed_int), s(v) {}
  template <class T>
    requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
  diag_arg(T v) : k(kind::unsigned_int), u(v) {}
  diag_arg(bool v) : k(kind::signed_int), s(v ? 1 : 0) {}
  diag_arg(const char* v) : k(kind::string), p(v), str(v), len(v ? std::char_traits<char>::length(v) : 0) {}
  diag_arg(char* v) : diag_arg(static_cast<const char*>(v)) {}
  diag_arg(const std::string& v) : k(kind::string), p(v.data()), str(v.data()), len(v.size()) {}
  diag_arg(std::string_view v) : k(kind::string), p(v.data()), str(v.data()), len(v.size()) {}
  diag_arg(const void* v) : k(kind::pointer), p(v) {}
};

using diag_args = std::span<const diag_arg>;

// The message of one diagnostic, handed to the formatter.
struct text_info {
  const char* format_text = nullptr;
  diag_args arg_list;
  std::size_t next_arg = 0;  // arguments consumed so far, in order
  int saved_errno = 0;
  unsigned* location_ref = nullptr;
  void** extra_data_ref = nullptr;
};

enum diagnostic_t : int {
#define DEFINE_DIAGNOSTIC_KIND(name, text, colour, action) name,
#include "diagnostics/diagnostic.def"
#undef DEFINE_DIAGNOSTIC_KIND
  kind_count
};

extern const char* const diagnostic_kind_text[kind_count + 1];

struct diagnostic_info {
  text_info message;
  unsigned location = 0;
  unsigned column_override = 0;
  void* extra_data = nullptr;
  diagnostic_t kind = kind_unspecified;
  int controlling_option = 0;
};

// Releases the formatter that a context owns; defined beside the engine so
// this header needs no complete pretty_printer.
struct pretty_printer_deleter {
  void operator()(pretty_printer* pp) const;
};

// Hook through which pfatal_with_name deletes the temporary files; the
// driver's temporary-file registry installs it.
using delete_temp_files_hook = void (*)();

// Test-only: what ends the process instead of exit.  A fuzz target installs
// one that throws, so one bad input ends one call, not the whole run.  It
// must not return; unset, the engine calls exit.
using exit_hook = void (*)(int status);

struct diagnostic_context {
  pretty_printer* formatter = nullptr;  // owned through owned_formatter
  int kind_counts[kind_count] = {};
  int reentry_depth = 0;
  // The name every diagnostic starts with; set by the driver's entry.
  // diagnostic_initialize leaves it alone.
  std::string progname;

  std::unique_ptr<pretty_printer, pretty_printer_deleter> owned_formatter;
  // Kind of the outermost report in progress, so an internal error raised
  // while that report is formatted is not blamed on it.
  diagnostic_t kind_in_progress = kind_unspecified;
  // Set once the engine has called exit: a report made by an exit handler
  // that must end the process again cannot call exit a second time.
  bool exiting = false;
  // Left alone by diagnostic_initialize, like progname.
  delete_temp_files_hook delete_temp_files = nullptr;
  exit_hook exit_instead = nullptr;  // also left alone
};

extern diagnostic_context global_diagnostic_context;
extern diagnostic_context* global_dc;

// Location of every diagnostic of this program: it keeps no line table.
inline constexpr unsigned input_location = 0;

void diagnostic_initialize(diagnostic_context* context, int n_opts);
void diagnostic_set_info(diagnostic_info* info, const char* format, diag_args args, unsigned location,
                         diagnostic_t kind);
bool diagnostic_report_diagnostic(diagnostic_context* context, diagnostic_info* info);
diagnostic_t diagnostic_classify_diagnostic(diagnostic_context* context, int option, diagnostic_t kind,
                                            unsigned location);

// The non-template workers behind the reporting calls below.
void verror_at(unsigned location, const char* format, diag_args args);
bool vwarning_at(unsigned location, int option, const char* format, diag_args args);
void vinform(unsigned location, const char* format, diag_args args);
void vsorry(const char* format, diag_args args);
[[noreturn]] void vfatal_error(const char* format, diag_args args);
[[noreturn]] void vinternal_error(const char* format, diag_args args);

template <class... A>
void error(const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  verror_at(input_location, format, diag_args(list, sizeof...(A)));
}
template <class... A>
void error_at(unsigned location, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  verror_at(location, format, diag_args(list, sizeof...(A)));
}
template <class... A>
bool warning(int option, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  return vwarning_at(input_location, option, format, diag_args(list, sizeof...(A)));
}
template <class... A>
bool warning_at(unsigned location, int option, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  return vwarning_at(location, option, format, diag_args(list, sizeof...(A)));
}
template <class... A>
void inform(unsigned location, const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  vinform(location, format, diag_args(list, sizeof...(A)));
}
template <class... A>
void sorry(const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  vsorry(format, diag_args(list, sizeof...(A)));
}
template <class... A>
[[noreturn]] void fatal_error(const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  vfatal_error(format, diag_args(list, sizeof...(A)));
}
template <class... A>
[[noreturn]] void internal_error(const char* format, const A&... args) {
  const diag_arg list[] = {diag_arg(args)..., diag_arg(0)};
  vinternal_error(format, diag_args(list, sizeof...(A)));
}

// FILE relative to the deepest directory it shares with the engine's own
// source; a pointer into FILE.
const char* trim_filename(const char* file);

// The assertion-failure routine behind every internal consistency check.
[[noreturn]] void fancy_abort(const char* file, int line, const char* function);
#define vorn_assert(expr) ((expr) ? (void)0 : fancy_abort(__FILE__, __LINE__, __func__))
#define vorn_unreachable() fancy_abort(__FILE__, __LINE__, __func__)

// Plain text with the standard library's printf conventions: no prefix, no
// counting, no diagnostic directives.
void fnotice(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool seen_error();

// Error "NAME: <system error text>".
void perror_with_name(const char* name);
// The same, then delete the temporary files and exit with status 1.
[[noreturn]] void pfatal_with_name(const char* name);

void set_delete_temp_files_hook(delete_temp_files_hook hook);

// Ends the process with STATUS: standard error flushed, then the exit hook
// when one is set, else exit (so the exit handlers run).  Fatal and internal
// errors end this way, and so does anything else that stops the run.
[[noreturn]] void exit_program(int status);
void set_exit_hook(exit_hook hook);

// The system's text for an error number ("undocumented error #N" when it has none).
std::string xstrerror(int errnum);
