// Loading a table from the file into the query's column stores.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "jet/EDatabaseError.h"
#include "jet/JetHandle.h"
#include "jet/JetLongValue.h"
#include "jet/JetQuery.h"
#include "jet/JetSelect.h"
#include "jet/JetSortItems.h"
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

 private:
  const std::vector<TJetColumnDef>& FDefs;
  std::vector<std::uint32_t> FNeeded;
  bool FJet4;
  TJetLongValue FLongValue;
  std::vector<unsigned char> FBytes;
};

// The sorted load keeps values between reading and placing them as their stored bytes,
// row after row, each value behind a header byte: kNull for NULL; kWide + n for n
// single-byte characters (Jet 4 text without its compression marker, or ASCII Jet 3 text)
// that read as the same code units; n for n stored bytes, or kLong and then n in two
// bytes for a longer value, read as the column reads them.
constexpr unsigned char kNull = 0xFF;
constexpr unsigned char kLong = 0xFE;
constexpr unsigned char kWide = 0x80;
constexpr std::size_t kMaxWide = 0x7D;

using TStoredBytes = std::vector<unsigned char, TGrowAllocator<unsigned char>>;

// Bytes kept one after another, written through a pointer into storage grown ahead of
// need.
class TKeptBytes {
 public:
  // Readable bytes after the last value, so that a value can be read in blocks.
  static constexpr std::size_t kSlack = 16;

  void Reserve(std::size_t n) {
    if (n + kSlack > FBytes.size()) Resize(n + kSlack);
  }
  // Where the next n bytes go; kSlack more bytes after them may be written too.
  unsigned char* Room(std::size_t n) {
    if (FBytes.size() - FUsed < n + kSlack) Resize(std::max(FBytes.size() * 2, FUsed + n + kSlack));
    return FBytes.data() + FUsed;
  }
  // Ends what was written at Room with end.
  void Commit(const unsigned char* end) { FUsed = std::size_t(end - FBytes.data()); }
  std::size_t Size() const { return FUsed; }
  const unsigned char* Data() const { return FBytes.data(); }
  void Release() {
    TStoredBytes().swap(FBytes);
    FUsed = 0;
  }

 private:
  void Resize(std::size_t n) {
    TStoredBytes bytes(n);
    std::copy_n(FBytes.data(), FUsed, bytes.data());
    FBytes.swap(bytes);
  }

  TStoredBytes FBytes;
  std::size_t FUsed = 0;
};

