/*
 * Wraps one zlib inflate stream set up for raw deflate data and maps zlib's return codes onto
 * three results. The caller alternates SetInput and Inflate, calling SetInput again once InputLeft
 * reaches zero. Output goes to whatever buffer each Inflate call is given.
 */
#include "zip/ZipInflater.h"

#include <zlib.h>

#include "platform/SysUtils.h"

struct TZipInflater::Impl {
  z_stream z{};
};

TZipInflater::TZipInflater() : FImpl(std::make_unique<Impl>()) {
  // A negative window-bits value tells zlib to expect no zlib or gzip header.
  if (inflateInit2(&FImpl->z, -MAX_WBITS) != Z_OK) throw EOutOfMemory(u"Out of memory");
}

TZipInflater::~TZipInflater() { inflateEnd(&FImpl->z); }

void TZipInflater::SetInput(const std::uint8_t* data, std::size_t count) {
  FImpl->z.next_in = const_cast<Bytef*>(data);
  FImpl->z.avail_in = static_cast<uInt>(count);
}

std::size_t TZipInflater::InputLeft() const { return FImpl->z.avail_in; }

TZipInflater::TResult TZipInflater::Inflate(std::uint8_t* out, std::size_t capacity,
                                            std::size_t& produced) {
  z_stream& z = FImpl->z;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(capacity);
  const int rc = inflate(&z, Z_NO_FLUSH);
  // The output written is whatever part of capacity zlib used up.
  produced = capacity - z.avail_out;
  switch (rc) {
    case Z_OK:
    case Z_BUF_ERROR:  // no progress possible: the caller sees that nothing was produced
      return TResult::Progress;
    case Z_STREAM_END:
      return TResult::End;
    case Z_MEM_ERROR:
      throw EOutOfMemory(u"Out of memory");
    default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
      return TResult::DataError;
  }
}

// zlib leaves msg null for some failures, so a fixed text stands in.
const char* TZipInflater::Message() const { return FImpl->z.msg ? FImpl->z.msg : "invalid data"; }
