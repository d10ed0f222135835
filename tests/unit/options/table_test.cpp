// The invariants of the generated option table, checked row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "options/options.h"

namespace {

// The view includes the leading dash, and its length comes from the terminating NUL rather than
// from text_length.
std::string_view text_of(unsigned i) { return cl_options[i].option_text; }

// "-fpic" qualifies and "--help" does not. CancellationCycles uses this to tell which rows should
// cancel themselves.
bool starts_negatable(std::string_view t) {
  return t.starts_with("-W") || t.starts_with("-f") || t.starts_with("-m");
}

// The rows named in explicit cancellation cycles, each with its successor.
const std::pair<const char*, const char*> explicit_cycle[] = {
    {"-Qn", "-Qy"},
    {"-Qy", "-Qn"},
    {"-cpp", "-nocpp"},
    {"-nocpp", "-cpp"},
    {"-cpp=", "-nocpp"},
    {"-fPIC", "-fPIE"},
    {"-fPIE", "-fpic"},
    {"-fpic", "-fpie"},
    {"-fpie", "-fPIC"},
    {"-fuse-ld=kesh", "-fuse-ld=marl"},
    {"-fuse-ld=marl", "-fuse-ld=kesh"},
    {"-gcoff", "-gdwarf"},
    {"-gdwarf", "-gdwarf-"},
    {"-gdwarf-", "-gstabs"},
    {"-gstabs", "-gstabs+"},
    {"-gstabs+", "-gvms"},
    {"-gvms", "-gxcoff"},
    {"-gxcoff", "-gxcoff+"},
    {"-gxcoff+", "-gcoff"},
    {"-gtala-pubnames", "-gno-pubnames"},
    {"-gno-pubnames", "-gpubnames"},
    {"-gpubnames", "-gtala-pubnames"},
    {"-pie", "-shared"},
    {"-shared", "-pie"},
};

// Scans the rows instead of calling find_opt, so the tests do not lean on the lookup they check. A
// text with no row records a failure without ending the test, since ASSERT macros need a void
// function, and yields cl_options_count, the table's own value for "no row".
unsigned row_index(std::string_view text) {
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (text_of(i) == text) return i;
  ADD_FAILURE() << "no row " << text;
  return cl_options_count;
}

TEST(OptionTable, RowsAreStrictlyAscendingAndFoundByTheirOwnText) {
  // Checked at compile time. The totals below and the language list in LanguageNamesInBitOrder
  // depend on these sizes.
  static_assert(cl_options_count == 1246);
  static_assert(cl_lang_count == 12 && cl_enums_count == 19);
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    ASSERT_NE(o.option_text, nullptr);
    ASSERT_EQ(o.option_text[0], '-') << i;
    // text_length leaves out the first dash: "-Wall" has five characters and a text_length of 4.
    EXPECT_EQ(std::strlen(o.option_text), std::size_t{o.text_length} + 1u) << o.option_text;
    // The first row has no predecessor. Strictly less also rules out two rows with the same text.
    if (i > 0) {
      EXPECT_LT(text_of(i - 1), text_of(i)) << "byte order at " << o.option_text;
    }
    // With the row's own classes the exact row wins over any shorter joined prefix.
    const unsigned own = o.class_flags & ~(takes_joined | takes_separate);
    // find_opt takes the text without its first dash, hence substr(1).
    EXPECT_EQ(find_opt(text_of(i).substr(1), own), i) << o.option_text;
  }
  // std::string_view compares as unsigned bytes, the order the table needs.
  EXPECT_LT(row_index("--CLASSPATH"), row_index("--all-warnings"));
  // One text is a prefix of the other, yet both must have rows of their own.
  EXPECT_NE(row_index("-Wall"), row_index("-Wall-deprecation"));
}

