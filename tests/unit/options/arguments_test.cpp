// Integer and enumerated argument conversion, the option-state records and
// the string arena.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "options/options.h"
#include "options/params.h"

namespace {

// Checks how argument text becomes a number or an enum value and back, how the option records are
// initialised and addressed, and how the string arena keeps its text. The integer conversion runs
// over a table of inputs and results. The enum and record tests read the real option tables, so
// their expected numbers have to change together with those tables. The tests that need parameters
// share a fixture that rebuilds the global parameter table around each of them.
struct integer_case {
  const char* text;
  int value;
};

// The result -1 stands for rejected text: a sign, a blank, a suffix, a bare 0x or a value above
// INT_MAX. Leading zeros don't count towards overflow, and empty text gives 0. 4294967297 is 2^32
// + 1, which would wrap to 1 in 32 bits, so a check on the wrapped result would miss it.
const integer_case integer_cases[] = {
    {"", 0},
    {"0", 0},
    {"7", 7},
    {"000123", 123},
    {"2147483647", INT_MAX},
    {"2147483648", -1},
    {"4294967297", -1},
    {"99999999999999999999999", -1},
    {"00000000000000000000000012", 12},
    {"0x10", 16},
    {"0X1f", 31},
    {"0xAbC", 0xABC},
    {"0x7fffffff", INT_MAX},
    {"0x80000000", -1},
    {"0xffffffff", -1},
    {"0x100000000", -1},
    {"0x00000000000000000001", 1},
    {"0x", -1},
    {"0X", -1},
    {"x10", -1},
    {"0x1g", -1},
    {"-1", -1},
    {"+1", -1},
    {" 1", -1},
    {"1 ", -1},
    {"1k", -1},
    {"1.5", -1},
    {"\xd9\xa3", -1},
};

TEST(IntegralArgument, DecimalHexBadAndOverflowing) {
  for (const integer_case& c : integer_cases) EXPECT_EQ(integral_argument(c.text), c.value) << '"' << c.text << '"';
}

TEST(EnumArguments, DriverOnlyEntriesAndCanonicalTexts) {
  const cl_enum_arg* arch = cl_enums[cl_options[OPT_march_eq].enum_index].values;
  // Starting from 5 makes both outcomes visible: a match overwrites it with -1, and a failed
  // lookup has to leave it alone.
  int value = 5;
  EXPECT_TRUE(enum_arg_to_value(arch, "native", &value, class_driver));
  EXPECT_EQ(value, -1);
  value = 5;
  EXPECT_FALSE(enum_arg_to_value(arch, "native", &value, class_common));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(enum_arg_to_value(arch, "ARMV7", &value, class_driver));
  EXPECT_TRUE(opt_enum_arg_to_value(OPT_mtune_eq, "cortex-m4", &value, class_common));
  EXPECT_EQ(value, 83);

  const char* text = "untouched";
  // The return value tells whether the entry is canonical, not whether one was found. Value 22
  // returns false and still sets text to armv7-m; a value with no usable entry sets text to null.
  EXPECT_FALSE(enum_value_to_arg(arch, &text, 22, class_driver));
  EXPECT_STREQ(text, "armv7-m");
  EXPECT_FALSE(enum_value_to_arg(arch, &text, -1, class_common));
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(enum_value_to_arg(arch, &text, 1000, class_driver));
  EXPECT_EQ(text, nullptr);

  // "on" and "off" share a value; a canonical entry is preferred wherever it stands.
  const cl_enum_arg list[] = {{"a", 1, 0}, {"b", 1, enum_canonical}, {"c", 2, enum_driver_only}, {nullptr, 0, 0}};
  // Value 1 has two entries, so the search must go past a, which isn't canonical, to reach b.
  EXPECT_TRUE(enum_value_to_arg(list, &text, 1, class_common));
  EXPECT_STREQ(text, "b");
  EXPECT_FALSE(enum_value_to_arg(list, &text, 2, class_common));
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(enum_value_to_arg(list, &text, 2, class_driver));
  EXPECT_STREQ(text, "c");
}

TEST(EnumArgumentsDeathTest, OnlyEnumRowsHaveValueLists) {
  int value = 0;
  // OPT_o has no value list, so the call must end the process instead of searching one.
  EXPECT_DEATH(opt_enum_arg_to_value(OPT_o, "x", &value, class_driver), "");
}

// Clears the parameter table before filling it, so that what an earlier test registered can't
// change the counts, and clears it again for the tests that follow.
class OptionRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_params();
    global_init_params();
    finish_params();
  }
  void TearDown() override { reset_params(); }
};

