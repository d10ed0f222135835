// The spec texts the interpreter walks, each kept once for the run in a copy
// that never changes, with where every group body in it ends.  Owns the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where a group body that begins just after a ':' ends.
struct group_body_end {
  std::size_t end = 0;     // offset of the ';' or '}' that ends it
  bool has_subst = false;  // a %* at the body's own level
};

// One term of a conditional group as its text spells it.  Positions count
// from the group's start, just after its '{', so they hold in every view of
// the text that holds the group.
struct group_term {
  std::uint32_t function_at = 0;  // a %: condition's call, when `function`
  std::uint32_t atom_at = 0;
  std::uint32_t atom_length = 0;
  std::uint32_t op_at = 0;  // the operator that ends the term
  // After ':', the body from op_at + 1:
  std::uint32_t body_end = 0;     // the ';' or '}' that ends it
  std::uint32_t body_length = 0;  // without its trailing blanks
  char op = '\0';  // the operator itself
  bool negated = false;
  bool function = false;
  bool suffix = false;
  bool spectype = false;
  bool starred = false;
  bool otherwise = false;  // the empty atom that ends an N-way choice
  bool has_subst = false;  // a %* at the body's own level
};

// Where a group read before keeps its terms, up to the one its '}' ends; a
// group is never without terms once read.
struct group_shape {
  std::uint32_t first_term = 0;
  std::uint32_t n_terms = 0;
  std::uint32_t close = 0;  // the '}', from the group's start
  bool switches_only = false;  // every term tests switches, nothing else
  // The switch generation under which the group last gave nothing and
  // expanded no body; 0 for none.
  std::uint64_t quiet_generation = 0;
};

// One unchanging spec text.  A redefinition of a spec makes another text;
// this one stays as it is, so an offset in it names one place for the run.
class spec_text {
 public:
  explicit spec_text(std::string text) : text_(std::move(text)) {}

  std::string_view view() const { return text_; }

  // A text is indexed and its groups kept only from its second expansion
  // on: a run that expands a text once (one input, the link command) is
  // better off reading it as it goes.
  void note_expansion() { ++expansions_; }
  bool warm() const { return expansions_ >= 2; }
  // Whether PART is a view into this text.
  bool contains(std::string_view part) const {
    std::less_equal<const char*> at_or_before;
    return at_or_before(text_.data(), part.data()) &&
           at_or_before(part.data() + part.size(), text_.data() + text_.size());
  }
  // The end of the body that begins at BODY, just after a ':': the first
  // ';' or '}' at the body's own level, which is what a body scan from
  // there finds.  Nothing when the text ends first.  Every body of the text
  // is found in one pass, the first time one is asked for.
  std::optional<group_body_end> body_end(std::size_t body);

  // The shape of the group that begins at START, when it was read before.
  group_shape* group_at(std::size_t start) {
    if (!indexed_) index_text();
    if (start >= group_slots_.size() || group_slots_[start] == 0) return nullptr;
    group_shape& shape = group_shapes_[group_slots_[start] - 1];
    return shape.n_terms == 0 ? nullptr : &shape;
  }
  const group_term& term(std::size_t index) const { return terms_[index]; }

  // A group being read for the first time collects its terms here; groups
  // inside its bodies are read meanwhile, above them.  keep_group makes the
  // terms from MARK on the group at START; drop_terms forgets them.
  std::size_t reading_mark() const { return reading_.size(); }
  void add_read_term(const group_term& term) { reading_.push_back(term); }
  void keep_group(std::size_t start, std::size_t mark, std::size_t close);
  void drop_terms(std::size_t mark) { reading_.resize(mark); }

 private:
  struct colon_entry {
    std::size_t colon;
    std::size_t end;  // npos: the text ends first
    bool has_subst;
  };
  static constexpr std::size_t npos = std::string_view::npos;
  void index_text();
  // Where the group that begins at START is noted, or npos.
  std::size_t group_slot(std::size_t start);

  std::string text_;
  unsigned expansions_ = 0;
  bool indexed_ = false;
  std::vector<colon_entry> colons_;           // in text order
  // For each place just after a "%{" or "%W{": 1 + its entry in
  // group_shapes_, which has no terms until the group is read; 0 elsewhere.
  std::vector<std::uint32_t> group_slots_;
  std::vector<group_shape> group_shapes_;
  std::vector<group_term> terms_;            // of the groups read, each group's together
  std::vector<group_term> reading_;
};

// The unchanging copy of TEXT: one for each distinct content.
spec_text& stable_spec_text(std::string_view text);

// Forgets every text (for tests; nothing may be walking one).
void reset_spec_texts();
// Counts the resets: a copy kept from before the last one is gone.
std::uint64_t spec_texts_generation();

// The pool behind stable_spec_text.
struct spec_text_pool {
  std::deque<spec_text> texts;
  std::unordered_map<std::string_view, spec_text*> by_content;  // keys view the pool's own copies
  // The copy last found for a caller's text at that address: the texts of
  // the store and the compilers table stay where they are, so most look-ups
  // end here with one comparison instead of hashing the whole text.
  std::unordered_map<const char*, spec_text*> by_address;
};

extern spec_text_pool spec_texts;
