// Option handling: pruning of cancelled options, the messages for decoding
// errors, storing into the option records, the common and target handlers,
// generated options and the option-state queries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "options/opts.h"
#include "options/params.h"

namespace {

// decode() passes this as the first argument and SetUp() gives it to global_dc, so expected
// messages in the tables below start with "vornd: ".
constexpr const char* progname = "vornd";

// ARGS is taken by value because the program name is inserted in front of it. Record 0 is
// therefore the program name, and the first real option is at index 1. With the default mask, rows
// of other languages such as -Wall are decoded with err_wrong_lang set.
std::vector<cl_decoded_option> decode(std::vector<const char*> args, unsigned mask = class_driver) {
  args.insert(args.begin(), progname);
  std::vector<cl_decoded_option> decoded;
  decode_cmdline_options_to_array(args, mask, decoded);
  return decoded;
}

// The typed texts of the records after the program name.
std::vector<std::string> typed_texts(const std::vector<cl_decoded_option>& decoded) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < decoded.size(); ++i) out.emplace_back(decoded[i].typed_text);
  return out;
}

// ---- Pruning ------------------------------------------------------------------------

struct prune_case {
  // The arguments after the program name, as separate words: "-o", "x" is two entries here but one
  // record.
  std::vector<const char*> args;
  // Texts expected to survive, in order and in the spelling that was typed. "--warn-no-all"
  // cancels -Wall yet stays "--warn-no-all", and a separate argument is joined with a space, as in
  // "-o x".
  std::vector<std::string> kept;
};

// The survivor of a cycle stays at its own later position instead of moving to the place of the
// one it cancels: "-Wall -Wextra -Wall" leaves "-Wextra -Wall".
const prune_case prune_cases[] = {
    // The four PIC rows form one cycle; the negative form uses the row of -fpic.
    {{"-fPIC", "-fpie", "-fno-pic"}, {"-fno-pic"}},
    {{"-fpic", "-fpie"}, {"-fpie"}},
    {{"-fPIC", "-fPIC"}, {"-fPIC"}},
    {{"-Wall", "-Wno-all", "-Wall"}, {"-Wall"}},
    {{"-Wall", "--warn-no-all"}, {"--warn-no-all"}},
    {{"-fbuiltin", "--no-builtin"}, {"--no-builtin"}},
    // Rows on different cycles leave each other alone.
    {{"-Wall", "-Wextra", "-Wall"}, {"-Wextra", "-Wall"}},
    // Joined arguments never prune and are never pruned.
    {{"-Wl,-a", "-Wl,-b"}, {"-Wl,-a", "-Wl,-b"}},
    {{"-Wl,-a", "-Wl,-a"}, {"-Wl,-a", "-Wl,-a"}},
    {{"-shared", "-pie"}, {"-pie"}},
    {{"-pie", "-shared"}, {"-shared"}},
    {{"--shared", "-pie", "-o", "x", "-shared"}, {"-o x", "-shared"}},
    {{"-pie", "--shared"}, {"--shared"}},
    {{"-Qn", "-Qy"}, {"-Qy"}},
    {{"-cpp", "-nocpp"}, {"-nocpp"}},
    {{"-fuse-ld=kesh", "-fuse-ld=marl"}, {"-fuse-ld=marl"}},
    {{"-gtala-pubnames", "-gpubnames", "-gno-pubnames"}, {"-gno-pubnames"}},
    // The -g format rows are on a cycle but take a joined argument.
    {{"-gcoff", "-gdwarf", "-gstabs", "-gdwarf-2", "-gdwarf-4", "-gxcoff+"},
     {"-gcoff", "-gdwarf", "-gstabs", "-gdwarf-2", "-gdwarf-4", "-gxcoff+"}},
    // Input files and joined options between the two do not matter.
    {{"-fpic", "a.c", "-Wl,-q", "-fPIC", "b.c"}, {"a.c", "-Wl,-q", "-fPIC", "b.c"}},
    // Rows that reject the "no-" form, or whose text is no -W/-f/-m, have no cycle.
    {{"-fstack-protector-all", "-fstack-protector-all"}, {"-fstack-protector-all", "-fstack-protector-all"}},
    {{"-c", "-c"}, {"-c", "-c"}},
    // Records with an error other than the wrong language take no part.
    {{"-fkeep-inline-dllexport", "-fkeep-inline-dllexport"}, {"-fkeep-inline-dllexport", "-fkeep-inline-dllexport"}},
    {{"-fno-stack-protector-all", "-fno-stack-protector-all"},
     {"-fno-stack-protector-all", "-fno-stack-protector-all"}},
    {{"-fno-such-option", "-fno-such-option"}, {"-fno-such-option", "-fno-such-option"}},
    {{"-fmudflap", "-fmudflap"}, {"-fmudflap", "-fmudflap"}},
};

TEST(Pruning, CasesWithTheDriverMask) {
  for (const prune_case& c : prune_cases) {
    const std::vector<cl_decoded_option> decoded = decode(c.args);
    ASSERT_FALSE(decoded.empty());
    // The program name record takes no part in pruning and has to stay in front, since
    // typed_texts() skips index 0 unseen.
    EXPECT_EQ(decoded[0].option_index, program_name_index);
    EXPECT_EQ(typed_texts(decoded), c.kept) << c.args.front();
  }
}

