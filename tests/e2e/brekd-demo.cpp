// A compiler proper for a tiny subset of D, installed as `brekd` by the demo
// and the end-to-end tests, so the real assembler and linker get real input.
//
// It takes the command line the driver builds for the D row (inputs, -quiet,
// -dumpbase, -auxbase, -iprefix, ..., -o NAME.s), skips every switch it does
// not know, and translates each input module into ARM assembler text.  A
// module is an optional `module` declaration followed by functions of the one
// form
//     [extern (C)] int NAME() { return EXPRESSION; }
// where EXPRESSION adds and subtracts integer literals and calls of other
// functions of the same module.  Functions with C linkage keep their name;
// the others get their D-mangled name (_D, the qualified name, "FZi").
// Anything else is an error with file and line, status 1 and no output.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view banner = "brekd (vorn demo compiler proper for a subset of D)";

// Switches of the D row whose argument is the next word.
constexpr std::string_view separate_argument_options[] = {
    "-o",       "-dumpbase", "-auxbase", "-auxbase-strip", "-dumpdir", "-iprefix",
    "-isystem", "-imultilib", "-isysroot", "-MF",          "-MT",      "-MQ",
};

enum class token_kind { identifier, number, punct, end };

struct token {
  token_kind kind = token_kind::end;
  std::string text;
  int line = 1;
};

// The whole translation of one run; a failure sets `failed` and the caller
// writes nothing.
struct translation {
  std::string assembly;
  bool failed = false;
};

void report(const std::string& file, int line, const std::string& message, translation& out) {
  std::cerr << file << ':' << line << ": error: " << message << '\n';
  out.failed = true;
}

bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits a module into tokens, dropping the three kinds of D comment
// ("/+ +/" nests).  Returns false after reporting an unterminated comment or
// a stray character.
bool tokenize(const std::string& file, std::string_view text, std::vector<token>& tokens,
              translation& out) {
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (text.substr(i, 2) == "//") {
      while (i < n && text[i] != '\n') ++i;
    } else if (text.substr(i, 2) == "/*") {
      const int start = line;
      i += 2;
      while (i < n && text.substr(i, 2) != "*/") line += text[i++] == '\n';
      if (i >= n) {
        report(file, start, "unterminated /* comment", out);
        return false;
      }
      i += 2;
    } else if (text.substr(i, 2) == "/+") {
      const int start = line;
      int depth = 0;
      do {
        if (text.substr(i, 2) == "/+") {
          ++depth;
          i += 2;
        } else if (text.substr(i, 2) == "+/") {
          --depth;
          i += 2;
        } else {
          line += text[i++] == '\n';
        }
      } while (depth > 0 && i < n);
      if (depth > 0) {
        report(file, start, "unterminated /+ comment", out);
        return false;
      }
    } else if (is_ident_start(c)) {
      const std::size_t start = i;
      while (i < n && is_ident_char(text[i])) ++i;
      tokens.push_back({token_kind::identifier, std::string(text.substr(start, i - start)), line});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      const std::size_t start = i;
      while (i < n && is_ident_char(text[i])) ++i;
      tokens.push_back({token_kind::number, std::string(text.substr(start, i - start)), line});
    } else if (std::string_view("(){};+-.").find(c) != std::string_view::npos) {
      tokens.push_back({token_kind::punct, std::string(1, c), line});
      ++i;
    } else {
      report(file, line, std::string("unexpected character '") + c + "'", out);
      return false;
    }
  }
  tokens.push_back({token_kind::end, "end of file", line});
  return true;
}

// A decimal or 0x literal, '_' allowed between digits, within 32 bits.
std::optional<std::uint32_t> parse_literal(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  bool digits = false;
  for (char c : text) {
    if (c == '_') continue;
    int digit = -1;
    if (std::isdigit(static_cast<unsigned char>(c))) digit = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
      digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xffffffffu) return std::nullopt;
    digits = true;
  }
  if (!digits) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

struct function {
  std::string name;
  std::string symbol;
  std::size_t body = 0;  // index of the first token after "return"
  int line = 0;
};

