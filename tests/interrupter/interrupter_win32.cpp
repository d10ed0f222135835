// Starts a command and stops it from outside, as a Windows user or build
// tool would, once the directory DIR holds a file (the driver makes its
// temporary names before it starts the tool that writes them) and a little
// longer, so that the tool is running:
//   vorn_interrupter ctrl-c|terminate DIR PROGRAM [ARG...]
// ctrl-c sends the console's Ctrl-C to a console of the interrupter's own,
// which the command and its tools share (the interrupter survives it);
// terminate ends the command at once, so no handler of its own runs.
// (Ctrl-Break cannot be sent to a whole console on every host this runs on:
// wine refuses it.)
// Prints what the command started ("tools=N"), how it ended
// ("exit=0xXXXXXXXX"), and how many of those tools were still running
// ten seconds later ("tools left=N").
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include <tlhelp32.h>

#include "host/win32_command.h"

namespace {

BOOL WINAPI survive(DWORD) { return TRUE; }

HANDLE inheritable(DWORD which) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return copy;
}

bool holds_a_file(const std::string& dir) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    found = std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0;
  } while (!found && FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}

// The processes whose parent is PARENT, opened so that they can be waited for.
std::vector<HANDLE> children_of(DWORD parent) {
  std::vector<HANDLE> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent) continue;
    if (HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID))
      children.push_back(child);
  }
  CloseHandle(snapshot);
  return children;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vorn_interrupter ctrl-c|terminate DIR PROGRAM [ARG...]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  if (mode != "ctrl-c" && mode != "terminate") {
    std::fprintf(stderr, "vorn_interrupter: unknown mode '%s'\n", mode.c_str());
    return 2;
  }

  // The command writes where this program was told to write, whatever the
  // console does to the standard handles.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  if (mode == "ctrl-c") {
    // The event goes to every process of the console: a console of its own
    // keeps it from the processes that started this one.
    FreeConsole();
    if (!AllocConsole()) {
      std::fprintf(stderr, "vorn_interrupter: no console (error %lu)\n", GetLastError());
      return 2;
    }
    SetConsoleCtrlHandler(survive, TRUE);
  }

  std::vector<std::string> words(argv + 3, argv + argc);
  std::string command_line = host::argv_to_cmdline(words);
  PROCESS_INFORMATION command{};
  if (!CreateProcessA(argv[3], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &command)) {
    std::fprintf(stderr, "vorn_interrupter: cannot start '%s' (error %lu)\n", argv[3], GetLastError());
    return 2;
  }
  CloseHandle(command.hThread);

  const DWORD deadline = GetTickCount() + 30000;
  while (!holds_a_file(dir) && WaitForSingleObject(command.hProcess, 20) == WAIT_TIMEOUT &&
         static_cast<LONG>(deadline - GetTickCount()) > 0) {
  }
  Sleep(300);
  std::vector<HANDLE> tools = children_of(command.dwProcessId);
  std::printf("tools=%u\n", static_cast<unsigned>(tools.size()));
  std::fflush(stdout);

  if (mode == "terminate") TerminateProcess(command.hProcess, 1);
  else GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);

  if (WaitForSingleObject(command.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(command.hProcess, 1);
    std::printf("timeout\n");
    return 1;
  }
  DWORD code = 0;
  GetExitCodeProcess(command.hProcess, &code);
  std::printf("exit=0x%08lx\n", code);

  unsigned left = 0;
  for (HANDLE tool : tools)
    if (WaitForSingleObject(tool, 10000) != WAIT_OBJECT_0) ++left;
  std::printf("tools left=%u\n", left);
  return 0;
}
