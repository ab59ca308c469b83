// The usage map of a table: the bitmap of the pages the table owns, kept either in one row
// (a start page and the bits that follow) or spread over bitmap pages that a row lists.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/UStrings.h"

class TJetPageFile;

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
TJetRowSpan JetRowOf(const TJetPageFile& file, const unsigned char* page, std::uint32_t pageNo,
                     unsigned index, UStringView table);
// Row-table flags.
constexpr std::uint16_t kJetRowDeleted = 0x4000;
constexpr std::uint16_t kJetRowLookup = 0x8000;
