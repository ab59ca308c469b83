// Loading, ordering, locating and reading rows of real Jet databases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "jet/EDatabaseError.h"
#include "jet/JetColumn.h"
#include "jet/JetConnection.h"
#include "jet/JetQuery.h"
#include "jet/JetSortItems.h"
#include "tests/jet/JetTestSupport.h"

namespace {

// Whether mdb-export runs here; it is a Linux program, absent where the tests run on Windows.
bool MdbExportRuns() {
  static const bool runs = std::system("mdb-export --version > /dev/null 2>&1") == 0;
  return runs;
}

// The table as mdb-export prints it, in table order, with dates as yyyy-mm-dd hh:nn:ss.
// mdb-export cannot tell NULL from empty text; both come back empty.
std::vector<std::vector<UString>> MdbExport(const std::string& file, const std::string& table) {
  const std::string out = ScratchDir() + "/export.txt";
  const std::string cmd = "mdb-export -H -Q -d \"$(printf '\\037')\" -R \"$(printf '\\036')\" "
                          "-D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' '" +
                          file + "' '" + table + "' > '" + out + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::vector<UString>> rows;
  for (const std::string& line : Split(ReadBytes(out), '\x1e')) {
    if (line.empty()) continue;
    std::vector<UString> row;
    for (const std::string& cell : Split(line, '\x1f')) row.push_back(U(cell));
    rows.push_back(row);
  }
  return rows;
}


const char16_t* const kCallbookColumns[] = {u"CALL", u"Name", u"QTH", u"Grid", u"State", u"Manager"};

std::optional<UString> Value(TJetQuery& q, UStringView column) {
  TJetField& f = q.FieldByName(column);
  if (f.IsNull()) return std::nullopt;
  return f.AsString();
}

class JetQueryTest : public testing::Test {
 protected:
  void Open(const std::string& fixture, UStringView sql) {
    FDb.Open(JetConnectionStringFor(Fixture(fixture)));
    FQuery.SetSQL(sql);
    FQuery.Open();
  }
  TJetConnection FDb;
  TJetQuery FQuery{FDb};
};

// The same 14 rows, written three ways (Access 2000, 2002-2003 with an index, and with a
// MEMO column), must read back exactly as written, NULL apart from empty text.
class JetCallbookFileTest : public JetQueryTest, public testing::WithParamInterface<const char*> {};

TEST_P(JetCallbookFileTest, ReadsEveryValueAsWritten) {
  Open(GetParam(), u"SELECT * FROM CALLBOOK");
  const std::vector<TRow> expected = TinyRows();
  ASSERT_EQ(FQuery.RecordCount(), expected.size());
  std::size_t r = 0;
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next(), ++r)
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_EQ(Value(FQuery, kCallbookColumns[c]), expected[r][c])
          << "row " << r << " column " << UStringToUtf8(kCallbookColumns[c]);
  EXPECT_EQ(r, expected.size());
}

INSTANTIATE_TEST_SUITE_P(Files, JetCallbookFileTest,
                         testing::Values("mdb/callbook-tiny.mdb", "mdb/callbook-tiny-2003.mdb",
                                         "mdb/callbook-extra.mdb"));

TEST_F(JetQueryTest, OrderByIsCaseInsensitiveStableAndAfterNulls) {
  Open("mdb/callbook-tiny.mdb", u"SELECT * FROM CALLBOOK ORDER BY CALL");
  const char* const calls[] = {"Q0AAA", "Q0ABC", "Q0APO", "Q0BLK", "Q0CYR", "Q0DUP", "Q0DUP",
                               "Q0LNG", "q0low", "Q0MIX", "Q0NUL", "Q0OBR", "Q0QUO", "Q0ZZZ"};
  std::vector<UString> got;
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) got.push_back(FQuery.FieldByName(u"CALL").AsString());
  std::vector<UString> want;
  for (const char* c : calls) want.push_back(U(c));
  EXPECT_EQ(got, want);

  // NULL Names come first; the two duplicates keep their table order.
  FQuery.SetSQL(u"select * from [CALLBOOK] order by [name] ;  ");
  FQuery.Open();
  FQuery.First();
  EXPECT_TRUE(FQuery.FieldByName(u"Name").IsNull());
  EXPECT_EQ(FQuery.FieldByName(u"CALL").AsString(), u"Q0NUL");
  ASSERT_TRUE(FQuery.Locate(u"CALL", u"Q0DUP"));
  EXPECT_EQ(FQuery.FieldByName(u"Name").AsString(), u"First Dup");

  // Empty text sorts after NULL and before any character, in table order.
  FQuery.SetSQL(u"SELECT * FROM CALLBOOK ORDER BY Grid");
  FQuery.Open();
  got.clear();
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) got.push_back(FQuery.FieldByName(u"CALL").AsString());
  want.clear();
  for (const char* c : {"Q0NUL", "Q0BLK", "Q0APO", "Q0MIX", "Q0DUP", "Q0DUP", "q0low", "Q0AAA",
                        "Q0OBR", "Q0LNG", "Q0QUO", "Q0CYR", "Q0ABC", "Q0ZZZ"})
    want.push_back(U(c));
  EXPECT_EQ(got, want);
}

