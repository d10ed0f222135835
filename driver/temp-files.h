// The temporary-file registry: names to delete when the run ends, and names
// to delete only when the current input's compilation fails.
#pragma once

#include <string>

void record_temp_file(const std::string& filename, bool always_delete, bool fail_delete);
// Removes FILENAME if it is a regular file; under -v a failed removal is an error.
void delete_if_ordinary(const std::string& filename);
void delete_temp_files();
void delete_failure_queue();
void clear_failure_queue();

// Whether removal failures are reported (set by -v).
void set_temp_file_reporting(bool verbose);

// Deletes both queues without reporting anything; safe inside a signal handler.
void delete_all_temp_files_quietly();

// Starts the registry afresh (for tests).
void reset_temp_registry();
