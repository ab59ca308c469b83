// One column of a loaded query result, stored compactly: all values of the column in
// one UTF-16 arena with 32-bit offsets, and a bitmap of the NULL rows.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/JetValueText.h"
#include "platform/UStrings.h"

// Jet's codes for the kinds of column, as its files record them.
enum TJetDataType : int {
  jdtBoolean = 0x01,
  jdtByte = 0x02,
  jdtInteger = 0x03,
  jdtLongInteger = 0x04,
  jdtCurrency = 0x05,
  jdtSingle = 0x06,
  jdtDouble = 0x07,
  jdtDateTime = 0x08,
  jdtBinary = 0x09,
  jdtText = 0x0A,
  jdtLongBinary = 0x0B,
  jdtMemo = 0x0C,
  jdtGuid = 0x0F,
  jdtNumeric = 0x10,
};

// Asks for the memory at p ahead of reading it.
inline void JetPrefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

class TJetColumnFill;

class TJetColumn {
 public:
  TJetColumn(UStringView name, int dataType) : FName(name), FDataType(dataType) {}

  const UString& Name() const { return FName; }
  // The column's TJetDataType.
  int DataType() const { return FDataType; }
  std::uint32_t RowCount() const { return std::uint32_t(FEnds.size()); }

  bool IsNull(std::uint32_t row) const { return (FNulls[row >> 6] >> (row & 63)) & 1; }
  // The row's text; empty for NULL.
  UStringView Text(std::uint32_t row) const {
    const std::uint32_t begin = row ? FEnds[row - 1] : 0;
    return UStringView(FArena.data() + begin, FEnds[row] - begin);
  }

  // Building, row by row: append the value's code units to Arena(), then end the row.
  TJetText& Arena() { return FArena; }
  // Ends the row whose text was appended; raises EDatabaseError when the column's text
  // outgrows 32-bit offsets.
  void EndRow(bool isNull) {
    if (FArena.size() > UINT32_MAX) TooMuchText();
    const std::uint32_t row = std::uint32_t(FEnds.size());
    if ((row & 63) == 0) FNulls.push_back(0);
    FNulls.back() |= std::uint64_t(isNull) << (row & 63);
    FEnds.push_back(std::uint32_t(FArena.size()));
  }
  // Raises EDatabaseError as EndRow does when a column would hold units code units.
  void CheckUnits(std::uint64_t units) const {
    if (units > UINT32_MAX) TooMuchText();
  }
  void Reserve(std::uint32_t rows, std::size_t units);
  // Returns unused capacity once loading is done.
  void Shrink();
  // The same column with its rows in the given order: row i of the result is row
  // order[i] of this one. Every entry of order must be a row of this column.
  TJetColumn Reordered(const std::vector<std::uint32_t>& order) const;
  // Lays out every column's rows in the given order, as Reordered does, one column at a
  // time, each into storage of exactly its size, giving up the old storage before the next
  // column, so that at most one column is held twice. order must name every row of every
  // column once.
  static void ReorderAll(std::vector<TJetColumn>& columns, const std::vector<std::uint32_t>& order);

 private:
  friend class TJetColumnFill;
  [[noreturn]] void TooMuchText() const;

  UString FName;
  int FDataType;
  TJetText FArena;
  std::vector<std::uint32_t, TGrowAllocator<std::uint32_t>> FEnds;  // end offset of each row's text
  std::vector<std::uint64_t, TGrowAllocator<std::uint64_t>> FNulls;
};

// Fills an empty column whose row count and code units are known beforehand, row after
// row, through pointers into storage sized once.
class TJetColumnFill {
 public:
  // Units written beyond a row's text that later rows overwrite: a row may be copied in
  // blocks of this many units.
  static constexpr std::size_t Slack = 8;

  // Sizes column for rows rows of units code units in all; raises EDatabaseError when
  // units outgrow 32-bit offsets.
  TJetColumnFill(TJetColumn& column, std::uint32_t rows, std::uint64_t units);

  // Where the next row's n code units go, with Slack more units after them. Raises
  // std::logic_error when the column was sized for fewer units.
  char16_t* Room(std::size_t n) {
    if (n > std::size_t(FLimit - FAt)) Overrun();
    return FAt;
  }
  // Ends the row of n units written at Room(n).
  void EndRow(std::size_t n, bool isNull) {
    if (FRow == FRows) Overrun();
    FAt += n;
    FEnds[FRow] = std::uint32_t(FAt - FBase);
    FNulls[FRow >> 6] |= std::uint64_t(isNull) << (FRow & 63);
    ++FRow;
  }
  // Ends the filling; raises std::logic_error unless every row and unit was written.
  void Finish();

 private:
  [[noreturn]] static void Overrun();

  TJetColumn* FColumn;
  std::uint32_t FRows;
  std::uint32_t FRow = 0;
  char16_t* FBase;
  char16_t* FAt;
  const char16_t* FLimit;
  std::uint32_t* FEnds;
  std::uint64_t* FNulls;
};
