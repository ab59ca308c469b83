// The reader on altered copies of real files: rows deleted or moved, memo values on
// long-value pages, and damage to every chain and count it follows; and how values of
// each kind read as text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "jet/EDatabaseError.h"
#include "jet/JetConnection.h"
#include "jet/JetQuery.h"
#include "jet/JetValueText.h"
#include "tests/jet/JetTestSupport.h"

namespace {

// callbook-tiny.mdb: CALLBOOK is defined on page 24, its usage map is row 0 of page 25,
// and its 14 rows lie on page 26. callbook-extra.mdb: the same pages; its QTH is a MEMO
// column whose values are stored inline, and page 23 holds three long-value rows of the
// system catalog.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kDef = 24 * kPage, kMap = 25 * kPage, kData = 26 * kPage;

void Put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8 & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i) & 0xFF);
}
unsigned Get16(const std::string& b, std::size_t at) {
  return unsigned(static_cast<unsigned char>(b[at])) | unsigned(static_cast<unsigned char>(b[at + 1])) << 8;
}
// Where row r of the page at offset page begins, and its row-table entry.
std::size_t RowEntry(std::size_t page, unsigned r) { return page + 14 + 2 * r; }
std::size_t RowStart(const std::string& b, std::size_t page, unsigned r) {
  return page + (Get16(b, RowEntry(page, r)) & 0x1FFF);
}

std::string CopyOf(const std::string& fixture, const std::string& name,
                   const std::function<void(std::string&)>& edit) {
  std::string bytes = ReadBytes(Fixture(fixture));
  edit(bytes);
  const std::string path = ScratchDir() + "/" + name;
  WriteBytes(path, bytes);
  return path;
}

// The values of a column of CALLBOOK in table order, or the error's message.
std::vector<std::string> ColumnOf(const std::string& path, const char16_t* column, std::string* error = nullptr) {
  std::vector<std::string> values;
  const std::string message = ErrorOf([&] {
    TJetConnection db;
    db.Open(JetConnectionStringFor(path));
    TJetQuery q(db);
    q.SetSQL(u"SELECT * FROM CALLBOOK");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) values.push_back(UStringToUtf8(q.FieldByName(column).AsString()));
  });
  if (error) *error = message;
  return values;
}
std::vector<std::string> Calls(const std::string& path) { return ColumnOf(path, u"CALL"); }

void ExpectDamaged(const std::string& path, const std::string& what) {
  std::string error;
  ColumnOf(path, u"CALL", &error);
  EXPECT_THAT(error, testing::AllOf(testing::HasSubstr(path), testing::HasSubstr("table 'CALLBOOK'"),
                                    testing::HasSubstr(what)));
}

TEST(JetReaderRowsTest, DeletedRowsAreSkippedAndMovedRowsReadOnce) {
  const std::vector<std::string> all = Calls(Fixture("mdb/callbook-tiny.mdb"));
  ASSERT_EQ(all.size(), 14u);

  // Row 3 deleted, and the definition counting 13 rows.
  std::vector<std::string> got = Calls(CopyOf("mdb/callbook-tiny.mdb", "deleted.mdb", [](std::string& b) {
    Put16(b, RowEntry(kData, 3), Get16(b, RowEntry(kData, 3)) | 0x4000);
    Put32(b, kDef + 16, 13);
  }));
  std::vector<std::string> want = all;
  want.erase(want.begin() + 3);
  EXPECT_EQ(got, want);

  // Row 0 replaced by a pointer to row 5: row 5 is read in row 0's place, and not again.
  got = Calls(CopyOf("mdb/callbook-tiny.mdb", "moved.mdb", [](std::string& b) {
    Put16(b, RowEntry(kData, 0), Get16(b, RowEntry(kData, 0)) | 0x8000);
    Put32(b, RowStart(b, kData, 0), 26u << 8 | 5);
    Put32(b, kDef + 16, 13);
  }));
  want = all;
  want[0] = all[5];
  want.erase(want.begin() + 5);
  EXPECT_EQ(got, want);

  // A pointer to a pointer is followed no further; two pointers to one row are damage.
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "twice.mdb", [](std::string& b) {
    for (unsigned r : {0u, 1u}) {
      Put16(b, RowEntry(kData, r), Get16(b, RowEntry(kData, r)) | 0x8000);
      Put32(b, RowStart(b, kData, r), 26u << 8 | (r == 0 ? 1 : 5));
    }
  }), "points at another pointer");
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "same.mdb", [](std::string& b) {
    for (unsigned r : {0u, 1u}) {
      Put16(b, RowEntry(kData, r), Get16(b, RowEntry(kData, r)) | 0x8000);
      Put32(b, RowStart(b, kData, r), 26u << 8 | 5);
    }
  }), "another pointer names");
}

