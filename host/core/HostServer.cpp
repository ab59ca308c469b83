/*
 * Serves IHostServer over TCallbookDb. CreateQuery hands out integer handles mapped to TQuery
 * slots, OpenQuery parses the SQL into a TCallbookSelect and attaches a cursor, and the navigation
 * and read calls resolve the handle through Find or Open. ExecSQL parses an update, runs it and
 * adds to the statement and row counters that THostRun reads. Each method body runs through Call
 * with its name.
 */
#include "host/core/HostServer.h"

#include <new>

#include "platform/OleAuto.h"

namespace {
// The text of a BSTR in place; empty for null.
UStringView BSTRView(BSTR s) { return s ? UStringView(OleChars(s), SysStringLen(s)) : UStringView(); }

// A new BSTR with the column's text. Plain ASCII, the usual content of a callbook, is
// widened straight from the stored bytes; anything else goes through SQLite's own
// conversion.
BSTR ColumnBSTR(const TCallbookDb::TCursor& c, int column) {
  std::string_view bytes = c.Utf8(column);
  // Any byte at or above 0x80 is part of a non-ASCII UTF-8 sequence, so the whole value takes the
  // converting path.
  for (char b : bytes)
    if (static_cast<unsigned char>(b) >= 0x80) return AllocBSTR(c.Text(column));
  // Keeps the string's byte length, two bytes per character, below 2^31; a longer value reports
  // out of memory.
  if (bytes.size() > 0x3FFFFFF0u) throw std::bad_alloc();
  BSTR s = SysAllocStringLen(nullptr, static_cast<std::uint32_t>(bytes.size()));
  if (!s) throw std::bad_alloc();
  // Each ASCII byte becomes the same UTF-16 code unit, e.g. 'K' (0x4B) becomes u'K'.
  for (std::size_t i = 0; i < bytes.size(); ++i) s[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  return s;
}
}  // namespace

THostServer::THostServer(THostFaults& faults, IUnknown& identity, TCallbookDb& db)
    : THostPart(faults, identity), FDb(db) {}

THostServer::TQuery& THostServer::Find(std::int32_t handle) {
  auto it = FQueries.find(handle);
  if (it == FQueries.end()) throw EHostError(E_INVALIDARG, u"There is no query with handle " + IntToStr(handle) + u".");
  return it->second;
}

TCallbookDb::TCursor& THostServer::Open(std::int32_t handle) {
  TQuery& q = Find(handle);
  // A created query has no cursor until OpenQuery succeeds, and none again after CloseQuery.
  if (!q.Cursor) throw EHostError(E_FAIL, u"Query " + IntToStr(handle) + u" is not open.");
  return *q.Cursor;
}

HRESULT THostServer::CreateQuery(std::int32_t* handle) {
  return Call("CreateQuery", [&] {
    std::int32_t& out = Out(handle);
    // Handles are never reused; once the counter reaches INT32_MAX, creation fails instead of
    // wrapping to negative handles.
    if (FNextHandle == INT32_MAX) throw EHostError(E_OUTOFMEMORY, u"No query handles are left.");
    std::int32_t h = FNextHandle++;
    FQueries.emplace(h, TQuery{});
    out = h;
  });
}

HRESULT THostServer::OpenQuery(std::int32_t handle, BSTR sql) {
  return Call("OpenQuery", [&] {
    TQuery& q = Find(handle);
    TCallbookSelect select = ParseCallbookSelect(BSTRView(sql));
    // Parsing comes first, so a bad statement leaves the old cursor in place; the old cursor is
    // released before Select, so two never exist at once.
    q.Cursor.reset();
    q.Cursor = FDb.Select(select);
  });
}

HRESULT THostServer::GetRecordCount(std::int32_t handle, std::int32_t* count) {
  return Call("GetRecordCount", [&] {
    std::int32_t& out = Out(count);
    std::int64_t n = Open(handle).Count();
    // Clamped for the 32-bit interface, while FLastRecordCount keeps the full 64-bit count.
    out = n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
    FLastRecordCount = n;
  });
}

HRESULT THostServer::First(std::int32_t handle) {
  return Call("First", [&] { Open(handle).First(); });
}

HRESULT THostServer::Next(std::int32_t handle) {
  return Call("Next", [&] {
    TCallbookDb::TCursor& c = Open(handle);
    // Next at end of file leaves the cursor alone but still counts a row walked and fires
    // Activity.
    if (!c.Eof()) c.Next();
    ++FRowsWalked;
    if (Activity) Activity();
  });
}

HRESULT THostServer::IsEof(std::int32_t handle, Bool32* eof) {
  return Call("IsEof", [&] {
    Bool32& out = Out(eof);
    out = Open(handle).Eof() ? -1 : 0;
  });
}

HRESULT THostServer::GetFieldValue(std::int32_t handle, BSTR field, BSTR* value, std::int32_t* result) {
  return Call("GetFieldValue", [&] {
    BSTR& io = Out(value);
    std::int32_t& res = Out(result);
    TCallbookDb::TCursor& c = Open(handle);
    auto column = FindCallbookColumn(BSTRView(field));
    if (!column) throw EHostError(E_INVALIDARG, u"CALLBOOK has no column " + BSTRText(field) + u".");
    if (c.Eof()) throw EHostError(E_FAIL, u"Query " + IntToStr(handle) + u" has no current row.");
    // A null field leaves *value untouched and reports 0 in result.
    if (c.IsNull(*column)) {
      res = 0;
      return;
    }
    BSTR fresh;
    if (IsBooleanColumn(*column))
      fresh = AllocBSTR(c.Text(*column) == u"0" ? u"False" : u"True");
    else
      fresh = ColumnBSTR(c, *column);
    // The caller's old string is freed only once the new one exists, so a failed allocation leaves
    // *value as it was.
    SysFreeString(io);
    io = fresh;
    res = 1;
  });
}

HRESULT THostServer::CloseQuery(std::int32_t handle) {
  return Call("CloseQuery", [&] {
    if (handle == 0) return;
    // The query stays in the map, so OpenQuery can reuse the handle.
    Find(handle).Cursor.reset();
    FDb.Commit();
  });
}

HRESULT THostServer::FreeQuery(std::int32_t handle) {
  return Call("FreeQuery", [&] {
    if (handle == 0) return;
    // Find raises for an unknown handle, which erase alone would pass over silently.
    Find(handle);
    FQueries.erase(handle);
    FDb.Commit();
  });
}

HRESULT THostServer::ExecSQL(BSTR sql, std::int32_t* result) {
  return Call("ExecSQL", [&] {
    std::int32_t& out = Out(result);
    TCallbookUpdate update = ParseCallbookUpdate(BSTRView(sql));
    int changed = FDb.Exec(update);
    ++FStatements;
    FRowsChanged += changed;
    out = changed;
    // Keeps the caller's SQL text, not the parsed update.
    if (RecordStatements) RecordedStatements.push_back(BSTRText(sql));
    if (Activity) Activity();
  });
}
