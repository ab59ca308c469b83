// Loading a table from the file into the query's column stores.
#include <algorithm>
#include <bit>

#include "jet/EDatabaseError.h"
#include "jet/JetHandle.h"
#include "jet/JetLongValue.h"
#include "jet/JetQuery.h"
#include "jet/JetSelect.h"
#include "jet/JetTableDef.h"
#include "jet/JetTableReader.h"
#include "jet/JetValueText.h"

namespace {

std::uint64_t U64(const unsigned char* p) { return std::uint64_t(JetU32(p)) | (std::uint64_t(JetU32(p + 4)) << 32); }

// The bytes a fixed value of each kind needs; shorter values read as NULL.
std::uint32_t NeededBytes(int type) {
  switch (type) {
    case jdtByte: return 1;
    case jdtInteger: return 2;
    case jdtLongInteger: case jdtSingle: return 4;
    case jdtCurrency: case jdtDouble: case jdtDateTime: return 8;
    case jdtGuid: return 16;
    case jdtNumeric: return 17;
    default: return 0;
  }
}

// Writes a row's values as the text the query shows.
class TValueText {
 public:
  TValueText(TJetPageFile& file, const TJetTableDef& def) : FDefs(def.Columns()), FJet4(file.Jet4()), FLongValue(file, def.Name()) {
    for (const TJetColumnDef& d : FDefs) FNeeded.push_back(NeededBytes(d.Type));
  }

  // Appends the text of value v of column c, which lies in page, to out; returns whether
  // the value is NULL (and then appends nothing).
  bool Append(TJetText& out, std::size_t c, const unsigned char* page, const TJetValue& v) {
    const int type = FDefs[c].Type;
    if (type == jdtBoolean) {
      // A Boolean's value is its bit in the null mask: set means True.
      AppendBoolean(out, !v.Null);
      return false;
    }
    if (v.Null || v.Size < FNeeded[c]) return true;
    const unsigned char* p = page + v.Begin;
    switch (type) {
      case jdtText: AppendJetText(out, p, v.Size, FJet4); break;
      case jdtMemo:
        FLongValue.Read(p, v.Size, FBytes);
        AppendJetText(out, FBytes.data(), FBytes.size(), FJet4);
        break;
      case jdtLongBinary:
        FLongValue.Read(p, v.Size, FBytes);
        AppendHex(out, FBytes.data(), FBytes.size());
        break;
      case jdtBinary: AppendHex(out, p, v.Size); break;
      case jdtByte: AppendInt(out, p[0]); break;
      case jdtInteger: AppendInt(out, std::int16_t(JetU16(p))); break;
      case jdtLongInteger: AppendInt(out, std::int32_t(JetU32(p))); break;
      case jdtCurrency: AppendCurrency(out, std::int64_t(U64(p))); break;
      case jdtSingle: AppendSingle(out, std::bit_cast<float>(JetU32(p))); break;
      case jdtDouble: AppendDouble(out, std::bit_cast<double>(U64(p))); break;
      case jdtDateTime: AppendDate(out, std::bit_cast<double>(U64(p))); break;
      case jdtGuid: AppendGuid(out, p); break;
      case jdtNumeric: AppendDecimal(out, p, FDefs[c].Scale); break;
      default: return true;  // a kind this layer does not know
    }
    return false;
  }

  // Whether column c's values are Jet 4 text, whose size is found without decoding it.
  bool Jet4Text(std::size_t c) const { return FJet4 && FDefs[c].Type == jdtText; }

