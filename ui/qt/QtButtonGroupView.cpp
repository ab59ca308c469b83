#include "ui/qt/QtButtonGroupView.h"

#include <QAbstractButton>
#include <QGridLayout>

#include "ui/Form.h"
#include "ui/qt/QtGroupLayout.h"

TQtButtonGroupView::TQtButtonGroupView(TControl& group, QWidget* parent) : QGroupBox(parent), FControl(group) {
  setFont(qt_view::DialogFont(true));
}

void TQtButtonGroupView::Build(std::vector<QAbstractButton*> buttons, int columns) {
  FItems = std::move(buttons);
  auto* grid = qt_view::NewGroupGrid(this, columns);
  const int count = static_cast<int>(FItems.size());
  for (int i = 0; i < count; ++i) {
    QAbstractButton* item = FItems[std::size_t(i)];
    item->setFont(qt_view::DialogFont());
    connect(item, &QAbstractButton::clicked, this, [this, i] {
      Sync();
      Forms::TForm::Dispatch([this, i] { UserClick(i); });
    });
    qt_view::PlaceGroupItem(grid, item, i, count, columns);
  }
  FLink.Connect(FControl, [this] { Sync(); });
  Sync();
}

void TQtButtonGroupView::Sync() {
  setTitle(qt_view::ToQString(Caption()));
  setEnabled(FControl.Enabled());
  setVisible(FControl.Visible());
  for (int i = 0; i < int(FItems.size()) && i < ItemCount(); ++i) {
    QAbstractButton* item = FItems[std::size_t(i)];
    item->setChecked(ItemChecked(i));
    item->setEnabled(ItemEnabled(i));
  }
}
