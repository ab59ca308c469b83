// The Qt view of a radio group: a captioned box of radio buttons in columns.
#pragma once

#include "ui/RadioGroup.h"
#include "ui/qt/QtButtonGroupView.h"

class QRadioButton;

// A click asks the object (TRadioGroup::UserSelect); the buttons always show the object's
// selection.
class TQtRadioGroupView : public TQtButtonGroupView {
 public:
  TQtRadioGroupView(TRadioGroup& group, QWidget* parent);

  QRadioButton* Item(int index) const;

 protected:
  const UString& Caption() const override { return FGroup.Caption; }
  int ItemCount() const override { return static_cast<int>(FGroup.Items.size()); }
  bool ItemChecked(int index) const override { return index == FGroup.ItemIndex(); }
  bool ItemEnabled(int) const override { return true; }
  void UserClick(int index) override { FGroup.UserSelect(index); }

 private:
  TRadioGroup& FGroup;
};
