// Running real command lines: statuses, pipelines, failures to start, dying
// children and the -time reports.  The programs are the host's own small
// tools, looked up along PATH as a program missing from the search list is.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "exec/execute.h"
#include "host/process.h"

namespace {

using words = std::vector<std::string>;

execute_settings plain_settings() {
  execute_settings settings;
  settings.progname = "vornd";
  return settings;
}

std::string read_all(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(Run, ExitStatusesBecomeTheResult) {
  execute_settings settings = plain_settings();
  execute_counters counters;
  EXPECT_EQ(execute({"true"}, settings, counters), 0);
  EXPECT_EQ(counters.greatest_status, 1);
  EXPECT_EQ(execute({"false"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 1);
  EXPECT_EQ(execute({"sh", "-c", "exit 5"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 5);
  // The greatest status only grows.
  EXPECT_EQ(execute({"sh", "-c", "exit 2"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 5);
  EXPECT_EQ(counters.execution_count, 4);
}

TEST(Run, PipelineCarriesDataAndEveryReaderSeesTheEnd) {
  execute_settings settings = plain_settings();
  execute_counters counters;
  // The middle stage only ends when its input ends: a pipe end left open in
  // the driver would hang the test here.
  EXPECT_EQ(execute({"sh", "-c", "echo hello; echo world", "|", "cat", "|", "sh", "-c",
                     "read a; read b; test \"$a $b\" = 'hello world' || exit 9; cat >/dev/null; exit 0"},
                    settings, counters),
            0);
  EXPECT_EQ(execute({"echo", "x", "|", "sh", "-c", "cat >/dev/null; exit 4"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 4);
  EXPECT_EQ(counters.execution_count, 2);  // one per command line, not per program
}

TEST(Run, FoundProgramRunsByItsPathWithoutSearch) {
  execute_settings settings = plain_settings();
  // "brek" is not on PATH: only its found path makes it runnable.
  settings.find_program = [](const std::string& program) -> std::optional<std::string> {
    if (program == "brek") return std::string("/bin/sh");
    return std::nullopt;
  };
  execute_counters counters;
  EXPECT_EQ(execute({"brek", "-c", "exit 3"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 3);
}

TEST(Run, WrapperWordIsSearchedAlongPath) {
  execute_settings settings = plain_settings();
  settings.wrapper = "sh,-c,exit 6";
  execute_counters counters;
  EXPECT_EQ(execute({"never-run", "x"}, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, 6);
}

TEST(RunDeath, MissingProgramIsReportedWhenStarted) {
  execute_settings settings = plain_settings();
  execute_counters counters;
  EXPECT_EXIT(execute({"vorn-no-such-program", "x"}, settings, counters), ::testing::ExitedWithCode(1),
              "error: execvp: No such file or directory\n");
  // A path from the search list is run as it is, without any search.
  settings.find_program = [](const std::string&) -> std::optional<std::string> {
    return std::string("/nonexistent/dir/tool");
  };
  EXPECT_EXIT(execute({"tool"}, settings, counters), ::testing::ExitedWithCode(1),
              "error: execv: No such file or directory\n");
}

TEST(RunDeath, ChildKilledBySignalIsAnInternalError) {
  execute_settings settings = plain_settings();
  execute_counters counters;
  EXPECT_EXIT(execute({"sh", "-c", "kill -SEGV $$"}, settings, counters), ::testing::ExitedWithCode(4),
              "internal compiler error: Segmentation fault \\(program sh\\)\n");
  EXPECT_EXIT(execute({"sh", "-c", "kill -KILL $$"}, settings, counters), ::testing::ExitedWithCode(4),
              "internal compiler error: Signal 9 \\(program sh\\)\n");
}

// Stands for the tools of a pipeline: "upstream", "middle" and "downstream"
// all run the shell, so each command says how it ends.
execute_settings pipeline_settings() {
  execute_settings settings = plain_settings();
  settings.find_program = [](const std::string&) -> std::optional<std::string> { return std::string("/bin/sh"); };
  return settings;
}

struct cut_off_case {
  words command;
  int greatest_status;
};

class CutOff : public ::testing::TestWithParam<cut_off_case> {};

// A member killed by a broken pipe with a failure after it: the failure's
// status decides, and nothing is reported as a crash.
TEST_P(CutOff, LaterFailureDecides) {
  execute_settings settings = pipeline_settings();
  execute_counters counters;
  EXPECT_EQ(execute(GetParam().command, settings, counters), -1);
  EXPECT_EQ(counters.greatest_status, GetParam().greatest_status);
}

INSTANTIATE_TEST_SUITE_P(
    Exec, CutOff,
    ::testing::Values(
        cut_off_case{{"upstream", "-c", "kill -PIPE $$", "|", "downstream", "-c", "exit 2"}, 2},
        // A real broken pipe: the reader is gone before the writer writes.
        cut_off_case{{"upstream", "-c", "sleep 0.2; echo lost", "|", "downstream", "-c", "exit 3"}, 3},
        // Each member cut off by the one after it.
        cut_off_case{{"upstream", "-c", "kill -PIPE $$", "|", "middle", "-c", "kill -PIPE $$", "|", "downstream",
                      "-c", "exit 5"},
                     5},
        // The failure need not be the very next member.
        cut_off_case{{"upstream", "-c", "kill -PIPE $$", "|", "middle", "-c", "cat >/dev/null", "|", "downstream",
                      "-c", "exit 6"},
                     6}));

TEST(RunDeath, BrokenPipeWithNoFailureAfterItIsAnInternalError) {
  execute_settings settings = pipeline_settings();
  execute_counters counters;
  EXPECT_EXIT(execute({"upstream", "-c", "kill -PIPE $$", "|", "downstream", "-c", "cat >/dev/null"}, settings,
                      counters),
              ::testing::ExitedWithCode(4), "internal compiler error: Signal 13 \\(program upstream\\)\n");
  // The last member has no member after it to excuse it.
  EXPECT_EXIT(execute({"upstream", "-c", "exit 2", "|", "downstream", "-c", "kill -PIPE $$"}, settings, counters),
              ::testing::ExitedWithCode(4), "internal compiler error: Signal 13 \\(program downstream\\)\n");
  // A later member that crashed is the one reported.
  EXPECT_EXIT(execute({"upstream", "-c", "kill -PIPE $$", "|", "downstream", "-c", "kill -SEGV $$"}, settings,
                      counters),
              ::testing::ExitedWithCode(4), "internal compiler error: Segmentation fault \\(program downstream\\)\n");
}

TEST(Run, TimeFileGetsOneLinePerProgram) {
  execute_settings settings = plain_settings();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  settings.report_times_to_file = file;
  execute_counters counters;
  // Enough work that the host measures some time.
  const std::string busy = "i=0; while [ $i -lt 30000 ]; do i=$((i+1)); done";
  EXPECT_EQ(execute({"sh", "-c", busy, "|", "cat"}, settings, counters), 0);
  std::string text = read_all(file);
  std::fclose(file);
  EXPECT_TRUE(::testing::internal::RE::PartialMatch(
      text, ::testing::internal::RE("^[0-9.e-]+ [0-9.e-]+ sh -c \"i=0; while \\[ \\\\\\$i -lt 30000 \\]; do "
                                    "i=\\\\\\$\\(\\(i\\+1\\)\\); done\"\n")))
      << text;
}

TEST(TimeLine, QuotesWhatAShellWouldSplit) {
  command_entry command{"brek", {"/opt/tc/brek", "plain", "a b", "x$y", "q\"", "back\\", "t\tab", ""}};
  EXPECT_EQ(format_time_line(command, 0.5, 0.25),
            "0.5 0.25 brek plain \"a b\" \"x\\$y\" \"q\\\"\" \"back\\\\\" \"t\tab\" \n");
}

struct signal_case {
  int sig;
  const char* text;
};

class SignalText : public ::testing::TestWithParam<signal_case> {};

TEST_P(SignalText, Named) { EXPECT_EQ(host::strsignal(GetParam().sig), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Exec, SignalText,
                         ::testing::Values(signal_case{2, "Interrupt"}, signal_case{4, "Illegal instruction"},
                                           signal_case{8, "Arithmetic exception"},
                                           signal_case{11, "Segmentation fault"}, signal_case{15, "Terminated"},
                                           signal_case{9, "Signal 9"}, signal_case{0, "Signal 0"},
                                           signal_case{64, "Signal 64"}, signal_case{1000, "Signal 1000"},
                                           signal_case{-3, "Signal -3"}));

}  // namespace
