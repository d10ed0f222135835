// Decoding of single options and whole argument vectors: argument forms,
// spellings, aliases, negative forms, abbreviations, integer and enumerated
// arguments, canonical forms and typed texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"

namespace {

// Feeds command-line snippets to the option decoder and compares the whole decoded record with the
// expected one. The main table names options by their row text, which is looked up in the option
// table at run time, so the cases don't depend on row numbers. A second sweep sends each row of
// the option table through the decoder in several forms and checks rules that hold whatever the
// option. The remaining tests cover the end of the argument span, whole command lines, and direct
// calls to the canonical-form generator, the row search and the language check.
constexpr const char* unknown = "<unknown>";
constexpr const char* ignored = "<ignored>";
// The shift is tied to the order of lang_names and has to move with it.
constexpr unsigned lang_c = 1u << 3;  // "C" in lang_names
constexpr const char* no_longer_supported = "switch %qs is no longer supported";

// Turns a row text or one of the two markers into an index, comparing characters rather than
// pointers. A text without a row records a failure and returns cl_options_count, one past the last
// row, so a misspelt case can't pass as some real option.
unsigned index_of(std::string_view text) {
  if (text == unknown) return unknown_option_index;
  if (text == ignored) return ignored_option_index;
  for (unsigned i = 0; i < cl_options_count; ++i)
    if (text == cl_options[i].option_text) return i;
  ADD_FAILURE() << "no row " << text;
  return cl_options_count;
}

// One snippet with the record it should decode to. The defaults describe a plain flag that the
// driver accepts: no argument, value 1, no errors, one element consumed. The fields are filled by
// position, so a case that sets a late one has to spell out those before it. An empty canonical
// list is itself an expectation, used for ignored options, because its size is compared too.
struct decode_case {
  std::vector<const char*> args;
  const char* option;              // row text of the result, or unknown / ignored
  const char* argument = nullptr;  // null: no argument
  int value = 1;
  int errors = 0;
  unsigned consumed = 1;
  std::vector<const char*> canonical = {};
  const char* typed = nullptr;     // null: the first element alone
  const char* message = nullptr;   // the result row's missing-argument text, or the warning
  // An option outside this mask is still decoded, but gets err_wrong_lang. The mask can also
  // change the result: -MD takes a separate argument under lang_c and none under the driver.
  unsigned mask = class_driver;
};

// Many cases expect err_wrong_lang because a language or target option is decoded under the driver
// mask; the rest of the record is filled in all the same. Canonical elements are what the option
// is rewritten to: -oout.o becomes the two elements -o and out.o, while --debug=3 becomes the
// single -g3. The typed text keeps the user's spelling, with consumed elements joined by a blank
// and an empty argument shown as a pair of quotes.
const decode_case decode_cases[] = {
    // Joined and separate arguments.
    {{"-o", "out.o"}, "-o", "out.o", 1, 0, 2, {"-o", "out.o"}, "-o out.o"},
    {{"-oout.o"}, "-o", "out.o", 1, 0, 1, {"-o", "out.o"}},
    {{"-o", ""}, "-o", "", 1, 0, 2, {"-o", ""}, "-o \"\""},
    {{"-Dname=1"}, "-D", "name=1", 1, 0, 1, {"-D", "name=1"}},
    {{"-D", "name"}, "-D", "name", 1, 0, 2, {"-D", "name"}, "-D name"},
    {{"-Tbss", "x"}, "-Tbss", "x", 1, 0, 2, {"-Tbss", "x"}, "-Tbss x"},
    {{"-Tbssx"}, "-T", "bssx", 1, 0, 1, {"-T", "bssx"}},
    {{"-Tbss=0x100"}, "-Tbss=", "0x100", 1, 0, 1, {"-Tbss=0x100"}},
    {{"-Wl,-q"}, "-Wl,", "-q", 1, 0, 1, {"-Wl,-q"}},
    {{"-Wl,"}, "-Wl,", "", 1, 0, 1, {"-Wl,"}},
    {{"-print-file-name="}, "-print-file-name=", "", 1, 0, 1, {"-print-file-name="}},
    {{"-print-file-name"}, unknown, "-print-file-name", 1, 0, 1, {"-print-file-name"}},
    {{"-fdump-tree-all"}, "-fdump-", "tree-all", 1, err_wrong_lang, 1, {"-fdump-tree-all"}},
    {{"-fdump-noaddrx"}, "-fdump-", "noaddrx", 1, err_wrong_lang, 1, {"-fdump-noaddrx"}},
    {{"-Xlinker", "-q"}, "-Xlinker", "-q", 1, 0, 2, {"-Xlinker", "-q"}, "-Xlinker -q"},
    // A row of the wanted language beats a longer row of another one.
    {{"-lang-asm"}, "-l", "ang-asm", 1, 0, 1, {"-l", "ang-asm"}},
    {{"-lang-asm"}, "-lang-asm", nullptr, 1, 0, 1, {"-lang-asm"}, nullptr, nullptr, class_undocumented},
    // Separate arguments the driver does not take.
    {{"-MD", "x"}, "-MD", nullptr, 1, err_wrong_lang, 1, {"-MD"}},
    {{"-MD", "x"}, "-MD", "x", 1, 0, 2, {"-MD", "x"}, "-MD x", nullptr, lang_c},
    {{"--write-dependencies", "x"}, "-MD", nullptr, 1, err_wrong_lang, 1, {"-MD"}, "--write-dependencies"},

    // Missing arguments and their messages.
    {{"-o"}, "-o", nullptr, 1, err_missing_arg, 1, {"-o"}, nullptr, "missing filename after %qs"},
    {{"--output"}, "-o", nullptr, 1, err_missing_arg, 1, {"-o"}, "--output", "missing filename after %qs"},
    {{"-Xlinker"}, "-Xlinker", nullptr, 1, err_missing_arg, 1, {"-Xlinker"}},
    {{"-A"}, "-A", nullptr, 1, err_missing_arg | err_wrong_lang, 1, {"-A"}, nullptr, "assertion missing after %qs"},
    {{"-U"}, "-U", nullptr, 1, err_missing_arg | err_wrong_lang, 1, {"-U"}, nullptr,
     "macro name missing after %qs"},
    {{"-isystem"}, "-isystem", nullptr, 1, err_missing_arg | err_wrong_lang, 1, {"-isystem"}, nullptr,
     "missing path after %qs"},
    {{"-MT"}, "-MT", nullptr, 1, err_missing_arg | err_wrong_lang, 1, {"-MT"}, nullptr,
     "missing makefile target after %qs"},
    {{"-fconstant-string-class="}, "-fconstant-string-class=", nullptr, 1, err_missing_arg | err_wrong_lang, 1,
     {"-fconstant-string-class="}, nullptr, "no class name specified with %qs"},
    {{"-fmax-errors="}, "-fmax-errors=", nullptr, 1, err_missing_arg | err_wrong_lang, 1, {"-fmax-errors="}},

    // Aliases, with and without arguments of their own.
    {{"--verbose"}, "-v", nullptr, 1, 0, 1, {"-v"}},
    {{"--output=file"}, "-o", "file", 1, 0, 1, {"-o", "file"}},
    {{"--output", "file"}, "-o", "file", 1, 0, 2, {"-o", "file"}, "--output file"},
    {{"--entry=main"}, "-e", "main", 1, 0, 1, {"-e", "main"}},
    {{"--for-linker="}, "-Xlinker", "", 1, 0, 1, {"-Xlinker", ""}},
    {{"-specs", "x.specs"}, "-specs=", "x.specs", 1, 0, 2, {"-specs=x.specs"}, "-specs x.specs"},
    {{"--sysroot", "/sys"}, "--sysroot=", "/sys", 1, 0, 2, {"--sysroot=/sys"}, "--sysroot /sys"},
    {{"--print-file-name", "libc.a"}, "-print-file-name=", "libc.a", 1, 0, 2, {"-print-file-name=libc.a"},
     "--print-file-name libc.a"},
    {{"-W"}, "-Wextra", nullptr, 1, err_wrong_lang, 1, {"-Wextra"}},
    {{"-fversion"}, "--version", nullptr, 1, 0, 1, {"--version"}},
    {{"-fhelp=warnings"}, "--help=", "warnings", 1, 0, 1, {"--help=warnings"}},
    {{"--optimize"}, "-O", "", 1, err_wrong_lang, 1, {"-O"}},
    {{"--debug"}, "-g", "", 1, err_wrong_lang, 1, {"-g"}},
    {{"--include-barrier"}, "-I", "-", 1, err_wrong_lang, 1, {"-I", "-"}},
    {{"-Wformat"}, "-Wformat=", "1", 1, err_wrong_lang, 1, {"-Wformat=1"}},
    {{"-Wno-format"}, "-Wformat=", "0", 0, err_wrong_lang, 1, {"-Wformat=0"}},
    {{"-fdiagnostics-color"}, "-fdiagnostics-color=", "always", 1, err_wrong_lang, 1,
     {"-fdiagnostics-color=always"}},
    {{"-fno-diagnostics-color"}, "-fdiagnostics-color=", "never", 0, err_wrong_lang, 1,
     {"-fdiagnostics-color=never"}},
    {{"-fno-vect-cost-model"}, "-fvect-cost-model=", "unlimited", 0, err_wrong_lang, 1,
     {"-fvect-cost-model=unlimited"}},
    {{"-mhard-float"}, "-mfloat-abi=", "hard", 2, err_wrong_lang, 1, {"-mfloat-abi=hard"}},
    {{"-std=c++03"}, "-std=c++98", nullptr, 1, err_wrong_lang, 1, {"-std=c++98"}},
    {{"-Wno-comments"}, "-Wcomment", nullptr, 0, err_wrong_lang, 1, {"-Wno-comment"}},
    {{"--param", "x=1"}, "--param", "x=1", 1, err_wrong_lang, 2, {"--param", "x=1"}, "--param x=1"},
    {{"--param=x=1"}, "--param", "x=1", 1, err_wrong_lang, 1, {"--param", "x=1"}},
    {{"-fhandle-exceptions"}, "-fexceptions", nullptr, 1, err_wrong_lang, 1, {"-fexceptions"}, nullptr,
     "-fhandle-exceptions has been renamed -fexceptions (and is now on by default)"},
    {{"-fmudflap"}, ignored, nullptr, 1, err_wrong_lang, 1, {}, nullptr, no_longer_supported},
    {{"-fname-mangling-version-1"}, ignored, nullptr, 1, err_wrong_lang, 1, {}, nullptr, no_longer_supported},
    {{"-Wimport"}, ignored, nullptr, 1, err_wrong_lang, 1, {}},
    // -d is an alias only when its argument is separate.
    {{"-d", "out"}, "-foutput-class-dir=", "out", 1, err_wrong_lang, 2, {"-foutput-class-dir=out"}, "-d out"},
    {{"-dout"}, "-d", "out", 1, err_wrong_lang, 1, {"-dout"}},
    {{"--dump", "x"}, "-d", "x", 1, err_wrong_lang, 2, {"-dx"}, "--dump x"},

    // Negative forms.
    {{"-fno-PIC"}, "-fPIC", nullptr, 0, err_wrong_lang, 1, {"-fno-PIC"}},
    {{"-fno-stack-protector-all"}, unknown, "-fno-stack-protector-all", 0, err_negative, 1,
     {"-fno-stack-protector-all"}},
    {{"-mno-thumb"}, unknown, "-mno-thumb", 0, err_negative, 1, {"-mno-thumb"}},
    {{"-fno-wpa=x"}, unknown, "-fno-wpa=x", 0, err_negative, 1, {"-fno-wpa=x"}},
    {{"-Wno-error=foo"}, "-Werror=", "foo", 0, err_wrong_lang, 1, {"-Wno-error=foo"}},
    {{"-fno-sanitize=address"}, "-fsanitize=", "address", 0, 0, 1, {"-fno-sanitize=address"}},
    {{"-Wno-effect-assign"}, "-Wno-effect-assign", nullptr, 1, err_wrong_lang, 1, {"-Wno-effect-assign"}},
    {{"-fno-pie"}, "-fpie", nullptr, 0, err_wrong_lang, 1, {"-fno-pie"}},

    // Every spelling of the map.
    {{"--debug=3"}, "-g", "3", 1, err_wrong_lang, 1, {"-g3"}},
    {{"--machine-long-calls"}, "-mlong-calls", nullptr, 1, err_wrong_lang, 1, {"-mlong-calls"}},
    {{"--machine-no-long-calls"}, "-mlong-calls", nullptr, 0, err_wrong_lang, 1, {"-mno-long-calls"}},
    {{"--machine=long-calls"}, "-mlong-calls", nullptr, 1, err_wrong_lang, 1, {"-mlong-calls"}},
    {{"--machine=no-long-calls"}, "-mlong-calls", nullptr, 0, err_wrong_lang, 1, {"-mno-long-calls"}},
    {{"--machine", "long-calls"}, "-mlong-calls", nullptr, 1, err_wrong_lang, 2, {"-mlong-calls"},
     "--machine long-calls"},
    {{"--machine", "no-long-calls"}, "-mlong-calls", nullptr, 0, err_wrong_lang, 2, {"-mno-long-calls"},
     "--machine no-long-calls"},
    {{"--machine", "cpu=Cortex-M3"}, "-mcpu=", "cortex-m3", 84, err_wrong_lang, 2, {"-mcpu=cortex-m3"},
     "--machine cpu=Cortex-M3"},
    {{"--machine=cpu=Cortex-M3"}, "-mcpu=", "cortex-m3", 84, err_wrong_lang, 1, {"-mcpu=cortex-m3"}},
    {{"--optimize=2"}, "-O", "2", 1, err_wrong_lang, 1, {"-O2"}},
    {{"--std=c99"}, "-std=c99", nullptr, 1, err_wrong_lang, 1, {"-std=c99"}},
    {{"--std", "c99"}, "-std=c99", nullptr, 1, err_wrong_lang, 2, {"-std=c99"}, "--std c99"},
    {{"--warn-all"}, "-Wall", nullptr, 1, err_wrong_lang, 1, {"-Wall"}},
    {{"--warn-no-all"}, "-Wall", nullptr, 0, err_wrong_lang, 1, {"-Wno-all"}},
    {{"--PIC"}, "-fPIC", nullptr, 1, err_wrong_lang, 1, {"-fPIC"}},
    {{"--no-builtin"}, "-fbuiltin", nullptr, 0, err_wrong_lang, 1, {"-fno-builtin"}},
    {{"--version=x"}, "-fversion=", "x", 1, err_wrong_lang, 1, {"-fversion=x"}},
    // Spellings that apply to nothing are unknown and swallow no element.
    {{"--machine"}, unknown, "--machine", 1, 0, 1, {"--machine"}},
    {{"--machine", "bogus"}, unknown, "--machine", 1, 0, 1, {"--machine"}},
    {{"--machine", "no-thumb"}, unknown, "--machine", 0, err_negative, 1, {"--machine"}},
    {{"--machinefoo", "long-calls"}, unknown, "--machinefoo", 1, 0, 1, {"--machinefoo"}},
    {{"--stdfoo", "c99"}, unknown, "--stdfoo", 1, 0, 1, {"--stdfoo"}},
    {{"--std"}, unknown, "--std", 1, 0, 1, {"--std"}},
    {{"--machine-"}, unknown, "--machine-", 1, 0, 1, {"--machine-"}},
    {{"--warn-"}, unknown, "--warn-", 1, 0, 1, {"--warn-"}},
    {{"--"}, unknown, "--", 1, 0, 1, {"--"}},
    {{"--no-"}, unknown, "--no-", 1, 0, 1, {"--no-"}},

    // Abbreviations of long options.
    {{"--he"}, "--help", nullptr, 1, 0, 1, {"--help"}},
    {{"--hel"}, "--help", nullptr, 1, 0, 1, {"--help"}},
    {{"--tar"}, "--target-help", nullptr, 1, 0, 1, {"--target-help"}},
    {{"--target"}, "--target-help", nullptr, 1, 0, 1, {"--target-help"}},
    {{"--verb"}, "-v", nullptr, 1, 0, 1, {"-v"}},
    {{"--librar", "lib"}, "-L", "lib", 1, 0, 2, {"-L", "lib"}, "--librar lib"},
    {{"--pr"}, unknown, "--pr", 1, 0, 1, {"--pr"}},
    {{"--outp"}, unknown, "--outp", 1, 0, 1, {"--outp"}},
    {{"--he=x"}, unknown, "--he=x", 1, 0, 1, {"--he=x"}},
    {{"--xyzzy"}, unknown, "--xyzzy", 1, 0, 1, {"--xyzzy"}},
    // Only long options abbreviate: "-he" is -h with its argument.
    {{"-he"}, "-h", "e", 1, 0, 1, {"-h", "e"}},
    {{"-qux"}, unknown, "-qux", 1, 0, 1, {"-qux"}},

    // Integer arguments.
    {{"-fmax-errors=10"}, "-fmax-errors=", "10", 10, err_wrong_lang, 1, {"-fmax-errors=10"}},
    {{"-fmax-errors=0x10"}, "-fmax-errors=", "0x10", 16, err_wrong_lang, 1, {"-fmax-errors=0x10"}},
    {{"-fmax-errors=2147483647"}, "-fmax-errors=", "2147483647", INT_MAX, err_wrong_lang, 1,
     {"-fmax-errors=2147483647"}},
    {{"-fmax-errors=-1"}, "-fmax-errors=", "-1", -1, err_bad_uint | err_wrong_lang, 1, {"-fmax-errors=-1"}},
    {{"-fmax-errors=1k"}, "-fmax-errors=", "1k", -1, err_bad_uint | err_wrong_lang, 1, {"-fmax-errors=1k"}},
    {{"-fmax-errors=2147483648"}, "-fmax-errors=", "2147483648", -1, err_bad_uint | err_wrong_lang, 1,
     {"-fmax-errors=2147483648"}},
    {{"-fmax-errors=0x80000000"}, "-fmax-errors=", "0x80000000", -1, err_bad_uint | err_wrong_lang, 1,
     {"-fmax-errors=0x80000000"}},
    {{"-ftrack-macro-expansion"}, "-ftrack-macro-expansion", "", 0, err_wrong_lang, 1, {"-ftrack-macro-expansion"}},
    {{"-gdwarf-4"}, "-gdwarf-", "4", 4, err_wrong_lang, 1, {"-gdwarf-4"}},

    // Enumerated arguments.
    {{"-mcpu=Cortex-M3"}, "-mcpu=", "cortex-m3", 84, err_wrong_lang, 1, {"-mcpu=cortex-m3"}},
    {{"-mcpu=foo"}, "-mcpu=", "foo", 1, err_bad_enum | err_wrong_lang, 1, {"-mcpu=foo"}},
    {{"-mcpu=native"}, "-mcpu=", "native", -1, err_wrong_lang, 1, {"-mcpu=native"}},
    {{"-mcpu=native"}, "-mcpu=", "native", 1, err_bad_enum | err_wrong_lang, 1, {"-mcpu=native"}, nullptr,
     nullptr, lang_c},
    {{"-march=ARMv7-M"}, "-march=", "armv7-m", 22, err_wrong_lang, 1, {"-march=armv7-m"}},
    {{"-fdiagnostics-color=auto"}, "-fdiagnostics-color=", "auto", 2, err_wrong_lang, 1,
     {"-fdiagnostics-color=auto"}},
    {{"-fdiagnostics-color=AUTO"}, "-fdiagnostics-color=", "AUTO", 1, err_bad_enum | err_wrong_lang, 1,
     {"-fdiagnostics-color=AUTO"}},
    {{"-ftls-model=foo"}, "-ftls-model=", "foo", 1, err_bad_enum | err_wrong_lang, 1, {"-ftls-model=foo"}},
    {{"-mfloat-abi=soft"}, "-mfloat-abi=", "soft", 0, err_wrong_lang, 1, {"-mfloat-abi=soft"}},

    // Other attributes.
    {{"-fkeep-inline-dllexport"}, "-fkeep-inline-dllexport", nullptr, 1, err_disabled | err_wrong_lang, 1,
     {"-fkeep-inline-dllexport"}},
    {{"-gsplit-dwarf"}, "-gsplit-dwarf", nullptr, 1, 0, 1, {"-gsplit-dwarf"}},
    {{"-gno-split-dwarf"}, "-gno-split-dwarf", nullptr, 1, 0, 1, {"-gno-split-dwarf"}},
    {{"-quiet"}, "-quiet", nullptr, 1, err_wrong_lang, 1, {"-quiet"}},
};

// Names the case in a failure, since the whole table runs inside one test. The mask is part of the
// name because some arguments, such as -lang-asm, appear under more than one mask.
std::string describe(const decode_case& c) {
  std::string out;
  for (const char* a : c.args) out += std::string(a) + ' ';
  return out + "(mask " + std::to_string(c.mask) + ")";
}

TEST(DecodeCmdlineOption, Cases) {
  for (const decode_case& c : decode_cases) {
    SCOPED_TRACE(describe(c));
    cl_decoded_option d;
    std::vector<const char*> argv = c.args;
    // The closing null matches what main receives. For a lone -o it is the next element, and the
    // decoder must report a missing argument and consume 1 rather than take it as the filename.
    argv.push_back(nullptr);
    const unsigned consumed = decode_cmdline_option(argv, c.mask, d);
    // The count tells the caller where the next option starts. -o out.o uses 2 elements, but
    // --machine bogus uses 1, because bogus completes no known option and is left for the next
    // call.
    EXPECT_EQ(consumed, c.consumed);
    // This is the row after aliases and alternative spellings are resolved: --output=file ends at
    // -o, and --machine=no-long-calls at -mlong-calls with value 0.
    EXPECT_EQ(d.option_index, index_of(c.option));
    // Null and empty are different results: a lone -o has a null argument, while -o followed by an
    // empty element has an empty one.
    if (c.argument == nullptr)
      EXPECT_EQ(d.argument, nullptr);
    else
      EXPECT_STREQ(d.argument, c.argument);
    // The value is 1 for a plain option, 0 for its negative form, and the converted number for
    // integer and enum arguments, so -fmax-errors=0x10 gives 16. A bad integer gives -1 and a bad
    // enum argument leaves 1. Since -mcpu=native properly gives -1 under the driver, the value
    // alone can't show a failure; error_bits has to be read as well.
    EXPECT_EQ(d.int_value, c.value);
    // Errors are bits and can occur together: a lone -U has both err_missing_arg and
    // err_wrong_lang. An unknown option such as --xyzzy has no bit set and shows just in its
    // index, while a refused negative such as -mno-thumb is unknown and has err_negative.
    EXPECT_EQ(d.error_bits, c.errors);
    // Aliases don't change the typed text: --verbose decodes to -v but is still reported as
    // --verbose.
    EXPECT_STREQ(d.typed_text, c.typed != nullptr ? c.typed : c.args[0]);
    // ASSERT leaves the test body, so a wrong count here also ends the run over the remaining
    // cases.
    ASSERT_EQ(d.canonical_count, c.canonical.size());
    // Unused slots must be null, not merely uncounted: for -o out.o slots 0 and 1 are filled, and
    // 2 and 3 have to be null.
    for (unsigned i = 0; i < 4; ++i) {
      if (i < c.canonical.size())
        EXPECT_STREQ(d.canonical[i], c.canonical[i]) << i;
      else
        EXPECT_EQ(d.canonical[i], nullptr) << i;
    }
    // Picks one message per case: a warning comes first, then the row's text for a missing
    // argument. That text may be null, as for a lone -Xlinker, which sets err_missing_arg but has
    // no wording of its own.
    const char* message = nullptr;
    if (d.warning_message != nullptr)
      message = d.warning_message;
    else if ((d.error_bits & err_missing_arg) != 0)
      message = cl_options[d.option_index].missing_arg_message;
    if (c.message == nullptr)
      EXPECT_EQ(message, nullptr);
    else
      EXPECT_STREQ(message, c.message);
  }
}

// Every row, alone, with a following element, with a joined text and in its
// "no-" form, decodes without breaking an invariant of the decoder.
TEST(DecodeCmdlineOption, EveryRowDecodesInEveryForm) {
  // The second mask takes in all the languages together with common, target and undocumented rows,
  // but leaves out the driver. It reaches behaviour that the driver mask hides, such as the
  // separate argument of -MD.
  const unsigned masks[] = {class_driver, all_languages_mask | class_common | class_target | class_undocumented};
  for (unsigned i = 0; i < cl_options_count; ++i) {
    const cl_option& o = cl_options[i];
    const std::string text = o.option_text;
    const std::string joined = text + "arg";
    std::string negative;
    // The no- goes in after the first letter, so -fPIC gives -f + no- + PIC, that is -fno-PIC. For
    // rows that don't start with -W, -f or -m the string stays empty, which skips the negative
    // check below.
    if (text[1] == 'W' || text[1] == 'f' || text[1] == 'm') negative = text.substr(0, 2) + "no-" + text.substr(2);
    for (unsigned mask : masks) {
      SCOPED_TRACE(text + " mask " + std::to_string(mask));
      // One record serves all the decodes below, so each call has to overwrite what the previous
      // one left in it.
      cl_decoded_option d;
      const char* alone[] = {text.c_str(), nullptr};
      // Using the row's own flags as the mask lets the search prefer this very row. Under the
      // driver mask -lang-asm, for one, would be read as -l with ang-asm. The two bits for the
      // argument form are taken out because they say nothing about language.
      EXPECT_EQ(decode_cmdline_option(alone, o.class_flags & ~(takes_joined | takes_separate), d), 1u);
      // An alias_index equal to cl_options_count means that the row is no alias. A row with
      // alias_if_separate also stays itself here, because it stands alone: -d remains -d and
      // becomes -foutput-class-dir= just when its argument is a separate element.
      const unsigned expected = o.alias_index == cl_options_count || o.has(alias_if_separate) ? i : o.alias_index;
      EXPECT_EQ(d.option_index, expected);
      const char* followed[] = {text.c_str(), "x", nullptr};
      const unsigned consumed = decode_cmdline_option(followed, mask, d);
      EXPECT_TRUE(consumed == 1 || consumed == 2);
      // One side is a string_view, so characters are compared, not pointers. With two elements
      // consumed, -o and x must read as "-o x".
      EXPECT_EQ(d.typed_text, consumed == 1 ? followed[0] : std::string_view(text + " x"));
      const char* with_text[] = {joined.c_str(), nullptr};
      // The joined text may match another row altogether, as -Tbssarg falls back to -T with
      // bssarg. That is why the option isn't checked here, just that a single element is consumed.
      EXPECT_EQ(decode_cmdline_option(with_text, mask, d), 1u);
      if (!negative.empty()) {
        const char* no[] = {negative.c_str(), "x", nullptr};
        decode_cmdline_option(no, mask, d);
        // The negative spelling of a row that rejects it may still match some other row, so
        // err_negative is demanded only when the result is unknown, as for
        // -fno-stack-protector-all.
        if (o.has(rejects_negative) && d.option_index == unknown_option_index) {
          EXPECT_EQ(d.error_bits, err_negative);
        }
      }
    }
  }
}

// The valid-value lists that the note after a bad enumerated argument shows.
std::string valid_arguments(unsigned opt_index) {
  std::string out;
  // A null arg_text ends the list. The option passed in must be one with enumerated arguments,
  // since its enum_index selects the list to walk.
  for (const cl_enum_arg* v = cl_enums[cl_options[opt_index].enum_index].values; v->arg_text; ++v) {
    if (!out.empty()) out += ' ';
    out += v->arg_text;
  }
  return out;
}

TEST(DecodeCmdlineOption, EnumeratedArgumentsKeepTheirValueLists) {
  // The comparison fixes the order of the entries as well as their texts, so a new value has to go
  // into the table and into the expected string at the same place.
  EXPECT_EQ(valid_arguments(OPT_fdiagnostics_color_eq), "always auto never");
  EXPECT_EQ(valid_arguments(OPT_mfpu_eq),
            "crypto-neon-fp-armv8 fp-armv8 fpv4-sp-d16 neon neon-fp-armv8 neon-fp16 neon-vfpv4 vfp vfp3 vfpv3 "
            "vfpv3-d16 vfpv3-d16-fp16 vfpv3-fp16 vfpv3xd vfpv3xd-fp16 vfpv4 vfpv4-d16");
  EXPECT_EQ(cl_enums[cl_options[OPT_mfpu_eq].enum_index].unknown_message, nullptr);
  EXPECT_STREQ(cl_enums[cl_options[OPT_ftls_model_eq].enum_index].unknown_message, "unknown TLS model %qs");
  // The driver-only entry is still listed.
  EXPECT_NE(valid_arguments(OPT_march_eq).find("native"), std::string::npos);
}

TEST(DecodeCmdlineOption, OptionsTypedInCanonicalFormShareTheirText) {
  for (const char* text : {"-Wl,-q", "-fno-PIC", "-mcpu=cortex-m3", "-Wno-error=x"}) {
    const char* argv[] = {text, nullptr};
    cl_decoded_option d;
    decode_cmdline_option(argv, class_driver, d);
    // Both checks compare pointers. An option already typed in canonical form isn't copied; the
    // record refers to the caller's string, which therefore has to outlive it.
    EXPECT_EQ(d.canonical[0], text);
    EXPECT_EQ(d.typed_text, text);
  }
}

TEST(DecodeCmdlineOption, StopsAtTheEndOfTheSpanWithoutANullElement) {
  const char* elements[] = {"-o", "beyond"};
  cl_decoded_option d;
  // The span holds just -o, although another string lies behind it in the array. Reading past the
  // end would take "beyond" as the filename and return 2 without an error.
  EXPECT_EQ(decode_cmdline_option(std::span(elements, 1), class_driver, d), 1u);
  EXPECT_EQ(d.error_bits, err_missing_arg);
  const char* machine[] = {"--machine", "long-calls"};
  // --machine needs the next element to know which option is meant. With that element outside the
  // span nothing applies, and the result is unknown.
  EXPECT_EQ(decode_cmdline_option(std::span(machine, 1), class_driver, d), 1u);
  EXPECT_EQ(d.option_index, unknown_option_index);
}

TEST(DecodeCmdlineOptionsToArray, ProgramNameOptionsAndInputFiles) {
  // Eleven elements before the null give ten records, because -o takes a.out with it. A lone dash,
  // @x and an empty element count as input files; @x isn't expanded at this stage.
  const char* argv[] = {"vornd", "-o", "a.out", "foo.d", "-", "@x", "-v", "--machine", "bogus", "", "-c", nullptr};
  std::vector<cl_decoded_option> decoded;
  decode_cmdline_options_to_array(argv, class_driver, decoded);
  struct expect {
    unsigned index;
    const char* argument;
    const char* typed;
  };
  // bogus gets a record of its own: the unknown --machine doesn't consume it, so the next round
  // reads it as an input file.
  const expect expected[] = {
      {program_name_index, "vornd", "vornd"}, {OPT_o, "a.out", "-o a.out"},
      {input_file_index, "foo.d", "foo.d"},   {input_file_index, "-", "-"},
      {input_file_index, "@x", "@x"},         {OPT_v, nullptr, "-v"},
      {unknown_option_index, "--machine", "--machine"}, {input_file_index, "bogus", "bogus"},
      {input_file_index, "", ""},             {OPT_c, nullptr, "-c"},
  };
  ASSERT_EQ(decoded.size(), std::size(expected));
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded[i].option_index, expected[i].index);
    if (expected[i].argument == nullptr)
      EXPECT_EQ(decoded[i].argument, nullptr);
    else
      EXPECT_STREQ(decoded[i].argument, expected[i].argument);
    EXPECT_STREQ(decoded[i].typed_text, expected[i].typed);
    EXPECT_EQ(decoded[i].error_bits, 0);
  }
  EXPECT_EQ(decoded[0].canonical_count, 1u);
  EXPECT_STREQ(decoded[0].canonical[0], "vornd");
  EXPECT_EQ(decoded[2].canonical_count, 1u);
  EXPECT_STREQ(decoded[2].canonical[0], "foo.d");

  // The vector still holds ten records from the first call, so an empty span has to clear it, and
  // there is no program name to read.
  decode_cmdline_options_to_array(std::span<const char* const>(), class_driver, decoded);
  EXPECT_TRUE(decoded.empty());
}

