/*
 * Box state lives in FItems. SetChecked notifies listeners and then raises OnChange only on a real
 * change. UserToggle checks range and both enabled flags before flipping the box through
 * SetChecked.
 */
#include "ui/CheckGroup.h"

void TCheckGroup::SetItems(std::vector<UString> captions) {
  FItems.clear();
  for (auto& c : captions) FItems.push_back({std::move(c)});
  Changed();
}

void TCheckGroup::SetChecked(int index, bool checked) {
  // at throws std::out_of_range on a bad index; a negative index converts to a huge size_t and
  // fails the same way.
  Item& item = FItems.at(std::size_t(index));
  if (item.checked == checked) return;
  item.checked = checked;
  Changed();
  if (OnChange) OnChange(this, index);
}

void TCheckGroup::SetItemEnabled(int index, bool enabled) {
  FItems.at(std::size_t(index)).enabled = enabled;
  Changed();
}

bool TCheckGroup::UserToggle(int index) {
  if (index < 0 || index >= Count() || !Enabled() || !ItemEnabled(index)) return false;
  SetChecked(index, !Checked(index));
  return true;
}
