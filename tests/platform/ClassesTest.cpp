/*
 * Checks the platform layer's file and memory streams, their share modes and error messages,
 * temporary files, file deletion and path splitting. The Files fixture gives each test a fresh
 * folder under the system temporary directory and removes it with everything in it afterwards.
 * Streams are kept in inner scopes or temporaries so that each handle is let go before the next
 * open or check.
 */
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/Kernel.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The steady-clock count keeps the folders of repeated runs apart, and the test name keeps the
    // tests of one run apart.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    FDir = fs::temp_directory_path() / ("zorvik-classes-" + std::to_string(stamp) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // This overload of create_directories throws on failure, so a test never runs without its
    // folder.
    fs::create_directories(FDir);
  }
  // remove_all removes symbolic links without following them, so a link to a folder never takes
  // its target with it.
  void TearDown() override { fs::remove_all(FDir); }
  UString Path(const char* name) const { return (FDir / name).u16string(); }
  UString Dir() const { return FDir.u16string(); }

  fs::path FDir;
};

TEST_F(Files, CreateWriteReadBack) {
  {
    // The inner scope closes the stream, so the five bytes are in the file before LoadFromFile
    // reads it.
    TFileStream f(Path("a.bin"), fmCreate);
    f.WriteBuffer("hello", 5);
  }
  TMemoryStream m;
  m.LoadFromFile(Path("a.bin"));
  EXPECT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()), "hello");
  TFileStream again(Path("a.bin"), fmCreate);  // creating an existing file empties it
  EXPECT_EQ(again.Size(), 0);
}

TEST(MemoryStream, GrowingAndCuttingKeepTheBytesWritten) {
  // Past the block size from which the buffer asks for large pages, written in pieces as
  // a body arrives, then cut and grown again.
  const std::size_t size = TGrowAllocator<std::uint8_t>::LargeBlock * 2 + 3;
  // Each byte is its offset modulo 251, which is not a power of two, so the pattern does not
  // repeat in step with block or piece boundaries and a misplaced byte shows.
  std::string piece(65536, '\0');
  TMemoryStream m;
  for (std::size_t at = 0; at < size; at += piece.size()) {
    // Only the last piece is short: it writes exactly what remains, so the stream ends at size.
    const std::size_t n = std::min(piece.size(), size - at);
    for (std::size_t i = 0; i < n; ++i) piece[i] = char((at + i) % 251);
    m.WriteBuffer(piece.data(), n);
  }
  ASSERT_EQ(m.Size(), static_cast<std::int64_t>(size));
  bool same = true;
  // One running result turns millions of compared bytes into at most one failure line.
  for (std::size_t i = 0; i < size; ++i) same = same && m.Bytes()[i] == std::uint8_t(i % 251);
  EXPECT_TRUE(same);
  // Cutting to 10 and growing to 20 keeps bytes 0 to 9, which still hold pattern values 0 to 9;
  // the write at position 10 then fills bytes 10 to 19.
  m.SetSize(10);
  m.SetSize(20);
  m.Seek(10, TSeekOrigin::soBeginning);
  m.WriteBuffer("0123456789", 10);
  // The escapes are octal, so \10 and \11 are the bytes 8 and 9.
  EXPECT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()).substr(0, 10), std::string("\0\1\2\3\4\5\6\7\10\11", 10));
  EXPECT_EQ(std::string(m.Bytes().begin() + 10, m.Bytes().end()), "0123456789");

  // Writing after a seek past the end leaves zeros in the gap.
  m.Seek(25, TSeekOrigin::soBeginning);
  // Position 25 is five past the size of 20, so this write grows the stream to 26 bytes, with
  // bytes 20 to 24 zero.
  m.WriteBuffer("x", 1);
  EXPECT_EQ(std::string(m.Bytes().begin() + 20, m.Bytes().end()), std::string("\0\0\0\0\0x", 6));
}

