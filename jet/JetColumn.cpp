#include "jet/JetColumn.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "jet/EDatabaseError.h"

namespace {

// How many rows ahead a reordering copy asks for the memory it will read.
constexpr std::size_t kAhead = 16;

// Most values are a few code units: copied here without calling memcpy for each.
inline void CopyShort(char16_t* dest, const char16_t* src, std::size_t n) {
  switch (n) {
    case 8: dest[7] = src[7]; [[fallthrough]];
    case 7: dest[6] = src[6]; [[fallthrough]];
    case 6: dest[5] = src[5]; [[fallthrough]];
    case 5: dest[4] = src[4]; [[fallthrough]];
    case 4: dest[3] = src[3]; [[fallthrough]];
    case 3: dest[2] = src[2]; [[fallthrough]];
    case 2: dest[1] = src[1]; [[fallthrough]];
    case 1: dest[0] = src[0]; [[fallthrough]];
    default: break;
  }
}

}  // namespace

void TJetColumn::TooMuchText() const {
  throw EDatabaseError(Format(u"Column '%s' holds more text than can be loaded", {FName}));
}

void TJetColumn::Reserve(std::uint32_t rows, std::size_t units) {
  FEnds.reserve(rows);
  FNulls.reserve(rows / 64 + 1);
  FArena.reserve(units);
}

void TJetColumn::Shrink() {
  FArena.shrink_to_fit();
  FEnds.shrink_to_fit();
  FNulls.shrink_to_fit();
}

void TJetColumn::ReorderAll(std::vector<TJetColumn>& columns, const std::vector<std::uint32_t>& order) {
  for (TJetColumn& c : columns) c = c.Reordered(order);
}

TJetColumn TJetColumn::Reordered(const std::vector<std::uint32_t>& order) const {
  TJetColumn out(FName, FDataType);
  // The text is copied straight into an arena sized once: when order names every row once,
  // as the query's order does, the arena's own size, which saves a pass over the rows.
  std::size_t units = 0;
  if (order.size() == RowCount()) {
    units = FArena.size();
  } else {
    for (std::uint32_t row : order) units += Text(row).size();
  }
  if (units > UINT32_MAX) TooMuchText();
  out.FArena.resize(units);
  out.FEnds.resize(order.size());
  out.FNulls.assign(order.size() / 64 + 1, 0);
  char16_t* dest = out.FArena.data();
  std::uint32_t* ends = out.FEnds.data();
  std::uint64_t* nulls = out.FNulls.data();
  std::size_t end = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The rows are read in an order of their own, far apart: their end offsets and then
    // their text are fetched ahead, so that the copy does not wait on memory row by row.
    if (i + 2 * kAhead < order.size()) JetPrefetch(&FEnds[order[i + 2 * kAhead]]);
    if (i + kAhead < order.size()) {
      const std::uint32_t ahead = order[i + kAhead];
      JetPrefetch(FArena.data() + (ahead ? FEnds[ahead - 1] : 0));
    }
    const std::uint32_t row = order[i];
    const std::uint32_t begin = row ? FEnds[row - 1] : 0;
    const std::size_t n = FEnds[row] - begin;
    if (n > units - end) {  // an order that names a row twice
      units = end + n + (order.size() - i) * 8;
      if (units > UINT32_MAX) TooMuchText();
      out.FArena.resize(units);
      dest = out.FArena.data();
    }
    const char16_t* src = FArena.data() + begin;
    if (n > 8) std::memcpy(dest + end, src, n * sizeof(char16_t));
    else CopyShort(dest + end, src, n);
    end += n;
    ends[i] = std::uint32_t(end);
    if (IsNull(row)) nulls[i >> 6] |= std::uint64_t(1) << (i & 63);
  }
  out.FArena.resize(end);
  out.FNulls.resize((order.size() + 63) / 64);
  return out;
}

TJetColumnFill::TJetColumnFill(TJetColumn& column, std::uint32_t rows, std::uint64_t units)
    : FColumn(&column), FRows(rows) {
  column.CheckUnits(units);
  column.FArena.clear();
  column.FArena.resize(std::size_t(units) + Slack);
  column.FEnds.resize(rows);
  column.FNulls.assign(rows / 64 + 1, 0);
  FBase = FAt = column.FArena.data();
  FLimit = FBase + units;
  FEnds = column.FEnds.data();
  FNulls = column.FNulls.data();
}

void TJetColumnFill::Overrun() { throw std::logic_error("a column was filled beyond the size it was given"); }

void TJetColumnFill::Finish() {
  if (FRow != FRows || FAt != FLimit) throw std::logic_error("a column was filled short of the size it was given");
  FColumn->FArena.resize(std::size_t(FAt - FBase));
  FColumn->FNulls.resize((std::size_t(FRows) + 63) / 64);
}
