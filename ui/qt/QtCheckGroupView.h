// The Qt view of a check group: a captioned box of check boxes in columns.
#pragma once

#include "ui/CheckGroup.h"
#include "ui/qt/QtButtonGroupView.h"

class QCheckBox;

// A click asks the object (TCheckGroup::UserToggle), which refuses disabled boxes; the
// boxes always show the object's state.
class TQtCheckGroupView : public TQtButtonGroupView {
 public:
  TQtCheckGroupView(TCheckGroup& group, QWidget* parent);

  QCheckBox* Item(int index) const;

 protected:
  const UString& Caption() const override { return FGroup.Caption; }
  int ItemCount() const override { return FGroup.Count(); }
  bool ItemChecked(int index) const override { return FGroup.Checked(index); }
  bool ItemEnabled(int index) const override { return FGroup.ItemEnabled(index); }
  void UserClick(int index) override { FGroup.UserToggle(index); }

 private:
  TCheckGroup& FGroup;
};
