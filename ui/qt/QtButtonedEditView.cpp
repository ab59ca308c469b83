#include "ui/qt/QtButtonedEditView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "ui/Form.h"
#include "ui/qt/QtToolkit.h"

namespace {

// The browse button's face: three dots.
QIcon EllipsisIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  for (int x : {3, 7, 11}) p.drawRect(x, 10, 2, 2);
  return QIcon(pixmap);
}

}  // namespace

TQtButtonedEditView::TQtButtonedEditView(TButtonedEdit& edit, QWidget* parent) : QLineEdit(parent), FEdit(edit) {
  setFont(qt_view::DialogFont());
  // Dropped text would bypass the object's rules.
  setDragEnabled(false);
  setAcceptDrops(false);
  FBrowse = addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
  FBrowse->setToolTip(QStringLiteral("Browse (F4)"));
  connect(FBrowse, &QAction::triggered, this, [this] { Forms::TForm::Dispatch([this] { FEdit.ClickButton(); }); });
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { Edited(text); });
  FLink.Connect(FEdit, [this] { Sync(); });
  Sync();
}


void TQtButtonedEditView::Sync() {
  FSyncing = true;
  QString text = qt_view::ToQString(FEdit.Text());
  if (text != this->text()) {
    bool atEnd = cursorPosition() == this->text().size();
    int position = cursorPosition();
    setText(text);
    // Text set by code shows from its start, as an edit control shows new text; after a
    // person's edit the caret stays where the person was typing.
    if (!FPersonEditing)
      setCursorPosition(0);
    else
      setCursorPosition(atEnd ? int(text.size()) : std::min(position, int(text.size())));
  }
  setReadOnly(FEdit.ReadOnly);
  setEnabled(FEdit.Enabled());
  setVisible(FEdit.Visible());
  FBrowse->setVisible(FEdit.ButtonVisible());
  FSyncing = false;
}

void TQtButtonedEditView::Route(const std::function<bool()>& edit) {
  FPersonEditing = true;
  Forms::TForm::Dispatch([&] { edit(); });
  Sync();
  FPersonEditing = false;
}

void TQtButtonedEditView::Edited(const QString& text) {
  if (FSyncing) return;
  // Context-menu edits, undo and edits inside the text arrive here, already shown.
  int position = cursorPosition();
  UString changed = qt_view::FromQString(text);
  Route([&] { return FEdit.UserReplaceText(changed); });
  if (this->text() == text) setCursorPosition(position);
}

void TQtButtonedEditView::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
    if (FEdit.ButtonVisible()) Forms::TForm::Dispatch([this] { FEdit.ClickButton(); });
    event->accept();
    return;
  }
  const bool atEnd = !hasSelectedText() && cursorPosition() == text().size();
  if (event->matches(QKeySequence::Paste)) {
    QString pasted = QApplication::clipboard()->text();
    if (atEnd) {
      UString text = qt_view::FromQString(pasted);
      Route([&] { return FEdit.UserPaste(text); });
      event->accept();
      return;
    }
  } else if (event->matches(QKeySequence::Cut)) {
    if (hasSelectedText() && selectedText() == text()) {
      if (FEdit.TypingAllowed && !FEdit.ReadOnly) QApplication::clipboard()->setText(selectedText());
      Route([&] { return FEdit.UserCut(); });
      event->accept();
      return;
    }
  } else if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier && atEnd) {
    Route([&] { return FEdit.UserBackspace(); });
    event->accept();
    return;
  } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty() &&
             event->text().at(0).isPrint() && atEnd) {
    UString typed = qt_view::FromQString(event->text());
    Route([&] { return FEdit.UserType(typed); });
    event->accept();
    return;
  }
  // Anything else (editing inside the text, Delete, undo) changes the text through
  // QLineEdit and reaches the object as a replacement, which it may refuse.
  QLineEdit::keyPressEvent(event);
}
