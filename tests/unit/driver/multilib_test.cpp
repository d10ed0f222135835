// Multilib selection: the built-in description, the choice for sets of
// target switches, the -print-multi-lib list and malformed descriptions.
#include "spec_fixture.h"

namespace {

using dirs = std::optional<std::string>;

// Checks how the driver picks a library directory from the target switches and how it lists the
// available builds. A test replaces some of the static spec texts, adds switches, calls
// set_multilib_dir or multilib_info, and reads the returned text or the global multilibs record.
// Texts and switches have to be in place before the first query, because that query fixes which
// switches are in effect. The parameterised suites derive from this fixture, so their rows start
// from the built-in texts and override only the ones they name.
class MultilibTest : public SpecTest {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    init_multilib_specs();
  }

  static void add_switches(const words& texts) {
    for (const std::string& text : texts) add_switch(text);
  }
};

TEST_F(MultilibTest, BuiltInTexts) {
  // An entry is a path, a blank and its conditions, ended by a semicolon; "!" asks that the switch
  // is not in effect. In the matches text below, each pair maps a switch as given to the one it
  // counts as, so -mcpu=mpcore counts as march=armv6k.
  EXPECT_EQ(static_spec_text(static_spec::multilib),
            ". !mthumb !march=armv6k !mfloat-abi=hard;thumb mthumb !march=armv6k !mfloat-abi=hard;"
            "armv6k/fpu !mthumb march=armv6k mfloat-abi=hard;");
  EXPECT_EQ(static_spec_text(static_spec::multilib_matches),
            "mtune=mpcore march=armv6k;mcpu=mpcore march=armv6k;mthumb mthumb;march=armv6k march=armv6k;"
            "mfloat-abi=hard mfloat-abi=hard;");
  EXPECT_EQ(static_spec_text(static_spec::multilib_exclusions), "");
  EXPECT_EQ(static_spec_text(static_spec::multilib_reuse), "");
  EXPECT_EQ(static_spec_text(static_spec::multilib_defaults),
            "marm mlittle-endian mfloat-abi=soft mno-thumb-interwork fno-leading-underscore");
  EXPECT_EQ(static_spec_text(static_spec::multilib_options), "mthumb march=armv6k mfloat-abi=hard");
  EXPECT_EQ(static_spec_text(static_spec::multilib_extra), "");
  // The store shows the texts under their spec names once it is set up.
  init_spec();
  EXPECT_EQ(*lookup_spec_text("multilib_defaults"), static_spec_text(static_spec::multilib_defaults));
}

// An empty optional means that no subdirectory was chosen, which is also the outcome when the bare
// "." entry matches.
struct choice_case {
  words switches;
  dirs multilib_dir;
  dirs multilib_os_dir;
};

class BuiltInChoice : public MultilibTest, public ::testing::WithParamInterface<choice_case> {};

TEST_P(BuiltInChoice, Dirs) {
  add_switches(GetParam().switches);
  set_multilib_dir();
  EXPECT_EQ(multilibs.multilib_dir, GetParam().multilib_dir);
  EXPECT_EQ(multilibs.multilib_os_dir, GetParam().multilib_os_dir);
  EXPECT_EQ(multilibs.multiarch_dir, std::nullopt);
  // %M expands to the OS directory, or to "." when there is none, so the default build gives
  // "-L.".
  EXPECT_EQ(expand("-L%M"), words{"-L" + GetParam().multilib_os_dir.value_or(".")});
}

// With mcpu=mpcore and mfloat-abi=hard, the first switch counts as march=armv6k, so the armv6k/fpu
// entry holds. march=armv6k alone fits no entry: "." and "thumb" refuse it, and armv6k/fpu also
// needs mfloat-abi=hard. Adding mthumb to that pair rules out armv6k/fpu as well. No match is not
// an error; the directories just stay unset.
INSTANTIATE_TEST_SUITE_P(
    Spec, BuiltInChoice,
    ::testing::Values(
        choice_case{{}, std::nullopt, std::nullopt}, choice_case{{"mthumb"}, "thumb", "thumb"},
        choice_case{{"mcpu=mpcore", "mfloat-abi=hard"}, "armv6k/fpu", "armv6k/fpu"},
        choice_case{{"mtune=mpcore", "mfloat-abi=hard"}, "armv6k/fpu", "armv6k/fpu"},
        choice_case{{"march=armv6k", "mfloat-abi=hard"}, "armv6k/fpu", "armv6k/fpu"},
        choice_case{{"march=armv6k"}, std::nullopt, std::nullopt},
        choice_case{{"mthumb", "march=armv6k", "mfloat-abi=hard"}, std::nullopt, std::nullopt},
        // Defaults never rule anything out.
        choice_case{{"marm", "mthumb"}, "thumb", "thumb"},
        choice_case{{"mfloat-abi=soft", "mlittle-endian"}, std::nullopt, std::nullopt},
        // Switches without a match entry do not count.
        choice_case{{"mcpu=cortex-a7", "mfloat-abi=softfp"}, std::nullopt, std::nullopt}));

