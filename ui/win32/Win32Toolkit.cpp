/*
 * Holds the plumbing the views share. Two own window classes, form and canvas, count their windows
 * so that they can be unregistered once none is left. A window property ties each window to its
 * TWindowHandler, and the window procedures pass commands, control colours, paints and form
 * messages through it. Subclassed controls keep their original procedure in a second property.
 * Every procedure body runs in Guarded, PumpMessages drains the thread's queue with dialog-key
 * handling, and Install hooks the pump and the message box into ui_runtime.
 */
#include "ui/win32/Win32Toolkit.h"

#include <new>
#include <string_view>

#include "platform/SysUtils.h"
#include "platform/WinText.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/UiRuntime.h"
#include "ui/win32/Win32FileChooser.h"

namespace win32_view {

namespace {

// These are the names of the window properties holding a window's handler pointer and its original
// window procedure.
constexpr wchar_t kHandlerProperty[] = L"ZorvikViewHandler";
constexpr wchar_t kOriginalProcProperty[] = L"ZorvikOriginalProc";
constexpr wchar_t kFormClass[] = L"ZorvikForm";
constexpr wchar_t kCanvasClass[] = L"ZorvikCanvas";

// atom is non-zero while the class is registered; windows counts the windows made by
// CreateViewWindow that have not yet reached WM_NCDESTROY.
struct TClassState {
  const wchar_t* name;
  WNDPROC proc;
  HBRUSH background;
  int windows = 0;
  ATOM atom = 0;
};

LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK CanvasProc(HWND, UINT, WPARAM, LPARAM);

TClassState& ClassState(TViewClass kind) {
  // WNDCLASS takes a system colour index plus one as a brush; the canvas has no background, since
  // its view paints everything.
  static TClassState form{kFormClass, FormProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)};
  static TClassState canvas{kCanvasClass, CanvasProc, nullptr};
  return kind == TViewClass::Form ? form : canvas;
}

// The window is gone: its class may go once no window of it is left.
void WindowGone(TViewClass kind) {
  // The class itself cannot go while its last window is still being destroyed; see
  // ReleaseUnusedClasses.
  TClassState& c = ClassState(kind);
  // The counter never goes below zero.
  if (c.windows > 0) --c.windows;
}

}  // namespace

void ReleaseUnusedClasses() {
  for (TViewClass kind : {TViewClass::Form, TViewClass::Canvas}) {
    TClassState& c = ClassState(kind);
    // UnregisterClassW fails while a window of the class still exists. The atom is then kept, and
    // the next call tries again.
    if (c.windows == 0 && c.atom && UnregisterClassW(c.name, ModuleInstance())) c.atom = 0;
  }
}

namespace {

// A form window of this module's own class.
bool IsOwnFormWindow(HWND window) {
  // An atom of 0 means the class is not registered, so no window matches.
  ATOM atom = ClassState(TViewClass::Form).atom;
  // The class atom is compared, so only this module's form windows match, unlike IsFormWindow,
  // which goes by name.
  return atom && static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM)) == atom;
}

// Messages every window of the form class handles the same way.
LRESULT FormDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      HWND child = reinterpret_cast<HWND>(lParam);
      // Only notifications from direct children go to that child's handler, with the notification
      // code taken from the high word.
      if (child && GetParent(child) == window)
        if (TWindowHandler* h = HandlerOf(child)) {
          h->Command(child, HIWORD(wParam));
          return 0;
        }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      // lParam is the child control and wParam its device context; the handler's brush becomes the
      // message's result.
      if (TWindowHandler* h = HandlerOf(reinterpret_cast<HWND>(lParam)))
        if (HBRUSH brush = h->ControlColor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_SETCURSOR:
      // TRUE stops DefWindowProc from putting back the class's arrow while the busy cursor is
      // asked for.
      if (ui_runtime::BusyCursor()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    // This is the window's last message: the tie is dropped and the count lowered, and the class
    // itself is left to ReleaseUnusedClasses.
    case WM_NCDESTROY:
      RemoveHandler(window);
      WindowGone(TViewClass::Form);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded([&]() -> LRESULT {
    if (TWindowHandler* h = HandlerOf(window)) {
      LRESULT result = 0;
      // The handler's FormMessage comes first; when it returns false, the shared defaults below
      // apply.
      if (h->FormMessage(window, message, wParam, lParam, result)) return result;
    }
    return FormDefault(window, message, wParam, lParam);
  });
}

LRESULT CALLBACK CanvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded([&]() -> LRESULT {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // the painting covers the whole area
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        struct End {
          HWND w;
          PAINTSTRUCT* ps;
          ~End() { EndPaint(w, ps); }
        } end{window, &ps};
        RECT client;
        // Paint always gets the whole client area, not just the update region.
        GetClientRect(window, &client);
        if (TWindowHandler* h = HandlerOf(window)) h->Paint(window, dc, client);
        return 0;
      }
      case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(window, &client);
        // WM_PRINTCLIENT supplies the device context in wParam, and the same Paint draws into it.
        if (TWindowHandler* h = HandlerOf(window)) h->Paint(window, reinterpret_cast<HDC>(wParam), client);
        return 0;
      }
      case WM_NCDESTROY:
        RemoveHandler(window);
        WindowGone(TViewClass::Canvas);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  });
}

}  // namespace

