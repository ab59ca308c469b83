#include "tests/jet/oracle/MdbOracle.h"

#include <mdbtools.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>

#include "jet/JetValueText.h"
#include "platform/Locale.h"
#include "tests/jet/oracle/MdbScan.h"

namespace {

struct MdbCloser {
  void operator()(MdbHandle* mdb) const noexcept { mdb_close(mdb); }
};
struct TableDefFreer {
  void operator()(MdbTableDef* table) const noexcept { mdb_free_tabledef(table); }
};
struct GFreer {
  void operator()(void* p) const noexcept { g_free(p); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TableDefPtr = std::unique_ptr<MdbTableDef, TableDefFreer>;
using GText = std::unique_ptr<char, GFreer>;

// Row-offset flags in a data page's row table.
constexpr int kRowDeleted = 0x4000;
constexpr int kRowOverflow = 0x8000;
constexpr int kRowOffsetMask = 0x1FFF;

template <typename T>
T ReadLE(const unsigned char* p) {
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = sizeof v; i-- > 0;) v = decltype(v)((v << 8) | p[i]);
  return T(v);
}

void AppendUtf8(TJetText& out, const char* s) {
  if (!s) return;
  const UString text = Utf8ToUString(s);
  out.insert(out.end(), text.begin(), text.end());
}

MdbPtr OpenMdb(const std::string& path) {
  MdbPtr mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!mdb) throw EMdbRefused("libmdb cannot open " + path);
  return mdb;
}

}  // namespace

struct TMdbScan::TState {
  MdbPtr Mdb;
  MdbCatalogEntry Entry{};  // libmdb's table definition points at it
  TableDefPtr Table;
  std::vector<MdbColumn*> Columns;
  std::vector<char> LongValue;  // libmdb's buffer for long values
};

TMdbScan::TMdbScan(const std::string& path, const std::string& table, std::uint32_t page, bool libmdbText)
    : FPath(path), FTable(table), FState(new TState), FLibmdbText(libmdbText) {
  FState->Mdb = OpenMdb(path);
  Init(page);
}

TMdbScan::~TMdbScan() = default;

std::vector<std::pair<std::string, std::uint32_t>> TMdbScan::Tables(const std::string& path, int* version) {
  MdbPtr mdb = OpenMdb(path);
  if (version) *version = mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
  GPtrArray* catalog = mdb_read_catalog(mdb.get(), MDB_TABLE);
  if (!catalog) throw EMdbRefused("libmdb cannot read the catalog of " + path);
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (unsigned i = 0; i < catalog->len; ++i) {
    const auto* e = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (e->object_type == MDB_TABLE) out.emplace_back(e->object_name, std::uint32_t(e->table_pg));
  }
  return out;
}

void TMdbScan::Init(std::uint32_t page) {
  MdbHandle* mdb = FState->Mdb.get();
  FJet4 = mdb->f->jet_version != MDB_VER_JET3;
  FState->Entry.mdb = mdb;
  FState->Entry.object_type = MDB_TABLE;
  FState->Entry.table_pg = page;
  std::strncpy(FState->Entry.object_name, FTable.c_str(), MDB_MAX_OBJ_NAME);
  FState->Table.reset(mdb_read_table(&FState->Entry));
  // Scanning a table whose page map libmdb could not find crashes libmdb.
  MdbTableDef* t = FState->Table.get();
  if (!t || !t->usage_map || t->map_sz == 0) Fail("its definition cannot be read");
  if (!mdb_read_columns(t) || t->num_cols == 0 || t->num_cols > MDB_MAX_COLS ||
      t->columns->len != t->num_cols)
    Fail("its columns cannot be read");
  for (unsigned i = 0; i < t->num_cols; ++i) {
    auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    FState->Columns.push_back(c);
    FColumns.push_back(Utf8ToUString(c->name));
    FTypes.push_back(c->col_type);
  }
  FState->LongValue.assign(MDB_BIND_SIZE * 2, 0);
}

void TMdbScan::Fail(const std::string& what) const {
  throw EMdbRefused("libmdb: " + FPath + ": table " + FTable + ": " + what);
}

std::uint32_t TMdbScan::RecordedRows() const { return FState->Table->num_rows; }