class module_translator {
 public:
  module_translator(std::string file, std::vector<token> tokens, translation& out)
      : file_(std::move(file)), tokens_(std::move(tokens)), out_(out) {}

  // Two passes: the declarations first, so a call may name a function that
  // is defined further down; then the bodies.
  void run(const std::string& default_module) {
    std::string module_name = default_module;
    if (at_word("module")) {
      ++pos_;
      module_name.clear();
      do {
        if (!expect_kind(token_kind::identifier, "a module name")) return;
        if (!module_name.empty()) module_name += '.';
        module_name += tokens_[pos_ - 1].text;
      } while (accept("."));
      if (!expect(";")) return;
    }
    for (char c : module_name) {
      if (!is_ident_char(c) && c != '.') {
        fail("the module name '" + module_name +
             "' taken from the file name is not an identifier; declare the module");
        return;
      }
    }
    std::vector<std::string> module_parts;
    for (std::size_t start = 0; start <= module_name.size();) {
      std::size_t dot = module_name.find('.', start);
      if (dot == std::string::npos) dot = module_name.size();
      module_parts.push_back(module_name.substr(start, dot - start));
      start = dot + 1;
    }

    while (tokens_[pos_].kind != token_kind::end) {
      if (!declaration(module_parts)) return;
    }
    out_.assembly += "\t@ module " + module_name + " (" + file_ + ")\n";
    for (const function& f : functions_) {
      pos_ = f.body;
      emit_function(f);
      if (out_.failed) return;
    }
  }

 private:
  bool at_word(std::string_view word) const {
    return tokens_[pos_].kind == token_kind::identifier && tokens_[pos_].text == word;
  }
  bool accept(std::string_view punct) {
    if (tokens_[pos_].kind != token_kind::punct || tokens_[pos_].text != punct) return false;
    ++pos_;
    return true;
  }
  bool fail(const std::string& message) {
    report(file_, tokens_[pos_].line, message, out_);
    return false;
  }
  bool expect(std::string_view punct) {
    return accept(punct) || fail("expected '" + std::string(punct) + "' before '" +
                                 tokens_[pos_].text + "'");
  }
  bool expect_word(std::string_view word, std::string_view why) {
    if (at_word(word)) {
      ++pos_;
      return true;
    }
    return fail("expected '" + std::string(word) + "' " + std::string(why) + ", found '" +
                tokens_[pos_].text + "'");
  }
  bool expect_kind(token_kind kind, std::string_view what) {
    if (tokens_[pos_].kind == kind) {
      ++pos_;
      return true;
    }
    return fail("expected " + std::string(what) + ", found '" + tokens_[pos_].text + "'");
  }

  bool declaration(const std::vector<std::string>& module_parts) {
    bool c_linkage = false;
    if (at_word("extern")) {
      ++pos_;
      if (!expect("(")) return false;
      if (at_word("C")) c_linkage = true;
      else if (!at_word("D")) return fail("only extern (C) and extern (D) are known here");
      ++pos_;
      if (!expect(")")) return false;
    }
    if (!expect_word("int", "(this compiler knows only 'int NAME() { return EXPRESSION; }')"))
      return false;
    function f;
    f.line = tokens_[pos_].line;
    if (!expect_kind(token_kind::identifier, "a function name")) return false;
    f.name = tokens_[pos_ - 1].text;
    for (const function& other : functions_)
      if (other.name == f.name) return fail("function '" + f.name + "' is defined twice");
    if (c_linkage) {
      f.symbol = f.name;
    } else {
      f.symbol = "_D";
      for (const std::string& part : module_parts)
        f.symbol += std::to_string(part.size()) + part;
      f.symbol += std::to_string(f.name.size()) + f.name + "FZi";
    }
    if (!expect("(") || !expect(")") || !expect("{") ||
        !expect_word("return", "(the body is one return statement)"))
      return false;
    f.body = pos_;
    // Skip the expression now; its names are checked in the second pass.
    while (tokens_[pos_].kind != token_kind::end && !(tokens_[pos_].text == ";" &&
                                                      tokens_[pos_].kind == token_kind::punct))
      ++pos_;
    if (!expect(";") || !expect("}")) return false;
    functions_.push_back(std::move(f));
    return true;
  }

