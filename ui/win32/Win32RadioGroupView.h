// The Win32 view of a radio group: a captioned group box of radio buttons in columns.
#pragma once

#include "ui/RadioGroup.h"
#include "ui/win32/Win32ButtonGroupView.h"

// A click asks the object (TRadioGroup::UserSelect); the buttons always show the object's
// selection.
class TWin32RadioGroupView : public TWin32ButtonGroupView {
 public:
  TWin32RadioGroupView(TRadioGroup& group, HWND parent, const RECT& bounds);

 protected:
  const UString& Caption() const override { return FGroup.Caption; }
  int ItemCount() const override { return static_cast<int>(FGroup.Items.size()); }
  bool ItemChecked(int index) const override { return index == FGroup.ItemIndex(); }
  bool ItemEnabled(int) const override { return true; }
  void UserClick(int index) override { FGroup.UserSelect(index); }

 private:
  TRadioGroup& FGroup;
};
