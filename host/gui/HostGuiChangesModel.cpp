/*
 * Serves a run's value changes to Qt views and lets the proxy sort and filter them without going
 * through QVariant. TextOf maps a table column to the optional text in a TValueChange. CellView
 * turns that into a non-owning view, with "(null)" for NULL, and IsNull tells data when to grey a
 * cell. data, lessThan and filterAcceptsRow all go through these helpers, so what is shown, sorted
 * and matched agrees.
 */
#include "host/gui/HostGuiChangesModel.h"

#include <QBrush>
#include <QFont>

namespace {

constexpr char16_t kNull[] = u"(null)";

// The value of a text cell; null for a NULL value.
const std::optional<UString>* TextOf(const TValueChange& c, int column) {
  // NameColumn and unknown columns give nullptr, because NameColumn holds a callbook column index,
  // not text.
  switch (column) {
    case THostGuiChangesModel::CallColumn:
      return &c.Call;
    case THostGuiChangesModel::OldColumn:
      return &c.Old;
    case THostGuiChangesModel::NewColumn:
      return &c.New;
    default:
      return nullptr;
  }
}

// The cell's text without a copy; "(null)" for NULL.
QStringView CellView(const TValueChange& c, int column) {
  if (column == THostGuiChangesModel::NameColumn) return QStringView(CallbookColumnName(c.Column));
  const std::optional<UString>* v = TextOf(c, column);
  // Both nullptr and nullopt read as "(null)", so an out-of-range column also shows "(null)".
  // NameColumn was already handled above.
  if (!v || !*v) return QStringView(kNull);
  return QStringView((*v)->data(), qsizetype((*v)->size()));
}

bool IsNull(const TValueChange& c, int column) {
  const std::optional<UString>* v = TextOf(c, column);
  // NameColumn and unknown columns are never treated as NULL, so they are never greyed.
  return v && !*v;
}

}  // namespace

THostGuiChangesModel::THostGuiChangesModel(std::vector<TValueChange> changes, QObject* parent)
    : QAbstractTableModel(parent), FChanges(std::move(changes)) {}

QString THostGuiChangesModel::CellText(const TValueChange& change, int column) {
  return CellView(change, column).toString();
}

bool THostGuiChangesModel::Less(const TValueChange& a, const TValueChange& b, int column) {
  // Column names sort by their index in the callbook table, not alphabetically.
  if (column == NameColumn) return a.Column < b.Column;
  const std::optional<UString>* x = TextOf(a, column);
  const std::optional<UString>* y = TextOf(b, column);
  // A column without text makes every pair equal, so the sort leaves the rows in their order.
  if (!x || !y) return false;
  // std::optional comparison puts nullopt first; two texts compare with UString's operator<.
  return *x < *y;  // nullopt orders first
}

int THostGuiChangesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FChanges.size());
}

int THostGuiChangesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant THostGuiChangesModel::data(const QModelIndex& index, int role) const {
  // Indexes past the end give an empty QVariant instead of reading outside the vector.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TValueChange& c = FChanges[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return CellText(c, index.column());
    case Qt::ForegroundRole:
      if (IsNull(c, index.column())) return QBrush(Qt::gray);
      return {};
    case Qt::FontRole:
      if (IsNull(c, index.column())) {
        QFont f;
        f.setItalic(true);
        return f;
      }
      return {};
    default:
      return {};
  }
}

QVariant THostGuiChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const kHeaders[ColumnCount] = {"Callsign", "Column", "Old value", "New value"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QString();
}

THostGuiChangesProxy::THostGuiChangesProxy(THostGuiChangesModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), FSource(source) {
  setSourceModel(source);
}

void THostGuiChangesProxy::SetFilterText(const QString& text) {
  // An unchanged text returns early, so the filter is not run again over every row.
  if (text == FFilter) return;
  FFilter = text;
  invalidateFilter();
}

bool THostGuiChangesProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto& changes = FSource->Changes();
  // The proxy passes source indexes here, so the rows index the model's vector directly. The left
  // index's column is the sorted column.
  return THostGuiChangesModel::Less(changes[std::size_t(left.row())], changes[std::size_t(right.row())], left.column());
}

bool THostGuiChangesProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  if (FFilter.isEmpty()) return true;
  const TValueChange& c = FSource->Changes()[std::size_t(sourceRow)];
  for (int column = 0; column < THostGuiChangesModel::ColumnCount; ++column)
    if (CellView(c, column).contains(FFilter, Qt::CaseInsensitive)) return true;
  return false;
}
