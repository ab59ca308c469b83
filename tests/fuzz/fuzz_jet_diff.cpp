// The package database layer against libmdb on arbitrary file bytes. The bytes become a
// .mdb file; where the layer opens it, libmdb reads every table of its catalog in a child
// process (libmdb has memory faults of its own on damaged files, and a crash, a sanitizer
// report or a hang there costs only the child and is no finding). For every table libmdb
// reads without error, the layer must give the same columns and rows, value for value, or
// refuse with EDatabaseError; any difference aborts with a report naming table, row,
// column and both values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "jet/EDatabaseError.h"
#include "jet/JetConnection.h"
#include "tests/fuzz/FuzzDbFile.h"
#include "tests/jet/oracle/JetDiff.h"
#include "tests/jet/oracle/MdbOracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = WriteFuzzDbFile("fuzz_jet_diff", data, size);
  // A file the layer refuses outright needs no second opinion.
  {
    TJetConnection db;
    try {
      db.Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Utf8ToUString(path) + u";");
    } catch (const EDatabaseError&) {
      return 0;
    }
  }
  TMdbDatabase want;
  try {
    want = ReadWithLibmdbIsolated(path, 5, true);
  } catch (const EMdbRefused&) {
    // libmdb cannot read it: the layer may read or refuse, but only EDatabaseError may leave it.
    for (const std::string& fault : ReadOrRefuse(path, "input")) {
      std::fprintf(stderr, "fuzz_jet_diff: %s\n", fault.c_str());
      std::abort();
    }
    return 0;
  }
  const TJetDiff diff = CompareWithLayer(path, "input", want);
  if (!diff.Differences.empty()) {
    for (const std::string& d : diff.Differences) std::fprintf(stderr, "fuzz_jet_diff: %s\n", d.c_str());
    std::abort();
  }
  return 0;
}
