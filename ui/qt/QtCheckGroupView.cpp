/*
 * Makes one check box per item of the group, captioned from the object and owned by this view, and
 * hands them to Build.
 */
#include "ui/qt/QtCheckGroupView.h"

#include <QCheckBox>

TQtCheckGroupView::TQtCheckGroupView(TCheckGroup& group, QWidget* parent) : TQtButtonGroupView(group, parent) {
  std::vector<QAbstractButton*> boxes;
  for (int i = 0; i < group.Count(); ++i) boxes.push_back(new QCheckBox(qt_view::ToQString(group.ItemCaption(i)), this));
  Build(std::move(boxes));
}

// Every button was made as a QCheckBox in the constructor, so the static cast holds.
QCheckBox* TQtCheckGroupView::Item(int index) const { return static_cast<QCheckBox*>(Button(index)); }
