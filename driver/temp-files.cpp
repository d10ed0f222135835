// The registry is read by the interrupt handler, so the queues are plain
// singly linked lists whose head is only replaced once a new entry is fully
// built: a handler running in between sees the old, complete queue.
#include "driver/temp-files.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/input-guard.h"
#include "host/host.h"
#include "options/options.h"
#include "support/support.h"

namespace {

struct delete_queue_entry {
  std::string file_path;
  delete_queue_entry* next_node = nullptr;
};

struct temp_registry {
  // Entries live until the process ends; the queues only point into them.
  std::vector<std::unique_ptr<delete_queue_entry>> entries;
  delete_queue_entry* volatile always_delete_queue = nullptr;
  delete_queue_entry* volatile failure_delete_queue = nullptr;
  // The names each queue holds (filename_key), so that telling whether a
  // name is already queued costs the same with ten thousand temporaries as
  // with one.  Emptied with their queue; the signal handler never reads them.
  std::unordered_set<std::string> always_names;
  std::unordered_set<std::string> failure_names;
};

temp_registry registry;

void push(delete_queue_entry* volatile& queue, const std::string& name) {
  auto entry = std::make_unique<delete_queue_entry>();
  entry->file_path = name;
  entry->next_node = queue;
  delete_queue_entry* node = entry.get();
  registry.entries.push_back(std::move(entry));
  // The node's fields must be in memory before a handler can reach the node.
  std::atomic_signal_fence(std::memory_order_release);
  queue = node;
}

// A queued name can still reach a file the user gave: a spec may mark any
// word for deletion, and another spelling or a link names the same file.
// What the user gave is never ours to delete.
bool deletable(const std::string& filename) {
  return host::is_regular_file(filename) && !is_run_input(filename);
}

// Async-signal-safe: only stat and unlink, on strings built long before.
void remove_quietly(const delete_queue_entry* queue) {
  for (; queue != nullptr; queue = queue->next_node)
    if (deletable(queue->file_path)) host::remove_file(queue->file_path);
}

// How a failed removal is reported: through the diagnostic engine during the
// run (it counts as an error), as plain text on the way out.
enum class report_mode { diagnostic, plain };

void remove_entry(const std::string& filename, report_mode mode) {
  if (!deletable(filename)) return;
  if (host::remove_file(filename) == 0 || !global_options.verbose_flag) return;
  if (mode == report_mode::diagnostic) {
    perror_with_name(filename.c_str());
    return;
  }
  const int saved = errno;
  fnotice(stderr, "%s: %s%s: %s\n", global_dc->progname.c_str(), diagnostic_kind_text[kind_error],
          filename.c_str(), xstrerror(saved).c_str());
}

void remove_queue(const delete_queue_entry* queue, report_mode mode) {
  for (; queue != nullptr; queue = queue->next_node) remove_entry(queue->file_path, mode);
}

bool run_failed() {
  return seen_error() || global_dc->kind_counts[kind_fatal] > 0 || global_dc->kind_counts[kind_internal] > 0;
}

}  // namespace

void record_temp_file(const std::string& filename, bool always_delete, bool fail_delete) {
  if (!always_delete && !fail_delete) return;
  const std::string key = filename_key(filename);
  if (always_delete && registry.always_names.insert(key).second) push(registry.always_delete_queue, filename);
  if (fail_delete && registry.failure_names.insert(key).second) push(registry.failure_delete_queue, filename);
}

void delete_if_ordinary(const std::string& filename) { remove_entry(filename, report_mode::diagnostic); }

void delete_temp_files() {
  remove_queue(registry.always_delete_queue, report_mode::diagnostic);
  registry.always_delete_queue = nullptr;
  registry.always_names.clear();
}

void delete_failure_queue() { remove_queue(registry.failure_delete_queue, report_mode::diagnostic); }

void clear_failure_queue() {
  registry.failure_delete_queue = nullptr;
  registry.failure_names.clear();
}

void delete_temp_files_on_exit() {
  if (run_failed()) {
    remove_queue(registry.failure_delete_queue, report_mode::plain);
    registry.failure_delete_queue = nullptr;
    registry.failure_names.clear();
  }
  remove_queue(registry.always_delete_queue, report_mode::plain);
  registry.always_delete_queue = nullptr;
  registry.always_names.clear();
}

void delete_all_temp_files_quietly() {
  remove_quietly(registry.failure_delete_queue);
  remove_quietly(registry.always_delete_queue);
}

void reset_temp_registry() {
  registry.always_delete_queue = nullptr;
  registry.failure_delete_queue = nullptr;
  registry.entries.clear();
  registry.always_names.clear();
  registry.failure_names.clear();
}
