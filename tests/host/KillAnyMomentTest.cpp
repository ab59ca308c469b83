// zorvik-host update killed with SIGKILL at many moments of a run on a callbook of 55,000
// rows: at chosen host calls and commits (the host's --kill-at), and after spread
// lengths of time. After every kill the callbook must open and be sound, agree with its
// journal, show the run as interrupted, and come back exactly by an undo of the run;
// the next run must sweep the killed run's temporary files and leave every other file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "host/HostTestUtil.h"
#include "host/posix/HostProcess.h"
#include "http/TestServer.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

constexpr int kCallbookRows = 55000;
// Files in the download folder that the module did not make; no sweep may touch them.
const std::vector<std::string> kForeign = {"~ArForeign.tmp", "~Db00001.tmp", "~Lg00002.tmp"};

struct TKillPoint {
  std::string Name;
  std::vector<std::string> Args;  // --kill-at and the like
  std::optional<microseconds> After;
  bool Internet = false;
};

// The fields of the newest history line: RUN, KIND, STARTED, ENDED, RESULT, ...
std::vector<std::string> NewestRun(const std::string& history) {
  std::istringstream in(history);
  std::string header, line;
  if (!std::getline(in, header) || header.rfind("RUN\t", 0) != 0 || !std::getline(in, line)) return {};
  std::vector<std::string> f;
  std::istringstream cells(line);
  for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
  return f;
}

class KillAtAnyMoment : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FMaster = new TTempDir;
    const fs::path m = FMaster->Path();
    WriteCallbookTsv(fs::path(ZORVIK_FIXTURES) / "packages/medium.tsv", m / "callbook.tsv", kCallbookRows);
    fs::create_directory(m / "data");
    THostProcessResult r = RunHostProcess({"--data", (m / "data").string(), "callbook", "import",
                                           (m / "callbook.tsv").string()}, m);
    ASSERT_EQ(r.Code, 0) << r.Err;
    FBefore = new std::string(RunHostProcess({"--data", (m / "data").string(), "callbook", "export"}, m).Out);
    fs::copy_file(fs::path(ZORVIK_FIXTURES) / "packages/medium.zip", m / "package.zip");
    WriteFile(m / "notzip.zip", "this is no archive\n");
  }
  static void TearDownTestSuite() {
    delete FBefore;
    delete FMaster;
  }

  // A data folder holding a copy of the master callbook, and the foreign files.
  fs::path FreshData(const std::string& name) {
    const fs::path d = FWork.Path() / name;
    fs::create_directories(d / "Download");
    for (const auto& e : fs::directory_iterator(FMaster->Path() / "data"))
      if (e.path().filename().string().rfind("callbook.db", 0) == 0) fs::copy_file(e.path(), d / e.path().filename());
    for (const std::string& f : kForeign) WriteFile(d / "Download" / f, "not the module's\n");
    return d;
  }

  std::vector<std::string> UpdateArgs(const fs::path& d, bool internet) {
    std::vector<std::string> a{"--data", d.string(), "--commit-every", "100", "update"};
    if (internet) {
      FServer.Queue({Send("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                          std::to_string(FPackage.size()) + "\r\nConnection: close\r\n\r\n" + FPackage),
                     Close()});
      a.insert(a.end(), {"--internet", "http://127.0.0.1:" + FServer.PortText() + "/DB.zip"});
    } else {
      a.insert(a.end(), {"--local", (FMaster->Path() / "package.zip").string()});
    }
    return a;
  }

  THostProcessResult Host(const fs::path& d, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", d.string()});
    return RunHostProcess(args, FWork.Path());
  }

  // How long a whole run takes here.
  microseconds CleanRun(bool internet) {
    const fs::path d = FreshData(internet ? "clean-internet" : "clean-local");
    const auto start = std::chrono::steady_clock::now();
    THostProcessResult r = RunHostProcess(UpdateArgs(d, internet), FWork.Path());
    const auto took = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Statements sent:  4,150"), std::string::npos) << r.Out;
    return took;
  }

  // Kills a run at each point and checks what it left; returns the points tried.
  int TryPoints(const std::vector<TKillPoint>& points) {
    int tried = 0, interrupted = 0, ended = 0, leftovers = 0;
    for (const TKillPoint& p : points) {
      SCOPED_TRACE("kill point " + p.Name);
      ++tried;
      const fs::path d = FreshData("run" + std::to_string(FSerial++));
      std::vector<std::string> args = UpdateArgs(d, p.Internet);
      args.insert(args.begin(), p.Args.begin(), p.Args.end());
      THostProcessResult run = RunHostProcess(args, FWork.Path(), p.After);
      if (!run.Killed) {
        // The run ended before the moment came: it must have succeeded.
        EXPECT_EQ(run.Code, 0) << run.Out << run.Err;
        ++ended;
      }
      EXPECT_EQ(IntegrityCheck(d / "callbook.db"), "ok");
      THostProcessResult check = Host(d, {"journal", "check"});
      EXPECT_EQ(check.Code, 0) << check.Out << check.Err;

      const std::vector<std::string> newest = NewestRun(Host(d, {"history"}).Out);
      if (newest.empty()) {
        // Killed before the run was recorded: nothing may have changed.
        EXPECT_TRUE(run.Killed);
      } else {
        if (newest.size() < 5) {
          ADD_FAILURE() << "history gave too few fields";
          continue;
        }
        if (run.Killed && newest[4] == "interrupted") ++interrupted;
        if (run.Killed)
          EXPECT_TRUE(newest[4] == "interrupted" || (newest[4] == "succeeded" && newest[3] != "-")) << newest[4];
        else
          EXPECT_EQ(newest[4], "succeeded");
        THostProcessResult undo = Host(d, {"undo", newest[0]});
        EXPECT_EQ(undo.Code, 0) << undo.Out << undo.Err;
        EXPECT_EQ(undo.Out.find("left alone"), std::string::npos) << undo.Out;
      }
      EXPECT_TRUE(Host(d, {"callbook", "export"}).Out == *FBefore) << "the callbook is not as it was before the run";

      // The next run sweeps what the killed one left, and nothing else.
      const fs::path downloads = d / "Download";
      std::vector<std::string> left;
      for (const char* prefix : {"~Ar", "~Db", "~Lg"})
        for (const std::string& f : FilesStartingWith(downloads, prefix))
          if (std::find(kForeign.begin(), kForeign.end(), f) == kForeign.end()) left.push_back(f);
      if (!left.empty()) ++leftovers;
      THostProcessResult next = Host(d, {"update", "--local", (FMaster->Path() / "notzip.zip").string()});
      EXPECT_NE(next.Err.find("Resource open error"), std::string::npos) << next.Err;
      std::vector<std::string> after;
      for (const char* prefix : {"~Ar", "~Db", "~Lg"})
        for (const std::string& f : FilesStartingWith(downloads, prefix)) after.push_back(f);
      std::vector<std::string> foreign = kForeign;
      std::sort(foreign.begin(), foreign.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, foreign) << "the next run left the killed run's files, or removed files not its own";
      for (const std::string& f : kForeign) EXPECT_EQ(ReadFile(downloads / f), "not the module's\n") << f;
      EXPECT_EQ(Host(d, {"journal", "check"}).Code, 0);
      fs::remove_all(d);
    }
    std::cout << "[          ] " << tried << " kill points: " << interrupted << " left an interrupted run, " << ended
              << " came after the run had ended, " << leftovers << " left temporary files that the next run swept\n";
    EXPECT_GT(interrupted, tried / 2) << "too few kills fell inside the run";
    return tried;
  }

  static inline TTempDir* FMaster = nullptr;
  static inline std::string* FBefore = nullptr;
  TTempDir FWork;
  TTestServer FServer;
  std::string FPackage = ReadFile(FMaster->Path() / "package.zip");
  int FSerial = 0;
};

