#include "jet/JetRowReader.h"

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"

TJetRowReader::TJetRowReader(TJetPageFile& file, const TJetTableDef& def)
    : FFile(file), FDef(def), FJet4(file.Jet4()), FValues(def.Columns().size()) {
  const std::uint32_t countSize = FJet4 ? 2 : 1;
  for (const TJetColumnDef& d : def.Columns())
    FPlaces.push_back({d.Number, d.VarIndex, countSize + d.FixedOffset, d.Length,
                       d.Type == 0x01 ? kBoolean : d.Fixed ? kFixed : kVariable});
}

void TJetRowReader::Bad(unsigned row, std::uint32_t pageNo, UStringView why) const {
  FFile.Damaged(FDef.Name(), Format(u"row %u on page %u %s", {row, pageNo, UString(why)}));
}

void TJetRowReader::Read(const unsigned char* page, std::uint32_t begin, std::uint32_t end,
                         unsigned row, std::uint32_t pageNo) {
  const unsigned char* r = page + begin;
  const std::uint32_t len = end - begin;
  const std::uint32_t countSize = FJet4 ? 2 : 1;
  if (len < countSize + 1) Bad(row, pageNo, u"is too short.");
  const unsigned columns = FJet4 ? JetU16(r) : r[0];
  const std::uint32_t maskSize = (columns + 7) / 8;
  // From the row's end backwards: the null mask, the number of variable values, then
  // (Jet 3) the jump table, then the offsets of the variable values and the data's end.
  if (std::uint64_t(maskSize) + 2 * countSize + countSize > len) Bad(row, pageNo, u"has a null mask larger than itself.");
  const unsigned char* mask = r + len - maskSize;
  std::uint32_t at = len - maskSize - countSize;  // the variable-value count
  const unsigned varCount = FJet4 ? JetU16(r + at) : r[at];
  std::uint32_t jumps = 0;
  if (!FJet4) {
    jumps = (len - 1) / 256;
    if (jumps > at) Bad(row, pageNo, u"has a jump table larger than itself.");
  }
  const std::uint64_t tableSize = std::uint64_t(varCount + 1) * countSize;
  if (tableSize + jumps > at) Bad(row, pageNo, u"has an offset table larger than itself.");
  const std::uint32_t jumpAt = at;  // jump k is the byte at jumpAt - 1 - k
  at -= jumps;                      // the first offset is the byte(s) just before
  // Jet 3: a jump table entry for the last 256-byte block the data does not reach is unused.
  if (jumps && (at - countSize - varCount) / 256 < jumps) --jumps;
  FOffsets.resize(varCount + 1);
  // The variable values lie between the fixed values and the offset table, in order.
  const std::uint32_t dataEnd = at - std::uint32_t(tableSize);
  bool outside = false;
  std::uint32_t previous = countSize;
  if (FJet4) {
    const unsigned char* entry = r + at - 2;
    for (unsigned i = 0; i <= varCount; ++i, entry -= 2) {
      const std::uint32_t off = JetU16(entry);
      outside |= (off < previous) | (off > dataEnd);
      previous = FOffsets[i] = off;
    }
  } else {
    std::uint32_t used = 0;
    for (unsigned i = 0; i <= varCount; ++i) {
      while (used < jumps && r[jumpAt - 1 - used] == i) ++used;
      const std::uint32_t off = r[at - 1 - i] + 256 * used;
      outside |= (off < previous) | (off > dataEnd);
      previous = FOffsets[i] = off;
    }
  }
  if (outside) Bad(row, pageNo, u"has a variable value outside the row.");
  const std::uint32_t fixedEnd = varCount ? FOffsets[0] : FOffsets[varCount];

  // The mask bits of the first 64 columns at once, those the row does not have cleared.
  std::uint64_t present = 0;
  for (std::uint32_t i = 0; i < maskSize && i < 8; ++i) present |= std::uint64_t(mask[i]) << (8 * i);
  if (columns < 64) present &= (std::uint64_t(1) << columns) - 1;
  const std::uint32_t* offsets = FOffsets.data();
  TJetValue* v = FValues.data();
  for (const TPlace& place : FPlaces) {
    std::uint32_t at = 0, size = 0;
    bool isNull = place.Number < 64 ? !(present >> place.Number & 1)
                                    : place.Number >= columns || !(mask[place.Number >> 3] >> (place.Number & 7) & 1);
    if (!isNull) {
      if (place.Kind == kVariable) {
        if (place.VarIndex < varCount) {
          at = begin + offsets[place.VarIndex];
          size = offsets[place.VarIndex + 1] - offsets[place.VarIndex];
        } else {
          isNull = true;  // a column added after the row was written
        }
      } else if (place.Kind == kFixed) {
        if (std::uint64_t(place.From) + place.Length > fixedEnd) Bad(row, pageNo, u"has a fixed value outside the row.");
        at = begin + place.From;
        size = place.Length;
      }
      // A Boolean's value is its bit in the null mask.
    }
    v->Begin = at;
    v->Size = size;
    v->Null = isNull;
    ++v;
  }
}
