#include "host/callbook/CallbookFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/HostFaults.h"
#include "platform/Kernel.h"

namespace {

// ReadLine fails once one line passes this many bytes (1048576), and ReadCsv applies the same
// bound to the summed lengths of a quoted record's continuation lines.
constexpr std::size_t kMaxRecord = 1 << 20;  // bytes in one record

// Null is set for a TSV \N, an empty unquoted CSV field and the empty field after a trailing
// comma, so it stays distinct from an empty quoted CSV field ("").
struct TField {
  std::string Text;
  bool Null = false;
};

// Reads records of either format from the file.
class TRecordReader {
 public:
  explicit TRecordReader(UStringView path) : FPath(path), FIn(std::filesystem::path(UString(path)), std::ios::binary) {
    // The message adds the OS error text for errno, so a missing or unreadable file is reported
    // before any parsing.
    if (!FIn) throw EHostError(E_FAIL, u"Cannot open " + FPath + u": " + OSErrorText(errno));
  }

  [[noreturn]] void Fail(const std::string& why) const {
    // FLine counts the lines read so far, so the reported line is the last one ReadLine returned,
    // or the one that overran kMaxRecord.
    throw EHostError(E_INVALIDARG, FPath + u", line " + IntToStr(FLine) + u": " + U(why));
  }

  // The header decides the format.
  bool ReadHeader(std::vector<TField>& out) {
    std::string line;
    if (!ReadLine(line)) return false;
    // A leading UTF-8 byte order mark is dropped so it does not become part of the first column
    // name.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // A tab anywhere in the header makes the whole file TSV; otherwise the header line is pushed
    // back so ReadCsv parses it with full quoting rules.
    FTsv = line.find('\t') != std::string::npos;
    if (FTsv) {
      SplitTsv(line, out);
    } else {
      FPending = std::move(line);
      FHasPending = true;
      ReadCsv(out);
    }
    return true;
  }

  bool Read(std::vector<TField>& out) {
    if (FTsv) {
      std::string line;
      // Blank lines between TSV records are skipped; false means end of file.
      do {
        if (!ReadLine(line)) return false;
      } while (line.empty());
      SplitTsv(line, out);
      return true;
    }
    return ReadCsv(out);
  }

  int Line() const { return FLine; }

