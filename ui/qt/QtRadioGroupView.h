// The Qt view of a radio group: a captioned box of radio buttons in columns.
#pragma once

#include "ui/RadioGroup.h"
#include "ui/qt/QtButtonGroupView.h"

class QRadioButton;

// A click asks the object (TRadioGroup::UserSelect).
class TQtRadioGroupView : public TQtButtonGroupView {
 public:
  TQtRadioGroupView(TRadioGroup& group, QWidget* parent);

  QRadioButton* Item(int index) const;
};