TEST(Pruning, WrongLanguageRecordsTakePart) {
  // In the driver -Wall and -fPIC are of other languages: they still cancel,
  // as they do when decoding for a compiler.
  for (const unsigned mask : {class_driver, 1u << 3}) {
    const std::vector<cl_decoded_option> decoded = decode({"-fPIC", "-Wall", "-fno-PIC", "-Wno-all"}, mask);
    ASSERT_EQ(typed_texts(decoded), (std::vector<std::string>{"-fno-PIC", "-Wno-all"})) << mask;
    // Shows that the surviving record really carries the wrong-language bit under both masks;
    // otherwise the case would only repeat the table above.
    EXPECT_NE(decoded[1].error_bits & err_wrong_lang, 0);
  }
  // A driver record and a record of another language on one cycle.
  std::vector<cl_decoded_option> decoded = decode({"-pie", "-Wall"});
  // The error bits are set by hand so that one cycle holds both a clean record and a
  // wrong-language one, a mix that a single decode with one mask does not give for -pie and
  // -shared.
  decoded[1].error_bits = 0;
  decoded[2].error_bits = err_wrong_lang;
  // Copying the -pie record keeps its remaining fields valid, and only index, text and error bits
  // are changed to make it -shared.
  cl_decoded_option later = decoded[1];
  later.option_index = OPT_shared;
  later.typed_text = "-shared";
  later.error_bits = err_wrong_lang;
  decoded.push_back(later);
  // Pruning works in place on the vector. -pie goes because -shared follows it on the same cycle,
  // although -shared has an error bit and -pie has none.
  prune_options(decoded);
  EXPECT_EQ(typed_texts(decoded), (std::vector<std::string>{"-Wall", "-shared"}));
}

// Tests the cycle lookup alone, without the conditions that prune_options() adds. The second and
// third arguments are the same row in each call, and a row also cancels itself.
TEST(Pruning, CancelOption) {
  EXPECT_TRUE(cancel_option(OPT_fPIC, OPT_fpie, OPT_fpie));
  EXPECT_TRUE(cancel_option(OPT_fpie, OPT_fPIC, OPT_fPIC));
  EXPECT_TRUE(cancel_option(OPT_fPIC, OPT_fPIC, OPT_fPIC));
  EXPECT_TRUE(cancel_option(OPT_pie, OPT_shared, OPT_shared));
  // True here even though the pruning table keeps "-gcoff" and "-gxcoff+" side by side: the rule
  // that joined arguments never prune is applied by the pruning, not by this lookup.
  EXPECT_TRUE(cancel_option(OPT_gcoff, OPT_gxcoff_plus, OPT_gxcoff_plus));
  EXPECT_TRUE(cancel_option(OPT_Wall, OPT_Wall, OPT_Wall));
  EXPECT_FALSE(cancel_option(OPT_Wall, OPT_Wextra, OPT_Wextra));
  EXPECT_FALSE(cancel_option(OPT_fPIC, OPT_pie, OPT_pie));
  // Two -g options are not enough to cancel each other; -gpubnames shares a cycle with
  // -gno-pubnames but not with the format rows.
  EXPECT_FALSE(cancel_option(OPT_gpubnames, OPT_gcoff, OPT_gcoff));
}

TEST(PruningDeathTest, IndexThatIsNoRowNorSpecial) {
  std::vector<cl_decoded_option> decoded = decode({"-c"});
  // One past the last row, so it is neither a valid table index nor one of the special ones.
  decoded[1].option_index = cl_options_count;
  // The death test runs the call in a child process. An internal compiler error ends with exit
  // code 4 there, and the test program goes on.
  EXPECT_EXIT(prune_options(decoded), testing::ExitedWithCode(4), "internal compiler error");
}

// The steady clock never runs backwards, so a change of the system time during a test cannot
// distort the result.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Pruning, LinearInTheNumberOfRecords) {
  // Large enough to expose a quadratic search: comparing each record with all later ones would
  // take about 200000 * 200000 / 2, or 20 billion, steps.
  constexpr std::size_t n = 200000;
  std::vector<const char*> args(n, "-Wall");
  auto start = std::chrono::steady_clock::now();
  std::vector<cl_decoded_option> decoded = decode(args);
  EXPECT_EQ(typed_texts(decoded), std::vector<std::string>{"-Wall"});
  // The clock started before decode(), so this limit covers decoding and collecting the texts as
  // well as pruning. It is looser than the limits below for that reason.
  EXPECT_LT(seconds_since(start), 1.0);

  // Every row that can prune, once, then a long run of records that each of
  // them must be checked against: a pairwise search visits the run once for
  // every one of those rows.
  args.clear();
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    // A row that is its own successor forms a cycle of one, so no chosen row cancels another. Rows
    // with arguments, aliases and disabled rows are left out because they would not decode to a
    // plain record that can prune.
    if (o.negation_next == static_cast<int>(i) && !o.joined() && !o.separate() &&
        o.alias_index == cl_options_count && !o.has(is_disabled))
      args.push_back(o.option_text);
  }
  const std::size_t distinct = args.size();
  // Guards the timing checks: with only a few rows even a pairwise search would stay within the
  // limit.
  ASSERT_GT(distinct, 300u);
  // A joined option neither prunes nor is pruned, so repeated copies of its record form a run that
  // has to survive whole.
  args.push_back("-Wl,-x");
  const std::vector<cl_decoded_option> rows = decode(args);
  // The chosen rows plus the program name and the -Wl record. A smaller count would mean that some
  // rows had cancelled each other, and the sizes expected below would be wrong.
  ASSERT_EQ(rows.size(), distinct + 2);

  // Leaves out the last record, the -Wl one, which the next line appends n times.
  std::vector<cl_decoded_option> records(rows.begin(), rows.end() - 1);
  records.insert(records.end(), n, rows.back());
  start = std::chrono::steady_clock::now();
  prune_options(records);
  // Only prune_options() is timed here. With more than 300 rows and a run of 200000 records, a
  // pairwise search would make over 60 million visits.
  EXPECT_LT(seconds_since(start), 0.05);
  EXPECT_EQ(records.size(), distinct + n + 1);

  // With every row twice in front of the run, only the later ones stay.
  records.assign(rows.begin(), rows.end() - 1);
  // Starts after the program name, so the rows are repeated but the program name is not.
  records.insert(records.end(), rows.begin() + 1, rows.end() - 1);
  records.insert(records.end(), n, rows.back());
  start = std::chrono::steady_clock::now();
  prune_options(records);
  EXPECT_LT(seconds_since(start), 0.05);
  ASSERT_EQ(records.size(), distinct + n + 1);
  // The later copies stand in the same order as the first ones, so after pruning they take over
  // the same positions, 1 to distinct.
  for (std::size_t i = 1; i <= distinct; ++i) EXPECT_EQ(records[i].typed_text, rows[i].typed_text);
}

