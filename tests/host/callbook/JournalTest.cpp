// The host's journal, preview and undo, through real runs of the module on the sample
// callbook and package.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "host/callbook/CallbookFile.h"
#include "host/callbook/JetSql.h"
#include "host/cli/HostProgressLine.h"
#include "host/HostTestUtil.h"
#include "host/cli/HostUpdate.h"
#include "host/core/ModuleLoader.h"

namespace {

namespace fs = std::filesystem;

// A data folder holding the sample callbook, and hosts opened on it one at a time, as
// separate runs of the program would be.
struct Journal : ::testing::Test {
  TTempDir dir;
  std::unique_ptr<THostCore> host;
  std::unique_ptr<TModuleLoader> module;
  std::string out, err;

  void SetUp() override {
    Open();
    ImportCallbookFile(host->Server.Db(), IncludeTrailingPathDelimiter(ExamplesDir()) + u"sample-callbook.tsv");
    Close();
  }
  void TearDown() override { Close(); }

  void Open() {
    host = std::make_unique<THostCore>(dir.U16());
    host->Kernel.EchoLog = false;
    host->Kernel.MessageHook = [this](const UString& text, const UString&) { err += UStringToUtf8(text) + "\n"; };
  }
  void Close() {
    if (module) {
      EXPECT_EQ(module->Unload(), S_OK);
    }
    module.reset();
    host.reset();
  }
  TCallbookDb& Db() { return host->Server.Db(); }

  // One run of the sample package in a host of its own, which prepare may set up first
  // (planned failures, a retention setting).
  bool Update(THostRun::TMode mode, std::optional<UString> previewFile = std::nullopt,
              const std::function<void(THostCore&)>& prepare = nullptr) {
    Open();
    if (prepare) prepare(*host);
    module = std::make_unique<TModuleLoader>(U(ZORVIK_BIN_DIR "/UpdZorvik.ext"), &host->Menus);
    EXPECT_EQ(module->Start(host.get()), S_OK);
    TUpdateRequest request;
    request.Local = SamplePackageCopy();
    request.Mode = mode;
    request.PreviewFile = std::move(previewFile);
    std::ostringstream o, e;
    bool ok = RunUpdateJob(*host, request, o, e);
    out = o.str();
    err += e.str();
    return ok;
  }
  bool UpdateWith(const std::function<void(THostCore&)>& prepare) {
    return Update(THostRun::TMode::Journal, std::nullopt, prepare);
  }

