// The package database layer against libmdb on one file: every table that libmdb read is
// read again through TJetConnection and TJetQuery (SELECT * FROM the table) and compared
// with it: column names and kinds in order, row count, and every value, NULL apart from
// empty text; then read sorted by its first and by its last column and compared with
// libmdb's rows sorted the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/jet/oracle/MdbOracle.h"

struct TJetDiff {
  // The layer refused the whole file with EDatabaseError; its message.
  std::string FileRefused;
  // The layer's EDatabaseError messages for tables that libmdb read, each naming the table.
  std::vector<std::string> TablesRefused;
  // Every difference, naming file (by label), table, row, column and both values; also
  // any error other than EDatabaseError that came out of the layer.
  std::vector<std::string> Differences;
  std::size_t Tables = 0, Rows = 0, Values = 0;
  std::size_t LibmdbRefusedTables = 0;  // tables of the catalog that libmdb could not read
};

// Compares the layer's reading of the file at path with want, libmdb's reading of it.
// label names the file in messages; at most maxDifferences value differences are listed.
TJetDiff CompareWithLayer(const std::string& path, const std::string& label, const TMdbDatabase& want,
                          std::size_t maxDifferences = 20);

// Opens the file with the layer and reads the named tables, every field of every row.
// Returns what came out other than EDatabaseError (empty when nothing did): the layer may
// refuse a file that libmdb cannot read either, but must not fail otherwise.
std::vector<std::string> ReadOrRefuse(const std::string& path, const std::string& label,
                                      const std::vector<UString>& tables = {u"CALLBOOK", u"MSysObjects"});