// ---- Reading options through a handler set ---------------------------------------------

// What the test handlers saw.
struct handler_log {
  // Set by a test, not recorded: the value test_unknown() returns. True lets the "unrecognized
  // command line option" error be printed, false holds it back.
  bool report_unknown = true;
  // Also set by a test: the value test_handler() returns. False refuses the option, which is then
  // reported as unrecognized and not passed to later handlers.
  bool accept = true;
  std::vector<std::string> unknown;
  std::vector<std::string> wrong_lang;
  std::vector<unsigned> wrong_lang_masks;
  std::vector<unsigned> handled;
  std::vector<int> handled_values;
  std::vector<int> handled_kinds;
};
// Global because the callbacks are plain functions without a parameter for test data. SetUp()
// clears it so that nothing carries over between tests.
handler_log log_;

bool test_unknown(const cl_decoded_option& decoded) {
  // For an unrecognized option the argument holds the whole text as typed, for example
  // "-fno-such".
  log_.unknown.emplace_back(decoded.argument);
  return log_.report_unknown;
}

// Prints nothing, which is why wrong-language options such as -Wall leave standard error empty in
// the message tests.
void test_wrong_lang(const cl_decoded_option& decoded, unsigned lang_mask) {
  log_.wrong_lang.emplace_back(decoded.typed_text);
  log_.wrong_lang_masks.push_back(lang_mask);
}

bool test_handler(vorn_options*, vorn_options*, const cl_decoded_option& decoded, unsigned, int kind, unsigned,
                  const cl_option_handlers*, diagnostic_context*) {
  // The three vectors grow together, so equal indexes describe the same call. Neither option
  // record is touched; a changed field was stored by the option code or by another handler.
  log_.handled.push_back(decoded.option_index);
  log_.handled_values.push_back(decoded.int_value);
  log_.handled_kinds.push_back(kind);
  return log_.accept;
}

// The driver's layout: its own handler, then the common and target ones.
const cl_option_handlers driver_like_handlers = {
    test_unknown,
    test_wrong_lang,
    3,
    {{test_handler, class_driver}, {common_handle_option, class_common}, {target_handle_option, class_target}},
};
// The mask has every bit set, so the handler is called for rows of whatever class, including
// target rows that the driver's own handler would not see.
const cl_option_handlers recording_handlers = {test_unknown, test_wrong_lang, 1, {{test_handler, ~0u}}};

class Handling : public testing::Test {
 protected:
  void SetUp() override {
    // The parameter table is rebuilt before the option records are initialised, because the
    // sanitizer test expects opts.param_values to start out with the defaults.
    reset_params();
    global_init_params();
    finish_params();
    init_options_struct(&opts, &opts_set);
    global_dc->progname = progname;
    diagnostic_initialize(global_dc, 0);
    log_ = handler_log{};
  }
  void TearDown() override { reset_params(); }

  // Decodes ARGS for the driver and reads every option; returns standard error.
  std::string read(std::vector<const char*> args, const cl_option_handlers& handlers = driver_like_handlers) {
    owned_args = std::move(args);
    // Decoding happens before the capture starts, so the returned text holds only what reading the
    // options printed.
    const std::vector<cl_decoded_option> decoded = decode(owned_args);
    testing::internal::CaptureStderr();
    // Options are read in order into the same pair of records. Nothing is reset between calls, so
    // a later read() in one test builds on the fields left by an earlier one.
    for (std::size_t i = 1; i < decoded.size(); ++i)
      read_cmdline_option(&opts, &opts_set, decoded[i], input_location, class_driver, &handlers, global_dc);
    return testing::internal::GetCapturedStderr();
  }

  vorn_options opts;
  // The twin of opts: a nonzero or non-null field marks the option as set explicitly, whatever
  // value it got.
  vorn_options opts_set;
  std::vector<const char*> owned_args;
};

struct message_case {
  std::vector<const char*> args;
  // The complete expected output, compared for equality, so an extra or reordered line fails the
  // case. Empty means that nothing may be printed.
  std::string stderr_text;
};

