// The callbook in an SQLite database with WAL journaling.
#include "host/callbook/CallbookDbSqlite.h"
#include "host/HostFaults.h"
#include "platform/Kernel.h"

namespace {
// A run's statements update rows all over the file, so every commit writes nearly every
// page of the table to the log again, and the log is copied back soon after; committing
// each half second made that writing most of a run's system time. Five seconds still
// bound what a crash can lose.
constexpr auto kCommitInterval = std::chrono::seconds(5);
// Page cache of the connection, in KiB. A run walks the callbook in OMCALL order, which
// is not the order of the rows in the file, and updates rows all over it; with the
// default 2 MB every step and every update reads its page from the file again.
constexpr int kCacheKiB = 256 * 1024;
constexpr const char* kSelectColumns = "SELECT OMCALL,OMNAME,OMQTH,GRIDSQUARE,STATE,QSLMANAGER,Use_BUREAU FROM CALLBOOK";
}  // namespace

struct TCallbookDb::TCursor::TState {
  TSqliteStatement Stmt;
};

const char16_t* const TCallbookDb::FileName = u"callbook.db";

TCallbookDb::TCallbookDb(UStringView path) : FPath(path), FStore(std::make_unique<TStore>(FPath)) {}

TCallbookDb::~TCallbookDb() = default;

void TCallbookDb::Commit() { FStore->Commit(); }

void TCallbookDb::SetCommitInterval(std::chrono::milliseconds interval) { FStore->FCommitInterval = interval; }

void TCallbookDb::SetCommitHook(std::function<void()> hook) { FStore->FBeforeCommit = std::move(hook); }

TCallbookDb::TStore::TStore(const UString& path) : FPath(path), FCommitInterval(kCommitInterval) {
  // The host keeps no memory statistics; keeping them takes a lock on every allocation.
  // This must come before SQLite's first use, and later calls change nothing.
  static const int noStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)noStatistics;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(NativePath(FPath).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  FDb.reset(raw);
  if (rc != SQLITE_OK) Fail("cannot open");
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  Run("PRAGMA journal_mode=WAL");
  Run("PRAGMA synchronous=NORMAL");
  Run(("PRAGMA cache_size=-" + std::to_string(kCacheKiB)).c_str());
  // A run's transactions touch pages all over the file, so each one is nearly as large
  // as the table; checkpointing after every one would copy the table each half second.
  // The log may grow to this many pages before it is copied back and restarted.
  Run("PRAGMA wal_autocheckpoint=16384");
  // Once copied back, the log file is cut down to this size again.
  Run("PRAGMA journal_size_limit=67108864");
  Run("CREATE TABLE IF NOT EXISTS CALLBOOK (OMCALL TEXT, OMNAME TEXT, OMQTH TEXT, GRIDSQUARE TEXT, STATE TEXT, "
      "QSLMANAGER TEXT, Use_BUREAU INTEGER CHECK (Use_BUREAU IN (0, 1)))");
  Run("CREATE INDEX IF NOT EXISTS CALLBOOK_OMCALL ON CALLBOOK (OMCALL)");
  // A file that already held another CALLBOOK table is refused here, not on first use.
  Prepare(std::string(kSelectColumns) + " LIMIT 0");
  if (HasJournal()) UpgradeJournal();
  TSqliteStatement encoding = Prepare("PRAGMA encoding");
  if (sqlite3_step(encoding.get()) != SQLITE_ROW) Fail("cannot read the text encoding");
  const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(encoding.get(), 0));
  FUtf8 = std::string_view(name ? name : "") == "UTF-8";
  ReadAffinities();
  FBegin = Prepare("BEGIN");
  FCommit = Prepare("COMMIT");
}

TCallbookDb::TStore::~TStore() {
  try {
    if (FRecording == TRecording::Preview) Rollback();
    Commit();
  } catch (...) {
  }
  FUpdates.clear();
  FBegin.reset();
  FCommit.reset();
}

