// A table's definition as its file records it: the recorded row count, where its usage
// map lies, and every column. The definition may span a chain of pages.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/UStrings.h"

class TJetPageFile;

struct TJetColumnDef {
  UString Name;
  int Type = 0;                  // a TJetDataType
  std::uint16_t Number = 0;      // the column's bit in a row's null mask
  std::uint16_t VarIndex = 0;    // its entry in a row's variable-offset table
  std::uint16_t FixedOffset = 0; // where its value lies among a row's fixed values
  std::uint16_t Length = 0;      // the fixed value's size
  bool Fixed = false;
  std::uint8_t Precision = 0;    // decimal columns
  std::uint8_t Scale = 0;
};

class TJetTableDef {
 public:
  // Reads the definition of table from page and the pages chained to it. Raises
  // EDatabaseError naming the file and the table when a page is not a definition page,
  // the chain leaves the file or runs in a loop, or a column does not fit its page.
  TJetTableDef(TJetPageFile& file, UStringView table, std::uint32_t page);

  const UString& Name() const { return FName; }
  std::uint32_t Page() const { return FPage; }
  std::uint32_t RecordedRows() const { return FRows; }
  // The row that holds the usage map of the table's pages: page << 8 | row.
  std::uint32_t UsageMap() const { return FUsageMap; }
  // The columns in the order of their numbers.
  const std::vector<TJetColumnDef>& Columns() const { return FColumns; }
  // The index of the column with this name (case-insensitive, ASCII), or -1.
  int FindColumn(UStringView name) const;

 private:
  UString FName;
  std::uint32_t FPage;
  std::uint32_t FRows = 0;
  std::uint32_t FUsageMap = 0;
  std::vector<TJetColumnDef> FColumns;
};
