#include "ui/win32/Win32ButtonGroupView.h"

#include "platform/WinText.h"
#include "ui/Form.h"
#include "ui/win32/Win32GroupLayout.h"

void TWin32ButtonGroupView::Build(const std::vector<UString>& captions, DWORD style, DWORD firstStyle, int columns,
                                  HWND parent, const RECT& bounds) {
  // The items come first, so that they lie above the box and take the tab stops in order.
  const int count = static_cast<int>(captions.size());
  for (int i = 0; i < count; ++i) {
    HWND item = win32_view::CreateControl(L"BUTTON", captions[std::size_t(i)], style | (i == 0 ? firstStyle : 0),
                                          win32_view::GroupItemBounds(bounds, i, count, columns), parent);
    win32_view::SetHandler(item, this);
    FItems.push_back(item);
  }
  FBox = win32_view::CreateControl(L"BUTTON", Caption(), BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS, bounds, parent, 0, true);
  FLink.Connect(FControl, [this] { Sync(); });
  Sync();
}

void TWin32ButtonGroupView::Sync() {
  SetWindowTextW(FBox, WideText(Caption()));
  const int show = FControl.Visible() ? SW_SHOWNA : SW_HIDE;
  ShowWindow(FBox, show);
  EnableWindow(FBox, FControl.Enabled());
  for (int i = 0; i < int(FItems.size()) && i < ItemCount(); ++i) {
    HWND item = FItems[std::size_t(i)];
    SendMessageW(item, BM_SETCHECK, ItemChecked(i) ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(item, FControl.Enabled() && ItemEnabled(i));
    ShowWindow(item, show);
  }
}

void TWin32ButtonGroupView::Command(HWND child, int code) {
  if (code != BN_CLICKED) return;
  for (int i = 0; i < int(FItems.size()); ++i)
    if (FItems[std::size_t(i)] == child) {
      Forms::TForm::Dispatch([this, i] { UserClick(i); });
      Sync();
    }
}
