// Windows back end of file identity.
#include "host/file_identity.h"

#include <windows.h>

namespace host {

std::optional<file_identity> regular_file_identity(const std::string& path) {
  // No access is asked for, only the file's information, so a file that is
  // open elsewhere or read-only still answers.  Directories need backup
  // semantics to be opened at all, so they fail here, as they should.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<file_identity> identity;
  BY_HANDLE_FILE_INFORMATION info;
  // A device such as "nul" opens too; only a file on a disk is a regular file.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    identity = file_identity{info.dwVolumeSerialNumber,
                             (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  CloseHandle(file);
  return identity;
}

}  // namespace host
