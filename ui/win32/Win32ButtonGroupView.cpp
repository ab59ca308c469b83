/*
 * Builds a group box with one BUTTON child per item of the group. Clicks on the items go to the
 * group object through the form's Dispatch. Sync mirrors the object's caption, checks, enabled and
 * visible state back onto the windows, and the control link calls it on every change.
 */
#include "ui/win32/Win32ButtonGroupView.h"

#include "platform/WinText.h"
#include "ui/Form.h"
#include "ui/win32/Win32GroupLayout.h"

TWin32ButtonGroupView::TWin32ButtonGroupView(TButtonGroup& group, DWORD style, DWORD firstStyle, HWND parent,
                                             const RECT& bounds)
    : FGroup(group) {
  // The items come first, so that they lie above the box and take the tab stops in order.
  const int count = FGroup.ItemCount();
  for (int i = 0; i < count; ++i) {
    HWND item = win32_view::CreateControl(L"BUTTON", FGroup.ItemCaption(i), style | (i == 0 ? firstStyle : 0),
                                          win32_view::GroupItemBounds(bounds, i, count, FGroup.Columns), parent);
    win32_view::SetHandler(item, this);
    FItems.push_back(item);
  }
  FBox = win32_view::CreateControl(L"BUTTON", FGroup.Caption, BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS, bounds, parent, 0, true);
  FLink.Connect(FGroup, [this] { Sync(); });
  Sync();
}

void TWin32ButtonGroupView::Sync() {
  SetWindowTextW(FBox, WideText(FGroup.Caption));
  // SW_SHOWNA shows a window without activating it, so a sync never moves the focus.
  const int show = FGroup.Visible() ? SW_SHOWNA : SW_HIDE;
  ShowWindow(FBox, show);
  EnableWindow(FBox, FGroup.Enabled());
  // The loop is bounded by both counts, so items added later are ignored and buttons beyond a
  // shrunken count keep their last state.
  for (int i = 0; i < int(FItems.size()) && i < FGroup.ItemCount(); ++i) {
    HWND item = FItems[std::size_t(i)];
    SendMessageW(item, BM_SETCHECK, FGroup.ItemChecked(i) ? BST_CHECKED : BST_UNCHECKED, 0);
    // An item is enabled only when both the group and that item are enabled.
    EnableWindow(item, FGroup.Enabled() && FGroup.ItemEnabled(i));
    ShowWindow(item, show);
  }
}

void TWin32ButtonGroupView::Command(HWND child, int code) {
  if (code != BN_CLICKED) return;
  for (int i = 0; i < int(FItems.size()); ++i)
    if (FItems[std::size_t(i)] == child) {
      Forms::TForm::Dispatch([this, i] { FGroup.UserClick(i); });
      // Syncing right after the click makes the buttons show the object's state whether it
      // accepted the click or refused it.
      Sync();
    }
}
