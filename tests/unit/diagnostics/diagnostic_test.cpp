// The reporting engine: kinds and their prefixes, counters, exit statuses,
// re-entry, the trace rules, path trimming and the driver's error routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag_test_util.h"
#include "diagnostics/diagnostic-internal.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty-print.h"

namespace {

using diag_test::bug_report_lines;
using diag_test::captured_engine;
using diag_test::fresh_engine;
using diag_test::read_all;
using ::testing::Eq;
using ::testing::ExitedWithCode;

using DiagnosticReport = captured_engine;

// Drives the reporting engine through its public calls and compares the exact text, the counters
// and the exit status. Tests that return use the captured engine, whose output goes to a temporary
// file that output() reads and replaces, so each check sees only what was written since the last
// one. Tests that end the process run in a child under EXPECT_EXIT, which matches the child's
// stderr and status and leaves the parent's engine as it was. Both kinds share global_dc, so each
// starts from a fresh engine.
TEST_F(DiagnosticReport, EachKindHasItsPrefix) {
  error("bad %s", "thing");
  EXPECT_EQ(output(), "drv: error: bad thing\n");
  // The result tells whether the warning was issued. The 0 is the option that controls it, here
  // none.
  EXPECT_TRUE(warning(0, "odd %d", 3));
  EXPECT_EQ(output(), "drv: warning: odd 3\n");
  EXPECT_TRUE(warning_at(0, 0, "odd"));
  EXPECT_EQ(output(), "drv: warning: odd\n");
  inform(0, "see %qs", "here");
  EXPECT_EQ(output(), "drv: note: see 'here'\n");
  error_at(0, "at nowhere");
  EXPECT_EQ(output(), "drv: error: at nowhere\n");
  sorry("no %<-fthing%>");
  EXPECT_EQ(output(), "drv: sorry, unimplemented: no '-fthing'\n");
}

TEST_F(DiagnosticReport, MessageNewlinesAreKeptAndOnlyTheFirstLineIsPrefixed) {
  error("first\nsecond");
  EXPECT_EQ(output(), "drv: error: first\nsecond\n");
}

TEST_F(DiagnosticReport, LongMessagesAreNeverBroken) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  // Sixty times five characters make a 300-character message; the trailing blank must survive too,
  // since the expected text is built from the same string.
  warning(0, "%s", text);
  EXPECT_EQ(output(), "drv: warning: " + text + "\n");
}

TEST_F(DiagnosticReport, CountersGrowByKind) {
  error("e");
  error("e");
  warning(0, "w");
  inform(0, "n");
  sorry("s");
  // Each kind has its own counter: a sorry does not add to the errors, although seen_error treats
  // the two alike.
  EXPECT_EQ(global_dc->kind_counts[kind_error], 2);
  EXPECT_EQ(global_dc->kind_counts[kind_warning], 1);
  EXPECT_EQ(global_dc->kind_counts[kind_note], 1);
  EXPECT_EQ(global_dc->kind_counts[kind_sorry], 1);
  EXPECT_EQ(global_dc->kind_counts[kind_fatal], 0);
  // The depth is back at zero after each finished report; a value left behind would make the next
  // report look like a re-entry.
  EXPECT_EQ(global_dc->reentry_depth, 0);
  restart();
  EXPECT_EQ(global_dc->kind_counts[kind_error], 0);
  EXPECT_EQ(global_dc->progname, "drv");
}

TEST_F(DiagnosticReport, SeenErrorOnlyAfterAnErrorOrSorry) {
  EXPECT_FALSE(seen_error());
  // Warnings and notes are repeated so that their number is also shown not to matter.
  for (int i = 0; i < 5; ++i) {
    warning(0, "w");
    inform(0, "n");
  }
  EXPECT_FALSE(seen_error());
  error("e");
  EXPECT_TRUE(seen_error());

  restart();
  EXPECT_FALSE(seen_error());
  sorry("s");
  EXPECT_TRUE(seen_error());

  // The compile loop counts failed children without a message.
  restart();
  // The counter is set directly, so this holds only while seen_error reads the counters and not a
  // flag set by error().
  global_dc->kind_counts[kind_error] = 1;
  EXPECT_TRUE(seen_error());
}