void TCallbookDb::TStore::Fail(const char* what) const {
  const char* msg = FDb ? sqlite3_errmsg(FDb.get()) : "out of memory";
  throw EHostError(E_FAIL, U(std::string("Callbook ") + UStringToUtf8(FPath) + ": " + what + ": " + msg));
}

void TCallbookDb::TStore::Run(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(FDb.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "failed";
    sqlite3_free(err);
    throw EHostError(E_FAIL, U("Callbook " + UStringToUtf8(FPath) + ": " + msg));
  }
}

TSqliteStatement TCallbookDb::TStore::Prepare(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(FDb.get(), sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT, &s,
                         nullptr) != SQLITE_OK)
    Fail("cannot prepare a statement");
  return TSqliteStatement(s);
}

namespace {

// How SQLite converts a value stored in a column of the declared type: 'I'nteger, 'T'ext,
// 'B'lob (not at all), 'R'eal or 'N'umeric, by the first rule that matches.
char Affinity(std::string type) {
  for (char& ch : type) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  if (has("INT")) return 'I';
  if (has("CHAR") || has("CLOB") || has("TEXT")) return 'T';
  if (has("BLOB") || type.empty()) return 'B';
  if (has("REAL") || has("FLOA") || has("DOUB")) return 'R';
  return 'N';
}

}  // namespace

void TCallbookDb::TStore::ReadAffinities() {
  FKeepsText = FKeepsInteger = 0;
  TSqliteStatement info = Prepare("SELECT name,type,pk FROM pragma_table_info('CALLBOOK')");
  for (int rc; (rc = sqlite3_step(info.get())) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW) Fail("cannot read the callbook's columns");
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
    const std::optional<int> column = FindCallbookColumn(Utf8ToUString(name ? name : ""));
    // A key column may stand for the rowid; its values are never taken as bound.
    if (!column || sqlite3_column_int(info.get(), 2) != 0) continue;
    const char affinity = Affinity(type ? type : "");
    const std::uint32_t bit = 1u << *column;
    if (affinity == 'T' || affinity == 'B') FKeepsText |= bit;
    if (affinity == 'I' || affinity == 'N' || affinity == 'B') FKeepsInteger |= bit;
  }
}

void TCallbookDb::TStore::Step(sqlite3_stmt* s, const char* what) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what);
}

void TCallbookDb::TStore::Begin() {
  if (FInTransaction) return;
  Step(FBegin.get(), "cannot begin a transaction");
  FInTransaction = true;
  FTransactionDigest = 0;
  FDigestForgotten = false;
  FTransactionStart = std::chrono::steady_clock::now();
}

void TCallbookDb::TStore::Commit() {
  // A preview's transaction ends only in its rollback.
  if (!FInTransaction || FRecording == TRecording::Preview) return;
  try {
    // A journal run's records, and the digest, go with the changes they describe.
    if (FRecording == TRecording::Journal) {
      WriteChunk();
      WriteDigest();
    }
    if (FBeforeCommit) FBeforeCommit();
    Step(FCommit.get(), "cannot commit");
  } catch (...) {
    // A full disk, say: the changes and their records go back together, and the callbook
    // stays as it was at the last commit.
    Rollback();
    throw;
  }
  FInTransaction = false;
  for (std::size_t c = 0; c < FWrittenCounts.size(); ++c) FCommittedCounts[c] += FWrittenCounts[c];
  FWrittenCounts = {};
  FTransactionDigest = 0;
  FDigestForgotten = false;
}

