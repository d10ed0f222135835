// The guard over the user's input files: no output of the run may be written
// onto one and no clean-up may delete one.  Owns the inputs' file identities,
// taken once before any child runs.
#pragma once

#include <string>
#include <vector>

// Takes the identity of every input that is a regular file (linker words and
// standard input have none).  Called before the first child runs.
void record_run_inputs();

// The input, as the user named it, that NAME is the same file as; null when
// NAME is none of them.
const std::string* run_input_named_by(const std::string& name);

// Whether PATH is one of the inputs.  Reads only what record_run_inputs
// built, so the signal handler that deletes temporary files may call it.
bool is_run_input(const std::string& path);

// Ends the run with a fatal error when OUTPUT is the same file as an input.
void check_output_file(const std::string& output);

// The -o files of the command line, before any child runs.
void check_command_line_outputs();

// The files one command is told to write: the word after each of the output
// options in WORDS.
void check_command_outputs(const std::vector<std::string>& words);

// Forgets the inputs (for tests).
void reset_run_inputs();
