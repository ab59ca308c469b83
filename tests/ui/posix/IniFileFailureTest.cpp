// INI store failures staged with POSIX means: rights, file size limits, symbolic links.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "tests/ui/IniFileTestFixture.h"

using ::testing::StartsWith;

namespace {

using namespace ini_test;

// Takes the rights of an ordinary user while it lives, so that file permissions apply
// even when the tests run as root.
class TAsOrdinaryUser {
 public:
  // Root passes permission checks regardless of mode bits, so it takes a fixed non-root id; the
  // group goes first, because after seteuid the process may no longer change its group.
  TAsOrdinaryUser() : FRoot(::geteuid() == 0) {
    if (FRoot) {
      EXPECT_TRUE(::setegid(65534) == 0 && ::seteuid(65534) == 0);
    }
  }
  // Back in the reverse order: only with the root user restored may the group change back.
  ~TAsOrdinaryUser() {
    if (FRoot) {
      EXPECT_TRUE(::seteuid(0) == 0 && ::setegid(0) == 0);
    }
  }

 private:
  bool FRoot;
};

TEST_F(IniFileTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = "[Zorvik]\nName=0\n";
  Put("s.ini", old);
  TIniFile ini(Path("s.ini"));
  EXPECT_FALSE(ini.ReadBool(u"Zorvik", u"Name", true));

  const std::string cannot = "Cannot create file \"" + UStringToUtf8(Path("s.ini")) + "\". ";
  // A read-only folder lets an ordinary user create nothing in it, and the error names the INI
  // file itself.
  fs::permissions(FDir, fs::perms(0555));
  EXPECT_THAT(MessageOf<EFCreateError>([&] {
                TAsOrdinaryUser user;
                ini.WriteBool(u"Zorvik", u"Name", true);
              }),
              StartsWith(cannot));
  // Rights come back first, so the next failure comes from the size limit alone.
  fs::permissions(FDir, fs::perms(0755));

  // A full disk, staged with a file size limit below the new content's size.
  std::string big(4096, 'x');
  // Going over RLIMIT_FSIZE sends SIGXFSZ, which would end the process; ignored, the write fails
  // instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 1024 bytes is below the 4096-byte value, so the save fails part way.
  small.rlim_cur = 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THAT(MessageOf<EFCreateError>([&] { ini.WriteString(u"Z", u"Big", U(big)); }),
              StartsWith(cannot));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // After both failures the old bytes and a single file remain, and the store drops the value it
  // could not save.
  EXPECT_EQ(Get("s.ini"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), {}), 1) << "a temporary file was left";
  EXPECT_FALSE(ini.ReadBool(u"Zorvik", u"Name", true))
      << "the store kept a value the disk never got";
}


// Saving through a link must write the target, keep the link a link and keep the target's 0640
// mode.
TEST_F(IniFileTest, SaveKeepsPermissionsAndSymbolicLinks) {
  Put("real.ini", "[Zorvik]\nName=0\n");
  fs::permissions(FDir / "real.ini", fs::perms(0640));
  fs::create_symlink(FDir / "real.ini", FDir / "link.ini");
  TIniFile ini(Path("link.ini"));
  ini.WriteBool(u"Zorvik", u"Name", true);
  EXPECT_TRUE(fs::is_symlink(FDir / "link.ini"));
  EXPECT_EQ(Get("real.ini"), "[Zorvik]\nName=1\n");
  EXPECT_EQ(fs::status(FDir / "real.ini").permissions(), fs::perms(0640));
}


TEST_F(IniFileTest, UnreadableFilesAreReportedByName) {
  Put("locked.ini", "[Zorvik]\nName=1\n");
  fs::permissions(FDir / "locked.ini", fs::perms::none);
  EXPECT_THAT(MessageOf<EFOpenError>([&] {
                TAsOrdinaryUser user;
                TIniFile(Path("locked.ini")).ReadBool(u"Zorvik", u"Name", false);
              }),
              StartsWith("Cannot open file \"" + UStringToUtf8(Path("locked.ini")) + "\". "));
}

// The mask 0022 checks that group and others get no write right.
TEST_F(IniFileTest, NewFileIsWritableByItsOwnerOnly) {
  TIniFile(Path("new.ini")).WriteBool(u"Zorvik", u"Name", true);
  EXPECT_EQ(fs::status(FDir / "new.ini").permissions() & fs::perms(0022), fs::perms::none);
}

}  // namespace
