// Spec files: definitions, compiler rows, the directives, every error, and
// the start-up steps that choose which files are read.
#include <ostream>
#include <string>

#include "specs_test_util.h"

namespace {

using specs_test::contains;
using specs_test::has_text;
using specs_test::SpecsTest;
using testing::ExitedWithCode;

// Feeds small spec files to the reader and checks the resulting store, compiler rows, messages and
// exits. A file holds definitions led by a name line, and user files may also hold % directives
// that include another file or rename a spec. The two flags of read_specs say whether the file is
// a main one, where directives are plain names, and whether its definitions get the user mark.
// Tests of fatal errors run the reader in a child process, so the parent's store is unchanged. The
// last tests cover the start-up steps and swap the file finder to steer them.
TEST_F(SpecsTest, DefinitionsReplaceAndAppend) {
  init_spec();
  const std::string cpp = text_of("cpp");
  // A "+" followed by a blank appends, and the blank stays: " -DFOO". In "+-lbar" no blank
  // follows, so the plus is ordinary text and the old value is replaced. Blanks between a name and
  // its colon are dropped.
  read_user_text("*cpp:\n+ -DFOO\n\n*libvorn:\n+-lbar\n\n*fresh \t:\n-f\n");
  EXPECT_EQ(text_of("cpp"), cpp + " -DFOO");
  EXPECT_EQ(text_of("libvorn"), "+-lbar");
  EXPECT_EQ(text_of("fresh"), "-f");
  EXPECT_TRUE(entry_of("fresh")->from_user_file);
}

// A body may start on the name's own line or below it, and a blank line ends it. Leading blanks
// and the final line end go, but trailing blanks stay. A backslash at a line's end joins it to the
// next, and a comment is cut from its "#" on, which leaves "-lfoo " with its blank. Two percent
// signs are kept as two.
TEST_F(SpecsTest, BodiesAndTheirEnds) {
  struct {
    const char* file;
    const char* name;
    const char* text;
  } const cases[] = {
      {"*a:\none\ntwo\n\n*b:\nx\n", "a", "one\ntwo"},
      {"*a:\n  one\n", "a", "one"},
      {"*a: one", "a", "one"},
      {"*a:\nline \\\nnext\n", "a", "line next"},
      {"*a:\n-lfoo # comment\n-lbar\n", "a", "-lfoo \n-lbar"},
      {"*a:\n# before\n-lfoo\n", "a", "-lfoo"},
      {"# lead\n\n*a:\nx\n\n# between\n*b:\ny\n", "b", "y"},
      {"*a:\n\n\n*b:\ny\n", "a", ""},
      {"*a:\ntab\tand  blanks  \n", "a", "tab\tand  blanks  "},
      {"*a:\n%{x:y} 100%%\n", "a", "%{x:y} 100%%"},
  };
  for (const auto& c : cases) {
    // Several cases define the same name, so each needs a fresh store, or a body that was not read
    // could pass with the text of the case before.
    reset_spec_store();
    init_spec();
    read_user_text(c.file);
    EXPECT_EQ(text_of(c.name), c.text) << c.file;
  }
}

// All three two-character and one-character forms must end up as a single newline, or the blank
// line that separates entries would not be recognised.
TEST_F(SpecsTest, LineEndsAreNormalised) {
  const char* const variants[] = {
      "*a:\r\none\r\ntwo\r\n\r\n*b:\r\nx\r\n",
      "*a:\rone\rtwo\r\r*b:\rx\r",
      "*a:\n\rone\n\rtwo\n\r\n\r*b:\n\rx\n\r",
  };
  for (const char* file : variants) {
    reset_spec_store();
    read_user_text(file);
    EXPECT_EQ(text_of("a"), "one\ntwo") << file;
    EXPECT_EQ(text_of("b"), "x") << file;
  }
  // The first return stands alone and the second pairs with the newline, giving two line ends and
  // not three.
  EXPECT_EQ(load_specs(write_file("mixed", "a\r\r\nb")), "a\n\nb");
}

TEST_F(SpecsTest, ReadingStopsAtANul) {
  // The length is given because construction from a plain literal would stop at the NUL. 22 counts
  // everything up to the last newline: 13 characters before the NUL, the NUL, and 8 after it.
  read_user_text(std::string("*a:\nx\n\n*b:\nyy\0\n\n*c:\nz\n", 22));
  EXPECT_EQ(text_of("b"), "yy");
  EXPECT_EQ(lookup_spec_text("c"), nullptr);
}

// Names led by "*" define specs, and other names become compiler rows; "*link_command" is the
// exception that sets a field of the store.
TEST_F(SpecsTest, LinkCommandAndCompilerRows) {
  init_compilers();
  read_user_text("*link_command:\n%{o*} %o\n\n.zed:\nzcomp %i\n\n@zed:\nzlang %i\n");
  EXPECT_EQ(spec_store.link_command_spec, "%{o*} %o");
  // Two rows for three entries, as the link command adds none. The check is fatal because fixed
  // indexes follow.
  ASSERT_EQ(n_compilers(), n_default_compilers + 2);
  // The built-in rows take indexes 0 to 93, so 94 is the first new one.
  EXPECT_STREQ(spec_store.compilers[94].match_key, ".zed");
  EXPECT_STREQ(spec_store.compilers[94].command_spec, "zcomp %i");
  EXPECT_EQ(spec_store.compilers[94].cpp_spec_override, nullptr);
  EXPECT_EQ(spec_store.compilers[94].combines_inputs, 0);
  EXPECT_STREQ(spec_store.compilers[95].match_key, "@zed");
  // The terminator has moved behind the new rows and must still be empty.
  EXPECT_EQ(spec_store.compilers[96].match_key, nullptr);
  EXPECT_EQ(spec_store.compilers[96].command_spec, nullptr);
  const compiler_entry* row = lookup_compiler("x.zed", nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->command_spec, "zcomp %i");
}

// A bare ":" line sets the link command and also leaves a row with an empty key in the table.
TEST_F(SpecsTest, AnEmptyNameAlsoReplacesTheLinkCommand) {
  init_compilers();
  read_user_text(":\nold-style link\n");
  EXPECT_EQ(spec_store.link_command_spec, "old-style link");
  ASSERT_EQ(n_compilers(), n_default_compilers + 1);
  // Every name ends in an empty string, so a lookup that did not skip this row would choose it for
  // all inputs.
  EXPECT_STREQ(spec_store.compilers[94].match_key, "");
  // It is no suffix: inputs keep their own rows.
  EXPECT_STREQ(lookup_compiler("x.s", nullptr)->match_key, "@assembler");
  EXPECT_EQ(lookup_compiler("x.unknown", nullptr), nullptr);
}

// An included file inherits the mark of the file that includes it: set in the first half, clear in
// the second.
TEST_F(SpecsTest, IncludeReadsTheFileFoundWithTheUserMark) {
  write_file("inner.specs", "*inner:\n-i\n");
  read_user_text("%include <inner.specs>\n*outer:\n-o\n");
  EXPECT_EQ(text_of("inner"), "-i");
  EXPECT_EQ(text_of("outer"), "-o");
  EXPECT_TRUE(entry_of("inner")->from_user_file);

  // The second half needs an empty store, because "inner" already carries the mark from the first.
  reset_spec_store();
  set_spec_file_finder(specs_test::find_in_search_dir);
  // Tabs and several blanks may precede the "<", and the directive may be the last thing in the
  // file without a line end.
  read_specs(write_file("main.specs", "%include\t \t<inner.specs>"), false, false);
  EXPECT_FALSE(entry_of("inner")->from_user_file);
}

TEST_F(SpecsTest, IncludeOfAMissingFileIsFatal) {
  EXPECT_EXIT(read_user_text("%include <no-such.specs>\n"), ExitedWithCode(1),
              has_text("no-such.specs: No such file or directory"));
}

// A missing file is skipped and reading goes on with the next entry, which is why "after" is
// defined.
TEST_F(SpecsTest, IncludeNoerrOfAMissingFile) {
  read_user_text("%include_noerr <no-such.specs>\n*after:\n-a\n");
  EXPECT_EQ(text_of("after"), "-a");

  reset_spec_store();
  set_spec_file_finder(specs_test::find_in_search_dir);
  global_options.verbose_flag = true;
  const std::string path = write_file("user.specs", "%include_noerr <no-such.specs>\n");
  testing::internal::CaptureStderr();
  read_specs(path, false, true);
  // Compared as a whole, so any further message, such as an error about the missing file, would
  // fail the test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Reading specs from " + path + "\ncould not find specs file no-such.specs\n");
}

TEST_F(SpecsTest, IncludeNoerrReadsAFileFound) {
  write_file("inner.specs", "*inner:\n-i\n");
  read_user_text("%include_noerr <inner.specs>\n");
  EXPECT_EQ(text_of("inner"), "-i");
}

// The chain runs from a to b and back to a, so it is not enough to compare a file with its direct
// includer.
TEST_F(SpecsTest, AFileThatIncludesItselfIsFatal) {
  write_file("a.specs", "%include <b.specs>\n");
  write_file("b.specs", "%include <a.specs>\n");
  EXPECT_EXIT(read_specs((dir_ / "a.specs").string(), false, true), ExitedWithCode(1),
              has_text("a.specs' includes itself"));
}

// Only a file still being read counts as a circle; one that was finished may be read again.
// Appending to a spec that does not exist starts from nothing, so two readings give " x" twice.
TEST_F(SpecsTest, TheSameFileMayBeIncludedTwiceInARow) {
  write_file("inner.specs", "*count:\n+ x\n");
  read_user_text("%include <inner.specs>\n%include <inner.specs>\n");
  EXPECT_EQ(text_of("count"), " x x");
}

// The usual way to extend a spec: move the old text to a new name, then define the old name in
// terms of it.
TEST_F(SpecsTest, RenameMovesTheText) {
  init_spec();
  const std::string link = text_of("link");
  read_user_text("%rename link old_link\n*link:\n%(old_link) -lbar\n");
  EXPECT_EQ(text_of("old_link"), link);
  EXPECT_EQ(text_of("link"), "%(old_link) -lbar");
  EXPECT_TRUE(entry_of("old_link")->from_user_file);
}

// The old name stays in the store with an empty text, and the static text behind it is emptied as
// well, so both ways of reading it agree.
TEST_F(SpecsTest, RenameEmptiesTheOldName) {
  init_spec();
  const std::string lib = text_of("lib");
  read_user_text("%rename\tlib \t spare_lib");
  EXPECT_EQ(text_of("spare_lib"), lib);
  EXPECT_EQ(text_of("lib"), "");
  EXPECT_EQ(static_spec_text(static_spec::lib), "");
  EXPECT_FALSE(entry_of("lib")->text_owned);
}

// Has to be recognised before the check for an existing target, which would otherwise end the run,
// and before the old name is emptied, which would lose the text.
TEST_F(SpecsTest, RenameToItselfDoesNothing) {
  init_spec();
  const std::string lib = text_of("lib");
  read_user_text("%rename lib lib\n");
  EXPECT_EQ(text_of("lib"), lib);
  EXPECT_EQ(store_size(), 48u);
}

TEST_F(SpecsTest, RenameUnderVerbose) {
  init_spec();
  global_options.verbose_flag = true;
  const std::string path = write_file("user.specs", "%rename lib spare_lib\n");
  testing::internal::CaptureStderr();
  read_specs(path, false, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Reading specs from " + path + "\nrename spec lib to spare_lib\n");
}

// Holds the contents of a spec file and a piece of the message it must cause; the piece need not
// be the whole line.
struct fatal_case {
  const char* file;
  const char* message;
};

// Found by the test library through the type's namespace. Going through std::string prints the
// quoted text with its line ends escaped, where a char pointer would also print an address that
// differs between runs.
void PrintTo(const fatal_case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.file)); }

