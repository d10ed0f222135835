// A spec is expanded again for every input, and a group body again for
// every level of groups around it; finding where each body ends by scanning
// it each time made an input cost as much as the depth of its specs times
// their length.  The texts are fixed once read, so the ends are found once,
// in one pass over each text, and kept with an unchanging copy of it.
#include "driver/spec-texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

spec_text_pool spec_texts;

namespace {

// The address memo only saves hashing; callers whose texts live in fresh
// buffers each time (a spec function's argument text) would otherwise grow
// it without end.
constexpr std::size_t max_remembered_addresses = 4096;

}  // namespace

namespace {

// The characters the one pass over a text stops at; every other character
// is skipped without a second look.
constexpr std::array<bool, 256> stops_of_the_pass = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("{};:%")) stops[c] = true;
  return stops;
}();

}  // namespace

// A body that begins after the ':' at depth D (counting every '{' and '}'
// before it) ends at the first ';' or '}' at depth D.  Every body still
// open at that depth ends at the same character, so the open ones form
// runs of one depth, innermost last, and each character is looked at once.
// The same pass notes where groups can begin: after "%{" and "%W{".
void spec_text::index_text() {
  indexed_ = true;
  group_slots_.assign(text_.size() + 1, 0);
  struct open_run {
    long depth;
    std::size_t begin;       // its first entry in `open`
    std::size_t subst_upto;  // entries before this one have seen a %* at their level
  };
  std::vector<std::size_t> open;  // indices into colons_
  std::vector<open_run> runs;
  long depth = 0;
  auto end_run_at = [&](std::size_t at) {
    if (runs.empty() || runs.back().depth != depth) return;
    const open_run& run = runs.back();
    for (std::size_t i = run.begin; i < open.size(); ++i) {
      colon_entry& entry = colons_[open[i]];
      entry.end = at;
      entry.has_subst = i < run.subst_upto;
    }
    open.resize(run.begin);
    runs.pop_back();
  };

  const std::string_view text = text_;
  const std::size_t size = text.size();
  for (std::size_t at = 0; at < size; ++at) {
    while (!stops_of_the_pass[static_cast<unsigned char>(text[at])])
      if (++at == size) return;
    switch (text[at]) {
      case '{':
        ++depth;
        if (at > 0 && (text[at - 1] == '%' || (at > 1 && text[at - 1] == 'W' && text[at - 2] == '%'))) {
          group_shapes_.emplace_back();
          group_slots_[at + 1] = static_cast<std::uint32_t>(group_shapes_.size());
        }
        break;
      case '}':
        end_run_at(at);
        --depth;
        break;
      case ';':
        end_run_at(at);
        break;
      case ':':
        if (runs.empty() || runs.back().depth != depth) runs.push_back({depth, open.size(), open.size()});
        open.push_back(colons_.size());
        colons_.push_back({at, std::string_view::npos, false});
        break;
      default:  // '%'
        if (at + 1 < size && text[at + 1] == '*' && !runs.empty() && runs.back().depth == depth)
          runs.back().subst_upto = open.size();
        break;
    }
  }
}

std::optional<group_body_end> spec_text::body_end(std::size_t body) {
  if (body == 0) return std::nullopt;
  if (!indexed_) index_text();
  auto it = std::lower_bound(colons_.begin(), colons_.end(), body - 1,
                             [](const colon_entry& entry, std::size_t colon) { return entry.colon < colon; });
  if (it == colons_.end() || it->colon != body - 1 || it->end == std::string_view::npos) return std::nullopt;
  return group_body_end{it->end, it->has_subst};
}

std::size_t spec_text::group_slot(std::size_t start) {
  if (!indexed_) index_text();
  if (start >= group_slots_.size() || group_slots_[start] == 0) return npos;
  return group_slots_[start] - 1;
}

void spec_text::keep_group(std::size_t start, std::size_t mark, std::size_t close) {
  std::size_t slot = group_slot(start);
  // The same group read again inside itself (a spec naming itself) is
  // kept once.
  if (slot != npos && group_shapes_[slot].n_terms == 0 && reading_.size() > mark) {
    group_shape& shape = group_shapes_[slot];
    shape.first_term = static_cast<std::uint32_t>(terms_.size());
    shape.n_terms = static_cast<std::uint32_t>(reading_.size() - mark);
    shape.close = static_cast<std::uint32_t>(close);
    shape.switches_only = std::none_of(reading_.begin() + static_cast<std::ptrdiff_t>(mark), reading_.end(),
                                       [](const group_term& term) { return term.function || term.suffix || term.spectype; });
    terms_.insert(terms_.end(), reading_.begin() + static_cast<std::ptrdiff_t>(mark), reading_.end());
  }
  reading_.resize(mark);
}

spec_text& stable_spec_text(std::string_view text) {
  spec_text_pool& pool = spec_texts;
  auto known = pool.by_address.find(text.data());
  if (known != pool.by_address.end() && known->second->view() == text) return *known->second;

  spec_text* found;
  auto same = pool.by_content.find(text);
  if (same != pool.by_content.end()) {
    found = same->second;
  } else {
    found = &pool.texts.emplace_back(std::string(text));
    pool.by_content.emplace(found->view(), found);
  }
  if (pool.by_address.size() >= max_remembered_addresses) pool.by_address.clear();
  pool.by_address[text.data()] = found;
  return *found;
}

namespace {
std::uint64_t texts_generation = 0;
}  // namespace

void reset_spec_texts() {
  spec_texts = spec_text_pool{};
  ++texts_generation;
}

std::uint64_t spec_texts_generation() { return texts_generation; }
