#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/HostTestUtil.h"

// Windows names no process's open files; a file this process holds open refuses to be
// opened for exclusive use.
std::vector<std::string> OpenFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> open;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!e.is_regular_file()) continue;
    HANDLE h = CreateFileW(e.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_SHARING_VIOLATION) open.push_back(e.path().string());
      continue;
    }
    CloseHandle(h);
  }
  return open;
}
