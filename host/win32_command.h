// Pure rules of the Windows process back end (command-line quoting, the order
// programs are looked for in, the "#!" reader); owns no state.  Built on every
// host, so each can check them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The command line a Windows program's runtime splits back into ARGV: every
// word, the program name included, in double quotes, separated by blanks.
std::string argv_to_cmdline(const std::vector<std::string>& argv);

// The first name CAN_OPEN accepts among the candidates for PROGRAM.  A name
// with a directory part is taken as it is; otherwise, when SEARCH is set,
// each element of PATH_LIST (split at ';', an empty element meaning the
// current directory) is put in front of it.  Each candidate, with '/' turned
// into '\', is tried with ".com", ".exe" and then as it stands.  Command
// scripts (".bat", ".cmd") are never candidates: the command interpreter
// parses their command line again, so quoting cannot keep a word from
// being taken as a command.
std::optional<std::string> find_executable(std::string_view program, bool search, std::string_view path_list,
                                           const std::function<bool(const std::string&)>& can_open);

// The interpreter that the first bytes HEAD of a file name on their "#!"
// line, with '/' turned into '\'; nullopt when HEAD is no such line (it must
// hold more than three bytes, a newline, and start with "#!") or names none.
// The rest of the line is one path: words after it are not split off.
std::optional<std::string> shebang_interpreter(std::string_view head);

// How much of a file the "#!" reader looks at.
inline constexpr std::size_t shebang_read_limit = 264;

}  // namespace host
