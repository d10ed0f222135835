// Lookup of option rows and decoding of argument vectors into
// cl_decoded_option records.  Decoding reports nothing: it only sets error bits.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "options/options.h"
#include "options/opts.h"

namespace {

// A spelling that the table does not list, mapped onto the row it means.
struct option_map_row {
  std::string_view opt0;        // what the element begins with
  bool two_elements;            // the name is the next element
  std::string_view opt1;        // what that next element begins with
  std::string_view new_prefix;  // replaces the matched prefix
  bool another_char_needed;     // the name must go on past the prefix
  bool negated;                 // the spelling is a "no-" form
};

// The rows are tried in order, and the first whose rewritten name find_opt knows wins. So
// --machine-no-abc is looked up as -mno-abc first and only then as -mabc with the value 0. The
// broad "--" rows stand last, since further up they would catch a name before its more specific
// rewriting had been tried.
constexpr option_map_row option_map[] = {
    {"-Wno-", false, "", "-W", false, true},
    {"-fno-", false, "", "-f", false, true},
    {"-mno-", false, "", "-m", false, true},
    {"--debug=", false, "", "-g", false, false},
    {"--machine-", false, "", "-m", true, false},
    {"--machine-no-", false, "", "-m", false, true},
    {"--machine=", false, "", "-m", false, false},
    {"--machine=no-", false, "", "-m", false, true},
    {"--machine", true, "", "-m", false, false},
    {"--machine", true, "no-", "-m", false, true},
    {"--optimize=", false, "", "-O", false, false},
    {"--std=", false, "", "-std=", false, false},
    {"--std", true, "", "-std=", false, false},
    {"--warn-", false, "", "-W", true, false},
    {"--warn-no-", false, "", "-W", false, true},
    {"--", false, "", "-f", true, false},
    {"--no-", false, "", "-f", false, true},
};

// The temporary name an option_map row builds; short names, the usual
// case, need no allocation.
class name_buffer {
 public:
  // The returned view points into this object and is overwritten by the next call, so it must be
  // used before that. No terminator is written, hence exactly 128 characters still fit inline_.
  std::string_view assign(std::string_view prefix, std::string_view rest) {
    const std::size_t size = prefix.size() + rest.size();
    char* out = inline_;
    if (size > sizeof inline_) {
      heap_.resize(size);
      out = heap_.data();
    }
    std::memcpy(out, prefix.data(), prefix.size());
    std::memcpy(out + prefix.size(), rest.data(), rest.size());
    return {out, size};
  }

 private:
  char inline_[128];
  std::string heap_;
};

// Byte comparison of INPUT with the row's text over the row's length, as a
// bounded string compare would do it: a shorter INPUT that is a prefix of the
// row's text is smaller.
int compare_with_row(std::string_view input, const cl_option& option) {
  const std::string_view text(option.option_text + 1, option.text_length);
  const std::size_t n = std::min(input.size(), text.size());
  if (n != 0) {
    const int c = std::memcmp(input.data(), text.data(), n);
    if (c != 0) return c;
  }
  // Zero means that INPUT begins with the row's text, not that the two are equal: abcd against a
  // row abc gives 0, ab gives -1. The search in find_opt counts such a row as not greater and goes
  // on to its right.
  return input.size() < text.size() ? -1 : 0;
}

std::string_view row_name(unsigned index) {
  return {cl_options[index].option_text + 1, cl_options[index].text_length};
}

// TEXT includes its dash here. These are the families whose negative is spelled by putting "no-"
// after the second character; canonical_form leaves the name of any other row unchanged.
bool begins_negatable(std::string_view text) {
  return text.starts_with("-W") || text.starts_with("-f") || text.starts_with("-m");
}

bool equals_concat(std::string_view whole, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (!whole.starts_with(part)) return false;
    whole.remove_prefix(part.size());
  }
  return whole.empty();
}

// The parts as one string: TYPED itself when it already spells them (so an
// option typed in its canonical form costs no allocation), else a copy.
const char* spelled(const char* typed, std::initializer_list<std::string_view> parts) {
  if (typed != nullptr && equals_concat(typed, parts)) return typed;
  return opts_obstack.concat(parts);
}

