// The prefix translator, the order of the search lists and of the candidates
// a walk gives, the directory test and the start-up registration.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/multilib.h"
#include "driver/prefix.h"
#include "spec_fixture.h"
#include "vorn/config.h"

namespace {

// Sets or clears an environment variable for one test and puts the old
// value back afterwards.
class scoped_env {
 public:
  // The old value is read in the initialiser list, before the body changes the variable. Reading
  // it later would save the test's own value and restore that.
  scoped_env(const char* name, const char* value) : name_(name), old_(host::get_env(name)) { set(value); }
  // An empty old_ means the variable did not exist before, so it is unset again rather than left
  // behind with an empty value.
  ~scoped_env() { set(old_ ? old_->c_str() : nullptr); }
  // A copy would restore the same variable a second time, possibly after a newer guard had set it,
  // so copying is deleted.
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  // Null means "not set", which is a different state from being set to an empty value.
  void set(const char* value) {
    if (value != nullptr)
      host::set_env(name_, value);
    else
      host::unset_env(name_);
  }
  std::string name_;
  // nullopt when the variable was not set at construction.
  std::optional<std::string> old_;
};

// The machine and version directories that a walk puts after a prefix, each with its closing '/'.
// The expected lists below are built from ms and jms so that they follow the configured version.
const std::string ms = std::string(vorn_config::target_machine) + "/" + std::string(vorn_config::version) + "/";
const std::string jms = std::string(vorn_config::target_machine) + "/";

// Clears the variables that could steer prefix lookup, so that the environment of whoever runs the
// tests cannot change a result. A test that wants one of them sets it with its own scoped_env,
// which goes back to the cleared state when it ends.
class PrefixTest : public SpecTest {
 protected:
  void SetUp() override {
    SpecTest::SetUp();
    // scoped_env can be neither copied nor moved, so the vector holds the guards through
    // unique_ptr.
    for (const char* name : {"VORN_ROOT", "DRELL_ROOT", "VORN_EXEC_PREFIX", "COMPILER_PATH"})
      cleared_.push_back(std::make_unique<scoped_env>(name, nullptr));
  }
  void TearDown() override {
    // Destroying the guards puts the caller's environment back. The four names differ, so the
    // order in which the guards go does not matter.
    cleared_.clear();
    SpecTest::TearDown();
  }

  // The directory texts in list order, which is the order a search follows.
  static std::vector<std::string> dirs(const path_prefix& list) {
    std::vector<std::string> out;
    for (const prefix_entry& entry : list.entries) out.push_back(entry.dir_text);
    return out;
  }

  // Collects every directory a walk offers. The callback returns nullopt each time, which tells
  // for_each_path to go on, so the walk runs to its end. It adds nothing to the directory, hence
  // the 0 for extra length.
  static std::vector<std::string> candidates(const path_prefix& list, bool do_multi) {
    std::vector<std::string> out;
    for_each_path(list, do_multi, 0, [&](std::string& dir) -> std::optional<std::string> {
      out.push_back(dir);
      return std::nullopt;
    });
    return out;
  }

