// The window that shows what a previewed update would change.
#pragma once

#include <QWidget>
#include <vector>

#include "host/callbook/CallbookDb.h"

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class THostGuiChangesModel;
class THostGuiChangesProxy;

// A top-level window over its parent: a heading, the per-column counts and the total,
// a filter box, and the table of old and new values, sortable by a click on a header.
// The rows show in the order the run changed them until a header is clicked.
class THostGuiPreview : public QWidget {
 public:
  // heading says which run this was and what it did, e.g. its statements and result;
  // otherwise counts the values that did not fill or lengthen their column.
  THostGuiPreview(std::vector<TValueChange> changes, const TColumnCounts& counts, const QString& heading,
                  QWidget* parent = nullptr, const TColumnCounts& otherwise = {});

  THostGuiChangesModel* Model() const { return FModel; }
  THostGuiChangesProxy* Proxy() const { return FProxy; }
  QTableView* Table() const { return FTable; }
  QLineEdit* Filter() const { return FFilter; }
  // The line of per-column counts and the total.
  QLabel* Counts() const { return FCounts; }
  // Applies the filter box's text now instead of after the pause that typing gets.
  void ApplyFilter();

 private:
  void ShowShown();

  THostGuiChangesModel* FModel;
  THostGuiChangesProxy* FProxy;
  QTableView* FTable;
  QLineEdit* FFilter;
  QLabel* FCounts;
  QLabel* FShown;
  QTimer* FTyping;
};
