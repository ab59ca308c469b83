/*
 * Mirrors a memo object into a plain text edit. The control link calls Sync on each change of the
 * object, and Sync copies the read-only, wrap, enabled and visible state, then the text, then the
 * scroll position. FShown holds the text last put into the widget, which lets Sync tell text that
 * only grew from text that changed.
 */
#include "ui/qt/QtMemoView.h"

#include <QScrollBar>
#include <QTextCursor>

#include "ui/qt/QtToolkit.h"

namespace {

// CR LF, and a CR or LF alone, each become one line break.
QString Lines(UStringView text) {
  QString s = qt_view::ToQString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

TQtMemoView::TQtMemoView(TMemo& memo, QWidget* parent) : QPlainTextEdit(parent), FMemo(memo) {
  setFont(qt_view::DialogFont());
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setBackgroundRole(QPalette::Base);
  setUndoRedoEnabled(false);
  FLink.Connect(FMemo, [this] { Sync(); });
  Sync();
}


void TQtMemoView::Sync() {
  setReadOnly(FMemo.ReadOnly);
  setLineWrapMode(FMemo.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  setEnabled(FMemo.Enabled());
  setVisible(FMemo.Visible());
  const UString& text = FMemo.Text();
  if (text != FShown) {
    // Appending is taken only when the old text is a non-empty prefix of the new one and does not
    // end in CR. A CR that is followed by an LF in the new text must form one break with it. For
    // example, shown "a\r" and new "a\r\nb" would append "\nb" and give two breaks, so a full
    // reset is used instead.
    bool grows = !FShown.empty() && text.size() > FShown.size() && FShown.back() != u'\r' &&
                 UStringView(text).substr(0, FShown.size()) == FShown;
    if (grows) {
      QTextCursor end(document());
      end.movePosition(QTextCursor::End);
      end.insertText(Lines(UStringView(text).substr(FShown.size())));
    } else {
      setPlainText(Lines(text));
    }
    FShown = text;
  }
  // The scroll bar clamps the value to its range, so a top line past the last scrollable one shows
  // the end.
  verticalScrollBar()->setValue(FMemo.TopLine());
}
