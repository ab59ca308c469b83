// The fuzzer's input as a database file "DB.mdb", for the targets that read files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Writes the input to DB.mdb in a folder of this process (made at the first call under
// /tmp with the given name prefix, removed at exit) and returns the file's path.
inline const std::string& WriteFuzzDbFile(const char* prefix, const std::uint8_t* data, std::size_t size) {
  static const std::string path = [prefix] {
    std::string dir = std::string("/tmp/") + prefix + ".XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    static std::string folder = dir;
    std::atexit([] {
      std::remove((folder + "/DB.mdb").c_str());
      ::rmdir(folder.c_str());
    });
    return folder + "/DB.mdb";
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}
