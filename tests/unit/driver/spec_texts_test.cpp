// What the interpreter keeps of a spec text across expansions: the ends of
// its group bodies, found in one pass, and the terms of each group as first
// read.  Either must give exactly what reading the text afresh gives.
#include "spec_fixture.h"

#include <random>

#include "driver/spec-texts.h"

namespace {

// The body scan of a group, as the interpreter does it on text it has not
// seen: from just after ':' to the first ';' or '}' at the body's level.
std::optional<group_body_end> scan_body(std::string_view text, std::size_t body) {
  int level = 1;
  bool subst = false;
  for (std::size_t pos = body; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '{') {
      ++level;
    } else if (c == '}') {
      if (--level == 0) return group_body_end{pos, subst};
    } else if (c == ';' && level == 1) {
      return group_body_end{pos, subst};
    } else if (c == '%' && pos + 1 < text.size() && text[pos + 1] == '*' && level == 1) {
      subst = true;
    }
  }
  return std::nullopt;
}

void expect_body_ends_as_scanned(std::string_view text) {
  spec_text& stable = stable_spec_text(text);
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    std::optional<group_body_end> expected = scan_body(text, colon + 1);
    std::optional<group_body_end> found = stable.body_end(colon + 1);
    ASSERT_EQ(found.has_value(), expected.has_value()) << text << " at " << colon;
    if (!expected) continue;
    EXPECT_EQ(found->end, expected->end) << text << " at " << colon;
    EXPECT_EQ(found->has_subst, expected->has_subst) << text << " at " << colon;
  }
}

// A function whose answer changes with every call: a group read before
// must still call it each time.
int calls = 0;
std::optional<std::string> count(std::span<const std::string>) { return std::to_string(++calls); }
std::optional<std::string> nothing(std::span<const std::string>) { return std::nullopt; }
const spec_function_entry test_functions[] = {{"count", count}, {"nothing", nothing}};

class SpecTexts : public SpecTest {
 protected:
  // The state of a new run, the working directory kept.
  static void fresh_run() {
    delete_temp_files();
    reset_temp_registry();
    reset_spec_state();
    reset_spec_store();
    intake = intake_state{};
    set_extra_spec_functions(test_functions);
    calls = 0;
  }
};

TEST_F(SpecTexts, BodyEndsAreWhereABodyScanEnds) {
  for (const char* text : {
           "%{a:x}", "%{a:x;b:y;:z}", "%{a:%{b:c;d:e}f;g:h}", "%{a*:%*}", "%{a*:%{b:%*}%*}", "%{a*:%{b*:%*}}",
           "%{a:x%%*y}", "}%{a:x}", "%{a:x}}}:y;z}", "%{a:unterminated", ":;", "%{a:%*;b*:%*}", "%{a:x:y;z}",
           "%{a:{}}", "%{a:{;}}", "%{a:%{b:x}", "%{a:x};", "%*", "%{a:x%}}", "%{a:x%", "%{a:x%*"}) {
    expect_body_ends_as_scanned(text);
  }
  // The built-in texts, every spec of the store and every row.
  init_spec();
  init_compilers();
  for (const spec_entry* entry = first_spec(); entry != nullptr; entry = entry->next)
    expect_body_ends_as_scanned(entry->text());
  for (int i = 0; i < n_compilers(); ++i)
    if (spec_store.compilers[static_cast<std::size_t>(i)].command_spec != nullptr)
      expect_body_ends_as_scanned(spec_store.compilers[static_cast<std::size_t>(i)].command_spec);
  expect_body_ends_as_scanned(spec_store.link_command_spec);
}

TEST_F(SpecTexts, BodyEndsOfRandomTexts) {
  std::mt19937 random(13);
  const std::string_view alphabet = "{}:;%*a ";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += alphabet[pick(random)];
    expect_body_ends_as_scanned(text);
  }
}

TEST_F(SpecTexts, OneCopyForEachContentThatNeverChanges) {
  std::string first = "%{a:x}";
  spec_text& kept = stable_spec_text(first);
  EXPECT_EQ(&stable_spec_text(std::string("%{a:x}")), &kept);
  first = "%{b:y}";  // a redefinition in the same place
  spec_text& other = stable_spec_text(first);
  EXPECT_NE(&other, &kept);
  EXPECT_EQ(kept.view(), "%{a:x}");
  EXPECT_EQ(other.view(), "%{b:y}");
}

// A name in a text is looked up once for the store; the text it names is
// read again when the spec is redefined, a name unknown before is asked
// again, and a new store answers afresh.
TEST_F(SpecTexts, NamedSpecsFollowTheStore) {
  init_spec();
  const std::string spec = "%(mine) %1";
  set_spec("mine", "one", false);
  set_spec("brek", "b", false);
  EXPECT_EQ(expand(spec), (words{"one", "b"}));
  EXPECT_EQ(expand(spec), (words{"one", "b"}));
  set_spec("mine", "two %(other)", false);
  EXPECT_EQ(expand(spec), (words{"two", "b"}));
  set_spec("other", "three", false);
  EXPECT_EQ(expand(spec), (words{"two", "three", "b"}));
  set_spec("mine", "+ four", false);
  EXPECT_EQ(expand(spec), (words{"two", "three", "four", "b"}));
  reset_spec_store();
  init_spec();
  set_spec("mine", "five", false);
  EXPECT_EQ(expand(spec), (words{"five"}));
}

