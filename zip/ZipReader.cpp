/*
 * Holds the directory parsed on Open and a pointer to the caller's stream. Lookups run over the
 * directory's entries, and the buffers kept here are reused by each extraction.
 */
#include "zip/ZipReader.h"

#include "zip/ZipDirectory.h"
#include "zip/ZipError.h"

TZipReader::TZipReader() = default;
TZipReader::~TZipReader() = default;

void TZipReader::Open(TStream& archive) {
  // Closing first means that, if the directory constructor throws, the reader is left closed.
  Close();
  FDirectory = std::make_unique<TZipDirectory>(archive);
  FArchive = &archive;
}

void TZipReader::Close() noexcept {
  FDirectory.reset();
  FArchive = nullptr;
  // Releases the extraction buffers' memory, not only their contents.
  FInBuf = {};
  FOutBuf = {};
}

const std::vector<TZipEntry>& TZipReader::Entries() const {
  // Gives a closed reader an empty list to return by reference.
  static const std::vector<TZipEntry> kNone;
  return FDirectory ? FDirectory->Entries() : kNone;
}

namespace {

// For example, "docs/sub\\a.txt" yields "a.txt", and a path without slashes is returned whole.
UStringView FileNamePart(UStringView path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == UStringView::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TZipReader::FindFirst(UStringView name, TZipSearchRec& found) const {
  const auto& entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TZipEntry& e = entries[i];
    if (SameTextAscii(e.Name, name) || SameTextAscii(FileNamePart(e.Name), name)) {
      found.Name = e.Name;
      found.DosDateTime = e.DosDateTime;
      found.Index = i;
      return true;
    }
  }
  return false;
}

void TZipReader::Extract(const TZipSearchRec& member, TStream& dest) { Extract(member.Index, dest); }
