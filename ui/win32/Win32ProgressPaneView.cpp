/*
 * Draws a progress pane as a row of segments in a canvas-class window. Sync shows or hides the
 * window and invalidates it, so the canvas procedure's WM_PAINT calls Paint. Paint fills the
 * background and draws the sunken edge, then fills each Segment rectangle lit or unlit according
 * to LitSegments.
 */
#include "ui/win32/Win32ProgressPaneView.h"

#include <algorithm>

TWin32ProgressPaneView::TWin32ProgressPaneView(TProgressPane& pane, HWND parent, const RECT& bounds)
    : FPane(pane),
      FWindow(win32_view::CreateViewWindow(win32_view::TViewClass::Canvas, 0, WS_CHILD | WS_VISIBLE, bounds, parent)) {
  if (!FWindow) throw EOSError(u"The progress pane's window cannot be made", GetLastError());
  win32_view::SetHandler(FWindow, this);
  FLink.Connect(FPane, [this] { Sync(); });
  Sync();
}

int TWin32ProgressPaneView::LitSegments() const {
  const int segments = std::max(FPane.Segments, 1);
  // With 10 segments at 47 %, 470 / 100 gives 4 lit. A segment count below 1 counts as 1, and min
  // caps the result at all segments.
  return std::min(segments, int(FPane.Percent()) * segments / 100);
}

RECT TWin32ProgressPaneView::Segment(int index) const {
  RECT client;
  GetClientRect(FWindow, &client);
  // Inside the one-pixel sunken edge and a pixel of padding.
  const int left = client.left + 2, top = client.top + 2, bottom = std::max<int>(top + 1, client.bottom - 2);
  const int width = std::max(0, int(client.right - 2 - left));
  const int segments = std::max(FPane.Segments, 1), gap = 1;
  const int total = std::max(0, width - gap * (segments - 1));
  int x = left;
  // Width 53 and 10 segments give total 44: 4 pixels each, with the remainder of 4 giving segments
  // 0 to 3 one pixel more. Segment 2 then starts at left + 6 + 6 = left + 12 and is 5 wide.
  for (int i = 0; i < index; ++i) x += total / segments + (i < total % segments ? 1 : 0) + gap;
  // Each segment is at least 1 pixel wide, even when the window is too narrow for all of them.
  const int w = std::max(1, total / segments + (index < total % segments ? 1 : 0));
  return RECT{x, top, x + w, bottom};
}

void TWin32ProgressPaneView::Sync() {
  ShowWindow(FWindow, FPane.Visible() ? SW_SHOWNA : SW_HIDE);
  // The background is not erased here; Paint covers the whole client area itself.
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWin32ProgressPaneView::Paint(HWND, HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = client;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  const int segments = std::max(FPane.Segments, 1), lit = LitSegments();
  // The destructor deletes both brushes on every way out of Paint.
  struct Brush {
    HBRUSH h;
    ~Brush() { DeleteObject(h); }
  } on{CreateSolidBrush(kLit)}, off{CreateSolidBrush(kUnlit)};
  for (int i = 0; i < segments; ++i) {
    RECT r = Segment(i);
    FillRect(dc, &r, i < lit ? on.h : off.h);
  }
}