// Spread lengths of time over a run that took total.
std::vector<TKillPoint> Timed(microseconds total, bool internet, std::initializer_list<double> fractions) {
  std::vector<TKillPoint> points;
  for (double f : fractions) {
    const auto at = microseconds(static_cast<std::int64_t>(static_cast<double>(total.count()) * f));
    points.push_back({"after " + std::to_string(at.count() / 1000) + " ms", {}, at, internet});
  }
  return points;
}

std::vector<TKillPoint> At(std::initializer_list<const char*> calls, bool internet) {
  std::vector<TKillPoint> points;
  for (const char* c : calls) points.push_back({c, {"--kill-at", c}, std::nullopt, internet});
  return points;
}

TEST_F(KillAtAnyMoment, LocalPackage) {
  // From the first host call to the last: the download folder asked for, the package
  // opened and extracted, the walk and its statements, the commits (the first records
  // the run, later ones hold changes and their records), the end of the walk and the
  // run's report.
  std::vector<TKillPoint> points =
      At({"GetValue:1", "CreateQuery:1", "OpenQuery:1", "First:1", "ExecSQL:1", "ExecSQL:700", "ExecSQL:2500",
          "Next:30000", "Next:54000", "Commit:1", "Commit:2", "Commit:4", "Commit:8", "CloseQuery:1", "AddToLog:1",
          "SetValue:1"},
         false);
  for (TKillPoint& p : Timed(CleanRun(false), false, {0.03, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 0.99}))
    points.push_back(p);
  const int tried = TryPoints(points);
  std::cout << "[          ] local package: " << tried << " kill points tried\n";
}

TEST_F(KillAtAnyMoment, DownloadedPackage) {
  // The temporary archive is there from the start of the run to its end.
  std::vector<TKillPoint> points = At({"GetValue:1", "CreateQuery:1", "ExecSQL:1500", "Commit:3"}, true);
  for (TKillPoint& p : Timed(CleanRun(true), true, {0.02, 0.1, 0.25, 0.5, 0.8})) points.push_back(p);
  const int tried = TryPoints(points);
  std::cout << "[          ] downloaded package: " << tried << " kill points tried\n";
}

}  // namespace
