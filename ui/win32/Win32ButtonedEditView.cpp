/*
 * Shows an EDIT control with a child "..." button. The edit is subclassed so that keystrokes,
 * pastes, cuts and the button's clicks reach this view before the edit handles them. Edits at the
 * end of the text go to the object's specific User calls, and other changes arrive as EN_CHANGE
 * and go to UserReplaceText. Each edit passes through Route, which dispatches on the form and then
 * syncs, so a refused edit is put back. FSyncing stops Sync's own text change from coming back as
 * EN_CHANGE, and FPersonEditing decides where the caret lands.
 */
#include "ui/win32/Win32ButtonedEditView.h"

#include "platform/WinText.h"
#include "ui/Form.h"

namespace {

constexpr int kButtonWidth = 18;

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win32_view::Guarded([&]() -> LRESULT {
    // When the window's handler is not this view, the message goes straight to the original
    // procedure.
    if (auto* view = dynamic_cast<TWin32ButtonedEditView*>(win32_view::HandlerOf(window))) {
      LRESULT result = 0;
      if (view->EditMessage(message, wParam, lParam, result)) return result;
    }
    return win32_view::CallOriginal(window, message, wParam, lParam);
  });
}

UString ClipboardText(HWND owner) {
  UString text;
  if (!OpenClipboard(owner)) return text;
  // Once the clipboard is opened it is closed on every path; any failure gives empty text.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = FromWide(p);
      GlobalUnlock(data);
    }
  CloseClipboard();
  return text;
}

}  // namespace

TWin32ButtonedEditView::TWin32ButtonedEditView(TButtonedEdit& edit, HWND parent, const RECT& bounds)
    : FEdit(edit),
      FWindow(win32_view::CreateControl(L"EDIT", edit.Text(), WS_TABSTOP | ES_AUTOHSCROLL | WS_CLIPCHILDREN, bounds, parent,
                                        WS_EX_CLIENTEDGE)),
      FButton(win32_view::CreateControl(L"BUTTON", u"...", BS_PUSHBUTTON, RECT{0, 0, kButtonWidth, 10}, FWindow)) {
  win32_view::SetHandler(FWindow, this);
  win32_view::Subclass(FWindow, EditProc);
  PlaceButton();
  FLink.Connect(FEdit, [this] { Sync(); });
  Sync();
}

void TWin32ButtonedEditView::PlaceButton() {
  RECT client;
  GetClientRect(FWindow, &client);
  // The button sits against the right edge at full client height; the right margin set in Sync
  // keeps the text from running under it.
  SetWindowPos(FButton, nullptr, client.right - kButtonWidth, 0, kButtonWidth, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32ButtonedEditView::Sync() {
  FSyncing = true;
  UString shown = win32_view::WindowText(FWindow);
  if (shown != FEdit.Text()) {
    DWORD start = 0, end = 0;
    SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The old caret is read before the text is replaced, since replacing the text moves it.
    const bool atEnd = start == end && end == shown.size();
    SetWindowTextW(FWindow, WideText(FEdit.Text()));
    // Text set by code shows from its start, as an edit control shows new text; after a
    // person's edit the caret stays where the person was typing.
    const DWORD length = DWORD(FEdit.Text().size());
    // For example, when a person typing at caret 4 leaves the object holding 3 units, the caret
    // goes to 3; a caret that was at the end stays at the new end.
    DWORD caret = !FPersonEditing ? 0 : atEnd ? length : std::min<DWORD>(end, length);
    SendMessageW(FWindow, EM_SETSEL, caret, caret);
  }
  SendMessageW(FWindow, EM_SETREADONLY, FEdit.ReadOnly, 0);
  EnableWindow(FWindow, FEdit.Enabled());
  ShowWindow(FWindow, FEdit.Visible() ? SW_SHOWNA : SW_HIDE);
  ShowWindow(FButton, FEdit.ButtonVisible() ? SW_SHOWNA : SW_HIDE);
  EnableWindow(FButton, FEdit.Enabled());
  const int margin = FEdit.ButtonVisible() ? kButtonWidth + 1 : 0;
  // The margin is 19 px with the button shown and 0 without it.
  SendMessageW(FWindow, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, margin));
  FSyncing = false;
}

void TWin32ButtonedEditView::Route(const std::function<bool()>& edit) {
  FPersonEditing = true;
  // The edit's result is not used here; the Sync that follows shows whatever text the object now
  // holds.
  Forms::TForm::Dispatch([&] { edit(); });
  Sync();
  // FPersonEditing is true only inside Route, so any Sync triggered by code puts the caret at 0.
  FPersonEditing = false;
}

bool TWin32ButtonedEditView::CaretAtEnd() const {
  DWORD start = 0, end = 0;
  SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start == end && end == DWORD(GetWindowTextLengthW(FWindow));
}

void TWin32ButtonedEditView::Command(HWND, int code) {
  // Edits the control made itself: inside the text, Delete, undo, the context menu.
  if (code != EN_CHANGE || FSyncing) return;
  UString changed = win32_view::WindowText(FWindow);
  Route([&] { return FEdit.UserReplaceText(changed); });
}

bool TWin32ButtonedEditView::EditMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_COMMAND:
      // The button's notifications go to its parent, the edit, so they are handled in the edit's
      // procedure and not in Command.
      if (reinterpret_cast<HWND>(lParam) == FButton && HIWORD(wParam) == BN_CLICKED) {
        Forms::TForm::Dispatch([this] { FEdit.ClickButton(); });
        return true;
      }
      return false;
    case WM_KEYDOWN:
      // A negative GetKeyState means the key is down, so only an unmodified F4 counts. F4 is
      // swallowed even when the button is hidden.
      if (wParam == VK_F4 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        if (FEdit.ButtonVisible()) Forms::TForm::Dispatch([this] { FEdit.ClickButton(); });
        return true;
      }
      return false;
    case WM_CHAR: {
      const wchar_t c = static_cast<wchar_t>(wParam);
      // Only a caret at the end with no selection goes to the object here; anything else is left
      // to the edit and comes back as EN_CHANGE.
      if (!CaretAtEnd()) return false;
      if (c == L'\b') {
        Route([this] { return FEdit.UserBackspace(); });
        return true;
      }
      // Other control characters go to the edit's own handling.
      if (c >= 0x20 && c != 0x7F) {
        UString typed(1, static_cast<char16_t>(c));
        Route([&] { return FEdit.UserType(typed); });
        return true;
      }
      return false;
    }
    case WM_PASTE: {
      if (!CaretAtEnd()) return false;
      UString pasted = ClipboardText(FWindow);
      Route([&] { return FEdit.UserPaste(pasted); });
      return true;
    }
    case WM_CUT: {
      DWORD start = 0, end = 0;
      SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // Only a selection of the whole non-empty text is handled here; for "abc" that is 0 to 3.
      if (start != 0 || end == 0 || end != DWORD(GetWindowTextLengthW(FWindow))) return false;
      // The text goes to the clipboard only when typing is allowed and the edit is writable and
      // enabled, but the cut is still sent to the object.
      if (FEdit.TypingAllowed && !FEdit.ReadOnly && FEdit.Enabled()) SendMessageW(FWindow, WM_COPY, 0, 0);
      Route([this] { return FEdit.UserCut(); });
      return true;
    }
    case WM_SIZE:
      // The original procedure runs first, so the client rectangle is already new when PlaceButton
      // reads it.
      result = win32_view::CallOriginal(FWindow, message, wParam, lParam);
      PlaceButton();
      return true;
    default:
      return false;
  }
}
