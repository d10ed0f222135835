// The built-in texts: every named spec, the link command, the option-default
// and self specs, and the listing that -dumpspecs prints.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "specs_test_util.h"
#include "vorn/config.h"

namespace {

using specs_test::SpecsTest;

// Compares the driver's compiled-in spec texts, and the listing printed from them, with expected
// values kept here. Texts are held in tables as a length and a 64-bit FNV-1a hash, and three of
// them are also spelled out so that a failure shows the text itself. Tests that read the store
// call init_spec first, because it fills the list walked by first_spec and sets the link command,
// which lives outside that list. Compiler rows, option defaults and self specs are read straight
// from their arrays. The dump tests print into a temporary file and take it back as a string.
std::uint64_t fnv1a(std::string_view text) {
  // An empty text never enters the loop and so hashes to this starting value, which is why the
  // rows of length 0 below share one hash.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Taking bytes as unsigned keeps a character above 0x7f from being sign-extended into the upper
  // bits of the hash where char is signed.
  for (unsigned char c : text) {
    // The XOR must come before the multiplication; the other order is a different hash, FNV-1, and
    // no non-empty row would be expected to match.
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// A text changed on purpose needs both numbers updated. The length is redundant with the hash but
// tells at once whether characters were added or lost, or merely altered.
struct expected_text {
  const char* name;
  std::size_t length;
  std::uint64_t hash;
};

// Every built-in spec but `version` (a configured constant), in store order,
// then the target's extra specs and the link command.
const expected_text builtin_texts[] = {
    {"asm", 197, 0xe27bfc68d0fb8c5cULL},
    {"asm_debug", 98, 0xb25f84ac748942afULL},
    {"asm_final", 226, 0xbd6a59ba07f4591dULL},
    {"asm_options", 106, 0x6dc39edcd06bfd71ULL},
    {"invoke_as", 127, 0xa5399bda020a8e4aULL},
    {"cpp", 234, 0xc53347972dc8f4bcULL},
    {"cpp_options", 192, 0x3f084a9b006f0c21ULL},
    {"cpp_debug_options", 5, 0x4f6555b85f62cb36ULL},
    {"cpp_unique_options", 377, 0x066f88eee7348122ULL},
    {"trad_capable_cpp", 55, 0x116a5051c0279050ULL},
    {"brek", 0, 0xcbf29ce484222325ULL},
    {"brek_options", 678, 0xd592aa1af34ef340ULL},
    {"brekplus", 0, 0xcbf29ce484222325ULL},
    {"link_vorn_c_sequence", 43, 0xc5b9712914194666ULL},
    {"link_ssp", 86, 0xf34fc226b9485120ULL},
    {"endfile", 19, 0xb7fe1407cdb47b30ULL},
    {"link", 831, 0x778590d734162044ULL},
    {"lib", 58, 0xc08035a2ee1609d4ULL},
    {"link_talaomp", 0, 0xcbf29ce484222325ULL},
    {"libvorn", 6, 0xf87ed0061a998db7ULL},
    {"libgloss", 8, 0x4b9b44d945cb33f7ULL},
    {"startfile", 31, 0x1a4b71f581e7e2acULL},
    {"cross_compile", 1, 0xaf63ac4c86019afcULL},
    {"multilib", 0, 0xcbf29ce484222325ULL},
    {"multilib_defaults", 0, 0xcbf29ce484222325ULL},
    {"multilib_extra", 0, 0xcbf29ce484222325ULL},
    {"multilib_matches", 0, 0xcbf29ce484222325ULL},
    {"multilib_exclusions", 0, 0xcbf29ce484222325ULL},
    {"multilib_options", 35, 0x37823a4894c69f03ULL},
    {"multilib_reuse", 0, 0xcbf29ce484222325ULL},
    {"linker", 6, 0x7706c80cbd23c344ULL},
    {"linker_plugin_file", 0, 0xcbf29ce484222325ULL},
    {"ostrel", 0, 0xcbf29ce484222325ULL},
    {"lto_vorn", 0, 0xcbf29ce484222325ULL},
    {"link_libvorn", 2, 0x07b50e07b4810e8cULL},
    {"md_exec_prefix", 0, 0xcbf29ce484222325ULL},
    {"md_startfile_prefix", 0, 0xcbf29ce484222325ULL},
    {"md_startfile_prefix_1", 0, 0xcbf29ce484222325ULL},
    {"startfile_prefix_spec", 0, 0xcbf29ce484222325ULL},
    {"sysroot_spec", 12, 0xbffdec5ebbc86ab0ULL},
    {"sysroot_suffix_spec", 0, 0xcbf29ce484222325ULL},
    {"sysroot_hdrs_suffix_spec", 0, 0xcbf29ce484222325ULL},
    {"self_spec", 0, 0xcbf29ce484222325ULL},
    {"subtarget_cpp_spec", 19, 0x4f112d86308523fbULL},
    {"asm_cpu_spec", 98, 0x146fc7907737166eULL},
    {"subtarget_extra_asm_spec", 136, 0xa20361e10a08ca59ULL},
    {"subtarget_asm_float_spec", 22, 0xeea2bba31df774e9ULL},
    {"*link_command", 2002, 0x73a865ce76b152b6ULL},
};

// The row number counts from 1, so row 45 is default_compilers[44]; inserting a compiler row
// shifts the numbers of those after it.
struct expected_row {
  int row;
  const char* key;
  std::size_t length;
  std::uint64_t hash;
};

// The rows whose texts are fixed word for word.
const expected_row fixed_rows[] = {
    {45, "-", 118, 0xddb6d212bf10f358ULL},         {49, "@cpp-output", 87, 0x2257742e7c60091dULL},
    {51, "@assembler", 62, 0x803c184301b0df67ULL}, {54, "@assembler-with-cpp", 188, 0x8aa86d1174ef0430ULL},
    {80, "@d", 118, 0x440a4c6ec469a784ULL},        {81, "@lto", 53, 0x1980e5066f47a693ULL},
};

// The longest texts, in full.
const char expected_link[] =
    "%{mbig-endian:-EB} %{mlittle-endian:-EL} %{static:-Bstatic} %{shared:-shared} "
    "%{symbolic:-Bsymbolic} -X "
    "%{mcpu=arm8|mcpu=arm810|mcpu=strongarm*|march=armv4|mcpu=fa526|mcpu=fa626:--fix-v4bx} "
    "%{mbig-endian:%{march=armv7-a|mcpu=cortex-a5           "
    "|mcpu=cortex-a7                                         "
    "|mcpu=cortex-a8|mcpu=cortex-a9|mcpu=cortex-a15          |mcpu=cortex-a12\t\t\t\t\t   "
    "|mcpu=cortex-a15.cortex-a7\t\t\t\t   |mcpu=cortex-a53\t\t\t\t\t   "
    "|mcpu=cortex-a57\t\t\t\t\t   |mcpu=cortex-a57.cortex-a53\t\t\t\t   "
    "|mcpu=marvell-pj4\t\t\t\t\t   |mcpu=generic-armv7-a                                   "
    "|march=armv7ve\t                                   "
    "|march=armv7-m|mcpu=cortex-m3                           "
    "|march=armv7e-m|mcpu=cortex-m4                          "
    "|march=armv6-m|mcpu=cortex-m0                           |march=armv8-a\t\t\t\t\t   "
    ":%{!r:--be8}}}";
// The tabs and runs of blanks are part of the text and count towards the 234 characters in the
// table above, so they must not be tidied. Adjacent literals join with nothing between them, hence
// the blank before some closing quotes.
const char expected_cpp[] =
    "%(subtarget_cpp_spec)\t\t\t\t\t%{mfloat-abi=soft:%{mfloat-abi=hard:\t\t\t\t\t\t%e-mfloat-abi=soft "
    "and -mfloat-abi=hard may not be used together}} "
    "%{mbig-endian:%{mlittle-endian:\t\t\t\t\t\t\t%e-mbig-endian and -mlittle-endian may not be "
    "used together}}";
// Shared by three tests: the comparison in full, the tail of the dump, and the read-back of a
// dump. A change to the link command therefore needs this literal and the last row of
// builtin_texts updated together.
const char expected_link_command[] =
    "%{!fsyntax-only:%{!c:%{!M:%{!MM:%{!E:%{!S:    %(linker) "
    "%{!fno-use-linker-plugin:%{!fno-lto:     -plugin %(linker_plugin_file)     "
    "-plugin-opt=%(ostrel)     -plugin-opt=-fresolution=%u.res     "
    "%{!nostdlib:%{!nodefaultlibs:%:pass-through-libs(%(link_vorn_c_sequence))}}     "
    "}}%{flto|flto=*:%<fcompare-debug*}     %{flto} %{fno-lto} %{flto=*} %l %{pie:-pie} "
    "%{fuse-ld=*:-fuse-ld=%*}    %X %{o*} %{e*} %{N} %{n} %{r}    %{s} %{t} %{u*} %{z} %{Z} "
    "%{!nostdlib:%{!nostartfiles:%S}} %{!nostdlib:%{fvtable-verify=std: -lvtv "
    "-u_vtable_map_vars_start -u_vtable_map_vars_end}    %{fvtable-verify=preinit: -lvtv "
    "-u_vtable_map_vars_start -u_vtable_map_vars_end}}     %{static:} %{L*} %(mfwrap) "
    "%(link_libvorn) %{!nostdlib:%{!nodefaultlibs:%{%:sanitize(address):}     "
    "%{%:sanitize(thread):}     %{%:sanitize(leak):}}} %o    "
    "%{fopenmp|ftree-parallelize-loops=*:%:include(libtalaomp.spec)%(link_talaomp)}    "
    "%{fcilkplus:%:include(libcilkrts.spec)%(link_cilkrts)}    "
    "%{ftala-tm:%:include(libitm.spec)%(link_itm)}    %(mflib)  %{fsplit-stack: "
    "--wrap=pthread_create}    %{fprofile-arcs|fprofile-generate*|coverage:-ltalacov} "
    "%{!nostdlib:%{!nodefaultlibs:%{%:sanitize(address):%{static-libasan:-Bstatic} -lasan "
    "%{static-libasan:-Bdynamic} "
    "%{static-libasan:%:include(libsanitizer.spec)%(link_libasan)}    %{static:%ecannot specify "
    "-static with -fsanitize=address}}    %{%:sanitize(thread):%{static-libtsan:-Bstatic} -ltsan "
    "%{static-libtsan:-Bdynamic} "
    "%{static-libtsan:%:include(libsanitizer.spec)%(link_libtsan)}    "
    "%{!pie:%{!shared:%e-fsanitize=thread linking must be done with -pie or -shared}}}    "
    "%{%:sanitize(undefined):%{static-libubsan:-Bstatic} -lubsan %{static-libubsan:-Bdynamic} "
    "%{static-libubsan:%:include(libsanitizer.spec)%(link_libubsan)}}    "
    "%{%:sanitize(leak):%{static-liblsan:-Bstatic} -llsan %{static-liblsan:-Bdynamic} "
    "%{static-liblsan:%:include(libsanitizer.spec)%(link_liblsan)}}}}     "
    "%{!nostdlib:%{!nodefaultlibs:%(link_ssp) %(link_vorn_c_sequence)}}    "
    "%{!nostdlib:%{!nostartfiles:%E}} %{T*} }}}}}}";

// Fetches a text by its table name, turning a missing spec into a visible marker instead of a null
// dereference. The marker is 8 characters long, so for "libgloss", also 8 long, only the hash
// reveals that the spec is absent.
std::string current_text(const char* name) {
  // The string_view makes this a comparison of characters; two const char pointers would be
  // compared by address. The star keeps the name apart from the store's own names, since the link
  // command is a separate field.
  if (std::string_view(name) == "*link_command") return spec_store.link_command_spec;
  const std::string* text = lookup_spec_text(name);
  return text == nullptr ? "<absent>" : *text;
}

TEST_F(SpecsTest, EveryBuiltinSpecHasItsExactText) {
  init_spec();
  for (const expected_text& e : builtin_texts) {
    const std::string text = current_text(e.name);
    // Size and hash are checked without stopping, so one run reports every row that differs, each
    // with its name.
    EXPECT_EQ(text.size(), e.length) << e.name;
    EXPECT_EQ(fnv1a(text), e.hash) << e.name;
  }
}

// Repeats three rows of the hash table with the real text, because a differing hash says nothing
// about where two texts part.
TEST_F(SpecsTest, LongestTextsInFull) {
  init_spec();
  EXPECT_EQ(text_of("link"), expected_link);
  EXPECT_EQ(text_of("cpp"), expected_cpp);
  EXPECT_EQ(spec_store.link_command_spec, expected_link_command);
}

TEST_F(SpecsTest, StoreOrderIsBuiltinThenExtra) {
  init_spec();
  std::vector<std::string> names;
  for (const spec_entry* e = first_spec(); e != nullptr; e = e->next) names.push_back(e->spec_name);
  // 48 is the 47 named rows of builtin_texts plus "version". The check is fatal so that a wrong
  // count is reported before the long list comparison.
  ASSERT_EQ(names.size(), 48u);
  std::vector<std::string> expected;
  for (const expected_text& e : builtin_texts) expected.push_back(e.name);
  expected.pop_back();  // the link command is not in the store
  // Index 23 puts "version" between "cross_compile" and "multilib". The last element has already
  // been removed, but that does not move this position, as it lies further back.
  expected.insert(expected.begin() + 23, "version");
  EXPECT_EQ(names, expected);
}

TEST_F(SpecsTest, VersionSpecIsTheConfiguredVersionsFirstWord) {
  init_spec();
  std::string_view version = vorn_config::version;
  // With "1.2 beta" find gives 3 and the expected text is "1.2". Without a blank find gives npos,
  // and substr then yields the whole version.
  EXPECT_EQ(text_of("version"), version.substr(0, version.find(' ')));
}

// Needs no init call, since it reads the built-in array and not the table in the store that spec
// files can extend.
TEST_F(SpecsTest, FixedCompilerRowsHaveTheirExactText) {
  for (const expected_row& e : fixed_rows) {
    const compiler_entry& row = default_compilers[e.row - 1];
    // The key is checked along with the text so that a shifted table shows up as a wrong key and
    // not just as a puzzling hash.
    EXPECT_STREQ(row.match_key, e.key) << e.row;
    const std::string_view text = row.command_spec;
    EXPECT_EQ(text.size(), e.length) << e.row;
    EXPECT_EQ(fnv1a(text), e.hash) << e.row;
  }
}

// Compares the raw texts in order; %(VALUE) is still a placeholder here and nothing is expanded.
// The nesting matters: "arch" and "cpu" each yield to both -march and -mcpu, whereas "tune" yields
// to -mcpu and -mtune.
TEST_F(SpecsTest, OptionDefaultSpecs) {
  const std::pair<const char*, const char*> expected[] = {
      {"arch", "%{!march=*:%{!mcpu=*:-march=%(VALUE)}}"},
      {"cpu", "%{!march=*:%{!mcpu=*:-mcpu=%(VALUE)}}"},
      {"tune", "%{!mcpu=*:%{!mtune=*:-mtune=%(VALUE)}}"},
      {"float", "%{!mfloat-abi=*:-mfloat-abi=%(VALUE)}"},
      {"fpu", "%{!mfpu=*:-mfpu=%(VALUE)}"},
      {"abi", "%{!mabi=*:-mabi=%(VALUE)}"},
      {"mode", "%{!marm:%{!mthumb:-m%(VALUE)}}"},
      {"tls", "%{!mtls-dialect=*:-mtls-dialect=%(VALUE)}"},
  };
  // Fails the build when an entry is added or removed on one side only, so the loop below cannot
  // run past the end of either array.
  static_assert(std::size(expected) == n_option_default_specs);
  for (int i = 0; i < n_option_default_specs; ++i) {
    EXPECT_STREQ(option_default_specs[i].name, expected[i].first);
    EXPECT_STREQ(option_default_specs[i].spec, expected[i].second);
  }
}

// Entries are compared by position, so the order is fixed as well as the wording, including the
// blank before -pthread.
TEST_F(SpecsTest, DriverSelfSpecs) {
  const char* expected[] = {"%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns",
                            "",
                            "",
                            "%{fopenmp|ftree-parallelize-loops=*: -pthread}",
                            "%{ftala-tm: -pthread}",
                            "%{fcilkplus: -pthread}"};
  static_assert(std::size(expected) == n_driver_self_specs);
  for (int i = 0; i < n_driver_self_specs; ++i) EXPECT_STREQ(driver_self_specs[i], expected[i]);
}

// Gives the listing as a string, since dump_specs writes to a stdio stream. The temporary file
// disappears when it is closed.
std::string dump_to_string() {
  std::FILE* f = std::tmpfile();
  dump_specs(f);
  // A stream that was just written must be repositioned before it is read; rewind does that and
  // also starts the reading at the first byte.
  std::rewind(f);
  std::string out;
  // The listing is longer than one buffer may hold, so it is collected in pieces; appending by
  // count copes with a short last piece and with a buffer that has no terminator.
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Each entry is printed as "*name:", a line end, the text and two line ends. A new name goes to
// the front of the store, while setting an existing one keeps its place.
TEST_F(SpecsTest, DumpListsNewestFirstThenBuiltinsThenLinkCommand) {
  init_spec();
  set_spec("zeta", "-z", false);
  set_spec("brek", "-b", false);
  const std::string dump = dump_to_string();
  const std::string head = "*zeta:\n-z\n\n*asm:\n" + text_of("asm") + "\n\n*asm_debug:\n";
  EXPECT_EQ(dump.substr(0, head.size()), head);
  EXPECT_NE(dump.find("\n\n*brek:\n-b\n\n*brek_options:\n"), std::string::npos);
  // An empty text still gets its own line, so three line ends stand between this name and the
  // next.
  EXPECT_NE(dump.find("\n\n*brekplus:\n\n\n*link_vorn_c_sequence:\n"), std::string::npos);
  const std::string tail = "*subtarget_asm_float_spec:\n%{mapcs-float:-mfloat}\n\n*link_command:\n" +
                           std::string(expected_link_command) + "\n\n";
  // Guards the subtraction below: with a dump shorter than the tail the unsigned difference would
  // wrap and substr would throw.
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

// Round trip: a dump read as a main spec file has to define the same names and texts. One added
// spec and one emptied spec cover the cases a plain built-in store would not show.
TEST_F(SpecsTest, DumpReadsBackAsTheSameStore) {
  init_spec();
  set_spec("extra_one", "-x1 -x2", true);
  set_spec("cpp", "", false);
  const std::string dump = dump_to_string();
  // A body starts after the blanks that follow its name line, so a text's
  // leading blanks do not come back.
  std::vector<std::pair<std::string, std::string>> before;
  for (const spec_entry* e = first_spec(); e != nullptr; e = e->next) {
    const std::string& text = e->text();
    // For "  x" the search gives 2 and leaves "x". An empty or all-blank text gives npos, which
    // min cuts down to the size, so substr returns an empty string instead of throwing.
    before.emplace_back(e->spec_name, text.substr(std::min(text.size(), text.find_first_not_of(" \t\n"))));
  }

  // The old store must be gone before reading, or texts left over from it could hide an entry
  // missing from the dump. The compilers are set up for the count at the end.
  reset_spec_store();
  init_compilers();
  read_specs(write_file("dumped", dump), true, false);
  std::vector<std::pair<std::string, std::string>> after;
  for (const spec_entry* e = first_spec(); e != nullptr; e = e->next)
    after.emplace_back(e->spec_name, e->text());

  // Reading defines the names anew, so only the set of texts must agree.
  std::sort(before.begin(), before.end());
  // Both lists need the same ordering, by name and then by text, before they can be compared
  // element by element. The user mark is not part of the pairs, so it is not compared.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(spec_store.link_command_spec, expected_link_command);
  // An unchanged count shows that no entry of the dump was mistaken for a compiler row.
  EXPECT_EQ(n_compilers(), n_default_compilers);
}

}  // namespace
