// The switch tables of the back ends: every row is reachable and does what
// its action says, slots keep the last switch, the one-warning rule, the
// README lists every approximation, and the command lines of representative
// compiler rows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/backend.h"

namespace {

using namespace backends;
using words = std::vector<std::string>;

// Pairs a back end's label with the function that yields its rows. The tests call rows() afresh
// for each use and compare row addresses between calls, so it must return a view of the same
// lasting storage each time. The label also ends up in the test names, which googletest limits to
// letters, digits and underscores.
struct named_table {
  const char* name;
  std::span<const switch_row> (*rows)();
};
// A table added here comes under all four SwitchTable tests below.
constexpr named_table tables[] = {{"ldc2", ldc2_switches}, {"clang", clang_switches}};

// The command lines one row can be met in: the switch with a sample argument
// in every spelling its form allows.
std::vector<words> spellings(const switch_row& row) {
  const std::string name(row.name);
  // A row named -J that takes its argument either way gives two lines, {"-Jarg"} and {"-J",
  // "arg"}. The word "arg" is the value the tests below look for in the results.
  switch (row.form) {
    case switch_form::exact: return {{name}};
    case switch_form::joined: return {{name + "arg"}};
    case switch_form::separate: return {{name, "arg"}};
    case switch_form::joined_or_separate: return {{name + "arg"}, {name, "arg"}};
  }
  // Reached just for a form without a case above. The loops over the spellings would then run zero
  // times and check nothing for that row, so a new switch_form needs its case here.
  return {};
}

class SwitchTable : public ::testing::TestWithParam<named_table> {};

// Looks up the first word of each spelling and compares addresses, not contents. A row hidden by
// another that matches the same word, such as a shorter joined name, therefore fails even if both
// rows would act alike.
TEST_P(SwitchTable, EveryRowIsReachedByItsOwnSpelling) {
  for (const switch_row& row : GetParam().rows()) {
    for (const words& line : spellings(row))
      EXPECT_EQ(find_switch(GetParam().rows(), line[0]), &row) << GetParam().name << ": " << line[0];
  }
}

TEST_P(SwitchTable, RowsAreWellFormed) {
  // The key is the name plus whether an argument is taken. An exact row and an argument-taking row
  // may share a name, but a joined row and a separate row may not: both would insert {true, name}.
  std::set<std::pair<bool, std::string_view>> seen;
  for (const switch_row& row : GetParam().rows()) {
    const std::string where = std::string(GetParam().name) + ": " + std::string(row.name);
    // A fatal check: a name without its dash ends the test for this table, while the EXPECT checks
    // let the remaining rows be examined.
    ASSERT_TRUE(row.name.starts_with("-")) << where;
    const bool takes_argument = row.form != switch_form::exact;
    EXPECT_TRUE(seen.insert({takes_argument, row.name}).second) << "second row for " << where;
    // An exact switch brings no argument to put in place of %s.
    if (!takes_argument) {
      EXPECT_EQ(row.words.find("%s"), std::string_view::npos) << where;
    }
    switch (row.action) {
      case switch_action::silent:
        // A switch dropped without a word must say why.
        EXPECT_FALSE(row.note.empty()) << where;
        [[fallthrough]];
      case switch_action::unmapped:
      case switch_action::output:
      case switch_action::info:
      case switch_action::language:
        EXPECT_TRUE(row.words.empty()) << where;
        break;
      // These actions need a key, but their words may be empty: in the Ldc2Line cases -g0 adds no
      // word and still cancels an earlier -g.
      case switch_action::set:
      case switch_action::inhibit:
      case switch_action::mode:
        EXPECT_FALSE(row.key.empty()) << where;
        break;
      // The keys form a closed list, so a new kind of target setting has to be added here as well.
      // Words may be empty, in which case the switch's own argument is the value.
      case switch_action::target: {
        static const std::set<std::string_view> keys{"cpu", "arch", "fpu", "float-abi", "isa", "endian"};
        EXPECT_TRUE(keys.contains(row.key)) << where;
        break;
      }
      case switch_action::emit:
      case switch_action::feature:
        EXPECT_FALSE(row.words.empty()) << where;
        break;
    }
    if (row.approximate) {
      EXPECT_FALSE(row.note.empty()) << where;
    }
  }
}

// Translates each spelling as a whole command line of its own, so no other switch can affect the
// outcome. How switches act on one another is left to the Ldc2Line cases.
TEST_P(SwitchTable, EachRowDoesWhatItsActionSays) {
  for (const switch_row& row : GetParam().rows()) {
    for (const words& line : spellings(row)) {
      const std::string where = std::string(GetParam().name) + ": " + line[0];
      translation t = translate(GetParam().rows(), line);
      // A separate argument that was not consumed with its switch would turn up among the inputs,
      // and a switch that failed to find its argument would be listed in missing_argument.
      EXPECT_TRUE(t.inputs.empty()) << where;
      EXPECT_TRUE(t.missing_argument.empty()) << where;
      // Computed from the row itself, so this test checks where the words go; the literal lists in
      // the cases further down check the words themselves.
      const words expanded = expand_words(row, "arg");
      switch (row.action) {
        case switch_action::emit:
        case switch_action::set:
        case switch_action::inhibit:
        case switch_action::mode:
          EXPECT_EQ(t.words, expanded) << where;
          EXPECT_TRUE(t.ignored.empty()) << where;
          break;
        case switch_action::silent:
          EXPECT_TRUE(t.words.empty()) << where;
          EXPECT_TRUE(t.ignored.empty()) << where;
          break;
        // Unlike a silent row, this one must be reported, and by its first word alone: {"-name",
        // "arg"} is reported as -name, but the joined {"-namearg"} as -namearg.
        case switch_action::unmapped:
          EXPECT_TRUE(t.words.empty()) << where;
          EXPECT_EQ(t.ignored, words{line[0]}) << where;
          break;
        // Expecting "arg" means that an output row must take an argument; an exact one would fail
        // here.
        case switch_action::output:
          EXPECT_EQ(t.output, "arg") << where;
          break;
        case switch_action::target: {
          // Words in the row are a fixed value, and without them the argument is passed on. An
          // exact target row thus needs words, since its spelling contains no "arg".
          std::string value = row.words.empty() ? "arg" : std::string(row.words);
          // Fatal, because the next check reads element 0.
          ASSERT_EQ(t.target.size(), 1u) << where;
          EXPECT_EQ(t.target[0], std::make_pair(std::string(row.key), value)) << where;
          break;
        }
        case switch_action::feature:
          EXPECT_EQ(t.features, expanded) << where;
          break;
        case switch_action::language:
          EXPECT_EQ(t.language, row.key) << where;
          break;
        case switch_action::info:
          EXPECT_TRUE(t.has_info(row.key)) << where;
          break;
      }
      // A mode row has two effects: its words were compared in the switch above, and here its key
      // must be recorded as well.
      if (row.action == switch_action::mode) {
        EXPECT_TRUE(t.has_mode(row.key)) << where;
      }
    }
  }
}

// Every approximation is listed where a user reads about the back ends.
TEST_P(SwitchTable, ApproximationsAreListedInTheReadme) {
  std::ifstream in(VORN_BACKENDS_README);
  // Stops at an unreadable README, which would otherwise be reported as one missing entry per
  // approximate row.
  ASSERT_TRUE(in) << VORN_BACKENDS_README;
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const switch_row& row : GetParam().rows()) {
    if (!row.approximate) continue;
    // The search text has the opening backtick but no closing one, so the README may continue the
    // name with an argument, as in `-name=value`.
    EXPECT_NE(readme.find("`" + std::string(row.name)), std::string::npos)
        << GetParam().name << ": " << row.name << " is approximate but not in README.md";
  }
}

