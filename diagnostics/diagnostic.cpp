// The reporting engine.  Every diagnostic is formatted by the context's
// printer, prefixed with the program name and its kind, ended with a newline
// and flushed at once, so it lands in order with plain notices.  Fatal and
// internal errors end the process through exit, so the exit handlers (which
// delete the temporary files) still run.
#include "diagnostics/diagnostic.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostic-color.h"
#include "diagnostics/diagnostic-internal.h"
#include "diagnostics/pretty-print.h"
#include "vorn/config.h"

// Each v* entry point fills a diagnostic_info on its own stack and hands it to
// diagnostic_report_diagnostic, which guards against re-entry, counts the kind, formats, prefixes
// and prints the text, then runs the kind's action. They share the context behind global_dc: a
// reentry_depth above zero means a report is under way, and the counters feed seen_error and the
// bail-out after earlier errors. Paths that end the process go through end_process, which zeroes
// that depth first. fnotice writes past the printer, so it also works in the middle of a report.
diagnostic_context global_diagnostic_context;
diagnostic_context* global_dc = &global_diagnostic_context;

// This table, kind_colour and kind_action expand the same .def list, so one kind value indexes all
// three. Only this one has an extra entry, at index kind_count.
const char* const diagnostic_kind_text[kind_count + 1] = {
#define DEFINE_DIAGNOSTIC_KIND(name, text, colour, action) text,
#include "diagnostics/diagnostic.def"
#undef DEFINE_DIAGNOSTIC_KIND
    "must-not-happen"};

