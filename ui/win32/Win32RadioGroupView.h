// The Win32 view of a radio group: a captioned group box of radio buttons in columns.
#pragma once

#include "ui/RadioGroup.h"
#include "ui/win32/Win32ButtonGroupView.h"

// A click asks the object (TRadioGroup::UserSelect). The group has one tab stop, on its
// first button.
class TWin32RadioGroupView : public TWin32ButtonGroupView {
 public:
  TWin32RadioGroupView(TRadioGroup& group, HWND parent, const RECT& bounds)
      : TWin32ButtonGroupView(group, BS_RADIOBUTTON | WS_CLIPSIBLINGS, WS_GROUP | WS_TABSTOP, parent, bounds) {}
};
