// The tool forwarder: a program installed under a binutils name (as, ld,
// objcopy) in the tree's tool directory where the target's binutils are not
// part of the tree, which runs arm-none-eabi-NAME from VORN_BINUTILS or
// PATH with the same arguments and hands back its status.  Owns no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace forward {

// The tool a forwarder started as PROGRAM_PATH stands for: its file name
// without directory and without the host's executable suffix, read by the
// host's file-name RULES ("as" for "C:\\vorn\\arm-none-eabi\\bin\\as.exe").
std::string tool_name(std::string_view program_path, std::string_view exe_suffix,
                      const host::file_name_rules& rules);

// The program to run for TOOL: "arm-none-eabi-TOOL" (plus the host's
// suffix) in the directory DIRECTORY names when it is set and non-empty,
// else that name for a PATH search.
std::string target_program(std::string_view tool, const std::optional<std::string>& directory,
                           std::string_view exe_suffix);

int forward_main(int argc, char** argv);

}  // namespace forward
