/*
 * Registers a window class whose procedure finds the TImpl through the window's user data, creates
 * one window of that class and publishes its handle as THostWindows::MainWindow. Proc reads the
 * handler again on every message, so SetHandler may replace it at any time. The destructor clears
 * MainWindow and the user data before DestroyWindow, so messages sent during destruction fall
 * through to DefWindowProcW.
 */
#include "host/core/HostMainWindow.h"

#include "platform/SysUtils.h"
#include "ui/win32/Win32Toolkit.h"

namespace {
constexpr wchar_t kHostClass[] = L"ZorvikHostWindow";
}  // namespace

struct THostMainWindow::TImpl {
  THostWindows& windows;
  HWND window = nullptr;
  THandler handler;

  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until the constructor stores the pointer after CreateWindowExW returns, so the messages
    // sent during creation go straight to DefWindowProcW.
    auto* self = reinterpret_cast<TImpl*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (self && self->handler) {
      try {
        std::intptr_t result = 0;
        if (self->handler(message, wParam, lParam, result)) return result;
      } catch (...) {
        return 0;
      }
    }
    return DefWindowProcW(w, message, wParam, lParam);
  }
};

THostMainWindow::THostMainWindow(THostWindows& windows) : FImpl(std::make_unique<TImpl>(TImpl{windows})) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TImpl::Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kHostClass;
  // A second THostMainWindow finds the class already registered and reuses it; any other
  // registration failure raises.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw EOSError(u"The host's window class cannot be registered", GetLastError());
  FImpl->window = CreateWindowExW(0, kHostClass, L"zorvik-host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                                  nullptr, nullptr, instance, nullptr);
  if (!FImpl->window) throw EOSError(u"The host's window cannot be made", GetLastError());
  SetWindowLongPtrW(FImpl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(FImpl.get()));
  windows.MainWindow = win32_view::HandleFromWindow(FImpl->window);
}

THostMainWindow::~THostMainWindow() {
  FImpl->windows.MainWindow = 0;
  SetWindowLongPtrW(FImpl->window, GWLP_USERDATA, 0);
  DestroyWindow(FImpl->window);
}

void THostMainWindow::SetHandler(THandler handler) { FImpl->handler = std::move(handler); }
