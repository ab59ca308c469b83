// The pages of an open Jet file, read through the platform's file stream. Every read is
// checked against the file's page count, so nothing outside the file is ever read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "jet/JetFile.h"
#include "platform/UStrings.h"

class TFileStream;

class TJetPageFile {
 public:
  // Opens the checked file for reading, sharing it with every other reader and writer.
  // Raises EDatabaseError naming the file when it cannot be opened.
  TJetPageFile(const UString& path, const TJetFileInfo& info);
  ~TJetPageFile();
  TJetPageFile(const TJetPageFile&) = delete;
  TJetPageFile& operator=(const TJetPageFile&) = delete;

  const UString& Path() const { return FPath; }
  bool Jet4() const { return FJet4; }
  std::uint32_t PageSize() const { return FPageSize; }
  std::uint32_t PageCount() const { return FPageCount; }

  // Reads count pages from first on into dest, which holds count * PageSize() bytes.
  // Raises EDatabaseError naming the file and what (the table being read) when the pages
  // lie outside the file or cannot be read whole.
  void Read(std::uint32_t first, std::uint32_t count, unsigned char* dest, UStringView what);
  // One page; the last page read is kept, so reading it again costs nothing. The pointer
  // stays valid until the next call of Page.
  const unsigned char* Page(std::uint32_t page, UStringView what);

  // Raises EDatabaseError "The database '<file>' is damaged: table '<table>': <why>".
  [[noreturn]] void Damaged(UStringView table, UStringView why) const;

 private:
  UString FPath;
  bool FJet4;
  std::uint32_t FPageSize;
  std::uint32_t FPageCount;
  std::unique_ptr<TFileStream> FStream;
  std::vector<unsigned char> FCache;
  std::uint32_t FCachedPage = UINT32_MAX;
};

// Little-endian fields of the file.
inline std::uint16_t JetU16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t JetU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
