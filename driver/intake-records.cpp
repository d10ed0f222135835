// The records intake fills: saved switches and input files.
#include "driver/intake.h"

// Holds the global intake record and appends to it in call order; save_switch strips the leading
// character of the option, so "-o" is stored as "o".
intake_state intake;

void save_switch(const std::string& opt, const std::vector<std::string>& args, bool accepted, bool recognised) {
  switch_record sw;
  sw.text = opt.empty() ? std::string() : opt.substr(1);
  sw.arg_words = args;
  sw.accepted = accepted;
  sw.recognised = recognised;
  intake.switches.push_back(std::move(sw));
}

void add_infile(const std::string& name, const char* lang) {
  infile input;
  input.file_name = name;
  input.lang = lang;
  intake.infiles.push_back(std::move(input));
}
