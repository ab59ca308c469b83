/*
 * Damages copies of small fixture packages and checks that each fails with a clear EZipError,
 * either when the archive opens or when DB.mdb is extracted. TPackage reads a fixture and finds
 * where its records sit, so that each case's damage function can rewrite bytes at fixed offsets
 * from those places. The parameterized test then writes the damaged bytes to a temporary file,
 * opens and extracts through TZipReader, and matches a piece of the message. A last test shows
 * that a local header disagreeing with the central directory still extracts the right bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ZipTestFiles.h"
#include "platform/Classes.h"
#include "zip/ZipError.h"
#include "zip/ZipReader.h"

namespace {

UString Path16(const std::filesystem::path& p) { return U(p.string()); }

std::uint32_t Get32(const TBytes& b, std::size_t at) {
  // The top byte is widened to 32 bits before its shift by 24, so a byte of 0x80 or more cannot
  // overflow a signed int; all values are read little-endian, as ZIP stores them.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
void Set16(TBytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
// Writes little-endian as two halves, low then high: 0x12345678 becomes 78 56 34 12.
void Set32(TBytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, std::uint16_t(v));
  Set16(b, at + 2, std::uint16_t(v >> 16));
}

// A one-member package and the places of its records.
struct TPackage {
  TBytes bytes;
  std::size_t cd = 0;    // central directory header of DB.mdb
  std::size_t end = 0;   // end of central directory record
  std::size_t data = 0;  // first byte of the member's data
  std::uint32_t compressed = 0, uncompressed = 0;

  // Each record is the last copy of its signature, found by scanning backwards, so a signature
  // that happens to appear in member data earlier in the file is not taken. The data offset is the
  // 30-byte local header plus the name and extra-field lengths at offsets 26 and 28 of the first
  // local header. Both sizes come from the central directory header, at its offsets 20 and 24.
  explicit TPackage(const std::string& fixture) : bytes(ReadBytes(Fixture("packages/" + fixture))) {
    auto last = [&](std::uint32_t sig) {
      for (std::size_t i = bytes.size() - 4; i-- > 0;)
        if (Get32(bytes, i) == sig) return i;
      throw std::runtime_error("record not found");
    };
    cd = last(0x02014B50);
    end = last(0x06054B50);
    data = 30 + (bytes[26] | bytes[27] << 8) + (bytes[28] | bytes[29] << 8);
    compressed = Get32(bytes, cd + 20);
    uncompressed = Get32(bytes, cd + 24);
  }
};

struct TDamageCase {
  const char* name;
  const char* fixture;
  std::function<void(TPackage&)> damage;
  // True when Open itself must throw; false when Open succeeds and Extract must throw.
  bool failsToOpen;          // else the extraction of DB.mdb fails
  const char* messagePart;   // the message holds this text
};

// Lets a failing case print by its name rather than as raw bytes.
void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.name; }

class ZipDamageTest : public testing::TestWithParam<TDamageCase> {};

TEST_P(ZipDamageTest, DamagedCopyFailsWithAClearError) {
  const TDamageCase& c = GetParam();
  TPackage package(c.fixture);
  c.damage(package);
  TTempDir dir;
  WriteBytes(dir / "damaged.zip", package.bytes);
  // The damaged copy goes through a real file, so the reader works on a file stream just as it
  // would for a downloaded package.
  TFileStream archive(Path16(dir / "damaged.zip"), fmOpenRead);
  TZipReader reader;
  UString message;
  TMemoryStream out;
  try {
    reader.Open(archive);
    // Reaching this line means Open succeeded, which only cases that fail on extraction allow.
    ASSERT_FALSE(c.failsToOpen) << "the archive opened";
    TZipSearchRec rec;
    ASSERT_TRUE(reader.FindFirst(u"DB.mdb", rec));
    reader.Extract(rec, out);
    FAIL() << "the member was extracted";
  } catch (const EZipError& e) {
    message = e.Message;
  }
  // A failed Open must leave the reader inactive; a failed extraction must leave it open.
  EXPECT_EQ(reader.Active(), !c.failsToOpen);
  EXPECT_NE(message.find(U(c.messagePart)), UString::npos) << UStringToUtf8(message);
  if (!c.failsToOpen) {
    // Extraction errors must name the member in quotes, so a person knows which file is damaged.
    EXPECT_NE(message.find(u"\"DB.mdb\""), UString::npos) << UStringToUtf8(message);
    // Nothing past the declared size was ever written.
    EXPECT_LE(out.Size(), std::int64_t(package.uncompressed));
  }
}

// End-record offsets 4, 8, 10 and 16 are the disk number, the two entry counts and the directory
// offset; central header offsets 8, 10, 20, 24 and 42 are flags, method, the two sizes and the
// local header offset. The stored fixture is used where a flipped or missing byte must reach the
// CRC or the length check without first breaking the inflater.
const TDamageCase kCases[] = {
    {"EmptyFile", "tiny.zip", [](TPackage& p) { p.bytes.clear(); }, true, "Not a ZIP archive"},
    {"NotAZipFile", "tiny.zip", [](TPackage& p) { p.bytes = ReadBytes(Fixture("mdb/callbook-tiny.mdb")); },
     true, "no end of central directory"},
    {"TruncatedArchive", "tiny.zip", [](TPackage& p) { p.bytes.resize(p.bytes.size() / 2); }, true,
     "no end of central directory"},
    {"CentralDirectoryPastTheEnd", "tiny.zip", [](TPackage& p) { Set32(p.bytes, p.end + 16, 0x7FFFFF00); },
     true, "outside the archive"},
    {"EntryCountTooLarge", "tiny.zip",
     [](TPackage& p) {
       Set16(p.bytes, p.end + 8, 60000);
       Set16(p.bytes, p.end + 10, 60000);
     },
     true, "cannot fit"},
    {"BadCentralSignature", "tiny.zip", [](TPackage& p) { p.bytes[p.cd + 1] = 'X'; }, true,
     "bad central directory entry 1"},
    {"SpannedArchive", "tiny.zip", [](TPackage& p) { Set16(p.bytes, p.end + 4, 1); }, true, "Spanned"},
    {"FlippedStoredByte", "tiny-stored.zip", [](TPackage& p) { p.bytes[p.data + 5000] ^= 0x01; }, false,
     "failed its CRC check"},
    {"FlippedDeflatedByte", "tiny.zip", [](TPackage& p) { p.bytes[p.data + p.compressed / 2] ^= 0x40; },
     false, "DB.mdb"},
    {"EncryptedFlag", "tiny.zip", [](TPackage& p) { p.bytes[p.cd + 8] |= 1; }, false, "encrypted"},
    {"UnknownMethod", "tiny.zip", [](TPackage& p) { Set16(p.bytes, p.cd + 10, 12); }, false,
     "compression method 12"},
    {"DataExceedsDeclaredSize", "tiny.zip",
     [](TPackage& p) {
       p.uncompressed -= 1000;
       Set32(p.bytes, p.cd + 24, p.uncompressed);
     },
     false,
     "exceeds the declared size"},
    {"DataShorterThanDeclared", "tiny-stored.zip",
     [](TPackage& p) { Set32(p.bytes, p.cd + 24, p.uncompressed + 1); }, false, "declares"},
    {"CompressedDataCutShort", "tiny.zip", [](TPackage& p) { Set32(p.bytes, p.cd + 20, p.compressed / 2); },
     false, "ends early"},
    {"CompressedSizePastTheDirectory", "tiny.zip",
     [](TPackage& p) { Set32(p.bytes, p.cd + 20, p.compressed + 1000); }, false, "outside the archive"},
    {"LocalHeaderOffsetPastTheDirectory", "tiny.zip", [](TPackage& p) { Set32(p.bytes, p.cd + 42, 0x10000000); },
     false, "outside the archive"},
    {"BadLocalSignature", "tiny.zip", [](TPackage& p) { p.bytes[2] = 9; }, false, "local header signature"},
};

// Each instance is named after its case, so a failure reads as
// Damage/ZipDamageTest.DamagedCopyFailsWithAClearError/EncryptedFlag.
INSTANTIATE_TEST_SUITE_P(Damage, ZipDamageTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The local header may disagree with the central directory, as streamed members and
// some writers leave it; the central directory's sizes, CRC and method count.
TEST(ZipLocalHeaderTest, CentralDirectoryOverridesTheLocalHeader) {
  TPackage p("tiny.zip");
  // Offsets 8, 14, 18 and 22 of the first local header; each now contradicts the central
  // directory, so an extraction that trusted it would fail or come out wrong.
  Set32(p.bytes, 14, 0);     // CRC
  Set32(p.bytes, 18, 1);     // compressed size
  Set32(p.bytes, 22, 2);     // uncompressed size
  Set16(p.bytes, 8, 12);     // method
  TMemoryStream archive;
  archive.WriteBuffer(p.bytes.data(), p.bytes.size());
  TZipReader reader;
  reader.Open(archive);
  TZipSearchRec rec;
  ASSERT_TRUE(reader.FindFirst(u"DB.mdb", rec));
  TMemoryStream out;
  reader.Extract(rec, out);
  // tiny.zip holds the small callbook database, so an intact extraction must match that fixture
  // byte for byte.
  EXPECT_TRUE(TBytes(out.Bytes().begin(), out.Bytes().end()) == ReadBytes(Fixture("mdb/callbook-tiny.mdb")));
}

}  // namespace