  // The whole table in file order, every column, as text.
  std::string Table() {
    std::ostringstream s;
    ExportCallbookTsv(*Db().Select({}), s);
    return s.str();
  }
  std::string FileBytes() { return ReadFile(dir.Path() / "callbook.db"); }
};

TEST_F(Journal, PreviewWritesNothingAndListsExactlyWhatTheRealRunChanges) {
  const std::string bytes = FileBytes();
  ASSERT_TRUE(Update(THostRun::TMode::Preview, dir.U16() + u"/preview.tsv")) << out << err;
  EXPECT_NE(out.find("Preview:          rolled back; the callbook is unchanged"), std::string::npos) << out;
  EXPECT_NE(out.find("Changes the run would make:\n  Q0ABC  OMNAME  \"Al\" \u2192 \" Alan \"\n"), std::string::npos) << out;
  // The walk saw the preview's own changes, as a real run does.
  EXPECT_NE(out.find("Updated 11 records of 13 total"), std::string::npos) << out;
  Close();
  EXPECT_TRUE(FileBytes() == bytes) << "the preview changed the callbook file";
  EXPECT_FALSE(fs::exists(dir.Path() / "callbook.db-wal") && fs::file_size(dir.Path() / "callbook.db-wal") > 0);

  const std::string previewed = ReadFile(dir.Path() / "preview.tsv");
  std::string previewOut = out;
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  EXPECT_NE(out.find("Journal run:      1\n"), std::string::npos) << out;
  // The preview's counts are the real run's.
  const auto counts = [](const std::string& s) {
    const std::size_t from = s.find("\nRows walked:");
    return s.substr(from, s.find("Elapsed time:", from) - from);
  };
  EXPECT_EQ(counts(previewOut), counts(out));
  const std::vector<TValueChange> made = Db().Changes(1);
  ASSERT_FALSE(made.empty());
  std::ostringstream madeTsv;
  WriteChangesTsv(made, madeTsv);
  EXPECT_EQ(previewed, madeTsv.str());
}

TEST_F(Journal, PreviewKeepsEveryChangeInOrderAndMakesNoJournal) {
  Open();
  Db().BeginPreview();
  std::int32_t changed = 0;
  ASSERT_EQ(host->Server.ExecSQL(BStr(u"UPDATE CALLBOOK SET OMNAME='X',Use_BUREAU=TRUE WHERE OMCALL='Q0AAA'").Get(), &changed), S_OK);
  ASSERT_EQ(host->Server.ExecSQL(BStr(u"UPDATE CALLBOOK SET OMNAME='Y' WHERE OMCALL='Q0AAA'").Get(), &changed), S_OK);
  const std::vector<TValueChange> v = Db().EndPreview().All();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].Call, UString(u"Q0AAA"));
  EXPECT_EQ(v[0].Column, 1);
  EXPECT_EQ(v[0].Old, UString(u"Robert"));
  EXPECT_EQ(v[0].New, UString(u"X"));
  EXPECT_EQ(v[1].Column, 6);
  EXPECT_EQ(v[1].Old, UString(u"0"));
  EXPECT_EQ(v[1].New, UString(u"1"));
  EXPECT_EQ(v[2].Old, UString(u"X"));
  EXPECT_EQ(v[2].New, UString(u"Y"));
  EXPECT_TRUE(Db().Runs().empty()) << "a preview made journal tables";
}

TEST_F(Journal, UndoBringsBackEveryValueAndCanItselfBeUndone) {
  Open();
  const std::string before = Table();
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  const std::string after = Table();
  ASSERT_NE(after, before);
  Close();

  Open();
  TUndoOutcome undo = Db().Undo();
  EXPECT_EQ(undo.Undone, 1);
  EXPECT_EQ(undo.Run, 2);
  EXPECT_TRUE(undo.Conflicts.empty());
  EXPECT_GT(undo.RowsRestored, 0);
  EXPECT_EQ(Table(), before);
  // Nothing is left to undo by default; the undo itself can be named.
  EXPECT_THROW(Db().Undo(), EHostError);
  TUndoOutcome redo = Db().Undo(2);
  EXPECT_EQ(redo.RowsRestored, undo.RowsRestored);
  EXPECT_EQ(Table(), after);
  // With the undo undone, run 1 stands again and is the default once more.
  EXPECT_EQ(Db().Undo().Undone, 1);
  EXPECT_EQ(Table(), before);

  const std::vector<TJournalRun> runs = Db().Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].Number, 4);
  EXPECT_EQ(runs[0].Undoes, 1);
  EXPECT_EQ(runs[1].Undoes, 2);
  EXPECT_EQ(runs[3].Kind, u"update");
  EXPECT_EQ(runs[3].Result, u"succeeded");
  EXPECT_EQ(runs[3].Fields, u"name,qth,grid,state,qsl");
  EXPECT_EQ(runs[3].Statements, 11);
  EXPECT_EQ(runs[3].ValuesChanged, static_cast<std::int64_t>(Db().Changes(1).size()));
  EXPECT_THROW(Db().Undo(9), EHostError);
}

