/*
 * Parses the two statement forms the host accepts from the plug-in into column indexes and bound
 * values. A TJetParser walks the statement once, left to right, splitting it into words, text
 * literals and one-character symbols. ParseCallbookUpdate and ParseCallbookSelect call its
 * Keyword, Symbol, Column, Value and End steps in the grammar's order, and use Peek to choose
 * between optional parts. Every mismatch goes through Fail, which throws at once, so a statement
 * either parses whole or yields no result.
 */
#include "host/callbook/JetSql.h"

#include "host/HostFaults.h"

namespace {

// Indexed by TCallbookColumn's values, so the order must match that enum's order.
constexpr const char16_t* kColumnNames[kCallbookColumnCount] = {u"OMCALL", u"OMNAME",     u"OMQTH",     u"GRIDSQUARE",
                                                                u"STATE",  u"QSLMANAGER", u"Use_BUREAU"};

enum class TTok { End, Word, Text, Symbol };

// A token's text points into the statement, which outlives the parser.
struct TToken {
  TTok Kind = TTok::End;
  UStringView Text;  // word, literal content or the symbol
};

// Only ASCII letters, digits and underscore; any other character, such as a non-ASCII letter, ends
// a word and comes back as a one-character symbol.
bool IsWordChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Reads one statement token by token and names the statement in every error.
class TJetParser {
 public:
  explicit TJetParser(UStringView sql) : FSql(sql) {}

  [[noreturn]] void Fail(UStringView why) const {
    // Caps the quoted statement so a long SET list does not flood the message: a 450-character
    // statement shows its first 300 characters followed by "...".
    constexpr std::size_t kShown = 300;
    UString shown(FSql.substr(0, kShown));
    if (FSql.size() > kShown) shown += u"...";
    throw EHostError(DB_E_ERRORSINCOMMAND, UString(u"The host cannot run the statement ") + u"\u00AB" + shown +
                                               u"\u00BB: " + UString(why) + u".");
  }

  // Skips every character up to and including the space, which takes in tabs and line breaks as
  // well. At the end of the statement the default token, of kind End, is returned.
  TToken Next() {
    while (FPos < FSql.size() && FSql[FPos] <= u' ') ++FPos;
    TToken t;
    if (FPos >= FSql.size()) return t;
    char16_t c = FSql[FPos];
    // There is no escape inside a literal: 'O''Brien' reads as the literal O, then the literal
    // Brien.
    if (c == u'\'' || c == u'"') {
      std::size_t end = FSql.find(c, FPos + 1);
      if (end == UStringView::npos) Fail(u"a text literal is not closed");
      t.Kind = TTok::Text;
      t.Text = FSql.substr(FPos + 1, end - FPos - 1);
      FPos = end + 1;
    } else if (IsWordChar(c)) {
      std::size_t start = FPos;
      while (FPos < FSql.size() && IsWordChar(FSql[FPos])) ++FPos;
      t.Kind = TTok::Word;
      t.Text = FSql.substr(start, FPos - start);
    } else {
      t.Kind = TTok::Symbol;
      t.Text = FSql.substr(FPos, 1);
      ++FPos;
    }
    return t;
  }

  void Keyword(UStringView word) {
    TToken t = Next();
    if (t.Kind != TTok::Word || !SameTextAscii(t.Text, word)) Fail(UString(u"expected ") + UString(word) + Found(t));
  }
  void Symbol(char16_t c) {
    TToken t = Next();
    if (t.Kind != TTok::Symbol || t.Text[0] != c) Fail(UString(u"expected \"") + c + u"\"" + Found(t));
  }
  // Yields the column's index in table order, so callers compare it against casts of
  // TCallbookColumn.
  int Column() {
    TToken t = Next();
    if (t.Kind != TTok::Word) Fail(u"expected a column name" + Found(t));
    auto col = FindCallbookColumn(t.Text);
    if (!col) Fail(u"CALLBOOK has no column " + UString(t.Text));
    return *col;
  }
  // A Boolean word leaves Text empty, and a text literal leaves IsBoolean false; callers check
  // IsBoolean against the column's kind.
  TCallbookValue Value() {
    TToken t = Next();
    TCallbookValue v;
    if (t.Kind == TTok::Text) {
      v.Text = UString(t.Text);
    } else if (t.Kind == TTok::Word && (SameTextAscii(t.Text, u"TRUE") || SameTextAscii(t.Text, u"FALSE"))) {
      v.IsBoolean = true;
      v.Boolean = SameTextAscii(t.Text, u"TRUE");
    } else {
      Fail(u"expected a text literal, TRUE or FALSE" + Found(t));
    }
    return v;
  }
  // The statement ends here; one closing semicolon is allowed.
  void End() {
    TToken t = Next();
    // So both "...;" and "..." pass, but ";;" fails on its second semicolon.
    if (t.Kind == TTok::Symbol && t.Text == u";") t = Next();
    if (t.Kind != TTok::End) Fail(u"unexpected text after the end of the statement" + Found(t));
  }
  // Restores the position afterwards, so the next Next or Keyword reads the same token again.
  TToken Peek() {
    std::size_t keep = FPos;
    TToken t = Next();
    FPos = keep;
    return t;
  }