TEST(JetReaderRowsTest, RowCountsAndChainsThatDoNotHoldAreDamage) {
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "count.mdb", [](std::string& b) { Put32(b, kDef + 16, 15); }),
                "should hold 15 rows, but 14");
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "fewer.mdb", [](std::string& b) { Put32(b, kDef + 16, 2); }),
                "should hold 2 rows, but more");
  // The definition claims more bytes than its page and chains to itself, or out of the file.
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "loop.mdb", [](std::string& b) {
    Put32(b, kDef + 4, 24);
    Put32(b, kDef + 8, 9000);
  }), "loop");
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "away.mdb", [](std::string& b) {
    Put32(b, kDef + 4, 5000);
    Put32(b, kDef + 8, 9000);
  }), "outside the file");
  // The usage map marks pages beyond the file's end, or lies outside it.
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "map.mdb", [](std::string& b) {
    Put32(b, RowStart(b, kMap, 0) + 1, 0x00FFFF00);
  }), "outside the file");
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "mapptr.mdb", [](std::string& b) { Put32(b, kDef + 55, 900u << 8); }),
                "usage map lies outside the file");
  // A row whose variable-value offsets point past its end.
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "offsets.mdb", [](std::string& b) {
    const std::size_t end = kData + kPage;  // row 0 ends at the page's end; its mask is 1 byte
    Put16(b, end - 1 - 2 - 2 * 2, 4000);
  }), "row 0 on page 26");
}

// A column number is the column's bit in the null mask and its place among the columns.
// CALLBOOK's six column entries (25 bytes, the number at 5) follow its 63-byte head, as it
// has no index; its names follow them, "CALL" first. The Jet 3 catalog's definition is on
// page 2 of jet3-shapes.mdb, its 17 entries (18 bytes) after a 43-byte head; Jet 3 keeps
// each number twice, at 1 and 5.
TEST(JetReaderDefinitionTest, ColumnNumbersAndNamesThatCannotBeSoundAreDamage) {
  constexpr std::size_t kEntries = kDef + 63, kNames = kEntries + 6 * 25;
  auto number = [](unsigned column, unsigned value) {
    return [=](std::string& b) { Put16(b, kEntries + 25 * column + 5, value); };
  };
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "n256.mdb", number(2, 256)),
                "a column is numbered 256, beyond the 256 a table can number");
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "n266.mdb", number(2, 266)), "numbered 266, beyond");
  // A gap left by a deleted column is sound: rows without a bit for the column read NULL.
  std::string error;
  const std::vector<std::string> qth = ColumnOf(CopyOf("mdb/callbook-tiny.mdb", "gap.mdb", number(2, 6)), u"QTH", &error);
  EXPECT_EQ(error, "(no error)");
  EXPECT_EQ(qth.size(), 14u);
  ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "twice.mdb", number(2, 4)), "two columns are numbered 4");
  // The numbers may come in any order in the definition; the columns follow them.
  const std::vector<std::string> calls = Calls(CopyOf("mdb/callbook-tiny.mdb", "swap.mdb", [&](std::string& b) {
    number(0, 5)(b);
    number(5, 0)(b);
  }));
  EXPECT_EQ(calls.size(), 14u);

  for (char16_t bad : {u'\0', u'\x1f', u'\x7f'})
    ExpectDamaged(CopyOf("mdb/callbook-tiny.mdb", "name.mdb", [&](std::string& b) { Put16(b, kNames + 2 + 2, bad); }),
                  "column 0 has a name holding the control character U+00");

  constexpr std::size_t kJet3Def = 2 * 2048, kJet3Entries = kJet3Def + 43;
  auto jet3Copy = [](const std::string& name, const std::function<void(std::string&)>& edit) {
    std::string bytes = ReadBytes(std::string(ZORVIK_JET_DATA) + "/jet3-shapes.mdb");
    edit(bytes);
    const std::string path = ScratchDir() + "/" + name;
    WriteBytes(path, bytes);
    return path;
  };
  ExpectOpenFails(jet3Copy("copy.mdb", [&](std::string& b) { b[kJet3Entries + 5] = char(b[kJet3Entries + 5] + 1); }),
                  "table 'MSysObjects': a column's entry holds two numbers, 9 and 10");
  ExpectOpenFails(jet3Copy("high.mdb", [&](std::string& b) { b[kJet3Entries + 2] = 7; }),
                  "two numbers, 1801 and 9");
}