// ---- Groups as first read and as read again --------------------------------------

struct expansion_case {
  std::vector<const char*> switches;
  const char* spec;
  // Given, and expanded, after the third expansion, before the next two: a
  // group that found nothing before must see what they change.
  std::vector<const char*> later_switches = {};
  const char* between = "";
};

class SpecTextsAgain : public SpecTexts, public ::testing::WithParamInterface<expansion_case> {
 protected:
  struct run {
    std::vector<words> expansions;
    std::vector<int> states;
    std::vector<bool> accepted;
  };

  // Expands the spec five times in one run; with FORGET, each time reads
  // every group afresh.
  run expand_again(bool forget) {
    fresh_run();
    for (const char* text : GetParam().switches) add_switch(text);
    run result;
    for (int i = 0; i < 5; ++i) {
      if (i == 3) {
        for (const char* text : GetParam().later_switches) add_switch(text);
        result.expansions.push_back(expand(GetParam().between));
      }
      if (forget) reset_spec_texts();
      result.expansions.push_back(expand(GetParam().spec));
    }
    for (const switch_record& sw : intake.switches) {
      result.states.push_back(sw.state);
      result.accepted.push_back(sw.accepted);
    }
    return result;
  }
};

TEST_P(SpecTextsAgain, AsReadAfresh) {
  run kept = expand_again(false);
  run fresh = expand_again(true);
  EXPECT_EQ(kept.expansions, fresh.expansions);
  EXPECT_EQ(kept.states, fresh.states);
  EXPECT_EQ(kept.accepted, fresh.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Spec, SpecTextsAgain,
    ::testing::Values(
        expansion_case{{"c", "o"}, "%{c} %{o*} %{!c:-x} %{c|S:%{!o*:-y}}"},
        expansion_case{{"O2", "O0"}, "%{O2:x} %{O*} %{O0:z}"},
        expansion_case{{"flto", "fno-lto"}, "%{flto} %{fno-lto} %{!flto:a;fno-lto:b;:c}"},
        expansion_case{{"b"}, "%{a:1;b:2;:3} %{a:1;c|b:2;:3} %{ b & a }"},
        expansion_case{{"mcpu=generic-armv7-a"}, "%{mcpu=generic-*:-march=%*;   :%{march=*:-march=%*}}"},
        expansion_case{{"a1", "a2"}, "%{a*:[%*]} %{a1:%{a2:%{!a3:deep}}}"},
        // The second expansion sees what %< did in the first.
        expansion_case{{"foo", "bar"}, "%{foo:x} %<foo %{!foo:y} %{bar:%<bar}"},
        expansion_case{{"v"}, "%{%:count():yes} %{v:%:count()} %{%:nothing():no;:other} %{ !%:nothing() :x}"},
        expansion_case{{"v"}, "%{v:x\ty   ;:z}w %{ ! v : a }"},
        // Groups that found nothing, then a switch they test.
        expansion_case{{"v"}, "%{w} %{w:x} %{w|u:y} %{!v:z} %{w*&u}", {"w"}},
        expansion_case{{"v"}, "%{fa:x} %{fa*}", {"fno-a", "fa"}},
        expansion_case{{"O0"}, "%{O2:x} %{O*}", {"O2"}},
        // A group that found nothing until a later part of the spec took a
        // switch away, and one that finds something once it is gone.
        expansion_case{{"a", "b"}, "%{!b:%{a}} %{!a:y} %<a %{a}"},
        expansion_case{{"a", "b"}, "%{!a:y} %{!b:z}", {}, "%<a"},
        // A one-letter pattern records nothing; a later %< makes the switch
        // it saw no longer live.
        expansion_case{{"fa"}, "%{!f*:none} %{f*}", {}, "%<fa"}));

// The built-in texts the compile loop expands for every input, three times
// in one run with the switches of a typical command line.
TEST_F(SpecTexts, BuiltInTextsReadAgainAsAfresh) {
  auto expand_all = [&](bool forget) {
    fresh_run();
    init_spec();
    init_compilers();
    for (const char* text : {"c", "O2", "g", "mthumb", "Wall", "fno-common", "mcpu=cortex-m3", "o"}) add_switch(text);
    set_input("dir/a.d");
    spec_ctx.input_file_compiler = lookup_compiler("dir/a.d", nullptr);
    std::vector<words> all;
    for (int i = 0; i < 3; ++i) {
      for (static_spec which : {static_spec::brek_options, static_spec::asm_options, static_spec::asm_,
                                static_spec::cpp_unique_options, static_spec::cpp_options, static_spec::link,
                                static_spec::asm_final}) {
        if (forget) reset_spec_texts();
        all.push_back(expand(static_spec_text(which)));
      }
    }
    return all;
  };
  std::vector<words> kept = expand_all(false);
  std::vector<words> fresh = expand_all(true);
  EXPECT_EQ(kept, fresh);
  EXPECT_FALSE(kept[0].empty());
}

}  // namespace
