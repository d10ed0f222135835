// Response files: reading argument vectors from text, writing them back, and
// expanding "@file" arguments.  Owns the words read from the driver's own
// response files, which live until the process ends.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The arguments of TEXT, split at white space outside quotes; a backslash
// takes the next character literally.  Null for a null text.
std::optional<std::vector<std::string>> buildargv(const char* text);

// Writes ARGV to FILE, one argument a line, with white space, backslashes and
// quotes escaped so buildargv reads the same arguments back.  0, or 1 when
// FILE is null or a write failed.
int writeargv(const std::vector<std::string>& argv, std::FILE* file);

// A deep copy of the null-ended vector ARGV; null for null.
std::optional<std::vector<std::string>> dupargv(const char* const* argv);

// Replaces every "@file" argument after the first by the arguments in that
// file, in place and nested; a file that cannot be read leaves its argument
// as it is.  ARGV then points at a vector that lives until the process ends.
// True when at least one response file was read.  The 2000th "@" argument
// ends the program with status 1.
bool expandargv(int& argc, char**& argv);

// Frees every word and vector that expandargv kept: for a test or fuzz target
// that expands many times in one process.  Vectors it gave become invalid.
void reset_response_files();

// Writes ARGS to a new temporary response file and gives its path.
// RECORD_FILE, when set, gets the path as soon as the file exists, before
// anything can fail, so it can be registered for deletion.
std::string create_at_file(const std::vector<std::string>& args,
                           const std::function<void(const std::string&)>& record_file);
