// Memo and OLE values: a 12-byte reference in the row that either carries the value
// inline, or points at one row on a long-value page, or at the first of a chain of such
// rows, each naming the next.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/UStrings.h"

class TJetPageFile;

class TJetLongValue {
 public:
  TJetLongValue(TJetPageFile& file, UStringView table) : FFile(file), FTable(table) {}

  // The value whose reference is the size bytes at ref, appended to out (which is
  // cleared first). Raises EDatabaseError naming the file and the table when the
  // reference is malformed, a page or row it names does not exist, or the chain is cut
  // short, runs in a loop or is longer than the value.
  void Read(const unsigned char* ref, std::uint32_t size, std::vector<unsigned char>& out);

 private:
  TJetPageFile& FFile;
  UString FTable;
};