// Fills only canonical and canonical_count and leaves the rest of DECODED alone. An ARG that is
// not null needs a row with a separate or joined form, or the assertion further down stops the
// run. The result may share TYPED, which must then outlive the record.
void canonical_form(unsigned opt_index, const char* arg, int value, cl_decoded_option& decoded,
                    const char* typed) {
  vorn_assert(opt_index < cl_options_count);
  const cl_option& option = cl_options[opt_index];
  const std::string_view text = option.text();
  const bool negative = value == 0 && !option.has(rejects_negative) && begins_negatable(text);

  std::fill(std::begin(decoded.canonical), std::end(decoded.canonical), nullptr);
  if (arg == nullptr) {
    decoded.canonical[0] =
        negative ? spelled(typed, {text.substr(0, 2), "no-", text.substr(2)}) : option.option_text;
    decoded.canonical_count = 1;
    return;
  }
  // An alias_if_separate row stands for itself only when its argument is joined, so it takes the
  // joined spelling below.
  if (option.separate() && !option.has(alias_if_separate)) {
    // The separate form is canonical even for an argument typed joined.
    decoded.canonical[0] = negative ? opts_obstack.concat({text.substr(0, 2), "no-", text.substr(2)})
                                    : option.option_text;
    decoded.canonical[1] = arg;
    decoded.canonical_count = 2;
    return;
  }
  vorn_assert(option.joined());
  decoded.canonical[0] = negative ? spelled(typed, {text.substr(0, 2), "no-", text.substr(2), arg})
                                  : spelled(typed, {text, arg});
  decoded.canonical_count = 1;
}

// The separate elements a row takes when decoding for LANG_MASK.
unsigned separate_count(const cl_option& option, unsigned lang_mask) {
  if (!option.separate()) return 0;
  if (option.has(no_argument_in_driver) && (lang_mask & class_driver) != 0) return 0;
  return option.extra_separate_args() + 1;
}

// The consumed elements joined by blanks, an empty one shown as "".
const char* make_typed_text(std::span<const char* const> elements) {
  if (elements.size() == 1 && elements[0][0] != '\0') return elements[0];
  std::size_t size = 0;
  // Each element gets room for at least the two quotes, plus one byte for the blank after it or
  // the final terminator. For -o and an empty element that is 3 + 3 = 6 bytes, just enough for -o
  // "" and its terminator.
  for (const char* e : elements) size += std::max<std::size_t>(std::strlen(e), 2) + 1;
  char* out = opts_obstack.allocate(size);
  char* p = out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) *p++ = ' ';
    const std::size_t len = std::strlen(elements[i]);
    if (len == 0) {
      *p++ = '"';
      *p++ = '"';
    } else {
      std::memcpy(p, elements[i], len);
      p += len;
    }
  }
  *p = '\0';
  return out;
}

// A record that stands for one element as typed: an unknown option or an input file.
void set_single_element(cl_decoded_option& decoded, unsigned index, const char* element, int value, int errors) {
  decoded = cl_decoded_option{};
  decoded.option_index = index;
  decoded.argument = element;
  decoded.typed_text = element;
  decoded.canonical[0] = element;
  decoded.canonical_count = 1;
  decoded.int_value = value;
  decoded.error_bits = errors;
}

void set_unknown(cl_decoded_option& decoded, const char* element, int value, int errors) {
  set_single_element(decoded, unknown_option_index, element, value, errors);
}

}  // namespace

