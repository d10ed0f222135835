// Word building and the escapes that only add text or words.
#include "spec_fixture.h"

namespace {

// Expands short specs and compares the resulting words with an exact list, from plain word
// splitting to named specs, input names, output files and switch suppression. Tables drive the
// cases that differ only in data. The single tests first set intake, spec_ctx, driver or
// multilibs, because the escapes read that shared state, and some then check what the expansion
// changed there. Tests of deletion touch real files and call delete_temp_files or
// delete_failure_queue to see which of the two removes a name.
struct word_case {
  const char* spec;
  words expected;
};

class PlainWords : public SpecTest, public ::testing::WithParamInterface<word_case> {};

TEST_P(PlainWords, Expand) { EXPECT_EQ(expand(GetParam().spec), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Spec, PlainWords,
    ::testing::Values(word_case{"a b\tc", {"a", "b", "c"}},          //
                      word_case{"  lead   trail  ", {"lead", "trail"}},  //
                      word_case{"a\\ b", {"a b"}},                        // an escaped blank is text
                      word_case{"a\\%b\\|c", {"a%b|c"}},                  //
                      word_case{"end\\", {"end"}},                        // a final backslash adds nothing
                      word_case{"x|y", {"x", "|y"}},                      // '|' ends a word and starts one
                      word_case{"a | b", {"a", "|", "b"}},                //
                      word_case{"%%x", {"%x"}},                           //
                      word_case{"%%", {}},                                // %% alone starts no word
                      word_case{"a %% b", {"a", "%b"}},                   // ...but begins the next one
                      word_case{"-L%M", {"-L."}},                         // no multilib OS directory
                      word_case{"%M x", {".x"}},                          //
                      word_case{"%O x%O", {".o", "x.o"}},                 //
                      word_case{"%R x", {"x"}},                           // no system root
                      word_case{"%(missing) a%(missing)b", {"ab"}},       // unknown names: nothing, silently
                      word_case{"%X %Y %Z", {}},                          //
                      word_case{"%d %w %s", {}}));                        // marks alone store nothing

TEST_F(SpecTest, LiteralEmptyTextIsOneEmptyWord) {
  do_spec_2("");
  // With true as its second argument do_spec_1 takes the text literally, and even empty text then
  // starts a word. That word is still open until end_going_arg stores it.
  do_spec_1("", true, nullptr);
  end_going_arg();
  EXPECT_EQ(argbuf(), (words{""}));
}

TEST_F(SpecTest, LiteralTextKeepsSpecCharacters) {
  do_spec_2("");
  // A blank, %, | and a backslash all have a meaning in spec text; taken literally they stay in
  // one word.
  do_spec_1("a b%c|d\\e", true, nullptr);
  end_going_arg();
  EXPECT_EQ(argbuf(), (words{"a b%c|d\\e"}));
}

TEST_F(SpecTest, OptionListsGiveOneWordEach) {
  intake.linker_options = {"-Map", "a b", ""};
  intake.assembler_options = {"-mthumb"};
  intake.preprocessor_options = {"-DX=1"};
  // The empty linker option still counts as a word. The | after %X starts a new word, and the
  // first option of %Y joins it, giving |-mthumb.
  EXPECT_EQ(expand("%X|%Y %Z"), (words{"-Map", "a b", "", "|-mthumb", "-DX=1"}));
}

TEST_F(SpecTest, MultilibAndSysrootText) {
  multilibs.multilib_os_dir = "thumb/v7";
  driver.target_system_root = "/sys";
  driver.target_sysroot_suffix = "/arm";
  // %R gives the root followed by its suffix, /sys/arm. It adds text without starting a word, so
  // the last %R, standing alone, leaves nothing in the list.
  EXPECT_EQ(expand("-L%M --sysroot=%R %R"), (words{"-Lthumb/v7", "--sysroot=/sys/arm"}));
}

TEST_F(SpecTest, NamedSpecPiecesJoinTheSurroundingWord) {
  set_spec("foo", "1 2", false);
  // The blank inside the named spec still splits words: a joins the 1 before it and b joins the 2
  // after it.
  EXPECT_EQ(expand("a%(foo)b"), (words{"a1", "2b"}));
  EXPECT_EQ(expand("%(foo"), (words{"1", "2"}));  // the name runs to the end of the text
}

struct letter_case {
  char letter;
  const char* name;
};

class LetterEscapes : public SpecTest, public ::testing::WithParamInterface<letter_case> {};

TEST_P(LetterEscapes, ExpandTheirSpec) {
  std::string name = GetParam().name;
  // The bracketed name shows which spec the letter reached, and the separate x shows that its text
  // was expanded as a spec and not copied as one word.
  set_spec(name, "<" + name + "> x", false);
  EXPECT_EQ(expand(std::string("%") + GetParam().letter), (words{"<" + name + ">", "x"}));
}

INSTANTIATE_TEST_SUITE_P(Spec, LetterEscapes,
                         ::testing::Values(letter_case{'1', "brek"}, letter_case{'2', "brekplus"},
                                           letter_case{'a', "asm"}, letter_case{'A', "asm_final"},
                                           letter_case{'C', "cpp"}, letter_case{'E', "endfile"},
                                           letter_case{'G', "libvorn"}, letter_case{'l', "link"},
                                           letter_case{'L', "lib"}, letter_case{'S', "startfile"}));

TEST_F(SpecTest, PreprocessorEscapePrefersTheCompilersOwnSpec) {
  set_spec("cpp", "plain", false);
  compiler_entry with_override{".x", "x", "own %b", 0};
  compiler_entry without{".y", "y", nullptr, 0};
  set_input("dir/in.x");
  spec_ctx.input_file_compiler = &with_override;
  // The row's own text wins over the named cpp spec and is itself expanded, so its %b becomes in
  // from dir/in.x. A row with a null text falls back to the named spec.
  EXPECT_EQ(expand("%C"), (words{"own", "in"}));
  spec_ctx.input_file_compiler = &without;
  EXPECT_EQ(expand("%C"), (words{"plain"}));
}

TEST_F(SpecTest, ConvertWhiteSpace) {
  EXPECT_EQ(convert_white_space("c:/tc/bin/ostrel.exe"), "c:/tc/bin/ostrel.exe");
  // A backslash goes before each blank, tab, newline, %, | and backslash. The other characters
  // here, such as the colon and slash, stay as they are.
  EXPECT_EQ(convert_white_space("c:/Program Files/x\ty"), "c:/Program\\ Files/x\\\ty");
  EXPECT_EQ(convert_white_space("/opt/100%/a|b\\c\nd"), "/opt/100\\%/a\\|b\\\\c\\\nd");
}

// Paths stored as spec text come back from the expansion unchanged and as
// one word, whatever characters they hold.
TEST_F(SpecTest, EscapedPathsExpandToThemselves) {
  for (const char* path : {"/a b/libquorn-0.dll", "/opt/100%/ostrel", "/x/%(asm)/%b/%{c:y}",
                           "c:\\tc\\bin\\ostrel.exe", "/tab\there", "/new\nline", "/bar|/|", "/end\\", "/pct%"}) {
    // Without the escaping, the blank in the first path would split it into two words, and the
    // %(asm) in the third would be replaced by the text of a spec.
    set_spec("plugin", convert_white_space(path), false);
    EXPECT_EQ(expand("-plugin %(plugin) next"), (words{"-plugin", path, "next"})) << path;
  }
}

// ---- The current input --------------------------------------------------------------

struct input_case {
  const char* name;
  const char* basename;
  // Counts the characters before the last dot, so a.b.c gives 3 and x. gives 1. A leading dot
  // starts no suffix: .profile keeps all 8 characters.
  std::size_t basename_length;
  const char* suffix;
};

class SetInput : public SpecTest, public ::testing::WithParamInterface<input_case> {};

TEST_P(SetInput, SplitsTheName) {
  set_input(GetParam().name);
  EXPECT_EQ(spec_ctx.input_basename(), GetParam().basename);
  EXPECT_EQ(spec_ctx.basename_length, GetParam().basename_length);
  EXPECT_EQ(spec_ctx.suffixed_basename_length, std::string_view(GetParam().basename).size());
  EXPECT_EQ(spec_ctx.input_suffix, GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(Spec, SetInput,
                         ::testing::Values(input_case{"dir/foo.d", "foo.d", 3, "d"},
                                           input_case{"a.b.c", "a.b.c", 3, "c"},
                                           input_case{".profile", ".profile", 8, ""},
                                           input_case{"dir.d/name", "name", 4, ""},
                                           input_case{"x.", "x.", 1, ""}));

struct input_escape_case {
  const char* spec;
  // With -1 a .gk is added at the end, giving foo.gk for %b and foo.d.gk for %B; with 0 the names
  // stay plain.
  int compare_debug;
  const char* save_prefix;  // null: none
  words expected;
};

class InputEscapes : public SpecTest, public ::testing::WithParamInterface<input_escape_case> {};

TEST_P(InputEscapes, Expand) {
  set_input("dir/foo.d");
  intake.compare_debug = GetParam().compare_debug;
  if (GetParam().save_prefix != nullptr) {
    // The prefix replaces the whole of both %b and %B, directory included, and .gk is still added
    // after it: out/x becomes out/x.gk.
    intake.save_temps_flag = keep_beside_object;
    intake.has_save_temps_prefix = true;
    intake.save_temps_prefix = GetParam().save_prefix;
  }
  EXPECT_EQ(expand(GetParam().spec), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Spec, InputEscapes,
                         ::testing::Values(input_escape_case{"%b %B %i", 0, nullptr, {"foo", "foo.d", "dir/foo.d"}},
                                           input_escape_case{"-dumpbase %b.d", 0, nullptr, {"-dumpbase", "foo.d"}},
                                           input_escape_case{"%b %B", -1, nullptr, {"foo.gk", "foo.d.gk"}},
                                           input_escape_case{"%b %B", 0, "out/x", {"out/x", "out/x"}},
                                           input_escape_case{"%b", -1, "out/x", {"out/x.gk"}}));

TEST_F(SpecTest, CombinedInputsAreTheCurrentCompilersAndMarkedCompiled) {
  compiler_entry d{".d", "d", nullptr, 1};
  compiler_entry c{".c", "c", nullptr, 0};
  add_infile("a.d", nullptr);
  add_infile("-lm", "*");
  add_infile("b.c", nullptr);
  add_infile("c.d", nullptr);
  // Entry 1, the library, gets no compiler, so it matches no row and must be passed over when the
  // inputs are combined.
  intake.infiles[0].compiler = &d;
  intake.infiles[2].compiler = &c;
  intake.infiles[3].compiler = &d;
  set_input("a.d");
  spec_ctx.input_file_compiler = &d;
  spec_ctx.combine_inputs = true;
  // %i gives the inputs whose compiler is the current one, here entries 0 and 3, and marks just
  // those as compiled. b.c belongs to another row and is left for its own compiler.
  EXPECT_EQ(expand("brekd %i -o x"), (words{"brekd", "a.d", "c.d", "-o", "x"}));
  EXPECT_TRUE(intake.infiles[0].is_compiled);
  EXPECT_FALSE(intake.infiles[1].is_compiled);
  EXPECT_FALSE(intake.infiles[2].is_compiled);
  EXPECT_TRUE(intake.infiles[3].is_compiled);
}

TEST_F(SpecTest, CombinedInputsGoThroughAResponseFileAfterOne) {
  compiler_entry d{".d", "d", nullptr, 1};
  add_infile("a b.d", nullptr);
  add_infile("c.d", nullptr);
  for (infile& in : intake.infiles) in.compiler = &d;
  spec_ctx.input_file_compiler = &d;
  spec_ctx.combine_inputs = true;
  // This makes %i write the combined names to a temporary file and give one word, @ followed by
  // that file's path, in place of one word per input.
  driver.at_file_supplied = true;
  words got = expand("x %i");
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got[1][0], '@');
  {
    // Closed before the deletion: Windows removes no file that is open.
    std::ifstream file(got[1].substr(1));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each name takes one line, and the blank in a b.d is escaped so that it does not read as two
    // names.
    EXPECT_EQ(text, "a\\ b.d\nc.d\n");
  }
  delete_temp_files();
  EXPECT_FALSE(exists(got[1].substr(1)));
}

TEST_F(SpecTest, OutputsSkipClearedEntries) {
  add_infile("a.d", nullptr);
  add_infile("b.d", nullptr);
  add_infile("c.d", nullptr);
  spec_ctx.outfiles = {"a.o", std::nullopt, "c o"};
  // The entry without a value gives no word at all, not an empty one, and c o stays one word
  // despite its blank.
  EXPECT_EQ(expand("ld %o"), (words{"ld", "a.o", "c o"}));
}

TEST_F(SpecTest, OutputFileMarkRecordsTheOutputAndDeletesItOnFailure) {
  add_infile("dir/foo.d", nullptr);
  spec_ctx.outfiles = {"dir/foo.d"};
  set_input("dir/foo.d");
  // %w marks the word built from %b and %O, foo.o, as the output. The name replaces the current
  // input's entry in outfiles and is put down for deletion on failure, not at exit.
  EXPECT_EQ(expand("as -o %w%b%O in.s"), (words{"as", "-o", "foo.o", "in.s"}));
  EXPECT_EQ(spec_ctx.outfiles[0], "foo.o");
  touch("foo.o");
  delete_temp_files();
  EXPECT_TRUE(exists("foo.o")) << "an output is not a temporary";
  delete_failure_queue();
  EXPECT_FALSE(exists("foo.o"));
}

TEST_F(SpecTest, OutputClearedByV) {
  add_infile("a.d", nullptr);
  spec_ctx.outfiles = {"a.d"};
  expand("%V");
  // The entry is left without a value, which is the state %o skips, and not with an empty name.
  EXPECT_FALSE(spec_ctx.outfiles[0].has_value());
}

TEST_F(SpecTest, OutputMarkPastTheLastInputDoesNotOverrun) {
  add_infile("a.d", nullptr);
  spec_ctx.outfiles = {"a.o"};
  // Index 1 is one past the single entry in outfiles, so %w must still give its word but has no
  // entry to record it in.
  spec_ctx.input_file_number = 1;  // the link stage
  EXPECT_EQ(expand("%wlinked"), (words{"linked"}));
  EXPECT_EQ(spec_ctx.outfiles[0], "a.o");
}

TEST_F(SpecTest, DeleteMarkRegistersForExit) {
  // The mark covers only the word it stands in; the blank ends its reach, so kept is not
  // registered.
  EXPECT_EQ(expand("%dgone kept"), (words{"gone", "kept"}));
  touch("gone");
  touch("kept");
  delete_temp_files();
  EXPECT_FALSE(exists("gone"));
  EXPECT_TRUE(exists("kept"));
}

TEST_F(SpecTest, StoreArgRegistersOnlyTheFileAfterTheLastEquals) {
  do_spec_2("");
  touch("res");
  // Both candidate files are made, so deleting the one named by the whole argument instead of res
  // would show.
  touch("-plugin-opt=-fresolution=res");
  store_arg("-plugin-opt=-fresolution=res", true, false);
  store_arg("plain", false, false);
  EXPECT_EQ(argbuf(), (words{"-plugin-opt=-fresolution=res", "plain"}));
  delete_temp_files();
  EXPECT_FALSE(exists("res"));
  EXPECT_TRUE(exists("-plugin-opt=-fresolution=res"));
}

TEST_F(SpecTest, LinkerOptionIsAddedOnceAndSkipsTheRestTheSecondTime) {
  EXPECT_EQ(expand("a %x{-Map=m} b"), (words{"a", "b"}));
  EXPECT_EQ(intake.linker_options, (words{"-Map=m"}));
  // The option is already in the list, so the rest of the text is dropped and b never appears. The
  // first time, %x added the option to linker_options, gave no word of its own and let the
  // expansion go on.
  EXPECT_EQ(expand("a %x{-Map=m} b"), (words{"a"}));
  EXPECT_EQ(intake.linker_options, (words{"-Map=m"}));
}

TEST_F(SpecTest, SuppressionMarksMatchingSwitches) {
  add_switch("MD");
  add_switch("MF", {"dep"});
  add_switch("MFx");
  add_switch("o", {"out"});
  // The last argument makes this a switch the driver does not know, so nothing has accepted it
  // before the suppression below.
  add_switch("Mystery", {}, false);
  // %< matches MD by its full name, while the star lets %>MF* take both MF and MFx. %> adds
  // st_keep_in_collect to the suppression, and o, which neither pattern matches, keeps state 0.
  expand("%<MD %>MF*");
  EXPECT_EQ(intake.switches[0].state, st_suppressed);
  EXPECT_TRUE(intake.switches[0].accepted);
  EXPECT_EQ(intake.switches[1].state, st_suppressed | st_keep_in_collect);
  EXPECT_EQ(intake.switches[2].state, st_suppressed | st_keep_in_collect);
  EXPECT_EQ(intake.switches[3].state, 0);
  expand("%<Mystery");
  EXPECT_EQ(intake.switches[4].state, st_suppressed);
  EXPECT_FALSE(intake.switches[4].accepted) << "an unknown switch is not accepted by suppression";
}

}  // namespace
