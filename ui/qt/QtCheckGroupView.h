// The Qt view of a check group: a captioned box of check boxes in columns.
#pragma once

#include "ui/CheckGroup.h"
#include "ui/qt/QtButtonGroupView.h"

class QCheckBox;

// A click asks the object (TCheckGroup::UserToggle), which refuses disabled boxes.
class TQtCheckGroupView : public TQtButtonGroupView {
 public:
  TQtCheckGroupView(TCheckGroup& group, QWidget* parent);

  QCheckBox* Item(int index) const;
};