 private:
  const std::vector<TJetColumnDef>& FDefs;
  std::vector<std::uint32_t> FNeeded;
  bool FJet4;
  TJetLongValue FLongValue;
  std::vector<unsigned char> FBytes;
};

// The sorted load keeps the values of most columns between reading and placing them as
// their stored bytes, row after row, each value behind a header byte: kNull for NULL; kWide
// + n for n single-byte characters (Jet 4 compressed text without its marker, or ASCII
// Jet 3 text) that read as the same code units; n for n stored bytes, or kLong and then n
// in two bytes for a longer value, read as the column reads them.
constexpr unsigned char kNull = 0xFF;
constexpr unsigned char kLong = 0xFE;
constexpr unsigned char kWide = 0x80;
constexpr std::size_t kMaxWide = 0x7D;

using TStoredBytes = std::vector<unsigned char, TGrowAllocator<unsigned char>>;

// Stores n bytes of text at p as kWide + its characters when each is a single byte
// (U+0000-U+00FF in Jet 4, ASCII in Jet 3) and there are at most kMaxWide; returns the
// number of characters, or SIZE_MAX when the text is stored otherwise.
std::size_t StoreWide(TStoredBytes& out, const unsigned char* p, std::size_t n, bool jet4) {
  const bool compressed = jet4 && n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
  const bool pairs = jet4 && !compressed;  // UTF-16LE
  if (pairs && n % 2) return SIZE_MAX;
  const unsigned char* from = compressed ? p + 2 : p;
  const std::size_t units = compressed ? n - 2 : pairs ? n / 2 : n;
  if (units > kMaxWide) return SIZE_MAX;
  // Written first and taken back if a character turns out not to fit in a byte.
  const std::size_t at = out.size();
  out.resize(at + 1 + units);
  unsigned char* d = out.data() + at;
  *d++ = std::uint8_t(kWide + units);
  bool fits;
  if (pairs) {
    unsigned char high = 0;
    for (std::size_t i = 0; i < units; ++i) {
      d[i] = from[2 * i];
      high |= from[2 * i + 1];
    }
    fits = high == 0;
  } else if (compressed) {
    bool zero = false;
    for (std::size_t i = 0; i < units; ++i) {
      d[i] = from[i];
      zero |= from[i] == 0;
    }
    fits = !zero;
  } else {
    unsigned char any = 0;
    for (std::size_t i = 0; i < units; ++i) {
      d[i] = from[i];
      any |= from[i];
    }
    fits = any < 0x80;
  }
  if (fits) return units;
  out.resize(at);
  return SIZE_MAX;
}

// Appends n single-byte characters to out, each as the code unit of the same value.
void AppendWide(TJetText& out, const unsigned char* p, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  char16_t* d = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
}

}  // namespace