void TMdbScan::ReadRows(TSink& sink) {
  MdbHandle* mdb = FState->Mdb.get();
  MdbTableDef* table = FState->Table.get();
  const unsigned numCols = unsigned(FState->Columns.size());
  const std::size_t pageSize = std::size_t(mdb->fmt->pg_size);
  std::vector<MdbField> fields(MDB_MAX_COLS);
  std::vector<MdbField> byColumn(numCols);
  std::uint64_t seen = 0;

  mdb_rewind_table(table);
  while (mdb_read_next_dpg(table)) {
    const unsigned rows = unsigned(mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset));
    for (unsigned r = 0; r < rows; ++r) {
      int start = 0;
      std::size_t len = 0;
      if (mdb_find_row(mdb, int(r), &start, &len) == -1 || len == 0) continue;
      // Deleted rows are skipped; an overflow entry only points at the row's new place,
      // which the scan meets on that row's own page.
      if (start & (kRowDeleted | kRowOverflow)) continue;
      start &= kRowOffsetMask;
      const unsigned long pg = table->cur_phys_pg;
      if (mdb_crack_row(table, start, len, fields.data()) != int(numCols))
        Fail("row " + std::to_string(r) + " on page " + std::to_string(pg) + " cannot be read");
      for (unsigned f = 0; f < numCols; ++f) {
        const MdbField& field = fields[f];
        if (field.colnum < 0 || unsigned(field.colnum) >= numCols || field.start < 0 || field.siz < 0 ||
            std::size_t(field.start) + std::size_t(field.siz) > pageSize)
          Fail("row " + std::to_string(r) + " on page " + std::to_string(pg) + " has a bad field");
        byColumn[unsigned(field.colnum)] = field;
      }
      // A column the row does not have (added after the row was written) reads as NULL;
      // libmdb takes its null bit from past the row's null mask.
      const auto* row = static_cast<const unsigned char*>(mdb->pg_buf) + start;
      const unsigned rowColumns = FJet4 ? (len >= 2 ? unsigned(row[0] | (row[1] << 8)) : 0) : row[0];
      for (unsigned c = 0; c < numCols; ++c) {
        const MdbField& field = byColumn[c];
        const bool isNull = field.is_null || unsigned(FState->Columns[c]->col_num) >= rowColumns;
        sink.EndValue(c, !Convert(c, field.start, field.siz, isNull, sink.Out(c)));
      }
      sink.EndRow();
      if (++seen > table->num_rows) break;
    }
    if (seen > table->num_rows) break;
  }
  // A short read (a truncated file, a broken page chain) must not pass for the whole table.
  if (seen != table->num_rows)
    Fail("it should hold " + std::to_string(table->num_rows) + " rows, but " +
         (seen > table->num_rows ? std::string("more") : std::to_string(seen)) + " could be read");
}

void TMdbScan::ForEachRow(const std::function<void(const std::vector<TMdbValue>&)>& onRow) {
  struct TRowSink : TSink {
    const std::function<void(const std::vector<TMdbValue>&)>& OnRow;
    std::vector<TJetText> Text;
    std::vector<TMdbValue> Values;
    TRowSink(const std::function<void(const std::vector<TMdbValue>&)>& onRow, std::size_t columns)
        : OnRow(onRow), Text(columns), Values(columns) {}
    TJetText& Out(unsigned c) override { return Text[c]; }
    void EndValue(unsigned c, bool isNull) override { Values[c].Null = isNull; }
    void EndRow() override {
      for (std::size_t c = 0; c < Values.size(); ++c) Values[c].Text = UStringView(Text[c].data(), Text[c].size());
      OnRow(Values);
      for (auto& t : Text) t.clear();
    }
  } sink(onRow, FState->Columns.size());
  ReadRows(sink);
}

