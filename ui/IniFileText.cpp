/*
 * Splits a settings file's bytes into lines that keep their raw bytes and line ends, indexes
 * sections and keys by case-folded name, and edits single lines in place. The constructor detects
 * the encoding, then Split and Index run in that order; Set works on a copy, re-indexes it and
 * swaps it in. Bytes() joins the mark, the lines and the tail back together, so an unchanged text
 * gives back the bytes it was made from.
 */
#include "ui/IniFileText.h"

#include "platform/Locale.h"
#include "platform/SysUtils.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Upper-cases the letters of the Latin-1, Latin Extended-A, Greek and Cyrillic ranges, so
// that section and key names match without regard to case in the scripts a settings file
// is likely to hold.
char16_t FoldChar(char16_t c) {
  // Examples: 'a' (0x61) becomes 'A' (0x41); 0xE0 becomes 0xC0, and 0xF7 is skipped because it has
  // no upper-case form.
  if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  // In these ranges upper case sits on the even code, so clearing bit 0 maps 0x101 to 0x100.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
  // Here upper case sits on the odd code: 0x13A becomes 0x139, and 0x139 stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return c % 2 == 0 ? char16_t(c - 1) : c;
  // Final sigma folds to the same capital as the ordinary sigma, so both spellings of a name
  // match.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return char16_t(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  // 0x450 to 0x45F fold to 0x400 to 0x40F.
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  return c;
}

UString Fold(UStringView s) {
  UString out(s);
  for (char16_t& c : out) c = FoldChar(c);
  return out;
}

bool HasLineBreak(UStringView s) { return s.find_first_of(u"\r\n") != UStringView::npos; }

// Text fits when a round trip through the code page gives it back unchanged.
bool FitsAnsi(UStringView s) { return AnsiToUString(UStringToAnsi(s)) == s; }
// UTF-8 holds every character, but not a lone half of a surrogate pair.
bool FitsUtf8(UStringView s) { return Utf8ToUString(UStringToUtf8(s)) == s; }

}  // namespace

TIniText::TIniText() : FEol("\r\n") {}

TIniText::TIniText(std::string bytes, UStringView fileName) {
  std::string_view body = bytes;
  // The UTF-8 mark is tested first. A file with no mark stays ANSI with an empty FBom, so
  // remove_prefix then removes nothing.
  if (body.starts_with(kUtf8Bom)) {
    FEncoding = TIniEncoding::ieUtf8;
    FBom = kUtf8Bom;
  } else if (body.starts_with("\xFF\xFE")) {
    FEncoding = TIniEncoding::ieUtf16LE;
    FBom = "\xFF\xFE";
  } else if (body.starts_with("\xFE\xFF")) {
    FEncoding = TIniEncoding::ieUtf16BE;
    FBom = "\xFE\xFF";
  }
  body.remove_prefix(FBom.size());
  // An odd last byte cannot form a UTF-16 unit; it is kept in FTail and written back by Bytes().
  if (Unit() == 2 && body.size() % 2 != 0) {
    FTail = body.substr(body.size() - 1);
    body.remove_suffix(1);
  }
  Split(body, fileName);
  // A file with no line end, or an empty one, gets CR LF encoded for its own encoding.
  if (FEol.empty()) FEol = Encode(u"\r\n");
  Index();
}

// pos is a byte offset. For ANSI and UTF-8 each byte is one unit, and multi-byte UTF-8 sequences
// never hold bytes below 0x80, so CR, LF, "=" and blanks are still found by scanning bytes.
char16_t TIniText::UnitAt(std::string_view raw, std::size_t pos) const {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(raw[i]); };
  switch (FEncoding) {
    case TIniEncoding::ieUtf16LE: return char16_t(b(pos) | b(pos + 1) << 8);
    case TIniEncoding::ieUtf16BE: return char16_t(b(pos) << 8 | b(pos + 1));
    default: return b(pos);
  }
}

UString TIniText::Decode(const std::string& raw) const {
  switch (FEncoding) {
    case TIniEncoding::ieAnsi: return AnsiToUString(raw);
    case TIniEncoding::ieUtf8: return Utf8ToUString(raw);
    default: {
      // A raw line always has an even size in UTF-16, since Split cuts only at whole units.
      UString out(raw.size() / 2, u'\0');
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = UnitAt(raw, 2 * i);
      return out;
    }
  }
}