namespace {

enum class after_output { go_on, terminate, ice, invalid };

// A null entry means the kind word gets no colour texts; diagnostic_build_prefix tests for it.
constexpr const char* kind_colour[kind_count] = {
#define DEFINE_DIAGNOSTIC_KIND(name, text, colour, action) colour,
#include "diagnostics/diagnostic.def"
#undef DEFINE_DIAGNOSTIC_KIND
};

constexpr after_output kind_action[kind_count] = {
#define DEFINE_DIAGNOSTIC_KIND(name, text, colour, action) after_output::action,
#include "diagnostics/diagnostic.def"
#undef DEFINE_DIAGNOSTIC_KIND
};

constexpr int fatal_exit_status = 1;
constexpr int ice_exit_status = 4;

constexpr const char* bt_stop[] = {"main", "toplev_main", "execute_one_pass", "compile_file"};

// Takes both slash styles, so "a/b\c.cpp" gives "c.cpp"; a path that ends in a separator gives an
// empty string. The result points into PATH.
const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// Matches a whole name, with or without a parameter list: "main" and "main(int, char**)" stop the
// trace, "main_loop" does not.
bool is_stop_function(const char* function) {
  for (const char* stop : bt_stop) {
    const std::size_t len = std::strlen(stop);
    if (std::strncmp(function, stop, len) == 0 && (function[len] == '\0' || function[len] == '(')) return true;
  }
  return false;
}

// Ends the process once the report is complete.  The report no longer counts
// as in progress, so an exit handler may still report a problem of its own;
// a second ending from inside the exit handlers cannot call exit again.
[[noreturn]] void end_process(diagnostic_context* context, int status) {
  // Needed for the std::_Exit path below, which need not flush stdio buffers.
  std::fflush(stderr);
  context->reentry_depth = 0;
  // A hook that throws leaves the engine ready for the next report.
  if (context->exit_instead != nullptr) {
    context->kind_in_progress = kind_unspecified;
    // A hook that returns instead of throwing falls through to the real exit below.
    context->exit_instead(status);
  }
  if (context->exiting) std::_Exit(status);
  context->exiting = true;
  std::exit(status);
}

// Ends the line a report was building, if it left one.
void end_pending_line(pretty_printer* pp) {
  // With nothing pending no newline is written, so no blank line appears; text that already ends
  // in a newline is only flushed.
  const std::string& text = pp->output.text_store;
  if (text.empty()) return;
  if (text.back() != '\n') pp_newline(pp);
  pp_flush(pp);
}

[[noreturn]] void internal_error_action(diagnostic_context* context) {
  const int frames = print_trace_frames(stderr, walk_stack(2));
  fnotice(stderr, "Please submit a full bug report,\nwith preprocessed source if appropriate.\n");
  if (frames > 0) fnotice(stderr, "Please include the complete backtrace with any bug report.\n");
  // The URL is printed by its length, so it needs no terminating null; the precision argument must
  // be an int, hence the cast.
  fnotice(stderr, "See %.*s for instructions.\n", static_cast<int>(vorn_config::bug_report_url.size()),
          vorn_config::bug_report_url.data());
  end_process(context, ice_exit_status);
}

// Uses fnotice rather than another diagnostic, because a new report from here would itself count
// as a recursion. The half-built message is dropped and its line ended first, so the notice starts
// on a line of its own.
[[noreturn]] void error_recursion(diagnostic_context* context) {
  if (context->reentry_depth <= 2) {
    pp_abandon_format(context->formatter);
    end_pending_line(context->formatter);
  }
  fnotice(stderr, "Internal compiler error: Error reporting routines re-entered.\n");
  internal_error_action(context);
}

// For progname "vornd" without colour the prefix is "vornd: " followed by the kind's text. Nothing
// is added after that text, so any separator before the message has to be part of the table entry.
std::string diagnostic_build_prefix(const diagnostic_context* context, const diagnostic_info* info) {
  // kind_colour has no entry at kind_count, so that value must be refused even though
  // diagnostic_kind_text has one.
  vorn_assert(info->kind >= 0 && info->kind < kind_count);
  const bool colour = context->formatter->use_colour;
  const char* kind_start = "";
  const char* kind_stop = "";
  if (kind_colour[info->kind] != nullptr) {
    kind_start = colorize_start(colour, kind_colour[info->kind]);
    kind_stop = colorize_stop(colour);
  }
  std::string prefix;
  prefix.reserve(context->progname.size() + 40);
  prefix += colorize_start(colour, "locus");
  prefix += context->progname;
  prefix += ':';
  prefix += colorize_stop(colour);
  prefix += ' ';
  prefix += kind_start;
  prefix += diagnostic_kind_text[info->kind];
  prefix += kind_stop;
  return prefix;
}

// Returns only for go_on. The terminate and ice cases need no break because the functions they
// call never return.
void diagnostic_action_after_output(diagnostic_context* context, diagnostic_t kind) {
  switch (kind_action[kind]) {
    case after_output::go_on:
      return;
    case after_output::terminate:
      fnotice(stderr, "compilation terminated.\n");
      end_process(context, fatal_exit_status);
    case after_output::ice:
      internal_error_action(context);
    case after_output::invalid:
      break;
  }
  vorn_unreachable();
}

}  // namespace

void pretty_printer_deleter::operator()(pretty_printer* pp) const { std::default_delete<pretty_printer>()(pp); }

// Replaces the printer, so a formatter pointer taken earlier is dead after a second call. The
// program name and both hooks are left alone and survive initialization.
void diagnostic_initialize(diagnostic_context* context, int n_opts) {
  // No option ever has its diagnostics reclassified here, so the per-option
  // table that N_OPTS would size is not kept.
  (void)n_opts;
  context->owned_formatter.reset(std::make_unique<pretty_printer>(nullptr, 0).release());
  context->formatter = context->owned_formatter.get();
  for (int& count : context->kind_counts) count = 0;
  context->reentry_depth = 0;
  context->kind_in_progress = kind_unspecified;
  context->exiting = false;
}

void diagnostic_set_info(diagnostic_info* info, const char* format, diag_args args, unsigned location,
                         diagnostic_t kind) {
  info->message = text_info{};
  // Saved before any formatting, which may make calls that change errno.
  info->message.saved_errno = errno;
  info->message.format_text = format;
  info->message.arg_list = args;
  info->location = location;
  info->column_override = 0;
  info->extra_data = nullptr;
  info->kind = kind;
  info->controlling_option = 0;
}

