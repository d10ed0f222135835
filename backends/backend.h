// The back ends: programs under the compiler-proper names (brekd over ldc2,
// brek over clang, brekplus over clang++) that take the command line a
// compiler row writes, turn it into the real compiler's with the switch
// and target tables, run it and hand its status back.  Owns no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backends/switch-table.h"
#include "backends/target.h"

namespace backends {

enum class compiler_kind : unsigned char { ldc2, clang };

// One back end.
struct backend_description {
  std::string_view name;      // the compiler-proper name, as in messages
  std::string_view compiler;  // the program underneath, looked for along PATH
  std::string_view variable;  // the environment variable that may name it instead
  compiler_kind kind;
  // clang only: the language of plain inputs, of preprocessed ones and of
  // assembler with preprocessor directives (the -x words).
  std::string_view language;
  std::string_view preprocessed_language;
  std::string_view assembler_language;
  std::vector<std::string_view> fixed_words;  // always passed, after the target words
};

const backend_description& brekd_backend();
const backend_description& brek_backend();
const backend_description& brekplus_backend();

std::span<const switch_row> switch_table(const backend_description& backend);

// The arguments (after the program word) the compiler underneath gets for
// T and the target SPEC.
std::vector<std::string> compiler_arguments(const backend_description& backend, const translation& t,
                                            const target_spec& spec);

// The whole program: reports in the system's message form, runs the
// compiler and gives its exit status.
int backend_main(const backend_description& backend, int argc, char** argv);

}  // namespace backends