// Each case holds a first stream open and tries a second; a refused open must raise EFOpenError
// carrying the system text for code 32.
TEST_F(Files, ShareModesAreHonouredWithinTheProcess) {
  { TFileStream(Path("s.bin"), fmCreate).WriteBuffer("x", 1); }
  struct Case {
    const char* name;
    std::uint32_t first, second;
    bool allowed;
  };
  const Case cases[] = {
      {"exclusive blocks a reader", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {"no share flag means exclusive", fmOpenRead, fmOpenRead | fmShareDenyNone, false},
      {"deny-write lets a reader in", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {"deny-write keeps a writer out", fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {"deny-none reader lets deny-none reader in", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
      {"a writer keeps a deny-write opener out", fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
  };
  // first lives for one pass only, so every case starts with no stream open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileStream first(Path("s.bin"), c.first);
    if (c.allowed) {
      EXPECT_NO_THROW(TFileStream(Path("s.bin"), c.second));
    } else {
      try {
        TFileStream second(Path("s.bin"), c.second);
        ADD_FAILURE() << "second open was allowed";
      } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message.find(SysErrorMessage(32)), UString::npos) << "a sharing violation";
      }
    }
  }
  TFileStream afterAll(Path("s.bin"), fmOpenRead);  // every stream above has let go
}

TEST_F(Files, OpenAndCreateErrorsNameTheFile) {
  try {
    TFileStream f(Path("missing.bin"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // The open error quotes the path exactly as given, then the system message.
    EXPECT_EQ(e.Message, u"Cannot open file \"" + Path("missing.bin") + u"\". " + SysErrorMessage(2));
  }
  try {
    TFileStream f(Path("no/such/dir/x.bin"), fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    // rfind at 0 tests for a prefix: the create error quotes the expanded path, and the system
    // text after it is not checked.
    EXPECT_EQ(e.Message.rfind(u"Cannot create file \"" + ExpandFileName(Path("no/such/dir/x.bin")) + u"\". ", 0), 0u);
  }
  EXPECT_THROW(TFileStream(u"", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(Dir(), fmOpenRead), EFOpenError);
}

// Three bytes with the position at 1 leave two to read, so asking for four raises instead of
// returning a short count.
TEST_F(Files, ReadBufferPastTheEndRaises) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.SetPosition(1);
  char buf[4];
  EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
}

TEST_F(Files, TemporaryFilesAreNewEmptyAndUnique) {
  UString a = MakeTempFile(Dir(), u"~Ar");
  UString b = MakeTempFile(Dir(), u"~Ar");
  EXPECT_NE(a, b);
  EXPECT_EQ(ExtractFileName(a).rfind(u"~Ar", 0), 0u);
  EXPECT_EQ(ExtractFileExt(a), u".tmp");
  EXPECT_TRUE(FileExists(a));
  EXPECT_EQ(fs::file_size(fs::path(a)), 0u);
  EXPECT_THROW(MakeTempFile(Path("not-there"), u"~Db"), EInOutError);
}

// DeleteFile returns false for a file already gone and for a real folder, but removes a link to a
// folder and leaves the folder itself in place.
TEST_F(Files, DeleteFileRemovesFilesAndLinksToFolders) {
  UString f = MakeTempFile(Dir(), u"~Db");
  EXPECT_TRUE(zorvik::DeleteFile(f));
  EXPECT_FALSE(FileExists(f));
  EXPECT_FALSE(zorvik::DeleteFile(f));
  fs::create_directory(FDir / "target");
  std::error_code ec;
  // The error_code overload reports a refused link instead of throwing, so the test can skip.
  fs::create_directory_symlink(FDir / "target", FDir / "link", ec);
  if (ec) GTEST_SKIP() << "this system lets this user make no symbolic links: " << ec.message();
  EXPECT_TRUE(zorvik::DeleteFile(Path("link")));
  EXPECT_FALSE(fs::exists(FDir / "link"));
  EXPECT_TRUE(fs::exists(FDir / "target")) << "the folder itself stays";
  EXPECT_FALSE(zorvik::DeleteFile(Path("target")));
}

// Both slash and backslash count as delimiters, and the extension comes only from the last name
// part, from its last dot on.
TEST(Paths, Pieces) {
  EXPECT_EQ(ExtractFilePath(u"/a/b/DB.zip"), u"/a/b/");
  EXPECT_EQ(ExtractFileName(u"C:\\Pkg\\DB.zip"), u"DB.zip");
  EXPECT_EQ(ExtractFileDir(u"/a/b/DB.zip"), u"/a/b");
  EXPECT_EQ(ExtractFileExt(u"/a.b/name"), u"");
  EXPECT_EQ(ExtractFileExt(u"/a/x.tar.gz"), u".gz");
  EXPECT_EQ(ChangeFileExt(u"/opt/host/app", u".ini"), u"/opt/host/app.ini");
  EXPECT_EQ(ChangeFileExt(u"/opt/ho.st/app.exe", u".ini"), u"/opt/ho.st/app.ini");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp"), u"/tmp" + UString(1, PathDelim));
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"C:\\Pkg\\"), u"C:\\Pkg\\");
}

}  // namespace
