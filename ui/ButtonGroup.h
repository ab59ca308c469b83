// What the check and radio groups share, as their views see them: a captioned group of
// buttons in columns, each checked or not.
#pragma once

#include "ui/Control.h"

class TButtonGroup : public TControl {
 public:
  using TControl::TControl;

  UString Caption;
  // Items fill the columns top to bottom, then left to right.
  int Columns = 1;

  virtual int ItemCount() const = 0;
  virtual const UString& ItemCaption(int index) const = 0;
  virtual bool ItemChecked(int index) const = 0;
  // Whether the item takes a person's clicks while the group does.
  virtual bool ItemEnabled(int index) const = 0;
  // A person's click on the item: a toggle or a choice, as the group has it. Returns
  // whether it took effect.
  virtual bool UserClick(int index) = 0;
};