TEST(GenerateCanonicalOption, NegativeAndJoinedForms) {
  cl_decoded_option d;
  // Value 0 asks for the negative form: no- goes in behind -W and the argument is joined to the
  // end, giving one element.
  generate_canonical_option(OPT_Werror_eq, "foo", 0, d);
  ASSERT_EQ(d.canonical_count, 1u);
  EXPECT_STREQ(d.canonical[0], "-Wno-error=foo");
  generate_canonical_option(OPT_fPIC, nullptr, 0, d);
  EXPECT_STREQ(d.canonical[0], "-fno-PIC");
  // A row that rejects the negative form keeps its text.
  generate_canonical_option(OPT_gsplit_dwarf, nullptr, 0, d);
  EXPECT_STREQ(d.canonical[0], "-gsplit-dwarf");
  // Only "-W", "-f" and "-m" rows have negative spellings.
  generate_canonical_option(OPT_pipe, nullptr, 0, d);
  EXPECT_STREQ(d.canonical[0], "-pipe");
  generate_canonical_option(OPT_o, "x", 1, d);
  // -o keeps its argument as a second element, where -Werror= joined it to the first. The null in
  // slot 2 marks the end.
  ASSERT_EQ(d.canonical_count, 2u);
  EXPECT_STREQ(d.canonical[0], "-o");
  EXPECT_STREQ(d.canonical[1], "x");
  EXPECT_EQ(d.canonical[2], nullptr);
}