// SpecsTest is a plain fixture, so the parameter comes in through the interface class.
class SpecFileErrors : public SpecsTest, public testing::WithParamInterface<fatal_case> {};

TEST_P(SpecFileErrors, AreFatal) {
  // The rename cases need "lib" and "link" to exist; without them they would fail with the message
  // for an unknown spec.
  init_spec();
  const std::string path = write_file("user.specs", GetParam().file);
  EXPECT_EXIT(read_specs(path, false, true), ExitedWithCode(1), has_text(GetParam().message));
}

// The counts are offsets into the file, but not all to the same point. For %rename it is the
// number of characters before the bad one: in "%rename 1abc x" that is 8. For %include it is two
// more than the characters before the place of the "<": 9 gives 11. An unknown command is reported
// at its own start, so 7 in the "%define" case.
INSTANTIATE_TEST_SUITE_P(
    Messages, SpecFileErrors,
    testing::Values(
        fatal_case{"%include inner.specs\n",
                   "fatal error: specs %include syntax malformed after 11 characters"},
        fatal_case{"*a:\nx\n\n%include  <inner.specs\n",
                   "specs %include syntax malformed after 19 characters"},
        fatal_case{"%include_noerr inner>\n", "specs %include syntax malformed after 17 characters"},
        fatal_case{"%include <\n", "specs %include syntax malformed after 11 characters"},
        fatal_case{"%rename 1abc x\n", "specs %rename syntax malformed after 8 characters"},
        fatal_case{"%rename abc\n", "specs %rename syntax malformed after 11 characters"},
        fatal_case{"%rename abc\vx y\n", "specs %rename syntax malformed after 11 characters"},
        fatal_case{"%rename abc  _x\n", "specs %rename syntax malformed after 13 characters"},
        fatal_case{"%rename abc x y\n", "specs %rename syntax malformed after 13 characters"},
        fatal_case{"%rename abc x \n", "specs %rename syntax malformed after 13 characters"},
        fatal_case{"%rename no_such_spec x\n", "specs no_such_spec spec was not found to be renamed"},
        fatal_case{"%rename lib link\n",
                   "user.specs: attempt to rename spec 'lib' to already defined spec 'link'"},
        fatal_case{"*a:\nx\n\n%define a b\n", "specs unknown % command after 7 characters"},
        fatal_case{"%include<x>\n", "specs unknown % command after 0 characters"},
        fatal_case{"%rename\n", "specs unknown % command after 0 characters"},
        fatal_case{"no colon here\n", "specs file malformed after 13 characters"},
        fatal_case{"*a:\n", "specs file malformed after 4 characters"},
        fatal_case{"*a: x", "specs file malformed after 4 characters"},
        fatal_case{"*a:\n# only a comment\n", "specs file malformed after 21 characters"}));