// Four bytes stored at p, least significant first.
inline void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The bytes of the first valid of eight places, each byte wide.
inline std::uint64_t FirstBytes(std::size_t valid) { return valid >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * valid)) - 1; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Keeps text of units single bytes at p (Jet 4 compressed text, whose 00 bytes switch
// modes, when zeroEnds, else Jet 3 text, which must be ASCII) as kWide + units at w;
// returns the end, or null when a byte does not stand for itself. p is read in blocks of
// eight, up to seven bytes past its end.
inline unsigned char* KeepBytes(unsigned char* w, const unsigned char* p, std::size_t units, bool zeroEnds) {
  *w++ = std::uint8_t(kWide + units);
  for (std::size_t i = 0; i < units; i += 8) {
    const std::uint64_t valid = FirstBytes(units - i);
    const std::uint64_t v = U64(p + i);
    const std::uint64_t bad = zeroEnds ? ((v | ~valid) - kOnes) & ~(v | ~valid) & kHighBits : v & valid & kHighBits;
    if (bad) return nullptr;
    std::memcpy(w + i, p + i, 8);
  }
  return w + units;
}

// Eight code units, and eight bytes, as one value each: the compiler turns the
// operations on them into vector instructions where the processor has them. They are
// loaded and stored through memcpy, as the places they come from and go to need not be
// aligned for them.
using TUnits8 = std::uint16_t __attribute__((vector_size(16)));
using TBytes8 = std::uint8_t __attribute__((vector_size(8)));
using TLanes8 = std::int16_t __attribute__((vector_size(16)));

// Keeps UTF-16LE text of units code units at p as kWide + units single bytes at w when
// every unit is below 0x100; returns the end, or null. p is read in blocks of sixteen
// bytes, up to sixteen bytes past its end, and up to eight bytes past the end are written.
inline unsigned char* KeepPairs(unsigned char* w, const unsigned char* p, std::size_t units) {
  *w++ = std::uint8_t(kWide + units);
  if constexpr (std::endian::native == std::endian::little) {
    const TLanes8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    // The first block is taken whatever the size, so that short text takes no branch.
    std::size_t i = 0;
    do {
      TUnits8 x;
      std::memcpy(&x, p + 2 * i, sizeof x);
      const TLanes8 valid = lane < std::int16_t(std::min<std::size_t>(units - i, 8));
      const TUnits8 high = (x >> 8) & TUnits8(valid);
      std::uint64_t any[2];
      std::memcpy(any, &high, sizeof any);
      if (any[0] | any[1]) return nullptr;
      const TBytes8 low = __builtin_convertvector(x, TBytes8);
      std::memcpy(w + i, &low, sizeof low);
      i += 8;
    } while (i < units);
  } else {
    for (std::size_t i = 0; i < units; ++i) {
      if (p[2 * i + 1]) return nullptr;
      w[i] = p[2 * i];
    }
  }
  return w + units;
}

using TChars8 = char16_t __attribute__((vector_size(16)));

// Writes n single-byte characters at p as code units at d, eight at a time: up to eight
// bytes past p + n are read and up to eight units past d + n written.
inline void WidenBytes(char16_t* d, const unsigned char* p, std::size_t n) {
  // The first block is copied whatever the size, so that short text takes no branch.
  std::size_t j = 0;
  do {
    TBytes8 b;
    std::memcpy(&b, p + j, sizeof b);
    const TChars8 units = __builtin_convertvector(b, TChars8);
    std::memcpy(d + j, &units, sizeof units);
    j += 8;
  } while (j < n);
}

// How the values of a kept column are kept.
enum class TKeep : unsigned char { Text4, Text3, Boolean, Other };

// A kept value read back: single-byte characters (Wide), or any other value's text
// decoded into the scratch buffer, or NULL.
struct TKeptValue {
  const unsigned char* Bytes;
  std::size_t Size;
  bool Wide;
  bool Null;
};

// Keeps values of a table's columns as stored bytes and reads them back as text.
class TKeeper {
 public:
  TKeeper(TValueText& text, const std::vector<TJetColumnDef>& defs, bool jet4) : FText(text) {
    for (const TJetColumnDef& d : defs)
      FKinds.push_back(d.Type == jdtText ? (jet4 ? TKeep::Text4 : TKeep::Text3)
                       : d.Type == jdtBoolean ? TKeep::Boolean
                                              : TKeep::Other);
  }

  // Keeps value v of column c, which lies in page, at w (which has room for its size and
  // three bytes more, and the page PageSlack readable bytes after it); returns the end and
  // adds the code units of its text to units.
  unsigned char* Keep(unsigned char* w, std::size_t c, const unsigned char* page, const TJetValue& v, std::uint64_t& units) {
    const TKeep kind = FKinds[c];
    if (v.Null) {
      *w++ = kNull;
      if (kind == TKeep::Boolean) units += 5;  // False
      return w;
    }
    const unsigned char* p = page + v.Begin;
    const std::uint32_t n = v.Size;
    if (kind == TKeep::Text4) {
      unsigned char* end = nullptr;
      if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        if (n - 2 <= kMaxWide) end = KeepBytes(w, p + 2, n - 2, true);
      } else if (n % 2 == 0 && n / 2 <= kMaxWide) {
        end = KeepPairs(w, p, n / 2);
      }
      if (end) {
        units += std::size_t(end - w) - 1;
        return end;
      }
    } else if (kind == TKeep::Text3 && n <= kMaxWide) {
      if (unsigned char* end = KeepBytes(w, p, n, false)) {
        units += n;
        return end;
      }
    }
    if (n < kWide) {
      *w++ = std::uint8_t(n);
    } else {
      *w++ = kLong;
      *w++ = std::uint8_t(n);
      *w++ = std::uint8_t(n >> 8);
    }
    std::memcpy(w, p, n);
    if (kind == TKeep::Text4) {
      units += Jet4TextUnits(p, n);
    } else {
      FScratch.clear();
      FText.Append(FScratch, c, page, v);
      units += FScratch.size();
    }
    return w + n;
  }

  // Reads the kept value of column c at at and moves at past it. A value not kept as
  // single-byte characters is decoded into scratch.
  TKeptValue Read(std::size_t c, const unsigned char*& at, TJetText& scratch) {
    const unsigned char head = *at++;
    if (head >= kWide && head < kLong) {
      const std::size_t n = head - kWide;
      at += n;
      return {at - n, n, true, false};
    }
    scratch.clear();
    // NULL but for a Boolean, whose NULL reads False.
    if (head == kNull && FKinds[c] != TKeep::Boolean) return {nullptr, 0, false, true};
    bool isNull;
    if (head == kNull) {
      isNull = FText.Append(scratch, c, at, TJetValue{});
    } else {
      std::uint32_t n = head;
      if (head == kLong) {
        n = std::uint32_t(at[0] | (at[1] << 8));
        at += 2;
      }
      isNull = FText.Append(scratch, c, at, TJetValue{0, n, false});
      at += n;
    }
    return {nullptr, 0, false, isNull};
  }

  // Writes the kept values of the columns cols into their columns, sized for rows rows of
  // units code units, row after row: row i's values are at base + at[i] + lead. With
  // relink, the 32-bit offset at base + at[i] then replaces at[i].
  void Write(std::vector<TJetColumn>& columns, const std::vector<std::size_t>& cols, const std::vector<std::uint64_t>& units,
             std::vector<std::uint32_t>& at, const unsigned char* base, std::size_t lead, bool relink) {
    const std::uint32_t rows = std::uint32_t(at.size());
    std::vector<TJetColumnFill> fills;
    fills.reserve(cols.size());
    for (std::size_t k = 0; k < cols.size(); ++k) fills.emplace_back(columns[cols[k]], rows, units[k]);
    const std::size_t numCols = cols.size();
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t i = 0; i < rows; ++i) {
      // The rows are far apart: each is fetched a few rows ahead.
      if (i + kAhead < rows) {
        const unsigned char* ahead = base + at[i + kAhead];
        JetPrefetch(ahead);
        JetPrefetch(ahead + 64);
      }
      const unsigned char* p = base + at[i];
      if (relink) at[i] = JetU32(p);
      p += lead;
      TJetColumnFill* out = fills.data();
      for (std::size_t k = 0; k < numCols; ++k, ++out) {
        const unsigned head = *p;
        if (head - kWide < kLong - kWide) {
          // Copied in blocks: the kept bytes and the column both have room past the value.
          const std::size_t n = head - kWide;
          static_assert(TJetColumnFill::Slack >= 8 && TKeptBytes::kSlack >= 8);
          WidenBytes(out->Room(n), p + 1, n);
          p += 1 + n;
          out->EndRow(n, false);
        } else {
          const TKeptValue v = Read(cols[k], p, FScratch);
          std::copy(FScratch.begin(), FScratch.end(), out->Room(FScratch.size()));
          out->EndRow(FScratch.size(), v.Null);
        }
      }
    }
    for (TJetColumnFill& f : fills) f.Finish();
  }

 private:
  TValueText& FText;
  std::vector<TKeep> FKinds;
  TJetText FScratch;
};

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
  // the values are kept as their stored bytes (a byte a character for text of single-byte
  // characters), row after row, and each row's sort key is taken from its ORDER BY value.
  // Once the order is known, the kept rows are read in that order, each row's values at
  // once, and written into their columns, which so grow in query order. The values are
  // kept in two groups: the other columns, each row's values with where its last group
  // begins, written first and given back before the last group is written, and the last
  // group, the ORDER BY column and the column declared widest; so the kept bytes and the
  // columns together take less memory. Memo and OLE columns, whose values lie on pages
  // of their own, are loaded in table order and copied into query order. Unsorted, or
  // when the ORDER BY column is missing, every column is loaded in table order.
  auto keepable = [&](std::size_t c) { return defs[c].Type != jdtMemo && defs[c].Type != jdtLongBinary; };
  std::vector<std::size_t> first, last;  // the kept columns of each group; the ORDER BY column first of the last
  std::vector<char> isKept(numCols);
  if (key != NoRow && keepable(key)) {
    last.push_back(key);
    for (std::size_t c = 0; c < numCols; ++c)
      if (c != key && keepable(c)) first.push_back(c);
    if (first.size() > 1) {
      const auto widest = std::max_element(first.begin(), first.end(), [&](std::size_t a, std::size_t b) {
        return defs[a].Length < defs[b].Length;
      });
      last.push_back(*widest);
      first.erase(widest);
    }
    for (std::size_t c : first) isKept[c] = true;
    for (std::size_t c : last) isKept[c] = true;
  }
  const bool keyKept = !last.empty();
  // Whether any column is loaded in table order and copied into query order.
  const bool copied = key != NoRow && std::count(isKept.begin(), isKept.end(), 0) > 0;

  constexpr std::uint32_t kSampleRows = 4096;
  // Expected rows, capped by what the file can hold (a row takes at least a 2-byte entry
  // and a few bytes of its own), so that a damaged definition cannot make us reserve much.
  const std::uint64_t fileRows = std::uint64_t(file.PageCount()) * file.PageSize() / 8;
  const std::uint32_t expected =
      std::uint32_t(std::min<std::uint64_t>({def.RecordedRows(), fileRows, 1u << 24}));
  for (std::size_t c = 0; c < numCols; ++c)
    if (!isKept[c]) FColumns[c].Reserve(expected, std::size_t(std::min(expected, kSampleRows)) * 8);
  TValueText text(file, def);
  TKeeper keeper(text, defs, file.Jet4());
  TJetText scratch;
  // Each group's kept values, row after row in table order, and the code units each
  // column's text takes. A row is sorted as where its values of the first group begin, or,
  // without that group, of the last (which grows with the row number); that record starts
  // with where the row's last group begins (with a first group) and the row's number (when
  // columns are copied into query order).
  TKeptBytes firstBytes, lastBytes;
  std::vector<std::uint64_t> firstUnits(first.size()), lastUnits(last.size());
  const bool twoGroups = !first.empty();
  const std::size_t lead = (twoGroups ? 4 : 0) + (copied ? 4 : 0);
  TKeptBytes& sortedBy = twoGroups ? firstBytes : lastBytes;
  TJetSortItems items;
  std::vector<std::uint32_t> nullKeys;  // NULL sorts first, in table order
  if (keyKept) items.reserve(expected);
  // The most bytes a row's values of cols can take: a value takes its size and a header
  // of up to three bytes, a fixed value is of its declared size and a variable one lies
  // within its row, so within a page.
  auto roomFor = [&](const std::vector<std::size_t>& cols) {
    std::size_t room = 0;
    for (std::size_t c : cols) room += 3 + (defs[c].Fixed ? defs[c].Length : file.PageSize());
    return room;
  };
  const std::size_t firstRoom = roomFor(first), lastRoom = roomFor(last);
  // Keeps the row's values of the columns cols at the end of bytes.
  auto keep = [&](TKeptBytes& bytes, std::size_t room, const std::vector<std::size_t>& cols,
                  std::vector<std::uint64_t>& units, const unsigned char* page, const std::vector<TJetValue>& values) {
    unsigned char* w = bytes.Room(room);
    for (std::size_t k = 0; k < cols.size(); ++k) w = keeper.Keep(w, cols[k], page, values[cols[k]], units[k]);
    bytes.Commit(w);
  };
  // Each column's text must stay within 32-bit offsets; checked every so many rows (a row
  // adds less than a page to a column) and at the end.
  auto checkUnits = [&] {
    for (std::size_t k = 0; k < first.size(); ++k) FColumns[first[k]].CheckUnits(firstUnits[k]);
    for (std::size_t k = 0; k < last.size(); ++k) FColumns[last[k]].CheckUnits(lastUnits[k]);
  };

  // Once the first rows show how long the values are, each store is sized for all rows,
  // so that it is not copied again and again as it grows.
  std::uint32_t loaded = 0;
  TJetTableReader(file, def).ForEachRow([&](const unsigned char* page, const std::vector<TJetValue>& values) {
    const std::uint32_t row = loaded++;
    if (loaded == kSampleRows && expected > kSampleRows) {
      auto estimate = [&](std::size_t sample) { return std::size_t(double(sample) / kSampleRows * expected * 1.125) + expected; };
      for (std::size_t c = 0; c < numCols; ++c)
        if (!isKept[c]) FColumns[c].Reserve(expected, estimate(FColumns[c].Arena().size()));
      firstBytes.Reserve(estimate(firstBytes.Size()));
      lastBytes.Reserve(estimate(lastBytes.Size()));
    }
    if (key == NoRow || copied)
      for (std::size_t c = 0; c < numCols; ++c)
        if (!isKept[c]) {
          TJetColumn& out = FColumns[c];
          out.EndRow(text.Append(out.Arena(), c, page, values[c]));
        }
    if (!keyKept) return;
    // Where rows begin is kept in 32 bits.
    if (firstBytes.Size() > UINT32_MAX) FColumns[first[0]].CheckUnits(firstBytes.Size());
    if (lastBytes.Size() > UINT32_MAX) FColumns[key].CheckUnits(lastBytes.Size());
    const std::uint32_t at = std::uint32_t(sortedBy.Size());
    unsigned char* w = sortedBy.Room(lead);
    if (twoGroups) {
      PutU32(w, std::uint32_t(lastBytes.Size()));
      w += 4;
    }
    if (copied) {
      PutU32(w, row);
      w += 4;
    }
    sortedBy.Commit(w);
    if (twoGroups) keep(firstBytes, firstRoom, first, firstUnits, page, values);
    const std::size_t keyAt = lastBytes.Size();
    keep(lastBytes, lastRoom, last, lastUnits, page, values);
    const unsigned char* p = lastBytes.Data() + keyAt;
    const TKeptValue v = keeper.Read(key, p, scratch);
    if (v.Null) nullKeys.push_back(at);
    else if (v.Wide) items.push_back({JetPrefixKeyOfBytes(v.Bytes, v.Size), at});  // kept bytes have slack
    else items.push_back({JetPrefixKey(scratch.data(), scratch.size()), at});
  });
  if (key == NoRow) return NoRow;
  checkUnits();

  std::uint32_t rows;
  if (!keyKept) {
    // A memo or OLE column to sort by: loaded in table order like the others.
    FOrder = SortedOrder(FColumns[key]);
    rows = std::uint32_t(FOrder.size());
  } else {
    // The rows in query order, each as where its sorted record begins.
    auto keyOf = [&](std::uint32_t at) {
      return lastBytes.Data() + (twoGroups ? JetU32(firstBytes.Data() + at) : at + lead);
    };
    TJetText other;
    JetSortItems(items, [&](std::uint32_t a, std::uint32_t b) {
      const unsigned char* pa = keyOf(a);
      const unsigned char* pb = keyOf(b);
      const TKeptValue x = keeper.Read(key, pa, scratch), y = keeper.Read(key, pb, other);
      // Either text may be single bytes or decoded code units.
      auto withY = [&](const auto* a, std::size_t an) {
        return y.Wide ? JetCompareFolded(a, an, y.Bytes, y.Size) : JetCompareFolded(a, an, other.data(), other.size());
      };
      return (x.Wide ? withY(x.Bytes, x.Size) : withY(scratch.data(), scratch.size())) < 0;
    });
    FOrder = std::move(nullKeys);
    rows = std::uint32_t(FOrder.size() + items.size());
    FOrder.reserve(rows);
    for (const TJetSortItem& item : items) FOrder.push_back(item.Row);
    decltype(items)().swap(items);
  }
  if (copied) {
    // Memo and OLE columns are copied into query order.
    std::vector<std::uint32_t> order(rows);
    for (std::uint32_t i = 0; i < rows; ++i)
      order[i] = keyKept ? JetU32(sortedBy.Data() + FOrder[i] + (twoGroups ? 4 : 0)) : FOrder[i];
    for (std::size_t c = 0; c < numCols; ++c)
      if (!isKept[c]) FColumns[c] = FColumns[c].Reordered(order);
  }
  if (twoGroups) {
    // Each row's place in the order becomes where its last group begins.
    keeper.Write(FColumns, first, firstUnits, FOrder, firstBytes.Data(), lead, true);
    firstBytes.Release();
  }
  if (keyKept) {
    keeper.Write(FColumns, last, lastUnits, FOrder, lastBytes.Data(), twoGroups ? 0 : lead, false);
    lastBytes.Release();
  }
  for (std::uint32_t i = 0; i < rows; ++i) FOrder[i] = i;
  return key;
}
