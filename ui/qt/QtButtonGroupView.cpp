/*
 * Shows a button group's object as a captioned box of buttons placed on a grid in the group's
 * column count. A derived view makes the buttons and calls Build; clicks go to the object through
 * Dispatch, and the object's change notices call Sync to mirror its state.
 */
#include "ui/qt/QtButtonGroupView.h"

#include <QAbstractButton>
#include <QGridLayout>

#include "ui/Form.h"
#include "ui/qt/QtGroupLayout.h"

TQtButtonGroupView::TQtButtonGroupView(TButtonGroup& group, QWidget* parent) : QGroupBox(parent), FGroup(group) {
  setFont(qt_view::DialogFont(true));
}

void TQtButtonGroupView::Build(std::vector<QAbstractButton*> buttons) {
  FItems = std::move(buttons);
  auto* grid = qt_view::NewGroupGrid(this, FGroup.Columns);
  const int count = static_cast<int>(FItems.size());
  for (int i = 0; i < count; ++i) {
    QAbstractButton* item = FItems[std::size_t(i)];
    item->setFont(qt_view::DialogFont());
    connect(item, &QAbstractButton::clicked, this, [this, i] {
      // Qt has already toggled the clicked button; Sync puts back the object's state before the
      // object decides, and its change notice then shows the result.
      Sync();
      // i is captured by value, so each button reports its own item index.
      Forms::TForm::Dispatch([this, i] { FGroup.UserClick(i); });
    });
    qt_view::PlaceGroupItem(grid, item, i, count, FGroup.Columns);
  }
  FLink.Connect(FGroup, [this] { Sync(); });
  Sync();
}

void TQtButtonGroupView::Sync() {
  setTitle(qt_view::ToQString(FGroup.Caption));
  setEnabled(FGroup.Enabled());
  setVisible(FGroup.Visible());
  // Bounded by both counts, so a group that has gained or lost items since Build touches only
  // buttons that exist.
  for (int i = 0; i < int(FItems.size()) && i < FGroup.ItemCount(); ++i) {
    QAbstractButton* item = FItems[std::size_t(i)];
    item->setChecked(FGroup.ItemChecked(i));
    item->setEnabled(FGroup.ItemEnabled(i));
  }
}
