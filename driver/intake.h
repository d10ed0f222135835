// Command-line intake: turns the decoded options into saved switches, input
// files, the tool option lists and the driver's mode flags.  Owns `intake`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct compiler_entry;
struct cl_decoded_option;
struct cl_option_handlers;

// Spec-matching state bits of a saved switch.
enum : int {
  st_live = 0x01,
  st_rejected = 0x02,
  st_suppressed = 0x04,
  st_suppressed_sticky = 0x08,
  st_keep_in_collect = 0x10,
};

// One saved switch: its text without the leading '-', and its separate
// argument words.
struct switch_record {
  std::string text;
  std::vector<std::string> arg_words;  // empty when the switch has none
  int state = 0;
  bool recognised = false;
  bool accepted = false;
  bool marked = false;

  // Live for the specs: matched, not overridden, not permanently removed.
  bool live() const { return (state & st_live) && !(state & (st_rejected | st_suppressed_sticky)); }
};

// One input: a file name or a word that only goes to the linker.
struct infile {
  std::string file_name;
  const char* lang = nullptr;  // -x language in force, "*" for linker words
  const compiler_entry* compiler = nullptr;
  bool is_compiled = false;
  bool is_preprocessed = false;
};

enum save_temps_kind { save_temps_off = 0, keep_in_cwd = 1, keep_beside_object = 2 };

// Everything intake fills once and the rest of the run reads.
struct intake_state {
  std::vector<switch_record> switches;
  std::vector<infile> infiles;

  bool have_c = false;
  bool have_o = false;
  const char* spec_lang = nullptr;
  int last_language_n_infiles = -1;
  int save_temps_flag = save_temps_off;
  std::string save_temps_prefix;  // empty when there is none
  bool has_save_temps_prefix = false;
  std::vector<std::string> user_specs;
  std::vector<std::string> preprocessor_options;
  std::vector<std::string> assembler_options;
  std::vector<std::string> linker_options;
  const char* use_ld = nullptr;
  std::FILE* report_times_to_file = nullptr;
  bool print_help_list = false;
  bool print_version = false;
  int print_subprocess_help = 0;
  int verbose_only_flag = 0;
  int compare_debug = 0;
  std::string compare_debug_opt;  // empty when there is none
  bool compare_debug_second = false;
  int added_libraries = 0;
};

extern intake_state intake;

inline std::size_t n_switches() { return intake.switches.size(); }
inline std::size_t n_infiles() { return intake.infiles.size(); }

// Appends a switch: TEXT is the option with its leading '-'.
void save_switch(const std::string& opt, const std::vector<std::string>& args, bool accepted, bool recognised);
void add_infile(const std::string& name, const char* lang);

// The driver's handler set: its own handler, the common and target ones, and
// the callbacks that save unknown and other-language options as switches.
void set_option_handlers(cl_option_handlers* handlers);

// Turns the decoded options into switches, inputs and mode flags.
void process_command(std::vector<cl_decoded_option>& decoded);
