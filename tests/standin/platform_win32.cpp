// Windows back end of the stand-in tool's host calls.
#include "platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace standin_platform {

bool append_whole(const std::string& path, std::string_view data) {
  // Opened for appending only, every write lands at the end of the file as
  // one piece, even with other tools of a pipeline writing the same log.
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
            written == data.size();
  return CloseHandle(file) && ok;
}

void binary_standard_streams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

std::vector<int> open_descriptors() {
  // A program started by CreateProcess has no runtime descriptors but its
  // standard streams, whatever handles it inherited (those cannot be listed
  // from here), and asking the runtime about a number that is not open
  // would end the program: only the three are looked at.
  std::vector<int> open;
  for (int fd = 0; fd < 3; ++fd)
    if (_get_osfhandle(fd) != -1) open.push_back(fd);
  return open;
}

namespace {

BOOL WINAPI ignore_console_event(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

}  // namespace

void ignore_interrupts() { SetConsoleCtrlHandler(ignore_console_event, TRUE); }

void die_by_signal(int sig) {
  // A Windows program has no way to end by a signal: the runtime's default
  // action for the signals it knows is to end the program with exit code 3,
  // as abort does.  A number it does not know ends the program the same way.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  _exit(3);
}

}  // namespace standin_platform
