// Ordering the loaded rows by one column.
#include <utility>

#include "jet/JetQuery.h"
#include "jet/JetSortItems.h"

void JetSortItems(TJetSortItems& items, const std::function<bool(std::uint32_t, std::uint32_t)>& less) {
  // A radix sort of the keys, 16 bits a pass from the lowest up; each pass keeps the order
  // of equal digits, so rows of equal keys stay in table order. Passes on which every key
  // has the same digit are skipped.
  // Written whole by the first pass that runs before it is read.
  TJetSortItems spare;
  std::vector<std::uint32_t> starts(65536);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const TJetSortItem& item : items) ++starts[(item.Key >> shift) & 0xFFFF];
    if (items.empty() || starts[(items[0].Key >> shift) & 0xFFFF] == items.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& s : starts) sum += std::exchange(s, sum);
    spare.resize(items.size());
    for (const TJetSortItem& item : items) spare[starts[(item.Key >> shift) & 0xFFFF]++] = item;
    items.swap(spare);
  }
  // Equal keys leave the order to the whole text; rows of equal text keep table order.
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && items[j].Key == items[i].Key) ++j;
    if (j - i > 1)
      std::stable_sort(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j),
                       [&less](const TJetSortItem& a, const TJetSortItem& b) { return less(a.Row, b.Row); });
    i = j;
  }
}

std::vector<std::uint32_t> TJetQuery::SortedOrder(const TJetColumn& column) {
  const std::uint32_t rows = column.RowCount();
  std::vector<std::uint32_t> order;
  order.reserve(rows);
  TJetSortItems items;
  items.reserve(rows);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (column.IsNull(r)) {
      order.push_back(r);  // NULL first, in table order
    } else {
      const UStringView s = column.Text(r);
      items.push_back({JetPrefixKey(s.data(), s.size()), r});
    }
  }
  JetSortItems(items, [&column](std::uint32_t a, std::uint32_t b) {
    const UStringView x = column.Text(a), y = column.Text(b);
    return JetCompareFolded(x.data(), x.size(), y.data(), y.size()) < 0;
  });
  for (const TJetSortItem& item : items) order.push_back(item.Row);
  return order;
}
