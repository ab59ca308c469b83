#include "jet/JetValueText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Locale.h"

void AppendDate(TJetText& out, double value) {
  // Jet's range: 100-01-01 to 9999-12-31.
  if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0) {
    AppendAscii(out, "#invalid date#", 14);
    return;
  }
  double whole = std::trunc(value);
  std::int64_t seconds = std::llround(std::fabs(value - whole) * 86400.0);
  std::int64_t days = std::int64_t(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  std::int64_t z = days - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", int(y), int(m),
                              int(d), int(seconds / 3600), int(seconds / 60 % 60),
                              int(seconds % 60));
  AppendAscii(out, buf, std::size_t(n));
}

void AppendSingle(TJetText& out, float value) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 8);
  AppendAscii(out, buf, std::size_t(r.ptr - buf));
}

void AppendDouble(TJetText& out, double value) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16);
  AppendAscii(out, buf, std::size_t(r.ptr - buf));
}

void AppendCurrency(TJetText& out, std::int64_t value) {
  std::uint64_t u = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  if (value < 0) out.push_back(u'-');
  AppendInt(out, std::int64_t(u / 10000));
  out.push_back(u'.');
  const unsigned frac = unsigned(u % 10000);
  for (unsigned d = 1000; d; d /= 10) out.push_back(char16_t(u'0' + frac / d % 10));
}

void AppendGuid(TJetText& out, const unsigned char* p) {
  const unsigned char bytes[16] = {p[3], p[2], p[1], p[0], p[5], p[4], p[7], p[6],
                                   p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]};
  out.push_back(u'{');
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    AppendHex(out, bytes + i, 1);
  }
  out.push_back(u'}');
}

void AppendDecimal(TJetText& out, const unsigned char* p, unsigned scale) {
  std::uint32_t words[4];  // most significant first
  for (int i = 0; i < 4; ++i)
    words[i] = std::uint32_t(p[1 + 4 * i]) | (std::uint32_t(p[2 + 4 * i]) << 8) |
               (std::uint32_t(p[3 + 4 * i]) << 16) | (std::uint32_t(p[4 + 4 * i]) << 24);
  char digits[48];
  int n = 0;
  // Repeated division of the 128-bit magnitude by ten, in 32-bit steps.
  do {
    std::uint64_t rest = 0;
    for (std::uint32_t& w : words) {
      const std::uint64_t cur = (rest << 32) | w;
      w = std::uint32_t(cur / 10);
      rest = cur % 10;
    }
    digits[n++] = char('0' + rest);
  } while (words[0] | words[1] | words[2] | words[3]);
  if (scale > 40) scale = 40;
  while (n <= int(scale)) digits[n++] = '0';
  bool zero = true;
  for (int i = 0; i < n; ++i) zero = zero && digits[i] == '0';
  if ((p[0] & 0x80) && !zero) out.push_back(u'-');
  for (int i = n; i-- > 0;) {
    out.push_back(char16_t(digits[i]));
    if (i == int(scale) && scale) out.push_back(u'.');
  }
}

namespace {

// Compressed text starts with FF FE: single bytes stand for U+0001-U+00FF, and each 00
// byte switches between single bytes and UTF-16LE pairs; a trailing odd byte of a pair
// holds no character. Other text is plain UTF-16LE, whose trailing odd byte holds none
// either. Write says whether the units are written to out or only counted.
template <bool Write>
std::size_t Jet4Text(const unsigned char* p, std::size_t n, char16_t* out) {
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    std::size_t units = 0, i = 2;
    bool compressed = true;
    while (i < n) {
      if (compressed) {
        std::size_t end = i;  // the run of single bytes up to the next 00
        while (end < n && p[end]) ++end;
        if constexpr (Write)
          for (std::size_t k = i; k < end; ++k) out[units + k - i] = p[k];
        units += end - i;
        i = end;
        if (i < n) {
          compressed = false;
          ++i;
        }
      } else if (p[i] == 0) {
        compressed = true;
        ++i;
      } else if (i + 1 < n) {
        if constexpr (Write) out[units] = char16_t(p[i] | (p[i + 1] << 8));
        ++units;
        i += 2;
      } else {
        break;
      }
    }
    return units;
  }
  const std::size_t units = n / 2;
  if constexpr (Write) {
    if constexpr (std::endian::native == std::endian::little) {
      if (units) std::memcpy(out, p, units * sizeof(char16_t));
    } else {
      for (std::size_t i = 0; i < units; ++i) out[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    }
  }
  return units;
}

// The most code units n stored bytes of Jet 4 text can make.
std::size_t Jet4TextRoom(const unsigned char* p, std::size_t n) {
  return n >= 2 && p[0] == 0xFF && p[1] == 0xFE ? n - 2 : n / 2;
}

}  // namespace

std::size_t Jet4TextUnits(const unsigned char* p, std::size_t n) { return Jet4Text<false>(p, n, nullptr); }

void AppendJetText(TJetText& out, const unsigned char* p, std::size_t n, bool jet4) {
  if (!jet4) {
    // ASCII reads the same in every ANSI code page and needs no conversion.
    std::size_t ascii = 0;
    while (ascii < n && p[ascii] < 0x80) ++ascii;
    if (ascii == n) {
      out.insert(out.end(), p, p + n);
      return;
    }
    const UString t = AnsiToUString(std::string_view(reinterpret_cast<const char*>(p), n));
    out.insert(out.end(), t.begin(), t.end());
    return;
  }
  // The text takes at most Jet4TextRoom units: the arena is grown by that much once,
  // written through a pointer, and cut back to what was written.
  const std::size_t room = Jet4TextRoom(p, n), at = out.size();
  if (room == 0) return;  // an empty arena may have no storage to write into
  out.resize(at + room);
  out.resize(at + Jet4Text<true>(p, n, out.data() + at));
}