TEST_F(SpecsTest, DirectivesOfAMainFileAreDefinitions) {
  // Read as a main file, this line is a name without a colon, and the 12 characters are its
  // length.
  const std::string path = write_file("specs", "%include <x>\n");
  EXPECT_EXIT(read_specs(path, true, false), ExitedWithCode(1),
              has_text("specs file malformed after 12 characters"));
  read_specs(write_file("specs2", "%odd:\nbody\n"), true, false);
  // Without this check an empty table would make the index below -1.
  ASSERT_GT(n_compilers(), 0);
  EXPECT_STREQ(spec_store.compilers[static_cast<std::size_t>(n_compilers() - 1)].match_key, "%odd");
}

TEST_F(SpecsTest, UnreadableFilesEndTheRun) {
  EXPECT_EXIT(read_specs((dir_ / "absent").string(), false, true), ExitedWithCode(1),
              has_text("absent: No such file or directory"));
  // A death test on Windows runs in a new process, whose scratch directory
  // has another name.
  if (!host::name_rules().drive_prefixes) {
    // A directory can exist and still not be read as a file, so this reaches an error other than
    // the missing file above.
    EXPECT_EXIT(read_specs(dir_.string(), false, true), ExitedWithCode(1), has_text(dir_.string() + ": "));
  }
}

