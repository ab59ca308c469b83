/*
 * Shows a status pane's text in a sunken STATIC child. The link calls Sync on each change of the
 * pane, and Sync sets the padded text and the window's visibility.
 */
#include "ui/win32/Win32StatusPaneView.h"

#include "platform/WinText.h"

TWin32StatusPaneView::TWin32StatusPaneView(TStatusPane& pane, HWND parent, const RECT& bounds)
    : FPane(pane),
      FWindow(win32_view::CreateControl(L"STATIC", pane.Text(), SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, bounds,
                                        parent, WS_EX_STATICEDGE)) {
  win32_view::SetHandler(FWindow, this);
  FLink.Connect(FPane, [this] { Sync(); });
  Sync();
}

void TWin32StatusPaneView::Sync() {
  // A blank keeps the text off the sunken edge.
  SetWindowTextW(FWindow, WideText(FPane.Text().empty() ? UString() : u" " + FPane.Text()));
  ShowWindow(FWindow, FPane.Visible() ? SW_SHOWNA : SW_HIDE);
}
