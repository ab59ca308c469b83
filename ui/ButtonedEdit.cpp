/*
 * Every edit goes through SetText, which ignores unchanged text, notifies the change listeners and
 * then raises OnChange. A person's edits need Editable, while ClickButton needs only an enabled
 * control with a visible button.
 */
#include "ui/ButtonedEdit.h"

void TButtonedEdit::SetText(UStringView text) {
  if (text == FText) return;
  FText = UString(text);
  Changed();
  if (OnChange) OnChange(this);
}

bool TButtonedEdit::UserReplaceText(UStringView text) {
  if (!Editable()) return false;
  SetText(text);
  return true;
}

bool TButtonedEdit::UserType(UStringView text) {
  if (!Editable()) return false;
  SetText(FText + UString(text));
  return true;
}

bool TButtonedEdit::UserBackspace() {
  if (!Editable() || FText.empty()) return false;
  // Backspace drops the last UTF-16 unit of the text.
  SetText(UStringView(FText).substr(0, FText.size() - 1));
  return true;
}

bool TButtonedEdit::UserPaste(UStringView text) { return UserType(text); }

bool TButtonedEdit::UserCut() {
  if (!Editable()) return false;
  SetText(u"");
  return true;
}

bool TButtonedEdit::ClickButton() {
  if (!Enabled() || !FButtonVisible) return false;
  if (OnButtonClick) OnButtonClick(this);
  return true;
}
