// The D language driver: which libraries a command line gets, in which order,
// which options vanish, and what the intake makes of the rewritten list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "diagnostics/pretty-print.h"
#include "driver/d-spec.h"
#include "driver/driver.h"
#include "driver/intake.h"
#include "driver/prefix.h"
#include "options/options.h"
#include "options/params.h"

namespace {

// A command line decoded as the driver decodes it, kept alive with the
// words it points into.
class DSpecTest : public ::testing::Test {
 protected:
  // Runs before each test, and is also called by hand, after TearDown, by the tests that loop over
  // cases needing a fresh error count. The intake, driver, prefix, parameter, option and
  // diagnostic state it sets is global, so without this reset one case would see what an earlier
  // one left behind.
  void SetUp() override {
    intake = intake_state{};
    driver = driver_state{};
    reset_prefixes();
    reset_params();
    global_init_params();
    finish_params();
    init_options_struct(&global_options, &global_options_set);
    global_dc->progname = "vornd";
    diagnostic_initialize(global_dc, 0);
    // Diagnostics go to a temporary file so that a test can compare their exact text. The stream
    // is swapped in after diagnostic_initialize has set up the context, and TearDown puts stderr
    // back.
    diagnostics_ = std::tmpfile();
    ASSERT_NE(diagnostics_, nullptr);
    global_dc->formatter->output.stream = diagnostics_;
  }
  void TearDown() override {
    // The stream must be restored before the file is closed, or the global context would keep a
    // pointer to a closed FILE.
    global_dc->formatter->output.stream = stderr;
    std::fclose(diagnostics_);
    // The directory exists only if the test called make_file. The path itself stays set here, so a
    // test that goes on after calling TearDown by hand has to clear it.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Builds an argv from ARGS with the program name in front, so argv_[1] is the first argument.
  // The name is inserted before any c_str() is taken, because inserting afterwards would shift the
  // strings and leave the pointers wrong. For the same reason words_ must not change while
  // decoded_ is in use.
  void decode(std::vector<std::string> args) {
    words_ = std::move(args);
    words_.insert(words_.begin(), "vornd");
    argv_.clear();
    for (const std::string& w : words_) argv_.push_back(w.c_str());
    decode_cmdline_options_to_array(argv_, class_driver, decoded_);
  }

  // Decodes ARGS and rewrites them; the added-libraries count starts at 0.
  void run(std::vector<std::string> args) {
    decode(std::move(args));
    added_ = 0;
    // The rewriter works in place: decoded_ holds the new list afterwards, and added_ the number
    // of records it counts as added.
    lang_specific_driver(decoded_, added_);
  }

  // Each record after the program name: an input as its name, a library as
  // "-l" and its name however it was spelt, any other option as its
  // canonical strings joined by a blank.
  std::vector<std::string> rendered() const {
    std::vector<std::string> out;
    // Record 0 is the program name, so a test that cares about it has to check it separately.
    for (std::size_t i = 1; i < decoded_.size(); ++i) {
      const cl_decoded_option& d = decoded_[i];
      if (d.option_index == input_file_index) {
        out.emplace_back(d.argument);
      } else if (d.option_index == OPT_l) {
        // Both "-lm" and "-l m" come out as "-lm", so expected lists need one spelling only.
        out.push_back(std::string("-l") + d.argument);
      } else {
        std::string text;
        // An option with a separate argument has two canonical strings, so "-o" and "app.o" give
        // "-o app.o", while "-Wl,-Bstatic" is a single string and gets no blank.
        for (unsigned k = 0; k < d.canonical_count; ++k) text += (k == 0 ? "" : " ") + std::string(d.canonical[k]);
        out.push_back(text);
      }
    }
    return out;
  }

  // Returns all the text reported since SetUp. The flush pushes buffered output to the file and
  // the rewind starts reading at its beginning, so a second call returns the earlier text again
  // along with anything new.
  std::string diagnostics() {
    std::fflush(diagnostics_);
    std::rewind(diagnostics_);
    std::string text;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, diagnostics_)) > 0) text.append(buffer, n);
    return text;
  }

  // Creates a small file below the test's own directory and returns its full path. The first call
  // picks and creates that directory; later calls reuse it until dir_ is cleared. The test name in
  // the directory name keeps tests apart.
  std::string make_file(const std::string& name) {
    if (dir_.empty()) {
      dir_ = std::filesystem::temp_directory_path() /
             ("d-spec-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::create_directories(dir_);
    }
    std::filesystem::path path = dir_ / name;
    // NAME may hold directories itself, as in "src/app.d", and opening the stream would fail if
    // they did not exist.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x\n";
    return path.string();
  }

  // Owns the text that argv_ points to, and that decoded records can point to in turn.
  std::vector<std::string> words_;
  std::vector<const char*> argv_;
  std::vector<cl_decoded_option> decoded_;
  int added_ = 0;
  std::FILE* diagnostics_ = nullptr;
  // Empty until make_file is first called, which is how TearDown knows whether there is anything
  // to remove.
  std::filesystem::path dir_;
};

