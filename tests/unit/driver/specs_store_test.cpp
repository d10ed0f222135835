// The store: built-in entries bound to their variables, definitions made at
// run time, and the '+' form that appends.
#include <string>

#include "specs_test_util.h"
#include "vorn/config.h"

namespace {

using specs_test::SpecsTest;

// The full store holds 48 entries: 44 built-in ones plus 4 extra ones. The 44 follows from the 45
// that FirstSetSpecLinksOnlyTheBuiltinSpecs counts, which include its own new entry. A second
// init_spec on a store already set must link nothing again.
TEST_F(SpecsTest, InitSpecInstallsBuiltinAndExtraSpecsOnce) {
  init_spec();
  EXPECT_EQ(store_size(), 48u);
  EXPECT_EQ(first_spec()->spec_name, "asm");
  EXPECT_EQ(text_of("subtarget_cpp_spec"), "-D__USES_INITFINI__");
  init_spec();
  EXPECT_EQ(store_size(), 48u);
}

TEST_F(SpecsTest, InitSpecAnnouncesItselfUnderVerbose) {
  global_options.verbose_flag = true;
  testing::internal::CaptureStderr();
  init_spec();
  init_spec();  // already installed: says nothing
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Using built-in specs.\n");
}

// set_spec on an empty store links the built-in entries first and then puts its own in front, so
// 44 + 1 = 45.
TEST_F(SpecsTest, FirstSetSpecLinksOnlyTheBuiltinSpecs) {
  set_spec("new_one", "-n", false);
  EXPECT_EQ(store_size(), 45u);
  EXPECT_EQ(first_spec()->spec_name, "new_one");
  EXPECT_EQ(first_spec()->next->spec_name, "asm");
  EXPECT_EQ(lookup_spec_text("asm_cpu_spec"), nullptr);
  // The store is set, so the extra specs stay out.
  init_spec();
  EXPECT_EQ(store_size(), 45u);
}

TEST_F(SpecsTest, NewDefinitionsGoInFrontRedefinitionsStayInPlace) {
  init_spec();
  set_spec("one", "1", false);
  set_spec("two", "2", false);
  set_spec("one", "uno", false);
  // 48 entries plus "one" and "two" make 50; the second definition of "one" replaces its text and
  // adds no entry.
  ASSERT_EQ(store_size(), 50u);
  EXPECT_EQ(first_spec()->spec_name, "two");
  EXPECT_EQ(first_spec()->next->spec_name, "one");
  EXPECT_EQ(text_of("one"), "uno");
  EXPECT_EQ(first_spec()->next->spec_name_length, 3);
}

// A '+' appends only when white space follows it, and that character is kept as the separator:
// "+\t-DFOO" adds "\t-DFOO". In every other case the text replaces the old one as it stands, a
// bare "+" and an empty text included.
TEST_F(SpecsTest, PlusAndWhiteSpaceAppends) {
  struct {
    const char* text;
    const char* result;
  } const cases[] = {
      {"+ -DFOO", "-D__USES_INITFINI__ -DFOO"},
      {"+\t-DFOO", "-D__USES_INITFINI__\t-DFOO"},
      {"+\n-DFOO", "-D__USES_INITFINI__\n-DFOO"},
      {"+\r", "-D__USES_INITFINI__\r"},
      {"+-DFOO", "+-DFOO"},
      {"+", "+"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    // Each case needs the original text back, and init_spec does nothing while the store is still
    // set.
    reset_spec_store();
    init_spec();
    set_spec("subtarget_cpp_spec", c.text, false);
    EXPECT_EQ(text_of("subtarget_cpp_spec"), c.result) << c.text;
  }
}

TEST_F(SpecsTest, AppendingToItsOwnText) {
  init_spec();
  set_spec("libvorn", "+ -lm", false);
  // The new text is built from the old one, "+ -lvorn -lm", so the result holds both words twice.
  const std::string own = "+ " + text_of("libvorn");
  set_spec("libvorn", own, false);
  EXPECT_EQ(text_of("libvorn"), "-lvorn -lm -lvorn -lm");
  // Source and target are the same entry here, so the old text must not be destroyed before it has
  // been read.
  set_spec("libvorn", *lookup_spec_text("libvorn"), false);
  EXPECT_EQ(text_of("libvorn"), "-lvorn -lm -lvorn -lm");
}

// The binding works both ways: set_spec on a built-in name changes the static variable, and a
// change of the variable shows in the lookup.
TEST_F(SpecsTest, BuiltinEntriesShareTheirVariables) {
  init_spec();
  set_spec("brek", "-fexample", true);
  EXPECT_EQ(static_spec_text(static_spec::brek), "-fexample");
  set_static_spec_text(static_spec::ostrel, "/opt/ostrel");
  EXPECT_EQ(text_of("ostrel"), "/opt/ostrel");
  const spec_entry* brek = entry_of("brek");
  ASSERT_NE(brek, nullptr);
  EXPECT_TRUE(brek->from_user_file);
  EXPECT_TRUE(brek->text_owned);
  // "asm" has not been redefined since the installation, so its entry does not own its text.
  EXPECT_FALSE(entry_of("asm")->text_owned);
}

TEST_F(SpecsTest, TextsSetBeforeTheStoreShowOnceItIsInstalled) {
  set_static_spec_text(static_spec::multilib, ". !mthumb;");
  init_spec();
  EXPECT_EQ(text_of("multilib"), ". !mthumb;");
}

TEST_F(SpecsTest, LookupIsByExactName) {
  init_spec();
  EXPECT_NE(lookup_spec_text("link"), nullptr);
  EXPECT_EQ(lookup_spec_text("lin"), nullptr);
  EXPECT_EQ(lookup_spec_text("link "), nullptr);
  EXPECT_EQ(lookup_spec_text("LINK"), nullptr);
  EXPECT_EQ(lookup_spec_text("mfwrap"), nullptr);
}

TEST_F(SpecsTest, TheUserFileMarkFollowsTheLastDefinition) {
  init_spec();
  set_spec("asm", "-a", true);
  EXPECT_TRUE(entry_of("asm")->from_user_file);
  // The append keeps "-a" from the user definition, yet the mark is overwritten with the flag of
  // this call.
  set_spec("asm", "+ -b", false);
  EXPECT_FALSE(entry_of("asm")->from_user_file);
  EXPECT_EQ(text_of("asm"), "-a -b");
}

TEST_F(SpecsTest, MachineSuffixes) {
  set_machine_suffixes();
  EXPECT_EQ(spec_store.just_machine_suffix, "arm-none-eabi/");
  EXPECT_EQ(spec_store.machine_suffix, "arm-none-eabi/" + std::string(vorn_config::version) + "/");
}

// The prefix goes in with one blank after it. The entry loses its user-file mark, although "-X"
// was defined with it.
TEST_F(SpecsTest, SysrootGoesInFrontOfTheLinkSpec) {
  init_spec();
  set_spec("link", "-X", true);
  add_sysroot_to_link_spec();
  EXPECT_EQ(text_of("link"), "%(sysroot_spec) -X");
  EXPECT_FALSE(entry_of("link")->from_user_file);
}

}  // namespace