std::string TIniText::Encode(UStringView text) const {
  switch (FEncoding) {
    case TIniEncoding::ieAnsi: return UStringToAnsi(text);
    case TIniEncoding::ieUtf8: return UStringToUtf8(text);
    default: {
      const bool le = FEncoding == TIniEncoding::ieUtf16LE;
      std::string out(text.size() * 2, '\0');
      for (std::size_t i = 0; i < text.size(); ++i) {
        // For example 'A' (0x0041) becomes 41 00 in little-endian order and 00 41 in big-endian
        // order.
        out[2 * i + (le ? 0 : 1)] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + (le ? 1 : 0)] = static_cast<char>(text[i] >> 8);
      }
      return out;
    }
  }
}

void TIniText::Split(std::string_view body, UStringView fileName) {
  const std::size_t unit = Unit();
  auto unitAt = [&](std::size_t pos) { return UnitAt(body, pos); };
  std::size_t start = 0, pos = 0;
  while (pos < body.size()) {
    char16_t c = unitAt(pos);
    if (c != u'\r' && c != u'\n') {
      pos += unit;
      continue;
    }
    std::size_t end = pos + unit;
    // CR LF counts as one line end, and a lone CR or LF each ends a line. So "a\r\nb\nc" gives the
    // lines ("a", CR LF), ("b", LF) and ("c", none).
    if (c == u'\r' && end < body.size() && unitAt(end) == u'\n') end += unit;
    FLines.push_back(
        {std::string(body.substr(start, pos - start)), std::string(body.substr(pos, end - pos))});
    // The first line end found becomes the one that added lines get.
    if (FEol.empty()) FEol = FLines.back().eol;
    start = pos = end;
  }
  if (start < body.size()) FLines.push_back({std::string(body.substr(start)), {}});
  // Lines are checked only after the whole split, so an overlong line raises even when it is the
  // last one.
  for (const TLine& line : FLines)
    if (line.raw.size() > MaxLineLength)
      throw EReadError(Format(u"The settings file \"%s\" has a line longer than %d bytes",
                              {UString(fileName), static_cast<int>(MaxLineLength)}));
}

void TIniText::Index() {
  FBlocks.clear();
  FSections.clear();
  FKeys.clear();
  // SIZE_MAX means no section yet, so key lines before the first header are ignored.
  std::size_t current = SIZE_MAX;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    UString text = Trim(Decode(FLines[i].raw));
    if (text.empty() || text[0] == u';' || text[0] == u'#') continue;
    if (text[0] == u'[') {
      std::size_t close = text.find(u']');
      if (close != UString::npos) {
        // "[ Name ] ; x" gives the block name "NAME". A "[" line without "]" falls through and is
        // parsed as a possible key line.
        FBlocks.push_back({Fold(Trim(UStringView(text).substr(1, close - 1))), i, i});
        current = FBlocks.size() - 1;
        // try_emplace keeps the first block of a repeated section name, and keys in later blocks
        // of that name are still indexed unless an earlier block has them.
        FSections.try_emplace(FBlocks.back().name, current);
        continue;
      }
    }
    if (current == SIZE_MAX) continue;
    std::size_t eq = text.find(u'=');
    if (eq == UString::npos) continue;
    UString key = Trim(UStringView(text).substr(0, eq));
    if (key.empty()) continue;
    FKeys.try_emplace({FBlocks[current].name, Fold(key)}, i);
    // A section with no keys keeps lastKey at its header line, so Set inserts new keys right after
    // the header.
    FBlocks[current].lastKey = i;
  }
}

std::optional<UString> TIniText::Find(UStringView section, UStringView key) const {
  auto it = FKeys.find({Fold(Trim(section)), Fold(Trim(key))});
  if (it == FKeys.end()) return std::nullopt;
  UString text = Decode(FLines[it->second].raw);
  // The value is everything after the first "=", trimmed; the indexed line is known to contain
  // one.
  return Trim(UStringView(text).substr(text.find(u'=') + 1));
}

