/*
 * Reads whole pages of the Jet file by seeking to page number times page size. It keeps one page
 * buffer for Page, and turns open, read and range failures into EDatabaseError naming the file.
 */
#include "jet/JetPageFile.h"

#include "jet/EDatabaseError.h"
#include "platform/Classes.h"

TJetPageFile::TJetPageFile(const UString& path, const TJetFileInfo& info)
    : FPath(path),
      FJet4(info.Version == 4),
      FPageSize(info.PageSize),
      FPageCount(std::uint32_t(std::min<std::uint64_t>(info.FileSize / info.PageSize, UINT32_MAX))) {
  try {
    FStream = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
  } catch (const Exception& e) {
    throw EDatabaseError(Format(u"Could not open file '%s' for reading: %s", {path, e.Message}));
  }
  FCache.resize(FPageSize);
}

TJetPageFile::~TJetPageFile() = default;

void TJetPageFile::Damaged(UStringView table, UStringView why) const {
  throw EDatabaseError(
      Format(u"The database '%s' is damaged: table '%s': %s", {FPath, UString(table), UString(why)}));
}

void TJetPageFile::Read(std::uint32_t first, std::uint32_t count, unsigned char* dest, UStringView what) {
  // Written as count > FPageCount - first so that first + count cannot overflow.
  if (first >= FPageCount || count > FPageCount - first)
    Damaged(what, Format(u"page %u lies outside the file.", {first >= FPageCount ? first : FPageCount}));
  const std::size_t bytes = std::size_t(count) * FPageSize;
  std::size_t got = 0;
  try {
    FStream->Seek(std::int64_t(first) * FPageSize, TSeekOrigin::soBeginning);
    // A stream read may return fewer bytes than asked; 0 means the file ended early.
    while (got < bytes) {
      const std::size_t n = FStream->Read(dest + got, bytes - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const Exception& e) {
    throw EDatabaseError(Format(u"Could not read the database '%s': %s", {FPath, e.Message}));
  }
  if (got != bytes) Damaged(what, Format(u"page %u cannot be read whole.", {first}));
}

const unsigned char* TJetPageFile::Page(std::uint32_t page, UStringView what) {
  if (page != FCachedPage) {
    // Marked empty before reading, so a failed read never leaves a partly overwritten buffer
    // labelled as a cached page.
    FCachedPage = UINT32_MAX;
    Read(page, 1, FCache.data(), what);
    FCachedPage = page;
  }
  return FCache.data();
}
