// Escapes that report: errors that let the expansion go on, and fatal ones.
#include "spec_fixture.h"

namespace {

struct reported_case {
  const char* spec;
  // 0 when the expansion ran to its end, -1 when an error stopped it.
  int result;
  // Words collected up to the end or up to the point where the expansion stopped.
  words expected;
  // The complete error output, compared exactly, so an extra message fails the case too.
  const char* stderr_text;
};

class Reported : public SpecTest, public ::testing::WithParamInterface<reported_case> {};

// Capture surrounds the expansion alone and is closed before the checks, so that their own output
// cannot end up in the text compared.
TEST_P(Reported, Expand) {
  ::testing::internal::CaptureStderr();
  int result = do_spec_2(GetParam().spec);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(argbuf(), GetParam().expected);
  EXPECT_EQ(err, GetParam().stderr_text);
}

// An unknown option is reported and skipped, so "%@x y" still gives x and y. "%e" takes the rest
// of its line as plain text, which is why "%b" appears unexpanded in the message, and ends with -1
// before the "b" on the next line. "%n" reads its text the same way but goes on to "b". With no
// switches set, the body of "%{c:...}" is skipped together with its error.
INSTANTIATE_TEST_SUITE_P(
    Spec, Reported,
    ::testing::Values(
        reported_case{"%@x y", 0, {"x", "y"}, "vornd: error: spec failure: unrecognized spec option '@'\n"},
        reported_case{"%[", 0, {}, "vornd: error: spec failure: unrecognized spec option '['\n"},
        reported_case{"%0 %c %v", 0, {},
                      "vornd: error: spec failure: unrecognized spec option '0'\n"
                      "vornd: error: spec failure: unrecognized spec option 'c'\n"
                      "vornd: error: spec failure: unrecognized spec option 'v'\n"},
        reported_case{"%}%~", 0, {},
                      "vornd: error: spec failure: unrecognized spec option '}'\n"
                      "vornd: error: spec failure: unrecognized spec option '~'\n"},
        reported_case{"a%*b", 0, {"ab"},
                      "vornd: error: spec failure: '%*' has not been initialized by pattern match\n"},
        reported_case{"a %ewrong: %b here\nb", -1, {"a"}, "vornd: error: wrong: %b here\n"},
        reported_case{"a %e", -1, {"a"}, "vornd: error: \n"},
        reported_case{"a %nnote this\nb", 0, {"a", "b"}, "vornd: note: note this\n"},
        reported_case{"%{c:%efrom a body}", 0, {}, ""},
        reported_case{"x%{!c:%efrom a body}", -1, {"x"}, "vornd: error: from a body\n"}));

// An error that lets the expansion go on must still be remembered, since the return value does not
// show it.
TEST_F(SpecTest, ErrorsCountForTheExitStatus) {
  ::testing::internal::CaptureStderr();
  do_spec_2("%q");
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(seen_error());
}

// expand() itself checks for a result of 0, so this also shows that the missing script does not
// stop the expansion: "b" is still collected.
TEST_F(SpecTest, MissingLinkerScriptIsAnErrorAndStoresNoWord) {
  ::testing::internal::CaptureStderr();
  words got = expand("a %Tmy.ld b");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vornd: error: unable to locate default linker script 'my.ld' in the library search paths\n");
  EXPECT_EQ(got, (words{"a", "b"}));
}

// ---- Fatal ----------------------------------------------------------------------------------

struct fatal_case {
  const char* spec;
  // The start of the expected output. It is matched from the beginning but not to the end, so most
  // cases give just the first line.
  const char* message;
};

class Fatal : public SpecTest, public ::testing::WithParamInterface<fatal_case> {};

// Defines one spec that names itself and two that name each other, then runs the case in a child
// process that must exit with status 1.
TEST_P(Fatal, EndsTheRun) {
  set_spec("loop", "x %(loop)", false);
  set_spec("ping", "%(pong)", false);
  set_spec("pong", "%(ping)", false);
  EXPECT_EXIT(do_spec_2(GetParam().spec), ::testing::ExitedWithCode(1),
              "^" + literal_regex(std::string("vornd: fatal error: ") + GetParam().message));
}

// For "%(ping)" the message stops at "spec 'p", which fits both ping and pong, so the case does
// not depend on which of them reaches the nesting limit. "%W" and "abc%" also check the line that
// follows the message.
INSTANTIATE_TEST_SUITE_P(
    Spec, Fatal,
    ::testing::Values(fatal_case{"abc%", "spec 'abc%' invalid\ncompilation terminated.\n"},
                      fatal_case{"%Wx", "spec '%Wx' has invalid '%Wx'\n"},
                      // Nothing follows: no NUL byte in the message.
                      fatal_case{"%W", "spec '%W' has invalid '%W'\ncompilation terminated.\n"},
                      fatal_case{"a %x", "spec 'a %x' has invalid '%x'\n"},
                      fatal_case{"%x(a)", "spec '%x(a)' has invalid '%x('\n"},
                      fatal_case{"%x{abc", "spec '%x{abc' invalid\n"},
                      fatal_case{"%g%Ox", "spec '%g%Ox' has invalid '%0x'\n"},
                      fatal_case{"%u.s%O.", "spec '%u.s%O.' has invalid '%0.'\n"},
                      fatal_case{"%(loop)", "spec 'loop' nests more than 200 levels deep: it expands itself\n"},
                      fatal_case{"%(ping)", "spec 'p"},
                      fatal_case{"%:nope()", "unknown spec function 'nope'\n"},
                      fatal_case{"%:f(a", "malformed spec function arguments\n"},
                      fatal_case{"%:f(a(b)", "malformed spec function arguments\n"},
                      fatal_case{"%:f$()", "malformed spec function name\n"},
                      fatal_case{"%:f", "no arguments for spec function\n"},
                      fatal_case{"%{%:g(x):y}", "unknown spec function 'g'\n"}));

}  // namespace