TEST_F(DiagnosticReport, PercentMShowsTheErrorNumberOfTheMomentOfIssue) {
  errno = ENOENT;
  error("open %s: %m", "f.d");
  EXPECT_EQ(output(), "drv: error: open f.d: " + xstrerror(ENOENT) + "\n");

  diagnostic_info info;
  const diag_arg args[] = {"g.d"};
  errno = EACCES;
  // The record takes errno here. The report later prints the text for EACCES although errno has
  // become ENOENT in between, so a caller can prepare a record and do other work before issuing
  // it.
  diagnostic_set_info(&info, "%s: %m", args, 0, kind_warning);
  errno = ENOENT;  // whatever happens before the report
  diagnostic_report_diagnostic(global_dc, &info);
  EXPECT_EQ(output(), "drv: warning: g.d: " + xstrerror(EACCES) + "\n");
}

TEST_F(DiagnosticReport, SetInfoFillsTheRecord) {
  diagnostic_info info;
  // The nines are put in first so that the zeros checked below prove the fields were reset and not
  // merely left alone.
  info.column_override = 9;
  info.controlling_option = 9;
  errno = EISDIR;
  diagnostic_set_info(&info, "fmt", {}, 0, kind_note);
  EXPECT_STREQ(info.message.format_text, "fmt");
  EXPECT_EQ(info.message.saved_errno, EISDIR);
  EXPECT_EQ(info.kind, kind_note);
  EXPECT_EQ(info.location, 0u);
  EXPECT_EQ(info.column_override, 0u);
  EXPECT_EQ(info.controlling_option, 0);
  EXPECT_EQ(info.extra_data, nullptr);
}

// The text of errno follows the name after a colon, and the report counts as an ordinary error:
// the call returns and seen_error turns true.
TEST_F(DiagnosticReport, PerrorWithName) {
  errno = ENOENT;
  perror_with_name("missing.o");
  EXPECT_EQ(output(), "drv: error: missing.o: " + xstrerror(ENOENT) + "\n");
  EXPECT_TRUE(seen_error());
}

TEST_F(DiagnosticReport, EachDiagnosticIsFlushed) {
  const std::string path = ::testing::TempDir() + "diag_flush_test.txt";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // A full buffer of 65536 bytes holds back a message this short, so it reaches the file only if
  // the engine flushes after the report.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
  global_dc->formatter->output.stream = file;
  warning(0, "now");
  // Reading through a second stream while the first is still open shows what has reached the file,
  // not what waits in the buffer.
  std::ifstream in(path);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "drv: warning: now\n");
  // The printer must be handed back its stream before the file is closed, or it would be left
  // pointing at a closed one.
  global_dc->formatter->output.stream = stream_;
  std::fclose(file);
  std::remove(path.c_str());
}

TEST_F(DiagnosticReport, ClassifyChangesNothing) {
  // The call answers kind_unspecified for option 12, and the warning after it is still printed as
  // a warning.
  EXPECT_EQ(diagnostic_classify_diagnostic(global_dc, 12, kind_error, 0), kind_unspecified);
  warning(0, "still a warning");
  EXPECT_EQ(output(), "drv: warning: still a warning\n");
}

TEST_F(DiagnosticReport, AContextStartsItsPrinterWhenFirstUsed) {
  // This context has had no diagnostic_initialize call. The report itself has to give it a
  // printer, which writes to stderr, hence the capture around it.
  diagnostic_context context;
  context.progname = "late";
  diagnostic_info info;
  diagnostic_set_info(&info, "early", {}, 0, kind_note);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(diagnostic_report_diagnostic(&context, &info));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "late: note: early\n");
  // The count goes to the context that reported and not to global_dc.
  EXPECT_EQ(context.kind_counts[kind_note], 1);
}