TEST_F(JetQueryTest, LocateFindsTheFirstWholeCaseSensitiveMatch) {
  Open("mdb/callbook-tiny.mdb", u"SELECT * FROM CALLBOOK ORDER BY CALL");
  ASSERT_TRUE(FQuery.Locate(u"CALL", u"Q0DUP"));
  EXPECT_EQ(FQuery.FieldByName(u"Name").AsString(), u"First Dup");
  EXPECT_EQ(FQuery.RecNo(), 5u);

  EXPECT_TRUE(FQuery.Locate(u"call", u"q0low"));
  EXPECT_EQ(FQuery.FieldByName(u"Name").AsString(), u"Lower Case");
  // Failed searches leave the current row where it was.
  EXPECT_FALSE(FQuery.Locate(u"CALL", u"Q0LOW"));
  EXPECT_FALSE(FQuery.Locate(u"CALL", u"q0dup"));
  EXPECT_FALSE(FQuery.Locate(u"CALL", u"Q0AB"));
  EXPECT_FALSE(FQuery.Locate(u"CALL", u""));
  EXPECT_EQ(FQuery.FieldByName(u"CALL").AsString(), u"q0low");

  // Blanks are part of the value; empty text is found, NULL is not.
  EXPECT_FALSE(FQuery.Locate(u"Name", u"Alan"));
  ASSERT_TRUE(FQuery.Locate(u"Name", u" Alan "));
  EXPECT_EQ(FQuery.FieldByName(u"CALL").AsString(), u"Q0ABC");
  ASSERT_TRUE(FQuery.Locate(u"Grid", u""));
  EXPECT_EQ(FQuery.FieldByName(u"CALL").AsString(), u"Q0APO");
  ASSERT_TRUE(FQuery.Locate(u"Name", u"Иван Петров"));
  EXPECT_EQ(FQuery.FieldByName(u"QTH").AsString(), u"Москва");
  ASSERT_TRUE(FQuery.Locate(u"State", u"\t"));
  EXPECT_EQ(FQuery.FieldByName(u"CALL").AsString(), u"Q0BLK");
}

TEST_F(JetQueryTest, LongAndQuotedValuesSurviveWhole) {
  Open("mdb/callbook-tiny.mdb", u"SELECT * FROM CALLBOOK");
  ASSERT_TRUE(FQuery.Locate(u"CALL", u"Q0LNG"));
  EXPECT_EQ(FQuery.FieldByName(u"Name").AsString(), UString(90, u'N'));
  EXPECT_EQ(FQuery.FieldByName(u"QTH").AsString().size(), 110u);
  EXPECT_EQ(FQuery.FieldByName(u"Manager").AsString().size(), 150u);
  ASSERT_TRUE(FQuery.Locate(u"CALL", u"Q0MIX"));
  EXPECT_EQ(FQuery.FieldByName(u"Name").AsString(), u"A'\"B");
  EXPECT_EQ(FQuery.FieldByName(u"QTH").AsString(), u"x\"\"y");
}

