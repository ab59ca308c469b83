/*
 * Reads the system catalog table, defined on page 2, and keeps the name and definition page of
 * each row whose type marks a table. The constructor checks the catalog's Id, Name and Type
 * columns, then walks every row; Find searches that list in order.
 */
#include "jet/JetCatalog.h"

#include "jet/EDatabaseError.h"
#include "jet/JetColumn.h"
#include "jet/JetPageFile.h"
#include "jet/JetTableDef.h"
#include "jet/JetTableReader.h"
#include "jet/JetValueText.h"

namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr char16_t kCatalogName[] = u"MSysObjects";
// A catalog row of this type is a table; the low 24 bits of its Id give its definition's page.
constexpr int kObjectTable = 1;

}  // namespace

TJetCatalog::TJetCatalog(TJetPageFile& file) {
  const TJetTableDef def(file, kCatalogName, kCatalogPage);
  const int id = def.FindColumn(u"Id"), name = def.FindColumn(u"Name"), type = def.FindColumn(u"Type");
  const auto& cols = def.Columns();
  // The row callback reads Id as four fixed bytes and Type as two, so narrower or variable columns
  // mean a damaged file.
  if (id < 0 || name < 0 || type < 0 || cols[id].Type != jdtLongInteger || !cols[id].Fixed ||
      cols[id].Length < 4 || cols[name].Type != jdtText || cols[type].Type != jdtInteger ||
      !cols[type].Fixed || cols[type].Length < 2)
    throw EDatabaseError(Format(u"The database '%s' is damaged: its system catalog lacks the expected columns.",
                                {file.Path()}));
  TJetText text;
  TJetTableReader(file, def).ForEachRow([&](const unsigned char* page, const std::vector<TJetValue>& v) {
    // Rows lacking any of the three values are skipped, not refused.
    if (v[id].Null || v[name].Null || v[type].Null) return;
    if (std::int16_t(JetU16(page + v[type].Begin)) != kObjectTable) return;
    text.clear();
    AppendJetText(text, page + v[name].Begin, v[name].Size, file.Jet4());
    // An Id of 0x05000123 gives page 0x000123.
    FTables.push_back({UString(text.begin(), text.end()), JetU32(page + v[id].Begin) & 0xFFFFFF});
  });
}

const TJetCatalogEntry* TJetCatalog::Find(UStringView name) const {
  for (const TJetCatalogEntry& t : FTables)
    if (SameTextAscii(t.Name, name)) return &t;
  return nullptr;
}
