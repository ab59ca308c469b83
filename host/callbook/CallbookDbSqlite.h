// The SQLite callbook's own state, shared by the files that implement it (the store and
// its journal). Only those files include this header.
#pragma once

// SQLite reports rows about to change only with its pre-update hook declared.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK
#endif
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/callbook/CallbookDb.h"

struct TSqliteStatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TSqliteStatement = std::unique_ptr<sqlite3_stmt, TSqliteStatementCloser>;

struct TSqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// How the statements of the moment are kept.
enum class TRecording {
  None,     // applied, committed now and then, not journaled
  Journal,  // applied, and every changed value journaled in the same transaction
  Preview,  // applied inside one transaction that is rolled back at the end
};

struct TCallbookDb::TStore {
  explicit TStore(const UString& path);
  ~TStore();
  [[noreturn]] void Fail(const char* what) const;
  void Run(const char* sql);
  void Run(const std::string& sql) { Run(sql.c_str()); }
  TSqliteStatement Prepare(const std::string& sql);
  void Step(sqlite3_stmt* s, const char* what);
  // Opens a transaction when none is open.
  void Begin();
  void Commit();
  void Rollback();
  // Whether the database holds the journal's tables.
  bool HasJournal();
  // Adds the journal's newer columns to a journal written without them.
  void UpgradeJournal();
  // Reads which of the callbook's columns keep bound text and whole numbers as bound.
  void ReadAffinities();
  // Records every row the statements that follow change, until DropCapture. SQLite
  // reports each row before it changes it; its record goes to FChunk, and a journal run's
  // chunk is written to the journal when it is large and before every commit.
  void CreateCapture();
  void DropCapture();
  // Around every statement while recording: StartStatement marks where its records
  // begin and takes the columns the statement sets (a bit each, bit 0 OMCALL), the only
  // ones it can change; EndStatement keeps the records (ok) or forgets them (SQLite took
  // the statement back). EndStatement raises, after rolling back the open transaction so
  // that no change stays without its record, when a record could not be kept.
  // bound names the columns whose new values are in FBound, as SQLite stores them.
  void StartStatement(std::uint32_t columns = kAllColumns, std::uint32_t bound = 0);
  void EndStatement(bool ok);
  // Writes the journal run's chunk of records, in the open transaction.
  void WriteChunk();

  // ---- The callbook's digest ----
  // CALLBOOK_DIGEST holds the digest of the callbook as of the last commit, kept up to
  // date in the transactions that change the callbook, or NULL when a change was made
  // that the digest did not follow; a run starts from it instead of reading the whole
  // callbook.
  static constexpr std::uint32_t kAllColumns = (1u << kCallbookColumnCount) - 1;
  // The digest of the rows after the given rowid (all rows: 0), read from the callbook;
  // visit sees every row's cells on the way.
  std::uint64_t ReadDigest(std::int64_t afterRow = 0,
                           const std::function<void(std::int64_t row, sqlite3_stmt* s)>& visit = nullptr);
  // The digest CALLBOOK_DIGEST holds; nothing when it holds none or is not there.
  std::optional<std::uint64_t> StoredDigest();
  // Stores the digest (nothing: unknown), making CALLBOOK_DIGEST when needed.
  void StoreDigest(std::optional<std::uint64_t> digest);
  // Marks the stored digest unknown, once a transaction, when an update the journal does
  // not follow changed rows.
  void ForgetDigest();
  // Adds the open transaction's changes to the stored digest, if it is known.
  void WriteDigest();

  const UString& FPath;
  std::unique_ptr<sqlite3, TSqliteCloser> FDb;
  std::map<std::uint32_t, TSqliteStatement> FUpdates;  // by the shape of the SET list
  // Records of changed rows not yet written, and where the running statement's begin.
  std::string FChunk;
  // Room in which one record is put together before it joins the chunk.
  std::vector<char> FRecord;
  std::size_t FStatementMark = 0;
  std::int64_t FChunkRecords = 0, FStatementRecords = 0;
  bool FCaptureFailed = false;
  // Changed values per column: of the running statement, of the chunk, written in the
  // open transaction, and committed.
  // The second half counts the values that did not fill or lengthen their column.
  using TTally = std::array<std::int64_t, 2 * kCallbookColumnCount>;
  TTally FStatementCounts{}, FChunkCounts{}, FWrittenCounts{}, FCommittedCounts{};
  // The columns the running statement sets.
  std::uint32_t FStatementColumns = kAllColumns;
  // A value an update binds, kept for the record of the change: SQLite stores it as bound
  // when the column's declared type keeps it (FKeepsText, FKeepsInteger: a bit per
  // column), so the record need not ask SQLite for the row's new value.
  struct TBoundValue {
    int Type = SQLITE_NULL;  // SQLITE_TEXT (UTF-8 in Bytes) or SQLITE_INTEGER
    std::int64_t Int = 0;
    std::string Bytes;
  };
  std::array<TBoundValue, kCallbookColumnCount> FBound;
  std::uint32_t FKeepsText = 0, FKeepsInteger = 0;
  // The columns of the running statement whose new values FBound holds.
  std::uint32_t FStatementBound = 0;
  // What the running statement, and the statements kept in the open transaction, moved
  // the callbook's digest by (journal runs), modulo 2^64.
  std::uint64_t FStatementDigest = 0, FTransactionDigest = 0;
  // The open transaction has marked the stored digest unknown.
  bool FDigestForgotten = false;
  bool FUtf8 = true;  // the database holds its text in UTF-8
  TSqliteStatement FBegin, FCommit;
  bool FInTransaction = false;
  std::chrono::steady_clock::time_point FTransactionStart;
  TRecording FRecording = TRecording::None;
  std::function<void()> FBeforeCommit;
  std::chrono::milliseconds FCommitInterval{};  // how old a transaction may grow
  std::int64_t FRun = 0;  // the journal run being recorded
};
