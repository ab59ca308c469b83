#include "ui/win32/Win32FormView.h"

#include <algorithm>

#include "platform/WinText.h"
#include "ui/Control.h"
#include "ui/win32/Win32Automation.h"

namespace {

// No WS_CLIPCHILDREN: group boxes leave their inside to the form's background.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

HWND LiveWindow(THandle handle) {
  HWND w = win32_view::WindowFromHandle(handle);
  return w && IsWindow(w) ? w : nullptr;
}

// The thread's visible, enabled windows other than self.
struct TCollect {
  HWND self;
  std::vector<HWND>* list;
};
BOOL CALLBACK CollectEnabled(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<TCollect*>(p);
  if (w != c->self && IsWindowVisible(w) && IsWindowEnabled(w)) c->list->push_back(w);
  return TRUE;
}

}  // namespace

TWin32FormView::TWin32FormView(Forms::TForm& form) : FForm(form) {
  RECT bounds{0, 0, std::max(FForm.ClientWidth, 1), std::max(FForm.ClientHeight, 1)};
  AdjustWindowRectEx(&bounds, kStyle, FALSE, kExStyle);
  OffsetRect(&bounds, -bounds.left, -bounds.top);
  FWindow = win32_view::CreateViewWindow(win32_view::TViewClass::Form, kExStyle, kStyle, bounds,
                                         LiveWindow(FForm.OwnerHandle()));
  if (!FWindow) throw EOSError(u"The form's window cannot be made", GetLastError());
  win32_view::SetHandler(FWindow, this);
  SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(win32_view::DialogFont()), FALSE);
  FLink.Connect(FForm, [this] { Sync(); });
  Sync();
}

TWin32FormView::~TWin32FormView() {
  for (HWND w : FDisabled) EnableWindow(w, TRUE);
  win32_view::RemoveHandler(FWindow);
  DestroyWindow(FWindow);
  FChildren.clear();
  win32_view::ReleaseUnusedClasses();
}

void TWin32FormView::Sync() {
  SetWindowTextW(FWindow, WideText(FForm.Caption));
  // The form holds its icons and destroys the ones it is handed back; the window only
  // shows them.
  SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win32_view::IconFromHandle(FForm.Icon(Forms::ikSmall))));
  SendMessageW(FWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win32_view::IconFromHandle(FForm.Icon(Forms::ikBig))));
}

void TWin32FormView::Show() {
  HWND owner = LiveWindow(FForm.OwnerHandle());
  SetWindowLongPtrW(FWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  // The owner and every other window of this thread wait for the form.
  TCollect collect{FWindow, &FDisabled};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&collect));
  if (owner && IsWindowEnabled(owner) && std::find(FDisabled.begin(), FDisabled.end(), owner) == FDisabled.end())
    FDisabled.push_back(owner);
  for (HWND w : FDisabled) EnableWindow(w, FALSE);
  Sync();
  RECT area{}, frame{};
  if (owner)
    GetWindowRect(owner, &area);
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(FWindow, &frame);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(FWindow, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(FWindow, SW_SHOWNORMAL);
  SetForegroundWindow(FWindow);
  if (HWND first = GetNextDlgTabItem(FWindow, nullptr, FALSE)) SetFocus(first);
}

void TWin32FormView::Hide() {
  // The other windows come back first, so that the owner is the one activated when this
  // window goes.
  for (HWND w : FDisabled) EnableWindow(w, TRUE);
  FDisabled.clear();
  ShowWindow(FWindow, SW_HIDE);
}

void TWin32FormView::ProcessEvents(bool wait) {
  if (wait) MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  // A quit request ends the form; the request stays posted for the loop outside.
  if (!win32_view::PumpMessages()) FForm.Close();
}

void TWin32FormView::ClickButton(bool cancel) {
  for (TControl* c : FForm.Controls())
    if (auto* b = dynamic_cast<TButton*>(c); b && b->Visible() && (cancel ? b->Cancel : b->Default)) {
      Forms::TForm::Dispatch([b] { b->Click(); });
      return;
    }
  if (cancel) Forms::TForm::Dispatch([this] { FForm.Close(); });
}

bool TWin32FormView::FormMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_CLOSE:
      // The form's loop decides; the window goes when the form has closed.
      Forms::TForm::Dispatch([this] { FForm.Close(); });
      return true;
    case WM_COPYDATA: {
      // An action from another module's automation: queued for this form's loop.
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds || cds->dwData != win32_view::kActionCopyData) return false;
      std::optional<win32_view::TSentAction> sent = win32_view::DecodeAction(cds->lpData, cds->cbData);
      if (!sent || !FForm.Showing()) return true;
      win32_view::QueueSentAction(std::move(*sent));
      result = 1;
      return true;
    }
    case WM_COMMAND:
      // The dialog keys arrive as the commands IDOK and IDCANCEL; the controls have
      // identifiers of their own.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ClickButton(LOWORD(wParam) == IDCANCEL);
        return true;
      }
      return false;
    default:
      return false;
  }
}

std::unique_ptr<Forms::TFormView> TWin32FormView::Make(Forms::TForm& form) {
  try {
    return std::make_unique<TWin32FormView>(form);
  } catch (const EOSError&) {
    return nullptr;
  }
}
