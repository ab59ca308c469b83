// The Qt view that the check and radio groups share: a captioned box of buttons in
// columns.
#pragma once

#include <QGroupBox>
#include <vector>

#include "ui/ButtonGroup.h"
#include "ui/qt/QtToolkit.h"

class QAbstractButton;

// A click asks the group's object; the buttons always show the object's state. The
// buttons are made for the items the group has when the view is made; a later change of
// its items is not shown.
class TQtButtonGroupView : public QGroupBox {
 public:
  void Sync();

 protected:
  TQtButtonGroupView(TButtonGroup& group, QWidget* parent);
  // Lays out the buttons the derived view made, one per item, ties their clicks to the
  // object and shows its state.
  void Build(std::vector<QAbstractButton*> buttons);
  QAbstractButton* Button(int index) const { return FItems.at(std::size_t(index)); }

 private:
  TButtonGroup& FGroup;
  qt_view::TControlLink FLink;
  std::vector<QAbstractButton*> FItems;
};