bool diagnostic_report_diagnostic(diagnostic_context* context, diagnostic_info* info) {
  // Lets a report work before anyone has initialized the context.
  if (context->formatter == nullptr) diagnostic_initialize(context, 0);
  pretty_printer* pp = context->formatter;
  // Checked before the kind indexes the counters.
  vorn_assert(info->kind >= 0 && info->kind < kind_count);

  if (context->reentry_depth > 0) {
    // An internal error found while a diagnostic was being reported is still
    // reported, once; anything else is a recursion.
    if (info->kind == kind_internal && context->reentry_depth == 1) {
      pp_abandon_format(pp);
      end_pending_line(pp);
    } else {
      error_recursion(context);
    }
  }
  // Only the outermost report records its kind, so an internal error nested inside it can still
  // see below what it interrupted.
  if (++context->reentry_depth == 1) context->kind_in_progress = info->kind;

  if (info->kind == kind_internal) {
    // Example: the first error fails while being formatted. It was already counted, so earlier is
    // 1, drops to 0, and the internal error is reported in full. Had another error been shown
    // before it, earlier would go from 2 to 1 and the run would bail out with status 4, without
    // printing the internal error's own message.
    int earlier = context->kind_counts[kind_error] + context->kind_counts[kind_sorry];
    // The report this one interrupts was counted but never shown.
    if (context->reentry_depth > 1 &&
        (context->kind_in_progress == kind_error || context->kind_in_progress == kind_sorry))
      --earlier;
    if (earlier > 0) {
      fnotice(stderr, "%s:%d: confused by earlier errors, bailing out\n", context->progname.c_str(), 0);
      end_process(context, ice_exit_status);
    }
  }

  // Counted before formatting, which is why an interrupted error has to be subtracted above.
  ++context->kind_counts[info->kind];
  // The message points back into INFO, so INFO must stay alive until the text is out.
  info->message.location_ref = &info->location;
  info->message.extra_data_ref = &info->extra_data;
  info->extra_data = nullptr;

  pp_format(pp, &info->message);

  // A newline still owed from earlier output goes out before the prefix is set, so that it ends
  // the old line and not this one.
  if (pp->newline_pending) {
    pp_newline(pp);
    pp->newline_pending = false;
  }
  const std::string prefix = diagnostic_build_prefix(context, info);
  pp_set_prefix(pp, prefix.c_str());
  pp_output_formatted_text(pp);
  pp_destroy_prefix(pp);
  pp_newline_and_flush(pp);

  // Does not come back for kinds that end the process; end_process then resets the depth in place
  // of the decrement below.
  diagnostic_action_after_output(context, info->kind);

  info->extra_data = nullptr;
  --context->reentry_depth;
  return true;
}

diagnostic_t diagnostic_classify_diagnostic(diagnostic_context* context, int option, diagnostic_t kind,
                                            unsigned location) {
  // Created with no options, the context keeps no per-option kinds.
  (void)context;
  (void)option;
  (void)kind;
  (void)location;
  return kind_unspecified;
}

void verror_at(unsigned location, const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, location, kind_error);
  diagnostic_report_diagnostic(global_dc, &info);
}

bool vwarning_at(unsigned location, int option, const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, location, kind_warning);
  // Must follow diagnostic_set_info, which clears this field.
  info.controlling_option = option;
  return diagnostic_report_diagnostic(global_dc, &info);
}

void vinform(unsigned location, const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, location, kind_note);
  diagnostic_report_diagnostic(global_dc, &info);
}

void vsorry(const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, input_location, kind_sorry);
  diagnostic_report_diagnostic(global_dc, &info);
}

void vfatal_error(const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, input_location, kind_fatal);
  diagnostic_report_diagnostic(global_dc, &info);
  end_process(global_dc, fatal_exit_status);  // not reached: the report exits
}

void vinternal_error(const char* format, diag_args args) {
  diagnostic_info info;
  diagnostic_set_info(&info, format, args, input_location, kind_internal);
  diagnostic_report_diagnostic(global_dc, &info);
  end_process(global_dc, ice_exit_status);  // not reached: the report exits
}