// INPUT comes without its first dash, so a name typed with two dashes still begins with one. The
// search needs the rows sorted by text, and each prefix_link must lead to a shorter prefix row or
// to cl_options_count. A row that fits LANG_MASK wins even over a longer match of another
// language.
unsigned find_opt(std::string_view input, unsigned lang_mask) {
  // The last row whose text, compared over its own length, is not greater
  // than the input.
  unsigned lo = 0;
  unsigned hi = cl_options_count;
  while (hi - lo > 1) {
    const unsigned mid = lo + (hi - lo) / 2;
    if (compare_with_row(input, cl_options[mid]) < 0)
      hi = mid;
    else
      lo = mid;
  }

  // From there back through ever shorter joined prefixes.
  unsigned match_wrong_lang = unknown_option_index;
  for (unsigned i = lo; i != cl_options_count; i = cl_options[i].prefix_link) {
    const cl_option& option = cl_options[i];
    const std::string_view name = row_name(i);
    if (input.starts_with(name) && (input.size() == name.size() || option.joined())) {
      if ((option.class_flags & lang_mask) != 0) return i;
      // The chain runs towards shorter names, so the first hit is the longest. Returning it lets
      // decode_cmdline_option set err_wrong_lang instead of calling the option unknown.
      if (match_wrong_lang == unknown_option_index) match_wrong_lang = i;
    }
  }
  if (match_wrong_lang != unknown_option_index || !input.starts_with('-')) return match_wrong_lang;

  // Long options may be abbreviated; "--name" followed by its twin "--name="
  // is still one candidate.
  unsigned found = unknown_option_index;
  // Rows that begin with the input sort directly after lo. If --help and --help= are the only
  // ones, --hel gives --help. A further row, or a first row that is joined, makes the abbreviation
  // ambiguous. LANG_MASK is not looked at here.
  for (unsigned i = lo + 1; i < cl_options_count && row_name(i).starts_with(input); ++i) {
    const cl_option& option = cl_options[i];
    if (i == lo + 1 && !option.joined()) {
      found = i;
    } else if (i == lo + 2 && found != unknown_option_index && option.joined() &&
               option.text_length == cl_options[found].text_length + 1 &&
               row_name(i).starts_with(row_name(found))) {
      // The "=" twin of the accepted row.
    } else {
      return unknown_option_index;
    }
  }
  return found;
}

// A row of class_target and one language passes for a mask with that language, but not for a mask
// that shares only class_target with it. A row of class_target alone passes for any mask holding
// that class.
bool option_ok_for_language(const cl_option& option, unsigned lang_mask) {
  if ((option.class_flags & lang_mask) == 0) return false;
  // A target option of particular languages needs one of them, not just the target class.
  if ((option.class_flags & class_target) != 0 &&
      (option.class_flags & (class_driver | all_languages_mask)) != 0 &&
      (option.class_flags & lang_mask & ~(class_common | class_target)) == 0)
    return false;
  return true;
}

// Returns -1 for anything but decimal or 0x digits, so -1 is never a valid value. 0x1f gives 31,
// 010 is decimal 10, 0x alone fails, and an empty string passes the digit test and gives 0.
int integral_argument(std::string_view arg) {
  const auto all_of = [](std::string_view s, auto pred) {
    return std::all_of(s.begin(), s.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); });
  };
  const auto is_digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  const auto hex_value = [](unsigned char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };

  unsigned base = 10;
  std::string_view digits = arg;
  if (!all_of(arg, is_digit)) {
    if (arg.size() < 3 || arg[0] != '0' || (arg[1] != 'x' && arg[1] != 'X')) return -1;
    digits = arg.substr(2);
    if (!all_of(digits, [&](unsigned char c) { return hex_value(c) >= 0; })) return -1;
    base = 16;
  }
  // A value that does not fit an int is as bad as any other non-number.
  long long value = 0;
  for (char c : digits) {
    value = value * base + hex_value(static_cast<unsigned char>(c));
    // Testing after each digit keeps the next multiplication within long long. With a 32-bit int,
    // 2147483647 is accepted and 2147483648 is not.
    if (value > INT_MAX) return -1;
  }
  return static_cast<int>(value);
}

bool enum_arg_ok_for_language(const cl_enum_arg& entry, unsigned lang_mask) {
  return (lang_mask & class_driver) != 0 || (entry.arg_flags & enum_driver_only) == 0;
}

bool enum_arg_to_value(const cl_enum_arg* values, std::string_view arg, int* value, unsigned lang_mask) {
  for (const cl_enum_arg* e = values; e->arg_text != nullptr; ++e) {
    if (enum_arg_ok_for_language(*e, lang_mask) && arg == e->arg_text) {
      *value = e->arg_value;
      return true;
    }
  }
  return false;
}