 private:
  bool ReadLine(std::string& line) {
    // The header line pushed back by ReadHeader is handed out once before reading resumes.
    if (FHasPending) {
      line = std::move(FPending);
      FHasPending = false;
      return true;
    }
    line.clear();
    int c;
    bool any = false;
    while ((c = FIn.get()) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
      if (line.size() > kMaxRecord) {
        ++FLine;
        Fail("the line is longer than " + std::to_string(kMaxRecord) + " bytes");
      }
    }
    // A last line with no newline still counts, but a file ending in a newline yields no extra
    // empty line.
    if (!any) return false;
    ++FLine;
    // Dropping a final CR lets files with CRLF line ends read the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  void SplitTsv(const std::string& line, std::vector<TField>& out) {
    out.clear();
    // There is always at least one field, and each tab starts another, so "a\t" gives two fields,
    // the second empty but not Null.
    out.emplace_back();
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\t') {
        out.emplace_back();
      } else if (c == '\\') {
        if (++i >= line.size()) Fail("a backslash ends the line");
        switch (line[i]) {
          case '\\': out.back().Text += '\\'; break;
          case 't': out.back().Text += '\t'; break;
          case 'n': out.back().Text += '\n'; break;
          case 'r': out.back().Text += '\r'; break;
          case 'N':
            // \N must open its field and be followed by a tab or the line's end: "a\N" and "\Nb"
            // both fail.
            if (!out.back().Text.empty() || (i + 1 < line.size() && line[i + 1] != '\t'))
              Fail("\\N must stand alone in its field");
            out.back().Null = true;
            break;
          default: Fail(std::string("unknown escape \\") + line[i]);
        }
      } else {
        out.back().Text += c;
      }
    }
  }

  // One CSV record; it may span lines inside quotation marks.
  bool ReadCsv(std::vector<TField>& out) {
    std::string line;
    do {
      if (!ReadLine(line)) return false;
    } while (line.empty());
    out.clear();
    std::size_t i = 0, total = 0;
    for (;;) {
      TField f;
      if (i < line.size() && line[i] == '"') {
        ++i;
        for (;;) {
          if (i >= line.size()) {
            // The quoted field goes on in the next line.
            f.Text += '\n';
            if (!ReadLine(line)) Fail("a quoted field is not closed");
            total += line.size();
            // Only continuation lines are summed here; the first line was already bounded by
            // ReadLine.
            if (total > kMaxRecord) Fail("the record is longer than " + std::to_string(kMaxRecord) + " bytes");
            i = 0;
            continue;
          }
          if (line[i] == '"') {
            // A doubled quotation mark inside quotes stands for one literal quotation mark.
            if (i + 1 < line.size() && line[i + 1] == '"') {
              f.Text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          f.Text += line[i++];
        }
        if (i < line.size() && line[i] != ',') Fail("text follows a closing quotation mark");
      } else {
        std::size_t end = line.find(',', i);
        if (end == std::string::npos) end = line.size();
        f.Text = line.substr(i, end - i);
        if (f.Text.find('"') != std::string::npos) Fail("a quotation mark inside an unquoted field");
        // An empty unquoted field is Null, so "a,,b" gives "a", Null, "b".
        f.Null = f.Text.empty();
        i = end;
      }
      out.push_back(std::move(f));
      if (i >= line.size()) break;
      ++i;  // the comma
      if (i >= line.size()) {
        // A trailing comma adds a final Null field: "a," gives "a" and Null, which keeps the field
        // count equal to the header's.
        out.push_back(TField{{}, true});
        break;
      }
    }
    return true;
  }

  UString FPath;
  std::ifstream FIn;
  int FLine = 0;
  bool FTsv = false;
  bool FHasPending = false;
  std::string FPending;
};

std::optional<UString> BooleanValue(const TField& f, TRecordReader& r) {
  // Null or empty leaves the column unset; otherwise the trimmed, lower-cased text is matched, so
  // " YES " and "-1" both become "1".
  if (f.Null || f.Text.empty()) return std::nullopt;
  UString v = LowerCaseAscii(Trim(U(f.Text)));
  if (v == u"1" || v == u"-1" || v == u"true" || v == u"yes") return UString(u"1");
  if (v == u"0" || v == u"false" || v == u"no") return UString(u"0");
  r.Fail("Use_BUREAU takes 1, 0, -1, true, false, yes or no, not \"" + f.Text + "\"");
}

}  // namespace

// The four escapes written here are the ones SplitTsv decodes, so exported text reads back
// unchanged.
static void WriteEscaped(std::ostream& out, UStringView text) {
  const std::string s = UStringToUtf8(text);
  // The text between the characters that need escaping goes out in one piece: most values
  // have none.
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char* escape = nullptr;
    switch (s[i]) {
      case '\\': escape = "\\\\"; break;
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      default: continue;
    }
    out.write(s.data() + from, static_cast<std::streamsize>(i - from));
    out.write(escape, 2);
    from = i + 1;
  }
  out.write(s.data() + from, static_cast<std::streamsize>(s.size() - from));
}

// Example: "é" is C3 A9, two bytes less one continuation byte, giving 1 unit; a four-byte sequence
// starting at F0 or above loses three continuation bytes and gains one for its lead byte, giving 2
// units.
std::size_t TrimmedUtf16Length(std::string_view s) {
  std::size_t from = 0, to = s.size();
  while (from < to && static_cast<unsigned char>(s[from]) <= 0x20) ++from;
  while (to > from && static_cast<unsigned char>(s[to - 1]) <= 0x20) --to;
  // A byte a unit, but for continuation bytes (none) and the lead byte of four (two).
  std::size_t units = to - from;
  for (std::size_t i = from; i < to; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) continue;
    if ((b & 0xC0) == 0x80) --units;
    else if (b >= 0xF0) ++units;
  }
  return units;
}