  // Guards for the variables cleared in SetUp; they live until TearDown.
  std::vector<std::unique_ptr<scoped_env>> cleared_;
};

// ---- update_path ----------------------------------------------------------------

struct update_case {
  const char* dir;
  const char* key;  // null: no translation
  // Values for VORN_ROOT and DRELL_ROOT; null leaves the variable unset.
  const char* vorn_root;
  const char* drell_root;
  const char* expected;
};

// Runs one translation per update_case on top of the cleared environment of PrefixTest.
class UpdatePathTest : public PrefixTest, public ::testing::WithParamInterface<update_case> {};

TEST_P(UpdatePathTest, Translates) {
  const update_case& c = GetParam();
  // The root must be known before the call, since translation replaces just this leading part.
  // "/nowhere" is expected not to exist on the host, which is what lets ".." be resolved in the
  // text.
  set_std_prefix("/nowhere/root");
  scoped_env vorn("VORN_ROOT", c.vorn_root);
  scoped_env drell("DRELL_ROOT", c.drell_root);
  // The directory is printed on failure because the generated case names are bare numbers.
  EXPECT_EQ(update_path(c.dir, c.key), c.expected) << c.dir;
}

// With root "/nowhere/root", key VORN and VORN_ROOT=/opt/x, "/nowhere/root/lib/" loses its root
// and becomes "/opt/x/lib/". With key DRELL the same VORN_ROOT has no effect. Each ".." removes
// the name before it: "lib/vorn/../../libexec/" drops vorn, then lib. In "nowhere/../../x/" the
// first ".." uses up the one name there is, so the second stays and gives "../x/".
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePathTest,
    ::testing::Values(
        // Without a key nothing is translated, but the rest still applies.
        update_case{"/nowhere/root/lib/", nullptr, "/opt/x", nullptr, "/nowhere/root/lib/"},
        update_case{"\\nowhere\\root\\lib\\", nullptr, nullptr, nullptr, "/nowhere/root/lib/"},
        // Under the root: KEY_ROOT when set, else the root itself.
        update_case{"/nowhere/root/lib/", "VORN", nullptr, nullptr, "/nowhere/root/lib/"},
        update_case{"/nowhere/root/lib/", "VORN", "/opt/x", nullptr, "/opt/x/lib/"},
        update_case{"/nowhere/root/lib/", "DRELL", "/opt/x", nullptr, "/nowhere/root/lib/"},
        update_case{"/nowhere/root/lib/", "DRELL", nullptr, "/opt/y", "/opt/y/lib/"},
        update_case{"/nowhere/root", "VORN", "/opt/x", nullptr, "/opt/x"},
        // Only a whole leading component is the root.
        update_case{"/nowhere/rootx/lib/", "VORN", "/opt/x", nullptr, "/nowhere/rootx/lib/"},
        update_case{"/elsewhere/lib/", "VORN", "/opt/x", nullptr, "/elsewhere/lib/"},
        // Directories that cannot be entered are climbed out of in the text.
        update_case{"/nowhere/a/b/../../c/", nullptr, nullptr, nullptr, "/nowhere/c/"},
        update_case{"/nowhere/root/lib/vorn/../../libexec/vorn/", "VORN", nullptr, nullptr,
                    "/nowhere/root/libexec/vorn/"},
        update_case{"\\nowhere\\a\\..\\b\\", nullptr, nullptr, nullptr, "/nowhere/b/"},
        update_case{"/nowhere/a/..//b/", nullptr, nullptr, nullptr, "/nowhere/b/"},
        update_case{"/nowhere/./../x/", nullptr, nullptr, nullptr, "/x/"},
        update_case{"nowhere/../x/", nullptr, nullptr, nullptr, "x/"},
        update_case{"nowhere/../../x/", nullptr, nullptr, nullptr, "../x/"},
        // Nothing to climb out of: left alone.
        update_case{"../x/", nullptr, nullptr, nullptr, "../x/"},
        update_case{"./../x/", nullptr, nullptr, nullptr, "./../x/"},
        // "b./" is a name, not a "..".
        update_case{"/nowhere/a/../b./c/", nullptr, nullptr, nullptr, "/nowhere/b./c/"},
        update_case{"/nowhere/1.4.0/../x/", nullptr, nullptr, nullptr, "/nowhere/x/"}));

// "real" can be entered, so the ".." after it has to be left to the file system: a symbolic link
// there could lead elsewhere. The collapse ends at that point, and even the later "nowhere/.."
// stays in the text.
TEST_F(PrefixTest, ExistingDirectoryStopsTheCollapse) {
  // Must exist before the call, because update_path looks at the disk to decide whether to
  // collapse.
  std::filesystem::create_directories(scratch_ / "real");
  const std::string dir = scratch("real") + "/../nowhere/../x/";
  EXPECT_EQ(update_path(dir, nullptr), dir);
}

// A root value may itself point on: "$NAME" takes an environment variable and "@KEY" translates
// another key. The inner block ends before the loop so that its VORN_ROOT guard is gone when the
// loop sets new values.
TEST_F(PrefixTest, RootValueThatNamesAKeyAgain) {
  set_std_prefix("/nowhere/root");
  scoped_env base("VORN_TEST_BASE", "/opt/base");
  {
    // Resolved in two steps: VORN_ROOT gives "$VORN_TEST_BASE", which gives "/opt/base", and
    // "/lib/" is then appended.
    scoped_env vorn("VORN_ROOT", "$VORN_TEST_BASE");
    EXPECT_EQ(update_path("/nowhere/root/lib/", "VORN"), "/opt/base/lib/");
  }
  // A value that leads back to itself ends at the configured prefix
  // instead of going round for ever; so does an unset variable.
  const std::string install(configured_install_prefix());
  // "@VORN" asks for the key being resolved. Both values end at configured_install_prefix(), not
  // at the "/nowhere/root" given to set_std_prefix above.
  for (const char* value : {"@VORN", "$VORN_TEST_UNSET"}) {
    scoped_env vorn("VORN_ROOT", value);
    EXPECT_EQ(update_path("/nowhere/root/lib/", "VORN"), install + "/lib/") << value;
  }
}