// The row a rendered option must have come from, judged by its spelling.
unsigned row_for(std::string_view text) {
  // Covers the kinds of option the rewriter can generate. cl_options_count, one past the last
  // valid row, means the spelling gives no verdict and the caller skips the check.
  if (text.starts_with("-Wl,")) return OPT_Wl_comma;
  if (text.starts_with("-l")) return OPT_l;
  if (text.starts_with("-o")) return OPT_o;
  if (text.starts_with("-fonly=")) return OPT_fonly_eq;
  return cl_options_count;
}

// One command line and what the rewriter must make of it. The result is written in the form
// rendered() gives, so "-x d" is a single entry.
struct rewrite_case {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> result;  // after the program name
  // Counts what was put in beyond the user's own words. The two -Wl, words around a static runtime
  // count, giving 4 + 2 = 6, while a user library that was merely moved does not: with "-lrt
  // -lpthread app.d" just the runtime and -lm are new, so 2.
  int added;
};

// What a plain D link gets, in link order: the runtime first, then the companions that remain even
// under -nophoboslib.
const std::vector<std::string> libs = {"-lorvium2", "-lm", "-lpthread", "-lrt"};

// HEAD is taken by value, so the shared libs list is never changed. Calls nest:
// with(with({"app.d"}, libs), {"-lc"}) puts -lc behind the four default libraries.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The rows cover whether a link is asked for, which libraries follow, and when an object is named.
// The "-o app.o" rows all drop a D-only option as well; a bare "-c a.d" is left untouched, as
// UnchangedListIsTheSameArray checks.
TEST_F(DSpecTest, RewritesCommandLines) {
  const rewrite_case cases[] = {
      {"default link", {"app.d"}, with({"app.d"}, libs), 4},
      {"static runtime wrapped",
       {"-static-libphobos", "app.d"},
       {"app.d", "-Wl,-Bstatic", "-lorvium2", "-Wl,-Bdynamic", "-lm", "-lpthread", "-lrt"},
       6},
      {"static runtime under -static is not wrapped",
       {"-static-libphobos", "-static", "app.d"},
       with({"-static", "app.d"}, libs),
       4},
      {"-static alone", {"-static", "app.d"}, with({"-static", "app.d"}, libs), 4},
      {"-nophoboslib keeps the companions", {"-nophoboslib", "app.d"}, {"app.d", "-lm", "-lpthread", "-lrt"}, 3},
      {"-defaultlib= replaces the runtime",
       {"-defaultlib=mylib", "app.d"},
       {"app.d", "-lmylib", "-lm", "-lpthread", "-lrt"},
       4},
      {"the last -defaultlib= wins",
       {"-defaultlib=one", "-defaultlib=two", "app.d"},
       {"app.d", "-ltwo", "-lm", "-lpthread", "-lrt"},
       4},
      {"-defaultlib= without a link", {"-c", "-defaultlib=mylib", "app.d"}, {"-c", "app.d", "-o app.o", "-lmylib"}, 1},
      {"-debuglib= with -g", {"-g", "-debuglib=dbg", "app.d"}, {"-g", "app.d", "-ldbg", "-lm", "-lpthread", "-lrt"}, 4},
      {"-debuglib= with -g0", {"-g0", "-debuglib=dbg", "app.d"}, {"-g0", "app.d", "-ldbg", "-lm", "-lpthread", "-lrt"}, 4},
      {"-debuglib= without -g adds no runtime", {"-debuglib=dbg", "app.d"}, {"app.d", "-lm", "-lpthread", "-lrt"}, 3},
      {"-debuglib= without -g falls back on -defaultlib=",
       {"-debuglib=dbg", "-defaultlib=rel", "app.d"},
       {"app.d", "-lrel", "-lm", "-lpthread", "-lrt"},
       4},
      {"-gtaladb is not -g",
       {"-gtaladb", "-debuglib=dbg", "-defaultlib=rel", "app.d"},
       {"-gtaladb", "app.d", "-lrel", "-lm", "-lpthread", "-lrt"},
       4},
      {"the first -lm moves behind the runtime, a second stays",
       {"-l", "m", "app.d", "-lm"},
       {"app.d", "-lm", "-lorvium2", "-lm", "-lpthread", "-lrt"},
       3},
      {"user thread and time libraries move",
       {"-lrt", "-lpthread", "app.d"},
       {"app.d", "-lorvium2", "-lm", "-lpthread", "-lrt"},
       2},
      {"-lc goes last", {"-lc", "app.d"}, with(with({"app.d"}, libs), {"-lc"}), 4},
      {"-lc is left alone without a link", {"-c", "-lc", "app.d"}, {"-c", "-lc", "app.d"}, 0},
      {"an interface file alone decides nothing", {"iface.di"}, {"iface.di"}, 0},
      {"an interface file beside a source", {"iface.di", "app.d"}, with({"iface.di", "app.d"}, libs), 4},
      {"a C++ source adds the C++ library",
       {"app.d", "helper.cpp"},
       {"app.d", "helper.cpp", "-lorvium2", "-lstdc++", "-lm", "-lpthread", "-lrt"},
       5},
      {"a .cc source", {"x.cc"}, {"x.cc", "-lorvium2", "-lstdc++", "-lm", "-lpthread", "-lrt"}, 5},
      {"a .c++ source", {"x.c++"}, {"x.c++", "-lorvium2", "-lstdc++", "-lm", "-lpthread", "-lrt"}, 5},
      {"the user's C++ library moves instead",
       {"-lstdc++", "app.d", "x.cc"},
       {"app.d", "x.cc", "-lorvium2", "-lstdc++", "-lm", "-lpthread", "-lrt"},
       4},
      {"-fonly= replaces the D sources",
       {"-fonly=pkg/mod", "a.d", "pkg/mod.d", "x.o"},
       with({"x.o", "-fonly=pkg/mod.d", "pkg/mod.d"}, libs),
       4},
      {"-fonly= keeps a .d suffix", {"-fonly=pkg/mod.d", "-c", "a.d"}, {"-c", "-fonly=pkg/mod.d", "pkg/mod.d", "-o mod.o"}, 0},
      {"-c leaves the list alone", {"-c", "a.d", "b.d"}, {"-c", "a.d", "b.d"}, 0},
      {"-S leaves the list alone", {"-S", "a.d"}, {"-S", "a.d"}, 0},
      {"-E leaves the list alone", {"-E", "a.d"}, {"-E", "a.d"}, 0},
      {"-c with one D source gets its object named", {"-c", "-nophoboslib", "src/app.d"}, {"-c", "src/app.d", "-o app.o"}, 0},
      {"-c with -static-libphobos drops it", {"-c", "-static-libphobos", "app.d"}, {"-c", "app.d", "-o app.o"}, 0},
      {"a given -o stays the only one",
       {"-c", "-nophoboslib", "app.d", "-o", "out.o"},
       {"-c", "app.d", "-o out.o"},
       0},
      {"-S never names an object", {"-S", "-nophoboslib", "app.d"}, {"-S", "app.d"}, 0},
      {"-S with -c never names an object", {"-c", "-S", "-nophoboslib", "app.d"}, {"-c", "-S", "app.d"}, 0},
      {"-E never names an object", {"-E", "-nophoboslib", "app.d"}, {"-E", "app.d"}, 0},
      {"-fsyntax-only names nothing", {"-c", "-fsyntax-only", "-nophoboslib", "app.d"}, {"-c", "-fsyntax-only", "app.d"}, 0},
      {"a linked program is never named like an object", {"-nostdlib", "-nophoboslib", "app.d"}, {"-nostdlib", "app.d"}, 0},
      {"several sources are never one object", {"-c", "-nophoboslib", "a.d", "b.d"}, {"-c", "a.d", "b.d"}, 0},
      {"a D source beside another input", {"-c", "-nophoboslib", "a.d", "b.c"}, {"-c", "a.d", "b.c"}, 0},
      {"several sources link", {"a.d", "b.d"}, with({"a.d", "b.d"}, libs), 4},
      {"-v alone", {"-v"}, {"-v"}, 0},
      {"standard input decides nothing", {"-"}, {"-"}, 0},
      {"standard input with -nophoboslib", {"-nophoboslib", "-"}, {"-"}, 0},
      {"-x d asks for a link", {"-x", "d", "prog"}, with({"-x d", "prog"}, libs), 4},
      {"-x c does not decide alone", {"-x", "c"}, {"-x c"}, 0},
      {"linker words ask for a link", {"-Wl,-Map,m.map"}, with({"-Wl,-Map,m.map"}, libs), 4},
      {"-Xlinker asks for a link", {"-Xlinker", "-q"}, with({"-Xlinker -q"}, libs), 4},
      {"another library asks for a link", {"-lfoo"}, with({"-lfoo"}, libs), 4},
      {"the math library alone does not", {"-lm"}, {"-lm"}, 0},
      {"-static-libphobos alone counts all it adds",
       {"-static-libphobos"},
       {"-Wl,-Bstatic", "-lorvium2", "-Wl,-Bdynamic", "-lm", "-lpthread", "-lrt"},
       6},
      {"-static-libphobos with -nophoboslib", {"-static-libphobos", "-nophoboslib", "app.d"}, {"app.d", "-lm", "-lpthread", "-lrt"}, 3},
  };
  for (const rewrite_case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.args);
    // Fatal, because the next lines read decoded_[0].
    ASSERT_FALSE(decoded_.empty());
    EXPECT_EQ(decoded_[0].option_index, program_name_index);
    EXPECT_STREQ(decoded_[0].argument, "vornd");
    EXPECT_EQ(rendered(), c.result);
    EXPECT_EQ(added_, c.added);
    // rendered() shows most options by their canonical strings, so a generated record with the
    // right text but the wrong option index would pass the comparison above. This loop checks the
    // index against the spelling. Inputs are skipped, as their text is a file name and not an
    // option.
    for (std::size_t i = 1; i < decoded_.size(); ++i) {
      const cl_decoded_option& d = decoded_[i];
      if (d.option_index == input_file_index) continue;
      if (unsigned row = row_for(d.typed_text); row != cl_options_count) {
        EXPECT_EQ(d.option_index, row) << d.typed_text;
      }
    }
  }
}

