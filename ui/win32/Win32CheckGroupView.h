// The Win32 view of a check group: a captioned group box of check boxes in columns.
#pragma once

#include "ui/CheckGroup.h"
#include "ui/win32/Win32ButtonGroupView.h"

// A click asks the object (TCheckGroup::UserToggle), which refuses disabled boxes.
class TWin32CheckGroupView : public TWin32ButtonGroupView {
 public:
  TWin32CheckGroupView(TCheckGroup& group, HWND parent, const RECT& bounds)
      : TWin32ButtonGroupView(group, BS_CHECKBOX | WS_TABSTOP | WS_CLIPSIBLINGS, WS_GROUP, parent, bounds) {}
};
