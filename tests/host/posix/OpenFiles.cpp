#include <filesystem>
#include <string>
#include <vector>

#include "host/HostTestUtil.h"

std::vector<std::string> OpenFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> open;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
    if (!ec && target.string().rfind(folder.string(), 0) == 0) open.push_back(target.string());
  }
  return open;
}
