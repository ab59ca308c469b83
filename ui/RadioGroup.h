// A captioned group of radio items, of which at most one is selected.
#pragma once

#include <vector>

#include "ui/ButtonGroup.h"

class TRadioGroup : public TButtonGroup {
 public:
  using TButtonGroup::TButtonGroup;
  UString ClassName() const override { return u"TRadioGroup"; }

  std::vector<UString> Items;
  // -1 when no item is selected.
  int ItemIndex() const { return FItemIndex; }
  // Selects from code, without asking OnChanging.
  void SetItemIndex(int index) {
    FItemIndex = index;
    Changed();
  }

  // Asked before a person's choice takes effect; clearing allow refuses it.
  std::function<void(TObject* sender, int newIndex, bool& allow)> OnChanging;

  // A person picks an item. Returns whether the choice took effect.
  bool UserSelect(int index) {
    if (!Enabled() || index < 0 || index >= static_cast<int>(Items.size())) return false;
    bool allow = true;
    if (OnChanging) OnChanging(this, index, allow);
    if (allow) SetItemIndex(index);
    return allow;
  }

  int ItemCount() const override { return static_cast<int>(Items.size()); }
  const UString& ItemCaption(int index) const override { return Items.at(std::size_t(index)); }
  bool ItemChecked(int index) const override { return index == ItemIndex(); }
  bool ItemEnabled(int) const override { return true; }
  bool UserClick(int index) override { return UserSelect(index); }

 private:
  int FItemIndex = -1;
};