void TCallbookDb::TStore::Rollback() {
  FChunk.clear();
  FChunkRecords = 0;
  FChunkCounts = FWrittenCounts = {};
  FTransactionDigest = 0;
  FDigestForgotten = false;
  if (!FInTransaction) return;
  FInTransaction = false;
  if (sqlite3_exec(FDb.get(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK && sqlite3_get_autocommit(FDb.get()) == 0)
    Fail("cannot roll back");
}

int TCallbookDb::Exec(const TCallbookUpdate& update) {
  TStore& st = *FStore;
  // The SET list's columns, three bits each; a column appears at most once.
  std::uint32_t shape = 0, columns = 0;
  for (int c : update.Columns) {
    shape = shape << 3 | static_cast<std::uint32_t>(c + 1);
    columns |= 1u << c;
  }
  auto it = st.FUpdates.find(shape);
  if (it == st.FUpdates.end()) {
    std::string sql = "UPDATE CALLBOOK SET ";
    for (std::size_t i = 0; i < update.Columns.size(); ++i) {
      if (i) sql += ',';
      sql += UStringToUtf8(CallbookColumnName(update.Columns[i])) + "=?" + std::to_string(i + 1);
    }
    sql += " WHERE OMCALL=?" + std::to_string(update.Columns.size() + 1);
    it = st.FUpdates.emplace(shape, st.Prepare(sql)).first;
  }
  sqlite3_stmt* s = it->second.get();
  // Text goes to a UTF-8 callbook in UTF-8, converted here, so that the value a change
  // records is the one SQLite stores.
  std::uint32_t bound = 0;
  for (std::size_t i = 0; i < update.Values.size(); ++i) {
    const TCallbookValue& v = update.Values[i];
    const int n = static_cast<int>(i) + 1;
    const auto c = static_cast<std::size_t>(update.Columns[i]);
    TStore::TBoundValue& b = st.FBound[c];
    if (v.IsBoolean) {
      sqlite3_bind_int(s, n, v.Boolean ? 1 : 0);
      b.Type = SQLITE_INTEGER;
      b.Int = v.Boolean ? 1 : 0;
      bound |= st.FKeepsInteger & (1u << c);
    } else if (st.FUtf8) {
      AssignUtf8(b.Bytes, v.Text);
      b.Type = SQLITE_TEXT;
      sqlite3_bind_text(s, n, b.Bytes.data(), static_cast<int>(b.Bytes.size()), SQLITE_STATIC);
      bound |= st.FKeepsText & (1u << c);
    } else {
      sqlite3_bind_text16(s, n, v.Text.data(), static_cast<int>(v.Text.size() * 2), SQLITE_STATIC);
    }
  }
  sqlite3_bind_text16(s, static_cast<int>(update.Values.size()) + 1, update.Call.data(),
                      static_cast<int>(update.Call.size() * 2), SQLITE_STATIC);

  st.Begin();
  const bool recording = st.FRecording != TRecording::None;
  if (recording) st.StartStatement(columns, bound);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (recording) st.EndStatement(rc == SQLITE_DONE);
  if (rc != SQLITE_DONE) st.Fail("cannot update");
  int changed = sqlite3_changes(st.FDb.get());
  // A change outside a journal run leaves the stored digest behind.
  if (!recording && changed > 0) st.ForgetDigest();
  if (st.FRecording != TRecording::Preview && std::chrono::steady_clock::now() - st.FTransactionStart >= st.FCommitInterval)
    st.Commit();
  return changed;
}

void TCallbookDb::Insert(const std::function<bool(TCallbookRow& row)>& next) {
  TStore& st = *FStore;
  if (st.FRecording != TRecording::None)
    throw EHostError(E_FAIL, u"Callbook " + FPath + u": rows cannot be added while a run is open.");
  st.Commit();
  TSqliteStatement ins = st.Prepare(
      "INSERT INTO CALLBOOK (OMCALL,OMNAME,OMQTH,GRIDSQUARE,STATE,QSLMANAGER,Use_BUREAU) VALUES (?1,?2,?3,?4,?5,?6,?7)");
  st.Run("BEGIN");
  try {
    // The digest follows the rows added when it is known: kept up to date, or that of an
    // empty callbook. The new rows come after the last rowid, unless it is the largest
    // possible, when SQLite picks free rowids anywhere.
    std::optional<std::uint64_t> digest = st.StoredDigest();
    TSqliteStatement last = st.Prepare("SELECT MAX(rowid) FROM CALLBOOK");
    if (sqlite3_step(last.get()) != SQLITE_ROW) st.Fail("cannot read the callbook");
    const bool empty = sqlite3_column_type(last.get(), 0) == SQLITE_NULL;
    const std::int64_t lastRow = sqlite3_column_int64(last.get(), 0);
    last.reset();
    if (empty) digest = 0;
    TCallbookRow row;
    while (next(row)) {
      for (int c = 0; c < kCallbookColumnCount; ++c) {
        const auto& v = row[c];
        if (!v)
          sqlite3_bind_null(ins.get(), c + 1);
        else if (IsBooleanColumn(c))
          sqlite3_bind_int(ins.get(), c + 1, *v == u"1" ? 1 : 0);
        else
          sqlite3_bind_text16(ins.get(), c + 1, v->data(), static_cast<int>(v->size() * 2), SQLITE_STATIC);
      }
      st.Step(ins.get(), "cannot insert a row");
    }
    if (digest) st.StoreDigest(lastRow == INT64_MAX ? std::nullopt : std::optional(*digest + st.ReadDigest(lastRow)));
    st.Run("COMMIT");
  } catch (...) {
    sqlite3_exec(st.FDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// ---- TCursor ----

TCallbookDb::TCursor::TCursor(TCallbookDb& db, const TCallbookSelect& select)
    : FDb(db), FSelect(select), FState(std::make_unique<TState>()) {
  std::string sql = kSelectColumns;
  if (FSelect.Call) sql += " WHERE OMCALL=?1";
  sql += FSelect.OrderByCall ? " ORDER BY OMCALL" : " ORDER BY rowid";
  FState->Stmt = FDb.FStore->Prepare(sql);
  if (FSelect.Call)
    sqlite3_bind_text16(FState->Stmt.get(), 1, FSelect.Call->data(), static_cast<int>(FSelect.Call->size() * 2),
                        SQLITE_STATIC);
  First();
}

TCallbookDb::TCursor::~TCursor() = default;

void TCallbookDb::TCursor::First() {
  sqlite3_reset(FState->Stmt.get());
  FOnRow = false;
  Next();
}

void TCallbookDb::TCursor::Next() {
  int rc = sqlite3_step(FState->Stmt.get());
  FOnRow = rc == SQLITE_ROW;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_reset(FState->Stmt.get());
    FDb.FStore->Fail("cannot read the callbook");
  }
}

std::int64_t TCallbookDb::TCursor::Count() {
  if (!FCount) {
    TSqliteStatement c = FDb.FStore->Prepare(FSelect.Call ? "SELECT COUNT(*) FROM CALLBOOK WHERE OMCALL=?1"
                                               : "SELECT COUNT(*) FROM CALLBOOK");
    if (FSelect.Call)
      sqlite3_bind_text16(c.get(), 1, FSelect.Call->data(), static_cast<int>(FSelect.Call->size() * 2),
                          SQLITE_STATIC);
    if (sqlite3_step(c.get()) != SQLITE_ROW) FDb.FStore->Fail("cannot count the rows");
    FCount = sqlite3_column_int64(c.get(), 0);
  }
  return *FCount;
}

bool TCallbookDb::TCursor::IsNull(int column) const {
  return !FOnRow || sqlite3_column_type(FState->Stmt.get(), column) == SQLITE_NULL;
}

UStringView TCallbookDb::TCursor::Text(int column) const {
  if (!FOnRow) return {};
  auto* p = static_cast<const char16_t*>(sqlite3_column_text16(FState->Stmt.get(), column));
  int bytes = sqlite3_column_bytes16(FState->Stmt.get(), column);
  return p ? UStringView(p, static_cast<std::size_t>(bytes) / 2) : UStringView();
}

std::string_view TCallbookDb::TCursor::Utf8(int column) const {
  if (!FOnRow) return {};
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FState->Stmt.get(), column));
  int bytes = sqlite3_column_bytes(FState->Stmt.get(), column);
  return p ? std::string_view(p, static_cast<std::size_t>(bytes)) : std::string_view();
}