TEST_F(JetQueryTest, MissingFieldsAndColumnsAreNamed) {
  Open("mdb/callbook-tiny.mdb", u"SELECT * FROM CALLBOOK");
  EXPECT_EQ(ErrorOf([&] { FQuery.FieldByName(u"Country"); }), "Field 'Country' not found");
  EXPECT_EQ(ErrorOf([&] { FQuery.Locate(u"Country", u"x"); }), "Field 'Country' not found");
  EXPECT_EQ(FQuery.FindField(u"Country"), nullptr);
  EXPECT_EQ(&FQuery.FieldByName(u"manager"), &FQuery.FieldByName(u"MANAGER"));

  FQuery.SetSQL(u"SELECT * FROM CALLBOOK ORDER BY Country");
  EXPECT_THAT(ErrorOf([&] { FQuery.Open(); }), testing::HasSubstr("'Country'"));
  FQuery.SetSQL(u"SELECT * FROM NOPE");
  EXPECT_THAT(ErrorOf([&] { FQuery.Open(); }), testing::HasSubstr("'NOPE'"));
  EXPECT_FALSE(FQuery.Active());
  EXPECT_THROW(FQuery.RecordCount(), EDatabaseError);
  EXPECT_THROW(FQuery.FieldByName(u"CALL"), EDatabaseError);
}

TEST_F(JetQueryTest, OnlyTheSelectAllFormIsAccepted) {
  FDb.Open(JetConnectionStringFor(Fixture("mdb/callbook-tiny.mdb")));
  for (const char16_t* sql : {u"SELECT * FROM CALLBOOK", u"  Select  *  From callbook;",
                              u"SELECT*FROM[CALLBOOK]ORDER BY[CALL]",
                              u"select * from callbook order by call ; \n"}) {
    FQuery.SetSQL(sql);
    EXPECT_NO_THROW(FQuery.Open()) << UStringToUtf8(sql);
    EXPECT_EQ(FQuery.RecordCount(), 14u);
  }
  for (const char16_t* sql :
       {u"", u"SELECT CALL FROM CALLBOOK", u"SELECT * FROM", u"SELECT * FROM CALLBOOK WHERE CALL='x'",
        u"SELECT * FROM CALLBOOK ORDER BY CALL DESC", u"SELECT * FROM CALLBOOK ORDER CALL",
        u"SELECT * FROM CALLBOOK;;", u"SELECT * FROM [CALLBOOK", u"DELETE * FROM CALLBOOK",
        u"SELECT * FROM CALLBOOK ORDER BY CALL, Name"}) {
    FQuery.SetSQL(sql);
    EXPECT_THROW(FQuery.Open(), EDatabaseError) << UStringToUtf8(sql);
    EXPECT_FALSE(FQuery.Active());
  }
}

// Other column kinds, compared with mdb-export reading the same file: integers, dates,
// bytes and a MEMO column; and a file that Access itself wrote.
class JetSecondReaderTest : public JetQueryTest,
                            public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(JetSecondReaderTest, AgreesWithMdbExport) {
  if (!MdbExportRuns()) GTEST_SKIP() << "mdb-export cannot be run here";
  const auto [fixture, table] = GetParam();
  Open(fixture, U(std::string("SELECT * FROM ") + table));
  const auto exported = MdbExport(Fixture(fixture), table);
  ASSERT_EQ(FQuery.RecordCount(), exported.size());
  std::size_t r = 0;
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next(), ++r) {
    ASSERT_EQ(FQuery.FieldCount(), exported[r].size());
    for (std::uint32_t c = 0; c < FQuery.FieldCount(); ++c)
      EXPECT_EQ(FQuery.Fields(c).AsString(), exported[r][c])
          << "row " << r << " column " << UStringToUtf8(FQuery.Fields(c).FieldName());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, JetSecondReaderTest,
                         testing::Values(std::pair{"mdb/callbook-extra.mdb", "CALLBOOK"},
                                         std::pair{"mdb/real-tasks-jet4.mdb", "Tasks"}));

