// A second reader of Jet files for tests and benchmarks: libmdb lists the tables and
// walks their pages and rows, and every value is given as text in the forms the package
// database layer gives (whole numbers in decimal, dates "yyyy-mm-dd hh:nn:ss", Booleans
// "True"/"False", fixed binary and OLE values as upper-case hexadecimal, text and memo as
// UTF-16 (libmdb's conversion, or the layer's decoding of the bytes libmdb finds); currency, single, double and decimal values in libmdb's own text forms, GUIDs as
// libmdb writes them with the fourth hyphen put back).
// A table whose rows libmdb cannot read completely, or whose definition records another
// row count than the rows found, is reported as unreadable rather than read in part.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/UStrings.h"

// libmdb cannot open the file or read its catalog.
class EMdbRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TMdbTable {
  UString Name;
  // Why libmdb could not read the table; empty when it could. The lists below are empty then.
  std::string Error;
  std::vector<UString> Columns;  // in column-number order
  std::vector<int> Types;        // Jet's type codes, as TJetDataType
  std::vector<std::vector<std::optional<UString>>> Rows;  // nullopt is NULL
};

struct TMdbDatabase {
  int Version = 0;  // 3 or 4
  std::vector<TMdbTable> Tables;  // every table of the catalog, system tables included
};

// Reads every table of the file at path. Raises EMdbRefused when libmdb cannot open it.
// Only for files known to be sound: libmdb may crash on damaged ones. With libmdbText,
// text and memo values are libmdb's own conversion of them; without, their bytes are
// decoded by the layer's rules, so that bytes libmdb's converter rejects (an unpaired
// surrogate, a byte the code page leaves undefined) do not count as differences.
TMdbDatabase ReadWithLibmdb(const std::string& path, bool libmdbText = true);

// The same (text decoded by the layer's rules), read in a child process, so that a crash or a hang of libmdb on a damaged file
// costs only the child: raises EMdbRefused saying so when the child does not finish within
// timeoutSeconds or does not end normally. The child dies quietly: it leaves the parent's
// crash handlers (a fuzzer's, the sanitizers' death callback) behind, and with quiet set its
// output, libmdb's warnings included, goes nowhere.
TMdbDatabase ReadWithLibmdbIsolated(const std::string& path, unsigned timeoutSeconds = 30,
                                    bool quiet = false);