  const function* find(std::string_view name) const {
    for (const function& f : functions_)
      if (f.name == name) return &f;
    return nullptr;
  }

  // One term into r0: a literal (with an optional sign) or a call.
  bool term(std::string& code) {
    const bool negative = accept("-");
    const token& t = tokens_[pos_];
    if (t.kind == token_kind::number) {
      const std::optional<std::uint32_t> value = parse_literal(t.text);
      if (!value) return fail("bad or too large integer literal '" + t.text + "'");
      ++pos_;
      const std::uint32_t bits = negative ? 0u - *value : *value;
      code += "\tldr\tr0, =" + std::to_string(bits) + "\n";
      return true;
    }
    if (negative) return fail("'-' applies to literals only here");
    if (t.kind != token_kind::identifier) return fail("expected a literal or a call, found '" + t.text + "'");
    const function* callee = find(t.text);
    if (callee == nullptr) return fail("undefined identifier '" + t.text + "'");
    ++pos_;
    if (!expect("(") || !expect(")")) return false;
    code += "\tbl\t" + callee->symbol + "\n";
    return true;
  }

  // The running value is kept in r4, which calls preserve.
  void emit_function(const function& f) {
    std::string code;
    if (!term(code)) return;
    while (tokens_[pos_].kind == token_kind::punct &&
           (tokens_[pos_].text == "+" || tokens_[pos_].text == "-")) {
      const std::string op = tokens_[pos_].text == "+" ? "add" : "sub";
      ++pos_;
      code += "\tmov\tr4, r0\n";
      if (!term(code)) return;
      code += "\t" + op + "\tr0, r4, r0\n";
    }
    if (!expect(";")) return;
    out_.assembly += "\t.text\n\t.align\t2\n\t.global\t" + f.symbol + "\n\t.type\t" + f.symbol +
                     ", %function\n" + f.symbol + ":\t@ int " + f.name + "()\n\tpush\t{r4, lr}\n" +
                     code + "\tpop\t{r4, pc}\n\t.size\t" + f.symbol + ", .-" + f.symbol +
                     "\n\t.ltorg\n";
  }

  std::string file_;
  std::vector<token> tokens_;
  translation& out_;
  std::size_t pos_ = 0;
  std::vector<function> functions_;
};

std::string base_without_suffix(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

void translate(const std::string& file, translation& out) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "brekd: error: cannot read " << file << '\n';
      out.failed = true;
      return;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<token> tokens;
  if (!tokenize(file, text, tokens, out)) return;
  module_translator(file, std::move(tokens), out).run(file == "-" ? "stdin" : base_without_suffix(file));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--version") {
      std::cout << banner << '\n';
      return 0;
    }
    if (word == "--help") {
      std::cout << "Usage: brekd [switches] FILE.d... -o FILE.s\n"
                << "Translates functions 'int NAME() { return EXPRESSION; }' into ARM assembler.\n";
      return 0;
    }
    if (word == "-version") {
      std::cerr << banner << '\n';
      continue;
    }
    bool takes_argument = false;
    for (std::string_view option : separate_argument_options) takes_argument |= word == option;
    if (takes_argument) {
      if (i + 1 >= argc) {
        std::cerr << "brekd: error: missing argument to " << word << '\n';
        return 1;
      }
      if (word == "-o") output = argv[i + 1];
      ++i;
    } else if (word == "-" || word.empty() || word[0] != '-') {
      inputs.emplace_back(word);
    }
    // Every other switch changes nothing in this subset.
  }
  if (inputs.empty()) {
    std::cerr << "brekd: error: no input files\n";
    return 1;
  }

  translation out;
  out.assembly = "\t@ Generated by " + std::string(banner) + "\n\t.syntax\tunified\n\t.arm\n";
  for (const std::string& input : inputs) translate(input, out);
  if (out.failed) return 1;

  const std::string target = output.value_or(base_without_suffix(inputs.front()) + ".s");
  if (target == "-") {
    std::cout << out.assembly;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << out.assembly;
  file.close();
  if (!file) {
    std::cerr << "brekd: error: cannot write " << target << '\n';
    std::remove(target.c_str());
    return 1;
  }
  return 0;
}