// callbook-extra.mdb's first row, its QTH "Springfield" made a memo on long-value rows
// of page 23 instead of inline.
class JetLongValueTest : public testing::Test {
 protected:
  static constexpr std::size_t kQthRef = 110538;  // the 12-byte reference of row 0's QTH
  static constexpr std::size_t kLval = 23 * kPage;

  // Writes text as UTF-16LE at the start of long-value row r, after a 4-byte link when link
  // is given; returns the bytes written.
  static std::size_t Fill(std::string& b, unsigned r, const std::u16string& text, const std::uint32_t* link) {
    std::size_t at = RowStart(b, kLval, r);
    if (link) {
      Put32(b, at, *link);
      at += 4;
    }
    for (char16_t c : text) {
      Put16(b, at, c);
      at += 2;
    }
    return text.size() * 2;
  }
  static std::string QthOf(const std::string& path, std::string* error = nullptr) {
    const std::vector<std::string> qth = ColumnOf(path, u"QTH", error);
    return qth.empty() ? std::string() : qth[0];
  }
};

TEST_F(JetLongValueTest, OnePageAndChainedValuesReadWhole) {
  EXPECT_EQ(QthOf(Fixture("mdb/callbook-extra.mdb")), "Springfield");
  const std::string one = CopyOf("mdb/callbook-extra.mdb", "one.mdb", [](std::string& b) {
    const std::size_t n = Fill(b, 1, u"Shelbyville on one page", nullptr);
    Put32(b, kQthRef, 0x40000000u | std::uint32_t(n));
    Put32(b, kQthRef + 4, 23u << 8 | 1);
  });
  EXPECT_EQ(QthOf(one), "Shelbyville on one page");

  const std::u16string first(44, u'A'), second(20, u'B');
  const std::string chain = CopyOf("mdb/callbook-extra.mdb", "chain.mdb", [&](std::string& b) {
    const std::uint32_t toRow1 = 23u << 8 | 1, end = 0;
    const std::size_t n = Fill(b, 0, first, &toRow1) + Fill(b, 1, second, &end);
    Put32(b, kQthRef, std::uint32_t(n));
    Put32(b, kQthRef + 4, 23u << 8 | 0);
  });
  EXPECT_EQ(QthOf(chain), std::string(44, 'A') + std::string(20, 'B'));
}

// An inline value is as long as its header records: a field with bytes to spare after the
// value keeps them out of it, and a header recording more than the field holds is damage.
TEST_F(JetLongValueTest, InlineValuesAreAsLongAsTheirHeaderRecords) {
  const std::string shorter = CopyOf("mdb/callbook-extra.mdb", "inline-short.mdb", [](std::string& b) {
    Put32(b, kQthRef, 0x80000000u | 10);  // "Sprin" of "Springfield"
  });
  EXPECT_EQ(QthOf(shorter), "Sprin");
  const std::string longer = CopyOf("mdb/callbook-extra.mdb", "inline-long.mdb", [](std::string& b) {
    Put32(b, kQthRef, 0x80000000u | 24);  // one character more than the field holds
  });
  std::string error;
  QthOf(longer, &error);
  EXPECT_THAT(error, testing::AllOf(testing::HasSubstr(longer), testing::HasSubstr("'CALLBOOK'"),
                                    testing::HasSubstr("inline memo value is longer than its row")));
}