const message_case message_cases[] = {
    {{"-fmudflap"}, "vornd: warning: switch '-fmudflap' is no longer supported\n"},
    {{"-o"}, "vornd: error: missing filename after '-o'\n"},
    {{"--output"}, "vornd: error: missing filename after '--output'\n"},
    {{"-Xlinker"}, "vornd: error: missing argument to '-Xlinker'\n"},
    {{"-fmax-errors=x"}, "vornd: error: argument to '-fmax-errors=' should be a non-negative integer\n"},
    {{"-mfpu=foo"},
     "vornd: error: unrecognized argument in option '-mfpu=foo'\n"
     "vornd: note: valid arguments to '-mfpu=' are: crypto-neon-fp-armv8 fp-armv8 fpv4-sp-d16 neon "
     "neon-fp-armv8 neon-fp16 neon-vfpv4 vfp vfp3 vfpv3 vfpv3-d16 vfpv3-d16-fp16 vfpv3-fp16 vfpv3xd "
     "vfpv3xd-fp16 vfpv4 vfpv4-d16\n"},
    {{"-ftls-model=foo"},
     "vornd: error: unknown TLS model 'foo'\n"
     "vornd: note: valid arguments to '-ftls-model=' are: global-dynamic initial-exec local-dynamic local-exec\n"},
    // The argument is checked before the language.
    {{"-fdiagnostics-color=AUTO"},
     "vornd: error: unrecognized argument in option '-fdiagnostics-color=AUTO'\n"
     "vornd: note: valid arguments to '-fdiagnostics-color=' are: always auto never\n"},
    {{"-fkeep-inline-dllexport"},
     "vornd: error: command line option '-fkeep-inline-dllexport' is not supported by this configuration\n"},
    {{"-fno-such-option"}, "vornd: error: unrecognized command line option '-fno-such-option'\n"},
    {{"-fno-stack-protector-all"}, "vornd: error: unrecognized command line option '-fno-stack-protector-all'\n"},
    {{"-Wall", "-fPIC", "--param", "x=1"}, ""},
    {{"-pipe", "-ofile"}, ""},
};

TEST_F(Handling, MessagesForDecodingErrors) {
  // SetUp() runs once per test, not per case, so all cases share the same option records and log.
  for (const message_case& c : message_cases) {
    EXPECT_EQ(read(c.args), c.stderr_text) << c.args.front();
  }
}

TEST_F(Handling, DriverOnlyValuesAreListed) {
  const std::string text = read({"-march=foo"});
  const std::string note = "vornd: note: valid arguments to '-march=' are: ";
  const std::size_t at = text.find(note);
  // Without a match the offset arithmetic below would be meaningless, so the test stops here and
  // shows the text.
  ASSERT_NE(at, std::string::npos) << text;
  // The space in front, and the one that replaces the newline below, put every name between two
  // spaces. A search for " native " then matches a whole name even at either end of the list.
  std::string list = " " + text.substr(at + note.size());
  ASSERT_EQ(list.back(), '\n');
  // The character before the newline must belong to a name: the list has no trailing separator.
  // The added leading space ensures that index size - 2 exists.
  EXPECT_NE(list[list.size() - 2], ' ');
  list.back() = ' ';
  EXPECT_NE(list.find(" armv7-m "), std::string::npos) << list;
  EXPECT_NE(list.find(" native "), std::string::npos) << list;
}

TEST_F(Handling, CallbacksAndHandlers) {
  EXPECT_EQ(read({"-Wall", "--param", "x=1", "-pipe", "-fmudflap", "-fno-such"}),
            "vornd: warning: switch '-fmudflap' is no longer supported\n"
            "vornd: error: unrecognized command line option '-fno-such'\n");
  // These two reach only the wrong-language callback. The record of --param carries its separate
  // argument in the typed text.
  EXPECT_EQ(log_.wrong_lang, (std::vector<std::string>{"-Wall", "--param x=1"}));
  EXPECT_EQ(log_.wrong_lang_masks, (std::vector<unsigned>{class_driver, class_driver}));
  EXPECT_EQ(log_.unknown, std::vector<std::string>{"-fno-such"});
  // Of the six options only -pipe reaches the handler; those with an error or of another language
  // are dealt with before it.
  EXPECT_EQ(log_.handled, std::vector<unsigned>{OPT_pipe});
  EXPECT_EQ(log_.handled_kinds, std::vector<int>{kind_unspecified});
  EXPECT_EQ(opts.use_pipes, 1);
  // An option from the command line is marked in the twin, unlike the generated options tested
  // further down.
  EXPECT_EQ(opts_set.use_pipes, 1);

  // The unknown-option callback may defer the report.
  log_.report_unknown = false;
  EXPECT_EQ(read({"-fno-such"}), "");
  // One entry from the first read() and one from this one: the callback is still called, and only
  // the message is held back.
  EXPECT_EQ(log_.unknown.size(), 2u);
}

TEST_F(Handling, RefusedOptionIsUnrecognizedWithItsArgument) {
  // test_handler() now refuses everything, and both options below belong to the driver's class.
  log_.accept = false;
  EXPECT_EQ(read({"-print-file-name=libc.a", "-wrapper", "w,x"}),
            "vornd: error: unrecognized command line option '-print-file-name=libc.a'\n"
            "vornd: error: unrecognized command line option '-wrapper w,x'\n");
  // The field was stored before the handler refused.
  EXPECT_STREQ(opts.print_file_name, "libc.a");
}

TEST_F(Handling, RefusalStopsLaterHandlers) {
  // -fsanitize= is a driver and a common row: the common handler is not
  // reached once the driver's refuses, and is reached when it accepts.
  log_.accept = false;
  read({"-fsanitize=address"});
  // The refusal also prints an error, but read() captures it and the result is ignored here; only
  // the untouched flag matters.
  EXPECT_EQ(opts.flag_sanitize, 0u);
  log_.accept = true;
  read({"-fsanitize=address"});
  EXPECT_EQ(opts.flag_sanitize, 0x3u);
}