TEST_F(Journal, UndoLeavesRowsEditedSinceAndNamesThem) {
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  std::int32_t changed = 0;
  ASSERT_EQ(host->Server.ExecSQL(BStr(u"UPDATE CALLBOOK SET OMQTH='Elsewhere' WHERE OMCALL='Q0ABC'").Get(), &changed), S_OK);
  ASSERT_EQ(changed, 1);
  Close();

  Open();
  TUndoOutcome undo = Db().Undo();
  ASSERT_EQ(undo.Conflicts.size(), 1u);
  const TUndoConflict& c = undo.Conflicts[0];
  EXPECT_EQ(c.Call, UString(u"Q0ABC"));
  EXPECT_EQ(CallbookColumnName(c.Column), UString(u"OMQTH"));
  EXPECT_EQ(c.Found, UString(u"Elsewhere"));
  EXPECT_FALSE(c.Missing);
  // That row keeps every value of the run and the edit; the others are back.
  auto row = Db().Select({UString(u"Q0ABC")});
  EXPECT_EQ(row->Text(1), u" Alan ");
  EXPECT_EQ(row->Text(2), u"Elsewhere");
  row = Db().Select({UString(u"Q0AAA")});
  EXPECT_EQ(row->Text(1), u"Robert");
}

TEST_F(Journal, AFailedRunJournalsWhatItChangedAndIsUndoneWhole) {
  Open();
  const std::string before = Table();
  Close();
  EXPECT_FALSE(UpdateWith([](THostCore& h) { h.Faults.FailCall({"ExecSQL", 4, E_FAIL, kHostErrorSource, u"disk full"}); }));
  Close();

  Open();
  const std::vector<TJournalRun> runs = Db().Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Result, u"failed");
  EXPECT_EQ(runs[0].Statements, 3);
  ASSERT_NE(Table(), before);
  EXPECT_TRUE(Db().Undo().Conflicts.empty());
  EXPECT_EQ(Table(), before);
}

TEST_F(Journal, ADamagedJournalIsRefusedAndTheCallbookLeftAlone) {
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  // Cut the run's records short, and in a second copy make a length run past the end.
  const std::string after = [&] {
    Open();
    std::string t = Table();
    Close();
    return t;
  }();
  for (const char* damage : {"substr(DATA, 1, length(DATA) - 3)", "X'0100000000000000017F' || DATA"}) {
    SCOPED_TRACE(damage);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / "callbook.db").string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("UPDATE JOURNAL_CHANGE SET DATA=") + damage).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Open();
    try {
      Db().Undo();
      ADD_FAILURE() << "a damaged journal was used";
    } catch (const EHostError& e) {
      EXPECT_NE(UStringToUtf8(e.Message).find("the journal of run 1 is damaged"), std::string::npos)
          << UStringToUtf8(e.Message);
    }
    EXPECT_THROW(Db().Changes(1), EHostError);
    EXPECT_EQ(Table(), after);
    Close();
  }
}

// Runs SQL on the callbook file behind the host's back.
void Sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(db);
}

std::string Problems(const TCallbookDb::TJournalCheck& c) {
  std::string all;
  for (const UString& p : c.Problems) all += UStringToUtf8(p) + "\n";
  return all;
}

TEST_F(Journal, CheckFindsAChangeWithoutItsRecordAndARecordWithoutItsChange) {
  Open();
  EXPECT_EQ(Db().CheckJournal().Run, 0) << "a callbook never updated has nothing to check";
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  Open();
  TCallbookDb::TJournalCheck good = Db().CheckJournal();
  EXPECT_EQ(good.Run, 1);
  EXPECT_TRUE(good.Ok) << Problems(good);
  EXPECT_GT(good.Values, 10);
  Close();

  const fs::path file = dir.Path() / "callbook.db";
  // A value changed behind the journal's back, in a row the run did not touch.
  Sql(file, "UPDATE CALLBOOK SET OMQTH='Elsewhere' WHERE OMCALL='Q0MISS'");
  Open();
  TCallbookDb::TJournalCheck unrecorded = Db().CheckJournal();
  EXPECT_FALSE(unrecorded.Ok);
  EXPECT_NE(Problems(unrecorded).find("changes that the journal does not record, made since run 1 began"),
            std::string::npos)
      << Problems(unrecorded);
  Close();
  // A change the run recorded, taken back behind the journal's back.
  Sql(file, "UPDATE CALLBOOK SET OMNAME='Al' WHERE OMCALL='Q0ABC'");
  Open();
  TCallbookDb::TJournalCheck lost = Db().CheckJournal();
  EXPECT_FALSE(lost.Ok);
  EXPECT_NE(Problems(lost).find("recorded a change of row"), std::string::npos) << Problems(lost);
  EXPECT_NE(Problems(lost).find("(OMNAME) that the callbook does not hold"), std::string::npos) << Problems(lost);
  Close();
}

