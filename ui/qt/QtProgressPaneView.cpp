/*
 * Draws a progress pane as a row of equal segments inside a sunken frame, with the lit ones
 * darker. The control link calls Sync, which repaints, and paintEvent asks LitSegments how many to
 * darken.
 */
#include "ui/qt/QtProgressPaneView.h"

#include <QPainter>

#include <algorithm>

TQtProgressPaneView::TQtProgressPaneView(TProgressPane& pane, QWidget* parent) : QFrame(parent), FPane(pane) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FLink.Connect(FPane, [this] { Sync(); });
  Sync();
}


int TQtProgressPaneView::LitSegments() const {
  // A Segments of zero or less counts as one segment, so no division or loop ever sees zero.
  int segments = std::max(FPane.Segments, 1);
  // Integer division rounds down: with 10 segments, 57 % lights 5. The min keeps a percentage
  // above 100 from lighting more segments than exist.
  return std::min(segments, int(FPane.Percent()) * segments / 100);
}

void TQtProgressPaneView::Sync() {
  setVisible(FPane.Visible());
  update();
}

void TQtProgressPaneView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  const QRect area = contentsRect().adjusted(2, 2, -2, -2);
  const int segments = std::max(FPane.Segments, 1), lit = LitSegments(), gap = 1;
  // Segments share the width evenly; the remainder pixels go to the first ones.
  const int total = area.width() - gap * (segments - 1);
  int x = area.left();
  for (int i = 0; i < segments; ++i) {
    // With total 23 px and 5 segments, the widths are 5, 5, 5, 4, 4.
    int w = total / segments + (i < total % segments ? 1 : 0);
    // A too-narrow area still gives each segment at least one pixel.
    QRect led(x, area.top(), std::max(w, 1), area.height());
    p.fillRect(led, i < lit ? QColor(0x60, 0x60, 0x60) : QColor(0xD8, 0xD8, 0xD8));
    x += w + gap;
  }
}