  static UString Found(const TToken& t) {
    switch (t.Kind) {
      case TTok::End:
        return u", found the end";
      case TTok::Text:
        return u", found a text literal";
      default:
        return u", found \"" + UString(t.Text) + u"\"";
    }
  }

 private:
  UStringView FSql;
  std::size_t FPos = 0;
};

}  // namespace

const char16_t* CallbookColumnName(int column) { return kColumnNames[column]; }

// Returns the index in table order; a name such as "omcall" matches OMCALL.
std::optional<int> FindCallbookColumn(UStringView name) {
  static constexpr UStringView kNames[kCallbookColumnCount] = {u"OMCALL", u"OMNAME",     u"OMQTH",     u"GRIDSQUARE",
                                                              u"STATE",  u"QSLMANAGER", u"Use_BUREAU"};
  for (int i = 0; i < kCallbookColumnCount; ++i)
    if (SameTextAscii(name, kNames[i])) return i;
  return std::nullopt;
}

TCallbookUpdate ParseCallbookUpdate(UStringView sql) {
  TJetParser p(sql);
  TCallbookUpdate u;
  u.Columns.reserve(kCallbookColumnCount);
  u.Values.reserve(kCallbookColumnCount);
  p.Keyword(u"UPDATE");
  p.Keyword(u"CALLBOOK");
  p.Keyword(u"SET");
  // The SET list needs at least one assignment; a comma after an assignment demands another.
  for (;;) {
    int col = p.Column();
    // At most seven columns, so a linear scan over those already set is enough.
    for (int c : u.Columns)
      if (c == col) p.Fail(UString(u"column ") + CallbookColumnName(col) + u" is set twice");
    p.Symbol(u'=');
    TCallbookValue v = p.Value();
    if (IsBooleanColumn(col) != v.IsBoolean)
      p.Fail(UString(u"column ") + CallbookColumnName(col) +
             (v.IsBoolean ? u" holds text, not TRUE or FALSE" : u" takes TRUE or FALSE, not text"));
    u.Columns.push_back(col);
    u.Values.push_back(std::move(v));
    // Peek, so that a non-comma token stays unread for the WHERE keyword below.
    TToken t = p.Peek();
    if (t.Kind == TTok::Symbol && t.Text == u",") {
      p.Next();
      continue;
    }
    break;
  }
  p.Keyword(u"WHERE");
  // Column() already rejects unknown names; this narrows the WHERE clause to the callsign column.
  if (p.Column() != static_cast<int>(TCallbookColumn::OMCALL)) p.Fail(u"only WHERE OMCALL=value is understood");
  p.Symbol(u'=');
  TCallbookValue call = p.Value();
  if (call.IsBoolean) p.Fail(u"OMCALL holds text, not TRUE or FALSE");
  u.Call = std::move(call.Text);
  p.End();
  return u;
}

TCallbookSelect ParseCallbookSelect(UStringView sql) {
  TJetParser p(sql);
  TCallbookSelect s;
  p.Keyword(u"SELECT");
  p.Symbol(u'*');
  p.Keyword(u"FROM");
  p.Keyword(u"CALLBOOK");
  // WHERE and ORDER BY are both optional but must come in this order; "SELECT * FROM CALLBOOK
  // ORDER BY omcall;" leaves Call empty and sets OrderByCall.
  TToken t = p.Peek();
  if (t.Kind == TTok::Word && SameTextAscii(t.Text, u"WHERE")) {
    p.Next();
    if (p.Column() != static_cast<int>(TCallbookColumn::OMCALL)) p.Fail(u"only WHERE OMCALL=value is understood");
    p.Symbol(u'=');
    TCallbookValue call = p.Value();
    if (call.IsBoolean) p.Fail(u"OMCALL holds text, not TRUE or FALSE");
    s.Call = std::move(call.Text);
    // Re-peeks after the WHERE value, so ORDER BY may follow it.
    t = p.Peek();
  }
  if (t.Kind == TTok::Word && SameTextAscii(t.Text, u"ORDER")) {
    p.Next();
    p.Keyword(u"BY");
    if (p.Column() != static_cast<int>(TCallbookColumn::OMCALL)) p.Fail(u"only ORDER BY OMCALL is understood");
    s.OrderByCall = true;
  }
  p.End();
  return s;
}
