#include "jet/JetHashIndex.h"

#include <bit>
#include <cstring>

#include "jet/JetColumn.h"

std::uint64_t TJetHashIndex::HashOf(UStringView s) {
  // Four code units a step, each mixed in by a multiply and a shift, then a final mix so
  // that the low bits spread well.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = s.size() * kMul;
  const char16_t* p = s.data();
  std::size_t n = s.size();
  for (; n >= 4; p += 4, n -= 4) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (n) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(p[i]) << (16 * i);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

TJetHashIndex::TJetHashIndex(const TJetColumn& column, const std::vector<std::uint32_t>& order)
    : FColumn(column), FOrder(order) {
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, order.size() * 2));
  FSlots.resize(slots);
  FMask = slots - 1;
  // Each value's hash is taken a few rows before the value is placed, so that its slot
  // (the slots are far apart) can be fetched from memory in the meantime; a small ring
  // holds the hashes in between.
  constexpr std::uint32_t kAhead = 16;
  std::uint64_t ring[kAhead] = {};
  const std::uint32_t rows = std::uint32_t(order.size());
  auto hashAt = [&](std::uint32_t pos) {
    const std::uint32_t row = order[pos];
    return column.IsNull(row) ? 0 : HashOf(column.Text(row));
  };
  for (std::uint32_t pos = 0; pos < kAhead && pos < rows; ++pos) ring[pos] = hashAt(pos);
  for (std::uint32_t pos = 0; pos < rows; ++pos) {
    const std::uint64_t h = ring[pos % kAhead];
    if (pos + kAhead < rows) {
      const std::uint64_t ahead = hashAt(pos + kAhead);
      ring[pos % kAhead] = ahead;
      JetPrefetch(&FSlots[ahead & FMask]);
    }
    const std::uint32_t row = order[pos];
    if (column.IsNull(row)) continue;
    const UStringView value = column.Text(row);
    const std::uint32_t h32 = std::uint32_t(h >> 32);
    for (std::uint64_t i = h & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (slot.Position1 == 0) {
        slot.Position1 = pos + 1;
        slot.Hash = h32;
        break;
      }
      if (slot.Hash == h32 && column.Text(order[slot.Position1 - 1]) == value) break;
    }
  }
}

std::uint32_t TJetHashIndex::Find(UStringView value) const {
  const std::uint64_t h = HashOf(value);
  const std::uint32_t h32 = std::uint32_t(h >> 32);
  for (std::uint64_t i = h & FMask;; i = (i + 1) & FMask) {
    const TSlot& slot = FSlots[i];
    if (slot.Position1 == 0) return NotFound;
    if (slot.Hash == h32 && FColumn.Text(FOrder[slot.Position1 - 1]) == value)
      return slot.Position1 - 1;
  }
}