TEST_F(MultilibTest, SuppressedSwitchDoesNotCount) {
  add_switch("mthumb");
  // The self spec deletes the switch after it was saved. Were it still counted, the result would
  // be "thumb".
  do_self_spec("%<mthumb");
  set_multilib_dir();
  EXPECT_EQ(multilibs.multilib_dir, std::nullopt);
}

TEST_F(MultilibTest, SwitchesInEffectAreFixedByTheFirstQuery) {
  // This query finds no switches and fixes that answer, so the mthumb added next is ignored by
  // used_arg and by set_multilib_dir alike. A test that wants a second set of switches has to call
  // reset_multilib_state first.
  EXPECT_FALSE(used_arg("mthumb"));
  add_switch("mthumb");
  EXPECT_FALSE(used_arg("mthumb"));
  set_multilib_dir();
  EXPECT_EQ(multilibs.multilib_dir, std::nullopt);
}

TEST_F(MultilibTest, DefaultArguments) {
  EXPECT_TRUE(default_arg("marm"));
  EXPECT_TRUE(default_arg("fno-leading-underscore"));
  // Defaults are compared as whole words: "mar" is only the beginning of "marm".
  EXPECT_FALSE(default_arg("mar"));
  EXPECT_FALSE(default_arg("mthumb"));
  // Blanks and tabs both separate the words, and runs of them at either end yield no empty words.
  set_static_spec_text(static_spec::multilib_defaults, " \tma\t mb  ");
  set_multilib_dir();
  EXPECT_EQ(multilibs.mdswitches, (words{"ma", "mb"}));
}

// A default counts as in effect only through its group of multilib_options,
// and only while no other alternative of that group is.
TEST_F(MultilibTest, DefaultsJoinTheSwitchesThroughTheirGroup) {
  // Blanks separate the groups and "/" separates the alternatives within one. With no switches
  // given, marm joins because mthumb, its only alternative, is not in effect; mlittle is in no
  // group and stays out. The selection therefore skips "thumb" and takes "arm".
  set_static_spec_text(static_spec::multilib_options, "marm/mthumb mfloat-abi=hard mbig");
  set_static_spec_text(static_spec::multilib_defaults, "marm mlittle");
  set_static_spec_text(static_spec::multilib_matches, "mthumb mthumb;mbig mbig");
  set_static_spec_text(static_spec::multilib, "thumb mthumb;arm marm;");
  set_multilib_dir();
  EXPECT_EQ(multilibs.mswitches, (words{"marm"}));
  EXPECT_TRUE(used_arg("marm"));
  EXPECT_FALSE(used_arg("mlittle"));
  EXPECT_EQ(multilibs.multilib_dir, "arm");

  // Drops the switches fixed by the first query; the texts set above stay in force. Now mthumb is
  // in effect, so the default marm no longer joins its group, and mbig counts because the replaced
  // matches text lists it.
  reset_multilib_state();
  add_switch("mthumb");
  add_switch("mbig");
  set_multilib_dir();
  EXPECT_EQ(multilibs.mswitches, (words{"mthumb", "mbig"}));
  EXPECT_EQ(multilibs.multilib_dir, "thumb");
}

// The matches and defaults texts are not part of a row, so the built-in ones apply and decide
// which of the switches count.
struct described_case {
  const char* select;
  const char* exclusions;
  const char* reuse;
  words switches;
  dirs multilib_dir;
  dirs multilib_os_dir;
  dirs multiarch_dir;
};

class Described : public MultilibTest, public ::testing::WithParamInterface<described_case> {};

TEST_P(Described, Dirs) {
  const described_case& c = GetParam();
  set_static_spec_text(static_spec::multilib, c.select);
  set_static_spec_text(static_spec::multilib_exclusions, c.exclusions);
  set_static_spec_text(static_spec::multilib_reuse, c.reuse);
  add_switches(c.switches);
  set_multilib_dir();
  EXPECT_EQ(multilibs.multilib_dir, c.multilib_dir);
  EXPECT_EQ(multilibs.multilib_os_dir, c.multilib_os_dir);
  EXPECT_EQ(multilibs.multiarch_dir, c.multiarch_dir);
}

