// Loading a table from the file into the query's column stores.
#include <algorithm>
#include <bit>

#include "jet/EDatabaseError.h"
#include "jet/JetHandle.h"
#include "jet/JetLongValue.h"
#include "jet/JetQuery.h"
#include "jet/JetSelect.h"
#include "jet/JetTableDef.h"
#include "jet/JetTableReader.h"
#include "jet/JetValueText.h"

namespace {

std::uint64_t U64(const unsigned char* p) { return std::uint64_t(JetU32(p)) | (std::uint64_t(JetU32(p + 4)) << 32); }

// The bytes a fixed value of each kind needs; shorter values read as NULL.
std::uint32_t NeededBytes(int type) {
  switch (type) {
    case jdtByte: return 1;
    case jdtInteger: return 2;
    case jdtLongInteger: case jdtSingle: return 4;
    case jdtCurrency: case jdtDouble: case jdtDateTime: return 8;
    case jdtGuid: return 16;
    case jdtNumeric: return 17;
    default: return 0;
  }
}

}  // namespace

void TJetQuery::Load(const TJetSelect& select) {
  TJetConnection::THandle& h = *FConnection.Handle();
  const TJetCatalogEntry* found = h.Catalog.Find(select.Table);
  if (!found)
    throw EDatabaseError(Format(
        u"The database engine cannot find the input table or query '%s'. Make sure it exists "
        u"and that its name is spelled correctly.",
        {select.Table}));

  TJetPageFile& file = h.File;
  const TJetTableDef def(file, found->Name, found->Page);
  const auto& defs = def.Columns();
  const std::size_t numCols = defs.size();
  FColumns.reserve(numCols);
  constexpr std::uint32_t kSampleRows = 4096;
  // Expected rows, capped by what the file can hold (a row takes at least a 2-byte entry
  // and a few bytes of its own), so that a damaged definition cannot make us reserve much.
  const std::uint64_t fileRows = std::uint64_t(file.PageCount()) * file.PageSize() / 8;
  const std::uint32_t expected =
      std::uint32_t(std::min<std::uint64_t>({def.RecordedRows(), fileRows, 1u << 24}));
  // Each column's kind and the bytes its fixed values need, looked up once.
  std::vector<int> types;
  std::vector<std::uint32_t> needed;
  for (const TJetColumnDef& d : defs) {
    types.push_back(d.Type);
    needed.push_back(NeededBytes(d.Type));
    FColumns.emplace_back(d.Name, d.Type);
    FColumns.back().Reserve(expected, std::size_t(std::min(expected, kSampleRows)) * 8);
  }
  const bool jet4 = file.Jet4();
  TJetLongValue longValue(file, def.Name());
  std::vector<unsigned char> bytes;

  // Once the first rows show how long the values are, each arena is sized for all rows, so
  // that it is not copied again and again as it grows.
  std::uint32_t loaded = 0;
  TJetTableReader(file, def).ForEachRow([&](const unsigned char* page, const std::vector<TJetValue>& values) {
    if (++loaded == kSampleRows && expected > kSampleRows)
      for (TJetColumn& c : FColumns)
        c.Reserve(expected, std::size_t(double(c.Arena().size()) / kSampleRows * expected * 1.125) + expected);
    for (std::size_t c = 0; c < numCols; ++c) {
      const TJetValue& v = values[c];
      const int type = types[c];
      TJetColumn& out = FColumns[c];
      TJetText& arena = out.Arena();
      bool isNull = v.Null;
      if (type == jdtBoolean) {
        // A Boolean's value is its bit in the null mask: set means True.
        AppendBoolean(arena, !isNull);
        isNull = false;
      } else if (!isNull) {
        const unsigned char* p = page + v.Begin;
        if (v.Size < needed[c]) {
          isNull = true;
        } else {
          switch (type) {
            case jdtText: AppendJetText(arena, p, v.Size, jet4); break;
            case jdtMemo:
              longValue.Read(p, v.Size, bytes);
              AppendJetText(arena, bytes.data(), bytes.size(), jet4);
              break;
            case jdtLongBinary:
              longValue.Read(p, v.Size, bytes);
              AppendHex(arena, bytes.data(), bytes.size());
              break;
            case jdtBinary: AppendHex(arena, p, v.Size); break;
            case jdtByte: AppendInt(arena, p[0]); break;
            case jdtInteger: AppendInt(arena, std::int16_t(JetU16(p))); break;
            case jdtLongInteger: AppendInt(arena, std::int32_t(JetU32(p))); break;
            case jdtCurrency: AppendCurrency(arena, std::int64_t(U64(p))); break;
            case jdtSingle: AppendSingle(arena, std::bit_cast<float>(JetU32(p))); break;
            case jdtDouble: AppendDouble(arena, std::bit_cast<double>(U64(p))); break;
            case jdtDateTime: AppendDate(arena, std::bit_cast<double>(U64(p))); break;
            case jdtGuid: AppendGuid(arena, p); break;
            case jdtNumeric: AppendDecimal(arena, p, defs[c].Scale); break;
            default: isNull = true; break;  // a kind this layer does not know
          }
        }
      }
      out.EndRow(isNull);
    }
  });
}
