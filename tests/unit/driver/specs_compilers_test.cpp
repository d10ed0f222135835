// The compilers table: its rows and invariants, and the lookup by suffix, by
// language, through "@" rows and with spec-file rows on top.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "specs_test_util.h"

namespace {

using specs_test::contains;
using specs_test::has_text;
using specs_test::SpecsTest;

// Pins down the table that maps an input's suffix or language to a compiler command, and the
// lookup over it. The first tests read default_compilers directly; lookups work on
// spec_store.compilers, which init_compilers fills from it and spec files extend at the end. A
// lookup searches from the end, first with exact case and then ignoring it, and follows a spec
// such as "@c" to the row of that language. Row numbers in the tests count from 1. The largest
// test compares lookup_compiler with a plain walk of the table as rows come and go.
TEST_F(SpecsTest, TheBuiltinTableHas94RowsAndATerminator) {
  EXPECT_EQ(std::size(default_compilers), 95u);
  for (int i = 0; i < n_default_compilers; ++i) {
    EXPECT_NE(default_compilers[i].match_key, nullptr) << i;
    EXPECT_NE(default_compilers[i].command_spec, nullptr) << i;
  }
  // The terminator is the element just past the counted rows, index 94, and has to be empty in
  // every field.
  const compiler_entry& end = default_compilers[n_default_compilers];
  EXPECT_EQ(end.match_key, nullptr);
  EXPECT_EQ(end.command_spec, nullptr);
  EXPECT_EQ(end.cpp_spec_override, nullptr);
  EXPECT_EQ(end.combines_inputs, 0);

  init_compilers();
  EXPECT_EQ(n_compilers(), 94);
  // The working table keeps the terminator too, so its size is one more than n_compilers reports.
  EXPECT_EQ(spec_store.compilers.size(), 95u);
}

// Order is behaviour here, because the search runs from the end: ".m" is both row 1 and row 82,
// and row 82 wins. The earlier row serves only if the later one is taken out.
TEST_F(SpecsTest, RowKeysInOrder) {
  const char* const keys[] = {".m",
                              ".mi",
                              ".mm",
                              ".M",
                              ".mii",
                              ".cc",
                              ".cxx",
                              ".cpp",
                              ".cp",
                              ".c++",
                              ".C",
                              ".CPP",
                              ".ii",
                              ".ads",
                              ".adb",
                              ".f",
                              ".F",
                              ".for",
                              ".FOR",
                              ".ftn",
                              ".FTN",
                              ".fpp",
                              ".FPP",
                              ".f90",
                              ".F90",
                              ".f95",
                              ".F95",
                              ".f03",
                              ".F03",
                              ".f08",
                              ".F08",
                              ".r",
                              ".p",
                              ".pas",
                              ".java",
                              ".class",
                              ".zip",
                              ".jar",
                              ".go",
                              ".d",
                              ".dd",
                              ".di",
                              ".c",
                              "@c",
                              "-",
                              ".h",
                              "@c-header",
                              ".i",
                              "@cpp-output",
                              ".s",
                              "@assembler",
                              ".sx",
                              ".S",
                              "@assembler-with-cpp",
                              ".cc",
                              ".cp",
                              ".cxx",
                              ".cpp",
                              ".c++",
                              ".C",
                              ".CPP",
                              ".H",
                              ".hpp",
                              ".hp",
                              ".hxx",
                              ".h++",
                              ".HPP",
                              ".tcc",
                              ".hh",
                              "@c++-header",
                              "@c++",
                              ".ii",
                              "@c++-cpp-output",
                              ".d",
                              ".D",
                              ".dd",
                              ".DD",
                              ".di",
                              ".DI",
                              "@d",
                              "@lto",
                              ".m",
                              "@objective-c",
                              "@objective-c-header",
                              ".mi",
                              "@objective-c-cpp-output",
                              "@objc-cpp-output",
                              ".mm",
                              ".M",
                              "@objective-c++-header",
                              "@objective-c++",
                              ".mii",
                              "@objective-c++-cpp-output",
                              "@objc++-cpp-output"};
  // An added or dropped key fails the build instead of letting the loop read past the end.
  static_assert(std::size(keys) == n_default_compilers);
  for (int i = 0; i < n_default_compilers; ++i)
    EXPECT_STREQ(default_compilers[i].match_key, keys[i]) << i + 1;
}

// Rules that hold across the whole table, checked by row number, so inserting a row means revising
// the ranges below.
TEST_F(SpecsTest, RowInvariants) {
  init_compilers();
  for (int i = 0; i < n_default_compilers; ++i) {
    const compiler_entry& row = default_compilers[i];
    const std::string_view spec = row.command_spec;
    const int number = i + 1;
    // Rows 1 to 42 are the missing compilers.
    EXPECT_EQ(spec[0] == '#', number <= 42) << number;
    // Every "@" row leads to a language the table has.
    if (spec[0] == '@') {
      // The whole spec after "@" is taken as the language name, so a blank in it would become part
      // of the name and the lookup would fail.
      EXPECT_EQ(spec.find(' '), std::string_view::npos) << number;
      // The temporary string supplies the terminating null that a string_view cannot promise. For
      // "@c" the language asked for is "c".
      EXPECT_NE(lookup_compiler("", std::string(spec.substr(1)).c_str()), nullptr) << number;
    }
    // Groups are balanced.
    int depth = 0;
    for (char c : spec) {
      // A comparison counts as 0 or 1, so each brace moves the depth by one and other characters
      // leave it alone.
      depth += c == '{';
      depth -= c == '}';
      // The final sum alone is not enough: "}{" also ends at 0 but dips to -1 on the way.
      EXPECT_GE(depth, 0) << number;
    }
    EXPECT_EQ(depth, 0) << number;
    // Rows 39 to 42 are ".go", ".d", ".dd" and ".di" among the missing compilers; rows 74 to 81
    // are the later D suffixes with "@d" and "@lto".
    const bool combines = (number >= 39 && number <= 42) || (number >= 74 && number <= 81);
    EXPECT_EQ(row.combines_inputs, combines ? 1 : 0) << number;
    // These are "@c++-header", "@c++", "@objective-c++-header" and "@objective-c++".
    const bool has_override = number == 70 || number == 71 || number == 90 || number == 91;
    EXPECT_EQ(row.cpp_spec_override != nullptr, has_override) << number;
  }
}

// The overrides must not follow the "cpp" spec when a user file replaces it.
TEST_F(SpecsTest, CppOverridesAreTheBuiltinTextAndStaySo) {
  init_spec();
  // The text is copied before the user file is read, since afterwards the store holds
  // "-DREPLACED".
  const std::string cpp = text_of("cpp");
  read_user_text("*cpp:\n-DREPLACED\n");
  // The std::string operand makes this compare characters and not pointers.
  for (int row : {70, 71, 90, 91}) EXPECT_EQ(default_compilers[row - 1].cpp_spec_override, cpp) << row;
}

// Checks pieces instead of whole texts, so wording between them may change. Neither the order of
// the pieces nor how often one occurs is checked.
TEST_F(SpecsTest, ProseRowsNameTheirTools) {
  struct {
    int row;
    std::vector<std::string> pieces;
  } const cases[] = {
      {44,
       {"%(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)",
        "%eTALA C no longer supports -traditional without -E", "%b.i", "%g.i", "brek -fpreprocessed",
        "brek %(cpp_unique_options) %(brek_options)", "%{!fsyntax-only:%(invoke_as)}"}},
      {47, {"-o %g.s", "--output-pch=%i.gch", "%W{o*:--output-pch=%*}", "%V", "%{!fdump-ada-spec*:"}},
      {70, {"brekplus -E", "%b.ii", "%g.ii", "%(brek_options) %2", "--output-pch=%i.gch", "%V"}},
      {71,
       {"brekplus -E", "%b.ii", "%g.ii", "-fpreprocessed", "%(cpp_unique_options)", "%(brek_options) %2",
        "%{!fsyntax-only:%(invoke_as)}"}},
      {73, {"%{!M:%{!MM:%{!E:brekplus -fpreprocessed %i %(brek_options) %2 ", "%(invoke_as)"}},
      {83,
       {"brekobj", "%eTALA Objective C no longer supports traditional compilation", "%b.mi", "%g.mi",
        "%(brek_options) %{print-objc-runtime-info} %{gen-decls}"}},
      {84, {"brekobj", "%b.mi", "--output-pch=%i.gch", "%V"}},
      {86,
       {"brekobj -fpreprocessed %i %(brek_options) %{print-objc-runtime-info} %{gen-decls}", "%(invoke_as)"}},
      {87,
       {"%nobjc-cpp-output is deprecated; please use objective-c-cpp-output instead\n",
        "brekobj -fpreprocessed %i %(brek_options) %{print-objc-runtime-info} %{gen-decls}"}},
      {90, {"brekobjplus -E", "%b.mii", "%g.mii", "--output-pch=%i.gch", "%V"}},
      {91, {"brekobjplus -E", "%b.mii", "%g.mii", "%(brek_options) %2", "%(invoke_as)"}},
      {93, {"brekobjplus -fpreprocessed %i %(brek_options) %2", "%(invoke_as)"}},
      {94,
       {"%nobjc++-cpp-output is deprecated; please use objective-c++-cpp-output instead\n",
        "brekobjplus -fpreprocessed %i %(brek_options) %2"}},
  };
  for (const auto& c : cases) {
    const std::string spec = default_compilers[c.row - 1].command_spec;
    // The predicate form prints both the spec and the piece on failure, and the loop goes on to
    // the remaining pieces.
    for (const std::string& piece : c.pieces) EXPECT_PRED2(contains, spec, piece) << c.row;
  }
  // Headers make no assembler command; the sources do.
  for (int row : {47, 70, 84, 90})
    EXPECT_EQ(std::string_view(default_compilers[row - 1].command_spec).find("invoke_as"),
              std::string_view::npos)
        << row;
}

// The expected row is the one reached after "@" rows were followed: "x.d" ends in ".d", row 74,
// whose spec leads to "@d", row 80.
struct suffix_case {
  const char* name;
  int row;  // 0: none
};

// "x.S" gives 54 and "x.s" 51 because the exact pass comes first. "x.Cpp" has no exact key and
// reaches ".cpp" in the second pass. ".c" finds nothing, as a name must be longer than its suffix,
// and "x-" finds nothing, as "-" stands only for the whole name.
TEST_F(SpecsTest, LookupBySuffix) {
  init_compilers();
  const suffix_case cases[] = {
      {"x.d", 80},   {"dir/x.D", 80}, {"x.Dd", 80},  {"x.DD", 80},     {"x.dI", 80},  {"x.c", 44},
      {"c", 0},      {".c", 0},       {"-", 45},     {"x.cc", 71},     {"x.CPP", 71}, {"x.Cpp", 71},
      {"x.hh", 70},  {"x.h", 47},     {"x.m", 83},   {"x.mm", 91},     {"x.M", 91},   {"x.mii", 93},
      {"x.S", 54},   {"x.sx", 54},    {"x.s", 51},   {"x.i", 49},      {"x.ii", 73},  {"x.f90", 24},
      {"x.go", 39},  {"x.pas", 34},   {"x.adb", 15}, {"x.unknown", 0}, {"x", 0},      {"", 0},
      {"x.F90", 25}, {"x.fOR", 18},   {"x-", 0},     {"x@c", 0},       {"x.mI", 86},
  };
  for (const suffix_case& c : cases) {
    const compiler_entry* row = lookup_compiler(c.name, nullptr);
    if (c.row == 0) {
      EXPECT_EQ(row, nullptr) << c.name;
    } else {
      // A fatal check, because the subtraction below means nothing for a null pointer.
      ASSERT_NE(row, nullptr) << c.name;
      // The result points into the store's vector, so its distance from the start is the index,
      // and adding 1 gives the row number.
      EXPECT_EQ(row - spec_store.compilers.data() + 1, c.row) << c.name;
    }
  }
}

TEST_F(SpecsTest, LookupByLanguage) {
  init_compilers();
  const std::pair<const char*, int> cases[] = {
      {"d", 80}, {"c", 44}, {"c++", 71}, {"assembler-with-cpp", 54}, {"lto", 81}, {"objc-cpp-output", 87}};
  for (const auto& [language, number] : cases) {
    // The name ends in ".c" throughout, yet "d" gives row 80 and not 44: a given language
    // overrides the suffix.
    const compiler_entry* row = lookup_compiler("anything.c", language);
    ASSERT_NE(row, nullptr) << language;
    EXPECT_EQ(row - spec_store.compilers.data() + 1, number) << language;
  }
  // Linker-only words never have a row, and say nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lookup_compiler("-lm", "*"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The suffix ".p" has a row of its own, but a language that was asked for and not found does not
// fall back on it. The error is printed and the call still returns.
TEST_F(SpecsTest, UnknownLanguageIsAnError) {
  init_compilers();
  testing::internal::CaptureStderr();
  EXPECT_EQ(lookup_compiler("x.p", "pascal"), nullptr);
  EXPECT_PRED2(contains, testing::internal::GetCapturedStderr(), "error: language pascal not recognized\n");
}

// The lookup does not treat a missing compiler as "not found". It hands back the row, and the
// leading "#" followed by a language name is what tells the caller.
TEST_F(SpecsTest, MissingCompilersComeBackAsTheirHashRow) {
  init_compilers();
  const compiler_entry* row = lookup_compiler("x.f90", nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->command_spec, "#Fortran");
}

// The ".d" row refers to a language that the same file defines later, which works because "@" is
// resolved at lookup and not while reading.
TEST_F(SpecsTest, SpecFileRowsWinOverBuiltinRows) {
  init_compilers();
  read_user_text(".d:\n@c\n\n@c:\nmy-c %i\n");
  const compiler_entry* row = lookup_compiler("x.d", nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->command_spec, "my-c %i");
  // The built-in ".c" row is still in use here, but its "@c" now finds the newer row, so replacing
  // a language also redirects the built-in suffixes that lead to it.
  EXPECT_STREQ(lookup_compiler("x.c", nullptr)->command_spec, "my-c %i");
}

// The row a walk from the table's end finds, as the lookup is defined: a
// case-sensitive pass over every row, then one ignoring case.
const compiler_entry* walked_suffix_row(std::string_view name) {
  // Exact case has to be tried over the whole table first. In a single mixed pass "x.C" could stop
  // at a later row that matches only when case is ignored.
  for (bool ignore_case : {false, true}) {
    // Running downwards lets rows added by spec files win over built-in ones.
    for (int i = n_compilers() - 1; i >= 0; --i) {
      const compiler_entry& row = spec_store.compilers[static_cast<std::size_t>(i)];
      if (row.match_key == nullptr) continue;
      std::string_view key = row.match_key;
      // An empty key would match the end of every name, and "@" keys name languages, so "x@c" must
      // find nothing.
      if (key.empty() || key[0] == '@') continue;
      if (key == "-") {
        if (name == "-") return &row;
        continue;
      }
      // Besides ruling out a name that is nothing but a suffix, this keeps the subtraction below
      // from wrapping.
      if (key.size() >= name.size()) continue;
      // For "x.tar.gz" and the key ".gz" the tail starts at 8 - 3 = 5 and is ".gz".
      std::string_view tail = name.substr(name.size() - key.size());
      bool same = tail == key;
      if (ignore_case) {
        same = true;
        // Only the name is lowered, and a key with a capital never matches in this pass. So
        // "x.fOR" passes over ".FOR", row 19, and takes ".for", row 18.
        for (std::size_t k = 0; k < key.size(); ++k)
          if ((key[k] >= 'A' && key[k] <= 'Z') || std::tolower(static_cast<unsigned char>(tail[k])) != key[k])
            same = false;
      }
      if (same) return &row;
    }
  }
  return nullptr;
}

// Every input looks its row up twice, so the lookup goes through an index
// of the table; it must find what the walk finds, for the table as it is
// at each moment.
TEST_F(SpecsTest, LookupFindsWhatAWalkOfTheTableFinds) {
  // Shapes that a search for the last dot could get wrong: no dot, a dot at either end, several
  // dots, and a dot in the directory part.
  std::vector<std::string> names = {"-", "", "x", ".d", "..d", "a.", "a.b.c", "dir.d/x", "dir.c/x.d", "x.tar.gz"};
  init_compilers();
  for (int i = 0; i < n_compilers(); ++i) {
    std::string key = spec_store.compilers[static_cast<std::size_t>(i)].match_key;
    if (key.empty() || key[0] == '@') continue;
    // Each key is tried behind a plain name, behind a path, and alone, where it must not count as
    // a suffix. The loop variable is a copy because the body changes it.
    for (std::string name : {"x" + key, "dir/x" + key, key}) {
      names.push_back(name);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      names.push_back(name);
      // The name is all capitals by now, so this gives mixed case: "x.cpp" became "X.CPP" and now
      // "X.CPp", which only the second pass can match.
      names.push_back(name.substr(0, name.size() - 1) + static_cast<char>(std::tolower(name.back())));
    }
  }
  // Names for the rows added further down. They are in the list from the start, so the first check
  // also covers them while those rows do not exist.
  names.insert(names.end(), {"x.zed", "x.ZED", "x.Zed", "x.gz", "x.tar.GZ", "x.sx", "x.SX"});
  // Compares the two results for every name against the table of the moment. Both pointers are
  // fetched within one round, since adding rows may move the table.
  auto check = [&](const char* table) {
    for (const std::string& name : names) {
      const compiler_entry* expected = walked_suffix_row(name);
      const compiler_entry* found = lookup_compiler(name, nullptr);
      // The lookup follows "@" rows; the walk stops at the suffix row.
      if (expected != nullptr && expected->command_spec != nullptr && expected->command_spec[0] == '@') {
        ASSERT_NE(found, nullptr) << table << ": " << name;
        // Only the suffix step is compared with the walk; the language step is done by the lookup
        // itself, with the "@" skipped.
        EXPECT_EQ(found, lookup_compiler("", expected->command_spec + 1)) << table << ": " << name;
      } else {
        EXPECT_EQ(found, expected) << table << ": " << name;
      }
    }
  };
  check("built-in");
  // With both rows present "x.ZED" takes the upper one by exact case, while "x.Zed" goes to
  // ".zed", because a key with capitals is not used when case is ignored.
  add_compiler_row(".ZED", "zed-upper %i");
  add_compiler_row(".zed", "zed %i");
  // Shadows the built-in ".d", so an index built before this row was added would give a wrong
  // answer.
  add_compiler_row(".d", "@c");
  check("with rows of spec files");
  // A suffix with a dot of its own matches more than the last dot's tail.
  add_compiler_row(".tar.gz", "untar %i");
  check("with a suffix of two dots");
  // Shrinking the table matters as much as growing it: "x.zed" must be unknown again, so nothing
  // may survive from the longer table.
  reset_spec_store();
  init_compilers();
  check("built-in again");
}

// Both faults are reported and give a null result without ending the run. "round" leads to "about"
// and back, which would never finish if circles were not noticed.
TEST_F(SpecsTest, AtRowsLeadingNowhereOrInACircle) {
  init_compilers();
  add_compiler_row(".nowhere", "@absent");
  add_compiler_row("@round", "@about");
  add_compiler_row("@about", "@round");
  testing::internal::CaptureStderr();
  EXPECT_EQ(lookup_compiler("x.nowhere", nullptr), nullptr);
  EXPECT_EQ(lookup_compiler("x", "round"), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_PRED2(contains, err, "language absent not recognized");
  EXPECT_PRED2(contains, err, "refers to itself");
}

}  // namespace
