#include "ui/win32/Win32RadioGroupView.h"

TWin32RadioGroupView::TWin32RadioGroupView(TRadioGroup& group, HWND parent, const RECT& bounds)
    : TWin32ButtonGroupView(group), FGroup(group) {
  // One tab stop for the group, on its first button.
  Build(group.Items, BS_RADIOBUTTON | WS_CLIPSIBLINGS, WS_GROUP | WS_TABSTOP, group.Columns, parent, bounds);
}