bool TMdbScan::Convert(unsigned c, int start, int size, bool isNull, TJetText& out) {
  MdbHandle* mdb = FState->Mdb.get();
  MdbColumn& col = *FState->Columns[c];
  const unsigned char* p = static_cast<const unsigned char*>(mdb->pg_buf) + start;
  const std::size_t n = std::size_t(size);
  // A Boolean's value is its bit in the null mask: set means True.
  if (col.col_type == MDB_BOOL) {
    AppendBoolean(out, !isNull);
    return true;
  }
  if (isNull) return false;
  switch (col.col_type) {
    case MDB_TEXT:
      if (FLibmdbText) {
        GText s(mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_TEXT, size));
        AppendUtf8(out, s.get());
      } else {
        // Damaged inputs and the benchmark only: decoded by the layer's rules on purpose.
        AppendJetText(out, p, n, FJet4);
      }
      return true;
    case MDB_MEMO:
      if (FLibmdbText) {
        GText s(mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_MEMO, size));
        AppendUtf8(out, s.get());
        return true;
      }
      [[fallthrough]];
    case MDB_OLE: {
      // libmdb reads the long value (inline, on one page or along a chain) into a buffer
      // that holds the field's 12-byte header on entry. A field of no bytes is an empty
      // value; one too short for its header is damaged.
      if (n == 0) return true;
      if (n < 12) Fail("a long value's field is shorter than its header");
      std::memcpy(FState->LongValue.data(), p, 12);
      col.bind_ptr = FState->LongValue.data();
      col.cur_value_start = start;
      col.cur_value_len = size;
      std::size_t size = 0;
      std::unique_ptr<void, GFreer> data(mdb_ole_read_full(mdb, &col, &size));
      col.bind_ptr = nullptr;
      const auto* bytes = static_cast<const unsigned char*>(data.get());
      if (!bytes) size = 0;
      // A long value's reference records its length; libmdb gives every byte of where the
      // value is kept instead (the field after an inline value's header, the whole row of
      // a value on one page). Where a damaged reference records fewer bytes than that, the
      // value is the recorded bytes and the rest is slack, so libmdb's bytes beyond the
      // recorded length are dropped (the bytes up to it are still compared).
      const std::size_t recorded = ReadLE<std::uint32_t>(p) & 0x3FFFFFFFu;
      if (size > recorded) size = recorded;
      if (col.col_type == MDB_MEMO) AppendJetText(out, bytes, size, FJet4);
      else AppendHex(out, bytes, size);
      return true;
    }
    case MDB_BYTE:
      if (n < 1) return false;
      AppendInt(out, p[0]);
      return true;
    case MDB_INT:
      if (n < 2) return false;
      AppendInt(out, ReadLE<std::int16_t>(p));
      return true;
    case MDB_LONGINT:
      if (n < 4) return false;
      AppendInt(out, ReadLE<std::int32_t>(p));
      return true;
    case MDB_DATETIME:
      if (n < 8) return false;
      AppendDate(out, std::bit_cast<double>(ReadLE<std::uint64_t>(p)));
      return true;
    case MDB_BINARY:
      AppendHex(out, p, n);
      return true;
    case MDB_NUMERIC: {
      if (n < 17) return false;
      GText s(mdb_numeric_to_string(mdb, start, col.col_scale, col.col_prec));
      AppendUtf8(out, s.get());
      return true;
    }
    case MDB_REPID: {
      if (n < 16) return false;
      // libmdb writes {8-4-4-16}, without the hyphen between the last two groups of the
      // usual {8-4-4-4-12} form; the bytes' order is libmdb's, the hyphen is put back.
      GText s(mdb_col_to_string(mdb, mdb->pg_buf, start, col.col_type, size));
      std::string text = s ? s.get() : "";
      if (text.size() == 37 && text[0] == '{' && text[9] == '-' && text[14] == '-' && text[19] == '-')
        text.insert(24, 1, '-');
      AppendUtf8(out, text.c_str());
      return true;
    }
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY: {
      if (n < (col.col_type == MDB_FLOAT ? 4u : 8u)) return false;
      GText s(mdb_col_to_string(mdb, mdb->pg_buf, start, col.col_type, size));
      AppendUtf8(out, s.get());
      return true;
    }
    default:
      // Other kinds (complex columns of later formats) read as NULL.
      return false;
  }
}

// --- whole files -----------------------------------------------------------------------------

TMdbDatabase ReadWithLibmdb(const std::string& path, bool libmdbText) {
  TMdbDatabase db;
  for (const auto& [name, page] : TMdbScan::Tables(path, &db.Version)) {
    TMdbTable& t = db.Tables.emplace_back();
    t.Name = Utf8ToUString(name);
    try {
      TMdbScan scan(path, name, page, libmdbText);
      t.Columns = scan.Columns();
      t.Types = scan.Types();
      scan.ForEachRow([&](const std::vector<TMdbValue>& values) {
        auto& row = t.Rows.emplace_back();
        for (const TMdbValue& v : values)
          row.push_back(v.Null ? std::nullopt : std::optional<UString>(UString(v.Text)));
      });
    } catch (const EMdbRefused& e) {
      t.Error = e.what();
      t.Columns.clear();
      t.Types.clear();
      t.Rows.clear();
    }
  }
  return db;
}

// --- in a child process --------------------------------------------------------------------