// The groups overlap. A row in either is also counted in joined and in separate, and the 202
// aliases include the 49 ignored rows, which leaves 153 that point at another row.
TEST(OptionTable, CountsOfTheRowLists) {
  unsigned driver = 0, joined = 0, separate = 0, either = 0, aliases = 0, ignored = 0;
  unsigned rejects = 0, may_be_empty = 0, integer = 0, undocumented = 0, target = 0, prefixed = 0;
  unsigned longest = 0;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    driver += (o.class_flags & class_driver) != 0;
    joined += o.joined();
    separate += o.separate();
    either += o.joined() && o.separate();
    aliases += o.alias_index != cl_options_count;
    ignored += o.alias_index == ignored_option_index;
    rejects += o.has(rejects_negative);
    may_be_empty += o.has(argument_may_be_empty);
    integer += o.has(integer_argument);
    undocumented += (o.class_flags & class_undocumented) != 0;
    target += (o.class_flags & class_target) != 0;
    prefixed += o.prefix_link != cl_options_count;
    // Measured without the first dash, so the longest text has 44 + 1 = 45 characters.
    longest = std::max<unsigned>(longest, o.text_length);
  }
  EXPECT_EQ(driver, 163u);
  EXPECT_EQ(joined, 233u);
  EXPECT_EQ(separate, 92u);
  EXPECT_EQ(either, 33u);
  EXPECT_EQ(aliases, 202u);
  EXPECT_EQ(ignored, 49u);
  EXPECT_EQ(rejects, 183u);
  EXPECT_EQ(may_be_empty, 40u);
  EXPECT_EQ(integer, 44u);
  EXPECT_EQ(undocumented, 25u);
  EXPECT_EQ(target, 45u);
  // The row lists give 66 rows with a prefix link.
  EXPECT_EQ(prefixed, 66u);
  EXPECT_EQ(longest, 44u);
}

// Checks the overlap of two groups, which the separate totals of 163 driver rows and 92 separate
// rows cannot show.
TEST(OptionTable, DriverRowsTakingASeparateArgument) {
  unsigned driver_separate = 0;
  for (unsigned i = 0; i < cl_options_count; ++i)
    driver_separate += (cl_options[i].class_flags & class_driver) != 0 && cl_options[i].separate();
  // The driver rows themselves list 34 (the 92 in all hold).
  EXPECT_EQ(driver_separate, 34u);
}

// Recomputes each link by brute force. In ascending order a shorter prefix sorts before a longer
// one, so the nearest earlier joined prefix is also the longest.
TEST(OptionTable, PrefixLinksAreTheNearestEarlierJoinedPrefix) {
  for (unsigned i = 0; i < cl_options_count; ++i) {
    unsigned expected = cl_options_count;
    // The test comes before the decrement, so j runs from i - 1 down to 0 without wrapping, and
    // row 0 gets no pass at all.
    for (unsigned j = i; j-- > 0;) {
      if (cl_options[j].joined() && text_of(i).starts_with(text_of(j))) {
        expected = j;
        break;
      }
    }
    // A row without a joined prefix must hold cl_options_count, the initial value of expected.
    EXPECT_EQ(cl_options[i].prefix_link, expected) << text_of(i);
  }
  EXPECT_EQ(cl_options[OPT_Tbss].prefix_link, OPT_T);
  EXPECT_EQ(cl_options[OPT_Ttext_eq].prefix_link, OPT_T);
  EXPECT_EQ(cl_options[OPT_dumpversion].prefix_link, OPT_d);
}

// Tells three kinds of row apart by alias_index: cl_options_count means no alias,
// ignored_option_index means accepted without a target, and anything else must be a row number.
TEST(OptionTable, AliasesAndTheirTargets) {
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    if (o.alias_index == cl_options_count) {
      EXPECT_EQ(o.alias_argument, nullptr) << o.option_text;
      continue;
    }
    // Stands before the check for ignored rows so that it covers them as well.
    EXPECT_EQ(o.variable_offset, 0xFFFF) << "alias rows set no field: " << o.option_text;
    if (o.alias_index == ignored_option_index) {
      EXPECT_EQ(o.alias_argument, nullptr) << o.option_text;
      continue;
    }
    // Has to be an ASSERT, because the next line uses the index to read the table.
    ASSERT_LT(o.alias_index, cl_options_count) << o.option_text;
    const cl_option& target = cl_options[o.alias_index];
    // -d is the one target that is an alias itself, and only when separate.
    if (target.alias_index != cl_options_count) {
      EXPECT_TRUE(target.has(alias_if_separate)) << o.option_text << " -> " << target.option_text;
      EXPECT_EQ(std::string_view(target.option_text), "-d");
    }
    // An argument for the negated form is allowed only beside one for the positive form.
    if (o.negated_alias_argument != nullptr) {
      EXPECT_NE(o.alias_argument, nullptr) << o.option_text;
    }
  }
}