void TControlLink::Connect(TControl& control, std::function<void()> onChange) {
  FCallback = std::make_shared<std::function<void()>>(std::move(onChange));
  // The listener holds only a weak pointer. Once the link is destroyed with its view, lock fails
  // and the listener does nothing.
  control.AddChangeListener([weak = std::weak_ptr<std::function<void()>>(FCallback)] {
    if (auto callback = weak.lock()) (*callback)();
  });
}

HWND WindowFromHandle(THandle handle) {
  // The 32-bit number is sign-extended through int32 to a pointer-sized value.
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}
THandle HandleFromWindow(HWND window) { return static_cast<THandle>(reinterpret_cast<std::uintptr_t>(window)); }
HICON IconFromHandle(std::uint32_t icon) {
  return reinterpret_cast<HICON>(static_cast<std::intptr_t>(static_cast<std::int32_t>(icon)));
}
std::uint32_t HandleFromIcon(HICON icon) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(icon)); }

UString WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  // A length of zero or a failure gives an empty text without reading.
  if (length <= 0) return {};
  // GetWindowTextW counts the terminator in its buffer size, hence the extra character.
  std::wstring buffer(std::size_t(length) + 1, L'\0');
  int got = GetWindowTextW(window, buffer.data(), length + 1);
  // The text is built from the count actually copied, which may be less than length.
  return FromWide(buffer.data(), std::size_t(std::max(got, 0)));
}

UString CrLfLines(UStringView text) {
  UString out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd": a CR LF pair, a lone CR and a lone LF each
      // yield one CR LF.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

HFONT DialogFont(bool bold) {
  struct TFonts {
    HFONT normal, bold;
    static HFONT Make(bool bold) {
      LOGFONTW lf{};
      // MulDiv(8, 96, 72) rounds 10.67 to 11, and the negative sign asks for the character height
      // rather than the cell height.
      lf.lfHeight = -MulDiv(8, 96, 72);
      lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
      lf.lfCharSet = DEFAULT_CHARSET;
      lf.lfQuality = DEFAULT_QUALITY;
      lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
      return CreateFontIndirectW(&lf);
    }
    TFonts() : normal(Make(false)), bold(Make(true)) {}
    ~TFonts() {
      DeleteObject(normal);
      DeleteObject(bold);
    }
  };
  // The fonts are made on the first call and deleted when static objects are destroyed.
  static TFonts fonts;
  return bold ? fonts.bold : fonts.normal;
}

HINSTANCE ModuleInstance() {
  // The address of this very function finds the module that contains the code; the flag takes no
  // reference, so nothing needs freeing.
  static HINSTANCE instance = [] {
    HMODULE m = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &m);
    return m;
  }();
  return instance;
}

HWND CreateViewWindow(TViewClass kind, DWORD exStyle, DWORD style, const RECT& bounds, HWND parent) {
  // Classes that have lost their last window are unregistered first; if the one asked for is among
  // them, it is registered again below.
  ReleaseUnusedClasses();
  TClassState& c = ClassState(kind);
  if (!c.atom) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Canvas windows redraw whole on resize, since their segments spread over the full width.
    wc.style = kind == TViewClass::Canvas ? CS_HREDRAW | CS_VREDRAW : 0;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = c.background;
    wc.lpszClassName = c.name;
    c.atom = RegisterClassExW(&wc);
    if (!c.atom) throw EOSError(u"The window class " + FromWide(c.name) + u" cannot be registered");
  }
  HWND window = CreateWindowExW(exStyle, c.name, L"", style, bounds.left, bounds.top, bounds.right - bounds.left,
                                bounds.bottom - bounds.top, parent, nullptr, ModuleInstance(), nullptr);
  // Only windows actually made are counted; a failure returns null without throwing.
  if (window) ++c.windows;
  return window;
}