namespace {

// The child writes the database to a pipe in a plain length-prefixed form.
struct TWire {
  std::string Bytes;
  void U32(std::uint32_t v) { Bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void Str(const std::string& s) {
    U32(std::uint32_t(s.size()));
    Bytes += s;
  }
  void Str(UStringView s) {
    U32(std::uint32_t(s.size()));
    Bytes.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  }
};

struct TWireReader {
  const std::string& Bytes;
  std::size_t Pos = 0;
  std::uint32_t U32() {
    if (Bytes.size() - Pos < 4) throw EMdbRefused("libmdb child: short answer");
    std::uint32_t v;
    std::memcpy(&v, Bytes.data() + Pos, 4);
    Pos += 4;
    return v;
  }
  std::string Str() {
    const std::uint32_t n = U32();
    if (Bytes.size() - Pos < n) throw EMdbRefused("libmdb child: short answer");
    std::string s = Bytes.substr(Pos, n);
    Pos += n;
    return s;
  }
  UString UStr() {
    const std::uint32_t n = U32();
    if ((Bytes.size() - Pos) / 2 < n) throw EMdbRefused("libmdb child: short answer");
    UString s(n, u'\0');
    std::memcpy(s.data(), Bytes.data() + Pos, std::size_t(n) * 2);
    Pos += std::size_t(n) * 2;
    return s;
  }
};

constexpr std::uint32_t kRefused = 0xFFFFFFFFu;

}  // namespace

// Present when the program is built with a sanitizer.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// In the child: a crash must end it plainly, not run the parent's handlers, which would
// report it as the parent's own (a fuzzer saves the input as a finding).
void LeaveCrashHandlers(bool quiet) {
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGALRM, SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
    ::signal(sig, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  if (quiet) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::close(null);
    }
  }
}

std::string Encode(const TMdbDatabase& db) {
  TWire w;
  w.U32(std::uint32_t(db.Version));
  w.U32(std::uint32_t(db.Tables.size()));
  for (const TMdbTable& t : db.Tables) {
    w.Str(UStringView(t.Name));
    w.Str(t.Error);
    w.U32(std::uint32_t(t.Columns.size()));
    for (std::size_t c = 0; c < t.Columns.size(); ++c) {
      w.Str(UStringView(t.Columns[c]));
      w.U32(std::uint32_t(t.Types[c]));
    }
    w.U32(std::uint32_t(t.Rows.size()));
    for (const auto& row : t.Rows)
      for (const auto& v : row) {
        w.U32(v ? 1 : 0);
        if (v) w.Str(UStringView(*v));
      }
  }
  return w.Bytes;
}

TMdbDatabase Decode(const std::string& bytes) {
  TWireReader r{bytes};
  TMdbDatabase db;
  db.Version = int(r.U32());
  if (std::uint32_t(db.Version) == kRefused) throw EMdbRefused(r.Str());
  const std::uint32_t tables = r.U32();
  for (std::uint32_t i = 0; i < tables; ++i) {
    TMdbTable& t = db.Tables.emplace_back();
    t.Name = r.UStr();
    t.Error = r.Str();
    const std::uint32_t cols = r.U32();
    for (std::uint32_t c = 0; c < cols; ++c) {
      t.Columns.push_back(r.UStr());
      t.Types.push_back(int(r.U32()));
    }
    const std::uint32_t rows = r.U32();
    for (std::uint32_t k = 0; k < rows; ++k) {
      auto& row = t.Rows.emplace_back();
      for (std::uint32_t c = 0; c < cols; ++c)
        row.push_back(r.U32() ? std::optional<UString>(r.UStr()) : std::nullopt);
    }
  }
  return db;
}

void WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

}  // namespace

TMdbDatabase ReadWithLibmdbIsolated(const std::string& path, unsigned timeoutSeconds, bool quiet) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    LeaveCrashHandlers(quiet);
    std::string out;
    try {
      out = Encode(ReadWithLibmdb(path, false));
    } catch (const std::exception& e) {
      TWire w;
      w.U32(kRefused);
      w.Str(std::string(e.what()));
      out = w.Bytes;
    }
    WriteAll(fds[1], out);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string bytes;
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) throw EMdbRefused("libmdb did not finish reading " + path + " within the time allowed");
  if (WIFSIGNALED(status))
    throw EMdbRefused("libmdb crashed reading " + path + " (signal " + std::to_string(WTERMSIG(status)) + ")");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw EMdbRefused("libmdb failed reading " + path + " (exit " + std::to_string(WEXITSTATUS(status)) + ")");
  return Decode(bytes);
}
