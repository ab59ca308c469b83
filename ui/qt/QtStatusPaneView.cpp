/*
 * Shows a status pane's text in a sunken label. The control link reruns Sync, which copies the
 * text and visibility, on every change of the pane.
 */
#include "ui/qt/QtStatusPaneView.h"

#include "ui/qt/QtToolkit.h"

TQtStatusPaneView::TQtStatusPaneView(TStatusPane& pane, QWidget* parent) : QLabel(parent), FPane(pane) {
  setFont(qt_view::DialogFont());
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setIndent(2);
  FLink.Connect(FPane, [this] { Sync(); });
  Sync();
}


void TQtStatusPaneView::Sync() {
  setText(qt_view::ToQString(FPane.Text()));
  setVisible(FPane.Visible());
}
