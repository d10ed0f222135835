// D language driver: a user who links D code names neither the D runtime nor
// the C++, math, thread and real-time libraries it needs; they are added here,
// after the typed options, so that the linker sees them after every object.
#include "driver/d-spec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "driver/spec-trace.h"
#include "options/options.h"
#include "options/opts.h"
#include "support/support.h"

namespace {

// What the scan learnt about one decoded option.
enum option_flag : std::uint16_t {
  is_d_source = 0x02,
  names_math = 0x04,
  names_thread = 0x08,
  names_time = 0x10,
  names_cxx = 0x20,
  names_c = 0x40,
  is_dropped = 0x100,
};

// The libraries whose first mention by the user moves behind the runtime,
// in the order they are put back.
constexpr std::array<std::uint16_t, 5> moved_libraries{names_cxx, names_math, names_thread, names_time, names_c};

// Values of scan_state::runtime_mode.
enum : int { no_link = -1, undecided = 0, link_runtime = 1, link_runtime_static = 2 };

// The most options a rebuild adds beyond the kept ones: -fonly= and its
// input, -o, the runtime with its static wrap, and four companion libraries.
constexpr std::size_t max_generated = 2 + 1 + 3 + 4;

struct scan_state {
  int runtime_mode = undecided;
  bool use_default_runtime = true;
  bool must_rebuild = false;
  const char* named_runtime = nullptr;
  const char* named_debug_runtime = nullptr;
  bool debug_requested = false;
  bool output_named = false;
  bool whole_static = false;
  bool want_cxx_lib = false;
  bool want_math_lib = true;
  bool want_thread_lib = true;
  bool want_time_lib = true;
  const char* first_d_source = nullptr;
  // The module -fonly= selects, always ending in ".d"; null without -fonly=.
  const char* single_module = nullptr;
  // The generated -o is only sound for an object: -c given, and nothing
  // that turns the output into assembler, preprocessed text or no file.
  bool compile_only = false;
  bool not_an_object = false;
};

std::uint16_t scan_library(std::string_view name, scan_state& st) {
  if (name == "stdc++") {
    st.want_cxx_lib = false;
    return names_cxx;
  }
  if (name == "m") {
    st.want_math_lib = false;
    return names_math;
  }
  if (name == "pthread") {
    st.want_thread_lib = false;
    return names_thread;
  }
  if (name == "rt") {
    st.want_time_lib = false;
    return names_time;
  }
  if (name == "c") return names_c;
  // Any other library means a link of something, so the runtime goes too.
  if (st.runtime_mode == undecided) st.runtime_mode = link_runtime;
  return 0;
}

std::uint16_t scan_input(const char* file, scan_state& st) {
  const std::string_view name = file;
  // Standard input ("-") and other one-character names decide nothing.
  if (name.size() < 2) return 0;
  std::uint16_t flags = 0;
  if (name.size() > 2 && name.ends_with(".d")) {
    flags = is_d_source;
    if (st.first_d_source == nullptr) st.first_d_source = file;
  }
  // An interface file alone is no reason to link the runtime.
  if (st.runtime_mode == undecided && !name.ends_with(".di")) st.runtime_mode = link_runtime;
  if (name.ends_with(".cc") || name.ends_with(".cpp") || name.ends_with(".c++")) st.want_cxx_lib = true;
  return flags;
}

std::uint16_t scan_option(const cl_decoded_option& option, scan_state& st) {
  const char* arg = option.argument;
  switch (option.option_index) {
    case input_file_index:
      return scan_input(arg, st);

    case OPT_c:
      st.compile_only = true;
      st.runtime_mode = no_link;
      return 0;

    case OPT_S:
    case OPT_E:
    case OPT_M:
    case OPT_MM:
    case OPT_fsyntax_only:
      st.not_an_object = true;
      st.runtime_mode = no_link;
      return 0;

    case OPT_nostdlib:
    case OPT_nodefaultlibs:
      st.runtime_mode = no_link;
      return 0;

    case OPT_static_libphobos:
      if (st.runtime_mode >= 0) st.runtime_mode = link_runtime_static;
      // Dropped options must never reach the switch list, where nothing
      // would accept them, even when no library is to be added.
      st.must_rebuild = true;
      return is_dropped;

    case OPT_nophoboslib:
      st.must_rebuild = true;
      st.use_default_runtime = false;
      return is_dropped;

    case OPT_defaultlib_eq:
      st.must_rebuild = true;
      st.use_default_runtime = false;
      if (arg == nullptr)
        error("missing argument to 'defaultlib=' option");
      else
        st.named_runtime = opts_obstack.save(arg);
      return is_dropped;

    case OPT_debuglib_eq:
      st.must_rebuild = true;
      st.use_default_runtime = false;
      if (arg == nullptr)
        error("missing argument to 'debuglib=' option");
      else
        st.named_debug_runtime = opts_obstack.save(arg);
      return is_dropped;

    case OPT_g:
      st.debug_requested = true;
      return 0;

    case OPT_x:
      if (st.runtime_mode == undecided && arg != nullptr && std::string_view(arg) == "d")
        st.runtime_mode = link_runtime;
      return 0;

    case OPT_Wl_comma:
    case OPT_Xlinker:
      if (st.runtime_mode == undecided) st.runtime_mode = link_runtime;
      return 0;

    case OPT_l:
      // Without its argument the option is an error reported at dispatch.
      return arg != nullptr ? scan_library(arg, st) : 0;

    case OPT_o:
      st.output_named = true;
      return 0;

    case OPT_static:
      st.whole_static = true;
      return 0;

    case OPT_fonly_eq: {
      // Without its argument the option stays, so that dispatch reports it
      // as missing; taking it would make an input with an empty name.
      if (arg == nullptr) return 0;
      const std::string_view module = arg;
      st.single_module = module.ends_with(".d") ? arg : opts_concat({module, ".d"});
      return is_dropped;
    }

    default:
      return 0;
  }
}

// "dir/app.d" gives "app.o"; null when the base name is nothing but ".d".
const char* object_name_for(const char* source) {
  const std::string_view base = lbasename(source);
  if (base.size() <= 2 || !base.ends_with(".d")) return nullptr;
  return opts_concat({base.substr(0, base.size() - 2), ".o"});
}

std::size_t moved_slot(std::uint16_t flags) {
  for (std::size_t slot = 0; slot < moved_libraries.size(); ++slot)
    if ((flags & moved_libraries[slot]) != 0) return slot;
  return moved_libraries.size();
}

}  // namespace

