// The registry is read by the interrupt handler, so the queues are plain
// singly linked lists whose head is only replaced once a new entry is fully
// built: a handler running in between sees the old, complete queue.
#include "driver/temp-files.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "host/host.h"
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
  bool report_failures = false;
};

temp_registry registry;

bool queue_holds(const delete_queue_entry* queue, const std::string& name) {
  for (; queue != nullptr; queue = queue->next_node)
    if (filename_cmp(queue->file_path.c_str(), name.c_str()) == 0) return true;
  return false;
}

void push(delete_queue_entry* volatile& queue, const std::string& name) {
  auto entry = std::make_unique<delete_queue_entry>();
  entry->file_path = name;
  entry->next_node = queue;
  queue = entry.get();
  registry.entries.push_back(std::move(entry));
}

// Async-signal-safe: only stat and unlink.
void remove_quietly(const delete_queue_entry* queue) {
  for (; queue != nullptr; queue = queue->next_node)
    if (host::is_regular_file(queue->file_path)) host::remove_file(queue->file_path);
}

}  // namespace

void record_temp_file(const std::string& filename, bool always_delete, bool fail_delete) {
  if (always_delete && !queue_holds(registry.always_delete_queue, filename))
    push(registry.always_delete_queue, filename);
  if (fail_delete && !queue_holds(registry.failure_delete_queue, filename))
    push(registry.failure_delete_queue, filename);
}

void delete_if_ordinary(const std::string& filename) {
  if (!host::is_regular_file(filename)) return;
  if (host::remove_file(filename) != 0 && registry.report_failures) perror_with_name(filename.c_str());
}

void delete_temp_files() {
  for (const delete_queue_entry* e = registry.always_delete_queue; e != nullptr; e = e->next_node)
    delete_if_ordinary(e->file_path);
  registry.always_delete_queue = nullptr;
}

void delete_failure_queue() {
  for (const delete_queue_entry* e = registry.failure_delete_queue; e != nullptr; e = e->next_node)
    delete_if_ordinary(e->file_path);
}

void clear_failure_queue() { registry.failure_delete_queue = nullptr; }

void set_temp_file_reporting(bool verbose) { registry.report_failures = verbose; }

void delete_all_temp_files_quietly() {
  remove_quietly(registry.failure_delete_queue);
  remove_quietly(registry.always_delete_queue);
}

void reset_temp_registry() {
  registry.always_delete_queue = nullptr;
  registry.failure_delete_queue = nullptr;
  registry.entries.clear();
  registry.report_failures = false;
}