// The path part may have three fields: directory, OS directory and multiarch directory. Its second
// entry gives "thumb", "../lib/thumb" and "arm-thumb"; the first gives no multiarch directory.
constexpr const char* os_select = ".:../lib !mthumb;thumb:../lib/thumb:arm-thumb mthumb;";

// An exclusion applies only if all its conditions hold: "mthumb !mfloat-abi=hard;" leaves "thumb"
// available when both switches are given. With one field, the OS directory equals the directory;
// with an empty second field, as in "thumb: mthumb;", it becomes ".".
INSTANTIATE_TEST_SUITE_P(
    Spec, Described,
    ::testing::Values(
        // The built-in selection under exclusions: a full match rules every build out.
        described_case{"", "mthumb;", "", {"mthumb"}, std::nullopt, std::nullopt, std::nullopt},
        described_case{". !mthumb;thumb mthumb;", "mthumb;", "", {"mthumb"}, std::nullopt, std::nullopt,
                       std::nullopt},
        described_case{". !mthumb;thumb mthumb;", "mthumb !mfloat-abi=hard;", "", {"mthumb", "mfloat-abi=hard"},
                       "thumb", "thumb", std::nullopt},
        described_case{". !mthumb;thumb mthumb;", "\nmfloat-abi=hard;\nmthumb;", "", {"mthumb"}, std::nullopt,
                       std::nullopt, std::nullopt},
        // OS and multiarch forms after colons.
        // A PATH other than "." itself names a directory, even "." before a colon.
        described_case{os_select, "", "", {}, ".", "../lib", std::nullopt},
        described_case{os_select, "", "", {"mthumb"}, "thumb", "../lib/thumb", "arm-thumb"},
        described_case{".: !mthumb;", "", "", {}, ".", ".", std::nullopt},
        described_case{". !mthumb;.:x mthumb;", "", "", {}, std::nullopt, std::nullopt, std::nullopt},
        described_case{"thumb: mthumb;", "", "", {"mthumb"}, "thumb", ".", std::nullopt},
        // Newlines between entries; the first match gives the directory.
        described_case{"\nthumb mthumb;\nthumb2 mthumb;\n", "", "", {"mthumb"}, "thumb", "thumb", std::nullopt},
        // Entries without conditions always match.
        described_case{"any ;", "", "", {}, "any", "any", std::nullopt},
        // The reuse text extends the selection.
        described_case{"thumb mthumb;", "", "hard mfloat-abi=hard;", {"mfloat-abi=hard"}, "hard", "hard",
                       std::nullopt}));

struct fatal_case {
  const char* select;
  const char* matches;
  const char* exclusions;
  const char* message;
};

class Malformed : public MultilibTest, public ::testing::WithParamInterface<fatal_case> {};

TEST_P(Malformed, SetMultilibDirIsFatal) {
  const fatal_case& c = GetParam();
  set_static_spec_text(static_spec::multilib, c.select);
  set_static_spec_text(static_spec::multilib_matches, c.matches);
  set_static_spec_text(static_spec::multilib_exclusions, c.exclusions);
  // The fatal error exits the process, so the call runs in a child process, and the test checks
  // both its exit status and its message.
  EXPECT_EXIT(set_multilib_dir(), ::testing::ExitedWithCode(1),
              literal_regex(std::string("vornd: fatal error: ") + c.message));
}

// An entry needs both the blank after its path and the closing semicolon; "thumb" lacks both and
// "thumb mthumb" lacks the semicolon. In ". ;x" the first entry is sound, yet the whole text is
// rejected and quoted. A matches entry must be exactly two words, so one word without its
// semicolon and three words with one both fail. The second pair of quotes in the select message
// holds the reuse text.
INSTANTIATE_TEST_SUITE_P(
    Spec, Malformed,
    ::testing::Values(fatal_case{"thumb", "", "", "multilib select 'thumb' '' is invalid"},
                      fatal_case{"thumb mthumb", "", "", "multilib select 'thumb mthumb' '' is invalid"},
                      fatal_case{". ;x", "", "", "multilib select '. ;x' '' is invalid"},
                      fatal_case{". !mthumb;", "mthumb", "", "multilib spec 'mthumb' is invalid"},
                      fatal_case{". !mthumb;", "mthumb mthumb mthumb;", "", "multilib spec 'mthumb mthumb mthumb;' is invalid"},
                      fatal_case{". ;", "", "mthumb", "multilib exclusions 'mthumb' is invalid"}));