TEST(DiagnosticText, KindTextsEndWithTheSentinel) {
  // The text table has one entry more than there are kinds, so indexing it with kind_count is
  // valid and gives the sentinel. A new kind needs its text before that entry and a change to the
  // 13 below.
  EXPECT_STREQ(diagnostic_kind_text[kind_count], "must-not-happen");
  EXPECT_EQ(kind_count, 13);
  EXPECT_STREQ(diagnostic_kind_text[kind_promoted_warning], "error: ");
}

TEST(DiagnosticText, Fnotice) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  fnotice(stream, "%s-%d %%m\n", "x", 5);
  EXPECT_EQ(read_all(stream), "x-5 %m\n");
  std::fclose(stream);
}

TEST(DiagnosticText, Xstrerror) {
  EXPECT_EQ(xstrerror(ENOENT), std::strerror(ENOENT));
  // The C library has no name for a number this large, yet the caller must still get some text to
  // print.
  EXPECT_FALSE(xstrerror(123456).empty());
}

// Only whole shared directories are dropped. /src/diag.cpp and /src/diagnostic.cpp agree up to
// "/src/diag", but the result is diag.cpp, cut after the last shared separator. Leading ../ steps
// are dropped even where the two paths have different numbers of them, and a path that shares
// nothing comes back whole.
TEST(DiagnosticText, TrimFilename) {
  const struct {
    const char* file;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"/src/diagnostics/pretty-print.cpp", "/src/diagnostics/diagnostic.cpp", "pretty-print.cpp"},
      {"/src/driver/vorn.cpp", "/src/diagnostics/diagnostic.cpp", "driver/vorn.cpp"},
      {"/src/diag.cpp", "/src/diagnostic.cpp", "diag.cpp"},
      {"../driver/vorn.cpp", "../../diagnostics/diagnostic.cpp", "driver/vorn.cpp"},
      {"..\\diagnostics\\intl.cpp", "../diagnostics/diagnostic.cpp", "diagnostics\\intl.cpp"},
      {"c:\\src\\driver\\vorn.cpp", "c:\\src\\diagnostics\\diagnostic.cpp", "driver\\vorn.cpp"},
      {"other.cpp", "/src/diagnostic.cpp", "other.cpp"},
      {"", "/src/diagnostic.cpp", ""},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(trim_filename_relative_to(c.file, c.reference), c.expected) << c.file;
  // This file and the engine share the tree's root.
  EXPECT_STREQ(trim_filename(__FILE__), "tests/unit/diagnostics/diagnostic_test.cpp");
}

// ---- Trace rules -----------------------------------------------------------

std::string trace(const std::vector<trace_frame>& frames, int* printed) {
  // Runs the printer on a temporary stream and returns the text, with the number of frames printed
  // left in printed.
  std::FILE* stream = std::tmpfile();
  *printed = print_trace_frames(stream, frames);
  std::string text = read_all(stream);
  std::fclose(stream);
  return text;
}