TEST_F(JetLongValueTest, BrokenChainsAreDamage) {
  struct TCase {
    const char* name;
    std::uint32_t firstLink, length;
    const char* what;
  };
  for (const TCase& c : {TCase{"loop.mdb", 23u << 8 | 0, 4000, "loop"},
                         TCase{"early.mdb", 0, 4000, "ends early"},
                         // Found by fuzzing: a link of a two-character value points on
                         // to row 1, where another value's chain lies.
                         TCase{"beyond.mdb", 23u << 8 | 1, 4, "goes on beyond its length"},
                         TCase{"away.mdb", 999u << 8, 4000, "outside the file"},
                         TCase{"norow.mdb", 23u << 8 | 9, 4000, "holds no row 9"},
                         TCase{"huge.mdb", 0, 0x3FFFFFFF, "longer than the file"}}) {
    const std::string path = CopyOf("mdb/callbook-extra.mdb", c.name, [&](std::string& b) {
      Fill(b, 0, u"xx", &c.firstLink);
      Put32(b, kQthRef, c.length);
      Put32(b, kQthRef + 4, 23u << 8 | 0);
    });
    std::string error;
    QthOf(path, &error);
    EXPECT_THAT(error, testing::AllOf(testing::HasSubstr(path), testing::HasSubstr("'CALLBOOK'"),
                                      testing::HasSubstr(c.what)))
        << c.name;
  }
}

std::string TextOf(const std::function<void(TJetText&)>& append) {
  TJetText out;
  append(out);
  return UStringToUtf8(UString(out.begin(), out.end()));
}

TEST(JetValueTextTest, NumbersReadInTheirColumnsForm) {
  // A decimal's magnitude is four 32-bit words, the most significant first; the column's
  // scale places the point.
  unsigned char dec[17] = {};
  dec[13] = 0x39;
  dec[14] = 0x30;  // 12345
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, dec, 2); }), "123.45");
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, dec, 0); }), "12345");
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, dec, 7); }), "0.0012345");
  dec[0] = 0x80;
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, dec, 3); }), "-12.345");
  unsigned char big[17] = {};
  std::memset(big + 1, 0xFF, 16);
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, big, 0); }), "340282366920938463463374607431768211455");
  unsigned char zero[17] = {0x80};
  EXPECT_EQ(TextOf([&](auto& o) { AppendDecimal(o, zero, 2); }), "0.00");

  EXPECT_EQ(TextOf([](auto& o) { AppendCurrency(o, 12345); }), "1.2345");
  EXPECT_EQ(TextOf([](auto& o) { AppendCurrency(o, -50); }), "-0.0050");
  EXPECT_EQ(TextOf([](auto& o) { AppendCurrency(o, INT64_MIN); }), "-922337203685477.5808");
  EXPECT_EQ(TextOf([](auto& o) { AppendSingle(o, 3.14159f); }), "3.1415901");
  EXPECT_EQ(TextOf([](auto& o) { AppendSingle(o, 123456789.0f); }), "1.2345679e+08");
  EXPECT_EQ(TextOf([](auto& o) { AppendDouble(o, 1.0 / 3); }), "0.3333333333333333");
  EXPECT_EQ(TextOf([](auto& o) { AppendDouble(o, 1e16); }), "1e+16");
  EXPECT_EQ(TextOf([](auto& o) { AppendDouble(o, 12345.678); }), "12345.678");
  unsigned char guid[16];
  for (int i = 0; i < 16; ++i) guid[i] = static_cast<unsigned char>(i * 17 + 1);
  EXPECT_EQ(TextOf([&](auto& o) { AppendGuid(o, guid); }), "{34231201-5645-7867-899A-ABBCCDDEEF00}");
}

}  // namespace
