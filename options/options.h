// Command-line options: the option table, the decoded-option record, lookup and
// decoding of argument vectors.  Owns global_options, its twin and opts_obstack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// ---- Class bits of cl_option::class_flags ----------------------------------

inline constexpr std::uint32_t all_languages_mask = 0xFFF;
inline constexpr std::uint32_t class_params = 0x10000;
inline constexpr std::uint32_t class_warning = 0x20000;
inline constexpr std::uint32_t class_optimization = 0x40000;
inline constexpr std::uint32_t class_driver = 0x80000;
inline constexpr std::uint32_t class_target = 0x100000;
inline constexpr std::uint32_t class_common = 0x200000;
inline constexpr std::uint32_t takes_joined = 0x400000;
inline constexpr std::uint32_t takes_separate = 0x800000;
inline constexpr std::uint32_t class_undocumented = 0x1000000;
// Carried by one row for the compilers' sake; nothing here tests it.
inline constexpr std::uint32_t class_bit25 = 0x2000000;

// ---- Attribute bits of cl_option::attributes -------------------------------

inline constexpr std::uint16_t is_disabled = 1u << 0;
inline constexpr std::uint16_t extra_separate_args_mask = 3u << 1;  // the count sits in bits 1-2
inline constexpr std::uint16_t alias_if_separate = 1u << 3;
inline constexpr std::uint16_t alias_negates = 1u << 4;
inline constexpr std::uint16_t no_argument_in_driver = 1u << 5;
inline constexpr std::uint16_t driver_rejects = 1u << 6;
inline constexpr std::uint16_t rejects_negative = 1u << 7;
inline constexpr std::uint16_t argument_may_be_empty = 1u << 8;
inline constexpr std::uint16_t integer_argument = 1u << 9;
inline constexpr std::uint16_t wide_variable = 1u << 10;
inline constexpr std::uint16_t lowercase_argument = 1u << 11;
inline constexpr std::uint16_t marker_bit = 1u << 12;

// How storing an option's value changes its field.
enum cl_var_type : std::uint8_t {
  var_flag,
  var_equal,
  var_bit_clear,
  var_bit_set,
  var_string,
  var_enum,
  var_defer,
};

// One row of cl_options.  Rows are sorted by option_text in byte order.
struct cl_option {
  const char* option_text;             // as typed, with its leading '-'
  const char* help_text;               // or null
  const char* missing_arg_message;     // or null; one %qs for the typed text
  const char* warning_message;         // or null; one %qs for the typed text
  const char* alias_argument;          // or null
  const char* negated_alias_argument;  // or null
  std::uint16_t alias_index;           // cl_options_count when no alias
  std::uint16_t prefix_link;           // cl_options_count when none
  std::uint8_t text_length;            // of option_text without the '-'
  std::int32_t negation_next;          // -1 when nothing later cancels the row
  std::uint32_t class_flags;
  std::uint16_t attributes;
  std::uint16_t variable_offset;       // byte offset in vorn_option_fields, or 0xFFFF
  std::uint16_t enum_index;            // into cl_enums, for var_enum rows
  cl_var_type variable_kind;
  std::int64_t variable_value;

  bool has(std::uint16_t attribute) const { return (attributes & attribute) != 0; }
  bool joined() const { return (class_flags & takes_joined) != 0; }
  bool separate() const { return (class_flags & takes_separate) != 0; }
  unsigned extra_separate_args() const { return (attributes & extra_separate_args_mask) >> 1; }
  std::string_view text() const { return {option_text, std::size_t{text_length} + 1}; }
};

// ---- Enumerated arguments ------------------------------------------------------

inline constexpr unsigned enum_canonical = 1u << 0;
inline constexpr unsigned enum_driver_only = 1u << 1;

struct cl_enum_arg {
  const char* arg_text;  // null in the element that ends a list
  int arg_value;
  unsigned arg_flags;
};

struct cl_enum_desc {
  const char* help_heading;     // or null
  const char* unknown_message;  // or null; one %qs for the bad argument
  const cl_enum_arg* values;    // sorted by text, ended by a null text
  unsigned value_size;          // bytes of the field that stores the value
  void (*setter)(void* var, int value);
  int (*getter)(const void* var);
};

// One occurrence of a var_defer option, kept for the compilers.
struct cl_deferred_option {
  unsigned deferred_index;
  const char* deferred_argument;
  int deferred_value;
};

// Counts, the OPT_ index constants and the enum accessors come from the table.
#include "options/options-index.inc"

// Indices that decoding produces beside the row indices.
inline constexpr unsigned unknown_option_index = cl_options_count + 1;
inline constexpr unsigned ignored_option_index = cl_options_count + 2;
inline constexpr unsigned program_name_index = cl_options_count + 3;
inline constexpr unsigned input_file_index = cl_options_count + 4;

extern const cl_option cl_options[cl_options_count];
extern const char* const lang_names[cl_lang_count];
extern const cl_enum_desc cl_enums[cl_enums_count];

// ---- Decoded options -------------------------------------------------------------

inline constexpr int err_disabled = 0x01;
inline constexpr int err_missing_arg = 0x02;
inline constexpr int err_wrong_lang = 0x04;
inline constexpr int err_bad_uint = 0x08;
inline constexpr int err_bad_enum = 0x10;
inline constexpr int err_negative = 0x20;

