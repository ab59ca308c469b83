// Ordering the loaded rows by one column: NULL first, then by text with ASCII letters
// folded to lower case, compared code unit by code unit; equal rows keep table order.
#include <algorithm>
#include <utility>

#include "jet/JetQuery.h"
#include "platform/GrowAllocator.h"

namespace {

inline char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Eight folded code units packed one byte each, most significant first, so that a
// smaller key always means a smaller text. A unit above 0xFE becomes 0xFF and ends the
// key, and a short text is padded with zeros; equal keys leave the order to the full
// comparison.
std::uint64_t PrefixKey(UStringView s) {
  std::uint64_t key = 0;
  int used = 0;
  for (; used < 8 && used < int(s.size()); ++used) {
    const char16_t c = Fold(s[used]);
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

int CompareFolded(UStringView a, UStringView b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Packed to 12 bytes: a million rows then take 12 MB, twice over while they are sorted.
#pragma pack(push, 4)
struct TSortItem {
  std::uint64_t Key;
  std::uint32_t Row;
};
#pragma pack(pop)
static_assert(sizeof(TSortItem) == 12);

}  // namespace

std::vector<std::uint32_t> TJetQuery::SortedOrder(const TJetColumn& column) {
  const std::uint32_t rows = column.RowCount();
  std::vector<std::uint32_t> order;
  order.reserve(rows);
  std::vector<TSortItem, TGrowAllocator<TSortItem>> items;
  items.reserve(rows);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (column.IsNull(r)) order.push_back(r);  // NULL first, in table order
    else items.push_back({PrefixKey(column.Text(r)), r});
  }
  // A radix sort of the keys, 16 bits a pass from the lowest up; each pass keeps the order
  // of equal digits, so rows of equal keys stay in table order. Passes on which every key
  // has the same digit are skipped.
  // Written whole by the first pass that runs before it is read.
  std::vector<TSortItem, TGrowAllocator<TSortItem>> spare(items.size());
  std::vector<std::uint32_t> starts(65536);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const TSortItem& item : items) ++starts[(item.Key >> shift) & 0xFFFF];
    if (items.empty() || starts[(items[0].Key >> shift) & 0xFFFF] == items.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& s : starts) sum += std::exchange(s, sum);
    for (const TSortItem& item : items) spare[starts[(item.Key >> shift) & 0xFFFF]++] = item;
    items.swap(spare);
  }
  // Equal keys leave the order to the whole text; rows of equal text keep table order.
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && items[j].Key == items[i].Key) ++j;
    if (j - i > 1)
      std::stable_sort(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j),
                       [&column](const TSortItem& a, const TSortItem& b) {
                         return CompareFolded(column.Text(a.Row), column.Text(b.Row)) < 0;
                       });
    i = j;
  }
  for (const TSortItem& item : items) order.push_back(item.Row);
  return order;
}
