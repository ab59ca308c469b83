/*
 * Helpers for the ZIP tests: fixture paths, whole-file reads and writes, a per-process temporary
 * folder and an in-memory archive writer. BuildArchive writes each member's local header and data
 * into the file and collects its central-directory entry in a second buffer. It then appends that
 * buffer, the optional ZIP64 end record and locator, and the end record with its comment. Put
 * writes each field little-endian at an explicit width, and RawDeflate compresses with zlib and no
 * wrapper.
 */
#include "ZipTestFiles.h"

#include <zlib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

fs::path Fixture(const std::string& relative) { return fs::path(ZORVIK_FIXTURES) / relative; }

TBytes ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Throwing here makes a missing fixture fail the test instead of comparing against an empty
  // buffer.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const TBytes& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // One check after the write catches a failed open as well, since a stream that failed to open
  // stays in a failed state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

TTempDir::TTempDir() {
  // The process id plus a shared counter gives each folder a distinct name within a run and across
  // concurrent test processes. remove_all clears any folder left under the same name.
  static std::atomic<int> counter{0};
  FPath = fs::temp_directory_path() /
          ("zorvik-zip-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(FPath);
  fs::create_directories(FPath);
}

TTempDir::~TTempDir() {
  // This uses the error_code overload, so a failed removal never throws out of the destructor.
  std::error_code ec;
  fs::remove_all(FPath, ec);
}

namespace {

// Appends little-endian fields, each given as {value, width in bytes}.
void Put(TBytes& b, std::initializer_list<std::pair<std::uint64_t, int>> fields) {
  // Bytes go lowest first and bits above the width are dropped: {0x1234, 2} appends 0x34 then
  // 0x12.
  for (auto [v, width] : fields)
    for (int i = 0; i < width; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutBytes(TBytes& b, const void* p, std::size_t n) {
  auto* c = static_cast<const std::uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}

TBytes RawDeflate(const TBytes& data) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or checksum, at level 6.
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound sizes the buffer so one Z_FINISH call can finish; any other result code throws
  // after cleanup.
  TBytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

TBytes BuildArchive(const std::vector<TTestMember>& members, const TTestArchiveOptions& options) {
  TBytes file, cd;
  for (const TTestMember& m : members) {
    const TBytes stored = m.deflate ? RawDeflate(m.data) : m.data;
    // The CRC and the uncompressed size come from the original data, while the compressed size
    // comes from the stored bytes.
    const std::uint32_t crc = crc32(0, m.data.data(), static_cast<uInt>(m.data.size()));
    const std::uint16_t method = m.deflate ? 8 : 0;
    // The header's offset is taken before writing, so the central entry can point back to it.
    const std::uint64_t offset = file.size();

    Put(file, {{0x04034B50, 4}, {20, 2}, {m.flags, 2}, {method, 2}, {m.dosDateTime, 4}, {crc, 4},
               {stored.size(), 4}, {m.data.size(), 4}, {m.rawName.size(), 2}, {0, 2}});
    PutBytes(file, m.rawName.data(), m.rawName.size());
    PutBytes(file, stored.data(), stored.size());

    TBytes extra;
    // The ZIP64 extra holds uncompressed size, compressed size and header offset, in that order.
    // All three are needed because the central entry sets every matching 32-bit field to
    // 0xFFFFFFFF.
    if (options.zip64) Put(extra, {{0x0001, 2}, {24, 2}, {m.data.size(), 8}, {stored.size(), 8}, {offset, 8}});
    const std::uint64_t wide = 0xFFFFFFFF;
    Put(cd, {{0x02014B50, 4}, {45, 2}, {45, 2}, {m.flags, 2}, {method, 2}, {m.dosDateTime, 4}, {crc, 4},
             {options.zip64 ? wide : stored.size(), 4}, {options.zip64 ? wide : m.data.size(), 4},
             {m.rawName.size(), 2}, {extra.size(), 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4},
             {options.zip64 ? wide : offset, 4}});
    PutBytes(cd, m.rawName.data(), m.rawName.size());
    PutBytes(cd, extra.data(), extra.size());
  }
  const std::uint64_t cdOffset = file.size();
  PutBytes(file, cd.data(), cd.size());
  // zip64End is taken before the ZIP64 end record is written, so the locator points at that
  // record's start.
  const std::uint64_t count = members.size(), zip64End = file.size();
  if (options.zip64)
    Put(file, {{0x06064B50, 4}, {44, 8}, {45, 2}, {45, 2}, {0, 4}, {0, 4}, {count, 8}, {count, 8},
               {cd.size(), 8}, {cdOffset, 8},                                  // ZIP64 end record
               {0x07064B50, 4}, {0, 4}, {zip64End, 8}, {1, 4}});             // its locator
  const bool z = options.zip64;
  // Under ZIP64 the classic fields carry all-ones markers, which defer to the ZIP64 record.
  // Otherwise they carry the real values, cut to the field width by Put.
  Put(file, {{0x06054B50, 4}, {0, 2}, {0, 2}, {z ? 0xFFFF : count, 2}, {z ? 0xFFFF : count, 2},
             {z ? 0xFFFFFFFF : cd.size(), 4}, {z ? 0xFFFFFFFF : cdOffset, 4}, {options.comment.size(), 2}});
  PutBytes(file, options.comment.data(), options.comment.size());
  return file;
}

TBytes SampleData(std::size_t size, std::uint32_t seed) {
  TBytes b(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    // This is a linear congruential step. When the top four bits are below 3 (3 in 16), the byte
    // takes bits 16–23. Otherwise it is one of 16 letters that holds for 7 positions, shifted by
    // the top two bits, which produces the runs.
    x = x * 1103515245u + 12345u;
    // Mostly a small alphabet with runs, so deflate has work of both kinds.
    b[i] = (x >> 28) < 3 ? std::uint8_t(x >> 16) : std::uint8_t('a' + ((i / 7 + (x >> 30)) % 16));
  }
  return b;
}