std::uint32_t TJetQuery::Load(const TJetSelect& select) {
  TJetConnection::THandle& h = *FConnection.Handle();
  const TJetCatalogEntry* found = h.Catalog.Find(select.Table);
  if (!found)
    throw EDatabaseError(Format(
        u"The database engine cannot find the input table or query '%s'. Make sure it exists "
        u"and that its name is spelled correctly.",
        {select.Table}));

  TJetPageFile& file = h.File;
  const TJetTableDef def(file, found->Name, found->Page);
  const auto& defs = def.Columns();
  const std::size_t numCols = defs.size();
  FColumns.reserve(numCols);
  for (const TJetColumnDef& d : defs) FColumns.emplace_back(d.Name, d.Type);
  const std::uint32_t key = select.OrderBy.empty() ? NoRow : ColumnIndex(select.OrderBy);

  // Sorted, the rows are not loaded in table order and then copied into query order, as
  // that copy reads every value of every column from a far place. While the table is read,
  // the ORDER BY column is loaded, and of most other columns the values are kept as their
  // stored bytes (a byte a character for text of single-byte characters), row after row.
  // Once the order is known, the kept rows are read in that order, each row's values at
  // once, and written into their columns, which so grow in query order. Memo and OLE
  // columns, whose values lie on pages of their own, are loaded in table order and copied
  // into query order, and so is the column declared widest: the kept bytes are held until
  // the last column is written, and without it they and the columns together would take
  // more memory than the copying does. Unsorted, or when the ORDER BY column is missing,
  // every column is loaded in table order.
  std::vector<std::size_t> placed;  // the columns kept as stored bytes until the order is known
  std::vector<char> isPlaced(numCols);
  if (key != NoRow)
    for (std::size_t c = 0; c < numCols; ++c)
      if (c != key && defs[c].Type != jdtMemo && defs[c].Type != jdtLongBinary) {
        placed.push_back(c);
        isPlaced[c] = true;
      }
  if (placed.size() > 1) {
    const auto widest = std::max_element(placed.begin(), placed.end(), [&](std::size_t a, std::size_t b) {
      return defs[a].Length < defs[b].Length;
    });
    isPlaced[*widest] = false;
    placed.erase(widest);
  }
  const std::size_t numPlaced = placed.size();

  constexpr std::uint32_t kSampleRows = 4096;
  // Expected rows, capped by what the file can hold (a row takes at least a 2-byte entry
  // and a few bytes of its own), so that a damaged definition cannot make us reserve much.
  const std::uint64_t fileRows = std::uint64_t(file.PageCount()) * file.PageSize() / 8;
  const std::uint32_t expected =
      std::uint32_t(std::min<std::uint64_t>({def.RecordedRows(), fileRows, 1u << 24}));
  for (std::size_t c = 0; c < numCols; ++c)
    if (!isPlaced[c]) FColumns[c].Reserve(expected, std::size_t(std::min(expected, kSampleRows)) * 8);
  TValueText text(file, def);
  const bool jet4 = file.Jet4();
  TJetText scratch;
  // The placed columns' values, row by row in table order, and where each row begins.
  TStoredBytes stored;
  std::vector<std::uint32_t, TGrowAllocator<std::uint32_t>> rowAt;
  if (numPlaced) {
    rowAt.reserve(expected);
    stored.reserve(std::size_t(std::min(expected, kSampleRows)) * numPlaced * 8);
  }
  std::vector<std::uint64_t> placedUnits(numPlaced);

  // Once the first rows show how long the values are, each arena is sized for all rows, so
  // that it is not copied again and again as it grows.
  std::uint32_t loaded = 0;
  TJetTableReader(file, def).ForEachRow([&](const unsigned char* page, const std::vector<TJetValue>& values) {
    if (++loaded == kSampleRows && expected > kSampleRows) {
      for (std::size_t c = 0; c < numCols; ++c)
        if (!isPlaced[c]) {
          TJetColumn& col = FColumns[c];
          col.Reserve(expected, std::size_t(double(col.Arena().size()) / kSampleRows * expected * 1.125) + expected);
        }
      if (numPlaced) stored.reserve(std::size_t(double(stored.size()) / kSampleRows * expected * 1.125) + expected);
    }
    if (numPlaced) {
      if (stored.size() > UINT32_MAX) FColumns[placed[0]].CheckUnits(stored.size());
      rowAt.push_back(std::uint32_t(stored.size()));
    }
    for (std::size_t c = 0, k = 0; c < numCols; ++c) {
      const TJetValue& v = values[c];
      if (!isPlaced[c]) {
        TJetColumn& out = FColumns[c];
        out.EndRow(text.Append(out.Arena(), c, page, v));
        continue;
      }
      const unsigned char* p = page + v.Begin;
      std::size_t units = 0;
      if (v.Null) {
        stored.push_back(kNull);
        if (defs[c].Type == jdtBoolean) units = 5;  // False
      } else if (defs[c].Type == jdtText && (units = StoreWide(stored, p, v.Size, jet4)) != SIZE_MAX) {
      } else {
        if (v.Size < kWide) {
          stored.push_back(std::uint8_t(v.Size));
        } else {
          stored.push_back(kLong);
          stored.push_back(std::uint8_t(v.Size));
          stored.push_back(std::uint8_t(v.Size >> 8));
        }
        stored.insert(stored.end(), p, p + v.Size);
        if (text.Jet4Text(c)) {
          units = Jet4TextUnits(p, v.Size);
        } else {
          scratch.clear();
          text.Append(scratch, c, page, v);
          units = scratch.size();
        }
      }
      FColumns[c].CheckUnits(placedUnits[k++] += units);
    }
  });
  if (key == NoRow) return NoRow;

  FOrder = SortedOrder(FColumns[key]);
  const std::uint32_t rows = std::uint32_t(FOrder.size());
  for (std::size_t c = 0; c < numCols; ++c)
    if (!isPlaced[c]) FColumns[c] = FColumns[c].Reordered(FOrder);
  if (numPlaced) {
    // The placed columns are written in query order, each sized once. The rows are far
    // apart; their values are fetched a few rows ahead.
    constexpr std::uint32_t kAhead = 16;
    for (std::size_t k = 0; k < numPlaced; ++k) FColumns[placed[k]].Reserve(rows, placedUnits[k]);
    // The order becomes, for a while, where each row's values are stored, so that the
    // table of where rows begin is given back before the columns grow.
    for (std::uint32_t i = 0; i < rows; ++i) {
      if (i + kAhead < rows) JetPrefetch(&rowAt[FOrder[i + kAhead]]);
      FOrder[i] = rowAt[FOrder[i]];
    }
    decltype(rowAt)().swap(rowAt);
    const unsigned char* base = stored.data();
    for (std::uint32_t i = 0; i < rows; ++i) {
      if (i + kAhead < rows) {
        const unsigned char* ahead = base + FOrder[i + kAhead];
        JetPrefetch(ahead);
        JetPrefetch(ahead + 64);
      }
      const unsigned char* at = base + FOrder[i];
      for (std::size_t k = 0; k < numPlaced; ++k) {
        const std::size_t c = placed[k];
        TJetColumn& out = FColumns[c];
        const unsigned char head = *at++;
        bool isNull = false;
        if (head == kNull) {
          isNull = text.Append(out.Arena(), c, at, TJetValue{});
        } else if (head >= kWide && head != kLong) {
          const std::size_t n = head - kWide;
          AppendWide(out.Arena(), at, n);
          at += n;
        } else {
          std::uint32_t n = head;
          if (head == kLong) {
            n = std::uint32_t(at[0] | (at[1] << 8));
            at += 2;
          }
          isNull = text.Append(out.Arena(), c, at, TJetValue{0, n, false});
          at += n;
        }
        out.EndRow(isNull);
      }
    }
  }
  for (std::uint32_t i = 0; i < rows; ++i) FOrder[i] = i;
  return key;
}
