// Every Jet file we have, read twice: by the package database layer (SELECT * FROM each
// table, every field of every row) and by libmdb (tests/jet/oracle), and compared value
// by value, with the column names, kinds and row counts. The files: the shared bare
// databases, the databases inside the shared packages (all but the two large ones), the
// layer's own fixtures in tests/jet/data and every input of the Jet fuzz corpus.
//
// Sound files (all but the corpus) must be read completely by both. A corpus file may be
// damaged: libmdb reads it in a child process, so that its crashes cost nothing, and where
// libmdb reads a table the layer must give the same rows or refuse the file or the table
// with EDatabaseError; where libmdb refuses, the layer may read or refuse, but nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/Classes.h"
#include "tests/jet/JetTestSupport.h"
#include "tests/jet/oracle/JetDiff.h"
#include "tests/jet/oracle/MdbOracle.h"
#include "zip/ZipError.h"
#include "zip/ZipReader.h"

namespace fs = std::filesystem;

namespace {

struct TCase {
  std::string Label;   // shown in the test name and messages
  std::string Path;    // the .mdb file, or the ZIP archive holding it
  std::string Member;  // the member's name inside Path; empty for a bare file
  bool Sound = true;   // false for fuzz corpus inputs
};

// Test names and failure headers show the case's label.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Label; }

std::vector<TCase> Cases() {
  std::vector<TCase> out;
  auto files = [](const fs::path& dir) {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.is_regular_file()) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
  };
  for (const fs::path& p : files(Fixture("mdb")))
    if (p.extension() == ".mdb") out.push_back({"fixtures/mdb/" + p.filename().string(), p.string(), "", true});
  for (const fs::path& p : files(Fixture("packages"))) {
    const std::string name = p.filename().string();
    if (p.extension() != ".zip" || name == "huge.zip" || name == "large.zip") continue;
    TFileStream archive(U(p.string()), fmOpenRead | fmShareDenyWrite);
    TZipReader zip;
    zip.Open(archive);
    for (const TZipEntry& e : zip.Entries()) {
      const std::string member = UStringToUtf8(e.Name);
      std::string lower = member;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".mdb")
        out.push_back({"packages/" + name + "/" + member, p.string(), member, true});
    }
  }
  for (const fs::path& p : files(fs::path(ZORVIK_SOURCE_DIR) / "tests/jet/data"))
    if (p.extension() == ".mdb") out.push_back({"tests/jet/data/" + p.filename().string(), p.string(), "", true});
  for (const fs::path& p : files(fs::path(ZORVIK_SOURCE_DIR) / "tests/fuzz/corpus/jet"))
    out.push_back({"corpus/jet/" + p.filename().string(), p.string(), "", false});
  return out;
}

// The bare file of the case: the member extracted into the test's scratch folder.
std::string MdbFileOf(const TCase& c) {
  if (c.Member.empty()) return c.Path;
  TFileStream archive(U(c.Path), fmOpenRead | fmShareDenyWrite);
  TZipReader zip;
  zip.Open(archive);
  TZipSearchRec found;
  if (!zip.FindFirst(U(c.Member), found)) throw std::runtime_error("no member " + c.Member);
  const std::string out = ScratchDir() + "/DB.mdb";
  {
    TFileStream dest(U(out), fmCreate);
    zip.Extract(found, dest);
  }
  return out;
}

class JetDifferential : public testing::TestWithParam<TCase> {};

TEST_P(JetDifferential, EveryValueOfEveryTableMatchesLibmdb) {
  const TCase& c = GetParam();
  const std::string path = MdbFileOf(c);
  TMdbDatabase want;
  try {
    want = c.Sound ? ReadWithLibmdb(path) : ReadWithLibmdbIsolated(path, 30, true);
  } catch (const EMdbRefused& e) {
    if (c.Sound) ADD_FAILURE() << c.Label << ": libmdb cannot read a fixture: " << e.what();
    std::cout << "[ libmdb refuses ] " << c.Label << ": " << e.what() << "\n";
    for (const std::string& fault : ReadOrRefuse(path, c.Label)) ADD_FAILURE() << fault;
    return;
  }
  const TJetDiff diff = CompareWithLayer(path, c.Label, want);
  for (const std::string& d : diff.Differences) ADD_FAILURE() << d;
  if (!diff.FileRefused.empty()) {
    if (c.Sound) ADD_FAILURE() << c.Label << ": libmdb reads the file, the layer refuses it: " << diff.FileRefused;
    std::cout << "[ layer refuses ] " << c.Label << ": " << diff.FileRefused << "\n";
    return;
  }
  for (const std::string& r : diff.TablesRefused) {
    if (c.Sound) ADD_FAILURE() << "libmdb reads the table, the layer refuses it: " << r;
    std::cout << "[ layer refuses ] " << r << "\n";
  }
  std::cout << "[ compared ] " << c.Label << ": " << diff.Tables << " tables, " << diff.Rows << " rows, "
            << diff.Values << " values, " << diff.Differences.size() << " differences";
  if (diff.LibmdbRefusedTables) std::cout << "; " << diff.LibmdbRefusedTables << " tables libmdb cannot read";
  std::cout << "\n";
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  std::string s = info.param.Label;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(AllJetFiles, JetDifferential, testing::ValuesIn(Cases()), CaseName);

}  // namespace