TEST_F(MultilibTest, MalformedSelectionQuotesTheReuseText) {
  // The selection is well formed by itself; the unfinished reuse text "c" makes the combined text
  // invalid, so the message quotes both.
  set_static_spec_text(static_spec::multilib, "a b;");
  set_static_spec_text(static_spec::multilib_reuse, "c");
  EXPECT_EXIT(set_multilib_dir(), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: multilib select 'a b;' 'c' is invalid"));
}

// ---- -print-multi-lib ---------------------------------------------------------------------

TEST_F(MultilibTest, BuiltInList) {
  // Each line is the directory, a semicolon, and the entry's required switches, each after "@".
  // Negated conditions are left out, so the "." entry lists no switches at all.
  EXPECT_EQ(multilib_info(), ".;\nthumb;@mthumb\narmv6k/fpu;@march=armv6k@mfloat-abi=hard\n");
  ::testing::internal::CaptureStdout();
  print_multilib_info();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), multilib_info());
}

struct list_case {
  const char* select;
  const char* exclusions;
  const char* extra;
  const char* listing;
};

class Listing : public MultilibTest, public ::testing::WithParamInterface<list_case> {};

TEST_P(Listing, Text) {
  const list_case& c = GetParam();
  set_static_spec_text(static_spec::multilib, c.select);
  set_static_spec_text(static_spec::multilib_exclusions, c.exclusions);
  set_static_spec_text(static_spec::multilib_extra, c.extra);
  // The reuse text is not listed.
  set_static_spec_text(static_spec::multilib_reuse, "reused mthumb;");
  EXPECT_EQ(multilib_info(), c.listing);
}

// Extra options are added to every line, and the double blank between them yields no empty option.
// The exclusion "!mthumb marm;" hides ".": that entry's own condition is the text "!mthumb", and
// marm is a built-in default. In the duplicates row the second "." is dropped, but the second
// "thumb" is listed: the arm entry between them, itself hidden because marm is a default, keeps it
// from counting as a repeat.
INSTANTIATE_TEST_SUITE_P(
    Spec, Listing,
    ::testing::Values(
        list_case{". !mthumb;thumb mthumb;", "", "mno-red-zone  mx", ".;@mno-red-zone@mx\nthumb;@mthumb@mno-red-zone@mx\n"},
        // An exclusion naming only the entry's conditions (or defaults) hides it; '!' is text here.
        list_case{". !mthumb;thumb mthumb;v7 mthumb march=armv7;", "mthumb march=armv7;", "",
                  ".;\nthumb;@mthumb\n"},
        list_case{". !mthumb;thumb mthumb;", "!mthumb marm;", "", "thumb;@mthumb\n"},
        list_case{". !mthumb;thumb mthumb;", "mthumb mfloat-abi=hard;", "", ".;\nthumb;@mthumb\n"},
        // Duplicates of the last listed directory, and builds that need a default.
        list_case{". !mthumb;. !mfoo;thumb mthumb;arm marm;thumb mfoo;", "", "", ".;\nthumb;@mthumb\nthumb;@mfoo\n"},
        // OS-directory-only entries are not listed; multiarch ones are.
        list_case{".:../lib !mthumb;.::arm-none !mfoo;thumb:../thumb mthumb;", "", "",
                  ".;\nthumb;@mthumb\n"},
        list_case{"\n. ;\n", "", "", ".;\n"}));

TEST_F(MultilibTest, MalformedListIsFatal) {
  set_static_spec_text(static_spec::multilib, ". ;thumb");
  // Unlike set_multilib_dir, the listing quotes the selection alone, without the reuse text, and
  // its message below says "exclusion" in the singular.
  EXPECT_EXIT(multilib_info(), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: multilib select '. ;thumb' is invalid"));
  // The selection is made valid again so that the exclusion is the only text left to report.
  set_static_spec_text(static_spec::multilib, ". ;");
  set_static_spec_text(static_spec::multilib_exclusions, "mthumb");
  EXPECT_EXIT(multilib_info(), ::testing::ExitedWithCode(1),
              literal_regex("vornd: fatal error: multilib exclusion 'mthumb' is invalid"));
}

TEST_F(MultilibTest, SpecFileDefinitionsReplaceTheBuiltInTexts) {
  init_spec();
  // Definitions made by name in the spec store reach both the choice and the listing. The matches
  // text has to be replaced too: under the built-in one -mbig-endian would not count, and no
  // directory would be chosen.
  set_spec("multilib", "big mbig-endian;", true);
  set_spec("multilib_matches", "mbig-endian mbig-endian;", true);
  add_switch("mbig-endian");
  set_multilib_dir();
  EXPECT_EQ(multilibs.multilib_dir, "big");
  EXPECT_EQ(multilib_info(), "big;@mbig-endian\n");
}

}  // namespace
