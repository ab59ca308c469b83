// File streams on POSIX. Share modes are kept in a table of this process's open files;
// flock makes an exclusive open visible to other processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/Classes.h"
#include "platform/FileStreamInternal.h"
#include "platform/Kernel.h"

namespace {

// One entry per open stream, keyed in g_entries by the address of that stream's Impl.
struct OpenEntry {
  bool read, write;        // access this open holds
  bool shareRead, shareWrite;  // access it lets others have
};

// g_shareMutex guards both maps. g_opens groups streams by device and inode, so two different
// paths to one file find the same entries.
std::mutex g_shareMutex;
std::multimap<std::pair<dev_t, ino_t>, const void*> g_opens;
std::map<const void*, OpenEntry> g_entries;

// fmCreate asks for read and write access and shares nothing. Any other mode takes its access from
// the low two bits and its sharing from bits 4 to 7. A share value that matches none of the four
// named ones shares nothing.
OpenEntry EntryFor(std::uint32_t mode) {
  OpenEntry e{};
  if (mode == fmCreate) {
    e.read = e.write = true;
    return e;
  }
  std::uint32_t access = mode & 0x3, share = mode & 0xF0;
  e.read = access == fmOpenRead || access == fmOpenReadWrite;
  e.write = access == fmOpenWrite || access == fmOpenReadWrite;
  e.shareRead = share == fmShareDenyWrite || share == fmShareDenyNone;
  e.shareWrite = share == fmShareDenyRead || share == fmShareDenyNone;
  return e;
}

// Two opens may coexist only when each one's access is allowed by the other's sharing. A reader
// that shares both read and write fits a writer that shares read. Two writers that each share only
// read do not fit.
bool Compatible(const OpenEntry& a, const OpenEntry& b) {
  return (!a.read || b.shareRead) && (!a.write || b.shareWrite) && (!b.read || a.shareRead) &&
         (!b.write || a.shareWrite);
}

}  // namespace

struct TFileStream::Impl {
  int fd = -1;
  std::pair<dev_t, ino_t> key{};
  bool registered = false;

  // Only this stream's own entry is removed, because other streams of the same file use the same
  // key. Because FImpl is a member that is already built, this also runs when the constructor
  // throws after registering.
  ~Impl() {
    if (registered) {
      std::lock_guard lock(g_shareMutex);
      auto range = g_opens.equal_range(key);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
          g_opens.erase(it);
          break;
        }
      g_entries.erase(this);
    }
    if (fd >= 0) ::close(fd);
  }
};

TFileStream::TFileStream(UStringView fileName, std::uint32_t mode)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName) {
  const bool create = mode == fmCreate;
  std::string path = NativePath(fileName);
  // An empty native path fails with 2, the code that WinErrorFromErrno gives for ENOENT.
  if (path.empty()) RaiseFileOpenError(create, fileName, 2);
  OpenEntry entry = EntryFor(mode);
  int flags = O_CLOEXEC;
  if (entry.read && entry.write)
    flags |= O_RDWR;
  else if (entry.write)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  if (create) flags |= O_CREAT;
  // A file being created is truncated only after the share check has passed.
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) RaiseFileOpenError(create, fileName, WinErrorFromErrno(errno));
  FImpl->fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseFileOpenError(create, fileName, WinErrorFromErrno(errno));
  // A directory opens successfully read-only, so it is refused here with 5, the code that EACCES
  // and EISDIR map to.
  if (S_ISDIR(st.st_mode)) RaiseFileOpenError(create, fileName, 5);
  FImpl->key = {st.st_dev, st.st_ino};
  {
    // The check and the insertion happen under one lock, so two threads can never both pass
    // against each other.
    std::lock_guard lock(g_shareMutex);
    auto range = g_opens.equal_range(FImpl->key);
    for (auto it = range.first; it != range.second; ++it)
      if (!Compatible(g_entries.at(it->second), entry)) RaiseFileOpenError(create, fileName, 32);
    g_opens.emplace(FImpl->key, FImpl.get());
    g_entries.emplace(FImpl.get(), entry);
    FImpl->registered = true;
  }
  // The table enforces share modes within this process. Across processes, flock only separates
  // opens that share nothing (exclusive lock) from all others (shared lock). LOCK_NB makes a
  // conflict fail at once with 32 instead of waiting.
  bool exclusive = !entry.shareRead && !entry.shareWrite;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    RaiseFileOpenError(create, fileName, errno == EWOULDBLOCK ? 32 : WinErrorFromErrno(errno));
  // Truncating only now means a create refused by a share conflict leaves the file's content as it
  // was.
  if (create && ::ftruncate(fd, 0) != 0) RaiseFileOpenError(create, fileName, WinErrorFromErrno(errno));
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(FImpl->fd, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    // Any error other than EINTR returns 0, the same as end of file; an interrupted read is simply
    // retried.
    if (errno != EINTR) return 0;
  }
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::write(FImpl->fd, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A failed write raises an error, but a short write is returned as its count, so callers must
    // check it.
    if (errno != EINTR) RaiseFileWriteError(FFileName, WinErrorFromErrno(errno));
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(FImpl->fd, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError(u"Stream seek error: " + OSErrorText(errno));
  return r;
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(FImpl->fd, static_cast<off_t>(size)) != 0)
    throw EStreamError(u"Stream size error: " + OSErrorText(errno));
}