// The result tells whether the spelling is canonical, not whether one was found: a value without a
// canonical entry returns false with *ARGP set to the first spelling allowed for LANG_MASK. Only a
// null *ARGP means that no entry fits.
bool enum_value_to_arg(const cl_enum_arg* values, const char** argp, int value, unsigned lang_mask) {
  for (const cl_enum_arg* e = values; e->arg_text != nullptr; ++e) {
    if (enum_arg_ok_for_language(*e, lang_mask) && e->arg_value == value &&
        (e->arg_flags & enum_canonical) != 0) {
      *argp = e->arg_text;
      return true;
    }
  }
  for (const cl_enum_arg* e = values; e->arg_text != nullptr; ++e) {
    if (enum_arg_ok_for_language(*e, lang_mask) && e->arg_value == value) {
      *argp = e->arg_text;
      return false;
    }
  }
  *argp = nullptr;
  return false;
}

bool opt_enum_arg_to_value(unsigned opt_index, std::string_view arg, int* value, unsigned lang_mask) {
  vorn_assert(opt_index < cl_options_count);
  const cl_option& option = cl_options[opt_index];
  vorn_assert(option.variable_kind == var_enum);
  return enum_arg_to_value(cl_enums[option.enum_index].values, arg, value, lang_mask);
}

void generate_canonical_option(unsigned opt_index, const char* arg, int value, cl_decoded_option& decoded) {
  canonical_form(opt_index, arg, value, decoded, nullptr);
}

