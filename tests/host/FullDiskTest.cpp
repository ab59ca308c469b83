// zorvik-host update with its data folder, download folder included, on a small tmpfs of
// its own that is all but full. A download or an extraction that meets the full disk
// ends the run naming the file and the cause, leaves no temporary file and no change in
// the callbook; a commit that meets it takes its changes back with their records, and
// the next run, with room again, works. Mounting needs root; elsewhere the tests skip.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/HostTestUtil.h"
#include "host/posix/HostProcess.h"
#include "http/TestServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCallbookRows = 55000;
constexpr std::uint64_t kPage = 4096;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    FMount = FWork.Path() / "disk";
    fs::create_directory(FMount);
    if (::mount("tmpfs", FMount.c_str(), "tmpfs", 0, "size=24m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs for the full disk (" << std::strerror(errno)
                   << "); this needs root, as in CI";
    FMounted = true;
    WriteCallbookTsv(fs::path(ZORVIK_FIXTURES) / "packages/medium.tsv", FWork.Path() / "callbook.tsv", kCallbookRows);
    ASSERT_EQ(Host({"callbook", "import", (FWork.Path() / "callbook.tsv").string()}).Code, 0);
    FBefore = Host({"callbook", "export"}).Out;
    fs::copy_file(fs::path(ZORVIK_FIXTURES) / "packages/medium.zip", FWork.Path() / "package.zip");
  }
  void TearDown() override {
    if (FMounted) ::umount2(FMount.c_str(), MNT_DETACH);
  }

  THostProcessResult Host(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", FMount.string()});
    return RunHostProcess(args, FWork.Path());
  }

  // Fills the disk with a file of its own until about free bytes are left.
  void FillLeaving(std::uint64_t free) {
    struct statvfs st {};
    ASSERT_EQ(::statvfs(FMount.c_str(), &st), 0);
    const std::uint64_t avail = std::uint64_t(st.f_bavail) * st.f_frsize;
    ASSERT_GT(avail, free);
    std::ofstream filler(FMount / "filler", std::ios::binary);
    const std::string page(kPage, '\0');
    for (std::uint64_t n = (avail - free) / kPage; n > 0; --n) filler.write(page.data(), page.size());
    filler.close();
    ASSERT_TRUE(filler) << "the filler could not be written";
  }

  std::vector<std::string> Temporary() {
    std::vector<std::string> left;
    for (const char* prefix : {"~Ar", "~Db", "~Lg"})
      for (const std::string& f : FilesStartingWith(FMount / "Download", prefix)) left.push_back(f);
    return left;
  }

  // The run failed on the full disk naming what and why, and left nothing behind.
  void ExpectCleanFailure(const THostProcessResult& r, const std::string& file) {
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Cannot write file \"" + (FMount / "Download" / file).string()), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("There is not enough space on the disk"), std::string::npos) << r.Err;
    EXPECT_EQ(Temporary(), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(FMount / "callbook.db"), "ok");
    EXPECT_TRUE(Host({"callbook", "export"}).Out == FBefore) << "the callbook changed";
    EXPECT_EQ(Host({"journal", "check"}).Code, 0);
  }

  // With room again, a run works and agrees with its journal.
  void ExpectNextRunWorks() {
    fs::remove(FMount / "filler");
    THostProcessResult r = Host({"update", "--local", (FWork.Path() / "package.zip").string()});
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_NE(Host({"callbook", "export"}).Out, FBefore);
    EXPECT_EQ(Host({"journal", "check"}).Code, 0);
    EXPECT_EQ(Temporary(), std::vector<std::string>{});
  }

  TTempDir FWork;
  fs::path FMount;
  bool FMounted = false;
  std::string FBefore;
};

TEST_F(FullDisk, AnExtractionThatMeetsIt) {
  // Room for the run's record and the ledger, not for the 600 KB database.
  FillLeaving(300 * 1024);
  THostProcessResult r = Host({"update", "--local", (FWork.Path() / "package.zip").string()});
  ExpectCleanFailure(r, "~Db");
  ExpectNextRunWorks();
}

TEST_F(FullDisk, ADownloadThatMeetsIt) {
  TTestServer server;
  const std::string package = ReadFile(FWork.Path() / "package.zip");
  server.Queue({Send("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                     std::to_string(package.size()) + "\r\nConnection: close\r\n\r\n" + package),
                Close()});
  // Room for the run's record and the ledger, not for the 130 KB archive.
  FillLeaving(96 * 1024);
  THostProcessResult r = Host({"update", "--internet", "http://127.0.0.1:" + server.PortText() + "/DB.zip"});
  ExpectCleanFailure(r, "~Ar");
  ExpectNextRunWorks();
}

TEST_F(FullDisk, ACommitThatMeetsIt) {
  // Room for the database, not for the log of the run's changes.
  FillLeaving(614400 + 200 * 1024);
  THostProcessResult r = Host({"update", "--local", (FWork.Path() / "package.zip").string()});
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("database or disk is full"), std::string::npos) << r.Err;
  EXPECT_EQ(Temporary(), std::vector<std::string>{});
  EXPECT_EQ(IntegrityCheck(FMount / "callbook.db"), "ok");
  EXPECT_TRUE(Host({"callbook", "export"}).Out == FBefore) << "changes stayed although their commit failed";
  THostProcessResult check = Host({"journal", "check"});
  EXPECT_EQ(check.Code, 0) << check.Out << check.Err;
  ExpectNextRunWorks();
}

}  // namespace