// Checks the listed links first, then the rule for the remaining rows, and last that following the
// links leads back to the start.
TEST(OptionTable, CancellationCycles) {
  std::set<std::string_view> named;
  for (const auto& [from, to] : explicit_cycle) {
    named.insert(from);
    // negation_next is signed because -1 stands for "cancels nothing", so the unsigned row number
    // is converted before comparing.
    EXPECT_EQ(cl_options[row_index(from)].negation_next, static_cast<int>(row_index(to))) << from;
  }
  // A text listed twice as a starting point would make the set smaller than the 24 pairs.
  EXPECT_EQ(named.size(), 24u);
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    if (named.count(text_of(i)) != 0) continue;
    // A row that can be negated links to itself, so a later use cancels an earlier one of the same
    // option. Other rows hold -1.
    const int expected = !o.has(rejects_negative) && starts_negatable(text_of(i)) ? static_cast<int>(i) : -1;
    EXPECT_EQ(o.negation_next, expected) << o.option_text;
  }
  // A walk from any row that prunes comes back to it.
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    // Joined rows are left out because their links need not close: "-cpp=" leads to "-nocpp",
    // which leads to "-cpp" and back, without reaching "-cpp=" again.
    if (o.negation_next < 0 || o.joined()) continue;
    int at = o.negation_next;
    // A row linked to itself skips the body. The first ASSERT stops a chain that ends in -1 before
    // it is used as an index, and the second stops a walk caught in a cycle that does not contain
    // row i.
    for (unsigned steps = 0; at != static_cast<int>(i); ++steps) {
      ASSERT_GE(at, 0) << o.option_text;
      ASSERT_LT(steps, cl_options_count) << o.option_text;
      at = cl_options[at].negation_next;
    }
  }
}

TEST(OptionTable, AttributesNamedForParticularRows) {
  // Collects the texts of the rows carrying an attribute, so a mismatch prints option names
  // instead of row numbers.
  const auto rows_with = [](std::uint16_t attribute) {
    std::set<std::string_view> out;
    for (unsigned i = 0; i < cl_options_count; ++i)
      if (cl_options[i].has(attribute)) out.insert(text_of(i));
    return out;
  };
  using names = std::set<std::string_view>;
  EXPECT_EQ(rows_with(is_disabled), names({"-fkeep-inline-dllexport"}));
  EXPECT_EQ(rows_with(alias_if_separate), names({"-d"}));
  // An empty set states that no row carries the attribute, so the first row to gain it fails here.
  EXPECT_EQ(rows_with(alias_negates), names());
  EXPECT_EQ(rows_with(no_argument_in_driver),
            names({"--write-dependencies", "--write-user-dependencies", "-MD", "-MMD"}));
  EXPECT_EQ(rows_with(driver_rejects),
            names({"-MD_", "-MMD_", "-auxbase", "-auxbase-strip", "-imultiarch", "-lang-asm", "-quiet", "-version"}));
  EXPECT_EQ(rows_with(lowercase_argument), names({"-march=", "-mcpu=", "-mtune="}));
  EXPECT_EQ(rows_with(wide_variable), names());
  EXPECT_EQ(rows_with(extra_separate_args_mask), names());
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const std::uint32_t flags = cl_options[i].class_flags;
    // The mask covers bits 12 to 15 and 26 to 31, and the one for attributes below covers bits 13
    // to 15. These must stay clear in every row.
    EXPECT_EQ(flags & 0xFC00F000u, 0u) << "clear class bits in " << text_of(i);
    EXPECT_EQ(cl_options[i].attributes & 0xE000u, 0u) << text_of(i);
    EXPECT_FALSE((flags & class_driver) && (flags & class_target)) << text_of(i);
    // Comparing two truth values checks both directions: "-cpp=" must have the bit and other rows
    // must not.
    EXPECT_EQ((flags & class_bit25) != 0, text_of(i) == "-cpp=") << text_of(i);
  }
}

TEST(OptionTable, MissingArgumentAndWarningTexts) {
  unsigned missing = 0, warnings = 0, ignored_warnings = 0;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    if (o.missing_arg_message != nullptr) {
      ++missing;
      // The message is about an absent argument, so it makes sense only on a row that takes one.
      EXPECT_TRUE(o.joined() || o.separate()) << o.option_text;
    }
    if (o.warning_message != nullptr) {
      ++warnings;
      // Compared as stored, with the %qs placeholder still unfilled.
      if (std::string_view(o.warning_message) == "switch %qs is no longer supported") {
        ++ignored_warnings;
        EXPECT_EQ(o.alias_index, ignored_option_index) << o.option_text;
      }
    }
  }
  // The counts leave 22 - 21 = 1 warning with a different text, the one of OPT_fhandle_exceptions
  // checked below.
  EXPECT_EQ(missing, 36u);
  EXPECT_EQ(warnings, 22u);
  EXPECT_EQ(ignored_warnings, 21u);
  EXPECT_STREQ(cl_options[OPT_fhandle_exceptions].warning_message,
               "-fhandle-exceptions has been renamed -fexceptions (and is now on by default)");
}