// load_specs only returns the text; it defines nothing, so the entry in it can be compared as
// written.
TEST_F(SpecsTest, LoadSpecsAnnouncesTheFileUnderVerbose) {
  const std::string path = write_file("some.specs", "*a:\nb\n");
  global_options.verbose_flag = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_specs(path), "*a:\nb\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reading specs from " + path + "\n");
}

// ---- Start-up steps ------------------------------------------------------------

TEST_F(SpecsTest, WithoutAnInstalledSpecsFileTheBuiltinsAreUsed) {
  // No init_spec comes before this call: the step has to set up the built-in store by itself when
  // it finds no file.
  read_main_spec_file();
  EXPECT_EQ(store_size(), 48u);
}

// Definitions from the installed file do not count as the user's, so the mark stays clear.
TEST_F(SpecsTest, AnInstalledSpecsFileReplacesTheBuiltinStore) {
  write_file("specs", "*asm:\n-main\n\n*subtarget_cpp_spec:\n-DMAIN\n");
  read_main_spec_file();
  EXPECT_EQ(text_of("asm"), "-main");
  EXPECT_EQ(text_of("subtarget_cpp_spec"), "-DMAIN");
  // Only the extra spec the file defines is there.
  EXPECT_EQ(lookup_spec_text("asm_cpu_spec"), nullptr);
  EXPECT_FALSE(entry_of("asm")->from_user_file);
}

