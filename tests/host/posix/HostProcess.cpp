/*
 * Helpers for tests that run the host as a separate process. One spawns the host binary with stdin
 * from /dev/null and stdout and stderr sent to files, optionally kills it after a delay, and
 * blocks until it ends. Others write a callbook TSV derived from a package TSV, run SQLite's
 * integrity check on a database, and list a folder's files by name prefix. The helpers share no
 * state.
 */
#include "host/posix/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "host/HostTestUtil.h"

// The parent's environment, passed on unchanged to the spawned host.
extern char** environ;

namespace fs = std::filesystem;

THostProcessResult RunHostProcess(const std::vector<std::string>& args, const fs::path& scratch,
                                  std::optional<std::chrono::microseconds> killAfter) {
  const std::string program = ZORVIK_BIN_DIR "/zorvik-host";
  const std::string out = (scratch / "host.out").string(), err = (scratch / "host.err").string();
  // argv holds pointers into the strings of all, so all must stay unchanged until posix_spawn has
  // returned. argv[0] is the program path and a null pointer ends the list.
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // No input is given, so the child cannot wait for it. Output files are truncated, so each run's
  // text stands alone.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than setting errno; nonzero means no child exists.
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  // The child is not reaped until waitpid below, so its pid cannot be reused and the signal can
  // only reach this child, even if it has already exited.
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  // waitpid is retried until it reports the child, for example after an interrupted wait.
  while (waitpid(pid, &status, 0) < 0) {
  }
  THostProcessResult r;
  // Killed is true only for death by SIGKILL. Code is -1 whenever the process did not exit
  // normally.
  r.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFile(out);
  r.Err = ReadFile(err);
  return r;
}

// Writes a header and then up to rows lines taken from the package. Row n % 3 == 0 gets name \N
// and grid empty; 1 cuts QTH to two characters and sets state and QSL via to \N; 2 is kept. The
// last column alternates as n % 2, so row 4 has its QTH cut and ends in 0.
void WriteCallbookTsv(const fs::path& packageTsv, const fs::path& out, int rows) {
  std::ifstream in(packageTsv);
  if (!in) throw std::runtime_error("cannot read " + packageTsv.string());
  std::ofstream tsv(out, std::ios::binary);
  tsv << "OMCALL\tOMNAME\tOMQTH\tGRIDSQUARE\tSTATE\tQSLMANAGER\tUse_BUREAU\n";
  int n = 0;
  for (std::string line; std::getline(in, line) && n < rows; ++n) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    // Pads short lines with empty cells and drops extra ones, so indexes 0..5 below are always
    // valid.
    f.resize(6);
    // Every third row keeps its values; the others lose some or have them cut short.
    switch (n % 3) {
      case 0:
        f[1] = "\\N", f[3] = "";
        break;
      case 1:
        f[2] = f[2].substr(0, 2), f[4] = "\\N", f[5] = "\\N";
        break;
      default:
        break;
    }
    tsv << f[0] << '\t' << f[1] << '\t' << f[2] << '\t' << f[3] << '\t' << f[4] << '\t' << f[5] << '\t'
        << (n % 2) << '\n';
  }
  // If the package runs out first, filler rows continue from the current n. For example, 10
  // package lines and rows = 12 give QF10 and QF11.
  for (; n < rows; ++n) tsv << "QF" << n << "\tFiller " << n << "\tNowhere\t\\N\tXX\t\\N\t0\n";
}

std::string IntegrityCheck(const fs::path& db) {
  sqlite3* raw = nullptr;
  // Without a create flag, a missing file fails to open instead of being created empty.
  const int rc = sqlite3_open_v2(db.string().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // The handle is closed even when opening failed, since SQLite can return a handle together with
  // an error. A null handle means SQLite could not allocate one.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(raw, sqlite3_close);
  if (rc != SQLITE_OK) return "cannot open: " + std::string(raw ? sqlite3_errmsg(raw) : "out of memory");
  std::string result;
  auto collect = [](void* out, int n, char** values, char**) {
    auto& text = *static_cast<std::string*>(out);
    // Each returned value goes on its own line, and a null value is written as "NULL". A healthy
    // database yields the single line "ok".
    for (int i = 0; i < n; ++i) text += (text.empty() ? "" : "\n") + std::string(values[i] ? values[i] : "NULL");
    return 0;
  };
  char* err = nullptr;
  if (sqlite3_exec(raw, "PRAGMA integrity_check", collect, &result, &err) != SQLITE_OK) {
    result = "integrity_check failed: " + std::string(err ? err : "?");
    // The error text is owned by SQLite and is released with sqlite3_free.
    sqlite3_free(err);
  }
  return result;
}

std::vector<std::string> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code overload makes a missing or unreadable folder give an empty list instead of
  // throwing.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // A match at position 0 only, so this is a starts-with test. The names are then sorted so
    // callers can compare lists directly.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
