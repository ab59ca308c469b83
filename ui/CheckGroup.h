// A captioned group of check boxes.
#pragma once

#include <vector>

#include "ui/ButtonGroup.h"

class TCheckGroup : public TButtonGroup {
 public:
  using TButtonGroup::TButtonGroup;
  UString ClassName() const override { return u"TCheckGroup"; }

  // Replaces the boxes; all start unchecked and enabled.
  void SetItems(std::vector<UString> captions);
  int Count() const { return static_cast<int>(FItems.size()); }
  int ItemCount() const override { return Count(); }
  const UString& ItemCaption(int index) const override { return FItems.at(std::size_t(index)).caption; }

  bool Checked(int index) const { return FItems.at(std::size_t(index)).checked; }
  bool ItemChecked(int index) const override { return Checked(index); }
  // Sets a box from code; raises OnChange when its state changes.
  void SetChecked(int index, bool checked);
  bool ItemEnabled(int index) const override { return FItems.at(std::size_t(index)).enabled; }
  void SetItemEnabled(int index, bool enabled);

  // A person's click on a box; refused while the box or the group is disabled.
  bool UserToggle(int index);
  bool UserClick(int index) override { return UserToggle(index); }

  // Called with the index of the box that changed.
  std::function<void(TObject* sender, int index)> OnChange;

 private:
  struct Item {
    UString caption;
    bool checked = false;
    bool enabled = true;
  };
  std::vector<Item> FItems;
};
