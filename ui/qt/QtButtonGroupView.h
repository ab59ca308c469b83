// The Qt view that the check and radio groups share: a captioned box of buttons in
// columns.
#pragma once

#include <QGroupBox>
#include <vector>

#include "ui/Control.h"
#include "ui/qt/QtToolkit.h"

class QAbstractButton;

// Items fill the columns top to bottom, then left to right. A click asks the group's
// object; the buttons always show the object's state. The buttons are made for the items
// the group has when the view is made; a later change of its items is not shown.
class TQtButtonGroupView : public QGroupBox {
 public:
  void Sync();

 protected:
  TQtButtonGroupView(TControl& group, QWidget* parent);
  // Lays out the buttons the derived view made, one per item, ties their clicks to the
  // object and shows its state. The derived view calls it from its own constructor, as
  // it answers the questions below.
  void Build(std::vector<QAbstractButton*> buttons, int columns);
  QAbstractButton* Button(int index) const { return FItems.at(std::size_t(index)); }

  virtual const UString& Caption() const = 0;
  // How many items the object has now.
  virtual int ItemCount() const = 0;
  virtual bool ItemChecked(int index) const = 0;
  // Whether the item takes clicks while the group does.
  virtual bool ItemEnabled(int index) const = 0;
  // A person's click on the item, handed to the object.
  virtual void UserClick(int index) = 0;

 private:
  TControl& FControl;
  qt_view::TControlLink FLink;
  std::vector<QAbstractButton*> FItems;
};
