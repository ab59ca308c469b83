/*
 * Tests for the ZIP reader. Each test opens an archive stream, looks a member up by name with
 * FindFirst, and extracts it into a stream the caller owns, then compares the output with known
 * bytes. Archives come either from the shared package fixtures on disk or from BuildArchive in
 * memory. BuildArchive reaches layouts the fixtures lack, such as ZIP64 fields, maximal comments
 * and flagged name encodings. A reader can be opened again on another stream, as the empty-archive
 * case shows.
 */
#include <gtest/gtest.h>

#include "ZipTestFiles.h"
#include "platform/Classes.h"
#include "zip/ZipError.h"
#include "zip/ZipReader.h"

namespace {

// Converts a filesystem path to the string type TFileStream takes, going through the path's narrow
// string form.
UString Path16(const std::filesystem::path& p) { return U(p.string()); }

// Extracts into a new memory stream and copies all of its bytes out, so the result can be compared
// with the expected data.
TBytes Extract(TZipReader& reader, const TZipSearchRec& rec) {
  TMemoryStream out;
  reader.Extract(rec, out);
  return TBytes(out.Bytes().begin(), out.Bytes().end());
}

// One fixture package: its file under packages/, the name its database member is stored under, and
// the expected date field.
struct TPackageCase {
  const char* file;
  const char* storedName;
  std::uint32_t dosDateTime;  // 0 when any date will do
};

// Lets gtest show a failing case by its file name instead of dumping the struct's bytes.
void PrintTo(const TPackageCase& c, std::ostream* os) { *os << c.file; }

class ZipPackageTest : public testing::TestWithParam<TPackageCase> {};

// Every layout of the shared packages yields the same database, byte for byte.
TEST_P(ZipPackageTest, FindsAndExtractsTheDatabase) {
  const TPackageCase& c = GetParam();
  TFileStream archive(Path16(Fixture(std::string("packages/") + c.file)), fmOpenRead | fmShareDenyWrite);
  TZipReader reader;
  reader.Open(archive);
  TZipSearchRec rec;
  // The plain name must also find a member stored under a folder and in other case, as
  // tiny-folder.zip's "data/db.MDB" shows.
  ASSERT_TRUE(reader.FindFirst(u"DB.mdb", rec));
  EXPECT_EQ(rec.Name, U(c.storedName));
  // Zero means no expectation, so only tiny-stream.zip has its date field checked.
  if (c.dosDateTime != 0) {
    EXPECT_EQ(rec.DosDateTime, c.dosDateTime);
  }

  TTempDir dir;
  {
    // The output stream lives in its own scope so it is destroyed before ReadBytes reads the file
    // back.
    TFileStream out(Path16(dir / "db.mdb"), fmCreate);
    reader.Extract(rec, out);
  }
  EXPECT_TRUE(ReadBytes(dir / "db.mdb") == ReadBytes(Fixture("mdb/callbook-tiny.mdb")));
  reader.Close();
  EXPECT_FALSE(reader.Active());
  // The stream still belongs to the caller and stays usable.
  EXPECT_EQ(archive.Seek(0, TSeekOrigin::soBeginning), 0);
}

// The name generator replaces each non-alphanumeric character with '_', because gtest parameter
// names allow only letters, digits and underscores; "tiny-zip64.zip" becomes "tiny_zip64_zip".
INSTANTIATE_TEST_SUITE_P(Packages, ZipPackageTest,
                         testing::Values(TPackageCase{"tiny.zip", "DB.mdb", 0},
                                         TPackageCase{"tiny-stored.zip", "DB.mdb", 0},
                                         TPackageCase{"tiny-folder.zip", "data/db.MDB", 0},
                                         TPackageCase{"tiny-zip64.zip", "DB.mdb", 0},
                                         TPackageCase{"tiny-stream.zip", "DB.mdb", 0x00210000}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(ZipReaderTest, ArchiveWithoutTheDatabaseFindsNothing) {
  TFileStream archive(Path16(Fixture("packages/nodb.zip")), fmOpenRead | fmShareDenyWrite);
  TZipReader reader;
  reader.Open(archive);
  TZipSearchRec rec;
  EXPECT_FALSE(reader.FindFirst(u"DB.mdb", rec));
  // Entries lists every central-directory entry whether or not a search matched.
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_EQ(reader.Entries()[0].Name, u"readme.txt");

  // An archive of nothing but its end record is valid and empty.
  TMemoryStream empty;
  // With no members BuildArchive writes only the 22-byte end record, and the same reader is
  // reopened on this second stream.
  const TBytes bytes = BuildArchive({});
  empty.WriteBuffer(bytes.data(), bytes.size());
  reader.Open(empty);
  EXPECT_TRUE(reader.Active());
  EXPECT_TRUE(reader.Entries().empty());
}

// The first match in central-directory order wins; a whole path or the part after the
// last '/' or '\' matches, ignoring ASCII case only.
TEST(ZipReaderTest, MatchingRuleTable) {
  // Member indexes in order: 0 readme.txt, 1 sub/xdb.mdb, 2 DB.mdbx, 3 data\db.MDB, 4 DB.mdb, 5
  // dir/.
  std::vector<TTestMember> members;
  for (const char* name : {"readme.txt", "sub/xdb.mdb", "DB.mdbx", "data\\db.MDB", "DB.mdb", "dir/"})
    members.push_back({name, SampleData(10, 1), false});
  TMemoryStream archive;
  const TBytes bytes = BuildArchive(members);
  archive.WriteBuffer(bytes.data(), bytes.size());

  TZipReader reader;
  reader.Open(archive);
  struct {
    const char16_t* wanted;
    int index;  // -1: not found
  } cases[] = {
      {u"DB.mdb", 3},      {u"db.MDB", 3},       {u"data\\DB.MDB", 3}, {u"sub/xdb.mdb", 1},
      {u"XDB.MDB", 1},     {u"ub/xdb.mdb", -1},  {u"DB.md", -1},       {u"dir", -1},
      {u"README.TXT", 0},  {u"DB.mdbX", 2},
  };
  // "DB.mdb" finds 3, not 4, because the part of "data\db.MDB" after '\' matches ignoring case and
  // comes first. "ub/xdb.mdb" fails because only a whole path or its last part counts. "dir" fails
  // against "dir/", whose last part is empty.
  for (const auto& c : cases) {
    TZipSearchRec rec;
    const bool found = reader.FindFirst(c.wanted, rec);
    EXPECT_EQ(found, c.index >= 0) << UStringToUtf8(c.wanted);
    // The index guard keeps a -1 expectation from being cast to size_t when FindFirst wrongly
    // finds something; that mismatch is already reported above.
    if (found && c.index >= 0) {
      EXPECT_EQ(rec.Index, std::size_t(c.index)) << UStringToUtf8(c.wanted);
      EXPECT_EQ(rec.Name, reader.Entries()[rec.Index].Name);
    }
  }
}

TEST(ZipReaderTest, NamesAreCp437UnlessFlaggedUtf8) {
  TMemoryStream archive;
  // The first name has no flag, so its bytes are read as CP437. The second sets flag 0x0800, so
  // its bytes are read as UTF-8.
  const TBytes bytes = BuildArchive({
      {"gr\x81\xE1" "e\x9C.txt", {}, false, 0},               // CP437: ü ß £
      {"gr\xC3\xBC\xC3\x9F" "e.txt", {}, false, 0x0800},        // UTF-8: ü ß
  });
  archive.WriteBuffer(bytes.data(), bytes.size());
  TZipReader reader;
  reader.Open(archive);
  ASSERT_EQ(reader.Entries().size(), 2u);
  EXPECT_EQ(reader.Entries()[0].Name, U("grüße£.txt"));
  EXPECT_EQ(reader.Entries()[1].Name, U("grüße.txt"));
}

// A long comment, even one holding a false end-record signature, hides nothing; the
// ZIP64 central directory fields and end records are honoured.
TEST(ZipReaderTest, CommentsAndZip64Layouts) {
  // 65535 is the most the 2-byte comment length holds. The signature planted 100 bytes into the
  // comment must not be taken for the real end record.
  std::string comment(65535, 'c');
  comment.replace(100, 4, "PK\x05\x06");
  const TBytes data = SampleData(300000, 7);
  // Three layouts: a long comment alone, ZIP64 fields alone, and both together.
  for (const TTestArchiveOptions& options :
       {TTestArchiveOptions{comment, false}, TTestArchiveOptions{"", true},
        TTestArchiveOptions{comment, true}}) {
    TMemoryStream archive;
    const TBytes bytes = BuildArchive({{"a.txt", SampleData(5, 2)}, {"DB.mdb", data}}, options);
    archive.WriteBuffer(bytes.data(), bytes.size());
    TZipReader reader;
    reader.Open(archive);
    TZipSearchRec rec;
    ASSERT_TRUE(reader.FindFirst(u"DB.mdb", rec));
    EXPECT_EQ(rec.Index, 1u);
    EXPECT_TRUE(Extract(reader, rec) == data) << "zip64=" << options.zip64;
  }
}

// Members much larger than the chunks, stored and deflated, come out whole; output
// starts at the destination's current position.
TEST(ZipReaderTest, LargeMembersStreamThroughChunksAtTheDestinationPosition) {
  // The size is odd, so it can never be a whole number of power-of-two chunks, and it is far
  // larger than any such chunk.
  const TBytes data = SampleData(3 * 1024 * 1024 + 17, 3);
  TTempDir dir;
  // The archive goes to a real file so extraction reads from a file stream rather than from
  // memory.
  WriteBytes(dir / "big.zip", BuildArchive({{"deflated.bin", data, true}, {"stored.bin", data, false}}));
  TFileStream archive(Path16(dir / "big.zip"), fmOpenRead);
  TZipReader reader;
  reader.Open(archive);
  for (const char16_t* name : {u"deflated.bin", u"stored.bin"}) {
    TZipSearchRec rec;
    ASSERT_TRUE(reader.FindFirst(name, rec));
    TMemoryStream out;
    // The 4-byte prefix checks that Extract writes at the destination's current position without
    // rewinding, so the size must come to the data plus 4.
    out.WriteBuffer("head", 4);
    reader.Extract(rec, out);
    ASSERT_EQ(out.Size(), std::int64_t(data.size() + 4));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.Bytes().begin() + 4)) << UStringToUtf8(name);
  }
}

}  // namespace
