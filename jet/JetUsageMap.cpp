/*
 * Finds the pages a table owns by reading the usage-map row a pointer names, copying it, and
 * decoding it by its first byte. An inline map holds a 32-bit start page at byte 1 and bitmap
 * bytes from byte 5. A page map lists 32-bit bitmap page numbers from byte 1, and each bitmap page
 * carries bits after a 4-byte header. Bits are taken low bit first in ascending byte and entry
 * order, so the result is ascending, which the table reader's binary search relies on.
 */
#include "jet/JetUsageMap.h"

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr unsigned char kBitmapPage = 0x05;
constexpr unsigned char kMapInline = 0;
constexpr unsigned char kMapPages = 1;

}  // namespace

// With outside set, the first call raises; otherwise the missing-row message is raised.
void JetRowFault(const TJetPageFile& file, UStringView table, std::uint32_t pageNo, unsigned index, bool outside) {
  if (outside) file.Damaged(table, Format(u"row %u on page %u lies outside its page.", {index, pageNo}));
  file.Damaged(table, Format(u"page %u holds no row %u.", {pageNo, index}));
}

std::vector<std::uint32_t> JetUsedPages(TJetPageFile& file, UStringView table, std::uint32_t pointer) {
  const std::uint32_t size = file.PageSize(), pages = file.PageCount();
  const std::uint32_t mapPage = pointer >> 8;
  if (mapPage == 0 || mapPage >= pages)
    file.Damaged(table, u"its usage map lies outside the file.");
  // The map row is copied: reading bitmap pages replaces the cached page.
  const unsigned char* p = file.Page(mapPage, table);
  const TJetRowSpan span = JetRowOf(file, p, mapPage, pointer & 0xFF, table);
  // Nonzero flags mean a deleted or lookup entry, neither of which is a map. Five bytes is the
  // kind byte plus one 32-bit number.
  if (span.Flags || span.End - span.Begin < 5) file.Damaged(table, u"its usage map cannot be read.");
  const std::vector<unsigned char> map(p + span.Begin, p + span.End);

  std::vector<std::uint32_t> used;
  auto mark = [&](std::uint64_t first, const unsigned char* bits, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!bits[i]) continue;
      for (unsigned b = 0; b < 8; ++b) {
        if (!(bits[i] >> b & 1)) continue;
        // With start page 100, bit 3 of byte 2 marks page 100 + 16 + 3 = 119.
        const std::uint64_t pg = first + i * 8 + b;
        if (pg >= pages) file.Damaged(table, Format(u"its usage map marks page %u, outside the file.", {pg}));
        used.push_back(std::uint32_t(pg));
      }
    }
  };
  if (map[0] == kMapInline) {
    mark(JetU32(map.data() + 1), map.data() + 5, map.size() - 5);
  } else if (map[0] == kMapPages) {
    // With 4096-byte pages, each bitmap page covers 4092 * 8 = 32736 pages, and entry i starts at
    // page i * 32736.
    const std::uint64_t perPage = std::uint64_t(size - 4) * 8;
    // Entries are taken while 4 bytes remain after the kind byte, so a 13-byte map gives entries 0
    // to 2.
    for (std::size_t i = 0; (i + 1) * 4 + 1 <= map.size(); ++i) {
      const std::uint32_t bitmap = JetU32(map.data() + 1 + 4 * i);
      // A zero entry means no bitmap page for that range of pages.
      if (bitmap == 0) continue;
      if (i * perPage >= pages) break;  // covers only pages beyond the file
      if (bitmap >= pages) file.Damaged(table, Format(u"its usage map names page %u, outside the file, as a bitmap.", {bitmap}));
      const unsigned char* b = file.Page(bitmap, table);
      if (b[0] != kBitmapPage) file.Damaged(table, Format(u"page %u is not a usage bitmap.", {bitmap}));
      mark(i * perPage, b + 4, size - 4);
    }
  } else {
    file.Damaged(table, Format(u"its usage map is of unknown kind %u.", {unsigned(map[0])}));
  }
  return used;
}
