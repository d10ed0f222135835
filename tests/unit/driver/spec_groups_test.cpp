// Conditional groups against a table of saved switches.
#include "spec_fixture.h"

namespace {

// The text is kept without its leading dash, so "c" comes back in the output as "-c". Each entry
// of args comes back as a word of its own: {"o", {"out"}} gives "-o" and "out", not "-oout".
struct saved {
  const char* text;
  words args;
};

// The order of switches is part of the case, because a later switch can override an earlier one
// and given switches come out in this order. An empty expected list means the group expands to
// nothing, which is a normal result and not an error.
struct group_case {
  std::vector<saved> switches;
  const char* spec;
  words expected;
};

class Groups : public SpecTest, public ::testing::WithParamInterface<group_case> {};

// Every switch has to be saved before expand runs, since the groups look only at what is already
// stored. Comparing whole word lists checks the word breaks and the order as well as the text.
TEST_P(Groups, Expand) {
  for (const saved& sw : GetParam().switches) add_switch(sw.text, sw.args);
  EXPECT_EQ(expand(GetParam().spec), GetParam().expected);
}

// In "%{O2:x} %{O*}" the first group tests O2 by its full name, finds the later O0 and rejects it;
// the mark lasts, so the second group gives only -O0. "%{O*}" alone makes no such test and gives
// both. A starred body runs once per matching switch, so a1 and a2 with "[%*]" give [1] and [2].
// "%.d" replaces what follows the last dot of the file name, or adds a suffix if there is none:
// dir.x/a becomes dir.x/a.dwo because the dot in the directory does not count.
INSTANTIATE_TEST_SUITE_P(
    Spec, Groups,
    ::testing::Values(
        // Giving switches.
        group_case{{{"c", {}}}, "%{c}", {"-c"}},
        group_case{{{"o", {"out"}}}, "x %{o} y", {"x", "-o", "out", "y"}},
        group_case{{{"a", {}}, {"b", {}}, {"c", {}}}, "%{c&a}", {"-a", "-c"}},  // command-line order
        group_case{{{"I", {"inc"}}, {"Idir", {}}, {"J", {}}}, "%{I*&J*}", {"-I", "inc", "-Idir", "-J"}},
        group_case{{{"v", {}}}, "%{ v & w }", {"-v"}},
        group_case{{{"a", {}}}, "%{b}", {}},
        // Later contrary switches win.
        group_case{{{"flto", {}}, {"fno-lto", {}}}, "%{flto} %{fno-lto}", {"-fno-lto"}},
        group_case{{{"fno-lto", {}}, {"flto", {}}}, "%{flto} %{fno-lto}", {"-flto"}},
        group_case{{{"Wall", {}}, {"Wno-all", {}}}, "%{Wall:yes}", {}},
        group_case{{{"mthumb", {}}, {"mno-thumb", {}}, {"mthumb", {}}}, "%{mthumb:yes}", {"yes"}},
        group_case{{{"O2", {}}, {"O0", {}}}, "%{O*}", {"-O2", "-O0"}},  // one letter: no override test
        group_case{{{"O2", {}}, {"O0", {}}}, "%{O2:x} %{O*}", {"-O0"}},
        group_case{{{"g", {}}, {"g0", {}}}, "%{g*}", {"-g", "-g0"}},
        // Disjunctions and negation.
        group_case{{{"b", {}}}, "%{a|b:x}", {"x"}},
        group_case{{}, "%{a|b:x}", {}},
        group_case{{}, "%{!a:x}", {"x"}},
        group_case{{{"a", {}}}, "%{!a:x}", {}},
        group_case{{{"a", {}}}, "%{!b|!a:x}", {"x"}},
        group_case{{{"ab", {}}}, "%{a:x}", {}},  // an unstarred atom is exact
        group_case{{{"ab", {}}}, "%{a*:x}", {"x"}},
        group_case{{{"c", {}}}, "%{c:x y  }z", {"x", "yz"}},  // trailing blanks of a body are cut
        // N-way choices.
        group_case{{{"b", {}}}, "%{a:1;b:2;:3}", {"2"}},
        group_case{{{"a", {}}, {"b", {}}}, "%{a:1;b:2;:3}", {"1"}},
        group_case{{}, "%{a:1;b:2;:3}", {"3"}},
        group_case{{{"b", {}}}, "%{a:1;!b:2}", {}},
        group_case{{}, "%{a:1;  :3}", {"3"}},
        group_case{{{"a", {}}}, "%{a:1;:3}", {"1"}},
        group_case{{{"b", {}}}, "%{a:1;c|b:2;:3}", {"2"}},
        // Nesting.
        group_case{{{"v", {}}}, "%{v:%{!V:-V}}", {"-V"}},
        group_case{{{"v", {}}, {"V", {}}}, "%{v:%{!V:-V}}", {}},
        group_case{{{"x", {}}}, "%{x:{%{x:in}}}", {"{in}"}},
        // Starred bodies.
        group_case{{{"fuse-ld=kesh", {}}}, "%{fuse-ld=*:-fuse-ld=%*}", {"-fuse-ld=kesh"}},
        group_case{{{"a1", {}}, {"a2", {}}}, "%{a*:[%*]}", {"[1]", "[2]"}},
        group_case{{{"Wl,x", {}}, {"Wa,y", {}}}, "%{Wl,*:%*}", {"x"}},
        group_case{{{"o", {"out/a.o"}}}, "%{o*:%.d%*}", {"out/a.d"}},
        group_case{{{"o", {"out/a"}}}, "%{o*:%.d%*}", {"out/a.d"}},
        group_case{{{"o", {"dir.x/a"}}}, "%{o*:%.dwo%*}", {"dir.x/a.dwo"}},
        group_case{{{"o", {"a.b.c"}}}, "%{o*:-MT %.o%*}", {"-MT", "a.b.o"}},
        group_case{{{"mcpu=generic-armv7-a", {}}},
                   "%{mcpu=generic-*:-march=%*;   :%{march=*:-march=%*}}",
                   {"-march=armv7-a"}},
        group_case{{{"march=armv6", {}}}, "%{mcpu=generic-*:-march=%*;   :%{march=*:-march=%*}}", {"-march=armv6"}},
        group_case{{{"mcpu=cortex-m3", {}}}, "%{mcpu=generic-*:-march=%*;   :%{march=*:-march=%*}}", {}},
        // -D and -U with a separate macro word.
        group_case{{{"D", {"FOO"}}}, "%{DFOO:a}", {"a"}},
        group_case{{{"DFOO", {}}}, "%{DFOO:a}", {"a"}},
        group_case{{{"D", {"FOOD"}}}, "%{DFOO:a}", {}},
        group_case{{{"D", {"FOOD"}}}, "%{DFOO*:a}", {"a"}},
        group_case{{{"U", {"BAR"}}}, "%{UBAR:a} %{DBAR:b}", {"a"}},
        // Suppressed switches are not live.
        group_case{{{"foo", {}}}, "%<foo %{!foo:yes} %{foo}", {"yes"}},
        group_case{{{"MD", {}}, {"MF", {"d"}}}, "%<M* %{M*}", {}}));

// Both expansions work on the same stored switches, so the second one sees the marks that the
// first left behind.
TEST_F(SpecTest, OverriddenSwitchIsRecordedAndAccepted) {
  add_switch("O2");
  add_switch("O0");
  EXPECT_EQ(expand("%{O2:x}"), (words{}));
  EXPECT_EQ(intake.switches[0].state, st_rejected);
  // Being rejected and being accepted are separate marks: a switch that loses to a later one still
  // counts as accepted, although it produced no output.
  EXPECT_TRUE(intake.switches[0].accepted);
  EXPECT_EQ(intake.switches[1].state, 0) << "not tested";
  // The one-letter prefix makes no override test of its own; O2 is missing here only because the
  // earlier group already rejected it.
  EXPECT_EQ(expand("%{O*}"), (words{"-O0"}));
  EXPECT_TRUE(intake.switches[1].accepted);
}

// Both switches are saved with false as the last argument, and losing to a later switch does not
// turn accepted on. Index 1 stays live because nothing after it contradicts it.
TEST_F(SpecTest, OverriddenUnknownSwitchIsNotAccepted) {
  add_switch("fbogus", {}, false);
  add_switch("fno-bogus", {}, false);
  EXPECT_FALSE(check_live_switch(0, -1));
  EXPECT_FALSE(intake.switches[0].accepted);
  EXPECT_TRUE(check_live_switch(1, -1));
}

// The second argument is the length of the matched prefix. With 1 the switch is reported live and
// its state stays 0, so the later call with 2 can still run the test and reject it. Swapping the
// two calls would break the check for state 0.
TEST_F(SpecTest, OnePrefixLetterRecordsNothing) {
  add_switch("fa");
  add_switch("fno-a");
  EXPECT_TRUE(check_live_switch(0, 1));
  EXPECT_EQ(intake.switches[0].state, 0);
  EXPECT_FALSE(check_live_switch(0, 2));
  EXPECT_EQ(intake.switches[0].state, st_rejected);
}

// The flag plays the part of the star in an atom: false wants the whole switch text, true accepts
// a leading part of it.
TEST_F(SpecTest, SwitchMatcherForOtherStages) {
  add_switch("fno-use-linker-plugin");
  EXPECT_TRUE(switch_matches("fno-use-linker-plugin", false));
  EXPECT_FALSE(switch_matches("fno-use-linker", false));
  EXPECT_TRUE(switch_matches("fno-use-linker", true));
}

// Atoms with a dot look at the end of the input name, while atoms with a comma look at match_key.
// The two fields can therefore disagree, as with a.dd and @d, where "%{.d:yes}" fails but
// "%{,d:yes}" matches.
struct suffix_case {
  const char* input;
  const char* match_key;
  const char* spec;
  words expected;
};

class InputTests : public SpecTest, public ::testing::WithParamInterface<suffix_case> {};

// The context holds only the address of compiler, so that local must stay in scope until expand
// returns.
TEST_P(InputTests, Expand) {
  compiler_entry compiler{".x", "spec", nullptr, 0};
  compiler.match_key = GetParam().match_key;
  set_input(GetParam().input);
  spec_ctx.input_file_compiler = &compiler;
  EXPECT_EQ(expand(GetParam().spec), GetParam().expected);
}

// The dot counts: neither a.dd nor plain a matches .d. On a.s the negated atom in "%{!.s:c;:s}"
// fails and the default branch gives s. Both kinds of atom can share one disjunction, as in
// "%{.c|,assembler:as}", where the second one matches.
INSTANTIATE_TEST_SUITE_P(Spec, InputTests,
                         ::testing::Values(suffix_case{"a.d", "@d", "%{.d:yes}", {"yes"}},
                                           suffix_case{"a.dd", "@d", "%{.d:yes}", {}},
                                           suffix_case{"a", "@d", "%{.d:yes}", {}},
                                           suffix_case{"a.dd", "@d", "%{,d:yes}", {"yes"}},
                                           suffix_case{"a.d", "@c", "%{,d:yes}", {}},
                                           suffix_case{"a.d", "", "%{,d:yes;:no}", {"no"}},
                                           suffix_case{"a.s", "@assembler", "%{!.s:c;:s}", {"s"}},
                                           suffix_case{"a.s", "@assembler", "%{.c|,assembler:as}", {"as"}}));

// No input is set here, so the suffix atom just fails and the default branch is taken.
TEST_F(SpecTest, NoInputMatchesNoSuffix) { EXPECT_EQ(expand("%{.d:yes;:no}"), (words{"no"})); }

// Giving a switch marks it accepted but does not use it up, so a second group that names it gives
// it again.
TEST_F(SpecTest, SwitchGivenTwiceWhenNamedTwice) {
  add_switch("c");
  EXPECT_EQ(expand("%{c} %{c}"), (words{"-c", "-c"}));
  EXPECT_TRUE(intake.switches[0].accepted);
}

// The word built inside the %W group stands apart from the text in front of it, and only that word
// is registered for removal on failure. The file is created after the expansion, so registering
// does not depend on its existence.
TEST_F(SpecTest, TrackedWordGroupRegistersItsLastWordForFailure) {
  add_switch("o", {"out.gch"});
  EXPECT_EQ(expand("--output-pch=%W{o*:%*}"), (words{"--output-pch=", "out.gch"}));
  touch("out.gch");
  // Ordinary cleanup comes first to show that the file is not on that list; only the failure queue
  // removes it.
  delete_temp_files();
  EXPECT_TRUE(exists("out.gch"));
  delete_failure_queue();
  EXPECT_FALSE(exists("out.gch"));
}

// The d set by "%.d" turns a.o into a.d and must not outlive that group. If it did, the second
// group would give b.d in place of b.x.
TEST_F(SpecTest, SubstitutedSuffixIsClearedAfterEachSwitch) {
  add_switch("o", {"a.o"});
  add_switch("MF", {"b.x"});
  EXPECT_EQ(expand("%{o*:%.d%*} %{MF*}"), (words{"a.d", "-MF", "b.x"}));
}

// ---- Malformed groups --------------------------------------------------------------

struct bad_group {
  const char* spec;
  // Holds only the part that varies; the test adds the program prefix and the closing line. The
  // quoted group text starts after the opening "%{" and, in the "is invalid at" messages, runs to
  // the end of the spec.
  const char* message;
};

class BadGroups : public SpecTest, public ::testing::WithParamInterface<bad_group> {};

// The expansion ends the process, so it runs in a child and the test itself survives. The specs
// are full of characters such as * and |, hence the literal match. Saving "a" lets some groups
// match and reach their bodies.
TEST_P(BadGroups, AreFatal) {
  add_switch("a");
  EXPECT_EXIT(expand(GetParam().spec), ::testing::ExitedWithCode(1),
              literal_regex(std::string("vornd: fatal error: ") + GetParam().message + "\ncompilation terminated.\n"));
}

// "&" joins switches to be given and allows no body, while "|", "!", "." and "," need one. The
// default branch must be last, so "c" after ":y;" is refused. "%*" needs a star on every
// alternative: "%{a*|b:%*}" fails even though a matches. Bodies are checked even when their branch
// is not taken, as with "%{b:%*  }", whose message also shows that trailing blanks are cut first.
INSTANTIATE_TEST_SUITE_P(
    Spec, BadGroups,
    ::testing::Values(bad_group{"%{a&b:x}", "braced spec 'a&b:x}' is invalid at ':'"},
                      bad_group{"%{!a}", "braced spec '!a}' is invalid at '}'"},
                      bad_group{"%{.d}", "braced spec '.d}' is invalid at '}'"},
                      bad_group{"%{,d&a}", "braced spec ',d&a}' is invalid at '&'"},
                      bad_group{"%{a|b&c}", "braced spec 'a|b&c}' is invalid at '&'"},
                      bad_group{"%{a:x;b}", "braced spec 'a:x;b}' is invalid at '}'"},
                      bad_group{"%{a&b|c:x}", "braced spec 'a&b|c:x}' is invalid at '|'"},
                      bad_group{"%{:x}", "braced spec ':x}' is invalid at ':'"},
                      bad_group{"%{b:x;a|:y}", "braced spec 'b:x;a|:y}' is invalid at ':'"},
                      bad_group{"%{b:x;|c:y}", "braced spec 'b:x;|c:y}' is invalid at '|'"},
                      bad_group{"%{b:x;!:y}", "braced spec 'b:x;!:y}' is invalid at ':'"},
                      bad_group{"%{b:x;*:y}", "braced spec 'b:x;*:y}' is invalid at ':'"},
                      bad_group{"%{b:x;:y;c:z}", "braced spec 'b:x;:y;c:z}' is invalid at 'c'"},
                      bad_group{"%{.d*:x}", "braced spec '.d*:x}' is invalid at ':'"},
                      bad_group{"%{,d*|a:x}", "braced spec ',d*|a:x}' is invalid at '|'"},
                      bad_group{"%{a$}", "braced spec 'a$}' is invalid at '$'"},
                      bad_group{"%{a:x", "braced spec body 'x' is invalid"},
                      bad_group{"%{a:{x}", "braced spec body '{x}' is invalid"},
                      bad_group{"%{a:%*}", "braced spec body '%*' is invalid"},
                      bad_group{"%{a*|b:%*}", "braced spec body '%*' is invalid"},
                      bad_group{"%{b:%*  }", "braced spec body '%*' is invalid"}));

}  // namespace
