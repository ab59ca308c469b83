/*
 * Holds a read-only copy of the callbook for a QTableView. Reload copies up to Limit rows, ordered
 * by call, as strings inside a model reset, and the view methods only read that copy. The full row
 * count is kept apart, so the status bar can say how many rows were left out.
 */
#include "host/gui/HostGuiCallbookModel.h"

THostGuiCallbookModel::THostGuiCallbookModel(TCallbookDb& db, QObject* parent) : QAbstractTableModel(parent), FDb(db) {
  Reload();
}

void THostGuiCallbookModel::Reload() {
  beginResetModel();
  FRows.clear();
  TCallbookSelect select;
  select.OrderByCall = true;
  {
    // The cursor lives only in this block, so the query is closed before the view is told the
    // reset has ended.
    auto cursor = FDb.Select(select);
    FTotal = cursor->Count();
    FRows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(FTotal, Limit)));
    for (cursor->First(); !cursor->Eof() && FRows.size() < std::size_t(Limit); cursor->Next()) {
      auto& row = FRows.emplace_back();
      for (int c = 0; c < kCallbookColumnCount; ++c) {
        // A NULL cell stays an empty QString and shows the same as empty text.
        if (cursor->IsNull(c)) continue;
        std::string_view text = cursor->Utf8(c);
        row[std::size_t(c)] = QString::fromUtf8(text.data(), qsizetype(text.size()));
      }
    }
  }
  endResetModel();
}

int THostGuiCallbookModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int THostGuiCallbookModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kCallbookColumnCount; }

QVariant THostGuiCallbookModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return FRows[std::size_t(index.row())][std::size_t(index.column())];
}

QVariant THostGuiCallbookModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Vertical headers number rows from 1.
  if (orientation == Qt::Vertical) return section + 1;
  const char16_t* name = CallbookColumnName(section);
  return QString::fromUtf16(name);
}
