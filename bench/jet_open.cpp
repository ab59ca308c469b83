// Stage benchmark of the package database layer: opens a Jet database, loads and sorts
// SELECT * FROM <table> ORDER BY <column>, builds the Locate index of that column, and
// prints the time of each step.
//
// With --libmdb the same work is done on libmdb's reading of the file instead (the
// libmdb-based load of tests/jet/oracle): every row into the layer's column store
// (TJetColumn), the query's own stable sort (NULL first, then folded text), the columns laid out
// in that order, and the layer's own hash index (TJetHashIndex) over them, as the query
// does with the rows of its own reader.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "jet/EDatabaseError.h"
#include "jet/JetColumn.h"
#include "jet/JetConnection.h"
#include "jet/JetHashIndex.h"
#include "jet/JetQuery.h"
#include "tests/jet/oracle/MdbOracle.h"
#include "tests/jet/oracle/MdbScan.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int RunLibmdb(const std::string& file, const std::string& table, const std::string& column) {
  const auto t0 = Clock::now();
  std::uint32_t page = 0;
  std::string name;
  for (const auto& [n, p] : TMdbScan::Tables(file))
    if (SameTextAscii(Utf8ToUString(n), Utf8ToUString(table))) {
      name = n;
      page = p;
    }
  if (name.empty()) throw EMdbRefused("no table " + table);
  TMdbScan scan(file, name, page);
  const auto t1 = Clock::now();
  std::vector<TJetColumn> columns;
  int key = -1;
  for (std::size_t i = 0; i < scan.Columns().size(); ++i) {
    columns.emplace_back(scan.Columns()[i], scan.Types()[i]);
    columns.back().Reserve(scan.RecordedRows(), scan.Types()[i] == jdtText ? std::size_t(scan.RecordedRows()) * 8 : 0);
    if (SameTextAscii(scan.Columns()[i], Utf8ToUString(column))) key = int(i);
  }
  if (key < 0) throw EMdbRefused("no column " + column);
  // Straight into the column stores, as the layer's own load does.
  struct TColumnSink : TMdbScan::TSink {
    std::vector<TJetColumn>& Columns;
    explicit TColumnSink(std::vector<TJetColumn>& columns) : Columns(columns) {}
    TJetText& Out(unsigned c) override { return Columns[c].Arena(); }
    void EndValue(unsigned c, bool isNull) override { Columns[c].EndRow(isNull); }
  } sink(columns);
  scan.ReadRows(sink);
  for (TJetColumn& c : columns) c.Shrink();
  // As the query does: the columns are laid out in sorted order, so that the order is the
  // identity.
  std::vector<std::uint32_t> order = TJetQuery::SortedOrder(columns[std::size_t(key)]);
  TJetColumn::ReorderAll(columns, order);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto t2 = Clock::now();
  TJetHashIndex index(columns[std::size_t(key)], order);
  const auto t3 = Clock::now();
  std::printf("rows %u\nconnect %.0f ms\nload+sort %.0f ms\nindex %.0f ms\n", columns[0].RowCount(), Ms(t1 - t0),
              Ms(t2 - t1), Ms(t3 - t2));
  std::printf("open+load+sort+index %.0f ms\n", Ms(t3 - t0));
  (void)index.Find(u"");
  return 0;
}

int RunLayer(const std::string& file, const std::string& table, const std::string& column, bool locates) {
  const auto t0 = Clock::now();
  TJetConnection db;
  db.Open(U("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";"));
  const auto t1 = Clock::now();
  TJetQuery q(db);
  q.SetSQL(U("SELECT * FROM " + table + " ORDER BY " + column));
  q.Open();
  const auto t2 = Clock::now();
  q.Locate(U(column), u"");  // builds the index
  const auto t3 = Clock::now();
  std::printf("rows %u\nconnect %.0f ms\nload+sort %.0f ms\nindex %.0f ms\n", q.RecordCount(), Ms(t1 - t0),
              Ms(t2 - t1), Ms(t3 - t2));
  std::printf("open+load+sort+index %.0f ms\n", Ms(t3 - t0));
  if (!locates) return 0;
  // A million lookups of values that exist, in query order.
  std::uint32_t found = 0;
  TJetField& keyField = q.FieldByName(U(column));
  std::vector<UString> keys;
  for (q.First(); !q.Eof() && keys.size() < 1000000; q.Next()) keys.push_back(keyField.AsString());
  const auto t4 = Clock::now();
  for (const UString& k : keys) found += q.Locate(U(column), k);
  const auto t5 = Clock::now();
  std::printf("%u locates %.0f ms (%u found)\n", unsigned(keys.size()), Ms(t5 - t4), found);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool libmdb = false, locates = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--libmdb")) libmdb = true;
    else if (!std::strcmp(argv[i], "--locates")) locates = true;
    else args.push_back(argv[i]);
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: jet_open FILE.mdb [TABLE [COLUMN]] [--locates | --libmdb]\n");
    return 2;
  }
  const std::string table = args.size() > 1 ? args[1] : "CALLBOOK";
  const std::string column = args.size() > 2 ? args[2] : "CALL";
  try {
    return libmdb ? RunLibmdb(args[0], table, column) : RunLayer(args[0], table, column, locates);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