bool TIniText::AllAscii() const {
  auto ascii = [](const std::string& s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  for (const TLine& line : FLines)
    if (!ascii(line.raw) || !ascii(line.eol)) return false;
  // FTail is included, so an odd trailing byte of 0x80 or above also counts against ASCII.
  return ascii(FBom) && ascii(FTail);
}

void TIniText::Set(UStringView section, UStringView key, UStringView value, UStringView fileName) {
  const UString sec = Trim(section), name = Trim(key);
  // Anything that would read back as another line, another section or no key at all.
  if (sec.empty() || name.empty() || HasLineBreak(sec) || HasLineBreak(name) ||
      HasLineBreak(value) || sec.find(u']') != UString::npos || name.find(u'=') != UString::npos ||
      name[0] == u'[' || name[0] == u';' || name[0] == u'#')
    throw EArgumentException(
        Format(u"Cannot write the key \"%s\" of section \"%s\" to the settings file "
               u"\"%s\": the name or the value does not fit on one line of it",
               {name, sec, UString(fileName)}));

  const UString foldedSec = Fold(sec);
  auto keyIt = FKeys.find({foldedSec, Fold(name)});
  auto secIt = FSections.find(foldedSec);

  // Only the text that is actually written has to fit the file's encoding; text that
  // does not would read back as other text.
  auto fitsAll = [&](bool (*fitsText)(UStringView)) {
    // Names already in the file are not checked, because their bytes are kept as they are.
    return fitsText(value) && (keyIt != FKeys.end() || fitsText(name)) && (secIt != FSections.end() || fitsText(sec));
  };
  TIniEncoding encoding = FEncoding;
  if (FEncoding == TIniEncoding::ieAnsi && !fitsAll(FitsAnsi)) {
    if (!AllAscii())
      throw EConvertError(
          Format(u"Cannot write the key \"%s\" of section \"%s\" to the settings file "
                 u"\"%s\": its ANSI code page cannot represent the text",
                 {name, sec, UString(fileName)}));
    // With every existing byte below 0x80, the file reads the same once a UTF-8 mark is added.
    encoding = TIniEncoding::ieUtf8;  // ASCII bytes read the same as UTF-8
  }
  if (encoding == TIniEncoding::ieUtf8 && !fitsAll(FitsUtf8))
    throw EConvertError(
        Format(u"Cannot write the key \"%s\" of section \"%s\" to the settings file "
               u"\"%s\": the text holds an unpaired surrogate, which UTF-8 cannot represent",
               {name, sec, UString(fileName)}));

  // Build the changed lines on a copy so that an error leaves this text as it was.
  TIniText next = *this;
  next.FEncoding = encoding;
  if (encoding != FEncoding) next.FBom = kUtf8Bom;
  auto endLastLine = [&] {
    if (!next.FLines.empty() && next.FLines.back().eol.empty()) next.FLines.back().eol = next.FEol;
  };
  if (keyIt != FKeys.end()) {
    // Scanning uses this text's unit size; a switch from ANSI to UTF-8 keeps units of one byte, so
    // the offsets stay valid.
    std::string& raw = next.FLines[keyIt->second].raw;
    const std::size_t unit = Unit();
    std::size_t pos = 0;
    while (UnitAt(raw, pos) != u'=') pos += unit;
    pos += unit;
    // The blanks after "=" stay, so "Name = 1" becomes "Name = 0".
    while (pos < raw.size() && (UnitAt(raw, pos) == u' ' || UnitAt(raw, pos) == u'\t')) pos += unit;
    // Everything after the blanks is replaced, including any trailing text on that line; the raw
    // line's own line end stays in its eol.
    raw = raw.substr(0, pos) + next.Encode(value);
  } else if (secIt != FSections.end()) {
    std::size_t at = FBlocks[secIt->second].lastKey + 1;
    // When the key goes after the last line, that line is given a line end first so the new key
    // starts on a line of its own.
    if (at == next.FLines.size()) endLastLine();
    next.FLines.insert(next.FLines.begin() + static_cast<std::ptrdiff_t>(at),
                       TLine{next.Encode(name + u"=" + UString(value)), next.FEol});
  } else {
    endLastLine();
    next.FLines.push_back({next.Encode(u"[" + sec + u"]"), next.FEol});
    next.FLines.push_back({next.Encode(name + u"=" + UString(value)), next.FEol});
  }
  next.Index();
  *this = std::move(next);
}

std::string TIniText::Bytes() const {
  std::size_t size = FBom.size() + FTail.size();
  for (const TLine& line : FLines) size += line.raw.size() + line.eol.size();
  std::string out;
  // The size is counted first so the output is allocated only once.
  out.reserve(size);
  out += FBom;
  for (const TLine& line : FLines) out.append(line.raw).append(line.eol);
  out += FTail;
  return out;
}
