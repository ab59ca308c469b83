// The usage map of a table: the bitmap of the pages the table owns, kept either in one row
// (a start page and the bits that follow) or spread over bitmap pages that a row lists.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/JetPageFile.h"
#include "platform/UStrings.h"

// The pages that the usage map in the row at pointer (page << 8 | row) marks, in
// ascending order. Raises EDatabaseError naming the file and table when the row or a
// bitmap page cannot be found, or a marked page lies outside the file.
std::vector<std::uint32_t> JetUsedPages(TJetPageFile& file, UStringView table, std::uint32_t pointer);

// The bytes of row index on a page that holds rows (data pages and long-value pages);
// raises EDatabaseError when the page holds no such row or its bounds leave the page.
// Sets flags to the row's deleted and lookup bits.
struct TJetRowSpan {
  std::uint32_t Begin = 0, End = 0;  // offsets in the page
  std::uint16_t Flags = 0;
};
// The page type of pages that hold a table's rows.
constexpr unsigned char kJetDataPage = 0x01;
// Row-table flags.
constexpr std::uint16_t kJetRowDeleted = 0x4000;
constexpr std::uint16_t kJetRowLookup = 0x8000;

// Raises the EDatabaseError of JetRowOf: the row lies outside its page, or else the page
// holds no such row.
[[noreturn]] void JetRowFault(const TJetPageFile& file, UStringView table, std::uint32_t pageNo, unsigned index, bool outside);

inline TJetRowSpan JetRowOf(const TJetPageFile& file, const unsigned char* page, std::uint32_t pageNo,
                            unsigned index, UStringView table) {
  const std::uint32_t size = file.PageSize();
  const std::size_t countAt = file.Jet4() ? 12 : 8;
  const unsigned rows = JetU16(page + countAt);
  const std::size_t tableAt = countAt + 2;
  if (page[0] != kJetDataPage || index >= rows || tableAt + 2 * std::size_t(rows) > size)
    JetRowFault(file, table, pageNo, index, false);
  const std::uint16_t entry = JetU16(page + tableAt + 2 * index);
  TJetRowSpan span;
  span.Flags = entry & (kJetRowDeleted | kJetRowLookup);
  span.Begin = entry & 0x1FFF;
  // A row ends where the row before it in the table begins; the first ends at the page's end.
  span.End = index == 0 ? size : JetU16(page + tableAt + 2 * (index - 1)) & 0x1FFF;
  if (span.Begin < tableAt + 2 * std::size_t(rows) || span.Begin > span.End || span.End > size) {
    if (span.Flags & kJetRowDeleted) {
      span.Begin = span.End = 0;  // a deleted row's bounds do not matter
      return span;
    }
    JetRowFault(file, table, pageNo, index, true);
  }
  return span;
}
