/*
 * Reads a memo or OLE value from its row reference. The first word's flag bits choose an inline
 * copy, one long-value row, or a chain of rows, and its low 30 bits give the length. Chained rows
 * each begin with the next row's pointer. A set of visited pointers and bounds on page, length and
 * row size turn a malformed chain into a damage error.
 */
#include "jet/JetLongValue.h"

#include <algorithm>
#include <unordered_set>

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"
#include "jet/JetUsageMap.h"

namespace {

// Flag bits of the reference's first word; the bits under kLengthMask are the value's length in
// bytes.
constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kOnePage = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr std::uint32_t kReferenceSize = 12;

}  // namespace

void TJetLongValue::Read(const unsigned char* ref, std::uint32_t size, std::vector<unsigned char>& out) {
  out.clear();
  if (size == 0) return;
  if (size < kReferenceSize) FFile.Damaged(FTable, u"a memo value's reference is cut short.");
  const std::uint32_t word = JetU32(ref);
  const std::uint32_t length = word & kLengthMask;
  if (word & kInline) {
    if (length > size - kReferenceSize) FFile.Damaged(FTable, u"an inline memo value is longer than its row.");
    out.assign(ref + kReferenceSize, ref + kReferenceSize + length);
    return;
  }
  // A value can be no longer than the pages of the file hold.
  if (std::uint64_t(length) > std::uint64_t(FFile.PageCount()) * FFile.PageSize())
    FFile.Damaged(FTable, u"a memo value is longer than the file.");
  std::uint32_t pointer = JetU32(ref + 4);
  const bool chained = !(word & kOnePage);
  if (word & kOnePage && word & kInline) FFile.Damaged(FTable, u"a memo value's reference is malformed.");
  std::unordered_set<std::uint32_t> visited;
  out.reserve(length);
  while (true) {
    // A pointer names a page in its high 24 bits and a row on it in its low 8: 0x00001203 is row 3
    // of page 18.
    const std::uint32_t page = pointer >> 8;
    const unsigned index = pointer & 0xFF;
    if (page == 0 || page >= FFile.PageCount())
      FFile.Damaged(FTable, Format(u"a memo value lies on page %u, outside the file.", {page}));
    // Pointers already followed; meeting one again means the chain loops.
    if (!visited.insert(pointer).second) FFile.Damaged(FTable, u"the pages of a memo value run in a loop.");
    const unsigned char* p = FFile.Page(page, FTable);
    const TJetRowSpan span = JetRowOf(FFile, p, page, index, FTable);
    if (span.Flags & kJetRowDeleted) FFile.Damaged(FTable, Format(u"a memo value's row %u on page %u is deleted.", {index, page}));
    const unsigned char* row = p + span.Begin;
    std::uint32_t n = span.End - span.Begin;
    if (chained) {
      if (n < 4) FFile.Damaged(FTable, Format(u"a memo value's row %u on page %u is cut short.", {index, page}));
      pointer = JetU32(row);
      row += 4;
      n -= 4;
    }
    // Bytes still missing. A link may carry more than that, but only this many are copied, so out
    // never grows past length.
    const std::uint32_t want = length - std::uint32_t(out.size());
    if (!chained && n < want) FFile.Damaged(FTable, u"a memo value is longer than its page.");
    if (chained && n == 0) FFile.Damaged(FTable, u"a memo value's chain holds an empty link.");
    out.insert(out.end(), row, row + std::min(n, want));
    if (!chained) break;
    if (out.size() >= length) {
      // The value is whole; a link still pointing on means the chain and the length
      // recorded in the reference disagree, and neither can be trusted.
      if (pointer != 0) FFile.Damaged(FTable, u"a memo value's chain of pages goes on beyond its length.");
      break;
    }
    if (pointer == 0) FFile.Damaged(FTable, u"a memo value's chain of pages ends early.");
  }
}
