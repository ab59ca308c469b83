#include "jet/JetRowReader.h"

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"

TJetRowReader::TJetRowReader(TJetPageFile& file, const TJetTableDef& def)
    : FFile(file), FDef(def), FJet4(file.Jet4()), FValues(def.Columns().size()) {}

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
  std::uint32_t used = 0;
  for (unsigned i = 0; i <= varCount; ++i) {
    std::uint32_t off;
    if (FJet4) {
      off = JetU16(r + at - 2 * (i + 1));
    } else {
      while (used < jumps && r[jumpAt - 1 - used] == i) ++used;
      off = r[at - 1 - i] + 256 * used;
    }
    FOffsets[i] = off;
  }
  // The variable values lie between the fixed values and the offset table, in order.
  const std::uint32_t dataEnd = at - std::uint32_t(tableSize);
  for (unsigned i = 0; i <= varCount; ++i)
    if (FOffsets[i] < countSize || FOffsets[i] > dataEnd || (i && FOffsets[i] < FOffsets[i - 1]))
      Bad(row, pageNo, u"has a variable value outside the row.");
  const std::uint32_t fixedEnd = varCount ? FOffsets[0] : FOffsets[varCount];

  const std::vector<TJetColumnDef>& defs = FDef.Columns();
  for (std::size_t c = 0; c < defs.size(); ++c) {
    const TJetColumnDef& d = defs[c];
    TJetValue& v = FValues[c];
    v.Begin = v.Size = 0;
    v.Null = d.Number >= columns || !(mask[d.Number >> 3] >> (d.Number & 7) & 1);
    if (v.Null || d.Type == 0x01 /* Boolean: the mask bit is the value */) continue;
    if (d.Fixed) {
      const std::uint64_t from = std::uint64_t(countSize) + d.FixedOffset;
      if (from + d.Length > fixedEnd) Bad(row, pageNo, u"has a fixed value outside the row.");
      v.Begin = begin + std::uint32_t(from);
      v.Size = d.Length;
    } else if (d.VarIndex < varCount) {
      v.Begin = begin + FOffsets[d.VarIndex];
      v.Size = FOffsets[d.VarIndex + 1] - FOffsets[d.VarIndex];
    } else {
      v.Null = true;  // a column added after the row was written
    }
  }
}
