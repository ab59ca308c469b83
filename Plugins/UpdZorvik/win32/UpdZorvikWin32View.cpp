/*
 * Builds the update dialog's window on Windows. The constructor takes each control's rectangle
 * from TUpdZorvikLayout, turns it into a RECT and adds the matching Win32 view as a child of the
 * form's window, in an order that also sets the tab order. UpdZorvikWin32FormView is the factory
 * that picks this view, the plain form view, or none.
 */
#include "Plugins/UpdZorvik/win32/UpdZorvikWin32View.h"

#include "Plugins/UpdZorvik/uUpdZorvikLayout.h"
#include "Plugins/UpdZorvik/win32/UpdZorvikWin32Logo.h"
#include "ui/win32/Win32ButtonView.h"
#include "ui/win32/Win32ButtonedEditView.h"
#include "ui/win32/Win32CheckGroupView.h"
#include "ui/win32/Win32MemoView.h"
#include "ui/win32/Win32ProgressPaneView.h"
#include "ui/win32/Win32RadioGroupView.h"
#include "ui/win32/Win32StatusPaneView.h"

namespace {

// Layout boxes hold width and height, while RECT holds right and bottom: Left 10 with Width 80
// gives right 90.
RECT Box(const TUpdZorvikLayout::TBox& b) { return RECT{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height}; }

void BoldLabel(const char16_t* text, HWND parent, const RECT& bounds) {
  win32_view::CreateControl(L"STATIC", text, WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, bounds, parent, 0, true);
}

}  // namespace

TUpdZorvikWin32View::TUpdZorvikWin32View(TfrmUpdZorvik& d) : TWin32FormView(d) {
  HWND w = Window();
  const TUpdZorvikLayout l(d);

  // The panel first, so that the tab order runs top to bottom through it.
  BoldLabel(u"Source data", w, Box(l.SourceLabel));
  Source = Add<TWin32ButtonedEditView>(d.edSource, w, Box(l.Source));
  Location = Add<TWin32RadioGroupView>(d.rgLocation, w, Box(l.Location));
  UseFields = Add<TWin32CheckGroupView>(d.cgUseFields, w, Box(l.UseFields));
  BoldLabel(u"Progress", w, Box(l.ProgressLabel));
  Progress = Add<TWin32MemoView>(d.mProgress, w, Box(l.Progress));

  UpdateButton = Add<TWin32ButtonView>(d.dbtUpdateOk, w, Box(l.UpdateButton));
  CloseButton = Add<TWin32ButtonView>(d.dbtUpdateCancel, w, Box(l.CloseButton));
  // Only the logo's window handle is kept, not its handler object.
  Logo = Add<TUpdZorvikWin32Logo>(w, Box(l.Logo))->Window();

  // The status bar's panes lie in the dialog's own client area.
  Info = Add<TWin32StatusPaneView>(d.psInfo, w, Box(l.Info));
  ProgressBar = Add<TWin32ProgressPaneView>(d.psProgress, w, Box(l.ProgressBar));
  Pane2 = Add<TWin32StatusPaneView>(d.StatusPane2, w, Box(l.Pane2));
}

std::unique_ptr<Forms::TFormView> UpdZorvikWin32FormView(Forms::TForm& form) {
  try {
    // A form that is not the update dialog falls through to the plain form view.
    if (auto* dialog = dynamic_cast<TfrmUpdZorvik*>(&form)) return std::make_unique<TUpdZorvikWin32View>(*dialog);
    return std::make_unique<TWin32FormView>(form);
  } catch (const EOSError&) {
    // No window could be made (no desktop): the form runs headless.
    return nullptr;
  }
}
