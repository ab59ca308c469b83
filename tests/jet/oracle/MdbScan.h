// The row walk behind MdbOracle: one table of a Jet file read through libmdb, row by row,
// each value as text in the package database layer's forms. libmdb's own declarations stay
// in MdbOracle.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jet/JetValueText.h"
#include "platform/UStrings.h"

struct TMdbValue {
  bool Null = true;
  UStringView Text;  // valid during the row's callback only
};

class TMdbScan {
 public:
  // The tables of the file's catalog (system tables included), each with the page of its
  // definition; version, when given, receives 3 or 4. Raises EMdbRefused when libmdb
  // cannot open the file or read its catalog.
  static std::vector<std::pair<std::string, std::uint32_t>> Tables(const std::string& path,
                                                                   int* version = nullptr);

  // Opens the file and reads the definition and columns of the table whose definition
  // lies on page. Raises EMdbRefused naming file and table when they cannot be read.
  // libmdbText: text and memo values as libmdb converts them (to UTF-8, then UTF-16);
  // otherwise their bytes (memo bytes as libmdb collects them) are decoded by the layer's
  // own rules.
  TMdbScan(const std::string& path, const std::string& table, std::uint32_t page, bool libmdbText = false);
  ~TMdbScan();
  TMdbScan(const TMdbScan&) = delete;
  TMdbScan& operator=(const TMdbScan&) = delete;

  const std::vector<UString>& Columns() const { return FColumns; }
  const std::vector<int>& Types() const { return FTypes; }
  // The row count that the table's definition records.
  std::uint32_t RecordedRows() const;

  // Where the values of the rows go, column by column: each value's text is appended to
  // Out(column), then EndValue(column, isNull) is called; EndRow() closes each row.
  class TSink {
   public:
    virtual ~TSink() = default;
    virtual TJetText& Out(unsigned column) = 0;
    virtual void EndValue(unsigned column, bool isNull) = 0;
    virtual void EndRow() {}
  };
  // Reads every live row, in page order, into sink. Raises EMdbRefused when a row cannot be
  // read or the rows found differ in number from the recorded count.
  void ReadRows(TSink& sink);
  // The same, calling onRow once per row with one value per column.
  void ForEachRow(const std::function<void(const std::vector<TMdbValue>&)>& onRow);

 private:
  struct TState;
  void Init(std::uint32_t page);
  [[noreturn]] void Fail(const std::string& what) const;
  // Appends the text of the field at start, size bytes long, on the current page; false
  // for NULL.
  bool Convert(unsigned column, int start, int size, bool isNull, TJetText& out);

  std::string FPath, FTable;
  std::unique_ptr<TState> FState;
  bool FLibmdbText;
  bool FJet4 = true;
  std::vector<UString> FColumns;
  std::vector<int> FTypes;
};
