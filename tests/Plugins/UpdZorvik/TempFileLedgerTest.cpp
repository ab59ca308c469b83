// The ledger of a run's temporary files, and the sweep that deletes what killed runs left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Plugins/UpdZorvik/uUpdZorvikTempFileLedger.h"
#include "host/HostTestUtil.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TempFileLedger, ARunListsItsFilesAndLeavesNothingWhenItEnds) {
  TTempDir dir;
  {
    TTempFileLedger ledger(dir.U16());
    const UString archive = ledger.MakeTempFile(u"~Ar");
    const UString database = ledger.MakeTempFile(u"~Db");
    EXPECT_EQ(Names(dir.Path()).size(), 3u);
    // A second run meanwhile sweeps the folder: the files of a live run stay.
    EXPECT_EQ(TTempFileLedger::Sweep(dir.U16()), 0);
    EXPECT_TRUE(FileExists(archive) && FileExists(database));
    ledger.Delete(database);
    ledger.Delete(archive);
    EXPECT_FALSE(FileExists(database));
    ledger.Close();
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
}

TEST(TempFileLedger, TheSweepDeletesOnlyWhatAStaleLedgerListsAsTheRunsOwn) {
  TTempDir dir;
  const fs::path d = dir.Path();
  // A killed run's ledger: its database still there, its archive noted as going (another
  // run may since have taken the name), and names that are not a run's files.
  WriteFile(d / "~Lg00001.tmp",
            "UpdZorvik temporary files\n+~Db00002.tmp\n+~Ar00003.tmp\n-~Ar00003.tmp\n+notes.txt\n+../~Db00004.tmp\n"
            "+~Db00005.tm");
  for (const char* f : {"~Db00002.tmp", "~Ar00003.tmp", "notes.txt", "~Db00005.tmp", "~Db00006.tmp"}) WriteFile(d / f, "x");
  // A file of the same prefix that no ledger of ours lists, and one that only looks like a ledger.
  WriteFile(d / "~Lg00007.tmp", "something else\n+~Db00006.tmp\n");
  EXPECT_EQ(TTempFileLedger::Sweep(dir.U16()), 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"notes.txt", "~Ar00003.tmp", "~Db00005.tmp", "~Db00006.tmp",
                                                "~Lg00007.tmp"}));
}

TEST(TempFileLedger, AFileStillHeldOpenIsLeftForALaterSweep) {
  TTempDir dir;
  const fs::path d = dir.Path();
  WriteFile(d / "~Lg00001.tmp", "UpdZorvik temporary files\n+~Db00002.tmp\n");
  WriteFile(d / "~Db00002.tmp", "x");
  {
    TFileStream held(Utf8ToUString((d / "~Db00002.tmp").string()), fmOpenRead | fmShareExclusive);
    EXPECT_EQ(TTempFileLedger::Sweep(dir.U16()), 0);
  }
  EXPECT_EQ(Names(d).size(), 2u) << "the ledger must stay while its file could not go";
  EXPECT_EQ(TTempFileLedger::Sweep(dir.U16()), 1);
  EXPECT_EQ(Names(d), std::vector<std::string>{});
}

}  // namespace
