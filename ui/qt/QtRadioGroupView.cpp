#include "ui/qt/QtRadioGroupView.h"

#include <QRadioButton>

TQtRadioGroupView::TQtRadioGroupView(TRadioGroup& group, QWidget* parent) : TQtButtonGroupView(group, parent) {
  std::vector<QAbstractButton*> buttons;
  for (const UString& caption : group.Items) {
    auto* button = new QRadioButton(qt_view::ToQString(caption), this);
    // The object decides; Qt's own exclusive switching would run ahead of it.
    button->setAutoExclusive(false);
    buttons.push_back(button);
  }
  Build(std::move(buttons));
}

QRadioButton* TQtRadioGroupView::Item(int index) const { return static_cast<QRadioButton*>(Button(index)); }