TEST(TraceFrames, Rules) {
  int printed = 0;
  EXPECT_EQ(trace({}, &printed), "");
  EXPECT_EQ(printed, 0);

  const std::vector<trace_frame> frames = {
      {0x10, "report", "/src/diagnostics/diagnostic.cpp", 5},   // engine frame before any printed: skipped
      {0x11, nullptr, nullptr, 0},                               // nothing known: skipped
      {0x12, "check_thing", "/src/driver/vorn.cpp", 120},
      {0x13, nullptr, "/src/diagnostics/diagnostic.cpp", 7},    // after the first: kept
      {0x14, "helper", nullptr, 3},
      {0x15, "mainly", "/src/x.cpp", 1},                         // not a stop name
      {0x16, "main(int, char**)", "/src/driver/main.cpp", 9},    // stops the walk
      {0x17, "after_main", "/src/x.cpp", 2},
  };
  EXPECT_EQ(trace(frames, &printed),
            "0x12 check_thing\n\t/src/driver/vorn.cpp:120\n"
            "0x13 ???\n\t/src/diagnostics/diagnostic.cpp:7\n"
            "0x14 helper\n\t???:3\n"
            "0x15 mainly\n\t/src/x.cpp:1\n");
  EXPECT_EQ(printed, 4);

  // A stop name matches with or without a parameter list, so compile_file(tree) stops the walk
  // while mainly above did not. The stopping frame is not printed itself.
  for (const char* stop : {"main", "toplev_main", "execute_one_pass", "compile_file(tree)"}) {
    EXPECT_EQ(trace({{0x1, stop, "f.cpp", 1}}, &printed), "") << stop;
    EXPECT_EQ(printed, 0);
  }
}

TEST(TraceFrames, AtMostTwentyFrames) {
  // The number of frames must stay above max_trace_frames, or the limit would not be reached and
  // the test would prove nothing.
  std::vector<trace_frame> frames(25, trace_frame{0xab, "f", "f.cpp", 1});
  int printed = 0;
  const std::string text = trace(frames, &printed);
  EXPECT_EQ(printed, max_trace_frames);
  std::string expected;
  for (int i = 0; i < max_trace_frames; ++i) expected += "0xab f\n\tf.cpp:1\n";
  EXPECT_EQ(text, expected);
}

TEST(TraceFrames, ErrorsOfTheWalker) {
  // The error number selects the form: -1 prints nothing, 0 the message alone, and a positive
  // number adds the system's text for it.
  const struct {
    int errnum;
    std::string expected;
  } cases[] = {
      {-1, ""},
      {0, "no walker\n"},
      {ENOENT, "no walker: " + xstrerror(ENOENT) + "\n"},
  };
  for (const auto& c : cases) {
    std::FILE* stream = std::tmpfile();
    print_trace_error(stream, "no walker", c.errnum);
    EXPECT_EQ(read_all(stream), c.expected);
    std::fclose(stream);
  }
}

// This is why bug_report_lines has no trace in it; a host that yielded frames would change the
// expected text of the internal errors below.
TEST(TraceFrames, TheHostYieldsNone) { EXPECT_TRUE(walk_stack(2).empty()); }

// ---- Ending the process ----------------------------------------------------

class DiagnosticDeathTest : public ::testing::Test {
 protected:
  // The printer is left on stderr, because that is the stream EXPECT_EXIT compares; a captured
  // engine would hide the text from it.
  void SetUp() override { fresh_engine(); }
};

// The full text of an internal error on a fresh engine: prefix, message, then the closing bug
// report lines.
std::string ice(const std::string& message) {
  return "drv: internal compiler error: " + message + "\n" + bug_report_lines();
}

TEST_F(DiagnosticDeathTest, FatalErrorTerminatesWithOne) {
  EXPECT_EXIT(fatal_error("cannot go on: %s", "x"), ExitedWithCode(1),
              Eq("drv: fatal error: cannot go on: x\ncompilation terminated.\n"));
}

TEST_F(DiagnosticDeathTest, InternalErrorPrintsTheBugLinesAndExitsWithFour) {
  EXPECT_EXIT(internal_error("broken %d", 7), ExitedWithCode(4), Eq(ice("broken 7")));
}

// A warning does not make seen_error true, so the internal error is still printed in full.
TEST_F(DiagnosticDeathTest, InternalErrorAfterAWarningIsStillReported) {
  EXPECT_EXIT(
      {
        warning(0, "w");
        internal_error("broken");
      },
      ExitedWithCode(4), Eq("drv: warning: w\n" + ice("broken")));
}

