/*
 * Implements BSTR strings, error-information objects and each thread's current-error slot for the
 * automation run-time. A BSTR is a malloc'd block whose 4-byte byte count precedes the characters;
 * the caller gets the address of the characters, and length and free step back to the header.
 * CreateErrorInfo makes a reference-counted object answering both error interfaces, SetErrorInfo
 * parks a reference in a thread-local slot and GetErrorInfo hands it out once. Two counters serve
 * tests: the number of live strings and a number of forced CreateErrorInfo failures.
 */
#include "platform/OleAuto.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Incremented per allocation and decremented per free, so OleLiveStringCount shows the BSTRs not
// yet freed.
std::atomic<long> g_liveStrings{0};
std::atomic<int> g_failCreateErrorInfo{0};

// Storage layout: 4-byte byte count, then the characters, then a zero character.
struct BstrHeader {
  std::uint32_t bytes;
};

class ErrorInfo final : public ICreateErrorInfo, public IErrorInfo {
 public:
  HRESULT ZSTDCALL QueryInterface(REFIID iid, void** obj) override {
    if (!obj) return E_POINTER;
    // IID_IInterface is answered with the ICreateErrorInfo base, so every identity query on one
    // object yields the same pointer.
    if (iid == IID_IInterface || iid == ICreateErrorInfo::IID) {
      *obj = static_cast<ICreateErrorInfo*>(this);
    } else if (iid == IErrorInfo::IID) {
      *obj = static_cast<IErrorInfo*>(this);
    } else {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ComULong ZSTDCALL AddRef() override { return ++FRefs; }
  // The destructor is private, so only the last Release deletes the object.
  ComULong ZSTDCALL Release() override {
    std::int32_t n = --FRefs;
    if (n == 0) delete this;
    return n;
  }

  HRESULT ZSTDCALL SetGUID(REFGUID guid) override {
    FGuid = guid;
    return S_OK;
  }
  HRESULT ZSTDCALL SetSource(LPCOLESTR s) override { return Assign(FSource, s); }
  HRESULT ZSTDCALL SetDescription(LPCOLESTR s) override { return Assign(FDescription, s); }
  HRESULT ZSTDCALL SetHelpFile(LPCOLESTR s) override { return Assign(FHelpFile, s); }
  HRESULT ZSTDCALL SetHelpContext(OleDWord c) override {
    FHelpContext = c;
    return S_OK;
  }

  HRESULT ZSTDCALL GetGUID(GUID* g) override {
    if (!g) return E_POINTER;
    *g = FGuid;
    return S_OK;
  }
  HRESULT ZSTDCALL GetSource(BSTR* s) override { return Copy(FSource, s); }
  HRESULT ZSTDCALL GetDescription(BSTR* s) override { return Copy(FDescription, s); }
  HRESULT ZSTDCALL GetHelpFile(BSTR* s) override { return Copy(FHelpFile, s); }
  HRESULT ZSTDCALL GetHelpContext(OleDWord* c) override {
    if (!c) return E_POINTER;
    *c = FHelpContext;
    return S_OK;
  }

 private:
  ~ErrorInfo() = default;

  // Input strings are zero-terminated, as COM passes them.
  static HRESULT Assign(std::u16string& field, LPCOLESTR s) {
    try {
      // A null input clears the field; allocation failure comes back as E_OUTOFMEMORY instead of
      // an exception.
      field = s ? std::u16string(s) : std::u16string();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  static HRESULT Copy(const std::u16string& field, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(field.data(), static_cast<std::uint32_t>(field.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  std::atomic<std::int32_t> FRefs{0};
  GUID FGuid{};
  std::u16string FSource, FDescription, FHelpFile;
  std::uint32_t FHelpContext = 0;
};

// The thread's error information; released when the thread ends.
struct ThreadErrorSlot {
  IErrorInfo* info = nullptr;
  ~ThreadErrorSlot() {
    if (info) info->Release();
  }
};
thread_local ThreadErrorSlot t_error;

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* src, std::uint32_t len) {
  // Keeps header, text and terminator within 0x7FFFFFFF bytes: the largest len is (0x7FFFFFFF - 4
  // - 2) / 2 = 0x3FFFFFFC.
  if (len > (0x7FFFFFFFu - sizeof(BstrHeader) - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  std::size_t bytes = std::size_t(len) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  BstrHeader h{static_cast<std::uint32_t>(bytes)};
  std::memcpy(block, &h, sizeof h);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(BstrHeader));
  if (src)
    std::memcpy(chars, src, bytes);
  else
    std::memset(chars, 0, bytes);
  // The terminator lies outside the stored byte count, so the reported length excludes it.
  chars[len] = 0;
  ++g_liveStrings;
  return chars;
}

void SysFreeString(BSTR s) {
  if (!s) return;
  --g_liveStrings;
  std::free(reinterpret_cast<unsigned char*>(s) - sizeof(BstrHeader));
}

std::uint32_t SysStringLen(BSTR s) {
  if (!s) return 0;
  BstrHeader h;
  std::memcpy(&h, reinterpret_cast<unsigned char*>(s) - sizeof(BstrHeader), sizeof h);
  // The header holds bytes, not characters: 10 bytes give length 5.
  return h.bytes / sizeof(OLECHAR);
}

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  int pending = g_failCreateErrorInfo.load();
  // Each forced failure is consumed by exactly one successful exchange; when another thread wins
  // the race, pending is reloaded and tried again, so two callers never consume the same one.
  while (pending > 0) {
    if (g_failCreateErrorInfo.compare_exchange_weak(pending, pending - 1)) return E_OUTOFMEMORY;
  }
  auto* e = new (std::nothrow) ErrorInfo();
  if (!e) return E_OUTOFMEMORY;
  e->AddRef();
  *out = e;
  return S_OK;
}

HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  // The new reference is taken before the old one is released, so setting the object already held
  // does not free it.
  if (info) info->AddRef();
  IErrorInfo* old = std::exchange(t_error.info, info);
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *out = std::exchange(t_error.info, nullptr);
  return *out ? S_OK : S_FALSE;
}

// Negative counts become 0.
void OleTestFailCreateErrorInfo(int count) { g_failCreateErrorInfo = count < 0 ? 0 : count; }

long OleLiveStringCount() { return g_liveStrings.load(); }

}  // extern "C"

