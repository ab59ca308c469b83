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

QLabel* BoldLabel(const char16_t* text, QWidget* parent) {
  auto* label = new QLabel(qt_view::ToQString(text), parent);
  label->setFont(qt_view::DialogFont(true));
  return label;
}

// Places widget at box, whose top counts from top.
void Place(QWidget* widget, const TUpdZorvikLayout::TBox& box, int top = 0) {
  widget->setGeometry(box.Left, box.Top - top, box.Width, box.Height);
}

}  // namespace

TUpdZorvikQtView::TUpdZorvikQtView(TfrmUpdZorvik& d) : TQtFormView(d) {
  QDialog* w = Window();
  const TUpdZorvikLayout l(d);

  UpdateButton = new TQtButtonView(d.dbtUpdateOk, w);
  UpdateButton->setObjectName(QStringLiteral("dbtUpdateOk"));
  Place(UpdateButton, l.UpdateButton);
  CloseButton = new TQtButtonView(d.dbtUpdateCancel, w);
  CloseButton->setObjectName(QStringLiteral("dbtUpdateCancel"));
  Place(CloseButton, l.CloseButton);
  Logo = new TUpdZorvikLogo(w);
  Logo->setObjectName(QStringLiteral("imgLogo"));
  Place(Logo, l.Logo);

  // The status bar is a widget of its own, which holds the panes.
  auto* bar = new QWidget(w);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  Place(bar, l.StatusBar);
  Info = new TQtStatusPaneView(d.psInfo, bar);
  Place(Info, l.Info, l.StatusBar.Top);
  ProgressBar = new TQtProgressPaneView(d.psProgress, bar);
  ProgressBar->setObjectName(QStringLiteral("psProgress"));
  Place(ProgressBar, l.ProgressBar, l.StatusBar.Top);
  Pane2 = new TQtStatusPaneView(d.StatusPane2, bar);
  Place(Pane2, l.Pane2, l.StatusBar.Top);

  Place(BoldLabel(u"Source data", w), l.SourceLabel);
  Source = new TQtButtonedEditView(d.edSource, w);
  Source->setObjectName(QStringLiteral("edSource"));
  Place(Source, l.Source);
  Location = new TQtRadioGroupView(d.rgLocation, w);
  Location->setObjectName(QStringLiteral("rgLocation"));
  Place(Location, l.Location);
  UseFields = new TQtCheckGroupView(d.cgUseFields, w);
  UseFields->setObjectName(QStringLiteral("cgUseFields"));
  Place(UseFields, l.UseFields);
  Place(BoldLabel(u"Progress", w), l.ProgressLabel);
  Progress = new TQtMemoView(d.mProgress, w);
  Progress->setObjectName(QStringLiteral("mProgress"));
  Place(Progress, l.Progress);
}

std::unique_ptr<Forms::TFormView> UpdZorvikFormView(Forms::TForm& form) {
  if (!qt_view::Available()) return nullptr;
  if (auto* dialog = dynamic_cast<TfrmUpdZorvik*>(&form)) return std::make_unique<TUpdZorvikQtView>(*dialog);
  return std::make_unique<TQtFormView>(form);
}