// One option as decoding saw it.  The strings point into the argument vector
// that was decoded, into the table, or into opts_obstack; the vector must
// outlive the record.
struct cl_decoded_option {
  unsigned option_index = 0;
  const char* warning_message = nullptr;
  const char* argument = nullptr;
  const char* typed_text = nullptr;
  const char* canonical[4] = {};
  unsigned canonical_count = 0;
  int int_value = 1;
  int error_bits = 0;
};

// ---- The option-state record -------------------------------------------------------

// The fields the table names, in one standard-layout block so that a row can
// address its field by offset.
struct vorn_option_fields {
#include "options/options-fields.inc"
};

struct vorn_options : vorn_option_fields {
  // One value per compiler parameter (in the twin: 1 for each one set explicitly).
  std::vector<int> param_values;
  // The sanitizers that -fsanitize= enabled; no row names this field.
  unsigned flag_sanitize = 0;
  // The debug-information format and level (debug_info_type and
  // debug_info_levels).  No row names them: only -gsplit-dwarf's handler
  // sets them here, and only the compilers read them.
  int write_symbols = 0;
  int debug_info_level = 0;
};

// Values of vorn_options::write_symbols; DWARF 2 is this target's default format.
enum debug_info_type : int { no_debug = 0, dwarf2_debug = 1 };
// Values of vorn_options::debug_info_level.
enum debug_info_levels : int {
  dinfo_level_none = 0,
  dinfo_level_terse = 1,
  dinfo_level_normal = 2,
  dinfo_level_verbose = 3,
};

// The values, the twin that marks what the user set, and every field's start.
extern vorn_options global_options;
extern vorn_options global_options_set;
extern const vorn_options global_options_init;

// Prepares OPTS (and, when given, its twin OPTS_SET): initial values, the
// parameters' defaults, the target's defaults.  The parameter registry must
// be finished.
void init_options_struct(vorn_options* opts, vorn_options* opts_set);

// The address of the row's field inside OPTS, or null when the row sets none.
void* option_flag_var(unsigned opt_index, vorn_options* opts);

// ---- opts_obstack ---------------------------------------------------------------------

// Arena for the strings that decoding makes (lower-cased arguments, typed
// texts, canonical forms).  They live until the process exits and are never
// freed one by one, so the arena only ever grows.
class string_arena {
 public:
  // Room for SIZE bytes, uninitialised.
  char* allocate(std::size_t size);
  // A NUL-terminated copy of the parts, one after the other.
  const char* concat(std::initializer_list<std::string_view> parts);
  const char* save(std::string_view text) { return concat({text}); }
  std::size_t bytes_used() const { return used_; }
  // Frees every string at once.  Only for a test or benchmark that decodes
  // many times in one process: every string handed out becomes invalid.
  void release();

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t used_ = 0;
};

extern string_arena opts_obstack;

// The parts joined into one new string in opts_obstack.
const char* opts_concat(std::initializer_list<std::string_view> parts);

// ---- Lookup and decoding ----------------------------------------------------------------

// The row that INPUT (an element without its first '-') names for LANG_MASK,
// or unknown_option_index.  Long options ("-" in INPUT's first place) may be
// abbreviated while the abbreviation is unambiguous.
unsigned find_opt(std::string_view input, unsigned lang_mask);

bool option_ok_for_language(const cl_option& option, unsigned lang_mask);

// The non-negative int that ARG spells in decimal or as 0x-hexadecimal
// (the empty text gives 0), or -1, also for a value above the largest int.
int integral_argument(std::string_view arg);

bool enum_arg_ok_for_language(const cl_enum_arg& entry, unsigned lang_mask);
// The value of the first acceptable entry whose text is ARG exactly.
bool enum_arg_to_value(const cl_enum_arg* values, std::string_view arg, int* value, unsigned lang_mask);
// Sets *ARGP to the canonical text of VALUE and returns true; failing that,
// to the first acceptable text with that value (or null) and returns false.
bool enum_value_to_arg(const cl_enum_arg* values, const char** argp, int value, unsigned lang_mask);
// enum_arg_to_value over the value list of a var_enum row.
bool opt_enum_arg_to_value(unsigned opt_index, std::string_view arg, int* value, unsigned lang_mask);

// Fills DECODED's canonical form for the row, argument (or null) and value.
void generate_canonical_option(unsigned opt_index, const char* arg, int value, cl_decoded_option& decoded);

// Decodes the option that starts at ARGV[0]; the later elements are those
// that may follow it (a null element ends them too).  Returns how many
// elements the option consumed (at least 1).  Never prints: problems are
// left in DECODED.error_bits.
unsigned decode_cmdline_option(std::span<const char* const> argv, unsigned lang_mask,
                               cl_decoded_option& decoded);

// Decodes a whole argument vector, ARGV[0] being the program name, into
// DECODED (one record per option or input file, in order), then drops the
// options that a later one cancels (prune_options).
void decode_cmdline_options_to_array(std::span<const char* const> argv, unsigned lang_mask,
                                     std::vector<cl_decoded_option>& decoded);

// Fills DECODED as the input file FILE.
void generate_option_input_file(const char* file, cl_decoded_option& decoded);
