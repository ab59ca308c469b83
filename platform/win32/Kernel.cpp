// Kernel services on Windows.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/DateUtils.h"
#include "platform/GrowAllocator.h"
#include "platform/Kernel.h"
#include "platform/KernelInternal.h"
#include "platform/SysUtils.h"
#include "platform/WinText.h"

// GetTickCount counts milliseconds in 32 bits, so it wraps after about 49.7 days.
std::uint32_t kernel_detail::SystemTickCount() { return ::GetTickCount(); }

// A folder that already exists counts as made, so creating a chain of folders does not fail on
// parts already there. A file of that name still gives false.
bool kernel_detail::MakeOneDirectory(const UString& p) {
  return ::CreateDirectoryW(WideText(p), nullptr) != 0 || DirectoryExists(p);
}

// Errno values reach here only from the C library (fopen and the like), which maps the
// system's codes onto them; the table maps them back.
std::uint32_t WinErrorFromErrno(int err) {
  // Each errno with an entry maps to one Windows code, and several can share one. For example,
  // EACCES and EROFS both give ERROR_ACCESS_DENIED.
  switch (err) {
    case 0: return 0;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    // An errno with no entry comes back with bit 29 set. For example, 34 gives 0x20000022.
    default: return 0x20000000u | static_cast<std::uint32_t>(err);
  }
}

// FormatMessageW allocates the text itself with LocalAlloc. The unique_ptr frees it on every
// return below.
UString SystemMessageText(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, decltype(&::LocalFree)> owner(buffer, &::LocalFree);
  // A code the system has no text for gives an empty string.
  if (n == 0 || !buffer) return {};
  UString text = FromWide(buffer, n);
  while (!text.empty() && (text.back() <= 0x20 || text.back() == u'.')) text.pop_back();
  return text;
}

UString OSErrorText(int err) {
  UString t = SysErrorMessage(static_cast<std::uint32_t>(err));
  // Empty text falls back to the number, for example "System error 12345".
  return t.empty() ? Format(u"System error %d", {err}) : t;
}

std::string NativePath(UStringView path) { return UStringToUtf8(path); }

namespace {
// An empty path is answered as not found without asking the system.
DWORD Attributes(UStringView path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(WideText(UString(path)));
}
}  // namespace

// Any failure to read the attributes reads as "no such file".
bool FileExists(UStringView path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(UStringView path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool zorvik::DeleteFile(UStringView path) {
  if (path.empty()) return false;
  UString p(path);
  // DeleteFileW fails on a symbolic link to a folder, hence the fallback below. It only applies to
  // reparse points that are folders, so a real folder is never removed here.
  if (::DeleteFileW(WideText(p))) return true;
  // A symbolic link to a folder is removed as a folder.
  DWORD a = ::GetFileAttributesW(WideText(p));
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) && (a & FILE_ATTRIBUTE_DIRECTORY))
    return ::RemoveDirectoryW(WideText(p)) != 0;
  return false;
}

UString MakeTempFile(UStringView folder, UStringView prefix) {
  // An empty folder means the current one.
  UString dir = IncludeTrailingPathDelimiter(folder.empty() ? UString(u".") : UString(folder));
  // GetTempFileNameW uses at most three characters of the prefix and makes the file.
  wchar_t name[MAX_PATH + 1] = {};
  UString pre(prefix);
  // A unique number of 0 makes GetTempFileNameW create the file, so the name returned is already
  // taken on disk.
  if (::GetTempFileNameW(WideText(dir), WideText(pre), 0, name) == 0)
    throw EInOutError(Format(u"Cannot create a temporary file in \"%s\". %s",
                             {dir, OSErrorText(static_cast<int>(::GetLastError()))}));
  return FromWide(name);
}

UString zorvik::GetModuleFileName() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A result equal to the buffer size means the name was cut.
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return FromWide(buf.data(), n);
    // The buffer doubles from MAX_PATH: 260, 520, and so on up to 33280. A name still cut at that
    // size gives an empty result.
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

UString ExpandFileName(UStringView path) {
  if (path.empty()) return UString(path);
  UString p(path);
  // The first call, with no buffer, returns the size needed including the terminator. The second
  // returns the length without it.
  DWORD n = ::GetFullPathNameW(WideText(p), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::vector<wchar_t> buf(n + 1);
  n = ::GetFullPathNameW(WideText(p), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  // Any failure, or a path that grew between the two calls, returns the input unchanged.
  return n == 0 || n >= buf.size() ? p : FromWide(buf.data(), n);
}

TDateTimeParts LocalNow() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// Large pages on Windows need a privilege that programs do not hold by default; the
// ordinary pages serve.
void AdviseLargeBlock(void*, std::size_t) {}
