// File streams on Windows: CreateFileW with the share mode the open asks for, so that the
// system itself enforces it against every other open, in this process or another.
#include "platform/Classes.h"
#include "platform/FileStreamInternal.h"
#include "platform/Kernel.h"
#include "platform/WinText.h"

namespace {
// Deleter for the unique_ptr below. It skips INVALID_HANDLE_VALUE, which is the empty state of
// Impl::handle, so an Impl whose open never succeeded closes nothing.
struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;
}  // namespace

// Owns the one system handle of the stream. Every other method reads it through Get(), and
// destroying the Impl closes it.
struct TFileStream::Impl {
  FileHandle handle{INVALID_HANDLE_VALUE};
  HANDLE Get() const { return handle.get(); }
};

TFileStream::TFileStream(UStringView fileName, std::uint32_t mode)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName) {
  // Only the exact fmCreate value creates. A create always opens for read and write with share 0,
  // so no other open of the new file succeeds while this stream holds it.
  const bool create = mode == fmCreate;
  // An empty name is raised as a not-found open error before CreateFileW is called.
  if (fileName.empty()) RaiseFileOpenError(create, fileName, ERROR_FILE_NOT_FOUND);
  DWORD access = 0, share = 0, disposition = OPEN_EXISTING;
  if (create) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  } else {
    // The low two bits of mode choose the access. Any value other than write or read-write opens
    // read-only.
    switch (mode & 0x3) {
      case fmOpenWrite: access = GENERIC_WRITE; break;
      case fmOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
      default: access = GENERIC_READ; break;
    }
    // Bits 4 to 7 choose what others may do meanwhile. For example, fmShareDenyWrite lets others
    // read but not write.
    switch (mode & 0xF0) {
      case fmShareDenyWrite: share = FILE_SHARE_READ; break;
      case fmShareDenyRead: share = FILE_SHARE_WRITE; break;
      case fmShareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
      default: share = 0; break;  // exclusive, and the compatibility mode as Windows maps it
    }
  }
  UString name(fileName);
  HANDLE h = ::CreateFileW(WideText(name), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle is only stored after a successful open, so a raise here leaves Impl empty and
  // nothing to close.
  if (h == INVALID_HANDLE_VALUE) RaiseFileOpenError(create, fileName, ::GetLastError());
  FImpl->handle.reset(h);
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  // ReadFile takes a DWORD count, so a request is cut to 1 GiB. A 3 GiB request returns at most 1
  // GiB, and the caller loops. A failed ReadFile returns 0, the same as end of file.
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000u)), n = 0;
  if (!::ReadFile(FImpl->Get(), buffer, chunk, &n, nullptr)) return 0;
  return n;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000u)), n = 0;
  // A failure raises, but a short write just returns the bytes written.
  if (!::WriteFile(FImpl->Get(), buffer, chunk, &n, nullptr)) RaiseFileWriteError(FFileName, ::GetLastError());
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Any origin other than beginning or current seeks from the end. The result is the new absolute
  // position.
  DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                 : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER to{}, now{};
  to.QuadPart = offset;
  if (!::SetFilePointerEx(FImpl->Get(), to, &now, method))
    throw EStreamError(u"Stream seek error: " + OSErrorText(static_cast<int>(::GetLastError())));
  return now.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
  // SetEndOfFile cuts or extends the file at the current pointer, so the pointer is moved to size
  // first.
  std::int64_t pos = Position();
  SetPosition(size);
  BOOL ok = ::SetEndOfFile(FImpl->Get());
  // The error is read at once because the SetPosition call that follows could overwrite it.
  DWORD err = ::GetLastError();
  // The old position is kept unless it now lies past the end. For example, with pos 100 and size
  // 40, the pointer ends at 40.
  SetPosition(std::min(pos, size));
  if (!ok) throw EStreamError(u"Stream size error: " + OSErrorText(static_cast<int>(err)));
}
