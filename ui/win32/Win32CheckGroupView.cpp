/*
 * Builds a check group's view: one check box per item in the group's columns, all of them tab
 * stops, with the first one starting a WS_GROUP.
 */
#include "ui/win32/Win32CheckGroupView.h"

namespace {
// Collects the item captions in order; a group with no items gives an empty list.
std::vector<UString> Captions(const TCheckGroup& group) {
  std::vector<UString> captions;
  for (int i = 0; i < group.Count(); ++i) captions.push_back(group.ItemCaption(i));
  return captions;
}
}  // namespace

TWin32CheckGroupView::TWin32CheckGroupView(TCheckGroup& group, HWND parent, const RECT& bounds)
    : TWin32ButtonGroupView(group), FGroup(group) {
  Build(Captions(group), BS_CHECKBOX | WS_TABSTOP | WS_CLIPSIBLINGS, WS_GROUP, group.Columns, parent, bounds);
}