void lang_specific_driver(std::vector<cl_decoded_option>& decoded, int& added_libraries) {
  if (decoded.empty()) return;

  scan_state st;
  std::vector<std::uint16_t> flags(decoded.size(), 0);
  for (std::size_t i = 1; i < decoded.size(); ++i) flags[i] = scan_option(decoded[i], st);

  if (!st.must_rebuild && st.runtime_mode <= 0 && st.single_module == nullptr) return;

  const bool linking = st.runtime_mode > 0;
  std::vector<cl_decoded_option> rebuilt;
  rebuilt.reserve(decoded.size() + max_generated);
  rebuilt.push_back(decoded[0]);

  // Indices of the user's first mention of each moved library; 0 is the
  // program name, so it means none.
  std::array<std::size_t, moved_libraries.size()> moved{};
  // The inputs left to compile, and the last of them when it is a D source:
  // the generated -o must name the one object of a single D source.
  std::size_t inputs_kept = 0;
  const char* lone_d_source = nullptr;

  for (std::size_t i = 1; i < decoded.size(); ++i) {
    const std::uint16_t f = flags[i];
    if ((f & is_dropped) != 0) {
      if (spec_trace_enabled) spec_trace_dropped(decoded[i]);
      continue;
    }
    if (st.single_module != nullptr && (f & is_d_source) != 0) continue;
    if (linking) {
      const std::size_t slot = moved_slot(f);
      if (slot < moved.size() && moved[slot] == 0) {
        moved[slot] = i;
        continue;
      }
    }
    if (decoded[i].option_index == input_file_index) {
      ++inputs_kept;
      lone_d_source = (f & is_d_source) != 0 ? decoded[i].argument : nullptr;
    }
    rebuilt.push_back(decoded[i]);
  }

  int counted = 0;
  auto generate = [&](unsigned index, const char* arg) {
    generate_option(index, arg, 1, class_driver, rebuilt.emplace_back());
  };
  auto generate_library = [&](const char* name) {
    generate(OPT_l, name);
    ++counted;
  };

  if (st.single_module != nullptr) {
    generate(OPT_fonly_eq, st.single_module);
    generate_option_input_file(st.single_module, rebuilt.emplace_back());
    ++inputs_kept;
    lone_d_source = st.single_module;
  }

  // The object of one D source compiled with -c, named in the current
  // directory.  Anywhere else an -o would put assembler or preprocessed
  // text under an object's name, name a linked program like an object, or
  // make several sources one object, so none is made.
  if (st.runtime_mode < 0 && st.first_d_source != nullptr && !st.output_named && st.compile_only &&
      !st.not_an_object && inputs_kept == 1 && lone_d_source != nullptr) {
    if (const char* object = object_name_for(lone_d_source)) generate(OPT_o, object);
  }

  if (linking && st.use_default_runtime) {
    const bool wrap = st.runtime_mode == link_runtime_static && !st.whole_static;
    // The wrap words are linker inputs like the libraries, so they count
    // too: without that, a command line of nothing but -static-libphobos
    // would pass the "no input files" check and link nothing.
    if (wrap) {
      generate(OPT_Wl_comma, "-Bstatic");
      ++counted;
    }
    generate_library("orvium2");
    if (wrap) {
      generate(OPT_Wl_comma, "-Bdynamic");
      ++counted;
    }
  } else if (st.debug_requested && st.named_debug_runtime != nullptr) {
    generate_library(st.named_debug_runtime);
  } else if (st.named_runtime != nullptr) {
    generate_library(st.named_runtime);
  }

  const std::array<std::pair<bool, const char*>, 4> companions{{
      {st.want_cxx_lib, "stdc++"},
      {st.want_math_lib, "m"},
      {st.want_thread_lib, "pthread"},
      {st.want_time_lib, "rt"},
  }};
  for (std::size_t slot = 0; slot < companions.size(); ++slot) {
    if (moved[slot] != 0)
      rebuilt.push_back(decoded[moved[slot]]);
    else if (linking && companions[slot].first)
      generate_library(companions[slot].second);
  }
  // The C library is only ever moved, never added.
  if (const std::size_t c = moved[moved_libraries.size() - 1]; c != 0) rebuilt.push_back(decoded[c]);

  decoded.swap(rebuilt);
  added_libraries = counted;
}

int lang_specific_pre_link() { return 0; }