// The first value a query on the callbook file yields, read behind the host's back; "NULL"
// for NULL and "" when there is no row or no such table.
std::string Query(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  std::string value;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    value = sqlite3_column_type(s, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return value;
}

struct JournalDigest : Journal {
  fs::path File() { return dir.Path() / "callbook.db"; }
  std::string Kept() { return Query(File(), "SELECT DIGEST FROM CALLBOOK_DIGEST"); }
  std::string Carried(int run) {
    return Query(File(), "SELECT START_CARRIED FROM JOURNAL_RUN WHERE RUN=" + std::to_string(run));
  }
  // Undoes the newest run, which must give back every row: the table is as before.
  void ExpectUndoneWhole(const std::string& before) {
    Open();
    EXPECT_TRUE(Db().Undo().Conflicts.empty());
    EXPECT_EQ(Table(), before);
    Close();
  }
  // Checks the journal, which must agree, and then that the digest kept up to date is the
  // one the whole callbook gives: forgotten behind the host's back, the next check stores
  // what it reads.
  void ExpectDigestCurrent(const std::string& after) {
    SCOPED_TRACE(after);
    Open();
    const TCallbookDb::TJournalCheck check = Db().CheckJournal();
    EXPECT_TRUE(check.Ok) << Problems(check);
    Close();
    const std::string kept = Kept();
    ASSERT_NE(kept, "NULL");
    ASSERT_NE(kept, "");
    Sql(File(), "UPDATE CALLBOOK_DIGEST SET DIGEST=NULL");
    Open();
    Db().CheckJournal();
    Close();
    EXPECT_EQ(Kept(), kept);
  }
};

TEST_F(JournalDigest, KeptUpToDateItIsTheDigestOfTheWholeCallbookAfterEveryKindOfRun) {
  // The import into an empty callbook gave it its digest, so the first run starts from it.
  ASSERT_NE(Kept(), "NULL");
  ASSERT_TRUE(UpdateWith([](THostCore& h) { h.KeepRunsOverride = 0; })) << out << err;
  Close();
  EXPECT_EQ(Carried(1), "1");
  ExpectDigestCurrent("an update");
  // A failed run, its changes committed up to the failure (the sample has work again once
  // the first run is undone).
  Open();
  Db().Undo(1);
  Close();
  ExpectDigestCurrent("an undo");
  EXPECT_FALSE(UpdateWith([](THostCore& h) {
    h.KeepRunsOverride = 0;
    h.Faults.FailCall({"ExecSQL", 4, E_FAIL, kHostErrorSource, u"disk full"});
  }));
  Close();
  ExpectDigestCurrent("a failed update");
  Open();
  const std::int64_t undo = Db().Undo().Run;
  Db().Undo(undo);
  Close();
  ExpectDigestCurrent("an undo of an undo");
  Open();
  EXPECT_GT(Db().PruneJournal(1), 0);
  Close();
  ExpectDigestCurrent("a prune");
  // Rows imported into a callbook whose digest is known are added to it.
  WriteFile(dir.Path() / "more.tsv", "OMCALL\tOMNAME\nQ0NEW\tNew\nQ0ABC\tTwice\n");
  Open();
  ImportCallbookFile(Db(), dir.U16() + u"/more.tsv");
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  ExpectDigestCurrent("an import and an update");
  for (const TJournalRun& r : [&] {
         Open();
         auto runs = Db().Runs();
         Close();
         return runs;
       }())
    EXPECT_EQ(Carried(static_cast<int>(r.Number)), "1") << "run " << r.Number << " read the whole callbook";
}

TEST_F(JournalDigest, AChangeByAnotherProgramIsFoundEvenAfterLaterRuns) {
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  // Between the runs, in a row neither run touches.
  Sql(File(), "UPDATE CALLBOOK SET OMQTH='Elsewhere' WHERE OMCALL='Q0MISS'");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  Open();
  TCallbookDb::TJournalCheck check = Db().CheckJournal();
  EXPECT_EQ(check.Run, 2);
  EXPECT_FALSE(check.Ok);
  EXPECT_NE(Problems(check).find("changes that the journal does not record, made since run 2 began or, by another "
                                 "program, before it"),
            std::string::npos)
      << Problems(check);
  // Asked again, the check says the same; once reported, the change is where the next run
  // starts from.
  EXPECT_FALSE(Db().CheckJournal().Ok);
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  ExpectDigestCurrent("the run after the report");
}

TEST_F(JournalDigest, AnUpdateOutsideARunMakesTheNextRunReadTheWholeCallbook) {
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  std::int32_t changed = 0;
  ASSERT_EQ(host->Server.ExecSQL(BStr(u"UPDATE CALLBOOK SET OMQTH='Elsewhere' WHERE OMCALL='Q0MISS'").Get(), &changed),
            S_OK);
  Close();
  EXPECT_EQ(Kept(), "NULL");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  EXPECT_EQ(Carried(2), "0");
  ExpectDigestCurrent("an update outside a run, then a run");
  // A run without the journal does the same.
  Open();
  Db().Undo();
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Plain)) << out << err;
  Close();
  EXPECT_EQ(Kept(), "NULL");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  Open();
  const std::int64_t last = Db().Runs().front().Number;
  Close();
  EXPECT_EQ(Carried(static_cast<int>(last)), "0");
  ExpectDigestCurrent("a run without the journal, then a run");
}

