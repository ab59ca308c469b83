// How loaded values read as text, whichever file they come from: whole numbers in
// decimal, dates as "yyyy-mm-dd hh:nn:ss", Booleans as "True" or "False", fixed and long
// binary as upper-case hexadecimal, currency with four decimals, decimals with their
// column's scale, GUIDs in braces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GrowAllocator.h"

// Loaded values are written as UTF-16 into buffers that grow without zero-filling (they
// are written at once) and whose large blocks may get large pages.
using TJetText = std::vector<char16_t, TGrowAllocator<char16_t>>;

inline void AppendAscii(TJetText& out, const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(char16_t(static_cast<unsigned char>(s[i])));
}

inline void AppendBoolean(TJetText& out, bool value) {
  if (value) AppendAscii(out, "True", 4);
  else AppendAscii(out, "False", 5);
}

inline void AppendInt(TJetText& out, std::int64_t v) {
  char buf[24];
  int n = 0;
  std::uint64_t u = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
  do {
    buf[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) out.push_back(u'-');
  while (n) out.push_back(char16_t(buf[--n]));
}

inline void AppendHex(TJetText& out, const unsigned char* p, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(char16_t(digits[p[i] >> 4]));
    out.push_back(char16_t(digits[p[i] & 15]));
  }
}

// Days since 1899-12-30 plus the fraction of a day, as Jet stores dates, written as
// "yyyy-mm-dd hh:nn:ss". The fraction is the time of day also for days before 1899-12-30.
// Values outside Jet's range (years 100 to 9999) read "#invalid date#".
void AppendDate(TJetText& out, double value);
// Single (8 significant digits) and double (16) in the shortest of fixed and exponent
// form, as C's %g writes them, with a full stop whatever the locale.
void AppendSingle(TJetText& out, float value);
void AppendDouble(TJetText& out, double value);
// Currency: ten-thousandths as a whole number, written with four decimals.
void AppendCurrency(TJetText& out, std::int64_t value);
// A GUID's 16 stored bytes as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; the first three
// groups are stored little-endian.
void AppendGuid(TJetText& out, const unsigned char* p);
// A decimal's 17 stored bytes: a sign byte (bit 7 set for negative), then the 96- or
// 128-bit magnitude as four little-endian 32-bit words, the most significant first. The
// magnitude is written with scale decimals.
void AppendDecimal(TJetText& out, const unsigned char* p, unsigned scale);
// A text column's stored bytes as UTF-16: Jet 4 text is UTF-16LE, possibly in its
// compressed form; Jet 3 text is in the ANSI code page.
void AppendJetText(TJetText& out, const unsigned char* p, std::size_t n, bool jet4);
// The number of code units AppendJetText makes of n stored bytes of Jet 4 text.
std::size_t Jet4TextUnits(const unsigned char* p, std::size_t n);
