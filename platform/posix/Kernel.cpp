// Kernel services on POSIX.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/DateUtils.h"
#include "platform/GrowAllocator.h"
#include "platform/Kernel.h"
#include "platform/KernelInternal.h"
#include "platform/SysUtils.h"

using kernel_detail::IsDelim;

// Milliseconds since a fixed monotonic starting point, cut to 32 bits, so the value wraps about
// every 49.7 days. A difference of two readings taken in unsigned 32-bit arithmetic stays right
// across one wrap.
std::uint32_t kernel_detail::SystemTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

bool kernel_detail::MakeOneDirectory(const UString& p) {
  // Also succeeds when mkdir fails because a directory already stands at p.
  return ::mkdir(NativePath(p).c_str(), 0777) == 0 || DirectoryExists(p);
}

// Returns empty text for every code.
UString SystemMessageText(std::uint32_t) { return {}; }

// Maps errno values onto small numeric codes, for example ENOENT to 2 and EEXIST to 80. Any errno
// not listed becomes 0x20000000 with the errno in its low bits, so errno 5 gives 0x20000005 and
// stays distinct from code 5.
std::uint32_t WinErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EBUSY: case ETXTBSY: return 32;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENOSPC: case EDQUOT: return 112;
    case ENAMETOOLONG: return 206;
    case ENOTEMPTY: return 145;
    default: return 0x20000000u | static_cast<std::uint32_t>(err);
  }
}

// Uses the text for the mapped code when there is one; otherwise it falls back to strerror_r. The
// pointer that strerror_r returns may point into buf or elsewhere, so its result is used rather
// than buf.
UString OSErrorText(int err) {
  UString t = SysErrorMessage(WinErrorFromErrno(err));
  if (!t.empty()) return t;
  char buf[256];
  const char* s = strerror_r(err, buf, sizeof buf);
  return Utf8ToUString(s ? s : "");
}

std::string NativePath(UStringView path) { return UStringToUtf8(path); }

bool FileExists(UStringView path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(UStringView path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool zorvik::DeleteFile(UStringView path) {
  std::string p = NativePath(path);
  if (p.empty()) return false;
  struct stat lst {};
  // A real directory, not one reached through a link, returns false before unlink is ever tried.
  if (::lstat(p.c_str(), &lst) == 0 && !S_ISLNK(lst.st_mode) && S_ISDIR(lst.st_mode)) return false;
  if (::unlink(p.c_str()) == 0) return true;
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    return ::unlink(p.c_str()) == 0 || ::rmdir(p.c_str()) == 0;
  return false;
}

UString MakeTempFile(UStringView folder, UStringView prefix) {
  UString dir = folder.empty() ? UString(u".") : UString(folder);
  dir = IncludeTrailingPathDelimiter(dir);
  // rng is shared by all calls and guarded by rngMutex. Twenty of its bits become five hex digits,
  // so n = 0xA3F names prefix + "00A3F.tmp". O_EXCL makes each try either create a new file or
  // fail. A name that is taken (EEXIST) leads to another try, up to 200 in all, while any other
  // error ends the loop and is reported.
  static std::mt19937 rng{std::random_device{}()};
  static std::mutex rngMutex;
  int lastErr = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::uint32_t n;
    {
      std::lock_guard lock(rngMutex);
      n = rng() & 0xFFFFFu;
    }
    UString name = dir + UString(prefix) + IntToHex(n, 5) + u".tmp";
    int fd = ::open(NativePath(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    lastErr = errno;
    if (lastErr != EEXIST) break;
  }
  throw EInOutError(Format(u"Cannot create a temporary file in \"%s\". %s", {dir, OSErrorText(lastErr)}));
}

UString zorvik::GetModuleFileName() {
  char buf[PATH_MAX + 1];
  // readlink does not write a terminating zero, so the returned length n bounds the text.
  ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return {};
  return Utf8ToUString(std::string_view(buf, static_cast<std::size_t>(n)));
}

UString ExpandFileName(UStringView path) {
  // A path starting with a delimiter is returned unchanged. A relative path is only prefixed with
  // the current folder, and "." or ".." are not resolved: "a/../b" in /work gives "/work/a/../b".
  if (path.empty() || IsDelim(path.front())) return UString(path);
  char buf[PATH_MAX + 1];
  if (!::getcwd(buf, sizeof buf)) return UString(path);
  return IncludeTrailingPathDelimiter(Utf8ToUString(buf)) + UString(path);
}

TDateTimeParts LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  // tm_year counts from 1900 and tm_mon from 0, and the milliseconds come from the nanoseconds of
  // the same reading.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ts.tv_nsec / 1000000)};
}

// Transparent huge pages for the 2 MiB-aligned part of the block: one fault maps 2 MiB
// instead of 4 KiB. The advice is a hint; a refusal changes nothing.
void AdviseLargeBlock(void* p, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
  // begin rounds p up and end rounds p + size down to 2 MiB, so only whole huge pages inside the
  // block are advised. A 3 MiB block at 1 MiB spans 1 to 4 MiB, and only 2 to 4 MiB gets the
  // advice. A block holding no whole aligned huge page gets no call at all.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)size;
#endif
}