// When there is nothing to rewrite, the vector must not be rebuilt, not even with equal contents.
// Comparing data() catches that, where comparing the records would not. The empty case leaves the
// program name alone in the list.
TEST_F(DSpecTest, UnchangedListIsTheSameArray) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-c", "a.d"}, {"-v"}, {}, {"iface.di"}, {"-S", "-lm", "a.d"}}) {
    decode(args);
    // Taken after decoding, since decode itself may reallocate the vector.
    const cl_decoded_option* before = decoded_.data();
    const std::size_t size = decoded_.size();
    int added = 0;
    lang_specific_driver(decoded_, added);
    EXPECT_EQ(decoded_.data(), before);
    EXPECT_EQ(decoded_.size(), size);
    EXPECT_EQ(added, 0);
  }
}

// Checks the fields of records the user never typed, since later stages read them just as they
// read decoded ones. The typed a.d is gone, replaced by the module that -fonly= names.
TEST_F(DSpecTest, GeneratedRecordsAreComplete) {
  run({"-static-libphobos", "-fonly=pkg/mod", "a.d"});
  struct expected {
    unsigned index;
    const char* argument;
    std::vector<std::string> canonical;
  };
  const expected want[] = {
      {OPT_fonly_eq, "pkg/mod.d", {"-fonly=pkg/mod.d"}},
      {input_file_index, "pkg/mod.d", {"pkg/mod.d"}},
      {OPT_Wl_comma, "-Bstatic", {"-Wl,-Bstatic"}},
      {OPT_l, "orvium2", {"-l", "orvium2"}},
      {OPT_Wl_comma, "-Bdynamic", {"-Wl,-Bdynamic"}},
      {OPT_l, "m", {"-l", "m"}},
      {OPT_l, "pthread", {"-l", "pthread"}},
      {OPT_l, "rt", {"-l", "rt"}},
  };
  // The program name plus eight rows makes nine records. The assertion is fatal because the loop
  // indexes decoded_ by the size of the table.
  ASSERT_EQ(decoded_.size(), 1 + std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const cl_decoded_option& d = decoded_[i + 1];
    SCOPED_TRACE(want[i].argument);
    EXPECT_EQ(d.option_index, want[i].index);
    EXPECT_STREQ(d.argument, want[i].argument);
    EXPECT_EQ(d.int_value, 1);
    ASSERT_EQ(d.canonical_count, want[i].canonical.size());
    for (std::size_t k = 0; k < want[i].canonical.size(); ++k) EXPECT_EQ(d.canonical[k], want[i].canonical[k]);
    // The typed text of a generated library is in the two-word form, "-l orvium2", although
    // rendered() shows it as "-lorvium2".
    std::string joined = want[i].canonical[0];
    if (want[i].canonical.size() == 2) joined += " " + want[i].canonical[1];
    EXPECT_EQ(std::string(d.typed_text), joined);
    // Only the -fonly= row lacks the driver class; dispatch saves it as a
    // switch for the compiler, like a typed one.
    EXPECT_EQ(d.error_bits, want[i].index == OPT_fonly_eq ? err_wrong_lang : 0);
  }

  // Now the generated -o. With -nophoboslib dropped, the list is the program name, -c, the source
  // and -o, hence four records. The object's name loses the directories: dir/sub/app.d gives
  // app.o.
  run({"-c", "-nophoboslib", "dir/sub/app.d"});
  ASSERT_EQ(decoded_.size(), 4u);
  const cl_decoded_option& out = decoded_[3];
  EXPECT_EQ(out.option_index, OPT_o);
  EXPECT_STREQ(out.argument, "app.o");
  ASSERT_EQ(out.canonical_count, 2u);
  EXPECT_STREQ(out.canonical[0], "-o");
  EXPECT_STREQ(out.canonical[1], "app.o");
  EXPECT_EQ(out.error_bits, 0);
}

