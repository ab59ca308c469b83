// Every live row of one table, in the order of its pages and of the rows on each page:
// the pages come from the table's usage map and are read in large blocks; deleted rows
// are skipped and a row moved to another page is read once, through its pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "jet/JetRowReader.h"
#include "jet/JetTableDef.h"

class TJetPageFile;

class TJetTableReader {
 public:
  TJetTableReader(TJetPageFile& file, const TJetTableDef& def);

  // Bytes after each page passed to onRow that may be read, so that a value near the
  // page's end can be read in blocks.
  static constexpr std::size_t PageSlack = 16;

  // Calls onRow once per live row with the page that holds it and its values, which lie
  // within that page. Raises EDatabaseError naming the file and the table when a row
  // cannot be read, or when more or fewer rows turn up than the definition records.
  void ForEachRow(const std::function<void(const unsigned char* page, const std::vector<TJetValue>& values)>& onRow);

 private:
  TJetPageFile& FFile;
  const TJetTableDef& FDef;
};