// ---- add_prefix ------------------------------------------------------------------

TEST_F(PrefixTest, RanksKeepTheirOrder) {
  // Entries of rank_first go before those of rank_last, whatever the order of the calls. Within
  // one rank the earlier call stays ahead, so "/b-first/" precedes "/d-first/longer/", and "/a/"
  // precedes "/c/".
  path_prefix list;
  add_prefix(list, "/a/", nullptr, rank_last, 0, false);
  add_prefix(list, "/b-first/", nullptr, rank_first, 0, false);
  add_prefix(list, "/c/", nullptr, rank_last, 0, false);
  add_prefix(list, "/d-first/longer/", nullptr, rank_first, 0, false);
  EXPECT_EQ(dirs(list), (words{"/b-first/", "/d-first/longer/", "/a/", "/c/"}));
  // The list keeps the length of its longest directory, here 16 characters, even though that entry
  // was neither the first nor the last one added.
  EXPECT_EQ(list.longest, std::string("/d-first/longer/").size());
}

// Three states of the driver in turn, each adding one entry: no system root, a root alone, and a
// root with a suffix. Entries already in the list keep the text they were given when added.
TEST_F(PrefixTest, SysrootedPrefix) {
  path_prefix list;
  add_sysrooted_prefix(list, "/lib/", "DRELL", rank_last, 0, true);
  // One trailing '/' of the root is dropped before joining, so "/sys/" and "/usr/lib/" give
  // "/sys/usr/lib/".
  driver.target_system_root = "/sys/";
  add_sysrooted_prefix(list, "/usr/lib/", "DRELL", rank_last, 0, true);
  // Just one '/' is dropped: "/sys//" becomes "/sys/", then "/thumb" and "/lib/" follow, which
  // gives "/sys//thumb/lib/".
  driver.target_system_root = "/sys//";
  driver.target_sysroot_suffix = "/thumb";
  add_sysrooted_prefix(list, "/lib/", "DRELL", rank_last, 0, true);
  EXPECT_EQ(dirs(list), (words{"/lib/", "/sys/usr/lib/", "/sys//thumb/lib/"}));
  // The last argument of the call ends up in this field, which the walk tests below rely on for
  // their "/os/" entry.
  EXPECT_TRUE(list.entries[1].use_os_multilib);
}

TEST_F(PrefixTest, SysrootedPrefixMustBeAbsolute) {
  path_prefix list;
  // The fatal error ends the process, so the call runs in a child process and its exit status and
  // message are checked from here.
  EXPECT_EXIT(add_sysrooted_prefix(list, "lib/", "DRELL", rank_last, 0, true), ::testing::ExitedWithCode(1),
              "^vornd: fatal error: system path 'lib/' is not absolute");
}

// ---- for_each_path ---------------------------------------------------------------

struct walk_case {
  // Becomes part of the generated test name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* name;
  const char* multilib_dir;  // null: absent
  const char* multilib_os_dir;
  const char* multiarch_dir;
  // Asks for the multilib directories to be tried; without it multilib_dir and multilib_os_dir
  // have no effect on the list.
  bool do_multi;
  std::vector<std::string> expected;  // "D" stands for each entry's directory
};

// Three entries: /e0/ (rule 0), /e1/ (rule 1), /e2/ (rule 2) and /os/ (rule 0,
// OS multilib).
class WalkTest : public PrefixTest, public ::testing::WithParamInterface<walk_case> {};

