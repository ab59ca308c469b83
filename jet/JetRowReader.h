// Splits one stored row into its columns' values: the null mask, the fixed values and
// the variable values found through the row's offset table (with Jet 3's jump table for
// rows longer than 256 bytes). Every position is checked against the row.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/JetTableDef.h"

class TJetPageFile;

struct TJetValue {
  std::uint32_t Begin = 0;  // offset of the value's bytes in the row's page
  std::uint32_t Size = 0;
  bool Null = true;         // for a Boolean column: false means True
};

class TJetRowReader {
 public:
  TJetRowReader(TJetPageFile& file, const TJetTableDef& def);

  // Splits the row that spans [begin, end) of page into Values(), one per column of the
  // definition. Raises EDatabaseError naming the file, the table, the row and the page
  // when the row's layout does not fit the row.
  void Read(const unsigned char* page, std::uint32_t begin, std::uint32_t end, unsigned row,
            std::uint32_t pageNo);
  const std::vector<TJetValue>& Values() const { return FValues; }

 private:
  // Where a column's value lies in a row, taken from its definition once.
  struct TPlace {
    std::uint16_t Number;     // the column's bit in the null mask
    std::uint16_t VarIndex;   // variable values: the entry in the offset table
    std::uint32_t From;       // fixed values: the offset in the row, after the column count
    std::uint32_t Length;     // fixed values: the size
    std::uint8_t Kind;        // kBoolean, kFixed or kVariable
  };
  static constexpr std::uint8_t kBoolean = 0, kFixed = 1, kVariable = 2;

  [[noreturn]] void Bad(unsigned row, std::uint32_t pageNo, UStringView why) const;

  TJetPageFile& FFile;
  const TJetTableDef& FDef;
  bool FJet4;
  std::vector<TPlace> FPlaces;
  std::vector<TJetValue> FValues;
  std::vector<std::uint32_t> FOffsets;  // variable values' offsets in the row, then its end
};