namespace {
bool Blank(std::string_view s) {
  // True for an empty string too, as all_of holds on an empty range.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}
}  // namespace

bool FillsOrLengthens(int column, std::optional<std::string_view> before, std::optional<std::string_view> after) {
  // Example for the last rule: before " ab " trims to 2 units and after "abc" counts 3, so the
  // change is reported.
  if (column == static_cast<int>(TCallbookColumn::OMCALL)) return false;
  // A boolean column counts only when it becomes "1"; clearing it or setting it to "0" does not.
  if (IsBooleanColumn(column)) return after == "1";
  // The QSL route is taken whatever its length.
  if (column == static_cast<int>(TCallbookColumn::QSLMANAGER)) return true;
  // A Null new value never fills or lengthens.
  if (!after) return false;
  // Most changes fill an empty value, which needs no counting.
  if (!before || Blank(*before)) return !Blank(*after);
  return TrimmedUtf16Length(*after) > TrimmedUtf16Length(*before);
}

bool FillsOrLengthens(int column, const std::optional<UString>& before, const std::optional<UString>& after) {
  // The UTF-8 copies live until the call returns, which the string_views passed on need.
  const std::optional<std::string> b = before ? std::optional(UStringToUtf8(*before)) : std::nullopt;
  const std::optional<std::string> a = after ? std::optional(UStringToUtf8(*after)) : std::nullopt;
  return FillsOrLengthens(column, b ? std::optional<std::string_view>(*b) : std::nullopt,
                          a ? std::optional<std::string_view>(*a) : std::nullopt);
}

void WriteTsvValue(std::ostream& out, const std::optional<UString>& value) {
  // Null is written as \N, which SplitTsv reads back as a Null field.
  if (value)
    WriteEscaped(out, *value);
  else
    out << "\\N";
}

void ImportCallbookFile(TCallbookDb& db, UStringView path, TCallRule rule) {
  TRecordReader reader(path);
  std::vector<TField> fields;
  // A file with no bytes at all has no header and is rejected here.
  if (!reader.ReadHeader(fields)) reader.Fail("the file is empty; its first line must name the columns");
  std::vector<int> columns;
  bool haveCall = false;
  for (const TField& f : fields) {
    UString name = Trim(U(f.Text));
    auto col = FindCallbookColumn(name);
    if (!col) reader.Fail("CALLBOOK has no column \"" + UStringToUtf8(name) + "\"");
    for (int c : columns)
      if (c == *col) reader.Fail("column " + UStringToUtf8(name) + " is named twice");
    haveCall = haveCall || *col == static_cast<int>(TCallbookColumn::OMCALL);
    columns.push_back(*col);
  }
  if (!haveCall) reader.Fail("the header names no OMCALL column");

  db.Insert([&](TCallbookRow& row) {
    // The callback fills one row per record and returns false at end of file, which ends the
    // insertion.
    if (!reader.Read(fields)) return false;
    if (fields.size() != columns.size())
      reader.Fail("the header names " + std::to_string(columns.size()) + " columns but the line has " +
                  std::to_string(fields.size()));
    // Resetting the row leaves every column not named in the header unset.
    row = {};
    for (std::size_t i = 0; i < columns.size(); ++i) {
      int c = columns[i];
      const TField& f = fields[i];
      if (IsBooleanColumn(c)) {
        row[c] = BooleanValue(f, reader);
      } else if (!f.Null) {
        if (!IsValidUtf8(f.Text)) reader.Fail("the text is not valid UTF-8");
        row[c] = U(f.Text);
      }
    }
    // row[0] is checked only under TCallRule::Required, so other rules accept records whose row[0]
    // is unset or empty.
    if (rule == TCallRule::Required && (!row[0] || row[0]->empty())) reader.Fail("OMCALL is empty");
    return true;
  });
}

void ExportCallbookTsv(TCallbookDb::TCursor& cursor, std::ostream& out) {
  // Every column is written in index order, whatever the cursor holds, so each line has
  // kCallbookColumnCount fields.
  for (int c = 0; c < kCallbookColumnCount; ++c) out << (c ? "\t" : "") << UStringToUtf8(CallbookColumnName(c));
  out << '\n';
  for (; !cursor.Eof(); cursor.Next()) {
    for (int c = 0; c < kCallbookColumnCount; ++c) {
      if (c) out << '\t';
      // Null and text are told apart with the same \N convention that WriteTsvValue uses.
      if (cursor.IsNull(c))
        out << "\\N";
      else
        WriteEscaped(out, cursor.Text(c));
    }
    out << '\n';
  }
}
