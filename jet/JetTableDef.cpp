#include "jet/JetTableDef.h"

#include <algorithm>

#include "jet/JetPageFile.h"
#include "platform/SysUtils.h"
#include "jet/JetValueText.h"

namespace {

constexpr unsigned char kDefinitionPage = 0x02;
// A definition longer than this is damaged: Jet allows 255 columns and 32 indexes.
constexpr std::uint32_t kMaxDefinition = 1u << 20;

// Where the two formats keep a definition's fields.
struct TLayout {
  std::size_t Rows, ColumnCount, RealIndexes, UsageMap, FirstIndex, IndexEntry, ColumnEntry;
  std::size_t ColType, ColNumber, ColVarIndex, ColFlags, ColFixedOffset, ColLength, ColPrecision, ColScale;
  std::size_t ColNumberCopy;  // Jet 3 keeps the number twice; 0 where there is no copy
};
constexpr TLayout kJet3{12, 25, 31, 35, 43, 8, 18, 0, 1, 3, 13, 14, 16, 11, 12, 5};
constexpr TLayout kJet4{16, 45, 51, 55, 63, 12, 25, 0, 5, 7, 15, 21, 23, 11, 12, 0};
constexpr unsigned char kFlagFixed = 0x01;

}  // namespace

TJetTableDef::TJetTableDef(TJetPageFile& file, UStringView table, std::uint32_t page)
    : FName(table), FPage(page) {
  const std::uint32_t size = file.PageSize();
  auto damaged = [&](UStringView why) { file.Damaged(FName, why); };
  if (page == 0 || page >= file.PageCount()) damaged(u"its definition lies outside the file.");

  // The first page whole, then each chained page after its 8-byte header.
  std::vector<unsigned char> def;
  std::vector<bool> visited(file.PageCount());
  std::uint32_t declared = 0;
  for (std::uint32_t next = page; next != 0;) {
    if (next >= file.PageCount()) damaged(Format(u"its definition continues on page %u, outside the file.", {next}));
    if (visited[next]) damaged(u"the pages of its definition run in a loop.");
    visited[next] = true;
    const unsigned char* p = file.Page(next, FName);
    if (p[0] != kDefinitionPage) damaged(Format(u"page %u is not a table definition.", {next}));
    if (def.empty()) {
      declared = JetU32(p + 8);
      if (declared > kMaxDefinition) damaged(u"its definition is too long.");
      def.assign(p, p + size);
    } else {
      def.insert(def.end(), p + 8, p + size);
    }
    if (def.size() >= std::size_t(declared) + 8) break;
    next = JetU32(p + 4);
  }
  // The recorded length bounds what is read; what follows it is not part of the definition.
  const std::size_t end = std::min(def.size(), std::size_t(declared) + 8);
  const TLayout& l = file.Jet4() ? kJet4 : kJet3;
  auto need = [&](std::size_t pos, std::size_t n) {
    if (pos > end || n > end - pos) damaged(u"its definition is cut short.");
  };
  need(0, l.FirstIndex);
  const unsigned char* d = def.data();
  FRows = JetU32(d + l.Rows);
  FUsageMap = JetU32(d + l.UsageMap);
  const unsigned columns = JetU16(d + l.ColumnCount);
  const std::uint32_t realIndexes = JetU32(d + l.RealIndexes);
  if (columns == 0 || columns > 255) damaged(Format(u"it records %u columns.", {columns}));
  if (realIndexes > 1000) damaged(Format(u"it records %u indexes.", {realIndexes}));

  std::size_t pos = l.FirstIndex + std::size_t(realIndexes) * l.IndexEntry;
  need(pos, std::size_t(columns) * l.ColumnEntry);
  FColumns.resize(columns);
  // A column number is the column's bit in each row's null mask and its place among the
  // columns. Deleted columns leave gaps in the numbering, and a row written before a column
  // existed has no bit for it (the row reader reads such a column as NULL); but Jet numbers
  // at most 256 columns, and a number held by two columns leaves no sound order.
  constexpr unsigned kMaxColumnNumbers = 256;
  std::vector<bool> numbered(kMaxColumnNumbers);
  for (TJetColumnDef& c : FColumns) {
    const unsigned char* e = d + pos;
    c.Type = e[l.ColType];
    c.Number = JetU16(e + l.ColNumber);
    if (l.ColNumberCopy && JetU16(e + l.ColNumberCopy) != c.Number)
      damaged(Format(u"a column's entry holds two numbers, %u and %u.", {unsigned(c.Number), unsigned(JetU16(e + l.ColNumberCopy))}));
    if (c.Number >= kMaxColumnNumbers)
      damaged(Format(u"a column is numbered %u, beyond the %u a table can number.", {unsigned(c.Number), kMaxColumnNumbers}));
    if (numbered[c.Number]) damaged(Format(u"two columns are numbered %u.", {unsigned(c.Number)}));
    numbered[c.Number] = true;
    c.VarIndex = JetU16(e + l.ColVarIndex);
    c.Fixed = (e[l.ColFlags] & kFlagFixed) != 0;
    c.FixedOffset = JetU16(e + l.ColFixedOffset);
    c.Length = JetU16(e + l.ColLength);
    c.Precision = e[l.ColPrecision];
    c.Scale = e[l.ColScale];
    pos += l.ColumnEntry;
  }
  TJetText name;
  for (TJetColumnDef& c : FColumns) {
    name.clear();
    if (file.Jet4()) {
      need(pos, 2);
      const std::size_t n = JetU16(d + pos);
      need(pos + 2, n);
      AppendJetText(name, d + pos + 2, n, true);
      pos += 2 + n;
    } else {
      need(pos, 1);
      const std::size_t n = d[pos];
      need(pos + 1, n);
      AppendJetText(name, d + pos + 1, n, false);
      pos += 1 + n;
    }
    // Access allows no control character in a name.
    for (char16_t ch : name)
      if (ch < 0x20 || ch == 0x7f)
        damaged(Format(u"column %u has a name holding the control character U+%.4X.", {unsigned(c.Number), unsigned(ch)}));
    c.Name.assign(name.begin(), name.end());
  }
  // The definition lists the columns in an order of its own; a table's columns are in the
  // order of their numbers.
  std::stable_sort(FColumns.begin(), FColumns.end(),
                   [](const TJetColumnDef& a, const TJetColumnDef& b) { return a.Number < b.Number; });
}

int TJetTableDef::FindColumn(UStringView name) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (SameTextAscii(FColumns[i].Name, name)) return int(i);
  return -1;
}