bool IsFormWindow(HWND window) {
  wchar_t name[32] = {};
  // Matching by name also finds forms whose class another module registered under the same name.
  return GetClassNameW(window, name, 32) > 0 && std::wstring_view(name) == kFormClass;
}

HWND CreateControl(const wchar_t* className, const UString& text, DWORD style, const RECT& bounds, HWND parent,
                   DWORD exStyle, bool bold) {
  // Identifiers start above the dialog commands (IDOK, IDCANCEL, ...).
  static int nextId = 100;
  HWND window = CreateWindowExW(exStyle, className, WideText(text), style | WS_CHILD, bounds.left, bounds.top,
                                bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)), ModuleInstance(), nullptr);
  if (!window) throw EOSError(u"The control window cannot be made", GetLastError());
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(bold)), FALSE);
  return window;
}

void SetHandler(HWND window, TWindowHandler* handler) { SetPropW(window, kHandlerProperty, handler); }
void RemoveHandler(HWND window) { RemovePropW(window, kHandlerProperty); }
TWindowHandler* HandlerOf(HWND window) {
  return window ? static_cast<TWindowHandler*>(GetPropW(window, kHandlerProperty)) : nullptr;
}

// std::bad_alloc is caught before std::exception, from which it derives.
LRESULT Guarded(const std::function<LRESULT()>& body, LRESULT onError) {
  try {
    return body();
  } catch (const Exception& e) {
    Application().ShowException(e);
  } catch (const std::bad_alloc&) {
    Application().ShowException(EOutOfMemory(u"Out of memory"));
  } catch (const std::exception& e) {
    Application().ShowException(Exception(Utf8ToUString(e.what())));
  } catch (...) {
    Application().ShowException(Exception(u"An unknown error occurred"));
  }
  // Every caught error yields onError, which is 0 unless the caller gives another value.
  return onError;
}

void Subclass(HWND window, WNDPROC proc) {
  // SetWindowLongPtrW returns the previous procedure, which is kept per window so that
  // CallOriginal can find it.
  auto original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  SetPropW(window, kOriginalProcProperty, reinterpret_cast<HANDLE>(original));
}

LRESULT CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kOriginalProcProperty));
  // A window with no stored original was never subclassed and gets the default procedure.
  if (!original) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // On the last message, the original procedure and the properties are restored before it is
    // passed on, so nothing of the subclass stays on the destroyed window.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(window, kOriginalProcProperty);
    RemoveHandler(window);
  }
  return CallWindowProcW(original, window, message, wParam, lParam);
}

bool PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // WM_QUIT is posted again with the same exit code for the outer loop, and the messages after
      // it stay queued.
      PostQuitMessage(static_cast<int>(m.wParam));
      SyncBusyCursor();
      return false;
    }
    HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    // IsDialogMessageW handles Tab, Enter (IDOK) and Esc (IDCANCEL) for windows inside this
    // module's forms; a message it takes is neither translated nor dispatched.
    if (root && IsOwnFormWindow(root) && IsDialogMessageW(root, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Classes whose last window was destroyed during the pump are unregistered here.
  ReleaseUnusedClasses();
  SyncBusyCursor();
  return true;
}

void SyncBusyCursor() {
  // shown remembers the cursor last set, so SetCursor is called only on a change.
  static bool shown = false;
  bool busy = ui_runtime::BusyCursor();
  if (busy == shown) return;
  shown = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void ShowMessageBox(UStringView text, UStringView caption) {
  UString t(text), c(caption);
  // A caption of exactly "Error" gets the error icon; any other gets the information icon.
  UINT icon = caption == u"Error" ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(GetActiveWindow(), WideText(t), WideText(c), MB_OK | icon);
}

void Install() {
  ui_runtime::SetEventPump([] { PumpMessages(); });
  ui_runtime::SetMessageBoxSink(ShowMessageBox);
  InstallFileChooser();
}

}  // namespace win32_view