// Numbers and dates of the file Access wrote, as mdb-export reads them, on every platform.
TEST_F(JetQueryTest, NumbersAndDatesOfAFileAccessWrote) {
  Open("mdb/real-tasks-jet4.mdb", u"SELECT * FROM Tasks");
  ASSERT_EQ(FQuery.RecordCount(), 3u);
  FQuery.First();
  EXPECT_EQ(Value(FQuery, u"ID"), u"2");
  EXPECT_EQ(Value(FQuery, u"DateBegin"), u"2005-05-27 20:10:00");
  EXPECT_EQ(Value(FQuery, u"Name"), u"Задание 1");
  EXPECT_EQ(Value(FQuery, u"AlertType"), u"3");
  EXPECT_EQ(Value(FQuery, u"AlertTimeOut"), u"86400");
  EXPECT_EQ(Value(FQuery, u"Result"), u"2");
  ASSERT_TRUE(FQuery.Locate(u"ID", u"7"));
  EXPECT_EQ(Value(FQuery, u"LastAlert"), u"2005-05-30 18:34:57");
  EXPECT_EQ(Value(FQuery, u"AlertTimeOut"), u"60");
}

TEST_F(JetQueryTest, RowsOutliveTheConnection) {
  Open("mdb/callbook-tiny.mdb", u"SELECT * FROM CALLBOOK ORDER BY CALL");
  FDb.Close();
  EXPECT_EQ(FQuery.RecordCount(), 14u);
  EXPECT_TRUE(FQuery.Locate(u"CALL", u"Q0ZZZ"));
  EXPECT_EQ(FQuery.FieldByName(u"Manager").AsString(), u"Q0ABC");
  FQuery.Close();
  FQuery.Close();
  EXPECT_THROW(FQuery.Open(), EDatabaseError);
}

}  // namespace

namespace {

// A column filled through storage sized once reads back row by row, NULL marks past the
// first 64 rows included; writing past the size it was given, or short of it, is refused.
TEST(JetColumnTest, FillWritesRowsWithinTheSizeItWasGiven) {
  TJetColumn column(u"Name", jdtText);
  {
    TJetColumnFill fill(column, 70, 4 * 35);
    for (std::uint32_t row = 0; row < 70; ++row) {
      const std::size_t n = row % 2 ? 4 : 0;  // the slack past a row may be written
      char16_t* at = fill.Room(n);
      for (std::size_t i = 0; i < n + TJetColumnFill::Slack; ++i) at[i] = char16_t(u'a' + row % 26);
      fill.EndRow(n, row % 2 == 0 && row > 60);
    }
    fill.Finish();
  }
  ASSERT_EQ(column.RowCount(), 70u);
  EXPECT_EQ(column.Text(1), u"bbbb");
  EXPECT_EQ(column.Text(69), u"rrrr");
  EXPECT_TRUE(column.IsNull(64));
  EXPECT_FALSE(column.IsNull(60));
  EXPECT_EQ(column.Text(64), u"");

  TJetColumn other(u"Other", jdtText);
  TJetColumnFill over(other, 1, 3);
  EXPECT_THROW(over.Room(4), std::logic_error);
  over.EndRow(2, false);
  EXPECT_THROW(over.EndRow(0, false), std::logic_error);  // a second row of one
  EXPECT_THROW(over.Finish(), std::logic_error);          // a unit short
}

// A sorted query stores its rows again in query order; NULL and empty text, and the
// NULL marks past the first 64 rows, travel with their rows.
TEST(JetColumnTest, ReorderedKeepsEachRowsTextAndNullMark) {
  TJetColumn column(u"CALL", jdtText);
  std::vector<std::uint32_t> order;
  for (std::uint32_t row = 0; row < 130; ++row) {
    const bool isNull = row % 3 == 0;
    if (!isNull && row % 3 == 1) {
      const UString text = u"R" + IntToStr(row);
      column.Arena().insert(column.Arena().end(), text.begin(), text.end());
    }
    column.EndRow(isNull);
    order.push_back(129 - row);
  }
  const TJetColumn reordered = column.Reordered(order);
  ASSERT_EQ(reordered.RowCount(), 130u);
  EXPECT_EQ(reordered.Name(), u"CALL");
  for (std::uint32_t i = 0; i < 130; ++i) {
    const std::uint32_t row = order[i];
    EXPECT_EQ(reordered.IsNull(i), row % 3 == 0) << i;
    EXPECT_EQ(reordered.Text(i), row % 3 == 1 ? u"R" + IntToStr(row) : UString()) << i;
  }
  // An order of as many entries as rows that names long rows twice and skips short ones.
  std::vector<std::uint32_t> twice(130, 127);
  twice[0] = 1;
  const TJetColumn repeated = column.Reordered(twice);
  ASSERT_EQ(repeated.RowCount(), 130u);
  EXPECT_EQ(repeated.Text(0), u"R1");
  EXPECT_EQ(repeated.Text(129), u"R127");
  EXPECT_FALSE(repeated.IsNull(129));
}

}  // namespace

