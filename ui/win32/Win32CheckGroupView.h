// The Win32 view of a check group: a captioned group box of check boxes in columns.
#pragma once

#include "ui/CheckGroup.h"
#include "ui/win32/Win32ButtonGroupView.h"

// A click asks the object (TCheckGroup::UserToggle), which refuses disabled boxes; the
// boxes always show the object's state.
class TWin32CheckGroupView : public TWin32ButtonGroupView {
 public:
  TWin32CheckGroupView(TCheckGroup& group, HWND parent, const RECT& bounds);

 protected:
  const UString& Caption() const override { return FGroup.Caption; }
  int ItemCount() const override { return FGroup.Count(); }
  bool ItemChecked(int index) const override { return FGroup.Checked(index); }
  bool ItemEnabled(int index) const override { return FGroup.ItemEnabled(index); }
  void UserClick(int index) override { FGroup.UserToggle(index); }

 private:
  TCheckGroup& FGroup;
};
