// The host-independent front of the launcher: pipe plumbing, the pipeline's
// bookkeeping and the collection of statuses.  Everything that differs
// between hosts is behind the back end's operation table.
#include "exec/pex.h"

#include <cerrno>

namespace {

// Waits for every child not yet waited for, in start order.  Statuses (and
// times, when the launcher records them) are kept, so a second call reads
// them again without waiting.
bool collect(pex_pipeline& px) {
  if (px.collected) return !px.wait_failed;
  const std::size_t count = px.child_handles.size();
  px.statuses.resize(count, 0);
  const bool timing = (px.launch_flags & launch_record_times) != 0;
  if (timing) px.times.resize(count);
  for (std::size_t i = static_cast<std::size_t>(px.waited_count); i < count; ++i) {
    host::process_failure failure;
    if (px.backend->wait(px.child_handles[i], px.statuses[i], timing ? &px.times[i] : nullptr, failure) != 0)
      px.wait_failed = true;
    ++px.waited_count;
  }
  px.collected = true;
  return !px.wait_failed;
}

}  // namespace

std::unique_ptr<pex_pipeline> pex_init(int flags, std::string program_label, std::string temp_base,
                                       const host::process_backend* backend) {
  auto px = std::make_unique<pex_pipeline>();
  px->launch_flags = flags;
  px->program_label = std::move(program_label);
  px->temp_base = std::move(temp_base);
  px->backend = backend != nullptr ? backend : &host::process_funcs();
  return px;
}

const char* pex_run(pex_pipeline& px, int flags, const std::string& executable, const std::vector<std::string>& argv,
                    int& error_number) {
  const int in = px.next_input;
  if (in < 0) {
    error_number = 0;
    return "pipeline already complete";
  }

  int out;
  if (flags & run_last) {
    out = 1;
    px.next_input = -1;
  } else {
    int fds[2];
    if (px.backend->pipe(fds, false) != 0) {
      error_number = errno;
      return "pipe";
    }
    out = fds[1];
    px.next_input = fds[0];
  }
  const int err = 2;

  host::process_failure failure;
  host::child_handle child =
      px.backend->exec_child(flags, executable, argv, in, out, err, px.next_input, failure);
  if (child < 0) {
    if (in != 0) px.backend->close(in);
    if (out != 1) px.backend->close(out);
    error_number = failure.error_number;
    return failure.message;
  }
  px.child_handles.push_back(child);
  // A program started after statuses were read has none yet.
  px.collected = false;
  return nullptr;
}

int pex_get_status(pex_pipeline& px, std::span<int> statuses) {
  bool ok = collect(px);
  for (std::size_t i = 0; i < statuses.size(); ++i) statuses[i] = i < px.statuses.size() ? px.statuses[i] : 0;
  return ok ? 1 : 0;
}

int pex_get_times(pex_pipeline& px, std::span<child_times> times) {
  if ((px.launch_flags & launch_record_times) == 0) return 0;
  bool ok = collect(px);
  for (std::size_t i = 0; i < times.size(); ++i) times[i] = i < px.times.size() ? px.times[i] : child_times{};
  return ok ? 1 : 0;
}

void pex_free(std::unique_ptr<pex_pipeline> px) {
  if (px == nullptr) return;
  collect(*px);
  if (px->next_input > 0) px->backend->close(px->next_input);
}
