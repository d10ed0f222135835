// tmpfile for the unit tests on Windows.  The C runtime's own makes its file
// in the root directory of the current drive, where a user may not write
// (and wine refuses it); this one makes it in the temporary directory, and
// the file goes when it is closed, as tmpfile promises.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

extern "C" FILE* __cdecl tmpfile(void) {
  char dir[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof dir, dir);
  if (length == 0 || length >= sizeof dir || GetTempFileNameA(dir, "vtf", 0, name) == 0) return nullptr;
  int fd = _open(name, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* stream = _fdopen(fd, "w+b");
  if (stream == nullptr) _close(fd);
  return stream;
}