TEST_F(OptionRecords, InitOptionsStruct) {
  vorn_options opts;
  vorn_options opts_set;
  // Stale values in both records prove that initialisation overwrites old contents.
  opts.verbose_flag = 3;
  opts_set.output_file_name = "stale";
  opts_set.target_flags = 1;
  init_options_struct(&opts, &opts_set);

  EXPECT_EQ(opts.verbose_flag, 0);
  EXPECT_EQ(opts.output_file_name, nullptr);
  EXPECT_EQ(opts.flag_signed_char, 0);
  EXPECT_EQ(opts.flag_short_enums, 2);
  EXPECT_EQ(opts.target_flags, 0xA000);
  EXPECT_EQ(opts.flag_unwind_tables, 0);
  EXPECT_EQ(opts.flag_sanitize, 0u);

  ASSERT_EQ(opts.param_values.size(), get_num_compiler_params());
  ASSERT_EQ(opts_set.param_values.size(), get_num_compiler_params());
  for (std::size_t i = 0; i < opts.param_values.size(); ++i) {
    EXPECT_EQ(opts.param_values[i], default_param_value(static_cast<compiler_param>(i))) << i;
    EXPECT_EQ(opts_set.param_values[i], 0) << i;
  }
  EXPECT_EQ(opts_set.output_file_name, nullptr);
  EXPECT_EQ(opts_set.target_flags, 0);

  // The twin may be absent.
  vorn_options alone;
  init_options_struct(&alone, nullptr);
  EXPECT_EQ(alone.param_values.size(), get_num_compiler_params());
}

TEST_F(OptionRecords, OptionFlagVar) {
  vorn_options opts;
  EXPECT_EQ(option_flag_var(OPT_c, &opts), nullptr);
  EXPECT_EQ(option_flag_var(OPT_o, &opts), &opts.output_file_name);
  // The two --output rows are aliases of -o and have no field themselves, so an alias must be
  // resolved before its field is looked up.
  EXPECT_EQ(option_flag_var(OPT__output, &opts), nullptr);
  EXPECT_EQ(option_flag_var(OPT__output_eq, &opts), nullptr);
  EXPECT_EQ(option_flag_var(OPT_v, &opts), &opts.verbose_flag);
  EXPECT_EQ(option_flag_var(OPT_wrapper, &opts), &opts.wrapper_string);
  EXPECT_EQ(option_flag_var(OPT_fwpa_eq, &opts), &opts.flag_wpa);
  EXPECT_EQ(option_flag_var(OPT_fpic, &opts), option_flag_var(OPT_fPIC, &opts));
  EXPECT_EQ(option_flag_var(OPT_mcpu_eq, &opts), &opts.arm_cpu_option);

  EXPECT_EQ(option_flag_var(OPT_gsplit_dwarf, &opts), option_flag_var(OPT_gno_split_dwarf, &opts));
  for (unsigned row : {unsigned{OPT_gsplit_dwarf}, unsigned{OPT_gno_split_dwarf}}) {
    EXPECT_EQ(cl_options[row].variable_kind, var_equal);
    EXPECT_TRUE(cl_options[row].has(rejects_negative));
  }
  EXPECT_EQ(cl_options[OPT_gsplit_dwarf].variable_value, 1);
  EXPECT_EQ(cl_options[OPT_gno_split_dwarf].variable_value, 0);

  // The driver reads these fields; each starts at 0 or null.
  const vorn_options& init = global_options_init;
  EXPECT_EQ(init.verbose_flag, 0);
  EXPECT_EQ(init.wrapper_string, nullptr);
  EXPECT_EQ(init.print_file_name, nullptr);
  EXPECT_EQ(init.print_search_dirs, 0);
  EXPECT_TRUE(init.param_values.empty());
}

TEST(StringArena, KeepsEveryStringAndCountsItsBytes) {
  string_arena arena;
  const char* a = arena.concat({"-f", "no-", "PIC"});
  const std::string big(10000, 'x');
  const char* b = arena.save(big);
  const char* c = arena.save("");
  EXPECT_STREQ(a, "-fno-PIC");
  EXPECT_EQ(std::string_view(b), big);
  EXPECT_STREQ(c, "");
  EXPECT_STREQ(a, "-fno-PIC");
  // Each string counts its terminating null: 8 + 1 for -fno-PIC, 10000 + 1 for big and 1 for the
  // empty one, 10011 in all.
  EXPECT_EQ(arena.bytes_used(), 9u + big.size() + 1 + 1);
  arena.release();
  EXPECT_EQ(arena.bytes_used(), 0u);
  EXPECT_STREQ(opts_concat({"a", "", "b"}), "ab");
}

}  // namespace
