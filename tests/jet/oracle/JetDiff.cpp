/*
 * Checks the database layer against libmdb's reading of the same file. CompareWithLayer opens the
 * file with TJetConnection. For each libmdb table it runs SELECT * and compares column names,
 * kinds, row count and every value as text. It then reruns the query ordered by the first and by
 * the last column, and matches that against libmdb's rows stably sorted the same way. ReadOrRefuse
 * only reads every value of the named tables: it accepts a refusal by EDatabaseError and reports
 * any other exception.
 */
#include "tests/jet/oracle/JetDiff.h"

#include <algorithm>
#include <optional>

#include "jet/EDatabaseError.h"
#include "jet/JetConnection.h"
#include "jet/JetField.h"
#include "jet/JetQuery.h"

namespace {

// Builds the string Open takes, turning the UTF-8 path into UString.
UString ConnectionString(const std::string& path) {
  return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Utf8ToUString(path) + u";";
}

// Brackets quote the name; a name holding ']' cannot be quoted this way, so both callers skip such
// tables.
UString SelectAll(const UString& table) { return u"SELECT * FROM [" + table + u"]"; }

// NULL is shown bare and text in quotes, so NULL and an empty string read differently; text over
// 160 UTF-8 bytes is cut, and the count given is the whole value's UTF-16 units.
std::string Shown(const std::optional<UString>& v) {
  if (!v) return "NULL";
  std::string s = UStringToUtf8(*v);
  if (s.size() > 160) s = s.substr(0, 160) + "... (" + std::to_string(v->size()) + " units)";
  return "'" + s + "'";
}

// libmdb converts names through iconv, which writes '?' for a character it cannot convert
// (a byte the code page leaves undefined, an unpaired surrogate); such a '?' stands for any
// one character of the layer's name.
bool SameName(const UString& layer, const UString& libmdb) {
  if (layer.size() != libmdb.size()) return false;
  for (std::size_t i = 0; i < layer.size(); ++i)
    if (layer[i] != libmdb[i] && libmdb[i] != u'?') return false;
  return true;
}

// Names pair by position, so the same names in another order do not match.
bool SameNames(const std::vector<UString>& layer, const std::vector<UString>& libmdb) {
  if (layer.size() != libmdb.size()) return false;
  for (std::size_t i = 0; i < layer.size(); ++i)
    if (!SameName(layer[i], libmdb[i])) return false;
  return true;
}

}  // namespace

