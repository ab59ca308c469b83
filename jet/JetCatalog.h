// The database's tables, as its system catalog (MSysObjects, defined on page 2) lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/UStrings.h"

class TJetPageFile;

struct TJetCatalogEntry {
  UString Name;
  std::uint32_t Page;  // the page of the table's definition
};

class TJetCatalog {
 public:
  // Reads the catalog. Raises EDatabaseError naming the file when it cannot be read.
  explicit TJetCatalog(TJetPageFile& file);

  // The table whose name matches case-insensitively (ASCII); null when there is none.
  const TJetCatalogEntry* Find(UStringView name) const;

 private:
  std::vector<TJetCatalogEntry> FTables;
};