// Skips leading "../" parts in both paths, walks over their common start, then backs up to just
// after a separator so no name is cut. "src/driver/spec.cpp" against
// "src/diagnostics/diagnostic.cpp" agrees up to "src/d" and gives "driver/spec.cpp". Identical
// paths give the bare file name. The result points into FILE, and neither argument may be null.
const char* trim_filename_relative_to(const char* file, const char* reference) {
  const char* p = file;
  const char* q = reference;
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  while (p[0] == '.' && p[1] == '.' && separator(p[2])) p += 3;
  while (q[0] == '.' && q[1] == '.' && separator(q[2])) q += 3;
  while (*p != '\0' && *p == *q) ++p, ++q;
  while (p > file && !separator(p[-1])) --p;
  return p;
}

const char* trim_filename(const char* file) { return trim_filename_relative_to(file, __FILE__); }

void fancy_abort(const char* file, int line, const char* function) {
  internal_error("in %s, at %s:%d", function, trim_filename(file ? file : ""), line);
}

// Adds no prefix or newline and does not touch the counters; the caller's format must bring its
// own line end.
void fnotice(std::FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stream, format, ap);
  va_end(ap);
}

bool seen_error() { return global_dc->kind_counts[kind_error] > 0 || global_dc->kind_counts[kind_sorry] > 0; }

// %m stands for the system's error text, so errno must still hold the failed call's value on
// entry.
void perror_with_name(const char* name) { error("%s: %m", name); }

void pfatal_with_name(const char* name) {
  perror_with_name(name);
  // Run explicitly, so the files go even if end_process leaves through std::_Exit, which runs no
  // exit handlers.
  if (global_dc->delete_temp_files != nullptr) global_dc->delete_temp_files();
  end_process(global_dc, fatal_exit_status);
}

void set_delete_temp_files_hook(delete_temp_files_hook hook) { global_dc->delete_temp_files = hook; }

// Goes through end_process, so an installed exit hook sees this status too.
void exit_program(int status) { end_process(global_dc, status); }

void set_exit_hook(exit_hook hook) { global_dc->exit_instead = hook; }

// Returns a copy, since strerror may reuse its buffer on the next call.
std::string xstrerror(int errnum) {
  const char* text = std::strerror(errnum);
  if (text != nullptr && *text != '\0') return text;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "undocumented error #%d", errnum);
  return buffer;
}

// Frames with neither name known are skipped, and a stop function ends the trace without being
// printed. For frames from diagnostic.cpp, spec.cpp and main, only the second is printed and the
// result is 1.
int print_trace_frames(std::FILE* out, std::span<const trace_frame> frames) {
  // Frames inside the engine itself say nothing about the fault.
  const char* const engine_source = base_name(__FILE__);
  int printed = 0;
  for (const trace_frame& frame : frames) {
    if (frame.function == nullptr && frame.file == nullptr) continue;
    // Only leading engine frames are dropped; once a frame has been printed, later ones from this
    // source are kept.
    if (printed == 0 && frame.file != nullptr && std::strcmp(base_name(frame.file), engine_source) == 0) continue;
    if (printed >= max_trace_frames) break;
    // Names come as the walker gives them: no demangler is built in.
    if (frame.function != nullptr && is_stop_function(frame.function)) break;
    std::fprintf(out, "0x%" PRIxPTR " %s\n\t%s:%d\n", frame.pc, frame.function ? frame.function : "???",
                 frame.file ? frame.file : "???", frame.line);
    ++printed;
  }
  return printed;
}

// Zero prints MESSAGE alone on its line, and a positive number adds ": " and the system text.
void print_trace_error(std::FILE* out, const char* message, int errnum) {
  if (errnum < 0) return;
  const std::string system_text = errnum == 0 ? std::string() : xstrerror(errnum);
  std::fprintf(out, "%s%s%s\n", message, errnum == 0 ? "" : ": ", system_text.c_str());
}

std::span<const trace_frame> walk_stack(int skip) {
  (void)skip;
  // With an empty span print_trace_frames returns 0, so internal_error_action leaves out its
  // request for the backtrace.
  return {};
}
