// The callbook kept in a TSV file: what a commit writes is what the next host reads, the
// file is replaced whole, and a damaged file is refused without being overwritten.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/callbook/CallbookFile.h"
#include "host/HostTestUtil.h"

namespace {

namespace fs = std::filesystem;

// The store sits in a folder whose name is not ASCII, as a user's profile folder may be.
struct CallbookStore : ::testing::Test {
  TTempDir dir;
  fs::path folder = dir.Path() / fs::path(u"Москва Ω");
  // The path is handed to TCallbookDb as UTF-16 text, so the non-ASCII folder name passes through
  // UString.
  UString path = (folder / "callbook.tsv").u16string();

  // The folder is created here; member initializers only computed its path.
  void SetUp() override { fs::create_directory(folder); }

  // Reads every row, in callsign order or file order. NULL columns stay empty optionals, so NULL
  // and empty text compare as different.
  static std::vector<TCallbookRow> All(TCallbookDb& db, bool byCall) {
    std::vector<TCallbookRow> rows;
    for (auto c = db.Select({std::nullopt, byCall}); !c->Eof(); c->Next()) {
      TCallbookRow& r = rows.emplace_back();
      for (int i = 0; i < kCallbookColumnCount; ++i)
        if (!c->IsNull(i)) r[i] = UString(c->Text(i));
    }
    return rows;
  }
  // Feeds the rows to Insert one per callback until the list runs out.
  static void Add(TCallbookDb& db, const std::vector<TCallbookRow>& rows) {
    std::size_t i = 0;
    db.Insert([&](TCallbookRow& r) {
      if (i == rows.size()) return false;
      r = rows[i++];
      return true;
    });
  }
  // Parses the statement and runs it straight on the store, bypassing the plug-in interface.
  // Returns the number of rows changed.
  static int Set(TCallbookDb& db, UStringView sql) { return db.Exec(ParseCallbookUpdate(sql)); }
  // Lists every entry in the folder by name; used to show that no temporary file outlives a
  // commit.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(CallbookStore, EveryValueSurvivesCommitAndReopen) {
  // Text that the file's escapes must carry, empty text beside NULL, both Boolean values,
  // and rows whose callsign a statement emptied or that never had one.
  const std::vector<TCallbookRow> rows{
      {u"Q0ABC", u"Tab\there", u"Line\nbreak\r", u"", std::nullopt, u"back\\slash \\N", u"1"},
      {u"Q0RU", u"Москва", u"Ω 東京 \U0001F4E1", std::nullopt, u"NY", std::nullopt, u"0"},
      {std::nullopt, u"no call", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {u"Q0GONE", u"emptied", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  std::vector<TCallbookRow> expected = rows;
  // The statement below empties Q0GONE's callsign, so the fourth row must reopen with "" rather
  // than NULL.
  expected[3][0] = u"";
  {
    TCallbookDb db(path);
    Add(db, rows);
    EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMCALL='' WHERE OMCALL='Q0GONE'"), 1);
    // The callsign is no longer Q0GONE, so no row matches.
    EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMCALL='x' WHERE OMCALL='Q0GONE'"), 0);
    // The scope closes this store before another is opened on the same file.
    db.Commit();
  }
  TCallbookDb reopened(path);
  EXPECT_EQ(All(reopened, false), expected);
  // NULL first, then by the callsign's bytes.
  auto ordered = All(reopened, true);
  ASSERT_EQ(ordered.size(), 4u);
  // The first row in callsign order has a NULL callsign.
  EXPECT_FALSE(ordered[0][0]);
  EXPECT_EQ(ordered[1][0], UString(u""));
  EXPECT_EQ(ordered[2][0], UString(u"Q0ABC"));
  EXPECT_EQ(ordered[3][0], UString(u"Q0RU"));
  EXPECT_EQ(Files(), std::vector<std::string>{"callbook.tsv"});  // no temporary file left
}

// Two rows share a callsign and both must change. A separate reader sees the change only after
// Commit.
TEST_F(CallbookStore, StatementsReachTheFileOnlyWhenCommitted) {
  TCallbookDb db(path);
  Add(db, {{u"Q0A", u"old", std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"0"},
           {u"Q0A", u"old too", std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"0"}});
  EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMNAME='new',Use_BUREAU=TRUE WHERE OMCALL='Q0A'"), 2);
  // A fresh store reads the file, which still holds the first matching row's old name.
  EXPECT_EQ(TCallbookDb(path).Select({UString(u"Q0A"), false})->Text(1), u"old");
  db.Commit();
  TCallbookDb other(path);
  auto c = other.Select({UString(u"Q0A"), false});
  EXPECT_EQ(c->Count(), 2);
  for (; !c->Eof(); c->Next()) {
    EXPECT_EQ(c->Text(1), u"new");
    // Column 6 is the bureau flag, stored as "1" after TRUE.
    EXPECT_EQ(c->Text(6), u"1");
  }
}

TEST_F(CallbookStore, WalkSeesStatementsAndFollowsARenamedCallsign) {
  TCallbookDb db(path);
  Add(db, {{u"Q0B", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
           {u"Q0A", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  // The walk goes in callsign order, so it starts at Q0A although Q0B was added first.
  auto walk = db.Select({std::nullopt, true});
  ASSERT_FALSE(walk->Eof());
  EXPECT_EQ(walk->Text(0), u"Q0A");
  Set(db, u"UPDATE CALLBOOK SET OMNAME='seen' WHERE OMCALL='Q0A'");
  // A statement run during the walk shows at once in the row the cursor stands on.
  EXPECT_EQ(walk->Text(1), u"seen");
  EXPECT_EQ(walk->Utf8(1), "seen");
  EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMCALL='Q0Z' WHERE OMCALL='Q0B'"), 1);
  EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMNAME='renamed' WHERE OMCALL='Q0Z'"), 1);
  // After the rename no row answers to Q0B, so this changes nothing.
  EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMNAME='lost' WHERE OMCALL='Q0B'"), 0);
  walk->Next();
  // The cursor follows the row, not the callsign, so it sees the name set under the new callsign.
  EXPECT_EQ(walk->Text(1), u"renamed");
  walk->Next();
  EXPECT_TRUE(walk->Eof());
  // Past the end, columns read as NULL.
  EXPECT_TRUE(walk->IsNull(0));
}

// A file that is not a callbook is refused naming it and what is wrong, and stays as it was.
struct TDamaged {
  // `content` is written as raw bytes; `why` must appear in the error message.
  const char* name;
  std::string content;
  const char* why;
};

class CallbookDamagedStore : public CallbookStore, public ::testing::WithParamInterface<TDamaged> {};

// Opening must throw EHostError naming the file and the problem. ADD_FAILURE records the case
// where the constructor returns instead.
TEST_P(CallbookDamagedStore, IsRefusedAndLeftUntouched) {
  WriteFile(folder / "callbook.tsv", GetParam().content);
  try {
    TCallbookDb db(path);
    ADD_FAILURE() << "a damaged callbook was opened";
  } catch (const EHostError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("callbook.tsv"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().why), std::string::npos) << text;
  }
  // Checked after the refusal: the refused file keeps its exact bytes.
  EXPECT_EQ(ReadFile(folder / "callbook.tsv"), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CallbookDamagedStore,
    ::testing::Values(
        TDamaged{"UnknownColumn", "OMCALL\tOMNAME\tCOLOUR\nQ0A\tAl\tred\n", "COLOUR"},
        TDamaged{"ShortLine", "OMCALL\tOMNAME\tOMQTH\nQ0A\tAl\n", "line 2"},
        TDamaged{"BadBoolean", "OMCALL\tUse_BUREAU\nQ0A\tmaybe\n", "Use_BUREAU"},
        TDamaged{"BadEscape", "OMCALL\tOMNAME\nQ0A\tA\\q\n", "escape"},
        TDamaged{"NotUtf8", "OMCALL\tOMNAME\nQ0A\t\xFF\xFE\n", "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallbookStore, PreviewIsTakenBackAndARunCountsItsChangesWithoutAJournal) {
  TCallbookDb db(path);
  Add(db, {{u"Q0A", u"Al", std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"0"}});
  const std::string saved = ReadFile(fs::path(path));
  // During the preview, inserting rows is refused while updates are allowed.
  db.BeginPreview();
  EXPECT_THROW(Add(db, {{u"Q0B"}}), EHostError);
  EXPECT_EQ(Set(db, u"UPDATE CALLBOOK SET OMNAME='Alan',Use_BUREAU=TRUE WHERE OMCALL='Q0A'"), 1);
  EXPECT_EQ(db.Select({UString(u"Q0A"), false})->Text(1), u"Alan");  // the walk sees it
  // Committing during the preview writes nothing to the file, as the byte comparison below shows.
  db.Commit();
  const std::vector<TValueChange> changes = db.EndPreview().All();
  ASSERT_EQ(changes.size(), 2u);
  // Changes come in the order the statement set the columns: name (1) first, then the bureau flag
  // (6), each with old and new text.
  EXPECT_EQ(changes[0], (TValueChange{1, UString(u"Q0A"), 1, UString(u"Al"), UString(u"Alan")}));
  EXPECT_EQ(changes[1], (TValueChange{1, UString(u"Q0A"), 6, UString(u"0"), UString(u"1")}));
  // Ending the preview restores the old value.
  EXPECT_EQ(db.Select({UString(u"Q0A"), false})->Text(1), u"Al");
  EXPECT_EQ(ReadFile(fs::path(path)), saved);

  EXPECT_FALSE(db.KeepsJournal());
  // A store without a journal starts a run without a run number and returns 0.
  EXPECT_EQ(db.BeginRun(u"update", u"x", u"name"), 0);
  Set(db, u"UPDATE CALLBOOK SET OMNAME='Alan' WHERE OMCALL='Q0A'");
  Set(db, u"UPDATE CALLBOOK SET OMNAME='Alan' WHERE OMCALL='Q0A'");  // no change the second time
  const TColumnCounts counts = db.EndRun(true, 2, 2);
  // Only the first statement changes OMNAME; the second writes the same value and is not counted.
  EXPECT_EQ(counts[1], 1);
  // A fresh store on the file sees the run's change.
  EXPECT_EQ(TCallbookDb(path).Select({UString(u"Q0A"), false})->Text(1), u"Alan");
  // With no journal there is no run to undo.
  EXPECT_THROW(db.Undo(), EHostError);
}

}  // namespace