TEST_F(Handling, UnexpectedErrorBitIsInternal) {
  // The record is copied out of the temporary vector, which is gone at the end of the statement.
  cl_decoded_option decoded = decode({"-pipe"})[1];
  // A bit that does not stand for a reportable error on its own. Reading has no message for it and
  // stops instead of carrying on with the record.
  decoded.error_bits = err_negative;
  EXPECT_EXIT(read_cmdline_option(&opts, &opts_set, decoded, input_location, class_driver, &driver_like_handlers,
                                  global_dc),
              testing::ExitedWithCode(4), "internal compiler error");
}

TEST_F(Handling, SpecialIndexWhereARowIsRequired) {
  const cl_decoded_option decoded = decode({"a.c"})[1];
  // Confirms that "a.c" got the special index for input files, so the exit below comes from that
  // index. handle_option() is called directly, without read_cmdline_option() in between.
  ASSERT_EQ(decoded.option_index, input_file_index);
  EXPECT_EXIT(handle_option(&opts, &opts_set, decoded, class_driver, kind_unspecified, input_location,
                            &driver_like_handlers, false, global_dc),
              testing::ExitedWithCode(4), "internal compiler error");
}

// ---- Storing --------------------------------------------------------------------------

TEST_F(Handling, SetOptionFlagAndEqual) {
  struct int_case {
    unsigned row;
    int value;
    // A pointer to member lets one loop check different int fields through opts.*field and
    // opts_set.*field.
    int vorn_option_fields::*field;
    int expected;
  };
  // A flag row stores the value as given, so 7 stays 7. An equal row stores its own value for a
  // nonzero argument and the logical negation of it for 0: -fPIC gives 2 and then !2 = 0, while
  // -funsigned-char gives 0 and then !0 = 1.
  const int_case cases[] = {
      {OPT_v, 1, &vorn_option_fields::verbose_flag, 1},
      {OPT_v, 0, &vorn_option_fields::verbose_flag, 0},
      {OPT_v, 7, &vorn_option_fields::verbose_flag, 7},
      {OPT_fPIC, 1, &vorn_option_fields::flag_pic, 2},
      {OPT_fPIC, 0, &vorn_option_fields::flag_pic, 0},
      {OPT_fpic, 1, &vorn_option_fields::flag_pic, 1},
      {OPT_fsigned_char, 1, &vorn_option_fields::flag_signed_char, 1},
      {OPT_fsigned_char, 0, &vorn_option_fields::flag_signed_char, 0},
      // An equal row whose value is 0: its negative form stores 1.
      {OPT_funsigned_char, 1, &vorn_option_fields::flag_signed_char, 0},
      {OPT_funsigned_char, 0, &vorn_option_fields::flag_signed_char, 1},
      {OPT_gno_split_dwarf, 1, &vorn_option_fields::dwarf_split_debug_info, 0},
      {OPT_fstack_protector_strong, 1, &vorn_option_fields::flag_stack_protect, 3},
  };
  for (const int_case& c : cases) {
    init_options_struct(&opts, &opts_set);
    // A value no case expects, so that a stored 0 can be told from a field that was never written.
    opts.*c.field = 42;
    set_option(&opts, &opts_set, static_cast<int>(c.row), c.value, nullptr, kind_unspecified, input_location,
               global_dc);
    EXPECT_EQ(opts.*c.field, c.expected) << cl_options[c.row].option_text << ' ' << c.value;
    // The mark is 1 even when the stored value is 0: a negated option is still an explicit choice.
    EXPECT_EQ(opts_set.*c.field, 1) << cl_options[c.row].option_text;
  }
}

TEST_F(Handling, SetOptionBitsStringAndEnum) {
  // Both bits used below start out set: 0x8000 + 0x2000 = 0xA000.
  ASSERT_EQ(opts.target_flags, 0xA000);
  set_option(&opts, &opts_set, OPT_msched_prolog, 0, nullptr, kind_unspecified, input_location, global_dc);
  EXPECT_EQ(opts.target_flags, 0x8000);
  // For bit rows the twin gathers the bits that were touched, not their values. Clearing 0x2000 in
  // the options sets 0x2000 in the twin.
  EXPECT_EQ(opts_set.target_flags, 0x2000);
  set_option(&opts, &opts_set, OPT_mthumb_interwork, 0, nullptr, kind_unspecified, input_location, global_dc);
  EXPECT_EQ(opts.target_flags, 0);
  // The mark of the second row is added to the first: 0x2000 | 0x8000 = 0xA000, although both bits
  // are now off in the options.
  EXPECT_EQ(opts_set.target_flags, 0xA000);
  set_option(&opts, &opts_set, OPT_msched_prolog, 1, nullptr, kind_unspecified, input_location, global_dc);
  EXPECT_EQ(opts.target_flags, 0x2000);

  set_option(&opts, &opts_set, OPT_o, 1, "a.out", kind_unspecified, input_location, global_dc);
  EXPECT_STREQ(opts.output_file_name, "a.out");
  // A string field is marked with a non-null empty string instead of a copy of the value, so test
  // the twin against null and do not read a name from it.
  EXPECT_STREQ(opts_set.output_file_name, "");

  set_option(&opts, &opts_set, OPT_mfpu_eq, 7, "neon", kind_unspecified, input_location, global_dc);
  EXPECT_EQ(opts.arm_fpu_index, 7);
  // An enum field stores the value 7 but is marked with a plain 1.
  EXPECT_EQ(opts_set.arm_fpu_index, 1);

  // Without a twin only the values change; a row without a field changes nothing.
  vorn_options before = opts;
  set_option(&opts, nullptr, OPT_v, 1, nullptr, kind_unspecified, input_location, global_dc);
  EXPECT_EQ(opts.verbose_flag, 1);
  EXPECT_EQ(opts_set.verbose_flag, 0);
  // Applies the one intended change to the copy, so the comparison below shows that nothing else
  // in the fields has moved.
  before.verbose_flag = 1;
  set_option(&opts, &opts_set, OPT_c, 1, nullptr, kind_error, input_location, global_dc);
  // The casts to the base limit the comparison to the option fields and leave out whatever
  // vorn_options adds to them.
  EXPECT_EQ(std::memcmp(static_cast<vorn_option_fields*>(&before), static_cast<vorn_option_fields*>(&opts),
                        sizeof(vorn_option_fields)),
            0);
}

