/*
 * Builds the Qt window for the update dialog. Each control of TfrmUpdZorvik gets a toolkit view,
 * made as a child of the dialog's window and placed at the box that TUpdZorvikLayout computes from
 * the dialog. The status panes are children of a separate bar widget, so their boxes are shifted
 * up by the bar's top. UpdZorvikFormView chooses this view, the plain form view or no view for a
 * given form.
 */
#include "Plugins/UpdZorvik/qt/UpdZorvikQtView.h"

#include <QLabel>

#include "Plugins/UpdZorvik/qt/UpdZorvikLogo.h"
#include "Plugins/UpdZorvik/uUpdZorvikLayout.h"
#include "ui/qt/QtButtonView.h"
#include "ui/qt/QtButtonedEditView.h"
#include "ui/qt/QtCheckGroupView.h"
#include "ui/qt/QtMemoView.h"
#include "ui/qt/QtProgressPaneView.h"
#include "ui/qt/QtRadioGroupView.h"
#include "ui/qt/QtStatusPaneView.h"
#include "ui/qt/QtToolkit.h"

namespace {

// The label gets the dialog font in bold and no position; the caller places it with Place.
QLabel* BoldLabel(const char16_t* text, QWidget* parent) {
  auto* label = new QLabel(qt_view::ToQString(text), parent);
  label->setFont(qt_view::DialogFont(true));
  return label;
}

// Places widget at box, whose top counts from top, under the name given (none for "").
template <class W>
W* Place(W* widget, const char* name, const TUpdZorvikLayout::TBox& box, int top = 0) {
  // An empty name skips setObjectName, so such widgets keep Qt's default empty object name.
  if (*name) widget->setObjectName(QString::fromLatin1(name));
  // Boxes are in client-area coordinates. Subtracting top makes them relative to a parent that
  // itself starts at top: with the bar at Top 271, a pane at Top 271 lands at y 0 inside the bar.
  widget->setGeometry(box.Left, box.Top - top, box.Width, box.Height);
  return widget;
}

}  // namespace

TUpdZorvikQtView::TUpdZorvikQtView(TfrmUpdZorvik& d) : TQtFormView(d) {
  QDialog* w = Window();
  // The layout is computed once, from the dialog's client size and fixed pane widths at this
  // moment.
  const TUpdZorvikLayout l(d);

  UpdateButton = Place(new TQtButtonView(d.dbtUpdateOk, w), "dbtUpdateOk", l.UpdateButton);
  CloseButton = Place(new TQtButtonView(d.dbtUpdateCancel, w), "dbtUpdateCancel", l.CloseButton);
  Logo = Place(new TUpdZorvikLogo(w), "imgLogo", l.Logo);

  // The status bar is a widget of its own, which holds the panes.
  QWidget* bar = Place(new QWidget(w), "StatusBar1", l.StatusBar);
  // Passed to Place so that each pane's client-area box becomes relative to the bar widget.
  const int barTop = l.StatusBar.Top;
  Info = Place(new TQtStatusPaneView(d.psInfo, bar), "", l.Info, barTop);
  ProgressBar = Place(new TQtProgressPaneView(d.psProgress, bar), "psProgress", l.ProgressBar, barTop);
  Pane2 = Place(new TQtStatusPaneView(d.StatusPane2, bar), "", l.Pane2, barTop);

  Place(BoldLabel(u"Source data", w), "", l.SourceLabel);
  Source = Place(new TQtButtonedEditView(d.edSource, w), "edSource", l.Source);
  Location = Place(new TQtRadioGroupView(d.rgLocation, w), "rgLocation", l.Location);
  UseFields = Place(new TQtCheckGroupView(d.cgUseFields, w), "cgUseFields", l.UseFields);
  Place(BoldLabel(u"Progress", w), "", l.ProgressLabel);
  Progress = Place(new TQtMemoView(d.mProgress, w), "mProgress", l.Progress);
}

std::unique_ptr<Forms::TFormView> UpdZorvikFormView(Forms::TForm& form) {
  // Without Qt there is no view at all; the caller receives nullptr.
  if (!qt_view::Available()) return nullptr;
  // Only the update dialog gets the designed layout; the dynamic_cast fails for any other form.
  if (auto* dialog = dynamic_cast<TfrmUpdZorvik*>(&form)) return std::make_unique<TUpdZorvikQtView>(*dialog);
  return std::make_unique<TQtFormView>(form);
}