namespace {

// The project's own fixtures in Jet 3 and Jet 4 form: memo and OLE values inline, on one
// long-value page and along chains of pages; definitions spanning several pages (Wide);
// every kind of value, with decimals of several scales (Types); rows that need Jet 3's
// jump table. The values are those mdb-export reads from the same files.
class JetShapesTest : public testing::TestWithParam<int> {
 protected:
  void Open(const char* table) {
    const std::string file = std::string(ZORVIK_JET_DATA) + "/jet" + std::to_string(GetParam()) + "-shapes.mdb";
    FDb.Open(JetConnectionStringFor(file));
    FQuery.SetSQL(U(std::string("SELECT * FROM ") + table + " ORDER BY ID"));
    if (std::string(table) == "Wide") FQuery.SetSQL(u"SELECT * FROM Wide");
    FQuery.Open();
  }
  std::optional<UString> At(const char* id, const char16_t* column) {
    EXPECT_TRUE(FQuery.Locate(u"ID", U(id))) << id;
    return Value(FQuery, column);
  }
  TJetConnection FDb;
  TJetQuery FQuery{FDb};
};

TEST_P(JetShapesTest, MemoAndOleValuesReadWholeWherePutTheyLie) {
  Open("Notes");
  EXPECT_EQ(FDb.JetVersion(), GetParam());
  EXPECT_EQ(FQuery.RecordCount(), GetParam() == 3 ? 9u : 10u);
  EXPECT_EQ(At("1", u"Body"), u"Short memo kept in the row");
  EXPECT_EQ(At("1", u"Blob"), u"000102");
  EXPECT_EQ(At("2", u"Body")->size(), 900u);   // one long-value page
  EXPECT_EQ(At("2", u"Blob")->size(), 1536u);  // 768 bytes in hexadecimal
  EXPECT_EQ(At("3", u"Body")->size(), GetParam() == 3 ? 5000u : 10999u);  // a chain of three
  EXPECT_EQ(At("3", u"Blob")->size(), 16000u);
  EXPECT_EQ(At("10", u"Body")->size(), GetParam() == 3 ? 7000u : 14000u);  // a chain of four
  EXPECT_EQ(At("4", u"Body"), std::nullopt);
  EXPECT_EQ(At("5", u"Body"), u"");
  EXPECT_EQ(At("9", u"Title"), u"price 5 € — ok");
  EXPECT_FALSE(FQuery.Locate(u"ID", u"7"));  // the deleted row
}

TEST_P(JetShapesTest, EveryKindOfValueReadsInItsForm) {
  Open("Types");
  EXPECT_EQ(At("2", u"Money"), u"-922337203685477.5808");
  EXPECT_EQ(At("3", u"Single"), u"3.4e+38");
  EXPECT_EQ(At("3", u"Double"), u"-1e+300");
  EXPECT_EQ(At("2", u"When"), u"2024-02-29 23:59:59");
  EXPECT_EQ(At("2", u"Guid"), u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  EXPECT_EQ(At("2", u"Bin"), u"0102030405060708090A0B0C0D0E0F10");
  EXPECT_EQ(At("4", u"Flag"), u"False");
  EXPECT_EQ(At("4", u"Tiny"), std::nullopt);
  if (GetParam() == 4) {
    EXPECT_EQ(At("2", u"Dec0"), u"-999999999999999999");
    EXPECT_EQ(At("2", u"Dec2"), u"-12345678.99");
    EXPECT_EQ(At("2", u"Dec4"), u"-123456789012345.6789");
    EXPECT_EQ(At("1", u"Dec9"), u"0.000000000");
  }
}

TEST_P(JetShapesTest, DefinitionsOverSeveralPagesAndLongRowsRead) {
  Open("Wide");
  EXPECT_EQ(FQuery.FieldCount(), GetParam() == 3 ? 80u : 120u);
  EXPECT_EQ(FQuery.RecordCount(), 3u);
  FQuery.First();
  EXPECT_TRUE(FQuery.Fields(0).IsNull());
  EXPECT_EQ(FQuery.Fields(3).AsString(), u"3000");
  FQuery.Next();
  EXPECT_EQ(FQuery.Fields(6).AsString(), u"-7");
  EXPECT_EQ(FQuery.Fields(7).AsString(), u"I");
}

INSTANTIATE_TEST_SUITE_P(JetVersions, JetShapesTest, testing::Values(3, 4));

}  // namespace

namespace {

// ORDER BY on every column of real tables gives the order of a plain stable sort: NULL
// first, then text compared after folding ASCII letters, equal texts in table order. The
// tables hold every kind of column, memo and OLE among them, text beyond single-byte
// characters, and long values.
TEST(JetOrderTest, EveryColumnSortsAsAPlainStableSort) {
  std::vector<std::pair<std::string, const char*>> tables = {{Fixture("mdb/callbook-tiny.mdb"), "CALLBOOK"},
                                                             {Fixture("mdb/callbook-extra.mdb"), "CALLBOOK"}};
  for (const char* file : {"/jet4-shapes.mdb", "/jet3-shapes.mdb"})
    for (const char* table : {"Notes", "Types", "Wide", "Edges"}) tables.push_back({std::string(ZORVIK_JET_DATA) + file, table});
  auto fold = [](const UString& s) {
    UString f = s;
    for (char16_t& c : f)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return f;
  };
  for (const auto& [file, table] : tables) {
    TJetConnection db;
    db.Open(JetConnectionStringFor(file));
    TJetQuery q(db);
    q.SetSQL(U(std::string("SELECT * FROM ") + table));
    q.Open();
    std::vector<std::vector<std::optional<UString>>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      rows.emplace_back();
      for (std::uint32_t c = 0; c < q.FieldCount(); ++c)
        rows.back().push_back(q.Fields(c).IsNull() ? std::nullopt : std::optional(q.Fields(c).AsString()));
    }
    for (std::uint32_t c = 0; c < q.FieldCount(); ++c) {
      const UString column = q.Fields(c).FieldName();
      std::vector<std::vector<std::optional<UString>>> want = rows;
      std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
        if (!a[c] || !b[c]) return !a[c] && b[c];
        return fold(*a[c]) < fold(*b[c]);
      });
      TJetQuery sorted(db);
      sorted.SetSQL(U("SELECT * FROM " + std::string(table) + " ORDER BY [") + column + u"]");
      sorted.Open();
      std::size_t r = 0;
      for (sorted.First(); !sorted.Eof(); sorted.Next(), ++r)
        for (std::uint32_t k = 0; k < sorted.FieldCount(); ++k)
          ASSERT_EQ(sorted.Fields(k).IsNull() ? std::nullopt : std::optional(sorted.Fields(k).AsString()), want[r][k])
              << table << " ORDER BY " << UStringToUtf8(column) << ", row " << r << ", column " << k;
    }
  }
}

}  // namespace

namespace {

// The sort key of single-byte characters found eight places at once is the key found a
// character at a time: letters either side of A-Z and of the ASCII range, 0xFF at every
// place, bytes past the text's end that must not count.
TEST(JetSortKeyTest, KeyOfBytesAtOnceIsTheKeyCharacterByCharacter) {
  const unsigned char edges[] = {0x00, 0x01, '@', 'A', 'M', 'Z', '[', '`', 'a', 'z', '{', 0x7F, 0x80, 0xC1, 0xDA, 0xDF, 0xFE, 0xFF};
  std::mt19937 random(7);
  for (int round = 0; round < 50000; ++round) {
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
      b = round % 2 ? edges[random() % sizeof edges] : static_cast<unsigned char>(random());
    const std::size_t n = random() % 11;
    ASSERT_EQ(JetPrefixKeyOfBytes(bytes, n), JetPrefixKey(bytes, n)) << "round " << round << ", " << n << " bytes";
  }
}

}  // namespace