TEST(OptionTable, EnumerationsAreSortedAndUsed) {
  std::set<unsigned> used;
  unsigned enum_rows = 0;
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    // The kind has to be tested first, because enum_index 0 means nothing on other rows but is a
    // real enumeration on these.
    if (o.variable_kind != var_enum) {
      EXPECT_EQ(o.enum_index, 0u) << o.option_text;
      continue;
    }
    ++enum_rows;
    EXPECT_TRUE(o.joined()) << o.option_text;
    EXPECT_TRUE(o.has(rejects_negative)) << o.option_text;
    ASSERT_LT(o.enum_index, cl_enums_count);
    used.insert(o.enum_index);
  }
  // 21 rows share 19 enumerations, so two rows reuse one. These are the pairs compared at the end
  // of this test.
  EXPECT_EQ(enum_rows, 21u);
  EXPECT_EQ(used.size(), std::size_t{cl_enums_count});
  for (unsigned e = 0; e < cl_enums_count; ++e) {
    const cl_enum_desc& desc = cl_enums[e];
    // The setter and getter below work on an int, so the size must agree.
    EXPECT_EQ(desc.value_size, sizeof(int));
    // Each list ends at a null arg_text. A first entry that is not null lets the loop start at the
    // second and look back with v[-1].
    ASSERT_NE(desc.values[0].arg_text, nullptr);
    for (const cl_enum_arg* v = desc.values + 1; v->arg_text != nullptr; ++v) {
      EXPECT_LT(std::string_view(v[-1].arg_text), std::string_view(v->arg_text)) << e;
      EXPECT_EQ(v->arg_flags & enum_canonical, 0u);
    }
    // Sends a number through setter and getter to show that they agree on the field and store the
    // value unchanged.
    int field = 0;
    desc.setter(&field, 77);
    EXPECT_EQ(field, 77);
    EXPECT_EQ(desc.getter(&field), 77);
  }
  unsigned processors = 0;
  for (const cl_enum_arg* v = cl_enums[cl_options[OPT_mcpu_eq].enum_index].values; v->arg_text; ++v) ++processors;
  EXPECT_EQ(processors, 91u);
  EXPECT_EQ(cl_options[OPT_mcpu_eq].enum_index, cl_options[OPT_mtune_eq].enum_index);
  EXPECT_EQ(cl_options[OPT_fvect_cost_model_eq].enum_index, cl_options[OPT_fsimd_cost_model_eq].enum_index);
}

// expected must hold cl_lang_count names, since the loop takes its limit from there and not from
// the list.
TEST(OptionTable, LanguageNamesInBitOrder) {
  const char* expected[] = {"Ada", "AdaSCIL", "AdaWhy", "C", "C++", "D", "Fortran", "Go", "Java", "LTO", "ObjC", "ObjC++"};
  for (unsigned i = 0; i < cl_lang_count; ++i) EXPECT_STREQ(lang_names[i], expected[i]);
}

// The constants spell out characters that a C++ name cannot hold: '=' becomes eq, ',' comma, '#'
// hash, ':' colon and '+' plus. A second leading dash becomes an underscore, as in OPT__help, and
// a real trailing underscore becomes us, as in OPT_MD_us.
TEST(OptionTable, IndexConstantsNameTheirRows) {
  EXPECT_STREQ(cl_options[OPT_o].option_text, "-o");
  EXPECT_STREQ(cl_options[OPT_O].option_text, "-O");
  EXPECT_STREQ(cl_options[OPT__help].option_text, "--help");
  EXPECT_STREQ(cl_options[OPT__help_eq].option_text, "--help=");
  EXPECT_STREQ(cl_options[OPT__hash_hash_hash].option_text, "-###");
  EXPECT_STREQ(cl_options[OPT_Wlarger_than_].option_text, "-Wlarger-than-");
  EXPECT_STREQ(cl_options[OPT_Wlarger_than_eq].option_text, "-Wlarger-than=");
  EXPECT_STREQ(cl_options[OPT_Wl_comma].option_text, "-Wl,");
  EXPECT_STREQ(cl_options[OPT_fPIC].option_text, "-fPIC");
  EXPECT_STREQ(cl_options[OPT_fpic].option_text, "-fpic");
  EXPECT_STREQ(cl_options[OPT_MD_us].option_text, "-MD_");
  EXPECT_STREQ(cl_options[OPT_std_eq_iso9899_colon_1990].option_text, "-std=iso9899:1990");
  EXPECT_STREQ(cl_options[OPT_std_eq_c_plus_plus_03].option_text, "-std=c++03");
}

}  // namespace