// After an error or a sorry, an internal error is put down to the earlier trouble: its own message
// and the bug report lines are replaced by one line, but the status stays 4.
TEST_F(DiagnosticDeathTest, InternalErrorAfterAnErrorBailsOut) {
  EXPECT_EXIT(
      {
        error("first");
        internal_error("second");
      },
      ExitedWithCode(4), Eq("drv: error: first\ndrv:0: confused by earlier errors, bailing out\n"));
  EXPECT_EXIT(
      {
        sorry("first");
        fancy_abort("x.cpp", 1, "f");
      },
      ExitedWithCode(4), Eq("drv: sorry, unimplemented: first\ndrv:0: confused by earlier errors, bailing out\n"));
  // The raised counter is enough on its own, even though no earlier message was printed.
  EXPECT_EXIT(
      {
        global_dc->kind_counts[kind_error] = 1;
        internal_error("second");
      },
      ExitedWithCode(4), Eq("drv:0: confused by earlier errors, bailing out\n"));
}

int checked_value = 2;
// The constant is the line number of the function directly below. Nothing, not even a comment, may
// come between the two lines, or the expected position no longer matches the one the assertion
// reports.
const int checked_function_line = __LINE__ + 1;
void checked_function() { vorn_assert(checked_value == 3); }

TEST_F(DiagnosticDeathTest, FancyAbortNamesFunctionFileAndLine) {
  // The path given is the full __FILE__, but the message shows it from the root of the source
  // tree, as trim_filename leaves it.
  EXPECT_EXIT(fancy_abort(__FILE__, 120, "handle_thing"), ExitedWithCode(4),
              Eq(ice("in handle_thing, at tests/unit/diagnostics/diagnostic_test.cpp:120")));
  EXPECT_EXIT(checked_function(), ExitedWithCode(4),
              Eq(ice("in checked_function, at tests/unit/diagnostics/diagnostic_test.cpp:" +
                     std::to_string(checked_function_line))));
}

// A directive hook that issues a second diagnostic while the first is formatted.
bool hook_reporting_error(pretty_printer*, text_info*, std::string_view, int, bool, bool, bool) {
  // This runs while the outer report is still in progress, which makes it a re-entry.
  error("nested");
  return true;
}
bool hook_reporting_internal_error(pretty_printer*, text_info*, std::string_view, int, bool, bool, bool) {
  // No return statement is needed, since internal_error does not come back.
  internal_error("found while formatting");
}

// The printer does not know %Z and passes it to the hook, whose error() finds a report already
// under way. The engine then gives up with a fixed text that has no "drv: " prefix, and neither
// the outer nor the nested message appears.
TEST_F(DiagnosticDeathTest, ReentryIsAnErrorRecursion) {
  EXPECT_EXIT(
      {
        global_dc->formatter->directive_hook = hook_reporting_error;
        warning(0, "outer %Z");
      },
      ExitedWithCode(4), Eq("Internal compiler error: Error reporting routines re-entered.\n" + bug_report_lines()));
}

// An internal error gets one level of nesting, so a fault found while formatting is still named.
// The unfinished outer message is dropped.
TEST_F(DiagnosticDeathTest, OneInternalErrorWhileReportingIsStillReported) {
  EXPECT_EXIT(
      {
        global_dc->formatter->directive_hook = hook_reporting_internal_error;
        warning(0, "outer %Z");
      },
      ExitedWithCode(4), Eq(ice("found while formatting")));
  // Nor is an error being formatted taken for an earlier error.
  EXPECT_EXIT(
      {
        global_dc->formatter->directive_hook = hook_reporting_internal_error;
        error("outer %Z");
      },
      ExitedWithCode(4), Eq(ice("found while formatting")));
}

bool hook_reporting_two_internal_errors(pretty_printer*, text_info*, std::string_view, int, bool, bool, bool) {
  // The message has a %Z of its own, so formatting it calls this hook again and raises a second
  // internal error inside the first.
  internal_error("first %Z");
}

