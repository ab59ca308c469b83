/*
 * Shows a TMemo in a subclassed EDIT child and keeps the two in step both ways. Changes to the
 * memo reach Sync through the link. Sync pushes read-only, enabled, visible, text and top line
 * into the edit, with FSyncing set so that the edit's own reactions are not taken for a person's.
 * In the other direction, MemoProc passes scroll messages to Scrolled, which moves the memo's top
 * line, and the form's WM_COMMAND passes EN_CHANGE to Command, which sets the memo's text. FShown
 * holds the memo text last put into the edit, so that Sync can append to it and Command does not
 * echo back.
 */
#include "ui/win32/Win32MemoView.h"

#include "platform/WinText.h"
#include "ui/Form.h"

namespace {

// The edit's own procedure runs first, so its first visible line has already moved when Scrolled
// reads it; WM_KEYDOWN is included because arrow and page keys scroll too.
LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win32_view::Guarded([&]() -> LRESULT {
    LRESULT result = win32_view::CallOriginal(window, message, wParam, lParam);
    if (message == WM_VSCROLL || message == WM_MOUSEWHEEL || message == WM_KEYDOWN)
      if (auto* view = dynamic_cast<TWin32MemoView*>(win32_view::HandlerOf(window))) view->Scrolled();
    return result;
  });
}

}  // namespace

TWin32MemoView::TWin32MemoView(TMemo& memo, HWND parent, const RECT& bounds)
    : FMemo(memo),
      FWindow(win32_view::CreateControl(
          L"EDIT", {}, WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL |
                           (memo.WordWrap ? 0 : WS_HSCROLL | ES_AUTOHSCROLL),
          bounds, parent, WS_EX_CLIENTEDGE)) {
  // The log grows past the edit's default limit of 32K characters.
  SendMessageW(FWindow, EM_SETLIMITTEXT, 0, 0);
  win32_view::SetHandler(FWindow, this);
  win32_view::Subclass(FWindow, MemoProc);
  FLink.Connect(FMemo, [this] { Sync(); });
  Sync();
}

int TWin32MemoView::FirstVisibleLine() const { return int(SendMessageW(FWindow, EM_GETFIRSTVISIBLELINE, 0, 0)); }

void TWin32MemoView::Sync() {
  FSyncing = true;
  SendMessageW(FWindow, EM_SETREADONLY, FMemo.ReadOnly, 0);
  EnableWindow(FWindow, FMemo.Enabled());
  ShowWindow(FWindow, FMemo.Visible() ? SW_SHOWNA : SW_HIDE);
  const UString& text = FMemo.Text();
  if (text != FShown) {
    // A text that grows behind a complete line break is appended; a cut CR LF would
    // otherwise split.
    bool grows = !FShown.empty() && text.size() > FShown.size() && FShown.back() != u'\r' &&
                 UStringView(text).substr(0, FShown.size()) == FShown;
    if (grows) {
      // With FShown "x\n" and text "x\nyy\n", added is "yy\r\n". The end is read from the window
      // because the edit holds the CR LF form, which can be longer than FShown.
      UString added = win32_view::CrLfLines(UStringView(text).substr(FShown.size()));
      const LRESULT end = GetWindowTextLengthW(FWindow);
      SendMessageW(FWindow, EM_SETSEL, end, end);
      SendMessageW(FWindow, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WideText(added)));
    } else {
      SetWindowTextW(FWindow, WideText(win32_view::CrLfLines(text)));
    }
    // FShown keeps the memo's own line breaks, so that the next comparison is against FMemo.Text()
    // as it is.
    FShown = text;
  }
  const int first = FirstVisibleLine();
  // EM_LINESCROLL takes a relative count: if the first line is 3 and TopLine is 10, it scrolls 7
  // lines down. The edit may stop short near its end.
  if (first != FMemo.TopLine()) SendMessageW(FWindow, EM_LINESCROLL, 0, FMemo.TopLine() - first);
  FSyncing = false;
}

void TWin32MemoView::Scrolled() {
  // Scroll reports raised while Sync moves the edit are ignored, because the edit is following the
  // memo then.
  if (FSyncing) return;
  const int first = FirstVisibleLine();
  if (first != FMemo.TopLine()) FMemo.LineScroll(first - FMemo.TopLine());
}

void TWin32MemoView::Command(HWND, int code) {
  // The text that Sync sets also raises EN_CHANGE; FSyncing filters that out, and a read-only memo
  // takes no text from the edit.
  if (code != EN_CHANGE || FSyncing || FMemo.ReadOnly) return;
  UString text = win32_view::WindowText(FWindow);
  // FShown takes the edit's text first, so a Sync set off by SetText with this same text leaves
  // the edit and its caret alone.
  FShown = text;
  Forms::TForm::Dispatch([&] { FMemo.SetText(text); });
}

HBRUSH TWin32MemoView::ControlColor(HWND, HDC dc) {
  // A read-only but enabled edit asks through WM_CTLCOLORSTATIC and would get the dialog grey.
  // Returning the window brush gives it an edit's background. Every other state gets the default.
  if (!FMemo.ReadOnly || !FMemo.Enabled()) return nullptr;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}
