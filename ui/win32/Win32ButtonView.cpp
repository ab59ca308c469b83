/*
 * Shows a push button. Whenever the control link reports a change, Sync copies the caption,
 * enabled and visible state and the default frame from the object. A BN_CLICKED notification
 * reaches TButton::Click through the form's Dispatch.
 */
#include "ui/win32/Win32ButtonView.h"

#include "platform/WinText.h"
#include "ui/Form.h"

TWin32ButtonView::TWin32ButtonView(TButton& button, HWND parent, const RECT& bounds)
    : FButton(button),
      FWindow(win32_view::CreateControl(L"BUTTON", button.Caption, WS_TABSTOP | BS_PUSHBUTTON, bounds, parent)) {
  win32_view::SetHandler(FWindow, this);
  FLink.Connect(FButton, [this] { Sync(); });
  Sync();
}

void TWin32ButtonView::Sync() {
  SetWindowTextW(FWindow, WideText(FButton.Caption));
  EnableWindow(FWindow, FButton.Enabled());
  ShowWindow(FWindow, FButton.Visible() ? SW_SHOWNA : SW_HIDE);
  // The TRUE in lParam redraws the button, so the default frame changes at once.
  SendMessageW(FWindow, BM_SETSTYLE, FButton.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TWin32ButtonView::Command(HWND, int code) {
  if (code == BN_CLICKED) Forms::TForm::Dispatch([this] { FButton.Click(); });
}
