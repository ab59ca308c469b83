// The Win32 view that the check and radio groups share: a captioned group box of buttons
// in columns.
#pragma once

#include <vector>

#include "ui/ButtonGroup.h"
#include "ui/win32/Win32Toolkit.h"

// A click asks the group's object; the buttons always show the object's state. The
// buttons are made for the items the group has when the view is made; a later change of
// its items is not shown.
class TWin32ButtonGroupView : public win32_view::TWindowHandler {
 public:
  // Makes a button of style per item (the first one also firstStyle), then the box
  // around them.
  TWin32ButtonGroupView(TButtonGroup& group, DWORD style, DWORD firstStyle, HWND parent, const RECT& bounds);

  HWND Box() const { return FBox; }
  HWND Item(int index) const { return FItems.at(std::size_t(index)); }
  void Sync();
  void Command(HWND child, int code) override;

 private:
  TButtonGroup& FGroup;
  std::vector<HWND> FItems;
  HWND FBox = nullptr;
  win32_view::TControlLink FLink;
};
