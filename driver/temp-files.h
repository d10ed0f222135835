// The temporary-file registry: names to delete when the run ends, and names
// to delete only when the current input's compilation fails.  Owns both queues.
#pragma once

#include <string>

void record_temp_file(const std::string& filename, bool always_delete, bool fail_delete);
// Removes FILENAME if it is a regular file; under -v a failed removal is an error.
void delete_if_ordinary(const std::string& filename);
void delete_temp_files();
void delete_failure_queue();
void clear_failure_queue();

// The exit path (the exit hook, and pfatal_with_name before it exits): a run
// that is ending in failure (an error, a fatal or an internal error) loses
// the failure queue too, then the always queue goes.  Removal failures under
// -v are written as plain text: the diagnostic engine may be the one ending
// the process, and nothing here may exit again.
void delete_temp_files_on_exit();

// Deletes both queues, the failure queue first, without reporting anything;
// safe inside a signal handler.
void delete_all_temp_files_quietly();

// Starts the registry afresh (for tests).
void reset_temp_registry();