// Uses the label as the suffix of the test name, as in
// Backends/SwitchTable.RowsAreWellFormed/ldc2, so labels must also be unique.
INSTANTIATE_TEST_SUITE_P(Backends, SwitchTable, ::testing::ValuesIn(tables),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Both expected lists are compared in order, so a case also fixes the position of each word and
// each warning.
struct line_case {
  words args;
  words expected_words;
  words expected_ignored;
};

class Ldc2Line : public ::testing::TestWithParam<line_case> {};

// Stops after translate: the target and the fixed leading arguments are added by later steps,
// which the CommandLine cases cover.
TEST_P(Ldc2Line, Translates) {
  translation t = translate(ldc2_switches(), GetParam().args);
  EXPECT_EQ(t.words, GetParam().expected_words);
  EXPECT_EQ(t.ignored, GetParam().expected_ignored);
}

// The -w on the two sides differ: as input it silences warnings and becomes -d, while as output it
// is what -Werror turns into, next to -wi for -Wall. In {"-Werror", "-Wno-error", "-Wall"} the
// second switch empties the slot of the first, which leaves -wi. In {"-g0", "-g3"} the empty
// setting is replaced by -g. A repeated -fstack-usage is reported once, at its first position.
INSTANTIATE_TEST_SUITE_P(
    Backends, Ldc2Line,
    ::testing::Values(
        // The last level of a slot wins, in the place of the slot's first switch.
        line_case{{"-O2", "-fversion=A", "-O0"}, {"-O0", "-d-version=A"}, {}},
        line_case{{"-g", "-g0"}, {}, {}},
        line_case{{"-g0", "-g3"}, {"-g"}, {}},
        line_case{{"-fbounds-check=off", "-fbounds-check"}, {"-boundscheck=on"}, {}},
        // -w beats every warning switch, before or after it.
        line_case{{"-Wall", "-Werror", "-w", "-Wall", "-Wdeprecated"}, {"-d"}, {}},
        line_case{{"-Wall", "-Werror"}, {"-wi", "-w"}, {}},
        line_case{{"-Werror", "-Wno-error", "-Wall"}, {"-wi"}, {}},
        // One warning per switch, however often it is given; unknown switches too.
        line_case{{"-fstack-usage", "-O1", "-fstack-usage", "-fno-such-thing", "-pg"},
                  {"-O1"},
                  {"-fstack-usage", "-fno-such-thing", "-pg"}},
        line_case{{"-Wshadow", "-Wunused"}, {}, {"-Wshadow", "-Wunused"}},
        line_case{{"-I", "inc", "-Jviews", "-isystem", "sys"}, {"-I=inc", "-J=views", "-I=sys"}, {}}));

// A lone "-" is an input, not a switch. The final -o has no word after it, so it is listed as
// missing its argument and the output stays unset.
TEST(Translate, InputsAndMissingArguments) {
  translation t = translate(clang_switches(), {"a.c", "-", "-O2", "-o"});
  EXPECT_EQ(t.inputs, (words{"a.c", "-"}));
  EXPECT_EQ(t.missing_argument, words{"-o"});
  EXPECT_FALSE(t.output.has_value());
}

// The command lines of representative compiler rows, as the driver writes
// them (vornd -### ...), against the ldc2 or clang line they become.
struct command_case {
  // A getter, called when the test runs, so the case table holds no back end itself.
  const backend_description& (*backend)();
  words args;
  words expected;
};

class CommandLine : public ::testing::TestWithParam<command_case> {};

// Runs the whole path: the back end's table translates the words, the collected target settings
// and features are resolved together, and compiler_arguments joins both into the final line.
// Nothing may be ignored, so each switch in a case must be known to its table.
TEST_P(CommandLine, IsExactly) {
  const backend_description& backend = GetParam().backend();
  translation t = translate(switch_table(backend), GetParam().args);
  EXPECT_TRUE(t.ignored.empty());
  // Needs the complete line, since several switches decide one result: -mthumb with
  // -mcpu=cortex-m4 gives the triple thumbv7em-none-eabi.
  target_result target = resolve_target(t.target, t.features);
  // Fatal, because the spec is dereferenced next.
  ASSERT_TRUE(target.spec.has_value());
  EXPECT_EQ(compiler_arguments(backend, t, *target.spec), GetParam().expected);
}

// Without target switches the result is armv4t-none-eabi with soft float. A hard float ABI changes
// the triple's ending to eabihf, but softfp keeps eabi. Driver bookkeeping such as -quiet,
// -dumpbase and -auxbase disappears without a warning, while -iprefix is dropped for ldc2 and kept
// for clang. With -gdwarf-4 alone, -g is added after the other switches. -fsyntax-only replaces
// the output file with -o-. The clang lines put -x and the language just before the input: c for
// b.c, cpp-output for b.i, c++ for x.cpp.
INSTANTIATE_TEST_SUITE_P(
    Backends, CommandLine,
    ::testing::Values(
        // vornd -c a.d
        command_case{brekd_backend,
                     {"a.d", "-quiet", "-dumpbase", "a.d", "-auxbase", "a", "-iprefix", "/p/", "-o", "/t/cc1.s"},
                     {"-betterC", "--output-s", "-c", "-singleobj", "-mtriple=armv4t-none-eabi", "-float-abi=soft", "-of=/t/cc1.s",
                      "a.d"}},
        // vornd -c -mthumb -mcpu=cortex-m4 -O2 -g -fversion=X -frelease -ffunction-sections a.d b.d
        command_case{brekd_backend,
                     {"a.d", "b.d", "-quiet", "-dumpbase", "a.d", "-mthumb", "-mcpu=cortex-m4", "-auxbase", "a", "-g",
                      "-O2", "-fversion=X", "-frelease", "-ffunction-sections", "-imultilib", "thumb", "-iprefix", "/p/",
                      "-I", "inc", "-J", "views", "-o", "/t/cc2.s"},
                     {"-betterC", "--output-s", "-c", "-singleobj", "-mtriple=thumbv7em-none-eabi",
                      "-mcpu=cortex-m4", "-mattr=-fpregs", "-float-abi=soft", "-g", "-O2", "-d-version=X", "-release",
                      "--function-sections", "-I=inc", "-J=views", "-of=/t/cc2.s", "a.d", "b.d"}},
        // vornd -c -march=armv6k -mfloat-abi=hard -fno-bounds-check -fno-assert -fPIC -gdwarf-4 -pipe a.d
        command_case{brekd_backend,
                     {"a.d", "-quiet", "-march=armv6k", "-mfloat-abi=hard", "-gdwarf-4", "-fno-bounds-check",
                      "-fno-assert", "-fPIC", "-o", "-"},
                     {"-betterC", "--output-s", "-c", "-singleobj", "-mtriple=armv6k-none-eabihf", "-mattr=+vfp2",
                      "-float-abi=hard", "--dwarf-version=4", "-boundscheck=off", "--disable-asserts",
                      "-relocation-model=pic", "-g", "-of=-", "a.d"}},
        // vornd -fsyntax-only a.d
        command_case{brekd_backend,
                     {"a.d", "-quiet", "-fsyntax-only", "-o", "/dev/null"},
                     {"-betterC", "--output-s", "-c", "-singleobj", "-mtriple=armv4t-none-eabi", "-float-abi=soft", "-o-", "a.d"}},
        // vornd -c -mthumb -mcpu=cortex-m3 -O2 b.c
        command_case{brek_backend,
                     {"-quiet", "-imultilib", "thumb", "-iprefix", "/p/", "-D__USES_INITFINI__", "b.c", "-quiet",
                      "-dumpbase", "b.c", "-mthumb", "-mcpu=cortex-m3", "-auxbase", "b", "-O2", "-o", "/t/cc3.s"},
                     {"--target=thumbv7m-none-eabi", "-mcpu=cortex-m3", "-mfloat-abi=soft", "-S", "-fno-addrsig",
                      "-iprefix", "/p/", "-D__USES_INITFINI__", "-O2", "-o", "/t/cc3.s", "-x", "c", "b.c"}},
        // vornd -E b.c (to standard output)
        command_case{brek_backend,
                     {"-E", "-quiet", "-iprefix", "/p/", "-D__USES_INITFINI__", "b.c"},
                     {"--target=armv4t-none-eabi", "-mfloat-abi=soft", "-E", "-iprefix", "/p/", "-D__USES_INITFINI__",
                      "-x", "c", "b.c"}},
        // vornd -save-temps -c b.c, second step
        command_case{brek_backend,
                     {"-fpreprocessed", "b.i", "-quiet", "-dumpbase", "b.c", "-auxbase", "b", "-o", "b.s"},
                     {"--target=armv4t-none-eabi", "-mfloat-abi=soft", "-S", "-fno-addrsig", "-o", "b.s", "-x",
                      "cpp-output", "b.i"}},
        // vornd -c -MD -mcpu=cortex-a9 -mfloat-abi=softfp b.c
        command_case{brek_backend,
                     {"-quiet", "-MD", "b.d", "b.c", "-mcpu=cortex-a9", "-mfloat-abi=softfp", "-o", "/t/cc4.s"},
                     {"--target=armv7a-none-eabi", "-mcpu=cortex-a9", "-mfloat-abi=softfp", "-mfpu=neon-fp16", "-S",
                      "-fno-addrsig", "-MD", "-MF", "b.d", "-o", "/t/cc4.s", "-x", "c", "b.c"}},
        // vornd -c x.cpp
        command_case{brekplus_backend,
                     {"-quiet", "x.cpp", "-quiet", "-dumpbase", "x.cpp", "-auxbase", "x", "-fno-exceptions", "-o",
                      "/t/cc5.s"},
                     {"--target=armv4t-none-eabi", "-mfloat-abi=soft", "-S", "-fno-addrsig", "-ffreestanding",
                      "-fno-exceptions", "-o", "/t/cc5.s", "-x", "c++", "x.cpp"}}));

}  // namespace
