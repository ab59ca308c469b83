// Sorting rows by the text of one column: NULL first, then by text with ASCII letters
// folded to lower case, compared code unit by code unit; equal rows keep table order.
// The rows' texts may be UTF-16 or single-byte characters (each byte the code unit of the
// same value): both compare the same way.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/GrowAllocator.h"

inline unsigned JetFold(unsigned c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Eight folded code units packed one byte each, most significant first, so that a
// smaller key always means a smaller text. A unit above 0xFE becomes 0xFF and ends the
// key, and a short text is padded with zeros; equal keys leave the order to the full
// comparison.
template <class Unit>
std::uint64_t JetPrefixKey(const Unit* s, std::size_t n) {
  std::uint64_t key = 0;
  int used = 0;
  for (; used < 8 && std::size_t(used) < n; ++used) {
    const unsigned c = JetFold(s[used]);
    if (c >= 0xFF) {
      key = (key << 8) | 0xFF;
      ++used;
      break;
    }
    key = (key << 8) | c;
  }
  // An empty text keys as zero; shifting a 64-bit value by 64 is undefined.
  return used == 0 ? 0 : used < 8 ? key << (8 * (8 - used)) : key;
}

// JetPrefixKey of n single-byte characters at s, found for all eight places at once;
// reads the eight bytes at s whatever n is.
inline std::uint64_t JetPrefixKeyOfBytes(const unsigned char* s, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t x;  // character i in byte i
  std::memcpy(&x, s, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  if (n < 8) x &= (std::uint64_t(1) << (8 * n)) - 1;
  // Bytes below 0x80 from 'A' to 'Z' gain 0x20; the sums stay within their bytes.
  const std::uint64_t low = x & ~kHigh;
  const std::uint64_t fromA = (low + (0x80 - 'A') * kOnes) & kHigh;
  const std::uint64_t pastZ = (low + (0x80 - 'Z' - 1) * kOnes) & kHigh;
  x += (fromA & ~pastZ & ~x) >> 2;
  // The first 0xFF ends the key: the bytes after it are dropped.
  const std::uint64_t inverse = ~x;
  const std::uint64_t ends = (inverse - kOnes) & ~inverse & kHigh;
  if (ends) {
    const std::uint64_t first = ends & (0 - ends);
    x &= first | (first - 1);
  }
  return __builtin_bswap64(x);
}

// Compares two texts after folding: negative, zero or positive.
template <class A, class B>
int JetCompareFolded(const A* a, std::size_t an, const B* b, std::size_t bn) {
  const std::size_t n = std::min(an, bn);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned x = JetFold(a[i]), y = JetFold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return an < bn ? -1 : an > bn ? 1 : 0;
}

// A row to sort and the prefix key of its text. Packed to 12 bytes: a million rows then
// take 12 MB, twice over while they are sorted.
#pragma pack(push, 4)
struct TJetSortItem {
  std::uint64_t Key;
  std::uint32_t Row;
};
#pragma pack(pop)
static_assert(sizeof(TJetSortItem) == 12);

using TJetSortItems = std::vector<TJetSortItem, TGrowAllocator<TJetSortItem>>;

// Sorts items, given in table order, by key; rows of equal keys are ordered by less, which
// compares two rows' whole texts, and rows of equal text keep their order.
void JetSortItems(TJetSortItems& items, const std::function<bool(std::uint32_t, std::uint32_t)>& less);