TEST_F(JournalDigest, AChangeATriggerMakesIsJournaledThoughTheStatementDoesNotSetItsColumn) {
  Open();
  const std::string before = Table();
  Close();
  // Another program's trigger: a name that changes marks the state.
  Sql(File(),
      "CREATE TRIGGER MARK AFTER UPDATE OF OMNAME ON CALLBOOK WHEN new.OMNAME IS NOT old.OMNAME "
      "BEGIN UPDATE CALLBOOK SET STATE='TRIG' WHERE rowid=new.rowid; END");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  const std::vector<TValueChange> changes = Db().Changes(1);
  EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const TValueChange& c) {
    return UString(CallbookColumnName(c.Column)) == u"STATE" && c.New == UString(u"TRIG");
  }));
  Close();
  ExpectDigestCurrent("a run whose updates fired a trigger");
  Sql(File(), "DROP TRIGGER MARK");
  ExpectUndoneWhole(before);
}

TEST_F(JournalDigest, JournalsWrittenBeforeTheKeptDigestOpenAndWork) {
  Open();
  const std::string before = Table();
  Close();
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  Open();
  const std::string after = Table();
  Close();
  // The journal as the previous version wrote it: no kept digest, no START_CARRIED.
  Sql(File(), "DROP TABLE CALLBOOK_DIGEST; ALTER TABLE JOURNAL_RUN DROP COLUMN START_CARRIED");
  Open();
  ASSERT_EQ(Db().Runs().size(), 1u);
  TCallbookDb::TJournalCheck check = Db().CheckJournal();
  EXPECT_EQ(check.Run, 1);
  EXPECT_TRUE(check.Ok) << Problems(check);
  Close();
  ExpectDigestCurrent("a check of a journal without the kept digest");
  ExpectUndoneWhole(before);

  // And as the version before that wrote it: no start digest and no pruning either.
  Sql(File(),
      "DROP TABLE CALLBOOK_DIGEST; ALTER TABLE JOURNAL_RUN DROP COLUMN START_CARRIED; "
      "ALTER TABLE JOURNAL_RUN DROP COLUMN START_DIGEST; ALTER TABLE JOURNAL_RUN DROP COLUMN PRUNED");
  Open();
  EXPECT_EQ(Db().Runs().size(), 2u);
  EXPECT_EQ(Db().CheckJournal().Run, 0) << "no run holds a start digest";
  EXPECT_EQ(Db().Undo(2).Undone, 2);  // the undo undone: run 1's changes are back
  EXPECT_EQ(Table(), after);
  Close();
  EXPECT_EQ(Carried(3), "0");
  ExpectDigestCurrent("an undo on a journal without start digests");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  ExpectDigestCurrent("a run after it");
}