// Stands for a finder whose answer is just the name it was asked for, with no directory added.
std::optional<std::string> finds_bare_name(const std::string& name) { return name; }

// The file does exist in the scratch directory, so it is the finder's answer alone that makes the
// step keep the built-in texts.
TEST_F(SpecsTest, AnInstalledSpecsFileFoundAsItsBareNameIsIgnored) {
  write_file("specs", "*asm:\n-main\n");
  set_spec_file_finder(finds_bare_name);
  read_main_spec_file();
  EXPECT_EQ(store_size(), 48u);
  EXPECT_EQ(text_of("asm"), static_spec_text(static_spec::asm_));
}

std::optional<std::string> finds_nothing(const std::string&) { return std::nullopt; }

// The order shows in "asm": the first file replaces it and the second appends. Read the other way
// round, the result would be "-first" alone.
TEST_F(SpecsTest, UserSpecFilesInOrder) {
  init_spec();
  write_file("first.specs", "*asm:\n-first\n\n*one:\n1\n");
  write_file("second.specs", "*asm:\n+ -second\n");
  read_user_spec_files({"first.specs", "second.specs"});
  EXPECT_EQ(text_of("asm"), "-first -second");
  EXPECT_TRUE(entry_of("asm")->from_user_file);
  EXPECT_TRUE(entry_of("one")->from_user_file);
}

TEST_F(SpecsTest, AUserSpecFileNotFoundIsReadAsGiven) {
  init_spec();
  const std::string path = write_file("third.specs", "*three:\n3\n");
  // With no result from the finder the given path is opened directly, which works here because it
  // is a full path.
  set_spec_file_finder(finds_nothing);
  read_user_spec_files({path});
  EXPECT_EQ(text_of("three"), "3");
  // The same fallback with a bare name finds no such file in the working directory, so the run
  // ends with an error that names it.
  EXPECT_EXIT(read_user_spec_files({"first.specs"}), ExitedWithCode(1),
              has_text("first.specs: No such file or directory"));
}

}  // namespace
