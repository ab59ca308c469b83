/*
 * Mirrors a TButton as a push button and sends clicks to the object through Dispatch, with Sync
 * run on every change notice from the object.
 */
#include "ui/qt/QtButtonView.h"

#include "ui/Form.h"
#include "ui/qt/QtToolkit.h"

TQtButtonView::TQtButtonView(TButton& button, QWidget* parent) : QPushButton(parent), FButton(button) {
  // Without auto-default, focus never makes this the dialog's default; only setDefault from the
  // object's Default does.
  setAutoDefault(false);
  setFont(qt_view::DialogFont());
  connect(this, &QPushButton::clicked, this, [this] { Forms::TForm::Dispatch([this] { FButton.Click(); }); });
  FLink.Connect(FButton, [this] { Sync(); });
  Sync();
}


void TQtButtonView::Sync() {
  setText(qt_view::ToQString(FButton.Caption));
  setEnabled(FButton.Enabled());
  setVisible(FButton.Visible());
  setDefault(FButton.Default);
}
