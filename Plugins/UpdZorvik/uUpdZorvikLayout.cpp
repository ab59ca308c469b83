/*
 * Derives every control's box from the dialog's client width and height. The status bar takes the
 * bottom kStatusHeight rows, a kStripWidth strip at the right holds the buttons and the logo, and
 * the panel fills the rest inside kMargin. At 394 x 290: statusTop 271, stripLeft 307, inner 277.
 */
#include "Plugins/UpdZorvik/uUpdZorvikLayout.h"

#include "Plugins/UpdZorvik/uUpdZorvik.h"

namespace {

constexpr int kStripWidth = 87;
constexpr int kStripTop = 20;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
constexpr int kLogoWidth = 87;
constexpr int kLogoHeight = 66;
constexpr int kStatusHeight = 19;
constexpr int kMargin = 15;

}  // namespace

TUpdZorvikLayout::TUpdZorvikLayout(const TfrmUpdZorvik& d) {
  const int width = d.ClientWidth, height = d.ClientHeight;
  const int statusTop = height - kStatusHeight;
  const int stripLeft = width - kStripWidth;
  const int left = kMargin, inner = stripLeft - 2 * kMargin;

  SourceLabel = {left, 6, inner, 15};
  Source = {left, 22, inner, 21};
  Location = {left, 48, inner, 40};
  UseFields = {left, 92, inner, 58};
  ProgressLabel = {left, 155, inner, 15};
  // The log stretches to 6 pixels above the status bar: 271 - 6 - 171 gives a height of 94.
  Progress = {left, 171, inner, statusTop - 6 - 171};

  // The buttons are inset 6 on each side of the strip, so they are 87 - 12 = 75 wide.
  UpdateButton = {stripLeft + 6, kStripTop, kStripWidth - 12, kButtonHeight};
  CloseButton = {stripLeft + 6, kStripTop + kButtonHeight + kButtonGap, kStripWidth - 12, kButtonHeight};
  // The logo is centred in the strip and ends 4 pixels above the status bar: top 271 - 66 - 4 =
  // 201.
  Logo = {stripLeft + (kStripWidth - kLogoWidth) / 2, statusTop - kLogoHeight - 4, kLogoWidth, kLogoHeight};

  const int pane2Width = d.StatusPane2.Width, progressWidth = d.psProgress.Width;
  // The panes lie left to right as info, progress, pane2; info gets the width the two fixed panes
  // leave.
  const int infoWidth = width - pane2Width - progressWidth;
  StatusBar = {0, statusTop, width, kStatusHeight};
  Info = {0, statusTop, infoWidth, kStatusHeight};
  ProgressBar = {infoWidth, statusTop, progressWidth, kStatusHeight};
  Pane2 = {infoWidth + progressWidth, statusTop, pane2Width, kStatusHeight};
}