// Returns the number of elements used, at least one even for an unknown option, so a caller that
// adds it to its position moves on. The order is fixed: find the row, gather its arguments,
// replace an alias by its target, convert the argument, then build the texts. Each step relies on
// the ones before.
unsigned decode_cmdline_option(std::span<const char* const> argv, unsigned lang_mask,
                               cl_decoded_option& decoded) {
  // Elements past the span, or past a null one, do not exist.  No option
  // reaches past six: a two-element spelling and four separate arguments.
  std::size_t present = 0;
  while (present < argv.size() && present < 6 && argv[present] != nullptr) ++present;
  const auto at = [&](std::size_t i) -> const char* { return i < present ? argv[i] : nullptr; };
  const char* const element = at(0);
  vorn_assert(element != nullptr);
  const std::string_view opt = element;

  unsigned opt_index = find_opt(opt.empty() ? opt : opt.substr(1), lang_mask);
  int value = 1;
  unsigned extra_leading = 0;
  std::ptrdiff_t adjust = 0;
  name_buffer temporary;
  // A direct hit leaves the loop at once with value 1 and adjust 0. Otherwise value, extra_leading
  // and adjust belong to the row that succeeded. If none did, they are leftovers of the last row,
  // so the unknown record below gets its value explicitly.
  for (const option_map_row& row : option_map) {
    if (opt_index != unknown_option_index) break;
    value = row.negated ? 0 : 1;
    extra_leading = row.two_elements ? 1 : 0;
    std::string_view source;
    std::size_t matched = 0;
    if (row.two_elements) {
      // The whole element must be the spelling: text after it would be lost.
      const char* next = at(1);
      if (opt != row.opt0 || next == nullptr) continue;
      source = next;
      matched = row.opt1.size();
      if (!source.starts_with(row.opt1)) continue;
    } else {
      if (!opt.starts_with(row.opt0)) continue;
      source = opt;
      matched = row.opt0.size();
    }
    // Without this test a bare --warn- would become -W, and a bare -- would become -f.
    if (row.another_char_needed && source.size() == matched) continue;
    const std::string_view name = temporary.assign(row.new_prefix, source.substr(matched));
    opt_index = find_opt(name.substr(1), lang_mask);
    // The difference in length between the typed prefix and its replacement, which may be
    // negative: --debug= for -g gives 8 - 2 = 6, while --std followed by the element c11 gives 0 -
    // 5 = -5.
    adjust = static_cast<std::ptrdiff_t>(matched) - static_cast<std::ptrdiff_t>(row.new_prefix.size());
  }

  if (opt_index == unknown_option_index) {
    set_unknown(decoded, element, 1, 0);
    return 1;
  }
  const cl_option* option = &cl_options[opt_index];
  // The row exists but has no negative form, so the record becomes an unknown option, and only the
  // first element counts as used.
  if (value == 0 && option->has(rejects_negative)) {
    set_unknown(decoded, element, value, err_negative);
    return 1;
  }

  int errors = 0;
  const char* warning = option->warning_message;
  if (option->has(is_disabled)) errors |= err_disabled;
  unsigned result = extra_leading + 1;

  unsigned separate_args = separate_count(*option, lang_mask);
  const char* arg = nullptr;
  bool arg_from_separate = false;
  if (option->joined()) {
    // The argument follows the row's text in the element that held the name.
    const char* name_element = at(extra_leading);
    // text_length leaves out the dash, hence the 1. For a row -fabc= typed as -fno-abc=x the
    // offset is 5 + 1 + 3 = 9, where x stands. For -std= typed as --std c11 it is 4 + 1 - 5 = 0,
    // the start of the second element.
    const std::ptrdiff_t offset = std::ptrdiff_t{option->text_length} + 1 + adjust;
    vorn_assert(offset >= 0 && static_cast<std::size_t>(offset) <= std::strlen(name_element));
    const char* rest = name_element + offset;
    // An empty tail is an argument only where the row allows it. Otherwise the next element is
    // taken if the row has a separate form, and failing that arg stays null and becomes
    // err_missing_arg.
    if (*rest == '\0' && !option->has(argument_may_be_empty)) {
      if (separate_args != 0) {
        arg = at(result);
        if (arg != nullptr) {
          ++result;
          arg_from_separate = true;
        }
      }
    } else {
      arg = rest;
    }
  } else if (separate_args != 0) {
    // Only the first element becomes arg; the others are counted in result and copied into
    // canonical later. If the elements run out, those already read still count as used.
    for (unsigned i = 0; i < separate_args; ++i) {
      const char* next = at(result);
      if (next == nullptr) {
        errors |= err_missing_arg;
        break;
      }
      if (i == 0) {
        arg = next;
        arg_from_separate = true;
      }
      ++result;
    }
  }
  if ((option->joined() || separate_args != 0) && arg == nullptr) errors |= err_missing_arg;

  const cl_option* const typed_row = option;
  // An alias_if_separate row is replaced only when its argument came from an element of its own;
  // typed joined, it keeps its own meaning.
  if (option->alias_index != cl_options_count && (!option->has(alias_if_separate) || arg_from_separate)) {
    // There is no target row in this case, so option becomes null and the later steps have to test
    // for it.
    if (option->alias_index == ignored_option_index) {
      vorn_assert(option->alias_argument == nullptr && option->negated_alias_argument == nullptr);
      opt_index = ignored_option_index;
      option = nullptr;
      arg = nullptr;
      value = 1;
    } else {
      vorn_assert(option->alias_index < cl_options_count);
      const cl_option* target = &cl_options[option->alias_index];
      // A target that is itself a plain alias is refused, so one step resolves every alias.
      vorn_assert(target->alias_index == cl_options_count || target->has(alias_if_separate));
      // Both polarities end as a positive target with different arguments: value 1 picks
      // alias_argument, value 0 picks negated_alias_argument, and value then becomes 1.
      if (option->negated_alias_argument != nullptr) {
        vorn_assert(option->alias_argument != nullptr && arg == nullptr && !option->has(alias_negates));
        arg = value != 0 ? option->alias_argument : option->negated_alias_argument;
        value = 1;
      } else if (option->alias_argument != nullptr) {
        vorn_assert(value == 1 && arg == nullptr);
        arg = option->alias_argument;
      }
      if (option->has(alias_negates)) value = value == 0 ? 1 : 0;
      vorn_assert(value != 0 || !target->has(rejects_negative));

      const unsigned target_separate = separate_count(*target, lang_mask);
      if (separate_args > 1 || target_separate > 1) vorn_assert(separate_args == target_separate);
      // With a missing argument arg is null although the target may want one, so these checks
      // would stop on a mere user error.
      if ((errors & err_missing_arg) == 0) {
        if (target_separate != 0 || target->joined()) {
          if (arg == nullptr && target->has(argument_may_be_empty)) arg = "";
          vorn_assert(arg != nullptr);
        } else {
          vorn_assert(arg == nullptr);
        }
      }
      opt_index = option->alias_index;
      option = target;
      separate_args = target_separate;
      if (target->warning_message != nullptr) warning = target->warning_message;
      if (target->has(is_disabled)) errors |= err_disabled;
    }
  }

  // An alias is judged by the classes of its target. An ignored option has no target row and is
  // judged by the row that was typed.
  if (!option_ok_for_language(option != nullptr ? *option : *typed_row, lang_mask)) errors |= err_wrong_lang;

  if (option != nullptr && arg != nullptr) {
    // Lowering comes first so that the number and enum checks see the lowered text. The change is
    // made in a copy, never in the caller's string.
    if (option->has(lowercase_argument)) {
      const std::string_view text = arg;
      if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        char* lower = opts_obstack.allocate(text.size() + 1);
        std::transform(text.begin(), text.end(), lower,
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        lower[text.size()] = '\0';
        arg = lower;
      }
    }
    if (option->has(integer_argument)) {
      value = integral_argument(arg);
      if (value == -1) errors |= err_bad_uint;
    }
    if (option->variable_kind == var_enum) {
      vorn_assert(value == 1);
      const cl_enum_desc& desc = cl_enums[option->enum_index];
      // Where a canonical spelling exists arg is switched to it, so different spellings of one
      // value give the same argument. On failure value stays 1 and arg is kept for the message.
      if (enum_arg_to_value(desc.values, arg, &value, lang_mask)) {
        const char* canonical_arg = nullptr;
        if (enum_value_to_arg(desc.values, &canonical_arg, value, lang_mask)) arg = canonical_arg;
        vorn_assert(canonical_arg != nullptr);
      } else {
        errors |= err_bad_enum;
      }
    }
  }

  decoded = cl_decoded_option{};
  decoded.option_index = opt_index;
  decoded.argument = arg;
  decoded.int_value = value;
  decoded.error_bits = errors;
  decoded.warning_message = warning;

  if (option == nullptr) {
    decoded.canonical_count = 0;
  } else if (separate_args > 1 && arg_from_separate) {
    // Several separate elements: the option, then each element as typed.
    canonical_form(opt_index, nullptr, value, decoded, nullptr);
    for (unsigned i = extra_leading + 1; i < result && decoded.canonical_count < 4; ++i)
      decoded.canonical[decoded.canonical_count++] = argv[i];
  } else {
    canonical_form(opt_index, arg, value, decoded, element);
  }

  vorn_assert(result >= 1 && result <= 4);
  decoded.typed_text = make_typed_text(argv.first(result));
  return result;
}

