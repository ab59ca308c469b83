// Extraction of one member: local header, then stored copy or inflation, with CRC-32 and
// size checks against the central directory.
#include <zlib.h>

#include <algorithm>

#include "zip/ZipDirectory.h"
#include "zip/ZipError.h"
#include "zip/ZipFormat.h"
#include "zip/ZipInflater.h"
#include "zip/ZipReader.h"
#include "zip/ZipStreamRead.h"

using namespace zipfmt;

namespace {

// Compressed bytes are read in chunks of this size; the buffer is kept across extractions.
constexpr std::size_t kInChunk = 64 * 1024;
// Inflated output is written to dest in chunks of at most this size.
constexpr std::size_t kOutChunk = 256 * 1024;

UString Num(std::uint64_t v) { return IntToStr(static_cast<std::int64_t>(v)); }

[[noreturn]] void MemberError(const TZipEntry& e, const UString& why) {
  throw EZipError(u"ZIP member \"" + e.Name + u"\" " + why);
}

// Feeds a member's compressed bytes, never more than the central directory declares.
class TMemberInput {
 public:
  // FLeft starts at the declared compressed size, so no more than that many bytes are ever read.
  TMemberInput(TStream& s, const TZipEntry& e, std::vector<std::uint8_t>& buf)
      : FStr(s), FEntry(e), FBuf(buf), FLeft(e.CompressedSize) {}
  std::uint64_t Left() const { return FLeft; }
  // Reads the next chunk; returns how many bytes it holds (0 when all was read).
  std::size_t Next() {
    // A chunk is the smaller of the remaining size and the buffer size; e.g. 100 000 left with a
    // 65 536-byte buffer gives 65 536, then 34 464.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(FLeft, FBuf.size()));
    std::size_t got = 0;
    // Read may return fewer bytes than asked, so it is repeated; a zero return means the archive
    // ended early.
    while (got < n) {
      const std::size_t r = FStr.Read(FBuf.data() + got, n - got);
      if (r == 0) MemberError(FEntry, u"is truncated: the archive ends inside its data");
      got += r;
    }
    FLeft -= n;
    return n;
  }

 private:
  TStream& FStr;
  const TZipEntry& FEntry;
  std::vector<std::uint8_t>& FBuf;
  std::uint64_t FLeft;
};

// The size is checked before the CRC, so a short member is reported as a size mismatch.
void CheckResult(const TZipEntry& e, std::uint64_t written, std::uint32_t crc) {
  if (written != e.UncompressedSize)
    MemberError(e, u"is damaged: " + Num(written) + u" bytes extracted, " +
                       Num(e.UncompressedSize) + u" declared");
  if (crc != e.Crc32)
    MemberError(e, Format(u"failed its CRC check: stored %.8x, computed %.8x", {e.Crc32, crc}));
}

}  // namespace

void TZipReader::Extract(std::size_t index, TStream& dest) {
  if (!FDirectory) throw EZipError(u"No ZIP archive is open");
  const auto& entries = FDirectory->Entries();
  if (index >= entries.size()) throw EZipError(u"No ZIP member number " + Num(index));
  const TZipEntry& e = entries[index];

  if (e.Flags & kFlagEncrypted) MemberError(e, u"is encrypted; encrypted members are not supported");
  if (e.Method != kMethodStored && e.Method != kMethodDeflated)
    MemberError(e, u"uses compression method " + Num(e.Method) +
                       u"; only stored (0) and deflated (8) are supported");

  // Member data lies before the central directory. The local header may differ from the
  // central directory; only its name and extra lengths are used, to find the data.
  const std::uint64_t limit = FDirectory->CentralDirectoryOffset();
  // The local header must fit entirely before the central directory.
  if (e.LocalHeaderOffset > limit || limit - e.LocalHeaderOffset < kLocalHeaderSize)
    MemberError(e, u"has its local header outside the archive");
  std::uint8_t h[kLocalHeaderSize];
  ReadExactAt(*FArchive, e.LocalHeaderOffset, h, sizeof h, u"a local header");
  if (Get32(h) != kLocalHeaderSig) MemberError(e, u"has a bad local header signature");
  // Data follows the fixed local header and its name and extra fields; e.g. header at 100, a
  // 30-byte fixed part and an 8-byte name with no extra give 138.
  const std::uint64_t dataOffset = e.LocalHeaderOffset + kLocalHeaderSize + Get16(h + 26) + Get16(h + 28);
  // Subtracting here rather than adding keeps a huge CompressedSize from wrapping around.
  if (dataOffset > limit || e.CompressedSize > limit - dataOffset)
    MemberError(e, u"has data that lies outside the archive");

  // Allocated on first use and kept until Close, so later extractions reuse it.
  if (FInBuf.empty()) FInBuf.resize(kInChunk);
  if (e.Method == kMethodStored)
    CopyStored(e, dataOffset, dest);
  else
    Inflate(e, dataOffset, dest);
}