TEST_F(JournalDigest, ACallbookThatHoldsItsTextInUtf16IsJournaledAsText) {
  // Another program made the file, with text in UTF-16.
  for (const char* name : {"callbook.db", "callbook.db-wal", "callbook.db-shm"}) fs::remove(dir.Path() / name);
  Sql(File(),
      "PRAGMA encoding='UTF-16le'; CREATE TABLE CALLBOOK (OMCALL TEXT, OMNAME TEXT, OMQTH TEXT, GRIDSQUARE TEXT, "
      "STATE TEXT, QSLMANAGER TEXT, Use_BUREAU INTEGER CHECK (Use_BUREAU IN (0, 1)))");
  Open();
  ImportCallbookFile(Db(), IncludeTrailingPathDelimiter(ExamplesDir()) + u"sample-callbook.tsv");
  const std::string before = Table();
  Close();
  ASSERT_EQ(Query(File(), "PRAGMA encoding"), "UTF-16le");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  const std::vector<TValueChange> changes = Db().Changes(1);
  EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const TValueChange& c) {
    return c.Call == UString(u"Q0ABC") && c.Old == UString(u"Al") && c.New == UString(u" Alan ");
  }));
  Close();
  ExpectDigestCurrent("a run on a UTF-16 callbook");
  ExpectUndoneWhole(before);
}

TEST_F(Journal, ACommitThatFailsTakesBackTheChangesWithTheirRecords) {
  Open();
  const std::string before = Table();
  Close();
  // The run's one commit of changes is the second (the first records the run).
  EXPECT_FALSE(UpdateWith([](THostCore& h) { h.Faults.FailCall({"Commit", 2, E_FAIL, kHostErrorSource, u"disk full"}); }));
  Close();
  Open();
  EXPECT_EQ(Table(), before) << "changes stayed although their commit failed";
  const std::vector<TJournalRun> runs = Db().Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(Db().Changes(1).empty());
  EXPECT_TRUE(Db().CheckJournal().Ok) << Problems(Db().CheckJournal());
  Close();
  // With the store willing again, the next run works.
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  EXPECT_NE(Table(), before);
  EXPECT_TRUE(Db().CheckJournal().Ok);
}

TEST_F(Journal, PruneKeepsTheNewestRunsRecordsAndTheirSpaceIsReused) {
  // Three updates, each undone (so that the next finds work again); the runs themselves
  // prune nothing.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(UpdateWith([](THostCore& h) { h.KeepRunsOverride = 0; })) << err;
    Db().Undo();
    Close();
  }
  Open();
  std::vector<TJournalRun> runs = Db().Runs();
  ASSERT_EQ(runs.size(), 6u);  // newest first: undo 6, update 5, undo 4, update 3, undo 2, update 1
  // Keep the newest two update runs: 3 and 5, and the undos after 3.
  EXPECT_EQ(Db().PruneJournal(2), 2);
  runs = Db().Runs();
  for (const TJournalRun& r : runs) EXPECT_EQ(r.Pruned, r.Number < 3) << r.Number;
  EXPECT_TRUE(Db().Changes(1).empty());
  EXPECT_FALSE(Db().Changes(3).empty());
  try {
    Db().Undo(1);
    ADD_FAILURE() << "a pruned run was undone";
  } catch (const EHostError& e) {
    EXPECT_NE(UStringToUtf8(e.Message).find("pruned"), std::string::npos);
  }
  EXPECT_EQ(Db().PruneJournal(2), 0) << "nothing more to prune";
  EXPECT_EQ(Db().PruneJournal(0), 4);
  for (const TJournalRun& r : Db().Runs()) EXPECT_TRUE(r.Pruned);
  Close();

  // The freed pages take the next run's records: the file does not grow.
  Sql(dir.Path() / "callbook.db", "PRAGMA wal_checkpoint(TRUNCATE)");
  const auto size = fs::file_size(dir.Path() / "callbook.db");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  Close();
  Sql(dir.Path() / "callbook.db", "PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_EQ(fs::file_size(dir.Path() / "callbook.db"), size);
}