TEST_F(Handling, GeneratedOptionsAreNotMarkedSet) {
  EXPECT_TRUE(handle_generated_option(&opts, &opts_set, OPT_wrapper, "w", 1, class_driver, kind_unspecified,
                                      input_location, &driver_like_handlers, global_dc));
  EXPECT_STREQ(opts.wrapper_string, "w");
  // The value is stored but the twin stays null, so a generated option cannot later be mistaken
  // for the user's own choice.
  EXPECT_EQ(opts_set.wrapper_string, nullptr);
  EXPECT_EQ(log_.handled, std::vector<unsigned>{OPT_wrapper});
  // Errors of a generated record are not looked at: the row of another
  // language still reaches the handlers of its classes.
  EXPECT_TRUE(handle_generated_option(&opts, &opts_set, OPT_msched_prolog, nullptr, 0, class_driver,
                                      kind_unspecified, input_location, &recording_handlers, global_dc));
  // 0xA000 with the 0x2000 bit cleared. The twin checked next stays 0, as no bit counts as set by
  // the user.
  EXPECT_EQ(opts.target_flags, 0x8000);
  EXPECT_EQ(opts_set.target_flags, 0);
}

struct generate_case {
  unsigned row;
  const char* arg;
  int value;
  // The text built from row, argument and value. Value 0 yields the negative form, "-fno-PIC", and
  // the argument follows directly or after a space depending on the row: "-Wl,-q" but "-o x.o".
  const char* typed;
  int errors;
};

TEST(GenerateOption, RecordsAndTypedTexts) {
  const generate_case cases[] = {
      {OPT_o, "x.o", 1, "-o x.o", 0},
      {OPT_fPIC, nullptr, 0, "-fno-PIC", err_wrong_lang},
      {OPT_Wl_comma, "-q", 1, "-Wl,-q", 0},
      {OPT_l, "orvium2", 1, "-l orvium2", 0},
      {OPT_Wall, nullptr, 1, "-Wall", err_wrong_lang},
  };
  for (const generate_case& c : cases) {
    cl_decoded_option decoded;
    // Filled with set bits beforehand, so a result of 0 proves that generate_option() assigns the
    // errors instead of adding to them.
    decoded.error_bits = 0x3F;
    generate_option(c.row, c.arg, c.value, class_driver, decoded);
    EXPECT_EQ(decoded.option_index, c.row);
    // EXPECT_EQ compares the addresses of C strings: the record has to hold the very pointer that
    // was passed, not a copy of the text.
    EXPECT_EQ(decoded.argument, c.arg);
    EXPECT_EQ(decoded.int_value, c.value);
    EXPECT_EQ(decoded.warning_message, nullptr);
    EXPECT_STREQ(decoded.typed_text, c.typed);
    EXPECT_EQ(decoded.error_bits, c.errors) << c.typed;
  }
}

// ---- Option state ----------------------------------------------------------------------

TEST_F(Handling, OptionEnabledAndState) {
  cl_option_state state{};
  // The result has three values: 1 for on, 0 for off and -1 where on or off has no meaning, as for
  // strings, enums and rows without a field.
  EXPECT_EQ(option_enabled(OPT_v, &opts), 0);
  opts.verbose_flag = 5;
  // The field holds 5 but the answer is the truth value 1.
  EXPECT_EQ(option_enabled(OPT_v, &opts), 1);
  ASSERT_TRUE(get_option_state(&opts, OPT_v, &state));
  EXPECT_EQ(state.data, &opts.verbose_flag);
  EXPECT_EQ(state.size, sizeof(int));

  opts.flag_pic = 2;
  // An equal row is on only while the field holds its own value. With flag_pic at 2, -fPIC is on
  // and -fpic is off, although both use the same field.
  EXPECT_EQ(option_enabled(OPT_fPIC, &opts), 1);
  EXPECT_EQ(option_enabled(OPT_fpic, &opts), 0);
  ASSERT_TRUE(get_option_state(&opts, OPT_fpic, &state));
  EXPECT_EQ(state.data, &opts.flag_pic);

  // The bit rows: a computed truth value of one byte.
  opts.target_flags = 0x2000;
  EXPECT_EQ(option_enabled(OPT_msched_prolog, &opts), 1);
  EXPECT_EQ(option_enabled(OPT_mthumb_interwork, &opts), 0);
  ASSERT_TRUE(get_option_state(&opts, OPT_mthumb_interwork, &state));
  EXPECT_EQ(state.size, 1u);
  // The data pointer leads into the state object itself, so a copy of the object would still point
  // at the original's byte.
  EXPECT_EQ(state.data, &state.ch);
  EXPECT_EQ(state.ch, 0);
  ASSERT_TRUE(get_option_state(&opts, OPT_msched_prolog, &state));
  EXPECT_EQ(state.ch, 1);

  EXPECT_EQ(option_enabled(OPT_o, &opts), -1);
  ASSERT_TRUE(get_option_state(&opts, OPT_o, &state));
  // A null string is reported as an empty one, and its size of 1 counts the terminating zero.
  EXPECT_STREQ(static_cast<const char*>(state.data), "");
  EXPECT_EQ(state.size, 1u);
  opts.output_file_name = "x.o";
  ASSERT_TRUE(get_option_state(&opts, OPT_o, &state));
  EXPECT_EQ(state.data, opts.output_file_name);
  // Three characters of "x.o" and the terminating zero.
  EXPECT_EQ(state.size, 4u);

  opts.arm_fpu_index = 9;
  EXPECT_EQ(option_enabled(OPT_mfpu_eq, &opts), -1);
  ASSERT_TRUE(get_option_state(&opts, OPT_mfpu_eq, &state));
  EXPECT_EQ(state.data, &opts.arm_fpu_index);
  // The size comes from the enum's table entry rather than from an assumed int.
  EXPECT_EQ(state.size, cl_enums[cl_options[OPT_mfpu_eq].enum_index].value_size);

  // Rows without a field.
  EXPECT_EQ(option_enabled(OPT_c, &opts), -1);
  EXPECT_EQ(option_enabled(OPT_Wall, &opts), -1);
  // False tells the caller that the row has no state to read; the state object must not be used
  // then.
  EXPECT_FALSE(get_option_state(&opts, OPT_c, &state));
}