void TZipReader::CopyStored(const TZipEntry& e, std::uint64_t dataOffset, TStream& dest) {
  // A stored member copies bytes unchanged, so both sizes must agree.
  if (e.CompressedSize != e.UncompressedSize)
    MemberError(e, u"is damaged: stored with " + Num(e.CompressedSize) + u" bytes but declares " +
                       Num(e.UncompressedSize));
  FArchive->Seek(static_cast<std::int64_t>(dataOffset), TSeekOrigin::soBeginning);
  TMemberInput in(*FArchive, e, FInBuf);
  // This is zlib's initial CRC-32 value.
  std::uint32_t crc = crc32(0, nullptr, 0);
  std::uint64_t written = 0;
  // The loop stops when Next returns 0, after exactly CompressedSize bytes.
  while (std::size_t n = in.Next()) {
    crc = crc32(crc, FInBuf.data(), static_cast<uInt>(n));
    dest.WriteBuffer(FInBuf.data(), n);
    written += n;
  }
  CheckResult(e, written, crc);
}

void TZipReader::Inflate(const TZipEntry& e, std::uint64_t dataOffset, TStream& dest) {
  if (FOutBuf.empty()) FOutBuf.resize(kOutChunk);
  FArchive->Seek(static_cast<std::int64_t>(dataOffset), TSeekOrigin::soBeginning);
  TMemberInput in(*FArchive, e, FInBuf);
  TZipInflater inflater;
  std::uint32_t crc = crc32(0, nullptr, 0);
  std::uint64_t written = 0;
  for (;;) {
    // Refills only when zlib has consumed the previous chunk, since SetInput requires that chunk
    // to stay unchanged until it is used up.
    if (inflater.InputLeft() == 0 && in.Left() > 0) inflater.SetInput(FInBuf.data(), in.Next());
    std::size_t produced = 0;
    const auto result = inflater.Inflate(FOutBuf.data(), FOutBuf.size(), produced);
    if (result == TZipInflater::TResult::DataError)
      MemberError(e, u"has damaged compressed data (" + U(inflater.Message()) + u")");
    // The check comes before the write, so dest never receives more than the declared size;
    // written never exceeds the declared size, so the subtraction cannot wrap.
    if (produced > e.UncompressedSize - written)
      MemberError(e, u"is damaged: its data exceeds the declared size of " +
                         Num(e.UncompressedSize) + u" bytes");
    if (produced > 0) {
      crc = crc32(crc, FOutBuf.data(), static_cast<uInt>(produced));
      dest.WriteBuffer(FOutBuf.data(), produced);
      written += produced;
    }
    if (result == TZipInflater::TResult::End) break;
    // With no output, no pending input and nothing left to read, the stream can never reach its
    // end.
    if (produced == 0 && inflater.InputLeft() == 0 && in.Left() == 0)
      MemberError(e, u"is truncated: its compressed data ends early");
  }
  CheckResult(e, written, crc);
}