// Sets up the multilib state and walks one fixed list. The fixture resets that state for each
// case, so nothing carries over.
TEST_P(WalkTest, CandidateOrder) {
  const walk_case& c = GetParam();
  // A null field leaves the value as the reset made it, which is not the same case as naming the
  // default directory ".".
  if (c.multilib_dir) multilibs.multilib_dir = c.multilib_dir;
  if (c.multilib_os_dir) multilibs.multilib_os_dir = c.multilib_os_dir;
  if (c.multiarch_dir) multilibs.multiarch_dir = c.multiarch_dir;
  path_prefix list;
  // The third number is the suffix rule. Rule 0 offers the directory with ms and then the plain
  // directory, rule 1 offers ms alone, and rule 2 offers ms and then jms.
  add_prefix(list, "/e0/", nullptr, rank_last, 0, false);
  add_prefix(list, "/e1/", nullptr, rank_last, 1, false);
  add_prefix(list, "/e2/", nullptr, rank_last, 2, false);
  add_prefix(list, "/os/", nullptr, rank_last, 0, true);
  EXPECT_EQ(candidates(list, c.do_multi), c.expected);
}

// In the "Multilib" case "/e0/" first gives ms + "thumb/" and "thumb/", and a second pass gives ms
// and the plain directory. The "/os/" entry takes "thumb" below ms but "thumb-os" directly below
// itself. A directory of "." adds nothing, so "DefaultMultilib" equals "Plain". The multiarch
// directory comes between the ms candidate and the plain one, even when do_multi is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTest,
    ::testing::Values(
        walk_case{"Plain", nullptr, nullptr, nullptr, true,
                  {"/e0/" + ms, "/e0/", "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms, "/os/"}},
        walk_case{"DefaultMultilib", ".", ".", nullptr, true,
                  {"/e0/" + ms, "/e0/", "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms, "/os/"}},
        walk_case{"Multiarch", nullptr, nullptr, "arm-ma", false,
                  {"/e0/" + ms, "/e0/arm-ma/", "/e0/", "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms,
                   "/os/arm-ma/", "/os/"}},
        // The multilib pass, then a plain one for what every build shares.
        walk_case{"Multilib",
                  "thumb",
                  "thumb-os",
                  nullptr,
                  true,
                  {"/e0/" + ms + "thumb/", "/e0/thumb/", "/e1/" + ms + "thumb/", "/e2/" + ms + "thumb/",
                   "/e2/" + jms + "thumb/", "/os/" + ms + "thumb/", "/os/thumb-os/", "/e0/" + ms, "/e0/",
                   "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms, "/os/"}},
        walk_case{"MultilibNotAsked", "thumb", "thumb-os", nullptr, false,
                  {"/e0/" + ms, "/e0/", "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms, "/os/"}},
        // Only an OS directory: the second pass looks at the OS entries alone.
        walk_case{"OsMultilibOnly",
                  nullptr,
                  "../lib64",
                  nullptr,
                  true,
                  {"/e0/" + ms, "/e0/", "/e1/" + ms, "/e2/" + ms, "/e2/" + jms, "/os/" + ms, "/os/../lib64/",
                   "/os/"}},
        // Only a multilib directory: the second pass leaves the OS entries'
        // own directories out.
        walk_case{"MultilibOnly",
                  "thumb",
                  nullptr,
                  nullptr,
                  true,
                  {"/e0/" + ms + "thumb/", "/e0/thumb/", "/e1/" + ms + "thumb/", "/e2/" + ms + "thumb/",
                   "/e2/" + jms + "thumb/", "/os/" + ms + "thumb/", "/os/", "/e0/" + ms, "/e0/", "/e1/" + ms,
                   "/e2/" + ms, "/e2/" + jms, "/os/" + ms}}),
    [](const ::testing::TestParamInfo<walk_case>& param_info) { return param_info.param.name; });

// Ends the walk in the middle of the first entry, so "/b/" is not reached.
TEST_F(PrefixTest, WalkStopsAtTheFirstResult) {
  path_prefix list;
  add_prefix(list, "/a/", nullptr, rank_last, 0, false);
  add_prefix(list, "/b/", nullptr, rank_last, 0, false);
  int calls = 0;
  // The 4 is the length of "file", which the callback appends to the directory. A callback that
  // appends has to announce how much it will add.
  std::optional<std::string> found = for_each_path(list, true, 4, [&](std::string& dir) -> std::optional<std::string> {
    ++calls;
    // The first candidate is "/a/" + ms, which is turned down here; the second is "/a/" itself.
    if (dir != "/a/") return std::nullopt;
    dir += "file";
    return std::move(dir);
  });
  EXPECT_EQ(found, "/a/file");
  // One call for "/a/" + ms and one for "/a/".
  EXPECT_EQ(calls, 2);
}

// ---- finding files -----------------------------------------------------------------

TEST_F(PrefixTest, FindAFileInSearchOrder) {
  // Both directories get a "lib.a", so the result shows which entry was looked at first. "prog" is
  // a directory with the name of a program.
  for (const char* d : {"one", "two", "two/prog"}) std::filesystem::create_directories(scratch_ / d);
  touch(scratch("two/lib.a"));
  touch(scratch("one/lib.a"));
  touch(scratch("two/tool"));
  // touch() creates files without execute permission on POSIX hosts, so the one that is to count
  // as a program has to be given it.
  std::filesystem::permissions(scratch("two/tool"), std::filesystem::perms::owner_all);
  path_prefix list;
  add_prefix(list, scratch("one") + "/", nullptr, rank_last, 0, false);
  add_prefix(list, scratch("two") + "/", nullptr, rank_last, 0, false);

  EXPECT_EQ(find_a_file(list, "lib.a", access_read, true), scratch("one/lib.a"));
  EXPECT_EQ(find_a_file(list, "tool", access_execute, false), scratch("two/tool"));
  // A directory is no program, and a readable file without execute
  // permission is none either.
  EXPECT_EQ(find_a_file(list, "prog", access_execute, false), std::nullopt);
  // (Windows has no execute permission: there any file may be run.)
  if (!host::name_rules().drive_prefixes) {
    // Both copies of lib.a are readable but not executable, so neither entry yields a result.
    EXPECT_EQ(find_a_file(list, "lib.a", access_execute, false), std::nullopt);
  }
  EXPECT_EQ(find_a_file(list, "missing", access_read, true), std::nullopt);
  // An absolute name is checked as it stands, never along the list.
  EXPECT_EQ(find_a_file(list, scratch("two/lib.a"), access_read, true), scratch("two/lib.a"));
  // "lib.a" does exist along the list, so a fallback to searching by the last component would show
  // up here.
  EXPECT_EQ(find_a_file(list, "/nowhere/lib.a", access_read, true), std::nullopt);

  // find_file takes no list of its own but searches the startfile prefixes.
  prefixes.startfile_prefixes = list;
  EXPECT_EQ(find_file("lib.a"), scratch("one/lib.a"));
  // Unlike find_a_file, which gives nullopt, a failed find_file hands the name back unchanged, so
  // the caller still has a word to pass on.
  EXPECT_EQ(find_file("libnone.a"), "libnone.a");
}

// With the second argument true, "/lib" and "/usr/lib" are refused, with or without a closing '/'.
// The match is on the text: "/usr//lib" names the same place but is let through.
TEST_F(PrefixTest, IsDirectoryLeavesTheLinkersOwnDirectoriesOut) {
  struct dir_case {
    std::string path;
    // Expected answer with the flag false, that is, whether the path is a directory at all.
    bool plain;
    // Expected answer with the flag true.
    bool for_linker;
  };
  touch(scratch("file"));
  const std::vector<dir_case> cases = {
      {"/lib", true, false},       {"/lib/", true, false},   {"/usr/lib", true, false},
      {"/usr/lib/", true, false},  {"/usr", true, true},     {"/usr//lib", true, true},
      {scratch(""), true, true},   {scratch("file"), false, false},
      {scratch("missing"), false, false},
  };
  for (const dir_case& c : cases) {
    // Some hosts have no /lib or /usr/lib. Cases that expect false are not skipped, since a
    // missing path is a valid reason for that answer.
    if (c.plain && !std::filesystem::is_directory(c.path)) continue;  // not on this host
    EXPECT_EQ(is_directory(c.path, false), c.plain) << c.path;
    EXPECT_EQ(is_directory(c.path, true), c.for_linker) << c.path;
  }
}

// Both entries use suffix rule 1, so each contributes just its ms directory. That directory exists
// below "here" and not below "/nowhere/", which separates the checked lists from the unchecked
// one.
TEST_F(PrefixTest, SearchList) {
  std::filesystem::create_directories(scratch_ / "here");
  path_prefix list;
  add_prefix(list, scratch("here") + "/", nullptr, rank_last, 1, false);
  add_prefix(list, "/nowhere/", nullptr, rank_last, 1, false);
  // Has to match ms, which the expected strings use; otherwise the checked lists would come out
  // without an entry.
  std::filesystem::create_directories(scratch_ / "here" / "arm-none-eabi" / std::string(vorn_config::version));
  const char sep = host::path_list_separator();
  // Unchecked: both directories appear, with a separator between them and none at the end.
  EXPECT_EQ(build_search_list(list, "", false, false), "=" + scratch("here") + "/" + ms + sep + "/nowhere/" + ms);
  // The third argument true drops directories that do not exist, and the separator goes with them.
  EXPECT_EQ(build_search_list(list, "LIBRARY_PATH", true, false), "LIBRARY_PATH=" + scratch("here") + "/" + ms);
  // An empty list still gives the variable name and '='.
  EXPECT_EQ(build_search_list(path_prefix{}, "X", true, true), "X=");

  putenv_from_prefixes(list, "VORN_TEST_SEARCH", false);
  // The environment gets the value without the "NAME=" part, and directories that do not exist are
  // left out.
  EXPECT_EQ(host::get_env("VORN_TEST_SEARCH"), scratch("here") + "/" + ms);
  // No scoped_env watches this name, so it is removed by hand.
  host::unset_env("VORN_TEST_SEARCH");
}

// ---- start-up ------------------------------------------------------------------------

struct root_case {
  const char* exec_prefix;
  const char* root;
};

class InstallRootTest : public PrefixTest, public ::testing::WithParamInterface<root_case> {};

// register_install_prefixes derives the root from the exec prefix, so both prefixes must be set
// before the call. COMPILER_PATH is cleared by the fixture, which leaves the libexec prefix as the
// single entry.
TEST_P(InstallRootTest, FromTheExecPrefix) {
  prefixes.vorn_exec_prefix = GetParam().exec_prefix;
  prefixes.vorn_libexec_prefix = "/x/libexec/";
  register_install_prefixes();
  EXPECT_EQ(prefixes.std_prefix, GetParam().root);
  EXPECT_EQ(dirs(prefixes.exec_prefixes), (words{"/x/libexec/"}));
}

// A closing "lib/vorn/" is cut off with the separator before it: "/r/usr/lib/vorn/" gives
// "/r/usr". A prefix that does not end in exactly that, such as one without the last '/', is kept
// whole. So is "/lib/vorn/", where the cut would leave nothing.
INSTANTIATE_TEST_SUITE_P(Cases, InstallRootTest,
                         ::testing::Values(root_case{"/r/lib/vorn/", "/r"}, root_case{"/r/usr/lib/vorn/", "/r/usr"},
                                           root_case{"\\r\\lib\\vorn\\", "\\r"},
                                           root_case{"/r/lib/vorn", "/r/lib/vorn"},
                                           root_case{"/r/lib/vornx/", "/r/lib/vornx/"},
                                           root_case{"/lib/vorn/", "/lib/vorn/"}));

// With ':' as separator the value is "/a::/b/:". The gap in the middle and the one after the last
// separator both stand for the current directory, "./", and "/a" gains the '/' that every entry
// needs.
TEST_F(PrefixTest, CompilerPathElements) {
  const std::string sep(1, host::path_list_separator());
  scoped_env path("COMPILER_PATH", ("/a" + sep + sep + "/b/" + sep).c_str());
  register_install_prefixes();
  const words expected{"/a/", "./", "/b/", "./"};
  EXPECT_EQ(dirs(prefixes.exec_prefixes), expected);
  // The same elements go to the include search as well.
  EXPECT_EQ(dirs(prefixes.include_prefixes), expected);
}

// No relocation takes place here, so the configured directories themselves are registered.
TEST_F(PrefixTest, StandardPrefixesWhenNothingWasRelocated) {
  const std::string exec(vorn_config::standard_exec_prefix);
  const std::string libexec(vorn_config::standard_libexec_prefix);
  register_standard_prefixes();
  // Pairs each directory with its suffix rule, because the libexec directory is listed twice and
  // differs in the rule alone.
  std::vector<std::pair<std::string, int>> exec_entries;
  for (const prefix_entry& e : prefixes.exec_prefixes.entries) exec_entries.emplace_back(e.dir_text, e.suffix_rule);
  // ms holds two components, so four ".." leave it and then climb two more out of the exec prefix.
  // For "/nowhere/lib/vorn/" that would end at "/nowhere/" before jms is added.
  const std::string tooldir = update_path(exec + ms + "../../../../" + jms, nullptr);
  EXPECT_EQ(exec_entries, (std::vector<std::pair<std::string, int>>{
                              {libexec, 1}, {libexec, 2}, {exec, 2}, {tooldir + "bin/", 0}}));
  EXPECT_EQ(dirs(prefixes.startfile_prefixes), (words{exec, tooldir + "lib/"}));
  EXPECT_TRUE(prefixes.startfile_prefixes.entries[1].use_os_multilib);
}

// Follows the start-up order: read the variable, relocate, register the install prefixes, then the
// standard ones, and last add the machine suffix. Each step uses what the one before it left in
// prefixes.
TEST_F(PrefixTest, ExecPrefixFromTheEnvironment) {
  // On Windows the prefix is first made absolute on the current drive.
  if (host::name_rules().drive_prefixes) GTEST_SKIP() << "expects the POSIX form of the relocated prefix";
  scoped_env env("VORN_EXEC_PREFIX", "/nowhere/lib/vorn/");
  read_exec_prefix_from_environment();
  // The program path would suggest "/somewhere", but a prefix from the environment takes
  // precedence over it.
  relocate_install_prefixes("/somewhere/bin/vornd", false);
  EXPECT_EQ(prefixes.vorn_exec_prefix, "/nowhere/lib/vorn/");
  // The libexec prefix is made by joining text, with the ".." still in it. It is collapsed when it
  // is added to a list, as the next expectation shows.
  EXPECT_EQ(prefixes.vorn_libexec_prefix, "/nowhere/lib/vorn/../../libexec/vorn/");
  register_install_prefixes();
  register_standard_prefixes();
  // The configured standard directories are absent: after relocation just the relocated ones are
  // searched.
  EXPECT_EQ(dirs(prefixes.exec_prefixes), (words{"/nowhere/libexec/vorn/", "/nowhere/arm-none-eabi/bin/"}));
  EXPECT_EQ(dirs(prefixes.startfile_prefixes), (words{"/nowhere/lib/vorn/", "/nowhere/arm-none-eabi/lib/"}));
  // Comes after the lists are built, because their directories are formed from the prefix without
  // this suffix.
  add_machine_suffix_to_exec_prefix();
  EXPECT_EQ(prefixes.vorn_exec_prefix, "/nowhere/lib/vorn/" + ms);
}

// Three rounds over one spec store: a spec with directories, the fallback directories, and no
// system root.
TEST_F(PrefixTest, StartfilePrefixSpec) {
  init_spec();
  // Each word of the spec is a directory of its own, and each one is placed under the system root.
  set_spec("startfile_prefix_spec", "/opt/a/ /opt/b/", false);
  driver.target_system_root = "/sys";
  add_startfile_prefix_spec_dirs();
  EXPECT_EQ(dirs(prefixes.startfile_prefixes), (words{"/sys/opt/a/", "/sys/opt/b/"}));

  // Clears the search lists but not the specs or the driver state, so the system root "/sys" still
  // applies below.
  reset_prefixes();
  set_spec("startfile_prefix_spec", "", false);
  add_startfile_prefix_spec_dirs();
  EXPECT_EQ(dirs(prefixes.startfile_prefixes), (words{"/sys/lib/", "/sys/usr/lib/"}));

  reset_prefixes();
  driver.target_system_root.reset();
  add_startfile_prefix_spec_dirs();
  // The fallback directories are added just for a system root; without one the list stays empty.
  EXPECT_TRUE(prefixes.startfile_prefixes.entries.empty());
}

TEST_F(PrefixTest, SysrootSuffixes) {
  init_spec();
  set_spec("sysroot_suffix_spec", "/one", false);
  set_spec("sysroot_hdrs_suffix_spec", "/a /b", false);
  set_sysroot_suffix();
  EXPECT_EQ(driver.target_sysroot_suffix, "/one");
  // This error is reported but does not end the run, so the child has to exit by itself. Status 3
  // says that the error was counted; 0 would mean it was not.
  EXPECT_EXIT(
      {
        set_sysroot_hdrs_suffix();
        std::exit(seen_error() ? 3 : 0);
      },
      ::testing::ExitedWithCode(3), "^vornd: error: spec failure: more than one arg to SYSROOT_HEADERS_SUFFIX_SPEC");
  EXPECT_FALSE(driver.target_sysroot_hdrs_suffix);

  // Cleared first, as otherwise the "/one" from above would still be there and hide what the next
  // call does.
  driver.target_sysroot_suffix.reset();
  // The spec still says "/one", yet with this option set it is not applied.
  global_options.no_sysroot_suffix = 1;
  set_sysroot_suffix();
  EXPECT_FALSE(driver.target_sysroot_suffix);
}

}  // namespace