// ---- Warning control ----------------------------------------------------------------------

TEST_F(Handling, ControlWarningOption) {
  // The table's warning rows keep no field and no class in the driver, so
  // rows with a flag field show what the imply flag does.
  control_warning_option(OPT_pipe, kind_error, false, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  // Without the imply flag the kind alone neither calls a handler nor changes the field.
  EXPECT_TRUE(log_.handled.empty());
  EXPECT_EQ(opts.use_pipes, 0);
  // The imply flag turns the option on, as a generated option of the same kind.
  control_warning_option(OPT_pipe, kind_error, true, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  EXPECT_EQ(opts.use_pipes, 1);
  // The option was turned on as a generated one, so it is not marked as set by the user.
  EXPECT_EQ(opts_set.use_pipes, 0);
  control_warning_option(OPT__pipe, kind_warning, true, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  // The second call named the alias OPT__pipe, but the handler saw its target, OPT_pipe, both
  // times.
  EXPECT_EQ(log_.handled, (std::vector<unsigned>{OPT_pipe, OPT_pipe}));
  EXPECT_EQ(log_.handled_values, (std::vector<int>{1, 1}));
  EXPECT_EQ(log_.handled_kinds, (std::vector<int>{kind_error, kind_warning}));
  // An ignored alias target ends it; a row of another kind is not turned on.
  control_warning_option(OPT_fmudflap, kind_error, true, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  control_warning_option(OPT_fPIC, kind_error, true, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  control_warning_option(OPT_Wall, kind_error, true, input_location, class_driver, &recording_handlers, &opts,
                         &opts_set, global_dc);
  // Still the two earlier calls: none of the last three reached the handler.
  EXPECT_EQ(log_.handled.size(), 2u);
  EXPECT_EQ(opts.flag_pic, 0);
}

// ---- The common and target handlers ----------------------------------------------------------

struct sanitize_case {
  std::vector<const char*> args;
  // The whole of flag_sanitize after all arguments of the case, so unexpected extra bits fail it
  // too.
  unsigned bits;
  std::string stderr_text;
};

// Negation clears only the named bits. The 0x3DC0 left of the undefined group is 0x5C0 (return,
// vla-bound, unreachable and integer-divide-by-zero) plus 0x3800 (signed-integer-overflow, bool
// and enum). Empty items are skipped silently, so "-fsanitize=,thread," gives just 0x8.
const sanitize_case sanitize_cases[] = {
    {{"-fsanitize=address,,foo"}, 0x3, "vornd: error: unrecognized argument to -fsanitize= option: 'foo'\n"},
    {{"-fsanitize=address", "-fno-sanitize=address"}, 0, ""},
    {{"-fsanitize=undefined", "-fno-sanitize=shift,null"}, 0x3DC0, ""},
    {{"-fsanitize=,thread,"}, 0x8, ""},
    // Items match whole names, case and all; the rest of the list is still read.
    {{"-fsanitize=addres,Address,leak,address-x"},
     0x10,
     "vornd: error: unrecognized argument to -fsanitize= option: 'addres'\n"
     "vornd: error: unrecognized argument to -fsanitize= option: 'Address'\n"
     "vornd: error: unrecognized argument to -fsanitize= option: 'address-x'\n"},
    {{"-fsanitize=kernel-address,return,vla-bound,unreachable,integer-divide-by-zero"}, 0x5C5, ""},
    {{"-fsanitize=signed-integer-overflow,bool,enum"}, 0x3800, ""},
    {{"-fsanitize=", "-fsanitize=x"},
     0,
     "vornd: error: missing argument to '-fsanitize='\n"
     "vornd: error: unrecognized argument to -fsanitize= option: 'x'\n"},
};

TEST_F(Handling, SanitizeLists) {
  for (const sanitize_case& c : sanitize_cases) {
    // The lists add to what is already in the field, so bits of one case would leak into the next
    // without this.
    opts.flag_sanitize = 0;
    EXPECT_EQ(read(c.args), c.stderr_text) << c.args.front();
    EXPECT_EQ(opts.flag_sanitize, c.bits) << std::hex << c.args.front();
  }
}

TEST_F(Handling, SanitizeNullAndKernelAddress) {
  // The four parameters that the kernel flavour sets to 0 and plain address checking leaves alone.
  const compiler_param adjusted[] = {PARAM_ASAN_INSTRUMENTATION_WITH_CALL_THRESHOLD, PARAM_ASAN_GLOBALS,
                                     PARAM_ASAN_STACK, PARAM_ASAN_USE_AFTER_RETURN};
  opts.flag_delete_null_pointer_checks = 1;
  read({"-fsanitize=address"});
  EXPECT_EQ(opts.flag_delete_null_pointer_checks, 1);
  for (compiler_param p : adjusted) EXPECT_EQ(opts.param_values[p], default_param_value(p)) << p;

  read({"-fsanitize=undefined"});
  // The undefined group includes the null check, so the deletion of null pointer checks is turned
  // off. Plain address checking above left the flag at 1.
  EXPECT_EQ(opts.flag_delete_null_pointer_checks, 0);

  // An explicit setting wins over the kernel flavour's adjustment.
  opts.param_values[PARAM_ASAN_STACK] = 1;
  // Value and mark together imitate a parameter given by the user; it is the mark that protects
  // the value from the adjustment.
  opts_set.param_values[PARAM_ASAN_STACK] = 1;
  read({"-fsanitize=kernel-address"});
  EXPECT_EQ(opts.param_values[PARAM_ASAN_INSTRUMENTATION_WITH_CALL_THRESHOLD], 0);
  EXPECT_EQ(opts.param_values[PARAM_ASAN_GLOBALS], 0);
  EXPECT_EQ(opts.param_values[PARAM_ASAN_USE_AFTER_RETURN], 0);
  EXPECT_EQ(opts.param_values[PARAM_ASAN_STACK], 1);
  // A parameter outside the four keeps its value, so the kernel flavour does not switch off every
  // address sanitizer parameter.
  EXPECT_EQ(opts.param_values[PARAM_ASAN_INSTRUMENT_WRITES], 1);
  // The adjusted parameters stay unmarked. Only PARAM_ASAN_STACK has a mark, the one this test set
  // itself.
  for (compiler_param p : adjusted) EXPECT_EQ(opts_set.param_values[p], p == PARAM_ASAN_STACK ? 1 : 0) << p;
}

TEST_F(Handling, SplitDwarfAndTheRestOfTheCommonRows) {
  // Starts without debug output and below the normal level, so that both side effects of
  // -gsplit-dwarf become visible.
  opts.write_symbols = no_debug;
  opts.debug_info_level = dinfo_level_terse;
  EXPECT_EQ(read({"-gsplit-dwarf"}), "");
  EXPECT_EQ(opts.dwarf_split_debug_info, 1);
  EXPECT_EQ(opts.write_symbols, dwarf2_debug);
  // The level is only ever raised to normal: terse becomes normal here, while verbose stays
  // verbose further down.
  EXPECT_EQ(opts.debug_info_level, dinfo_level_normal);
  opts.debug_info_level = dinfo_level_verbose;
  EXPECT_EQ(read({"-gno-split-dwarf", "-gsplit-dwarf"}), "");
  EXPECT_EQ(opts.debug_info_level, dinfo_level_verbose);
  EXPECT_EQ(read({"-gno-split-dwarf"}), "");
  EXPECT_EQ(opts.dwarf_split_debug_info, 0);

  // The driver's common rows print and refuse nothing here.
  EXPECT_EQ(read({"--help", "--help=optimizers", "--target-help", "--version", "-fuse-ld=kesh", "-ftarget-help",
                  "-fcompare-debug-second", "-fcompare-debug=-g", "-o", "x", "-v"}),
            "");
  // The fields are stored before the handlers run, so they are filled even for rows on which the
  // common handler takes no action.
  EXPECT_EQ(opts.help_flag, 1);
  EXPECT_STREQ(opts.output_file_name, "x");
  EXPECT_STREQ(opts.flag_compare_debug_opt, "-g");
  EXPECT_EQ(opts.verbose_flag, 1);
}

TEST_F(Handling, CommonRowWithNothingToDoIsInternal) {
  EXPECT_EXIT(handle_generated_option(&opts, &opts_set, OPT_dumpbase, "x", 1, class_common, kind_unspecified,
                                      input_location, &driver_like_handlers, global_dc),
              testing::ExitedWithCode(4), "internal compiler error");
}

TEST_F(Handling, TargetHandler) {
  // A target option that the handler accepts. The two failing calls below each change a single
  // argument of this accepted call.
  const cl_decoded_option decoded = decode({"-mlong-calls"})[1];
  EXPECT_TRUE(target_handle_option(&opts, &opts_set, decoded, class_driver, kind_unspecified, input_location,
                                   &driver_like_handlers, global_dc));
  // A second context that is never initialised; being a different object from global_dc is enough
  // to make the handler stop.
  diagnostic_context other;
  EXPECT_EXIT(target_handle_option(&opts, &opts_set, decoded, class_driver, kind_unspecified, input_location,
                                   &driver_like_handlers, &other),
              testing::ExitedWithCode(4), "internal compiler error");
  // The context is right again but the kind is not: the target handler takes only
  // kind_unspecified.
  EXPECT_EXIT(target_handle_option(&opts, &opts_set, decoded, class_driver, kind_error, input_location,
                                   &driver_like_handlers, global_dc),
              testing::ExitedWithCode(4), "internal compiler error");
}

}  // namespace
