/*
 * Builds whole-buffer reads, writes, copying and sizing on a stream's three virtual primitives
 * Read, Write and Seek, and implements the memory stream as a byte buffer plus a position that may
 * lie past its end. The error helpers turn a system error code into the exception the file stream
 * raises, choosing create or open wording.
 */
#include "platform/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/FileStreamInternal.h"
#include "platform/Kernel.h"

// Seeks to the end to learn the length, then returns to the saved position, so the caller's
// position is unchanged.
std::int64_t TStream::Size() {
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

// Loops because Read may deliver fewer bytes than asked; a zero return means the end came first,
// which is an error here.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    std::size_t n = Read(p, count);
    if (n == 0) throw EReadError(u"Stream read error");
    p += n, count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  auto* p = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    std::size_t n = Write(p, count);
    if (n == 0) throw EWriteError(u"Stream write error");
    p += n, count -= n;
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Zero means the whole source: it is rewound first, so its earlier position is lost.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> buf(kChunk);
  std::int64_t left = count;
  while (left > 0) {
    // The 64 KiB buffer bounds memory use: 150000 bytes go as 65536, 65536 and 18928. A negative
    // count copies nothing and is returned as is.
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

void RaiseFileWriteError(UStringView name, std::uint32_t winError) {
  throw EWriteError(Format(u"Cannot write file \"%s\". %s", {ExpandFileName(name), SysErrorMessage(winError)}));
}

void RaiseFileOpenError(bool create, UStringView name, std::uint32_t winError) {
  UString text = SysErrorMessage(winError);
  UString msg = Format(create ? u"Cannot create file \"%s\". %s" : u"Cannot open file \"%s\". %s",
                       {ExpandFileName(name), text});
  if (create) throw EFCreateError(msg);
  throw EFOpenError(msg);
}

// ---- memory stream ----

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // A position at or past the end, as Seek allows, reads nothing.
  if (FPos >= FData.size()) return 0;
  std::size_t n = std::min(count, FData.size() - FPos);
  std::memcpy(buffer, FData.data() + FPos, n);
  FPos += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (FPos + count > FData.size()) {
    // Growth leaves new bytes unset; a gap left by seeking past the end reads as zeros.
    const std::size_t old = FData.size();
    FData.resize(FPos + count);
    // Example: size 10, position 14, writing 2 grows the buffer to 16 and zeroes bytes 10 to 13.
    if (FPos > old) std::memset(FData.data() + old, 0, FPos - old);
  }
  std::memcpy(FData.data() + FPos, buffer, count);
  FPos += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                      : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(FPos)
                                                         : static_cast<std::int64_t>(FData.size());
  std::int64_t p = base + offset;
  // Only negative results are clamped, to 0; a position past the end is kept and the next Write
  // fills the gap.
  if (p < 0) p = 0;
  FPos = static_cast<std::size_t>(p);
  return p;
}

// Reads into a local buffer and moves it in last, so a failed open or read leaves the stream's
// bytes and position unchanged.
void TMemoryStream::LoadFromFile(UStringView fileName, std::uint32_t mode) {
  TFileStream f(fileName, mode);
  std::int64_t size = f.Size();
  TByteBuffer data(static_cast<std::size_t>(size));
  f.ReadBuffer(data.data(), data.size());
  FData = std::move(data);
  FPos = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const { dest.WriteBuffer(FData.data(), FData.size()); }