TEST_F(Journal, ASuccessfulRunPrunesToTheHostSetting) {
  WriteFile(dir.Path() / "zorvik-host.ini", "[Host]\nKeepRuns=2\n");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
    EXPECT_EQ(host->KeepUpdateRuns(), 2);
    Close();
  }
  EXPECT_NE(out.find("Journal pruned:   the changes of 1 older runs (the newest 2 update runs keep theirs)"),
            std::string::npos)
      << out;
  Open();
  std::vector<TJournalRun> runs = Db().Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].Pruned);
  EXPECT_FALSE(runs[1].Pruned);
  EXPECT_TRUE(runs[2].Pruned);
  Close();
  // 0 keeps everything; no setting means 20.
  WriteFile(dir.Path() / "zorvik-host.ini", "[Host]\nKeepRuns=0\n");
  ASSERT_TRUE(Update(THostRun::TMode::Journal)) << out << err;
  EXPECT_EQ(out.find("Journal pruned"), std::string::npos) << out;
  Close();
  fs::remove(dir.Path() / "zorvik-host.ini");
  Open();
  EXPECT_EQ(host->KeepUpdateRuns(), 20);
}

TEST_F(JournalDigest, ValuesAreRecordedAsStoredWhateverTypesTheColumnsDeclare) {
  // Another program made the table: SQLite converts some bound values as it stores them
  // (text to a number, a flag to text), keeps others as bound.
  for (const char* name : {"callbook.db", "callbook.db-wal", "callbook.db-shm"}) fs::remove(dir.Path() / name);
  Sql(File(),
      "CREATE TABLE CALLBOOK (OMCALL TEXT, OMNAME NUMERIC, OMQTH, GRIDSQUARE VARCHAR(6), STATE REAL, "
      "QSLMANAGER CLOB, Use_BUREAU TEXT); INSERT INTO CALLBOOK (OMCALL, OMNAME) VALUES ('Q0A', 'x'), ('Q0B', NULL)");
  Open();
  const std::string before = Table();
  ASSERT_GT(Db().BeginRun(u"update", u"test", u"all"), 0);
  const UString first = UString(u"UPDATE CALLBOOK SET OMNAME='0042', OMQTH='Here', GRIDSQUARE='AA00") + char16_t(0xD800) +
                        u"', STATE='1.5', Use_BUREAU=TRUE WHERE OMCALL='Q0A'";
  EXPECT_EQ(Db().Exec(ParseCallbookUpdate(first)), 1);
  EXPECT_EQ(Db().Exec(ParseCallbookUpdate(u"UPDATE CALLBOOK SET OMNAME='Bob', STATE='NY', QSLMANAGER='Q0M' WHERE OMCALL='Q0B'")), 1);
  Db().EndRun(true, 2, 2);
  EXPECT_EQ(Query(File(), "SELECT typeof(OMNAME) || OMNAME || typeof(STATE) || typeof(Use_BUREAU) || Use_BUREAU || "
                          "hex(GRIDSQUARE) FROM CALLBOOK WHERE OMCALL='Q0A'"),
            "integer42realtext141413030EFBFBD")
      << "an unpaired surrogate is stored as U+FFFD";
  const std::vector<TValueChange> changes = Db().Changes(1);
  const auto newValue = [&changes](int column) {
    for (const TValueChange& c : changes)
      if (c.Call == UString(u"Q0A") && c.Column == column) return c.New.value_or(u"NULL");
    return UString(u"none");
  };
  EXPECT_EQ(newValue(1), u"42");
  EXPECT_EQ(newValue(6), u"1");
  EXPECT_EQ(newValue(3), UString(u"AA00") + u"\uFFFD");
  Close();
  ExpectDigestCurrent("a run on a table of other declared types");
  ExpectUndoneWhole(before);
}

