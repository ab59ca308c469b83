/*
 * Holds a multi-line text and a top-line scroll position, and keeps the position inside the text's
 * line range. Each change calls Changed() so views can follow.
 */
#include "ui/Memo.h"

#include <algorithm>

void TMemo::SetText(UString text) {
  FText = std::move(text);
  // A shorter text pulls the top line back to the last line, or to 0 when the text is empty.
  FTopLine = std::min(FTopLine, std::max(0, LineCount() - 1));
  Changed();
}

int TMemo::LineCount() const {
  if (FText.empty()) return 0;
  int lines = 1;
  for (std::size_t i = 0; i < FText.size(); ++i) {
    char16_t c = FText[i];
    // "a\r\n" counts 1 line: CR LF is skipped as one break, and no line is added after a final
    // break.
    if (c == u'\r' && i + 1 < FText.size() && FText[i + 1] == u'\n') ++i;
    if ((c == u'\r' || c == u'\n') && i + 1 < FText.size()) ++lines;
  }
  return lines;
}

void TMemo::LineScroll(int count) {
  // Clamped to the range 0 to LineCount()-1, so scrolling past either end stops there.
  FTopLine = std::clamp(FTopLine + count, 0, std::max(0, LineCount() - 1));
  Changed();
}