TEST(FindOpt, LanguagePreferenceAndAbbreviation) {
  // The text comes without its first dash, so a long option still begins with one: -he here stands
  // for --he. lang-asm fits both -l and the longer -lang-asm, and the mask decides: the driver
  // gets -l, because a row of the wanted class goes before a longer one outside it.
  EXPECT_EQ(find_opt("lang-asm", class_driver), OPT_l);
  EXPECT_EQ(find_opt("lang-asm", class_undocumented), OPT_lang_asm);
  // Nothing of the wanted language: the longest match of any other language.
  EXPECT_EQ(find_opt("gdwarf-4", class_driver), OPT_gdwarf_);
  EXPECT_EQ(find_opt("Tbss", class_driver), OPT_Tbss);
  // -Tbss takes no joined text, so the extra x rules it out and the search falls back to the
  // shorter -T.
  EXPECT_EQ(find_opt("Tbssx", class_driver), OPT_T);
  EXPECT_EQ(find_opt("", class_driver), unknown_option_index);
  EXPECT_EQ(find_opt("-", class_driver), unknown_option_index);
  EXPECT_EQ(find_opt("-he", class_driver), OPT__help);
  EXPECT_EQ(find_opt("-pr", class_driver), unknown_option_index);
  // This byte is negative where char is signed; the search still has to end in a plain unknown.
  EXPECT_EQ(find_opt("\xff", class_driver), unknown_option_index);
}

TEST(OptionOkForLanguage, TargetRowsOfParticularLanguages) {
  // Works on a copy, so the flag changes below don't reach the shared option table.
  cl_option row = cl_options[OPT_mthumb];
  EXPECT_TRUE(option_ok_for_language(row, class_target));
  EXPECT_FALSE(option_ok_for_language(row, class_driver));
  row.class_flags = class_target | lang_c;
  EXPECT_TRUE(option_ok_for_language(row, lang_c));
  // Once a target row names a language, that language has to be in the mask; target and common
  // bits together don't admit it.
  EXPECT_FALSE(option_ok_for_language(row, class_target | class_common));
  row.class_flags = class_target | class_common;
  // Common doesn't narrow a target row the way a language does, and the common bit alone is enough
  // to admit it.
  EXPECT_TRUE(option_ok_for_language(row, class_common));
}

}  // namespace
