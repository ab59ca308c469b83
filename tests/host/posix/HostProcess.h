// The real zorvik-host program as a child process, for tests that stop it from outside
// or give it a file system of its own; and what those tests check afterwards.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct THostProcessResult {
  bool Killed = false;  // ended by SIGKILL
  int Code = -1;        // the exit code when it exited
  std::string Out, Err;
};

// Runs zorvik-host with args, its output in files under scratch; with killAfter, sends
// SIGKILL once that much time has passed (if it still runs).
THostProcessResult RunHostProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                  std::optional<std::chrono::microseconds> killAfter = std::nullopt);

// A callbook TSV of rows rows: every row of the package's TSV (CALL, Name, QTH, Grid,
// State, Manager) with values left out or cut short so that a run has work, then rows
// with callsigns the package lacks.
void WriteCallbookTsv(const std::filesystem::path& packageTsv, const std::filesystem::path& out, int rows);

// PRAGMA integrity_check of the database, "ok" when sound; the error when it cannot be
// opened.
std::string IntegrityCheck(const std::filesystem::path& db);

// The file names in folder that start with prefix.
std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix);