TJetDiff CompareWithLayer(const std::string& path, const std::string& label, const TMdbDatabase& want,
                          std::size_t maxDifferences) {
  TJetDiff out;
  TJetConnection db;
  try {
    db.Open(ConnectionString(path));
  } catch (const EDatabaseError& e) {
    out.FileRefused = e.what();
    return out;
  } catch (const std::exception& e) {
    out.Differences.push_back(label + ": opening raised a non-database error: " + e.what());
    return out;
  }
  // A version mismatch is noted, and the tables are still compared.
  if (db.JetVersion() != want.Version)
    out.Differences.push_back(label + ": the layer reads Jet " + std::to_string(db.JetVersion()) +
                              ", libmdb Jet " + std::to_string(want.Version));
  // Counts every differing value, including those past maxDifferences, for the summary at the end.
  std::size_t valueDiffs = 0;
  for (const TMdbTable& t : want.Tables) {
    const std::string where = label + ", table " + UStringToUtf8(t.Name);
    // libmdb could not read this table, so there is nothing to compare it with.
    if (!t.Error.empty()) {
      ++out.LibmdbRefusedTables;
      continue;
    }
    if (t.Name.find(u']') != UString::npos) continue;  // no way to name it in the statement
    try {
      TJetQuery q(db);
      q.SetSQL(SelectAll(t.Name));
      try {
        q.Open();
      } catch (const EDatabaseError& e) {
        out.TablesRefused.push_back(where + ": " + e.what());
        continue;
      }
      // Counts only the tables the layer opened.
      ++out.Tables;
      std::vector<UString> names;
      std::vector<int> kinds;
      for (std::uint32_t i = 0; i < q.FieldCount(); ++i) {
        // The layer refuses a column name holding a control character (U+0000 among them,
        // which would end libmdb's C string), so names compare whole.
        names.push_back(q.Fields(i).FieldName());
        kinds.push_back(q.Fields(i).DataType());
      }
      if (!SameNames(names, t.Columns)) {
        // Finds the first position where the names part. If one list is a prefix of the other, i
        // stops at the shorter length: layer 5 columns and libmdb 6 give i = 5, and the layer's
        // side shows "none".
        std::size_t i = 0;
        while (i < names.size() && i < t.Columns.size() && SameName(names[i], t.Columns[i])) ++i;
        auto nameAt = [i](const std::vector<UString>& v) {
          if (i >= v.size()) return std::string("none");
          std::string quoted(1, '\'');
          quoted += UStringToUtf8(v[i]);
          quoted += '\'';
          return quoted;
        };
        out.Differences.push_back(where + ": columns differ from column " + std::to_string(i) + " on: layer " +
                                  nameAt(names) + " of " + std::to_string(names.size()) + " columns, libmdb " +
                                  nameAt(t.Columns) + " of " + std::to_string(t.Columns.size()));
        // With the columns unpaired, kinds, values and sorting cannot be compared, so the table
        // ends here.
        continue;
      }
      // Kinds are compared only once the names match, so position i names the same column on both
      // sides.
      for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] != t.Types[i])
          out.Differences.push_back(where + ", column " + UStringToUtf8(names[i]) + ": kind " +
                                    std::to_string(kinds[i]) + " in the layer, " + std::to_string(t.Types[i]) +
                                    " in libmdb");
      // Rows pair by index, so a different count leaves nothing sound to compare value by value.
      if (q.RecordCount() != t.Rows.size()) {
        out.Differences.push_back(where + ": the layer reads " + std::to_string(q.RecordCount()) + " rows, libmdb " +
                                  std::to_string(t.Rows.size()));
        continue;
      }
      std::uint32_t r = 0;
      for (q.First(); !q.Eof(); q.Next(), ++r) {
        for (std::uint32_t i = 0; i < q.FieldCount(); ++i) {
          TJetField& f = q.Fields(i);
          const std::optional<UString> got = f.IsNull() ? std::nullopt : std::optional<UString>(f.AsString());
          const std::optional<UString>& exp = t.Rows[r][i];
          ++out.Values;
          // Every difference is counted, but only the first maxDifferences are written: a limit of
          // 3 with 5 differences gives 3 messages, and the last line adds "2 more values differ".
          if (got != exp && valueDiffs++ < maxDifferences)
            out.Differences.push_back(where + ", row " + std::to_string(r) + ", column " +
                                      UStringToUtf8(t.Columns[i]) + ": layer " + Shown(got) + ", libmdb " +
                                      Shown(exp));
        }
      }
      out.Rows += r;
      // Sorted by its first and by its last column, the table must give libmdb's rows in
      // the query's order: NULL first, then text with ASCII letters folded to lower case,
      // equal values in table order.
      for (const std::size_t named : {std::size_t(0), t.Columns.size() - 1}) {
        // ORDER BY names the first column of that name (a damaged definition may name two
        // alike).
        std::size_t key = 0;
        while (!SameTextAscii(t.Columns[key], t.Columns[named])) ++key;
        // Indices of libmdb's rows, reordered below to the order the query should give.
        std::vector<std::size_t> order(t.Rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
          const std::optional<UString>&x = t.Rows[a][key], &y = t.Rows[b][key];
          // True only for NULL before non-NULL; two NULLs are equal, and stable_sort keeps them in
          // table order.
          if (!x || !y) return !x && y;
          return LowerCaseAscii(*x) < LowerCaseAscii(*y);
        });
        TJetQuery sorted(db);
        // Orders by the first column bearing the name, as the query itself would.
        sorted.SetSQL(SelectAll(t.Name) + u" ORDER BY [" + t.Columns[key] + u"]");
        try {
          sorted.Open();
        } catch (const EDatabaseError& e) {
          out.Differences.push_back(where + ": read whole, but refused sorted by " + UStringToUtf8(t.Columns[key]) +
                                    ": " + e.what());
          // A refusal here ends this ordering only; the other ordering is still tried.
          continue;
        }
        std::size_t pos = 0;
        // Stops at libmdb's row count so order is never indexed past its end; extra rows show in
        // the count check below.
        for (sorted.First(); !sorted.Eof() && pos < order.size(); sorted.Next(), ++pos)
          for (std::uint32_t i = 0; i < sorted.FieldCount(); ++i) {
            TJetField& f = sorted.Fields(i);
            const std::optional<UString> got = f.IsNull() ? std::nullopt : std::optional<UString>(f.AsString());
            const std::optional<UString>& exp = t.Rows[order[pos]][i];
            if (got != exp && valueDiffs++ < maxDifferences)
              out.Differences.push_back(where + " sorted by " + UStringToUtf8(t.Columns[key]) + ", position " +
                                        std::to_string(pos) + ", column " + UStringToUtf8(t.Columns[i]) + ": layer " +
                                        Shown(got) + ", libmdb " + Shown(exp));
          }
        if (sorted.RecordCount() != order.size())
          out.Differences.push_back(where + " sorted by " + UStringToUtf8(t.Columns[key]) + ": the layer gives " +
                                    std::to_string(sorted.RecordCount()) + " rows");
      }
    } catch (const std::exception& e) {
      // Any other exception ends this table's comparison and is reported as a difference.
      out.Differences.push_back(where + ": the layer raised a non-database error: " + e.what());
    }
  }
  if (valueDiffs > maxDifferences)
    out.Differences.push_back(label + ": " + std::to_string(valueDiffs - maxDifferences) + " more values differ");
  return out;
}

std::vector<std::string> ReadOrRefuse(const std::string& path, const std::string& label,
                                      const std::vector<UString>& tables) {
  std::vector<std::string> out;
  TJetConnection db;
  try {
    db.Open(ConnectionString(path));
  } catch (const EDatabaseError&) {
    return out;
  } catch (const std::exception& e) {
    out.push_back(label + ": opening raised a non-database error: " + e.what());
    return out;
  }
  for (const UString& name : tables) {
    if (name.find(u']') != UString::npos) continue;
    try {
      TJetQuery q(db);
      q.SetSQL(SelectAll(name));
      q.Open();
      // Reads every field of every row, so that a damaged value surfaces as an exception here; the
      // value itself is discarded.
      for (q.First(); !q.Eof(); q.Next())
        for (std::uint32_t i = 0; i < q.FieldCount(); ++i) (void)q.Fields(i).AsView();
    } catch (const EDatabaseError&) {
    } catch (const std::exception& e) {
      // Only exceptions other than EDatabaseError are reported; a table refused by a database
      // error passes.
      out.push_back(label + ", table " + UStringToUtf8(name) + ": a non-database error: " + e.what());
    }
  }
  return out;
}
