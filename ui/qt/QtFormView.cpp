/*
 * Hosts a form in a dialog window and routes closing, Escape and Enter to the form and its buttons
 * through Dispatch. The view keeps the window's caption and icons in step with the form; Show
 * gives the window its owner, modality and a centred position; ProcessEvents runs the Qt loop for
 * the form's own loop. The window is deleted with the view.
 */
#include "ui/qt/QtFormView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

#include "ui/qt/QtButtonView.h"
#include "ui/qt/QtToolkit.h"

namespace {

// The dialog window: closing and the dialog keys go to the form and its buttons.
class TFormWindow : public QDialog {
 public:
  explicit TFormWindow(Forms::TForm& form) : FForm(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The form's loop decides; it hides the window when the form has closed.
    event->ignore();
    Forms::TForm::Dispatch([this] { FForm.Close(); });
  }
  // QDialog's reject is reached by Escape, so it takes the same path as the key.
  void reject() override { Escape(); }
  void keyPressEvent(QKeyEvent* event) override {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
      Escape();
      event->accept();
      return;
    }
    if (mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      // Enter clicks the first visible button marked Default; without one it does nothing, but the
      // key is still consumed.
      if (TQtButtonView* button = Find([](const TButton& b) { return b.Default; }))
        Forms::TForm::Dispatch([button] { button->Button().Click(); });
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  template <class P>
  TQtButtonView* Find(P wanted) const {
    // Searches every descendant button view and returns the first visible one that matches.
    for (TQtButtonView* b : findChildren<TQtButtonView*>())
      if (wanted(b->Button()) && b->Button().Visible()) return b;
    return nullptr;
  }
  void Escape() {
    // Escape clicks the first visible Cancel button, and closes the form only when there is none.
    if (TQtButtonView* button = Find([](const TButton& b) { return b.Cancel; }))
      Forms::TForm::Dispatch([button] { button->Button().Click(); });
    else
      Forms::TForm::Dispatch([this] { FForm.Close(); });
  }
  Forms::TForm& FForm;
};

}  // namespace

TQtFormView::TQtFormView(Forms::TForm& form) : FForm(form), FWindow(new TFormWindow(form)) {
  FWindow->setFont(qt_view::DialogFont());
  FWindow->setObjectName(qt_view::ToQString(FForm.Name()));
  // A fixed size is set only when both client sizes are positive; otherwise Qt sizes the window.
  if (FForm.ClientWidth > 0 && FForm.ClientHeight > 0) FWindow->setFixedSize(FForm.ClientWidth, FForm.ClientHeight);
  FLink.Connect(FForm, [this] { Sync(); });
  Sync();
}

TQtFormView::~TQtFormView() {
  // data() gives null if the window is already gone, and deleting null does nothing.
  delete FWindow.data();
}

void TQtFormView::Sync() {
  // Sync and Show do nothing once the window has been deleted elsewhere.
  if (!FWindow) return;
  FWindow->setWindowTitle(qt_view::ToQString(FForm.Caption));
  FWindow->setWindowIcon(qt_view::WindowIcon(FForm.Icon(Forms::ikSmall), FForm.Icon(Forms::ikBig)));
}

void TQtFormView::Show() {
  if (!FWindow) return;
  QWidget* owner = qt_view::WindowForHandle(FForm.OwnerHandle());
  // A fixed border: no resizing, no maximising; the owner keeps the window on top.
  FWindow->setParent(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Application modality blocks input to every other window while the form is open.
  FWindow->setWindowModality(Qt::ApplicationModal);
  Sync();
  QRect area;
  // Centred on the owner's frame, or on the primary screen's free area when there is no owner;
  // with neither, the area stays empty.
  if (owner)
    area = owner->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  auto centre = [&] {
    QRect frame = FWindow->frameGeometry();
    frame.moveCenter(area.center());
    FWindow->move(frame.topLeft());
  };
  centre();
  FWindow->show();
  // The frame's size is known for sure once the window is shown.
  centre();
  FWindow->raise();
  FWindow->activateWindow();
}

void TQtFormView::Hide() {
  if (FWindow) FWindow->hide();
}

void TQtFormView::ProcessEvents(bool wait) {
  qt_view::SyncBusyCursor();
  QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
  // With wait, the call blocks until at least one event arrives, so the form's loop does not spin.
  if (wait) flags |= QEventLoop::WaitForMoreEvents;
  QCoreApplication::processEvents(flags);
}

std::unique_ptr<Forms::TFormView> TQtFormView::Make(Forms::TForm& form) {
  // Null means no Qt view can be made.
  if (!qt_view::Available()) return nullptr;
  return std::make_unique<TQtFormView>(form);
}
