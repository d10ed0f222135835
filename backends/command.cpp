// The command lines of the compilers underneath: fixed words, target words,
// the translated switches, the output and the inputs.
#include <algorithm>

#include "backends/backend.h"

namespace backends {

namespace {

// The separator goes in only once text holds something, so a single item comes out unchanged and
// an empty list gives "". For example, {"+a", "-b"} with ',' gives "+a,-b".
std::string join(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

// Compares whole words, so "-g" is not found in "-gc" or in a longer word that merely starts with
// it.
bool contains_any(const std::vector<std::string>& words, std::initializer_list<std::string_view> wanted) {
  return std::any_of(words.begin(), words.end(), [&wanted](const std::string& word) {
    return std::find(wanted.begin(), wanted.end(), word) != wanted.end();
  });
}

// The fixed words come first here, before the target words, the reverse of clang_arguments. The
// FPU has no switch of its own on this path: it reaches ldc2 only through the features, joined
// into one -mattr.
std::vector<std::string> ldc2_arguments(const backend_description& backend, const translation& t,
                                        const target_spec& spec) {
  std::vector<std::string> args(backend.fixed_words.begin(), backend.fixed_words.end());
  args.push_back("-mtriple=" + spec.triple);
  if (!spec.cpu.empty()) args.push_back("-mcpu=" + spec.cpu);
  if (!spec.features.empty()) args.push_back("-mattr=" + join(spec.features, ','));
  args.push_back("-float-abi=" + spec.float_abi);
  args.insert(args.end(), t.words.begin(), t.words.end());
  // A DWARF version alone asks for debugging information, as it does of
  // the driver's own compilers.
  const bool dwarf_version = std::any_of(t.words.begin(), t.words.end(), [](const std::string& word) {
    return word.starts_with("--dwarf-version=");
  });
  // So "--dwarf-version=4" alone gains "-g", while next to "-gline-tables-only" it adds nothing
  // and the chosen level stands.
  if (dwarf_version && !contains_any(t.words, {"-g", "-gc", "-gline-tables-only"})) args.emplace_back("-g");
  // A syntax check writes no file, so the output name is dropped in that mode. backend_main looks
  // for this exact "-of=" word when it redirects the output, so the two spellings must stay the
  // same.
  if (t.output && !t.has_mode("syntax-only")) args.push_back("-of=" + *t.output);
  args.insert(args.end(), t.inputs.begin(), t.inputs.end());
  return args;
}

// The FPU goes to clang by name, and spec.features is not read here. The translated switches
// follow the target and fixed words, so where clang lets the last of two switches win, the command
// line's own choice prevails.
std::vector<std::string> clang_arguments(const backend_description& backend, const translation& t,
                                         const target_spec& spec) {
  std::vector<std::string> args;
  args.push_back("--target=" + spec.triple);
  if (!spec.cpu.empty()) args.push_back("-mcpu=" + spec.cpu);
  args.push_back("-mfloat-abi=" + spec.float_abi);
  if (!spec.fpu.empty()) args.push_back("-mfpu=" + spec.fpu);
  // Preprocessing and syntax checking stop before code generation, so neither may be given -S.
  const bool compiles = !t.has_mode("preprocess") && !t.has_mode("syntax-only");
  if (compiles) {
    args.emplace_back("-S");
    // GNU as rejects the .addrsig section clang would otherwise emit.
    args.emplace_back("-fno-addrsig");
  }
  args.insert(args.end(), backend.fixed_words.begin(), backend.fixed_words.end());
  args.insert(args.end(), t.words.begin(), t.words.end());
  if (t.output) {
    args.emplace_back("-o");
    args.push_back(*t.output);
  }
  // clang applies -x only to the inputs after it, so it has to come before them. It also lets "-"
  // work, since standard input has no suffix to tell the language by. An unset or unknown language
  // key falls back to the plain one.
  if (!t.inputs.empty()) {
    std::string_view language = t.language == "preprocessed" ? backend.preprocessed_language
                                : t.language == "assembler"  ? backend.assembler_language
                                                             : backend.language;
    args.emplace_back("-x");
    args.emplace_back(language);
    args.insert(args.end(), t.inputs.begin(), t.inputs.end());
  }
  return args;
}

}  // namespace

std::vector<std::string> compiler_arguments(const backend_description& backend, const translation& t,
                                            const target_spec& spec) {
  return backend.kind == compiler_kind::ldc2 ? ldc2_arguments(backend, t, spec) : clang_arguments(backend, t, spec);
}

}  // namespace backends
