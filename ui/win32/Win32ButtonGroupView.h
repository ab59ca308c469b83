// The Win32 view that the check and radio groups share: a captioned group box of buttons
// in columns.
#pragma once

#include <vector>

#include "ui/Control.h"
#include "ui/win32/Win32Toolkit.h"

// Items fill the columns top to bottom, then left to right. A click asks the group's
// object; the buttons always show the object's state. The buttons are made for the items
// the group has when the view is made; a later change of its items is not shown.
class TWin32ButtonGroupView : public win32_view::TWindowHandler {
 public:
  HWND Box() const { return FBox; }
  HWND Item(int index) const { return FItems.at(std::size_t(index)); }
  void Sync();
  void Command(HWND child, int code) override;

 protected:
  explicit TWin32ButtonGroupView(TControl& group) : FControl(group) {}
  // Makes a button of style per caption (the first one also firstStyle), then the box
  // around them, and shows the object's state. The derived view calls it from its own
  // constructor, as it answers the questions below.
  void Build(const std::vector<UString>& captions, DWORD style, DWORD firstStyle, int columns, HWND parent,
             const RECT& bounds);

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
  std::vector<HWND> FItems;
  HWND FBox = nullptr;
  win32_view::TControlLink FLink;
};