TEST(ColumnCounts, ValuesThatDidNotFillOrLengthenAreCountedApart) {
  // Lengths count UTF-16 units of the text without blanks and control characters around it.
  EXPECT_EQ(TrimmedUtf16Length(" \t A\xC3\xA9\xF0\x9F\x93\xA1 \r\n"), 4u);
  const std::optional<UString> none;
  struct TCase {
    int Column;
    std::optional<UString> Before, After;
    bool Fills;
  } cases[] = {{1, none, UString(u"Al"), true},          {1, UString(u"Al"), UString(u" Alan "), true},
               {3, UString(u"AA00AA"), UString(u"AA00"), false}, {3, UString(u"AA00"), UString(u"BB11"), false},
               {5, UString(u"Q0LONGER"), UString(u"Q0X"), true}, {6, UString(u"0"), UString(u"1"), true},
               {6, UString(u"1"), UString(u"0"), false},         {0, UString(u"Q0A"), UString(u"Q0AB"), false},
               {1, UString(u" \t"), UString(u"  "), false},       {1, UString(u" "), UString(u"A"), true},
               {1, none, UString(u" "), false},                  {1, UString(u"\u00e9e"), UString(u"abc"), true},
               {1, UString(u"\U0001F4E1"), UString(u"ab"), false}, {1, UString(u"\U0001F4E1"), UString(u"abc"), true}};
  for (const TCase& c : cases)
    EXPECT_EQ(FillsOrLengthens(c.Column, c.Before, c.After), c.Fills) << c.Column << " " << UStringToUtf8(c.After.value_or(u""));
  TColumnCounts counts{0, 4, 0, 7, 0, 1, 2}, otherwise{0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(ColumnCountLines(counts, otherwise),
            (std::vector<std::string>{"Name filled or lengthened: 4", "QTH filled or lengthened: 0",
                                      "Grid filled or lengthened: 6", "Grid replaced by one as long or shorter: 1",
                                      "State filled or lengthened: 0", "QSL manager set: 1", "Bureau flag set: 2"}));
}

TEST(HostProgressLine, DrawsAtMostTenTimesASecondAndClearsItself) {
  using namespace std::chrono;
  steady_clock::time_point now{};
  std::ostringstream s;
  THostProgressLine line(s, true, [&] { return now; });
  for (int i = 0; i < 1000; ++i) {
    now += milliseconds(3);
    line.Update(i, 1000, i / 2);
  }
  // 3 s of updates: the first and then one per 100 ms.
  const std::string drawn = s.str();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 30);
  const std::string last = " 98%  986 of 1,000 rows  493 statements  3.0 s";
  EXPECT_EQ(drawn.substr(drawn.size() - last.size() - 1), "\r" + last);
  // A shorter line covers the rest of the longer one.
  now += seconds(1);
  line.Update(5, 9, 0);
  const std::string shorter = " 55%  5 of 9 rows  0 statements  4.0 s";
  EXPECT_EQ(s.str().substr(drawn.size()), "\r" + shorter + std::string(last.size() - shorter.size(), ' '));
  s.str("");
  line.Clear();
  EXPECT_EQ(s.str(), "\r" + std::string(shorter.size(), ' ') + "\r");
  s.str("");
  line.Clear();
  EXPECT_EQ(s.str(), "");

  THostProgressLine quiet(s, false);
  quiet.Update(1, 2, 3);
  quiet.Clear();
  EXPECT_EQ(s.str(), "");
  EXPECT_EQ(THostProgressLine::Format(1234567, 0, 0, 0.04), "  0%  1,234,567 of 0 rows  0 statements  0.0 s");
}

}  // namespace
