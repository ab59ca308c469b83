/*
 * Walks the pages the usage map lists, reading each run of consecutive page numbers with one Read
 * into a block of up to kBlockBytes, and passes every live row's values, decoded by one
 * TJetRowReader, to onRow. A lookup entry is followed to the row it names, which is copied into
 * its own buffer. If that row's page is also in the map, its key goes into movedAhead so the scan
 * skips it later, unless the scan has already passed it. Every emitted row is counted against the
 * definition's recorded count: an excess is reported at once, before onRow sees it, and a
 * shortfall is reported after the last page.
 */
#include "jet/JetTableReader.h"

#include <algorithm>
#include <unordered_set>

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"
#include "jet/JetUsageMap.h"

namespace {

// Size of one read block; with 4096-byte pages a block holds 1048576 / 4096 = 256 pages.
constexpr std::size_t kBlockBytes = 1 << 20;

}  // namespace

TJetTableReader::TJetTableReader(TJetPageFile& file, const TJetTableDef& def) : FFile(file), FDef(def) {}

void TJetTableReader::ForEachRow(
    const std::function<void(const unsigned char*, const std::vector<TJetValue>&)>& onRow) {
  const std::vector<std::uint32_t> pages = JetUsedPages(FFile, FDef.Name(), FDef.UsageMap());
  const std::uint32_t size = FFile.PageSize();
  const std::uint32_t blockPages = std::uint32_t(kBlockBytes / size);
  // Both buffers carry PageSlack extra bytes past their last page, so a value near a page's end
  // can be read in blocks without leaving the buffer.
  std::vector<unsigned char> block(std::size_t(blockPages) * size + PageSlack);
  std::vector<unsigned char> moved(size + PageSlack);
  TJetRowReader reader(FFile, FDef);
  // Offset of a data page's row count, the same one JetRowOf uses.
  const std::size_t countAt = FFile.Jet4() ? 12 : 8;
  // Rows moved to a later page, read through their pointer already.
  std::unordered_set<std::uint32_t> movedAhead, followed;
  std::uint64_t seen = 0;
  const std::uint64_t recorded = FDef.RecordedRows();
  auto emit = [&](const unsigned char* page, const std::vector<TJetValue>& values) {
    if (++seen > recorded)
      FFile.Damaged(FDef.Name(), Format(u"it should hold %u rows, but more could be read.", {unsigned(recorded)}));
    onRow(page, values);
  };
  // A data page whose bytes 4 to 7 name this table's definition page. Map pages that fail this are
  // skipped, but a pointer target that fails it is damage.
  auto owned = [&](const unsigned char* p) { return p[0] == kJetDataPage && JetU32(p + 4) == FDef.Page(); };

  for (std::size_t i = 0; i < pages.size();) {
    // A run of consecutive pages, read at once.
    std::size_t n = 1;
    while (n < blockPages && i + n < pages.size() && pages[i + n] == pages[i] + n) ++n;
    // The pages are read into the block contiguously. For pages 7, 8, 9, 12, the first run covers
    // 3 pages (7 to 9) and the next starts at 12.
    FFile.Read(pages[i], std::uint32_t(n), block.data(), FDef.Name());
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t pageNo = pages[i + k];
      const unsigned char* p = block.data() + k * size;
      if (!owned(p)) continue;
      const unsigned rows = JetU16(p + countAt);
      for (unsigned r = 0; r < rows; ++r) {
        const TJetRowSpan span = JetRowOf(FFile, p, pageNo, r, FDef.Name());
        if (span.Flags & kJetRowDeleted) continue;
        if (!(span.Flags & kJetRowLookup)) {
          // Keys take the pointer form page << 8 | row. A successful erase means the row was
          // already emitted through its pointer, and erasing it shrinks the set.
          if (!movedAhead.empty() && movedAhead.erase(pageNo << 8 | r)) continue;
          reader.Read(p, span.Begin, span.End, r, pageNo);
          emit(p, reader.Values());
          continue;
        }
        // The row lives elsewhere; its entry holds a pointer to it. It is followed once:
        // the row it names must be a row in its own right.
        if (span.End - span.Begin < 4)
          FFile.Damaged(FDef.Name(), Format(u"row %u on page %u is a pointer too short to follow.", {r, pageNo}));
        // The pointer 0x00001203 names page 0x12 (18), row 3.
        const std::uint32_t target = JetU32(p + span.Begin);
        const std::uint32_t targetPage = target >> 8;
        const unsigned targetRow = target & 0xFF;
        if (targetPage == 0 || targetPage >= FFile.PageCount())
          FFile.Damaged(FDef.Name(), Format(u"row %u on page %u points outside the file.", {r, pageNo}));
        // A second pointer to the same row would emit that row twice.
        if (!followed.insert(target).second)
          FFile.Damaged(FDef.Name(), Format(u"row %u on page %u points at a row another pointer names.", {r, pageNo}));
        // The target page is copied so its bytes stay intact while the row is decoded and passed
        // to onRow.
        std::copy_n(FFile.Page(targetPage, FDef.Name()), size, moved.begin());
        if (!owned(moved.data()))
          FFile.Damaged(FDef.Name(), Format(u"row %u on page %u points at a page of another table.", {r, pageNo}));
        const TJetRowSpan to = JetRowOf(FFile, moved.data(), targetPage, targetRow, FDef.Name());
        if (to.Flags & kJetRowLookup)
          FFile.Damaged(FDef.Name(), Format(u"row %u on page %u points at another pointer.", {r, pageNo}));
        // A plain row on a page of this table's map is met by the scan in its place too:
        // already, if its page came first, or later, when it is skipped.
        const bool inMap = !(to.Flags & kJetRowDeleted) &&
                           std::binary_search(pages.begin(), pages.end(), targetPage);
        // An earlier page in the map order was already scanned, so the row has already been
        // emitted in place.
        if (inMap && targetPage < pageNo) continue;
        if (inMap && targetPage == pageNo) {
          // A lower row index on the same page was already emitted; a higher one is recorded so
          // the scan skips it.
          if (targetRow < r) continue;
          movedAhead.insert(target);
        } else if (inMap) {
          movedAhead.insert(target);
        }
        // A deleted target, or one on a page outside the map, is emitted only here, with nothing
        // recorded.
        reader.Read(moved.data(), to.Begin, to.End, targetRow, targetPage);
        emit(moved.data(), reader.Values());
      }
    }
    i += n;
  }
  if (seen != recorded)
    FFile.Damaged(FDef.Name(), Format(u"it should hold %u rows, but %u could be read.", {unsigned(recorded), unsigned(seen)}));
}