// The words are vornd, -l, m, -lc, app.d, -lm, -lc, so argv_[2] is the "m" of the first -l and
// argv_[3] the first -lc.
TEST_F(DSpecTest, MovedLibrariesAreTheUsersRecords) {
  run({"-l", "m", "-lc", "app.d", "-lm", "-lc"});
  // The first mention of each moves, the same record it was; later ones stay.
  EXPECT_EQ(rendered(), (std::vector<std::string>{"app.d", "-lm", "-lc", "-lorvium2", "-lm", "-lpthread", "-lrt", "-lc"}));
  EXPECT_STREQ(decoded_[5].argument, "m");
  // Compares addresses, not text: a freshly generated "m" would pass the string check above but
  // fail here. Below, the + 2 steps over "-l" to reach the "c" inside the user's word.
  EXPECT_EQ(decoded_[5].argument, argv_[2]);
  EXPECT_EQ(decoded_.back().argument, argv_[3] + 2);
  // The runtime, -lpthread and -lrt are new; the moved -lm and -lc are not counted.
  EXPECT_EQ(added_, 3);
}

TEST_F(DSpecTest, MissingLibraryArguments) {
  struct {
    const char* option;
    const char* message;
  } cases[] = {
      {"-defaultlib=", "vornd: error: missing argument to 'defaultlib=' option\n"},
      {"-debuglib=", "vornd: error: missing argument to 'debuglib=' option\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // GoogleTest has already run SetUp once, so the pair starts by closing that file. Each row
    // then has an empty diagnostics file and no earlier error for seen_error() to find.
    TearDown();
    SetUp();
    run({c.option, "app.d"});
    EXPECT_EQ(diagnostics(), c.message);
    EXPECT_TRUE(seen_error());
    // The option is gone all the same, and the default runtime with it.
    EXPECT_EQ(rendered(), (std::vector<std::string>{"app.d", "-lm", "-lpthread", "-lrt"}));
  }
}

// The rewriter reports nothing itself here; it keeps the record with its error bit set. With no
// module to put in its place, a.d stays too.
TEST_F(DSpecTest, OnlyWithoutModuleIsKeptForItsError) {
  run({"-fonly=", "a.d"});
  // The program name, the two typed words and the four default libraries.
  ASSERT_EQ(decoded_.size(), 1u + 2 + 4);
  EXPECT_EQ(decoded_[1].option_index, OPT_fonly_eq);
  EXPECT_NE(decoded_[1].error_bits & err_missing_arg, 0);
  EXPECT_STREQ(decoded_[2].argument, "a.d");
  EXPECT_EQ(diagnostics(), "");
}

TEST_F(DSpecTest, PreLinkHasNothingToDo) { EXPECT_EQ(lang_specific_pre_link(), 0); }

// The rewritten list through the intake: the linker inputs and switches that
// the link stage will see.
TEST_F(DSpecTest, IntakeSeesTheLibrariesAfterTheInputs) {
  struct intake_case {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file made for the case
    std::vector<std::string> inputs;
    int added;
    // Switch texts have no leading dash, and their arguments follow after a blank, as in "o
    // app.o".
    std::vector<std::string> switches;
  };
  const intake_case cases[] = {
      {"plain link", {"@app.d"}, {"@app.d", "-lorvium2", "-lm", "-lpthread", "-lrt"}, 4, {}},
      {"static runtime",
       {"-static-libphobos", "@app.d"},
       {"@app.d", "-Bstatic", "-lorvium2", "-Bdynamic", "-lm", "-lpthread", "-lrt"},
       6,
       {}},
      {"user -lm", {"-lm", "@app.d"}, {"@app.d", "-lorvium2", "-lm", "-lpthread", "-lrt"}, 3, {}},
      {"compile only with a named runtime",
       {"-c", "-defaultlib=mylib", "@src/app.d"},
       {"@src/app.d", "-lmylib"},
       1,
       {"c", "o app.o"}},
      {"D-only options never become switches",
       {"-c", "-static-libphobos", "-nophoboslib", "-debuglib=d", "@app.d", "-o", "x.o"},
       {"@app.d"},
       0,
       {"c", "o x.o"}},
      {"-fonly= reaches the compiler", {"-S", "-fonly=@m"}, {"@m.d"}, 0, {"S", "fonly=@m.d"}},
  };
  for (const intake_case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // TearDown removed the directory but left the path set; clearing it makes make_file set up a
    // new one.
    dir_.clear();
    // Gives dir_ its value before expand uses it. With an empty dir_, "@app.d" would expand to a
    // plain relative name.
    make_file("placeholder");
    // Replaces '@' with the case's directory wherever it stands in the word, so "-fonly=@m" keeps
    // its prefix and becomes "-fonly=" followed by the full path of m. The expected lists go
    // through the same function.
    auto expand = [&](const std::string& word) {
      std::size_t at = word.find('@');
      if (at == std::string::npos) return word;
      return word.substr(0, at) + (dir_ / word.substr(at + 1)).string();
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(expand(a));
      // Handles words that are a file name from the start; the module behind "-fonly=@" is made
      // below, where substr(8) cuts off that prefix and "m" becomes "m.d".
      if (a.starts_with('@')) make_file(a.substr(1));
    }
    // The module named by -fonly= is an input that must exist.
    if (c.args.back().starts_with("-fonly=@")) make_file(c.args.back().substr(8) + ".d");
    decode(args);
    // The list goes in as decoded, with no direct call to lang_specific_driver, so this also
    // checks that the intake applies the rewriting and records its count in added_libraries.
    process_command(decoded_);
    std::vector<std::string> inputs;
    for (const infile& in : intake.infiles) inputs.push_back(in.file_name);
    std::vector<std::string> want_inputs;
    for (const std::string& w : c.inputs) want_inputs.push_back(expand(w));
    EXPECT_EQ(inputs, want_inputs);
    EXPECT_EQ(intake.added_libraries, c.added);
    std::vector<std::string> switches;
    for (const switch_record& sw : intake.switches) {
      std::string text = sw.text;
      // Flattens a switch and its separate arguments into one string for comparison, so the order
      // of the switches is checked too.
      for (const std::string& arg : sw.arg_words) text += " " + arg;
      switches.push_back(text);
    }
    std::vector<std::string> want_switches;
    for (const std::string& w : c.switches) want_switches.push_back(expand(w));
    EXPECT_EQ(switches, want_switches);
    EXPECT_FALSE(seen_error()) << diagnostics();
  }
}

}  // namespace
