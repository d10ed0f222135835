// The few host calls of the stand-in tool, so that a Windows back end is one
// more source file beside platform_posix.cpp and standin.cpp stays portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin_platform {

// Appends DATA to the file at PATH in one write, so that the records of tools
// running side by side in a pipeline never interleave.  Gives false on failure.
bool append_whole(const std::string& path, std::string_view data);

// Puts the standard streams in binary mode, so that a pipe stage copies bytes
// unchanged.
void binary_standard_streams();

// The descriptors open in this process, in increasing order: what a tool
// inherited from the driver, beside its standard streams.
std::vector<int> open_descriptors();

// Ignores the interrupt and the request to end, as a tool that must not be
// stopped halfway does.
void ignore_interrupts();

// Ends the process by signal SIG, as a crashing tool would.
[[noreturn]] void die_by_signal(int sig);

}  // namespace standin_platform