void generate_option_input_file(const char* file, cl_decoded_option& decoded) {
  set_single_element(decoded, input_file_index, file, 1, 0);
}

void decode_cmdline_options_to_array(std::span<const char* const> argv, unsigned lang_mask,
                                     std::vector<cl_decoded_option>& decoded) {
  std::size_t argc = 0;
  while (argc < argv.size() && argv[argc] != nullptr) ++argc;
  decoded.clear();
  if (argc == 0) return;
  // Each record uses at least one element, so argc records suffice and the vector does not
  // reallocate while it grows.
  decoded.reserve(argc);

  cl_decoded_option& program = decoded.emplace_back();
  program.option_index = program_name_index;
  program.argument = argv[0];
  program.typed_text = argv[0];
  program.canonical[0] = argv[0];
  program.canonical_count = 1;

  for (std::size_t i = 1; i < argc;) {
    const char* element = argv[i];
    cl_decoded_option& record = decoded.emplace_back();
    // A lone dash and an empty string count as input files, so neither reaches
    // decode_cmdline_option.
    if (element[0] != '-' || element[1] == '\0') {
      generate_option_input_file(element, record);
      ++i;
      continue;
    }
    i += decode_cmdline_option(argv.subspan(i, argc - i), lang_mask, record);
  }
  prune_options(decoded);
}