TEST_F(DiagnosticDeathTest, ASecondNestedInternalErrorIsARecursion) {
  EXPECT_EXIT(
      {
        global_dc->formatter->directive_hook = hook_reporting_two_internal_errors;
        warning(0, "outer %Z");
      },
      ExitedWithCode(4), Eq("Internal compiler error: Error reporting routines re-entered.\n" + bug_report_lines()));
}

void print_cleanup() { std::fputs("exit handler ran\n", stderr); }
// Unlike print_cleanup, this goes through the engine, so it needs the engine to be usable while
// the process is exiting.
void report_from_exit_handler() { error("cannot remove %s", "t.o"); }

// Both endings leave through exit, so registered handlers run, and they run after the message is
// out. The handlers are registered in the child and do not stay behind in the test program.
TEST_F(DiagnosticDeathTest, ExitHandlersRun) {
  EXPECT_EXIT(
      {
        std::atexit(print_cleanup);
        fatal_error("stop");
      },
      ExitedWithCode(1), Eq("drv: fatal error: stop\ncompilation terminated.\nexit handler ran\n"));
  EXPECT_EXIT(
      {
        std::atexit(print_cleanup);
        internal_error("stop");
      },
      ExitedWithCode(4), Eq(ice("stop") + "exit handler ran\n"));
}

// The fatal error must have ended its report before exit is called. Otherwise the handler's
// error() would count as a re-entry, and the status would be 4 and not 1.
TEST_F(DiagnosticDeathTest, AnExitHandlerMayReportAfterAFatalError) {
  EXPECT_EXIT(
      {
        std::atexit(report_from_exit_handler);
        fatal_error("stop");
      },
      ExitedWithCode(1), Eq("drv: fatal error: stop\ncompilation terminated.\ndrv: error: cannot remove t.o\n"));
}

void delete_temps_marker() { std::fputs("temporaries deleted\n", stderr); }

// The message comes first and the hook second. The prefix is that of a plain error and no
// "compilation terminated." line follows, unlike fatal_error. With no hook set, as in the second
// half, the process simply exits with 1.
TEST_F(DiagnosticDeathTest, PfatalWithNameDeletesTemporariesAndExitsWithOne) {
  EXPECT_EXIT(
      {
        set_delete_temp_files_hook(delete_temps_marker);
        errno = ENOENT;
        pfatal_with_name("gone.s");
      },
      ExitedWithCode(1), Eq("drv: error: gone.s: " + xstrerror(ENOENT) + "\ntemporaries deleted\n"));
  EXPECT_EXIT(
      {
        errno = EACCES;
        pfatal_with_name("locked.s");
      },
      ExitedWithCode(1), Eq("drv: error: locked.s: " + xstrerror(EACCES) + "\n"));
}

// A pedwarn has a prefix, so its text is printed before the engine rejects the kind. kind_count is
// one past the last kind and is rejected before anything is printed. The function name and line
// number in the engine are left open, so that edits there do not break the match.
TEST_F(DiagnosticDeathTest, KindsThatAreNeverIssuedAreInternalErrors) {
  EXPECT_EXIT(
      {
        diagnostic_info info;
        diagnostic_set_info(&info, "odd", {}, 0, kind_pedwarn);
        diagnostic_report_diagnostic(global_dc, &info);
      },
      ExitedWithCode(4),
      ::testing::AllOf(::testing::StartsWith("drv: pedwarn: odd\ndrv: internal compiler error: in "),
                       ::testing::HasSubstr(", at diagnostic.cpp:"), ::testing::EndsWith(bug_report_lines())));
  EXPECT_EXIT(
      {
        diagnostic_info info;
        diagnostic_set_info(&info, "odd", {}, 0, static_cast<diagnostic_t>(kind_count));
        diagnostic_report_diagnostic(global_dc, &info);
      },
      ExitedWithCode(4),
      ::testing::AllOf(::testing::StartsWith("drv: internal compiler error: in "),
                       ::testing::HasSubstr(", at diagnostic.cpp:"), ::testing::EndsWith(bug_report_lines())));
}

}  // namespace
